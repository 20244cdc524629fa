200
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Models/ModelObject.h>

#include <algorithm>
#include <cmath>
#include <cstring>
%}

uses "Engine/Light/LightSource";
uses "Felmor/World/Common/Common";
uses "Felmor/Level/AnimationChanger";
uses "Felmor/Level/ModelDestruction";

// The kind of light; each starts its light source's flags from its own value.
enum LightType {
  0 LT_POINT_LIGHT "Point light",
  1 LT_AMBIENT_LIGHT "Ambient light",
  2 LT_STRONG_AMBIENT_LIGHT "Strong ambient light",
  3 LT_DIRECTIONAL_LIGHT "Directional light",
  4 LT_STRONG_POINT_LIGHT "Strong point light",
};

// The lens flare a light shows, one of the game's lens-flare types or none.
enum LensFlareType {
  0 LFT_NONE "None",
  1 LFT_STANDARD "Standard",
  2 LFT_STANDARD_REFLECTIONS "Standard reflections",
  3 LFT_YELLOW_STAR_WITH_RED_RING "Yellow star with red ring",
  4 LFT_WHITE_GLOW_STAR_WITH_RED_RING "White glow star with red ring",
  5 LFT_WHITE_GLOW_STAR "White glow star",
  6 LFT_WHITE_STAR_WITH_RED_RING_AND_STREAKS "White star with red ring and streaks",
  7 LFT_WHITE_STAR_WITH_RED_REFLECTIONS "White star with red reflections",
  8 LFT_BLUE_STAR_WITH_BLUE_REFLECTIONS "Blue star with blue reflections",
  9 LFT_PYRAMID_VALLEY_SPACE_SHIP_WINDOW_FLARE "Pyramid valley space ship window flare",
  10 LFT_YELLOW_STAR_WITH_RED_RING_FAR "Yellow star with red ring far",
  11 LFT_WHITE_GLOW_FAR "White glow far",
  12 LFT_WHITE_GLOW_STAR_NO_GLARE "White glow star no glare",
};

%{
// The lens-flare types live as long as the light class is loaded: a flare texture that cannot be
// loaded fails the class's loading with its message.
void CLight_OnInitClass(void)
{
  InitLensFlares();
}

void CLight_OnEndClass(void)
{
  CloseLensFlares();
}

// The lens-flare type of each LensFlareType value, NULL for none.
static CLensFlareType *const _aplftLensFlares[] = {
  NULL,
  &_lftStandard,
  &_lftStandardReflections,
  &_lftYellowStarRedRing,
  &_lftWhiteGlowStarRedRing,
  &_lftWhiteGlowStar,
  &_lftWhiteStarRedRingStreaks,
  &_lftWhiteStarRedReflections,
  &_lftBlueStarBlueReflections,
  &_lftPVSpaceShipWindowFlare,
  &_lftYellowStarRedRingFar,
  &_lftWhiteGlowFar,
  &_lftWhiteGlowStarNG,
};

// A level may hold a value outside the enumeration: it is read as the integer it is.
static CLensFlareType *LensFlareOfType(INDEX iType)
{
  return iType >= 0 && iType < (INDEX)ARRAYCOUNT(_aplftLensFlares) ? _aplftLensFlares[iType] : NULL;
}

// The light-source flags each LightType starts from.
static const ULONG _aulLightTypeFlags[] = {
  LSF_CASTSHADOWS,                       // point
  0,                                     // ambient
  0,                                     // strong ambient
  LSF_DIRECTIONAL | LSF_CASTSHADOWS,     // directional
  LSF_CASTSHADOWS,                       // strong point
};

// Plays an animation of an object that has data, looping or once.
static void PlayAnimation(CAnimObject &ao, INDEX iAnim, BOOL bLooping)
{
  if (ao.GetData() != NULL) {
    ao.PlayAnim(iAnim, bLooping ? APF_LOOPING : 0);
  }
}
%}

// A light that level designers place: its CLightSource lights the brushes and the models around
// it; the entity itself is only an editor model. Level logic changes its animations or colours
// (EChangeAnim) and blacks it out (ERangeModelDestruction).
class CLight : CEntity {
name "Light";
thumbnail "Thumbnails\\Light.tbn";
features "HasName", "HasDescription", "ImplementsOnInitClass", "ImplementsOnEndClass";

properties:
  1 RANGE m_rFallOffRange "Fall-off" 'F' = 8.0f features(1),                    // 0xC801
  2 COLOR m_colColor "Color" 'C' = 0x7F7F7F00,                                   // 0xC802
  4 RANGE m_rHotSpotRange "Hot-spot" 'H' = 0.0f features(1),                     // 0xC804
  7 ILLUMINATIONTYPE m_itIllumination "Polygon illumination" 'I' = 0,           // 0xC807
  8 enum LightType m_ltType "Type" 'Y' = LT_POINT_LIGHT,                         // 0xC808
  9 COLOR m_colAmbient "Directional ambient" 'E' = 0,                            // 0xC809
 10 CTString m_strDescription = "",                                              // 0xC80A
 11 CTString m_strName "Name" 'N' = "Light",                                     // 0xC80B
 12 BOOL m_bDarkLight "Dark light" 'A' = FALSE,                                  // 0xC80C
 13 FLOAT m_fNearClipDistance "Clip near" = 0.1f,                                // 0xC80D
 14 FLOAT m_fFarClipDistance "Clip far" = 0.01f,                                 // 0xC80E
 15 BOOL m_bSubstractSectorAmbient "Substract sector ambient" 'S' = FALSE,       // 0xC80F
 16 BOOL m_bRenderAsSmall "Render as small" 'R' = FALSE,                         // 0xC810
 17 enum LensFlareType m_lftLensFlare "Lens flare" 'L' = LFT_NONE,               // 0xC811
 18 BOOL m_bBackground "Background" 'B' = FALSE,                                 // 0xC812
 19 BOOL m_bLensFlareOnly "Lens flare only" 'O' = FALSE,                         // 0xC813
 20 CTFileName m_fnmLightAnimation "Light animation file" = CTString(""),       // 0xC814
 21 ANIMATION m_iLightAnimation "Light animation" = 0,                           // 0xC815
 22 CAnimObject m_aoLightAnimation,                                              // 0xC816
 24 BOOL m_bTargetable "Targetable" = FALSE,                                     // 0xC818
 25 FLOAT m_fLightAnimationOffset "Light animation offset" = 0.0f,               // 0xC819
 26 BOOL m_bDynamic "Dynamic" = FALSE,                                           // 0xC81A
 27 BOOL m_bDiffusion "Diffusion" 'D' = TRUE,                                    // 0xC81B
 30 CTFileName m_fnmAmbientLightAnimation "Ambient light animation file" = CTString(""), // 0xC81E
 31 ANIMATION m_iAmbientLightAnimation "Ambient light animation" = 0,            // 0xC81F
 32 CAnimObject m_aoAmbientLightAnimation,                                       // 0xC820
  {
    CLightSource m_lsLightSource;
    BOOL m_bLightSourceSet;   // the light source has had its first parameters
  }

components:
  1 model   MODEL_LIGHTSOURCE        "Models\\Editor\\LightSource.mdl",
  2 texture TEXTURE_POINT_LIGHT      "Models\\Editor\\PointLight.tex",
  3 texture TEXTURE_AMBIENT_LIGHT    "Models\\Editor\\AmbientLight.tex",
  4 texture TEXTURE_REAL_AMBIENT_LIGHT "Models\\Editor\\RealAmbientLight.tex",
  5 model   MODEL_SPOTLIGHT          "Models\\Editor\\SpotLight.mdl",
  6 texture TEXTURE_SPOTLIGHT        "Models\\Editor\\SpotLight.tex",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CLight(void)
  {
    m_bLightSourceSet = FALSE;
  }

  // The editor lists the animations of the two animation files.
  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    if (slPropertyOffset == _offsetof(CLight, m_iLightAnimation)) {
      return m_aoLightAnimation.GetData();
    }
    if (slPropertyOffset == _offsetof(CLight, m_iAmbientLightAnimation)) {
      return m_aoAmbientLightAnimation.GetData();
    }
    return CEntity::GetAnimData(slPropertyOffset);
  }

  BOOL IsTargetable(void) const
  {
    return m_bTargetable;
  }

  // A directional light lights the whole world.
  BOOL IsImportant(void) const
  {
    return m_ltType == LT_DIRECTIONAL_LIGHT;
  }

  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_EChangeAnim) {
      const EChangeAnim &eChange = (const EChangeAnim &)ee;
      m_iLightAnimation = eChange.iDiffuseLightAnim;
      PlayAnimation(m_aoLightAnimation, m_iLightAnimation, eChange.bDiffuseLightLoop);
      m_iAmbientLightAnimation = eChange.iAmbientLightAnim;
      PlayAnimation(m_aoAmbientLightAnimation, m_iAmbientLightAnimation, eChange.bAmbientLightLoop);
      // an animated light takes its colours from its animations
      if (m_aoLightAnimation.GetData() != NULL || m_aoAmbientLightAnimation.GetData() != NULL) {
        return FALSE;
      }
      m_colColor = eChange.colDiffuseLight;
      m_colAmbient = eChange.colAmbientLight;
      ApplyLightSource();
      return TRUE;
    }
    if (ee.ee_slEvent == EVENTCODE_ERangeModelDestruction) {
      m_colColor = 0x00000000;
      m_colAmbient = 0x00000000;
      ApplyLightSource();
      return TRUE;
    }
    return FALSE;
  }

  // The editor stretches the light's reach with the light; mirroring changes nothing.
  void MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX)
  {
    m_rFallOffRange *= fStretch;
    m_rHotSpotRange *= fStretch;
    m_fNearClipDistance *= fStretch;
    m_fFarClipDistance *= fStretch;
  }

  // Asked before the light has started (the world's reader asks before it reads the light's
  // layers), it takes its parameters without touching layers.
  CLightSource *GetLightSource(void)
  {
    if (!m_bLightSourceSet) {
      ApplyLightSource();
    }
    return IsPredictor() ? NULL : &m_lsLightSource;
  }

  SLONG GetUsedMemory(void)
  {
    SLONG slUsedMemory = CEntity::GetUsedMemory() + (SLONG)(sizeof(CLight) - sizeof(CEntity));
    slUsedMemory += (SLONG)(strlen(m_strName) + strlen(m_strDescription));
    slUsedMemory += (SLONG)(strlen(m_fnmLightAnimation) + strlen(m_fnmAmbientLightAnimation));
    return slUsedMemory;
  }

  // The light as the properties describe it. Settings that contradict each other are switched
  // off in the properties too: a directional light cannot be dark, and an ambient or dynamic
  // light has no diffusion.
  void SetupLightSource(CLightSource &lsNew)
  {
    const INDEX iType = m_ltType;
    ULONG ulFlags = iType >= 0 && iType < (INDEX)ARRAYCOUNT(_aulLightTypeFlags) ? _aulLightTypeFlags[iType] : 0;
    if (m_bSubstractSectorAmbient) {
      ulFlags |= LSF_SUBSTRACTSECTORAMBIENT;
    }
    if (m_bLensFlareOnly) {
      ulFlags |= LSF_LENSFLAREONLY;
    }
    if (m_bDynamic) {
      ulFlags |= LSF_DYNAMIC;
    }
    if (m_bDarkLight) {
      if (m_ltType == LT_DIRECTIONAL_LIGHT) {
        ulFlags &= ~LSF_DARKLIGHT;
        m_bDarkLight = FALSE;
      } else {
        ulFlags |= LSF_DARKLIGHT;
      }
    }
    if (m_bDiffusion) {
      if (m_bDynamic || m_ltType == LT_AMBIENT_LIGHT || m_ltType == LT_STRONG_AMBIENT_LIGHT) {
        ulFlags &= ~LSF_DIFFUSION;
        m_bDiffusion = FALSE;
      } else {
        ulFlags |= LSF_DIFFUSION;
      }
    }
    lsNew.ls_ulFlags = ulFlags;
    lsNew.ls_rHotSpot = m_rHotSpotRange;
    lsNew.ls_rFallOff = m_rFallOffRange;
    lsNew.ls_fNearClipDistance = m_fNearClipDistance;
    lsNew.ls_fFarClipDistance = m_fFarClipDistance;
    if (m_ltType == LT_STRONG_AMBIENT_LIGHT || m_ltType == LT_STRONG_POINT_LIGHT) {
      lsNew.ls_rHotSpot = m_rFallOffRange * 0.9f;
    }
    lsNew.ls_colColor = m_colColor;
    lsNew.ls_colAmbient = (ulFlags & LSF_DIRECTIONAL) ? m_colAmbient : 0x00000000;
    lsNew.ls_ubPolygonIllumination = (UBYTE)m_itIllumination;
    lsNew.ls_plftLensFlare = LensFlareOfType(m_lftLensFlare);
    lsNew.ls_paoAnimation = m_aoLightAnimation.GetData() != NULL ? &m_aoLightAnimation : NULL;
    lsNew.ls_paoAmbientAnimation = m_aoAmbientLightAnimation.GetData() != NULL ? &m_aoAmbientLightAnimation : NULL;
  }

  // The light source takes the properties: the first time without touching the layers read with
  // the world, afterwards renewing the layers as far as the shape changed.
  void ApplyLightSource(void)
  {
    CLightSource lsNew;
    SetupLightSource(lsNew);
    m_lsLightSource.ls_penEntity = this;
    if (m_bLightSourceSet) {
      m_lsLightSource.SetLightSource(lsNew);
    } else {
      m_lsLightSource.SetLightSourceWithNoDiscarding(lsNew);
      m_bLightSourceSet = TRUE;
    }
  }

  // Binds an animation file; one that cannot be loaded is warned about and forgotten. With data
  // the animation plays looping, its phase shifted by the offset in lengths of the animation.
  void StartAnimation(CAnimObject &ao, CTFileName &fnmAnimation, INDEX iAnim)
  {
    try {
      ao.SetData_t(fnmAnimation);
    } catch (char *strError) {
      WarningMessage(TRANS("Cannot load '%s': %s"), fnmAnimation.str_String, strError);
      fnmAnimation = CTString("");
    }
    if (ao.GetData() != NULL) {
      ao.PlayAnim(iAnim, APF_LOOPING);
      ao.OffsetPhase(m_fLightAnimationOffset * ao.GetAnimLength(iAnim));
    }
  }

procedures:
  Main() {
    // 1. values into their ranges
    if (m_rFallOffRange < 0.0f) {
      m_rFallOffRange = 0.0f;
    }
    m_rHotSpotRange = Clamp(m_rHotSpotRange, 0.0f, m_rFallOffRange);
    if (m_fNearClipDistance <= 0.01f) {
      m_fNearClipDistance = 0.01f;
    }
    if (m_fFarClipDistance <= 0.0f) {
      m_fFarClipDistance = 0.0f;
    }
    if (m_ltType != LT_DIRECTIONAL_LIGHT) {
      m_colAmbient = 0x00000000;
    }

    // 2. an editor model
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    // 3. as big as the light reaches
    if (m_bRenderAsSmall) {
      en_pmoModelObject->StretchModel(FLOAT3D(0.25f, 0.25f, 0.25f));
    } else if (m_ltType != LT_DIRECTIONAL_LIGHT) {
      // log2 of no reach is minus infinity: the smallest model
      const FLOAT fSize = std::max(0.5f, (FLOAT)std::log2(m_rFallOffRange) * 0.5f);
      en_pmoModelObject->StretchModel(FLOAT3D(fSize, fSize, fSize));
    }
    // 4. of the kind
    CTString strType;
    if (m_ltType == LT_DIRECTIONAL_LIGHT) {
      SetModel(MODEL_SPOTLIGHT);
      SetModelMainTexture(TEXTURE_SPOTLIGHT);
      strType = "directional";
    } else {
      SetModel(MODEL_LIGHTSOURCE);
      if (m_ltType == LT_AMBIENT_LIGHT) {
        SetModelMainTexture(TEXTURE_AMBIENT_LIGHT);
        strType = "ambient";
      } else if (m_ltType == LT_STRONG_AMBIENT_LIGHT) {
        SetModelMainTexture(TEXTURE_REAL_AMBIENT_LIGHT);
        strType = "ambient";
      } else {
        SetModelMainTexture(TEXTURE_POINT_LIGHT);
        strType = "point";
      }
    }
    if (m_bDarkLight) {
      strType += ", dark";
    }

    // 5. the colour animations
    StartAnimation(m_aoLightAnimation, m_fnmLightAnimation, m_iLightAnimation);
    StartAnimation(m_aoAmbientLightAnimation, m_fnmAmbientLightAnimation, m_iAmbientLightAnimation);

    // 6. the light source
    if (m_bBackground) {
      SetFlags(GetFlags() | ENF_BACKGROUND);
    } else {
      SetFlags(GetFlags() & ~ENF_BACKGROUND);
    }
    ApplyLightSource();

    // 7.
    m_strDescription.PrintF("%s:%g-%g", strType.str_String, m_rHotSpotRange, m_rFallOffRange);
    return;
  }
};
