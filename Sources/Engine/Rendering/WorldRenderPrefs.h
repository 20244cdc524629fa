#pragma once
// What the world renderer is asked to show, as far as the rest of the engine reads it: ray casts
// see editor models and field brushes only while they are shown, take brush mips for the
// renderer's mip-brushing distance, and hit an empty brush as the placeholder model it is drawn
// as; the world-editing commands edit the mip of the manual mip-brushing factor.

#include <Engine/Base/Types.h>

class CModelObject;

class ENGINE_API CWorldRenderPrefs {
public:
  BOOL wrp_bEditorModelsOn;                // editor models are drawn
  BOOL wrp_bFieldBrushesOn;                // field brushes are drawn
  FLOAT wrp_fMipBrushingDistance;          // distance brush mips are chosen for
  FLOAT wrp_fManualMipBrushingFactor;      // the factor of the mip being edited; 0
  CModelObject *wrp_pmoEmptyBrush;         // drawn for brushes without sectors, or NULL

  CWorldRenderPrefs(void);                 // a game's view: no editor models or fields, first mips

  BOOL IsEditorModelsOn(void) const { return wrp_bEditorModelsOn; }
  BOOL IsFieldBrushesOn(void) const { return wrp_bFieldBrushesOn; }
  FLOAT GetCurrentMipBrushingDistance(void) const { return wrp_fMipBrushingDistance; }
  FLOAT GetCurrentMipBrushingFactor(void) const { return wrp_fManualMipBrushingFactor; } // no automatic brushing yet
  CModelObject *GetEmptyBrushModel(void) const { return wrp_pmoEmptyBrush; }
};

ENGINE_API extern CWorldRenderPrefs _wrpWorldRenderPrefs;   // the renderer's one set
