// The program that builds the engine tests' precompiled header (TestPrecompiled.h) for them all.
int main(void) { return 0; }
