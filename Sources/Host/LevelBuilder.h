#pragma once
// Levels built from text, for the host's world-building mode: one directive a line, '#'
// comments. The world-base entity and its rooms (axis-aligned sectors facing in), doorways
// where two rooms touch, then entities and lights of classes and entities of brush classes
// with a box for their brush (a moving brush, a touch field), their properties (the world
// base's too) by display name. A room's textures go on layer 0 of its floor, walls and
// ceiling; its sector takes its force index, its floor the surface type (of the world's table). A bad line throws "FILE(LINE): message".
//
//   world "NAME" CLASS [spawn FLAGS] [background 0xRRGGBBAA] ["Property"=value]...
//   room NAME x0 y0 z0 x1 y1 z1 [ambient 0xRRGGBBAA] [force N] [surface N] [floor TEX] [walls TEX] [ceiling TEX]
//   portal ROOM1 ROOM2 x0 y0 z0 x1 y1 z1
//   entity CLASS [as LABEL] at x y z h p b ["Property"=value]...
//   light CLASS [as LABEL] at x y z h p b ["Property"=value]...
//   brush CLASS [as LABEL] x0 y0 z0 x1 y1 z1 [texture TEX] ["Property"=value]...
//
// Built by CSG, as an editor builds a level, each room becomes a box template (a brush of the
// world class in a world of its own) added to the world base's brush. CSG joins two rooms
// over all the face area they share, so there a portal must cover that area exactly.

#include <Engine/Base/FileName.h>

class CWorld;

void BuildLevel_t(const CTFileName &fnmSource, const char *strSourceName, CWorld &wo,
                  bool bCSG = false); // into an empty world; rooms by CSG or as sectors
