#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/Terrain/TerrainStream.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

namespace {

const CChunkID CID_ARCHIVE("TRAR");
const CChunkID CID_ARCHIVE_END("EOTA");

// The shortest terrain: a version-6 stream of a 5 x 5 map without layers.
const SQUAD MIN_TERRAIN_BYTES = 4 + 4 + 8 + 12 + 4 + 4 + 5 * 5 * 2 + 4 + 4 + 4 + 4 + 4;

}  // namespace

CTerrainArchive::~CTerrainArchive(void)
{
  tar_atrTerrains.Clear();
}

// Terrains are added one by one as they are read: a count from a damaged stream makes no
// more of them than the stream holds.
void CTerrainArchive::Read_t(CTStream *istrFile)
{
  istrFile->ExpectID_t(CID_ARCHIVE);
  INDEX ctTerrains;
  *istrFile >> ctTerrains;
  if (ctTerrains < 0 || ctTerrains > BytesLeft(istrFile) / MIN_TERRAIN_BYTES) {
    ThrowF_t(TRANS("Invalid terrain count %d"), ctTerrains);
  }
  for (INDEX iTerrain = 0; iTerrain < ctTerrains; iTerrain++) {
    CallProgressHook_t((FLOAT)iTerrain / ctTerrains);
    tar_atrTerrains.New(1)->Read_t(istrFile);
  }
  istrFile->ExpectID_t(CID_ARCHIVE_END);
}

void CTerrainArchive::Write_t(CTStream *ostrFile)
{
  ostrFile->WriteID_t(CID_ARCHIVE);
  *ostrFile << (INDEX)tar_atrTerrains.Count();
  for (INDEX iTerrain = 0; iTerrain < tar_atrTerrains.Count(); iTerrain++) {
    tar_atrTerrains[iTerrain].Write_t(ostrFile);
  }
  ostrFile->WriteID_t(CID_ARCHIVE_END);
}
