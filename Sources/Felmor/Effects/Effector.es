608
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>

#include <cmath>
%}

uses "Engine/Physics/Movable";
uses "Engine/Light/LightSource";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/Particles/Particles";

enum EffectorEffectType {
  0 EET_NONE "None",
  1 EET_DESTROY_OBELISK "Destroy obelisk",
  2 EET_DESTROY_PYLON "Destroy pylon",
  3 EET_HIT_GROUND "Hit ground",
  4 EET_LIGHTNING "Lightning",
  5 EET_SIZING_BIG_BLUE_FLARE "Sizing big blue flare",
  6 EET_SIZING_RING_FLARE "Sizing ring flare",
  7 EET_MOVING_RING "Moving ring",
  8 EET_PORTAL_LIGHTNINGS "Portal lightnings",
  9 EET_MORPH_TWO_MODELS "Morph two models",
  10 EET_DISAPPEAR_MODEL "Disappear model",
  11 EET_APPEAR_MODEL "Appear model",
  12 EET_DISAPPEAR_MODEL_NOW "Disappear model now",
  13 EET_APPEAR_MODEL_NOW "Appear model now",
};

// What effect, where and for how long: the effector's start.
event ESpawnEffector {   // 0x2600000
  enum EffectorEffectType eetType,
  FLOAT3D vDamageDir,
  FLOAT3D vDestination,
  FLOAT tmLifeTime,
  FLOAT fSize,
  INDEX ctCount,
  CEntityPointer penModel,
  CEntityPointer penModel2,
};

%{
// The model vertices of the portal lightnings, filled and emptied within one drawing.
CStaticStackArray<FLOAT3D> avModelFXVertices;

// Physics and collision of an effector, and the entity flag it sets on itself.
static const ULONG EFFECTOR_PHYSICS_FLAGS = 0x200;
static const ULONG EFFECTOR_COLLISION_FLAGS = 0x200810;
static const ULONG EFFECTOR_ENTITY_FLAG = 0x40;
static const FLOAT MOVING_RING_SPEED = 550.0f;

void CEffector_OnPrecache(CDLLEntityClass *pdec, INDEX iUser)
{
  if (iUser == EET_MOVING_RING) {
    pdec->PrecacheModel(MODEL_POWER_RING);
    pdec->PrecacheTexture(TEXTURE_POWER_RING);
  }
}

// The colour of a model entity's model, white with that alpha (0 .. 255); nothing without a model
// (an effect marker may name an entity of another kind, which has no model object).
static void SetModelAlpha(CEntity *pen, INDEX iAlpha)
{
  if (IsModelRenderType(pen->GetRenderType()) && pen->en_pmoModelObject != NULL) {
    pen->en_pmoModelObject->SetModelColor(0xFFFFFF00UL | (ULONG)iAlpha);
  }
}
%}

// One special effect for a set time, then gone: stone bursts, an energy beam, growing flares
// with a light, a sinking power ring, lightnings crawling up a model, and models fading out, in
// or into one another.
class CEffector : CMovableModelEntity {
name "Effector";
thumbnail "";
features "ImplementsOnPrecache";

properties:
  1 enum EffectorEffectType m_eetType = EET_NONE,       // 0x26001
  2 FLOAT m_tmStarted = 0.0f,                           // 0x26002: -1 while waiting for a trigger
  3 FLOAT3D m_vDamageDir = FLOAT3D(0, 0, 0),            // 0x26003
  4 FLOAT3D m_vDestination = FLOAT3D(0, 0, 0),          // 0x26004
  5 FLOAT m_tmLifeTime = 5.0f,                          // 0x26005
  6 FLOAT m_fSize = 1.0f,                               // 0x26006
  8 INDEX m_ctCount = 0,                                // 0x26008
 10 BOOL m_bLightSource = FALSE,                        // 0x2600A
 11 CAnimObject m_aoLightAnimation,                     // 0x2600B
 12 INDEX m_iLightAnimation = -1,                       // 0x2600C
 13 BOOL m_bAlive = TRUE,                               // 0x2600D
 14 CEntityPointer m_penModel,                          // 0x2600E
 15 CEntityPointer m_penModel2,                         // 0x2600F
 16 BOOL m_bWaitForTrigger = FALSE,                     // 0x26010
  {
    CLightSource m_lsLightSource;
  }

components:
  1 model   MODEL_MARKER        "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_MARKER      "Models\\Editor\\Vector.tex",
  3 model   MODEL_POWER_RING    "Models\\CutSequences\\SpaceShip\\PowerRing.mdl",
  4 texture TEXTURE_POWER_RING  "Models\\CutSequences\\SpaceShip\\PowerRing.tex",

functions:
  // The light is not saved: it is built again from the properties.
  void Read_t(CTStream *istr)
  {
    CMovableModelEntity::Read_t(istr);
    if (m_bLightSource) {
      SetupLightSource();
    }
  }

  CLightSource *GetLightSource(void)
  {
    if (m_bLightSource && !IsPredictor()) {
      return &m_lsLightSource;
    }
    return NULL;
  }

  // The effect's strength at the lerped time: rising over the first fIn of the life, falling
  // over the last fOut, 0 outside it.
  FLOAT CalculateLifeRatio(FLOAT fIn, FLOAT fOut)
  {
    const FLOAT t = _pTimer->GetLerpedCurrentTick() - m_tmStarted;
    if (t <= 0.0f || t >= m_tmLifeTime) {
      return 0.0f;
    }
    const FLOAT r = t / m_tmLifeTime;
    FLOAT f = 1.0f;
    if (r < fIn) {
      f = r / fIn;
    } else if (r > 1.0f - fOut) {
      f = (1.0f - r) / fOut;
    }
    return Clamp(f, 0.0f, 1.0f);
  }

  void SetupLightSource(void)
  {
    if (m_iLightAnimation >= 0) {
      try {
        m_aoLightAnimation.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\Effector.ani")));
      } catch (char *strError) {
        WarningMessage(TRANS("Cannot load Animations\\Effector.ani: %s"), strError);
      }
      if (m_aoLightAnimation.GetData() != NULL) {
        m_aoLightAnimation.PlayAnim(m_iLightAnimation, 0);
      }
    }
    CLightSource lsNew;
    lsNew.ls_ulFlags = LSF_LENSFLAREONLY;
    lsNew.ls_ubPolygonIllumination = 0;
    lsNew.ls_paoAnimation = m_aoLightAnimation.GetData() != NULL ? &m_aoLightAnimation : NULL;
    lsNew.ls_colColor = 0xFFFFFFFF;
    if (m_eetType == EET_SIZING_BIG_BLUE_FLARE) {
      lsNew.ls_rHotSpot = 500.0f * m_fSize;
      lsNew.ls_rFallOff = 1000.0f * m_fSize;
      lsNew.ls_plftLensFlare = &_lftBlueStarBlueReflections;
    } else if (m_eetType == EET_SIZING_RING_FLARE) {
      lsNew.ls_rHotSpot = 100.0f;
      lsNew.ls_rFallOff = 300.0f;
      lsNew.ls_plftLensFlare = &_lftWhiteGlowStarNG;
    }
    m_lsLightSource.ls_penEntity = this;
    m_lsLightSource.SetLightSource(lsNew);
  }

  // The ring fades in over the first fifth of its life and out over the last tenth; the effector
  // casts no shadow.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    if (m_eetType == EET_MOVING_RING) {
      const ULONG ulG = (ULONG)(INDEX)(255.0f * CalculateLifeRatio(0.2f, 0.1f));
      en_pmoModelObject->SetModelColor((ulG << 24) | (ulG << 16) | (ulG << 8) | ulG);
    }
    return FALSE;
  }

  // The fading model types, every frame the effector is gathered for rendering.
  void AdjustMipFactor(FLOAT &fMipFactor)
  {
    const FLOAT t = _pTimer->GetLerpedCurrentTick() - m_tmStarted;
    switch (m_eetType) {
    case EET_DISAPPEAR_MODEL:
    case EET_DISAPPEAR_MODEL_NOW:
      if (m_penModel != NULL) {
        SetModelAlpha(m_penModel, m_tmStarted == -1.0f ? 255 : t >= m_tmLifeTime ? 0
                                                           : (INDEX)(255.0f * CalculateLifeRatio(0.0f, 1.0f)));
      }
      break;
    case EET_APPEAR_MODEL:
    case EET_APPEAR_MODEL_NOW:
      if (m_penModel != NULL) {
        SetModelAlpha(m_penModel, m_tmStarted == -1.0f ? 0 : t >= m_tmLifeTime ? 255
                                                         : (INDEX)(255.0f * CalculateLifeRatio(1.0f, 0.0f)));
      }
      break;
    case EET_MORPH_TWO_MODELS:
      if (m_penModel != NULL && m_penModel2 != NULL) {
        const FLOAT c = m_tmStarted == -1.0f ? 0.0f : t >= m_tmLifeTime ? 1.0f : CalculateLifeRatio(1.0f, 0.0f);
        const INDEX d = (INDEX)((1.0f - c) * 255.0f);
        SetModelAlpha(m_penModel, d);
        SetModelAlpha(m_penModel2, 255 - d);
      }
      break;
    default:
      break;
    }
  }

  void RenderParticles(void)
  {
    // the fade over a quarter of the life at either end; nothing of a life of 0 or less
    FLOAT f = 0.0f;
    if (m_tmLifeTime > 0.0f) {
      const FLOAT r = (_pTimer->GetLerpedCurrentTick() - m_tmStarted) / m_tmLifeTime;
      f = r < 0.25f ? Clamp(4.0f * r, 0.0f, 1.0f) : r > 0.75f ? Clamp(4.0f * (1.0f - r), 0.0f, 1.0f) : 1.0f;
    }
    switch (m_eetType) {
    case EET_DESTROY_OBELISK: Particles_DestroyingObelisk(this, m_tmStarted); break;
    case EET_DESTROY_PYLON: Particles_DestroyingPylon(this, m_vDamageDir, m_tmStarted); break;
    case EET_HIT_GROUND: Particles_HitGround(this, m_tmStarted, m_fSize); break;
    case EET_LIGHTNING:
      Particles_Ghostbuster(GetPlacement().pl_vPosition, m_vDestination, m_ctCount, m_fSize, f, 33.333332f);
      break;
    case EET_PORTAL_LIGHTNINGS: RenderMovingLightnings(); break;
    default: break;
    }
  }

  // Beams across the model's negative-x side and back, one every 0.75 s, each climbing 2 units
  // a second up the model until it passes 6. Nothing without a model entity rendered as a model.
  void RenderMovingLightnings(void)
  {
    CEntity *penModel = m_penModel;
    if (penModel == NULL || !IsModelRenderType(penModel->GetRenderType()) || penModel->en_pmoModelObject == NULL) {
      return;
    }
    const FLOAT F = CalculateLifeRatio(0.1f, 0.1f);
    // the vertices where the model is drawn, the heights from where the entity is
    penModel->GetModelVerticesAbsolute(avModelFXVertices, 0.05f, 0.0f);
    const FLOAT3D P = penModel->GetPlacement().pl_vPosition;
    const FLOATmatrix3D &R = penModel->GetRotationMatrix();
    FLOATmatrix3D RT = R;
    RT.Transpose();
    const FLOAT T = _pTimer->GetLerpedCurrentTick() - m_tmStarted;
    // beams above 6 units are not drawn: the first one counted is the first below, and no more
    // than four lie below it, so a clock however far off costs a few beams
    const FLOAT kFirst = T > 3.0f ? std::ceil((T - 3.0f) / 0.75f) : 0.0f;
    for (INDEX iBeam = 0; iBeam < 6; iBeam++) {
      const FLOAT k = kFirst + iBeam;
      if (!(T - 0.75f * k > 0.0f)) {
        break;
      }
      const FLOAT h = 2.0f * (T - 0.75f * k);
      if (h > 6.0f) {
        continue;
      }
      const FLOAT s = Clamp(h / 0.6f, 0.0f, 1.0f);
      // the nearest vertices of the negative-x side above and at or below the beam's height
      BOOL bAbove = FALSE, bBelow = FALSE;
      FLOAT3D vAbove(0, 0, 0), vBelow(0, 0, 0);
      for (INDEX i = 0; i < avModelFXVertices.Count(); i++) {
        const FLOAT3D v = RT * (avModelFXVertices[i] - P);
        if (v(1) >= 0.0f) {
          continue;
        }
        if (v(2) > h) {
          if (!bAbove || v(2) < vAbove(2)) {
            vAbove = v;
            bAbove = TRUE;
          }
        } else if (!bBelow || v(2) > vBelow(2)) {
          vBelow = v;
          bBelow = TRUE;
        }
      }
      if (!bAbove || !bBelow) {
        continue;
      }
      const FLOAT fAt = (h - vBelow(2)) / (vAbove(2) - vBelow(2));
      const FLOAT x = Lerp(vBelow(1), vAbove(1), fAt);
      const FLOAT z = Lerp(vBelow(3), vAbove(3), fAt);
      const FLOAT3D vStart = P + R * FLOAT3D(x, h, z);
      const FLOAT3D vEnd = P + R * FLOAT3D(-x, h, z);
      Particles_Ghostbuster(vStart, vEnd, 16, 0.325f, s * F, 5.0f);
    }
    avModelFXVertices.PopAll();
  }

procedures:
  Main(ESpawnEffector eSpawn) {
    // 1. seen only in the editor
    InitAsEditorModel();
    SetPhysicsFlags(EFFECTOR_PHYSICS_FLAGS);
    SetCollisionFlags(EFFECTOR_COLLISION_FLAGS);
    SetFlags(GetFlags() | EFFECTOR_ENTITY_FLAG);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);

    // 2.
    m_eetType = eSpawn.eetType;
    m_vDamageDir = eSpawn.vDamageDir;
    m_vDestination = eSpawn.vDestination;
    m_tmLifeTime = eSpawn.tmLifeTime;
    m_fSize = eSpawn.fSize;
    m_ctCount = eSpawn.ctCount;
    m_penModel = eSpawn.penModel;
    m_penModel2 = eSpawn.penModel2;
    m_tmStarted = _pTimer->CurrentTick();
    m_bAlive = TRUE;
    m_bWaitForTrigger = FALSE;

    // 3.
    autowait(0.1f);

    // 4. set-up by type
    if (m_eetType == EET_MOVING_RING) {
      SetModel(MODEL_POWER_RING);
      SetModelMainTexture(TEXTURE_POWER_RING);
      en_fAcceleration = 1000000.0f;
      SetDesiredTranslation(FLOAT3D(0.0f, -MOVING_RING_SPEED, 0.0f));
      m_tmLifeTime = (GetPlacement().pl_vPosition(2) - m_vDestination(2)) / MOVING_RING_SPEED;
      SwitchToModel();
      en_pmoModelObject->StretchModel(FLOAT3D(36.0f, 72.0f, 36.0f));
      ModelChangeNotify();
    } else if (m_eetType == EET_SIZING_BIG_BLUE_FLARE) {
      m_bLightSource = TRUE;
      m_iLightAnimation = 1;
    } else if (m_eetType == EET_SIZING_RING_FLARE) {
      m_bLightSource = TRUE;
      m_iLightAnimation = 0;
    } else if (m_eetType == EET_MORPH_TWO_MODELS || m_eetType == EET_DISAPPEAR_MODEL || m_eetType == EET_APPEAR_MODEL) {
      m_bWaitForTrigger = TRUE;
      m_tmStarted = -1.0f;
    } else if (m_eetType == EET_DISAPPEAR_MODEL_NOW || m_eetType == EET_APPEAR_MODEL_NOW) {
      m_bWaitForTrigger = FALSE;
      m_tmStarted = _pTimer->CurrentTick();
    }
    if (m_bLightSource) {
      SetupLightSource();
    }

    // 5. its life, checked every 0.25 s; the triggered types wait for their trigger first
    while ((_pTimer->CurrentTick() < m_tmStarted + m_tmLifeTime && m_bAlive) || m_bWaitForTrigger) {
      wait(0.25f) {
        on (EBegin) : { resume; }
        on (ETrigger) : {
          if (m_eetType == EET_MORPH_TWO_MODELS || m_eetType == EET_DISAPPEAR_MODEL || m_eetType == EET_APPEAR_MODEL) {
            m_tmStarted = _pTimer->CurrentTick();
            m_bWaitForTrigger = FALSE;
            m_bAlive = TRUE;
          }
          resume;
        }
        on (ETimer) : {
          if (m_eetType == EET_MOVING_RING && m_vDestination(2) > GetPlacement().pl_vPosition(2)) {
            m_bAlive = FALSE;
          }
          stop;
        }
        otherwise () : { resume; }
      }
    }

    // 6.
    Destroy();
    return;
  }
};
