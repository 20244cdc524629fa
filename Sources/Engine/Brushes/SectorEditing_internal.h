#pragma once
// What the editing operations that rebuild a sector's arrays share: carrying a polygon's looks
// into a new polygon record, the renderer's edge records, and the axes of a new plane.

#include <Engine/Brushes/Brush.h>

// Flags of a polygon carried into a new record: neither the editing mark nor the selection.
#define BPOF_MASK_FOR_TRANSFER 0x7FFFFEFFUL

// The plane, the three texture layers, colours, flags, properties and sector of another
// polygon; then a light map sized for the new polygon, whose boundary must already be set.
void TransferPolygonProperties(CBrushPolygon &bpoNew, CBrushPolygon &bpoOld);
// One render edge per edge, holding its vertex indices; each edge points at its record.
void RebuildRenderEdges(CBrushSector &bsc);
// The axes a plane's 2D point tests project onto, from its normal (1 x, 2 y, 3 z).
void PlaneMajorAxes(const FLOAT3D &vNormal, INDEX &iAxis1, INDEX &iAxis2);
// Bit 31 cleared on every polygon of the sector's world, or of the sector alone without one.
void ClearMarksOfWorld(CBrushSector &bsc);
