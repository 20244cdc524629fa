319
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Rendering/RenderProfile.h>
%}

// A non-zoning brush whose looks answer from its properties: fog, haze and mirror by their
// switches, its opacity, and its visibility tweaks (classification bits high, visibility bits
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

components:

functions:
  BOOL GetFog(INDEX iFog, CFogParameters &fpFog)
  {
    return m_bFog;
  }
  BOOL GetHaze(INDEX iHaze, CHazeParameters &hpHaze, FLOAT3D &vViewDir)
  {
    return m_bHaze;
  }
  BOOL GetMirror(INDEX iMirror, CMirrorParameters &mpMirror)
  {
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
