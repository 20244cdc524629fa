310
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Light/LightSource.h>
%}

enum ZLightKind {
  0 ZLK_POINT "Point",
  1 ZLK_AMBIENT "Ambient",
};

// A light that casts from its place: its light source searches the polygons it reaches.
class CZLight : CEntity {
name "ZLight";
thumbnail "";

properties:
  1 COLOR m_colLight "Colour" = 0xFFFFFFFF,
  2 RANGE m_rFallOff "Fall-off" = 8.0f,
  3 enum ZLightKind m_eKind "Kind" = ZLK_POINT,
  4 CEntityPointer m_penTarget "Target",
  5 CTString m_strName "Name" = "light",
  6 ANGLE3D m_aDirection "Direction" = ANGLE3D(0,0,0),
{
  CLightSource m_lsLightSource;
}

components:

functions:
  CLightSource *GetLightSource(void) { return &m_lsLightSource; }
  const CTString &GetName(void) const { return m_strName; }

procedures:
  Main() {
    InitAsVoid();
    return;
  }
};
