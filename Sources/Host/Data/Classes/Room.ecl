Package: TFNM Bin\ZTest.dll
Class: CZRoom
