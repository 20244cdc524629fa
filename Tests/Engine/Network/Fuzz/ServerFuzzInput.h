#pragma once
// The inputs of the server's fuzz target: the first byte chooses what the rest is, and the seed
// state against which differences are undone.

#include "../DiffTestSupport.h"

enum ServerFuzzMode {
  SFM_UNDIFF = 0,   // a difference, undone against the seed state
  SFM_DIFF = 1,     // a 16-bit split point, then two states diffed and undiffed again
};

// A small state as the session writes it: a head, entity blocks, a tail.
inline difftest::Bytes ServerFuzzSeedState(void)
{
  using namespace difftest;
  return State("SESSION", {{1, {1, 2, 3}}, {2, {4, 5}}, {3, {}}, {8, {9, 9, 9, 9}}}, "END");
}
