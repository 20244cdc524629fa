Package: TFNM Bin\ZTest.dll
Class: CZRoomBase
