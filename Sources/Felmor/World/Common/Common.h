#pragma once
// The game's common helpers, which every game class may use; each concern in a file of its own:
//   Flags.h        the physics and collision flag words the game's classes set
//   Properties.h   another entity's property by its id, with a neutral value for none

#include <Felmor/World/Common/Flags.h>
#include <Felmor/World/Common/Properties.h>
