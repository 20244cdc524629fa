#pragma once
// Textures the terrain tests install, made with the engine's texture writer: the editor's
// default layer texture that every new terrain takes, and others of any size; terrains made
// to measure; and the world editor's live shadows, under which terrains compute their maps.

#include "../Base/ResourceTestSupport.h"
#include "TerrainTextures.h"

#include <Engine/Engine.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Terrain/Terrain.h>

#include <functional>
#include <string>

namespace terraintest {

inline void InstallTexture(const std::string &strName, INDEX pixWidth, INDEX pixHeight,
                           std::function<ULONG(INDEX, INDEX)> fnTexel = nullptr)
{
  terraintex::WriteTexture(streamtest::InstallDir(), strName.c_str(), pixWidth, pixHeight, fnTexel);
}

// The default layer texture, spelled as the engine names it.
inline void InstallDefaultLayerTexture(void)
{
  InstallTexture(terraintex::DEFAULT_TEXTURE, 16, 16);
}

// A terrain of iSize x iSize vertices a metre apart, one metre a height unit, ctQuads quads
// a tile, its heights from the function; rebuilt with every tile queued.
inline void MakeTerrain(CTerrain &tr, INDEX iSize, INDEX ctQuads, std::function<UWORD(INDEX, INDEX)> fnHeight = nullptr)
{
  tr.CreateEmptyTerrain_t(iSize, iSize);
  tr.SetTerrainSize(FLOAT3D(FLOAT(iSize - 1), 65535.0f, FLOAT(iSize - 1)));
  tr.SetQuadsPerTileRow(ctQuads);
  for (INDEX z = 0; fnHeight && z < iSize; z++) {
    for (INDEX x = 0; x < iSize; x++) {
      tr.te_puwHeightMap[x + z * iSize] = fnHeight(x, z);
    }
  }
  tr.ReBuildTerrain(TRUE);
}

// For its lifetime the world editor runs with the given shadow setting, its live shadows by
// default, so that terrains compute their shadow maps; the previous state comes back after.
class EditorShadows {
public:
  explicit EditorShadows(INDEX iShadows = SHT_RECALCULATED)
    : m_bEditor(_bWorldEditorApp), m_iShadows(_wrpWorldRenderPrefs.wrp_shtShadows)
  {
    _bWorldEditorApp = TRUE;
    _wrpWorldRenderPrefs.wrp_shtShadows = iShadows;
  }
  ~EditorShadows()
  {
    _bWorldEditorApp = m_bEditor;
    _wrpWorldRenderPrefs.wrp_shtShadows = m_iShadows;
  }
  EditorShadows(const EditorShadows &) = delete;
  EditorShadows &operator=(const EditorShadows &) = delete;

private:
  BOOL m_bEditor;
  INDEX m_iShadows;
};

}  // namespace terraintest
