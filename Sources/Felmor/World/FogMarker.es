215
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Graphics/Fog.h>

#include <cmath>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";

// How fog and haze thicken with the distance; the haze marker shares it.
enum FogAttenuationType {
  0 FAT_LINEAR "Linear",
  1 FAT_EXP "Exp",
  2 FAT_EXP2 "Exp2",
};

// How the fog thickens below its surface.
enum FogGraduationType2 {
  0 FGT_CONSTANT "Constant",
  1 FGT_LINEAR "Linear",
  2 FGT_EXP "Exp",
};

%{
// A density or graduation computed from a percentage and a distance where it is finite; the
// value entered otherwise (a percentage of 1 or more, a distance of 0), as with direct entry.
static FLOAT FiniteOr(DOUBLE dComputed, FLOAT fEntered)
{
  const FLOAT f = (FLOAT)dComputed;
  return std::isfinite(f) ? f : fEntered;
}
%}

// One layer of height fog along the marker's up axis: the fog's surface at the marker, Depth
// below it the bottom, and the renderer's table from Below under the bottom to Above over the
// surface. Density and Graduation are entered directly or computed from the share of the light
// the fog takes over a distance.
class CFogMarker : CMarker {
name "Fog Marker";
thumbnail "Thumbnails\\FogMarker.tbn";
features "IsImportant";

properties:
  1 FLOAT m_fDepth "Depth" 'E' = 10.0f,                                            // 0xD701
  2 FLOAT m_fAbove "Above" 'O' = 20.0f,
  3 FLOAT m_fBelow "Below" 'B' = 20.0f,
  4 FLOAT m_fFar "Far" 'F' = 100.0f,
 10 enum FogAttenuationType m_fatAttenuationType "Attenuation Type" 'A' = FAT_EXP,  // 0xD70A
 11 FLOAT m_fDensity "Density" 'D' = 0.1f,
 12 enum FogGraduationType2 m_fgtGraduationType "Graduation Type" 'G' = FGT_CONSTANT,
 13 FLOAT m_fGraduation "Graduation" 'R' = 0.1f,
 14 BOOL m_bDensityDirect "Density Direct" = TRUE,
 15 FLOAT m_fDensityPercentage "DensityPercentage" = 0.95f,
 16 FLOAT m_fDensityDistance "DensityDistance" = 10.0f,
 17 BOOL m_bGraduationDirect "Graduation Direct" = TRUE,
 18 FLOAT m_fGraduationPercentage "GraduationPercentage" = 0.95f,
 19 FLOAT m_fGraduationDistance "GraduationDistance" = 10.0f,
 22 INDEX m_iSizeDistance "Size Distance" 'S' = 32,                                 // 0xD716
 23 INDEX m_iSizeDepth "Size Depth" 'I' = 16,
 24 COLOR m_colColor "Color" 'C' = 0xFFFFFFFF,                                      // its alpha: the opacity

components:
  1 model   MODEL_FOGMARKER   "Models\\Editor\\Fog.mdl",
  2 texture TEXTURE_FOGMARKER "Models\\Editor\\Fog.tex",

functions:
  // A setting of fog or haze at least fMin, which a value that is not a number becomes too.
  static FLOAT AtLeast(FLOAT f, FLOAT fMin)
  {
    return f >= fMin ? f : fMin;
  }

  // A size of the renderer's tables: the power of two at or below it, from 2 to 256.
  static INDEX TextureSize(INDEX iSize)
  {
    return 1 << FloorLog2(Clamp(iSize, (INDEX)2, (INDEX)256));
  }

  // the engine's queries by index, answered as by any entity, stay in sight beside the marker's own
  const CTString &GetFogName(INDEX iFog)
  {
    return CEntity::GetFogName(iFog);
  }
  BOOL GetFog(INDEX iFog, CFogParameters &fp)
  {
    return CEntity::GetFog(iFog, fp);
  }

  const CTString &GetFogName(void)
  {
    return m_strName;
  }

  // From the placement of this tick, not the lerped one.
  void GetFog(CFogParameters &fp)
  {
    const FLOAT3D vUp = en_mRotation.GetColumn(2);
    const FLOAT fHeight = GetPlacement().pl_vPosition % vUp;
    fp.fp_vHeightDir = vUp;
    fp.fp_fTableBottom = fHeight - m_fDepth - m_fBelow;
    fp.fp_fFogBottom = fHeight - m_fDepth;
    fp.fp_fFogTop = fHeight;
    fp.fp_fTableTop = fHeight + m_fAbove;
    fp.fp_fFar = m_fFar;
    fp.fp_iSizeDistance = m_iSizeDistance;
    fp.fp_iSizeHeight = m_iSizeDepth;
    fp.fp_colFog = m_colColor;
    fp.fp_iAttenuation = m_fatAttenuationType;
    fp.fp_fDensity = m_fDensity;
    fp.fp_iGraduation = m_fgtGraduationType;
    fp.fp_fGraduation = m_fGraduation;
  }

  // Density from the share p of the light taken within the distance d.
  void ComputeDensity(void)
  {
    const DOUBLE dP = m_fDensityPercentage, dD = m_fDensityDistance;
    // a negative share would make the logarithm positive: it counts as none
    const DOUBLE dLog = std::min(std::log(1.0 - dP), 0.0);
    switch (m_fatAttenuationType) {
    case FAT_LINEAR:
      m_fDensity = FiniteOr(dP / dD, m_fDensity);
      break;
    case FAT_EXP:
      m_fDensity = FiniteOr(-dLog / dD, m_fDensity);
      break;
    case FAT_EXP2:
      m_fDensity = FiniteOr(std::sqrt(-dLog) / dD, m_fDensity);
      break;
    default:
      break;
    }
  }

  // Graduation from the share p of the light taken within the distance d below the surface.
  void ComputeGraduation(void)
  {
    const DOUBLE dP = m_fGraduationPercentage, dD = m_fGraduationDistance;
    switch (m_fgtGraduationType) {
    case FGT_LINEAR:
      m_fGraduation = FiniteOr(dP / dD, m_fGraduation);
      break;
    case FGT_EXP:
      m_fGraduation = FiniteOr(-std::log(1.0 - dP) / dD, m_fGraduation);
      break;
    default:
      break;
    }
  }

procedures:
  // The settings made valid once, and saved so.
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_FOGMARKER);
    SetModelMainTexture(TEXTURE_FOGMARKER);
    if (m_strName == "Marker") {
      m_strName = "Fog marker";
    }
    if (!m_bDensityDirect) {
      ComputeDensity();
    }
    if (!m_bGraduationDirect) {
      ComputeGraduation();
    }
    m_fDensity = AtLeast(m_fDensity, 0.000001f);
    m_fDepth = AtLeast(m_fDepth, 0.001f);
    m_fAbove = AtLeast(m_fAbove, 0.001f);
    m_fBelow = AtLeast(m_fBelow, 0.001f);
    m_fFar = AtLeast(m_fFar, 0.001f);
    m_iSizeDistance = TextureSize(m_iSizeDistance);
    m_iSizeDepth = TextureSize(m_iSizeDepth);
    return;
  }
};
