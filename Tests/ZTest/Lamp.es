311
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Light/LightSource.h>
%}

enum ZLampKind {
  0 ZLK_BRIGHT "Bright",
  1 ZLK_DARK "Dark",
};

// A lamp of a built level: its light takes the properties whenever it is first asked for,
// in a level being built as in one being read back (where the light's chunk then claims the
// layers stored with the brushes). Its layers are searched by whoever places it.
class CZLamp : CEntity {
name "ZLamp";
thumbnail "";

properties:
  1 COLOR m_colColor "Color" = 0xFFFFFF00,
  2 RANGE m_rFallOff "Fall-off" = 8.0f,
  3 RANGE m_rHotSpot "Hot-spot" = 2.0f,
  4 enum ZLampKind m_eKind "Kind" = ZLK_BRIGHT,
  5 CEntityPointer m_penTarget "Target",
  {
    CLightSource m_lsLightSource;
  }

components:

functions:
  CLightSource *GetLightSource(void)
  {
    if (m_lsLightSource.ls_penEntity == NULL) {
      CLightSource lsNew;
      lsNew.ls_ulFlags = LSF_CASTSHADOWS | (m_eKind == ZLK_DARK ? LSF_DARKLIGHT : 0);
      lsNew.ls_rHotSpot = m_rHotSpot;
      lsNew.ls_rFallOff = m_rFallOff;
      lsNew.ls_colColor = m_colColor;
      lsNew.ls_colAmbient = 0;
      lsNew.ls_ubPolygonIllumination = 0;
      lsNew.ls_fNearClipDistance = 0.1f;
      lsNew.ls_fFarClipDistance = 0.01f;
      m_lsLightSource.ls_penEntity = this;
      m_lsLightSource.SetLightSourceWithNoDiscarding(lsNew);
    }
    return &m_lsLightSource;
  }

procedures:
  Main() {
    InitAsVoid();
    GetLightSource();
    return;
  }
};
