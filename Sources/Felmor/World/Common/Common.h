#pragma once
// The game's common helpers, which every game class may use; each concern in a file of its own:
//   Flags.h   the physics and collision flag words the game's classes set

#include <Felmor/World/Common/Flags.h>
