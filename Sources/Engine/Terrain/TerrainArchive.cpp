#include <Engine/Terrain/TerrainArchive.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>

// The terrain stream comes with the terrain subsystem; until then only an archive without
// terrains goes in or out, and anything else is refused rather than half written or read.
static void ThrowNoTerrains(void)
{
  ThrowF_t(Translate("ETRSTerrains cannot be streamed by this engine"));
}

void CTerrainArchive::Read_t(CTStream *istrFile)
{
  istrFile->ExpectID_t("TRAR");
  INDEX ctTerrains;
  *istrFile >> ctTerrains;
  if (ctTerrains != 0) {
    ThrowNoTerrains();
  }
  istrFile->ExpectID_t("EOTA");
}

void CTerrainArchive::Write_t(CTStream *ostrFile)
{
  if (tar_atrTerrains.Count() != 0) {
    ThrowNoTerrains();
  }
  ostrFile->WriteID_t("TRAR");
  *ostrFile << (INDEX)0;
  ostrFile->WriteID_t("EOTA");
}
