#include <Engine/Rendering/WorldRenderPrefs.h>

CWorldRenderPrefs _wrpWorldRenderPrefs;

CWorldRenderPrefs::CWorldRenderPrefs(void)
{
  wrp_bEditorModelsOn = FALSE;
  wrp_bFieldBrushesOn = FALSE;
  wrp_fMipBrushingDistance = 0.0f;
  wrp_fManualMipBrushingFactor = 0.0f;
  wrp_pmoEmptyBrush = NULL;
}

