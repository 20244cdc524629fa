#include "CreatureRig.h"

#include <Felmor/Monsters/Guffy.h>

using namespace felmortest;

namespace {

class GuffyTest : public CreatureTest {};

}  // namespace
