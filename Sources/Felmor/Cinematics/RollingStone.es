604
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Math/Quaternion.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Sound/SoundObject.h>

#include <algorithm>
#include <cmath>

#define ROLLINGSTONE_PHYSICS 0x60000206UL
#define ROLLINGSTONE_COLLISION 0x37C02UL
// the engine's impact damage: blocked faster than this, the stone is hurt by the excess times the factor
#define ROLLINGSTONE_COLLISION_SPEED_LIMIT 45.0f
#define ROLLINGSTONE_COLLISION_DAMAGE_FACTOR 10.0f
// the visible stone
#define ROLLINGSTONE_ATTACHMENT_STONE 0
// the rolling radius per unit of "Stretch", and the least "Stretch" it is taken at: a stone of
// stretch 0 would divide by a radius of 0
#define ROLLINGSTONE_RADIUS 4.0f
#define ROLLINGSTONE_MIN_STRETCH 0.01f
#define ROLLINGSTONE_BOUNCE_CHANNELS 5
// a touch faster than this into a brush smashes the stone
#define ROLLINGSTONE_SMASH_SPEED 1000.0f
#define ROLLINGSTONE_DEBRIS 12
// degrees per radian, as the angular speed has always been kept
#define ROLLINGSTONE_DEGREES 57.2957763671875f
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/Effects/BasicEffects";
uses "Felmor/Effects/Debris";

// A stone ball that lies still until a trigger pushes it, then rolls and bounces under the
// engine's physics, crushing what it touches. At every contact it trades sliding for spin by the
// rule of a solid ball, turns its visible stone by the spin, and plays a rolling sound that
// follows its speed and bounce sounds on impacts. Destroyed, it shatters into stone debris.
class CRollingStone : CMovableModelEntity {
name "RollingStone";
thumbnail "Thumbnails\\RollingStone.tbn";

properties:
  1 FLOAT m_fBounce "Bounce" 'B' COLOR(0x7F0000FF) = 0.5f,                        // 0x25C01
  2 FLOAT m_fHealth "Health" 'H' COLOR(0x7F0000FF) = 400.0f,                      // 0x25C02
  3 FLOAT m_fDamage "Damage" 'D' COLOR(0x7F0000FF) = 1000.0f,                     // 0x25C03: per 10 units/s, or fixed
  4 BOOL m_bFixedDamage "Fixed damage" 'F' COLOR(0x7F0000FF) = FALSE,             // 0x25C04
  5 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,                      // 0x25C05: the radius is 4 times it
  6 FLOAT m_fDeceleration "Deceleration" COLOR(0x7F0000FF) = 0.9f,                // 0x25C06
  7 FLOAT m_fStartSpeed "Start Speed" 'Z' COLOR(0x7F0000FF) = 50.0f,              // 0x25C07
  8 ANGLE3D m_vStartDir "Start Direction" 'A' COLOR(0x7F0000FF) = ANGLE3D(0, 0, 0), // 0x25C08
  9 CEntityPointer m_penDeathTarget "Death target" 'T' COLOR(0x7F0000FF),         // 0x25C09
 20 CSoundObject m_soBounce0,                                                     // 0x25C14
 21 CSoundObject m_soBounce1,
 22 CSoundObject m_soBounce2,
 23 CSoundObject m_soBounce3,
 24 CSoundObject m_soBounce4,
 30 INDEX m_iNextChannel = 0,                                                     // 0x25C1E: 0 .. 4
 31 CSoundObject m_soRoll,                                                        // 0x25C1F
 32 BOOL m_bRollPlaying = FALSE,                                                  // 0x25C20
 40 FLOATquat3D m_qOrientation = FLOATquat3D(0, 1, 0, 0),                         // 0x25C28: w, x, y, z
 41 FLOATquat3D m_qLastOrientation = FLOATquat3D(0, 1, 0, 0),                     // 0x25C29: a tick earlier
 42 FLOAT m_fAngularSpeed = 0.0f,                                                 // 0x25C2A: degrees a second
 43 FLOAT3D m_vRotationAxis = FLOAT3D(0, 0, 1),                                   // 0x25C2B: unit, world axes

components:
  1 model   MODEL_ROLLINGSTONE   "Models\\Ages\\Egypt\\Traps\\RollingStone\\RollingStone.mdl",   // 0x25C01
  2 model   MODEL_STONESPHERE    "Models\\Ages\\Egypt\\Traps\\RollingStone\\Stone.mdl",          // 0x25C02
  3 texture TEXTURE_ROLLINGSTONE "Models\\Ages\\Egypt\\Traps\\RollingStone\\Stone.tex",          // 0x25C03
  5 texture TEXTURE_DETAIL       "Models\\Ages\\Egypt\\Traps\\RollingStone\\Detail.tex",         // 0x25C05
 14 model   MODEL_STONE          "Models\\Effects\\Debris\\Stone\\Stone.mdl",                    // 0x25C0E
 15 texture TEXTURE_STONE        "Models\\Effects\\Debris\\Stone\\Stone.tex",                    // 0x25C0F
 16 class   CLASS_DEBRIS         "Classes\\Debris.ecl",                                          // 0x25C10
  4 class   CLASS_BASIC_EFFECT   "Classes\\BasicEffect.ecl",                                     // 0x25C04
 20 sound   SOUND_BOUNCE         "Sounds\\Misc\\RollingStone.wav",                               // 0x25C14
 21 sound   SOUND_ROLL           "Sounds\\Misc\\RollingStoneEnvironment.wav",                    // 0x25C15

functions:
  void Precache(void)
  {
    PrecacheClass(CLASS_DEBRIS);
    PrecacheModel(MODEL_STONE);
    PrecacheTexture(TEXTURE_STONE);
    PrecacheSound(SOUND_BOUNCE);
    PrecacheSound(SOUND_ROLL);
  }

  BOOL IsTargetable(void) const
  {
    return TRUE;
  }

  // The rolling radius.
  FLOAT Radius(void) const
  {
    return ROLLINGSTONE_RADIUS * std::max(m_fStretch, ROLLINGSTONE_MIN_STRETCH);
  }

  // Always the finest mip; the visible stone turned by the orientation lerped to this frame.
  void AdjustMipFactor(FLOAT &fMipFactor)
  {
    fMipFactor = 0.0f;
    CModelObject *pmo = en_pmoModelObject;
    CAttachmentModelObject *pamo = pmo == NULL ? NULL : pmo->GetAttachmentModel(ROLLINGSTONE_ATTACHMENT_STONE);
    if (pamo == NULL) {
      return;
    }
    const FLOATquat3D q = Slerp(_pTimer->tm_fLerp, m_qLastOrientation, m_qOrientation);
    FLOATmatrix3D m;
    q.ToMatrix(m);
    DecomposeRotationMatrixNoSnap(pamo->amo_plRelative.pl_aOrientation, m);
  }

  // The one-axis form of the rolling rule: 5/7 of the sliding and 2/7 of the spin's rim speed.
  void AdjustSpeedOnOneAxis(FLOAT &fTranslation, FLOAT &fRotation)
  {
    const FLOAT fR = Radius();
    fTranslation = (5.0f * fTranslation + 2.0f * fRotation * fR) / 7.0f;
    fRotation = fTranslation / fR;
  }

  // The rolling rule of a solid ball at a contact of that unit normal: the speed along the surface
  // and the spin trade towards rolling without sliding; the speed along the normal stays.
  void AdjustSpeeds(const FLOAT3D &vNormal)
  {
    FLOAT3D v = en_vCurrentTranslation;
    if (v.Length() < 1.0f && m_fAngularSpeed < 1.0f) {
      en_vCurrentTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
      m_fAngularSpeed = 0.0f;
      RollSound(0.0f);
      return;
    }
    const FLOAT fR = Radius();
    const FLOAT3D vN = vNormal * (v % vNormal);
    const FLOAT3D vT = v - vN;
    const FLOAT fS = vT.Length();
    RollSound(vN.Length() < 0.1f ? fS : 0.0f);

    // sliding: its direction, the axis it turns the stone about, and what stays of it
    FLOAT3D vSlide(0.0f, 0.0f, 0.0f), vRollAxis(1.0f, 0.0f, 0.0f);
    if (fS > 0.001f) {
      vSlide = vT / fS;
      vRollAxis = vSlide * vNormal;
      vRollAxis.SafeNormalize();
    }
    FLOAT fSlide = fS, fRollAngle = 0.0f;
    if (std::fabs(fS) > 0.01f) {
      fSlide = 5.0f * fS / 7.0f;
      fRollAngle = fSlide / fR;
    }

    // spin: the rim speed it adds along the surface; an axis along the normal gives it no
    // direction there, and the spin goes on as it was
    const FLOAT fOmega = ToRadians(m_fAngularSpeed);
    const FLOAT3D vAxis = m_vRotationAxis;
    FLOAT3D vSpinDir = vNormal * vAxis;
    const FLOAT fSpinDir = vSpinDir.Length();
    FLOAT fSpinSpeed = 0.0f, fSpinAngle = fOmega;
    if (fSpinDir > 0.0f) {
      vSpinDir /= fSpinDir;
      if (std::fabs(fOmega) > 0.01f) {
        fSpinSpeed = 2.0f * fOmega * fR / 7.0f;
        fSpinAngle = fSpinSpeed / fR;
      }
    } else {
      vSpinDir = FLOAT3D(0.0f, 0.0f, 0.0f);
    }

    en_vCurrentTranslation = vN + vSlide * fSlide + vSpinDir * fSpinSpeed;

    // the new spin: the kept spin, then the roll, as one turn
    const FLOAT fSinSpin = std::sin(fSpinAngle / 2.0f), fSinRoll = std::sin(fRollAngle / 2.0f);
    const FLOATquat3D qSpin(std::cos(fSpinAngle / 2.0f), vAxis(1) * fSinSpin, vAxis(2) * fSinSpin, vAxis(3) * fSinSpin);
    const FLOATquat3D qRoll(std::cos(fRollAngle / 2.0f), vRollAxis(1) * fSinRoll, vRollAxis(2) * fSinRoll,
                            vRollAxis(3) * fSinRoll);
    const FLOATquat3D q = qSpin * qRoll;
    // rounding may put |w| a hair above 1, where acos has no value
    const FLOAT fW = Clamp(q.q_w, -1.0f, 1.0f);
    m_fAngularSpeed = 2.0f * std::acos(fW) * ROLLINGSTONE_DEGREES;
    const FLOAT fRoot = std::sqrt(1.0f - fW * fW);
    if (fRoot >= 0.001f) {
      m_vRotationAxis = FLOAT3D(q.q_x, q.q_y, q.q_z) / fRoot;
    } else {
      m_vRotationAxis = FLOAT3D(1.0f, 0.0f, 0.0f);
    }
  }

  // The looping rolling sound, its volume and pitch following the rolling speed.
  void RollSound(FLOAT fSpeed)
  {
    const FLOAT fB = fSpeed * fSpeed * m_fStretch * m_fStretch * m_fStretch;
    const FLOAT fVolume = Clamp(fB / 20.0f, 0.0f, 1.0f);
    const FLOAT fPitch = 0.2f + 0.8f * Clamp(fB / 100.0f, 0.0f, 1.0f);
    if (fVolume < 0.1f) {
      if (m_bRollPlaying) {
        m_soRoll.Stop();
        m_bRollPlaying = FALSE;
      }
      return;
    }
    m_soRoll.Set3DParameters(200.0f * m_fStretch, 100.0f * m_fStretch, fVolume, fPitch);
    if (!m_bRollPlaying) {
      PlaySound(m_soRoll, SOUND_ROLL, SPF_3D | SPF_LOOP);
      m_bRollPlaying = TRUE;
    }
  }

  CSoundObject &BounceChannel(INDEX iChannel)
  {
    switch (iChannel) {
      case 1: return m_soBounce1;
      case 2: return m_soBounce2;
      case 3: return m_soBounce3;
      case 4: return m_soBounce4;
      default: { return m_soBounce0; }
    }
  }

  // A bounce at that speed into the surface on the next of the five channels; a soft one is silent.
  void BounceSound(FLOAT fSpeed)
  {
    PlayBounce(fSpeed * fSpeed);
  }

  void PlayBounce(FLOAT fB)
  {
    const FLOAT fVolume = Clamp(fB / 20.0f, 0.0f, 2.0f);
    const FLOAT fPitch = 0.2f + 0.8f * Clamp(fB / 100.0f, 0.0f, 1.0f);
    if (fVolume < 0.1f) {
      return;
    }
    CSoundObject &so = BounceChannel(m_iNextChannel);
    so.Set3DParameters(200.0f * m_fStretch, 100.0f * m_fStretch, fVolume, fPitch);
    PlaySound(so, SOUND_BOUNCE, SPF_3D);
    m_iNextChannel = (m_iNextChannel + 1) % ROLLINGSTONE_BOUNCE_CHANNELS;
  }

  // The engine's move, then the rolling rule on what the stone stands on and one tick of turning.
  void PostMoving(void)
  {
    CMovableModelEntity::PostMoving();
    if (en_penReference != NULL) {
      AdjustSpeeds(en_vReferencePlane);
    }
    m_qLastOrientation = m_qOrientation;
    const FLOAT fAngle = ToRadians(m_fAngularSpeed * _pTimer->TickQuantum);
    const FLOAT fSin = std::sin(fAngle / 2.0f);
    const FLOATquat3D qTurn(std::cos(fAngle / 2.0f), m_vRotationAxis(1) * fSin, m_vRotationAxis(2) * fSin,
                            m_vRotationAxis(3) * fSin);
    m_qOrientation = qTurn * m_qOrientation;
    // a resting stone is drawn where it is, not on its way there
    if (en_ulFlags & ENF_ATREST) {
      m_qLastOrientation = m_qOrientation;
    }
  }

  // What the stone does to what it touches, and what hard surfaces do to it.
  void Touch(CEntity *penOther, const FLOAT3D &vNormal)
  {
    if (penOther == NULL) {
      return;
    }
    const FLOAT fSpeed = en_vCurrentTranslation.Length();
    const FLOAT3D vHit = penOther->GetPlacement().pl_vPosition;
    if (m_bFixedDamage) {
      if (fSpeed != 0.0f) {
        InflictDirectDamage(penOther, this, DMT_CANNONBALL, m_fDamage, vHit, vNormal);
      }
    } else {
      InflictDirectDamage(penOther, this, DMT_CANNONBALL, fSpeed / 10.0f * m_fDamage, vHit, vNormal);
    }
    AdjustSpeeds(vNormal);

    // brushes (and the other render types of that bit) ring and can smash it; models do neither
    if (!(penOther->GetRenderType() & CEntity::RT_BRUSH)) {
      return;
    }
    const FLOAT fInto = en_vCurrentTranslation % vNormal;
    PlayBounce(fInto * fInto);
    if (-fInto > ROLLINGSTONE_SMASH_SPEED) {
      ReceiveDamage(penOther, DMT_IMPACT, 2.0f * m_fHealth, FLOAT3D(0.0f, 0.0f, 0.0f), FLOAT3D(0.0f, 0.0f, 0.0f));
    }
  }

  // Twelve stone pieces from the stone's box, sized by its largest extent.
  void SpawnDebris(void)
  {
    FLOATaabbox3D box;
    GetBoundingBox(box);
    const FLOAT3D vSize = box.Size();
    const FLOAT fSize = std::max(std::max(vSize(1), vSize(2)), std::max(vSize(3), 0.0f));
    Debris_Begin(EIBT_ROCK, 0, 0, fSize, FLOAT3D(1.0f, 2.0f, 3.0f), FLOAT3D(0.0f, 0.0f, 0.0f), 1.0f, 0.0f, 0xFFFFFF00);
    for (INDEX i = 0; i < ROLLINGSTONE_DEBRIS; i++) {
      // the numbers drawn in this order: animation, then x, y, z
      const INDEX iAnim = IRnd() & 3;
      const FLOAT fX = 0.8f * FRnd() + 0.1f;
      const FLOAT fY = 0.8f * FRnd() + 0.1f;
      const FLOAT fZ = 0.8f * FRnd() + 0.1f;
      Debris_Spawn(this, this, MODEL_STONE, TEXTURE_STONE, 0, 0, 0, iAnim, 0.15f, FLOAT3D(fX, fY, fZ));
    }
  }

procedures:
  Main() {
    InitAsModel();
    SetPhysicsFlags(ROLLINGSTONE_PHYSICS);
    SetCollisionFlags(ROLLINGSTONE_COLLISION);
    SetModel(MODEL_ROLLINGSTONE);
    SetModelMainTexture(TEXTURE_ROLLINGSTONE);
    AddAttachmentToModel(this, *en_pmoModelObject, ROLLINGSTONE_ATTACHMENT_STONE, MODEL_STONESPHERE,
                         TEXTURE_ROLLINGSTONE, 0, 0, TEXTURE_DETAIL);
    en_pmoModelObject->StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
    ModelChangeNotify();

    en_fBounceDampNormal = m_fBounce;
    en_fBounceDampParallel = m_fBounce;
    en_fAcceleration = m_fDeceleration;
    en_fDeceleration = m_fDeceleration;
    en_fCollisionSpeedLimit = ROLLINGSTONE_COLLISION_SPEED_LIMIT;
    en_fCollisionDamageFactor = ROLLINGSTONE_COLLISION_DAMAGE_FACTOR;

    // only the visible stone turns; the entity keeps angles 0
    SetPlacement(CPlacement3D(GetPlacement().pl_vPosition, ANGLE3D(0.0f, 0.0f, 0.0f)));
    m_qOrientation = FLOATquat3D(0.0f, 1.0f, 0.0f, 0.0f);
    m_qLastOrientation = FLOATquat3D(0.0f, 1.0f, 0.0f, 0.0f);

    autowait(0.1f);
    en_fHealth = m_fHealth;
    AddToMovers();

    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : {
        FLOAT3D vDirection;
        AnglesToDirectionVector(m_vStartDir, vDirection);
        GiveImpulseTranslationAbsolute(vDirection * m_fStartSpeed);
        resume;
      }
      on (ETouch eTouch) : {
        Touch(eTouch.penOther, (const FLOAT3D &)eTouch.plCollision);
        resume;
      }
      on (EDeath eDeath) : {
        SendToTarget(m_penDeathTarget, EET_TRIGGER_EVENT, eDeath.eLastDamage.penInflictor);
        SpawnDebris();
        Destroy();
        stop;
      }
    }
  }
};
