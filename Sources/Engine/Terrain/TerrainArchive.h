#pragma once
// The terrains of a world, streamed as "TRAR", the count (INDEX), every terrain's "TERR"
// stream, "EOTA".

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>
#include <Engine/Templates/DynamicArray.h>
#include <Engine/Terrain/Terrain.h>

class CWorld;

class ENGINE_API CTerrainArchive : public CSerial {
public:
  CDynamicArray<CTerrain> tar_atrTerrains; // every terrain of the world
  CWorld *tar_pwoWorld;                    // the world holding the archive

  CTerrainArchive(void) : tar_pwoWorld(NULL) {}
  ~CTerrainArchive(void);                  // every terrain cleared and freed
  void Read_t(CTStream *istrFile) override;   // into an empty archive, reporting progress
  void Write_t(CTStream *ostrFile) override;
};
