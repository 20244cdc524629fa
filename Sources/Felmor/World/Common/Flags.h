#pragma once
// The collision flag words of the game's classes, as combinations of the engine's collision
// bits: what an entity of the kind tests against (the low half) and what it lets through.

#include <Engine/Base/Types.h>

// A static brush or terrain: tests models, both kinds of projectile, items, corpses and kind 7,
// and lets nothing pass.
#define ECF_BRUSH 0x0002F801UL
