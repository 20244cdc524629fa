#include "CreatureRig.h"

#include <Felmor/Monsters/Boneman.h>

using namespace felmortest;

namespace {

class BonemanTest : public CreatureTest {};

}  // namespace
