Package: TFNM Bin\ZTest.dll
Class: CZPlayerStart
