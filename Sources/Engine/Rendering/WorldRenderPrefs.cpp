/*
 * Defines the one preference set that the world renderer shares with the editor or game: the
 * constructor gives it its defaults, and later changes go straight into its public fields.
 */
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Templates/Selection.h>

CWorldRenderPrefs _wrpWorldRenderPrefs;
CSelection<CBrushSector, BSCF_SELECTED> *_pselbscVisTweaks = NULL;

CWorldRenderPrefs::CWorldRenderPrefs(void)
{
  wrp_bHiddenLinesOn = TRUE;
  wrp_bShowTargetsOn = FALSE;
  wrp_bShowEntityNamesOn = FALSE;
  wrp_bEditorModelsOn = FALSE;
  wrp_bFieldBrushesOn = FALSE;
  wrp_bBackgroundOn = TRUE;
  wrp_bUseVisTweaks = FALSE;
  wrp_bAutoMipBrushingOn = TRUE;
  wrp_fManualMipBrushingFactor = 0.0f;
  wrp_fMipBrushingDistance = -1.0f;
  wrp_bMipBrushingDistanceOn = FALSE;
  wrp_ftVertices = FT_NONE;
  wrp_colVertices = 0xFF000000UL;
  wrp_ftEdges = FT_NONE;
  wrp_colEdges = 0;
  wrp_ftPolygons = FT_TEXTURE;
  wrp_colPolygons = 0xFFFFFF00UL;
  // Equals SHT_RECALCULATED, so untouched defaults ask for live shadows.
  wrp_shtShadows = 255;
  wrp_lftLensFlares = 3;
  wrp_abTextureLayerOn[0] = wrp_abTextureLayerOn[1] = wrp_abTextureLayerOn[2] = TRUE;
  wrp_bFogOn = TRUE;
  wrp_bHazeOn = TRUE;
  wrp_bMirrorsOn = TRUE;
  wrp_fViewBoxHalfSize = 5.0f;
  // The class has no destructor and frees none of these three pointers; whoever sets them keeps
  // ownership.
  wrp_pmoSelectedEntity = NULL;
  wrp_ptoSelectedPortal = NULL;
  wrp_pmoEmptyBrush = NULL;
  wrp_stSelection = ST_NONE;
}

FLOAT CWorldRenderPrefs::GetCurrentMipBrushingFactor(FLOAT fDistanceFactor) const
{
  // With automatic mips on, 2.5 comes back as 2.5; with them off the argument is ignored, and the
  // default manual factor gives 0.
  return wrp_bAutoMipBrushingOn ? fDistanceFactor : wrp_fManualMipBrushingFactor;
}
