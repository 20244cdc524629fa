#pragma once
// Brush sectors and polygons, as far as the engine's containers reach into them so far:
// their flags words, whose selection bits mark membership of a sector or polygon
// selection. The rest of the brush classes joins when the brush geometry is built.

#include <Engine/Base/Types.h>

#define BSCF_SELECTED (1UL << 0)   // member of a CSelection<CBrushSector, BSCF_SELECTED>
#define BPOF_SELECTED (1UL << 8)   // member of a CSelection<CBrushPolygon, BPOF_SELECTED>

class ENGINE_API CBrushSector {
public:
  ULONG bsc_ulFlags;   // sector flags

  CBrushSector(void) : bsc_ulFlags(0) {}
};

class ENGINE_API CBrushPolygon {
public:
  ULONG bpo_ulFlags;   // polygon flags

  CBrushPolygon(void) : bpo_ulFlags(0) {}
};

// Where sector and polygon selections keep their bits.
inline ULONG &SelectionFlags(CBrushSector &bsc) { return bsc.bsc_ulFlags; }
inline ULONG &SelectionFlags(CBrushPolygon &bpo) { return bpo.bpo_ulFlags; }
