100
%{
#include <EntityStub.h>
%}
uses "EngineEvents";

enum Mood {
  0 MOOD_CALM "Calm",
  1 MOOD_ANGRY "Angry",
};
event EPoke {
  , INDEX iStrength,
  enum Mood eMood
};
%{
static INDEX _ctPokes = 0;
void CKitchenSink_OnInitClass(void) {}
void CKitchenSink_OnWorldTick(CWorld *pwo) {}
%}

class export CKitchenSink : CRationalEntity {
name      "Kitchen sink";
thumbnail "Thumbnails\\Sink.tbn";
features "HasName", "HasDescription", "HasTarget", "IsTargetable", "IsImportant",
  "CanBePredictable", "ImplementsOnInitClass", "ImplementsOnWorldTick";

properties:
  1 enum Mood m_eMood "Mood" 'M' = MOOD_CALM,
  2 flags Mood m_ulMoods "Moods" COLOR(C_RED|0x7F) = 0,
  3 CTString m_strName "Name" 'N' = "Sink",
  4 CTStringTrans m_strDescription = "A sink",
  5 CTFileName m_fnmModel = CTFileName("Models\\Sink.mdl"),
  6 CTFileNameNoDep m_fnmNoDep = "",
  7 BOOL m_bActive "Active" = TRUE,
  8 COLOR m_colTint = 0xFFFFFFFF,
  9 FLOAT m_fSpeed "Speed" 'S' COLOR(0x00FF00FF) = 1.5f features(1),
 10 INDEX m_iCount = -(1),
 11 RANGE m_rRange = 10.0f,
 12 CEntityPointer m_penTarget "Target" 'T',
 13 CModelObject m_moModel,
 14 CModelInstance m_miModel,
 15 CAnimObject m_aoAnim,
 16 CSoundObject m_soSound,
 17 CPlacement3D m_plPlacement = CPlacement3D(FLOAT3D(0,0,0),ANGLE3D(0,0,0)),
 18 FLOATaabbox3D m_boxBounds = FLOATaabbox3D(FLOAT3D(0,0,0)),
 19 FLOATmatrix3D m_mRotation = FLOATmatrix3D(0),
 20 FLOATquat3D m_qRotation = FLOATquat3D(1,0,0,0),
 21 ANGLE m_aAngle = 0.0f,
 22 ANGLE3D m_aAngles = ANGLE3D(0,0,0),
 23 FLOAT3D m_vDirection = FLOAT3D(0,1,0),
 24 FLOATplane3D m_plPlane = FLOATplane3D(FLOAT3D(0,1,0),0),
 25 ILLUMINATIONTYPE m_itType = 0,
 26 ANIMATION m_iAnim = 0,

{
  INDEX m_iInternal;
  CEntity *m_penCached;
}

components:
  1 model   MODEL_SINK    "Models\\Sink.mdl",
  2 texture TEXTURE_SINK  "Models\\Sink.tex",
  3 sound   SOUND_DRIP    "Sounds\\Drip.wav",
  4 class   CLASS_SPONGE  "Classes\\Sponge.ecl",

functions:
  void CKitchenSink(void) { m_iInternal = 0; }
  virtual void ~ CKitchenSink(void) {}
  export virtual INDEX Count(CEntity *pen, INDEX i) const { return i + m_iInternal; }
  static INDEX Pokes(void) { return _ctPokes; }
  void Poke(const EPoke &ep) { _ctPokes += ep.iStrength; }

procedures:
};
