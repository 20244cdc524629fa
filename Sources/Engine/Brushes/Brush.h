#pragma once
// Brushes, sectors and polygons, as far as the engine reaches into them so far: the brush
// with its entity, and the flags words of sectors and polygons, whose selection bits mark
// membership of a sector or polygon selection. The rest of the brush classes joins when the
// brush geometry is built.

#include <Engine/Base/Types.h>

class CEntity;

// The geometry of a brush entity, kept in its world's brush archive.
class ENGINE_API CBrush3D {
public:
  CEntity *br_penEntity;   // the entity whose brush this is

  CBrush3D(void) : br_penEntity(NULL) {}
  void Clear(void) {}      // no geometry to free yet
};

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
