#pragma once
// What the world's editing commands and helpers share.

#include <Engine/Brushes/Brush.h>

// Each polygon gets the editing mark (bit 31); their sectors are gathered once each, in the
// order they first appear.
void MarkPolygonsAndGatherSectors(CDynamicContainer<CBrushPolygon> &dcPolygons, CDynamicContainer<CBrushSector> &cbsc);
