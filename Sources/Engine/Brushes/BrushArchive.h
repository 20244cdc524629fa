#pragma once
// The brushes of a world, with the tables of all their sectors and polygons by index. The
// archive's stream and its portal and entity links join with the brush archive.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Templates/StaticArray.h>

class CWorld;

class ENGINE_API CBrushArchive : public CSerial {
public:
  CDynamicArray<CBrush3D> ba_abrBrushes;                 // every brush of the world
  CListHead ba_lhQueuedShadowMaps;                       // shadow maps waiting to be calculated
  CWorld *ba_pwoWorld;                                   // the world holding the archive
  CStaticArray<CBrushPolygon *> ba_apbpoPolygons;        // all polygons in index order
  CStaticArray<CBrushSector *> ba_apbscSectors;          // all sectors in index order

  CBrushArchive(void) : ba_pwoWorld(NULL) {}
  ~CBrushArchive(void) override;                         // the tables, then every brush
  void Read_t(CTStream *istrFile) override;              // not streamed yet: throws
  void Write_t(CTStream *ostrFile) override;             // not streamed yet: throws
};
