#pragma once
// What the world's editing commands and helpers share.

#include <Engine/Brushes/Brush.h>

class CWorld;

// The world's portal links made again when they are out of date.
void RelinkPortals(CWorld &wo);

// Each polygon gets the editing mark (bit 31); their sectors are gathered once each, in the
// order they first appear.
void MarkPolygonsAndGatherSectors(CDynamicContainer<CBrushPolygon> &dcPolygons, CDynamicContainer<CBrushSector> &cbsc);
