Package: TFNM Bin\ZTest.dll
Class: CZHolder
