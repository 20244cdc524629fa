// The terrain services of the editing tools: the layer list.

#include <Engine/Terrain/Terrain.h>

#include <Engine/Base/FileName.h>

CTerrainLayer &CTerrain::AddLayer_t(const CTFileName &fnmTexture, LayerType ltType, BOOL bUpdateTerrain)
{
  CTerrainLayer &tl = te_atlLayers.Push();
  tl.tl_ltType = ltType;
  tl.SetLayerSize(te_iHeightMapWidth, te_iHeightMapHeight);
  // a layer without its texture would stay in the list for the renderer to trip on
  try {
    tl.SetLayerTexture_t(fnmTexture);
  } catch (char *) {
    tl.Clear();
    tl.ResetLayerParams();
    te_atlLayers.Pop();
    throw;
  }
  if (bUpdateTerrain) {
    ReBuildTerrain();
  }
  return tl;
}

void CTerrain::AddDefaultLayer_t(void)
{
  const CTFileName fnmDefault(CTString(CTFileName::convertFromWin32("Textures\\Editor\\Default.TEX")));
  CTerrainLayer &tl = AddLayer_t(fnmDefault, LT_NORMAL, FALSE);
  tl.ResetLayerMask(255);
}
