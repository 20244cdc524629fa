#pragma once
// A square of rooms in the first mip of one zoning brush, each joined to its neighbours by a
// doorway in the middle of the shared wall, with the sectors' upkeep, the brush boxes and the
// portal links done: the levels the world and physics benchmarks time.

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/World/World.h>

// ctSide x ctSide rooms of fSide x fHeight x fSide, doorways fDoor wide and fDoorHeight high.
inline void BuildRoomGrid(CWorld &wo, CBrushMip *pbm, INDEX ctSide, FLOAT fSide, FLOAT fHeight, FLOAT fDoor,
                          FLOAT fDoorHeight)
{
  const FLOAT fDoor0 = (fSide - fDoor) / 2.0f, fDoor1 = (fSide + fDoor) / 2.0f;
  for (INDEX iX = 0; iX < ctSide; iX++) {
    for (INDEX iZ = 0; iZ < ctSide; iZ++) {
      const FLOAT fX = iX * fSide, fZ = iZ * fSide;
      CStaticStackArray<FLOATaabbox3D> aboxDoors;
      if (iX > 0) aboxDoors.Push() = FLOATaabbox3D(FLOAT3D(fX, 0, fZ + fDoor0), FLOAT3D(fX, fDoorHeight, fZ + fDoor1));
      if (iX < ctSide - 1) aboxDoors.Push() = FLOATaabbox3D(FLOAT3D(fX + fSide, 0, fZ + fDoor0), FLOAT3D(fX + fSide, fDoorHeight, fZ + fDoor1));
      if (iZ > 0) aboxDoors.Push() = FLOATaabbox3D(FLOAT3D(fX + fDoor0, 0, fZ), FLOAT3D(fX + fDoor1, fDoorHeight, fZ));
      if (iZ < ctSide - 1) aboxDoors.Push() = FLOATaabbox3D(FLOAT3D(fX + fDoor0, 0, fZ + fSide), FLOAT3D(fX + fDoor1, fDoorHeight, fZ + fSide));
      CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
      bsc.bsc_pbmBrushMip = pbm;
      MakeRoomSector(bsc, FLOATaabbox3D(FLOAT3D(fX, 0, fZ), FLOAT3D(fX + fSide, fHeight, fZ + fSide)), aboxDoors);
    }
  }
  for (INDEX i = 0; i < pbm->bm_abscSectors.Count(); i++) {
    pbm->bm_abscSectors[i].UpdateSector();
  }
  wo.wo_baBrushes->CalculateBoundingBoxes();
  wo.wo_baBrushes->LinkPortalsAndSectors();
}
