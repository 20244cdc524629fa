611
%{
#include <Engine/Base/Timer.h>
#include <Engine/World/World.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Entities/Entity.h>
#include <Felmor/World/Common/Properties.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Marker";
uses "Felmor/World/WorldSettingsController";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Effector";
uses "Felmor/Effects/BasicEffects";

enum EffectMarkerType {
  0 EMT_NONE "None",
  1 EMT_PLAYER_APPEAR "Player appear",
  2 EMT_APPEAR_BIG_BLUE_FLARE "Appear big blue flare",
  3 EMT_BLEND_MODELS "Blend two models",
  4 EMT_DISAPPEAR_MODEL "Disappear model",
  5 EMT_APPEAR_MODEL "Appear model",
  6 EMT_HIDE_ENTITY "Hide entity",
  7 EMT_SHOW_ENTITY "Show entity",
  8 EMT_SHAKE_IT_BABY "Shake it baby",
  9 EMT_APPEAR_DISAPPEAR "Appear or Disappear model",
 10 EMT_TELEPORT "Teleport",
 11 EMT_SET_PARENT "Set parent",
 12 EMT_CLEAR_PARENT "Clear parent",
 13 EMT_BASIC_EFFECT "Basic effect",
 14 EMT_GLARE "Glare",
};

// Plays one special effect each time it is triggered: lightning, flares, morphs and fades of
// model holders, hiding, shaking the screen, teleporting, re-parenting, a basic effect or a
// glare. The slow morphs and fades take two triggers: the first makes the effector, the second
// starts it.
class CEffectMarker : CMarker {
name "Effect Marker";
thumbnail "Thumbnails\\EffectMarker.tbn";

properties:
  1 enum EffectMarkerType m_emtType "Effect type" 'Y' COLOR(0x7F0000FF) = EMT_NONE,   // 0x26301
  2 CEntityPointer m_penModel "FX Entity 1" 'E' COLOR(0x7F0000FF),
  3 FLOAT m_tmEffectLife "FX Life time" 'L' COLOR(0x7F0000FF) = 10.0f,
  4 CEntityPointer m_penModel2 "FX Entity 2" 'R' COLOR(0x7F0000FF),
  5 CEntityPointer m_penLastEffector,
  6 FLOAT m_fShakeFalloff "Shake fall off" COLOR(0x7F0000FF) = 250.0f,
  7 FLOAT m_fShakeFade "Shake fade" COLOR(0x7F0000FF) = 3.0f,
  8 FLOAT m_fShakeIntensityY "Shake intensity Y" COLOR(0x7F0000FF) = 0.1f,
  9 FLOAT m_fShakeFrequencyY "Shake frequency Y" COLOR(0x7F0000FF) = 5.0f,
 10 FLOAT m_fShakeIntensityB "Shake intensity B" COLOR(0x7F0000FF) = 2.5f,
 11 FLOAT m_fShakeFrequencyB "Shake frequency B" COLOR(0x7F0000FF) = 7.2f,
 12 FLOAT m_fShakeIntensityZ "Shake intensity Z" COLOR(0x7F0000FF) = 0.0f,
 13 FLOAT m_fShakeFrequencyZ "Shake frequency Z" COLOR(0x7F0000FF) = 5.0f,
 20 enum BasicEffectType m_betType "Basic effect type" 'P' COLOR(0x7F0000FF) = BET_ROCKET,
 21 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,
 22 COLOR m_colGlare "FX color" 'C' COLOR(0x7F0000FF) = 0xFFFFFF00,

components:
  1 model   MODEL_EFFECTMARKER     "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_EFFECTMARKER "Models\\Editor\\Vector.tex",
  3 class   CLASS_EFFECTOR   "Classes\\Effector.ecl",
  4 class   CLASS_BASIC_EFFECT "Classes\\BasicEffect.ecl",

functions:
  void Precache(void)
  {
    if (m_emtType == EMT_BASIC_EFFECT) {
      PrecacheClass(CLASS_BASIC_EFFECT, m_betType);
    }
  }

  BOOL IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget)
  {
    if (penTarget == NULL) {
      return FALSE;
    }
    if (slPropertyOffset == _offsetof(CEffectMarker, m_penModel) || slPropertyOffset == _offsetof(CEffectMarker, m_penModel2)) {
      return IsOfClass(penTarget, "ModelHolder2");
    }
    return TRUE;
  }

  // The model of the model effects: a model holder, else none.
  CEntity *EffectModel(CEntity *pen)
  {
    return IsOfClass(pen, "ModelHolder2") ? pen : NULL;
  }

  // A new effector of that type on the model, which must have a model object; NULL when none.
  CEntity *SpawnEffector(enum EffectorEffectType eetType, CEntity *penModel, CEntity *penModel2)
  {
    if (penModel == NULL || penModel->en_pmoModelObject == NULL) {
      return NULL;
    }
    CEntity *penEffector = CreateEntity(penModel->GetPlacement(), CLASS_EFFECTOR);
    ESpawnEffector ese;
    ese.eetType = eetType;
    ese.tmLifeTime = m_tmEffectLife;
    ese.penModel = penModel;
    ese.penModel2 = penModel2;
    penEffector->Initialize(ese);
    return penEffector;
  }

  // The slow morphs and fades: the first trigger makes the effector, the next ones start it.
  void PrepareOrStart(enum EffectorEffectType eetType, CEntity *penModel2)
  {
    if (m_penLastEffector != NULL) {
      m_penLastEffector->SendEvent(ETrigger());
      return;
    }
    CEntity *penEffector = SpawnEffector(eetType, EffectModel(m_penModel), penModel2);
    if (penEffector != NULL) {
      m_penLastEffector = penEffector;
    }
  }

  // The screen shakes from the marker, on the controller the background viewer names (GetWSC).
  void ShakeScreen(void)
  {
    const ScreenShake ss = MakeScreenShake(m_fShakeFalloff, m_fShakeFade, m_fShakeIntensityY, m_fShakeFrequencyY,
                                           m_fShakeIntensityB, m_fShakeFrequencyB, m_fShakeIntensityZ,
                                           m_fShakeFrequencyZ, FALSE);
    StartScreenShake(this, _pTimer->CurrentTick(), ss);
  }

  void Glare(void)
  {
    CWorldSettingsController *pwsc = GetWSC(this);
    if (pwsc == NULL) {
      return;
    }
    pwsc->m_colGlare = m_colGlare;
    pwsc->m_tmGlaringStarted = _pTimer->CurrentTick();
    pwsc->m_tmGlaringEnded = pwsc->m_tmGlaringStarted + m_tmEffectLife;
    pwsc->m_fGlaringFadeInRatio = 0.2f;
    pwsc->m_fGlaringFadeOutRatio = 0.7f;
  }

  void TriggerEffect(void)
  {
    switch (m_emtType) {
    case EMT_PLAYER_APPEAR:
      SpawnEffector(EET_PORTAL_LIGHTNINGS, EffectModel(m_penModel), NULL);
      break;
    case EMT_APPEAR_BIG_BLUE_FLARE: {
      CEntity *penEffector = CreateEntity(GetPlacement(), CLASS_EFFECTOR);
      ESpawnEffector ese;
      ese.eetType = EET_SIZING_BIG_BLUE_FLARE;
      ese.tmLifeTime = m_tmEffectLife;
      ese.fSize = 1.0f;
      penEffector->Initialize(ese);
      break;
    }
    case EMT_BLEND_MODELS:
      if (EffectModel(m_penModel) != NULL && EffectModel(m_penModel2) != NULL) {
        if (m_penLastEffector != NULL || m_penModel2->en_pmoModelObject != NULL) {
          PrepareOrStart(EET_MORPH_TWO_MODELS, m_penModel2);
        }
      }
      break;
    case EMT_DISAPPEAR_MODEL:
      if (EffectModel(m_penModel) != NULL) {
        PrepareOrStart(EET_DISAPPEAR_MODEL, NULL);
      }
      break;
    case EMT_APPEAR_MODEL:
      if (EffectModel(m_penModel) != NULL) {
        PrepareOrStart(EET_APPEAR_MODEL, NULL);
      }
      break;
    case EMT_HIDE_ENTITY:
      if (m_penTarget != NULL) {
        m_penTarget->SetFlags(m_penTarget->GetFlags() | ENF_HIDDEN);
      }
      break;
    case EMT_SHOW_ENTITY:
      if (m_penTarget != NULL) {
        m_penTarget->SetFlags(m_penTarget->GetFlags() & ~ENF_HIDDEN);
      }
      break;
    case EMT_SHAKE_IT_BABY:
      ShakeScreen();
      break;
    case EMT_TELEPORT:
      if (m_penModel != NULL && m_penModel2 != NULL) {
        m_penModel->Teleport(m_penModel2->GetPlacement(), FALSE);
      }
      break;
    case EMT_SET_PARENT:
      if (m_penModel != NULL && m_penModel2 != NULL) {
        m_penModel->SetParent(m_penModel2);
      }
      break;
    case EMT_CLEAR_PARENT:
      if (m_penModel != NULL) {
        m_penModel->SetParent(NULL);
      }
      break;
    case EMT_BASIC_EFFECT: {
      CEntity *penEffect = CreateEntity(GetPlacement(), CLASS_BASIC_EFFECT);
      ESpawnEffect ese;
      ese.betType = m_betType;
      ese.vStretch = FLOAT3D(m_fStretch, m_fStretch, m_fStretch);
      ese.colMultiplyColor = 0xFFFFFFFF;
      penEffect->Initialize(ese);
      break;
    }
    case EMT_GLARE:
      Glare();
      break;
    default:
      break;
    }
  }

  // Everything happens here; no event counts as taken.
  BOOL HandleEvent(const CEntityEvent &ee)
  {
    if (ee.ee_slEvent == EVENTCODE_ETrigger) {
      TriggerEffect();
    } else if (m_emtType == EMT_APPEAR_DISAPPEAR
               && (ee.ee_slEvent == EVENTCODE_EActivate || ee.ee_slEvent == EVENTCODE_EDeactivate)) {
      CEntity *penEffector = SpawnEffector(ee.ee_slEvent == EVENTCODE_EActivate ? EET_APPEAR_MODEL_NOW : EET_DISAPPEAR_MODEL_NOW,
                                           EffectModel(m_penModel), NULL);
      if (penEffector != NULL) {
        m_penLastEffector = penEffector;
      }
    }
    return FALSE;
  }

procedures:
  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_EFFECTMARKER);
    SetModelMainTexture(TEXTURE_EFFECTMARKER);
    m_penLastEffector = NULL;
    return;
  }
};
