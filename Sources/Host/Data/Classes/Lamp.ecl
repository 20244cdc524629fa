Package: TFNM Bin\ZTest.dll
Class: CZLamp
