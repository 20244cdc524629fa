Package: TFNM Bin\ZTest.dll
Class: CZLight
