// Writes the seed corpus of WorldFileFuzz: worlds saved by the engine, among them the
// repository's level built by the host's level builder, from sectors and by CSG, a world
// with a terrain and one with skeletal models.
//   WorldFileSeeds <dir>

#include "WorldFuzzSupport.h"
#include "LevelBuilder.h"

#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/World/World.h>

static std::string Bytes(CWorld &wo)
{
  CTMemoryStream strm;
  CNetworkLibrary::WriteVersion_t(strm);
  wo.Write_t(&strm);
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  const std::string str((const char *)pv, (size_t)slSize);
  strm.UnlockBuffer();
  return str;
}

static void Save(const std::string &strDir, const char *strName, CWorld &wo)
{
  worldfuzz::WriteText(strDir + "/" + strName, Bytes(wo));
}

static CEntity *Create(CWorld &wo, const char *strClass, const FLOAT3D &v)
{
  return wo.CreateEntity_t(CPlacement3D(v, ANGLE3D(0, 0, 0)), CTString((std::string("Classes/") + strClass + ".ecl").c_str()));
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: WorldFileSeeds <dir>\n");
    return 1;
  }
  const std::string &strApp = worldfuzz::StartEngine();
  worldfuzz::StartShell();
  try {
    CWorld woEmpty;
    Save(argv[1], "empty", woEmpty);

    // holders that point at each other, a deleted one still held, a parent and a child
    CWorld woEntities;
    CEntity *penA = Create(woEntities, "Holder", FLOAT3D(1, 0, 0));
    CEntity *penB = Create(woEntities, "Machine", FLOAT3D(2, 0, 0));
    CEntity *penC = Create(woEntities, "Holder", FLOAT3D(3, 0, 0));
    penC->SetParent(penA);
    penB->Initialize(_eVoidEvent);
    *(CEntityPointer *)((UBYTE *)penA + penA->PropertyForName("Target")->ep_slOffset) = penB;
    penB->Destroy();
    Save(argv[1], "entities", woEntities);
    // the older form without the next ID, the table still by ID
    std::string strNoNextID = Bytes(woEntities);
    strNoNextID.erase(strNoNextID.find("NFID"), 8);
    worldfuzz::WriteText(std::string(argv[1]) + "/entities-no-nextid", strNoNextID);

    // two rooms with a doorway, stored links and trees
    CWorld woRooms;
    CEntity *penBase = Create(woRooms, "RoomBase", FLOAT3D(0, 0, 0));
    penBase->Initialize(_eVoidEvent);
    CBrushMip *pbm = penBase->en_pbrBrush->GetFirstMip();
    CStaticStackArray<FLOATaabbox3D> aboxDoor;
    aboxDoor.Push() = FLOATaabbox3D(FLOAT3D(4, 0, 1), FLOAT3D(4, 2, 2));
    for (const FLOATaabbox3D &box : {FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 3, 4)), FLOATaabbox3D(FLOAT3D(4, 0, 0), FLOAT3D(9, 3, 3))}) {
      CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
      bsc.bsc_pbmBrushMip = pbm;
      MakeRoomSector(bsc, box, aboxDoor);
      bsc.UpdateSector();
    }
    woRooms.wo_baBrushes->CalculateBoundingBoxes();
    woRooms.wo_baBrushes->LinkPortalsAndSectors();
    Create(woRooms, "Lamp", FLOAT3D(2, 2, 2))->Initialize(_eVoidEvent);
    Save(argv[1], "rooms", woRooms);
    // a stored portal link of a sector that is not there
    std::string strBadSector = Bytes(woRooms);
    const SLONG slBadSector = 5000;
    strBadSector.replace(strBadSector.find("PSLS") + 12, 4, (const char *)&slBadSector, 4);
    worldfuzz::WriteText(std::string(argv[1]) + "/rooms-bad-link-sector", strBadSector);

    // movers in those rooms: one listed, standing on a floor with walls near, one resting
    CMovableEntity *penMover = (CMovableEntity *)Create(woRooms, "Mover", FLOAT3D(2, 1, 2));
    penMover->Initialize(_eVoidEvent);
    CBrushSector &bscFirst = pbm->bm_abscSectors[0];
    penMover->en_pbpoStandOn = &bscFirst.bsc_abpoPolygons[0];
    for (INDEX i = 1; i < 3; i++) {
      penMover->en_apbpoNearPolygons.Push() = &bscFirst.bsc_abpoPolygons[i];
    }
    penMover->SetDesiredTranslation(FLOAT3D(1, 0, 0));
    Create(woRooms, "Mover", FLOAT3D(6, 1, 1))->Initialize(_eVoidEvent);
    Save(argv[1], "movers", woRooms);

    // a player with its character and view
    CPlayerEntity *penPlayer = (CPlayerEntity *)Create(woRooms, "Player", FLOAT3D(3, 0.5f, 1));
    penPlayer->Initialize(_eVoidEvent);
    penPlayer->en_pcCharacter = CPlayerCharacter("Player\nOne");
    penPlayer->en_pcCharacter.SetTeam("Blue");
    penPlayer->en_plViewpoint = CPlacement3D(FLOAT3D(0, 1.7f, 0), ANGLE3D(10, -5, 0));
    Save(argv[1], "player", woRooms);

    // a terrain, small enough for the fuzzer's inputs
    CWorld woTerrain;
    CEntity *penTerrain = Create(woTerrain, "Machine", FLOAT3D(0, 0, 0));
    penTerrain->InitAsTerrain();
    penTerrain->en_ptrTerrain->CreateEmptyTerrain_t(9, 9);
    penTerrain->en_ptrTerrain->te_puwHeightMap[10] = 777;
    Save(argv[1], "terrain", woTerrain);

    // skeletal models: an entity's own and one in a model-instance property
    CWorld woSkeletal;
    CEntity *penSkeletal = Create(woSkeletal, "Machine", FLOAT3D(0, 0, 0));
    penSkeletal->InitAsSkaModel();
    penSkeletal->en_pmiModelInstance = skatest::BuildInstanceTree();
    CEntity *penEverything = Create(woSkeletal, "Everything", FLOAT3D(1, 0, 0));
    *(CTFileName *)((UBYTE *)penEverything + penEverything->PropertyForName("File")->ep_slOffset) = CTFileName();
    CModelInstance &miProperty =
        *(CModelInstance *)((UBYTE *)penEverything + penEverything->PropertyForName("Skeletal model")->ep_slOffset);
    miProperty.Copy(*penSkeletal->en_pmiModelInstance);
    Save(argv[1], "skeletal", woSkeletal);
    miProperty.Clear();

    // the repository's level
    const std::string strLevel = strApp + "ZT_Room.zlv";
    const std::string strCommand = "cp '" ZE_LEVEL_SOURCE "' '" + strLevel + "' && cp -r '" ZE_LEVEL_TEXTURES "' '" + strApp + "'";
    if (system(strCommand.c_str()) != 0) {
      return 1;
    }
    CWorld woLevel;
    BuildLevel_t(CTString("ZT_Room.zlv"), "ZT_Room.zlv", woLevel);
    Save(argv[1], "level", woLevel);
    CWorld woLevelByCSG;
    BuildLevel_t(CTString("ZT_Room.zlv"), "ZT_Room.zlv", woLevelByCSG, true);
    Save(argv[1], "level-csg", woLevelByCSG);
  } catch (char *strError) {
    fprintf(stderr, "WorldFileSeeds: %s\n", strError);
    return 1;
  }
  return 0;
}
