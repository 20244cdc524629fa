Package: TFNM Bin\ZTest.dll
Class: CZPlayer
