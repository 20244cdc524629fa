Package: TFNM Bin\ZTest.dll
Class: CZCamera
