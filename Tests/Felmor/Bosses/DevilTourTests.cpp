// The final boss's tour of the city (R2): its devil markers, the walk, the waits and the shows
// along the chain, the blows at the markers' destroy targets, the weapons it grabs and the space
// ship's beam.

#include "DevilTestSupport.h"

using namespace felmortest;

namespace {
}  // namespace
