230
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Light/Gradient.h>
#include <Engine/World/World.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";
uses "Felmor/World/WorldBase";

// A shading gradient over brush polygons along the marker's up axis: Color 0 at the marker,
// Color 1 Height further along it, added to the polygons' shadow maps or, with Dark light,
// taken from them. The world bases whose gradient slots hold it rebuild those shadow maps
// whenever it starts, moves or ends.
class CGradientMarker : CMarker {
name "Gradient Marker";
thumbnail "Thumbnails\\GradientMarker.tbn";
features "IsImportant";

properties:
  1 FLOAT m_fHeight "Height" 'H' = -10.0f,           // 0xE601
  2 BOOL m_bDarkLight "Dark light" 'D' = TRUE,
  3 COLOR m_colColor0 "Color 0" 'C' = 0x7F7F7FFF,
  4 COLOR m_colColor1 "Color 1" 'A' = 0xFFFFFFFF,

components:
  1 model   MODEL_GRADIENTMARKER   "Models\\Editor\\GradientMarker.mdl",
  2 texture TEXTURE_GRADIENTMARKER "Models\\Editor\\GradientMarker.tex",

functions:
  // the engine's query by index, answered as by any entity, stays in sight beside the marker's own
  const CTString &GetGradientName(INDEX iGradient)
  {
    return CEntity::GetGradientName(iGradient);
  }

  const CTString &GetGradientName(void)
  {
    return m_strName;
  }

  // Every world base of the world rebuilds the shadow maps its slots give this gradient.
  void UncacheShadowsForGradient(void)
  {
    CWorld *pwo = GetWorld();
    for (INDEX i = 0; i < pwo->wo_cenEntities.Count(); i++) {
      CEntity *pen = &pwo->wo_cenEntities[i];
      if (IsOfClass(pen, "WorldBase")) {
        ((CWorldBase *)pen)->UncacheShadowsForGradient(this);
      }
    }
  }

  void SetPlacement_internal(const CPlacement3D &plNew, const FLOATmatrix3D &mRotation, BOOL bNear)
  {
    CEntity::SetPlacement_internal(plNew, mRotation, bNear);
    UncacheShadowsForGradient();
  }

  void OnEnd(void)
  {
    UncacheShadowsForGradient();
    CEntity::OnEnd();
  }

  // The index is the world base's to choose; the marker has one gradient. From the placement
  // of this tick. A height too near zero would make the two ends one: it moves away from zero,
  // and stays so.
  BOOL GetGradient(INDEX iGradient, CGradientParameters &gp)
  {
    const FLOAT3D vUp = en_mRotation.GetColumn(2);
    if (m_fHeight >= 0.0f && m_fHeight < 0.001f) {
      m_fHeight = 0.001f;
    } else if (m_fHeight < 0.0f && m_fHeight > -0.001f) {
      m_fHeight = -0.001f;
    }
    const FLOAT fStart = GetPlacement().pl_vPosition % vUp;
    gp.gp_vGradientDir = vUp;
    gp.gp_fH0 = fStart;
    gp.gp_fH1 = fStart + m_fHeight;
    gp.gp_bDark = m_bDarkLight;
    gp.gp_col0 = m_colColor0;
    gp.gp_col1 = m_colColor1;
    return TRUE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_GRADIENTMARKER);
    SetModelMainTexture(TEXTURE_GRADIENTMARKER);
    if (m_strName == "Marker") {
      m_strName = "Gradient marker";
    }
    UncacheShadowsForGradient();
    return;
  }
};
