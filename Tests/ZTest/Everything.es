306
%{
#include <Engine/Entities/Entity.h>
%}

enum ZShape {
  0 ZS_BOX "Box",
  3 ZS_BALL "Ball",
};

// Every property type and a component of each kind.
class CZEverything : CRationalEntity {
name "ZEverything";
thumbnail "";

properties:
  1 enum ZShape m_eShape "Shape" 'S' = ZS_BALL,
  2 flags ZShape m_ulShapes "Shapes" = 0x9,
  3 CTString m_strName "Name" = "thing",
  4 CTStringTrans m_strTrans "Translated" = "words",
  5 CTFileName m_fnmFile "File" = CTString("Models\\ZTest\\Box.mdl"),
  6 CTFileNameNoDep m_fnmNoDep "File no dependency" = "Data\\ZTest\\List.txt",
  7 BOOL m_bFlag "Flag" = TRUE,
  8 COLOR m_colColor "Colour" = 0x11223344,
  9 FLOAT m_fFloat "Float" = 1.5f,
 10 INDEX m_iIndex "Index" = -7,
 11 RANGE m_rRange "Range" = 20.0f,
 12 CEntityPointer m_penOther "Other",
 13 CModelObject m_moModel "Model",
 14 CModelInstance m_miModel "Skeletal model",
 15 CAnimObject m_aoAnim "Animation object",
 16 CSoundObject m_soSound "Sound",
 17 CPlacement3D m_plPlacement "Placement" = CPlacement3D(FLOAT3D(1,2,3), ANGLE3D(10,20,30)),
 18 FLOATaabbox3D m_boxBox "Box" = FLOATaabbox3D(FLOAT3D(-1,-1,-1), FLOAT3D(1,1,1)),
 19 FLOATmatrix3D m_mMatrix "Matrix" = FLOATmatrix3D(0),
 20 FLOATquat3D m_qQuat "Quaternion" = FLOATquat3D(1,0,0,0),
 21 ANGLE m_aAngle "Angle" = 45.0f,
 22 ANGLE3D m_aAngles "Angles" = ANGLE3D(1,2,3),
 23 FLOAT3D m_vVector "Vector" = FLOAT3D(4,5,6),
 24 FLOATplane3D m_plPlane "Plane" = FLOATplane3D(FLOAT3D(0,0,1), 2.0f),
 25 ILLUMINATIONTYPE m_itIllumination "Illumination" = 2,
 26 ANIMATION m_iAnimation "Animation" = 1,

components:
  1 model   MODEL_BOX    "Models\\ZTest\\Box.mdl",
  2 texture TEXTURE_BOX  "Models\\ZTest\\Box.tex",
  3 sound   SOUND_HUM    "Sounds\\ZTest\\Hum.wav",
  4 class   CLASS_HOLDER "Classes\\ZTest\\Holder.ecl",

functions:

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
    }
  }
};
