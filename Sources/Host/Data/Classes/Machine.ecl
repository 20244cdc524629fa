Package: TFNM Bin\ZTest.dll
Class: CZMachine
