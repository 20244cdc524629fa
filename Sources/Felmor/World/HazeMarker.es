216
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/Fog.h>

#include <cmath>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";
uses "Felmor/World/FogMarker";

// One distance haze: it starts Near the viewer and covers the renderer's table up to Far. Its
// colour is the base colour plus the colours of the six directions, each by how much the view
// looks its way.
class CHazeMarker : CMarker {
name "Haze Marker";
thumbnail "Thumbnails\\HazeMarker.tbn";
features "IsImportant";

properties:
 10 enum FogAttenuationType m_fatAttenuationType "Attenuation Type" 'A' = FAT_EXP,  // 0xD80A
 11 FLOAT m_fDensity "Density" 'D' = 0.1f,
 12 FLOAT m_fNear "Near" = 100.0f,
 13 FLOAT m_fFar "Far" = 1000.0f,
 14 BOOL m_bVisibleFromOutside "Visible from outside" = FALSE,
 22 INDEX m_iSize "Size" = 32,                                                      // 0xD816
 23 COLOR m_colBase "Base Color" 'C' = 0xFFFFFFFF,                                  // its alpha: the opacity
 24 COLOR m_colUp "Color (up)" = 0x00000000,
 25 COLOR m_colDown "Color (down)" = 0x00000000,
 26 COLOR m_colNorth "Color (north)" = 0x00000000,
 27 COLOR m_colSouth "Color (south)" = 0x00000000,
 28 COLOR m_colEast "Color (east)" = 0x00000000,
 29 COLOR m_colWest "Color (west)" = 0x00000000,

components:
  1 model   MODEL_HAZEMARKER   "Models\\Editor\\Haze.mdl",
  2 texture TEXTURE_HAZEMARKER "Models\\Editor\\Haze.tex",

functions:
  // the engine's queries by index, answered as by any entity, stay in sight beside the marker's own
  const CTString &GetHazeName(INDEX iHaze)
  {
    return CEntity::GetHazeName(iHaze);
  }
  BOOL GetHaze(INDEX iHaze, CHazeParameters &hp, FLOAT3D &vViewDir)
  {
    return CEntity::GetHaze(iHaze, hp, vViewDir);
  }

  const CTString &GetHazeName(void)
  {
    return m_strName;
  }

  // What one axis of the view adds: the colour of the direction it looks along that axis,
  // weighted by its part f of the view's length (fPerUnit the weight of a unit of it).
  static COLOR AxisColor(FLOAT f, FLOAT fPerUnit, COLOR colNegative, COLOR colPositive)
  {
    if (f == 0.0f) {
      return 0x00000000;
    }
    const ULONG ulWeight = (ULONG)Clamp((INDEX)(fabsf(f) * fPerUnit), (INDEX)0, (INDEX)255);
    const COLOR colWeight = (ulWeight << 24) | (ulWeight << 16) | (ulWeight << 8) | ulWeight;
    return MulColors(f < 0.0f ? colNegative : colPositive, colWeight);
  }

  // The colour of the view along vViewDir: each direction's colour weighted by the share of the
  // view's length along it, out of 255, then the base colour. A view of no length has the base
  // colour alone.
  COLOR HazeColor(const FLOAT3D &vViewDir)
  {
    COLOR col = 0x00000000;
    const FLOAT fLength = fabsf(vViewDir(1)) + fabsf(vViewDir(2)) + fabsf(vViewDir(3));
    if (fLength > 0.0f) {
      const FLOAT fPerUnit = 255.0f / fLength;
      col = AddColors(col, AxisColor(vViewDir(1), fPerUnit, m_colWest, m_colEast));
      col = AddColors(col, AxisColor(vViewDir(2), fPerUnit, m_colDown, m_colUp));
      col = AddColors(col, AxisColor(vViewDir(3), fPerUnit, m_colNorth, m_colSouth));
    }
    return AddColors(col, m_colBase);
  }

  void GetHaze(CHazeParameters &hp, FLOAT3D &vViewDir)
  {
    hp.hp_ulFlags = m_bVisibleFromOutside ? HPF_VISIBLEFROMOUTSIDE : 0;
    hp.hp_fNear = m_fNear;
    hp.hp_fFar = m_fFar;
    hp.hp_iSize = m_iSize;
    hp.hp_colHaze = HazeColor(vViewDir);
    hp.hp_iAttenuation = m_fatAttenuationType;
    hp.hp_fDensity = m_fDensity;
  }

procedures:
  // The settings made valid once, and saved so.
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_HAZEMARKER);
    SetModelMainTexture(TEXTURE_HAZEMARKER);
    if (m_strName == "Marker") {
      m_strName = "Haze marker";
    }
    m_fDensity = CFogMarker::AtLeast(m_fDensity, 0.000001f);
    m_fFar = CFogMarker::AtLeast(m_fFar, 0.001f);
    m_fNear = Clamp(m_fNear, 0.0f, m_fFar - 0.0005f);
    m_iSize = CFogMarker::TextureSize(m_iSize);
    return;
  }
};
