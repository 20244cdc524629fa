319
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Rendering/MirrorParameters.h>
%}

// A non-zoning brush whose looks answer from its properties: fog, haze and mirror by their
// switches (the mirror a warp that leaves the view where it is, with its own field of view,
// when asked), its opacity, and its visibility tweaks (classification bits high, visibility bits
// low). Asked for its tweaks it notes the renderer's statistics mode, so that a test sees
// which timer runs while the renderer adds it.
class CZBlock : CEntity {
name "ZBlock";
thumbnail "";

properties:
  1 BOOL m_bFog "Fog" = FALSE,
  2 BOOL m_bHaze "Haze" = FALSE,
  3 BOOL m_bMirror "Mirror" = FALSE,
  4 FLOAT m_fOpacity "Opacity" = 1.0f,
  5 INDEX m_iVisTweaks "Vis tweaks" = 0,
  6 INDEX m_iStatsModeSeen "Stats mode seen" = -2,
  7 BOOL m_bHazeFromOutside "Haze seen from outside" = FALSE,
  8 BOOL m_bWarp "Warp" = FALSE,
  9 FLOAT m_fWarpFOV "Warp field of view" = -1.0f,

components:

functions:
  // a small fog up to a height of 5 everywhere, and a haze from 1 on in the sectors that have
  // a haze index
  BOOL GetFog(INDEX iFog, CFogParameters &fpFog)
  {
    fpFog.fp_vHeightDir = FLOAT3D(0, 1, 0);
    fpFog.fp_fTableTop = 10;
    fpFog.fp_fFogTop = 5;
    fpFog.fp_fFogBottom = -5;
    fpFog.fp_fTableBottom = -10;
    fpFog.fp_fFar = 100;
    fpFog.fp_iSizeDistance = 32;
    fpFog.fp_iSizeHeight = 16;
    fpFog.fp_colFog = 0x808080FF;
    fpFog.fp_iAttenuation = AT_LINEAR;
    fpFog.fp_fDensity = 0.1f;
    fpFog.fp_iGraduation = FG_CONSTANT;
    fpFog.fp_fGraduation = 0.3f;
    return m_bFog;
  }
  BOOL GetHaze(INDEX iHaze, CHazeParameters &hpHaze, FLOAT3D &vViewDir)
  {
    hpHaze.hp_ulFlags = m_bHazeFromOutside ? HPF_VISIBLEFROMOUTSIDE : 0;
    hpHaze.hp_fNear = 1;
    hpHaze.hp_fFar = 50;
    hpHaze.hp_iSize = 16;
    hpHaze.hp_colHaze = 0x8080FFFF;
    hpHaze.hp_iAttenuation = AT_LINEAR;
    hpHaze.hp_fDensity = 0.1f;
    return m_bHaze && iHaze != 0;
  }
  BOOL GetMirror(INDEX iMirror, CMirrorParameters &mpMirror)
  {
    if (m_bWarp) {
      mpMirror.mp_ulFlags = MPF_WARP;
      mpMirror.mp_plWarpIn = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
      mpMirror.mp_plWarpOut = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
      mpMirror.mp_penWarpViewer = NULL;
      mpMirror.mp_fWarpFOV = m_fWarpFOV;
    }
    return m_bMirror;
  }
  FLOAT GetOpacity(void)
  {
    return m_fOpacity;
  }
  ULONG GetVisTweaks(void)
  {
    m_iStatsModeSeen = _stiLastStatsMode;
    return ULONG(m_iVisTweaks);
  }

procedures:
  Main() {
    InitAsBrush();
    return;
  }
};
