202
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Global";

// A box of the level, placed in the editor, that other entities take as an area.
class CAreaMarker : CEntity {
name "AreaMarker";
thumbnail "Thumbnails\\AreaMarker.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "AreaMarker",   // 0xCA01
  2 CTString m_strDescription = "",                                    // 0xCA02
  3 FLOATaabbox3D m_boxArea "Area box" 'B' COLOR(0x7F0000FF) = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(10.0f, 10.0f, 10.0f)),   // 0xCA03

components:
  1 model   MODEL_AREAMARKER   "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_AREAMARKER "Models\\Editor\\Vector.tex",

functions:
  // The area in the world: the box moved by the marker's position, its rotation ignored.
  void GetAreaBox(FLOATaabbox3D &box)
  {
    const FLOAT3D vPos = GetPlacement().pl_vPosition;
    box = FLOATaabbox3D(m_boxArea.Min() + vPos, m_boxArea.Max() + vPos);
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_AREAMARKER);
    SetModelMainTexture(TEXTURE_AREAMARKER);
    return;
  }
};
