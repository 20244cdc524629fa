#pragma once
// The brushes of a world, with the tables of all their sectors and polygons by index, streamed
// with the links that are costly to rebuild: which portal leads into which sector, and which
// entity lies in which sector.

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
  void Read_t(CTStream *istrFile) override;              // "BRAR", brushes, portal links, "EOAR"
  void Write_t(CTStream *ostrFile) override;             // the same

  void MakeIndices(void);                                // numbers sectors and polygons, fills the tables
  void WritePortalSectorLinks_t(CTStream &strm);         // "PSLS" ... "PSLE"
  void ReadPortalSectorLinks_t(CTStream &strm);          // when stored; a damaged record is dropped
  void WriteEntitySectorLinks_t(CTStream &strm);         // "ESL2" ... "ESLE"
  void ReadEntitySectorLinks_t(CTStream &strm);          // when stored; unknown IDs skipped
  void LinkPortalsAndSectors(void);                      // portal links of zoning brushes from geometry
  void CalculateBoundingBoxes(void);                     // of every brush with an entity
  void RemoveDummyLayers(void);                          // shadow layers no light claimed
  void CacheAllShadowmaps(void);                         // prepares every map with layers; never throws
};
