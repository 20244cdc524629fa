106
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Flags.h>

#include <cmath>

// A level brush that pushes what blocks it, moved by absolute, instant speeds in one piece.
static const ULONG PENDULUM_PHYSICS = EPF_BLOCKREACT_PUSH | EPF_ISMOVABLE | EPF_INSTANTSPEED |
                                      EPF_ABSOLUTEDESIREDTRANSLATION | EPF_MOVESINONEPIECE;

// Below this banking, in degrees, a pendulum may come to rest.
static const FLOAT PENDULUM_REST_ANGLE = 1.0f;
%}

uses "Engine/Physics/MovableBrushEntity";
uses "Felmor/World/Global";

// A brush that swings about its own banking axis like a damped pendulum: triggers and the
// damage it takes push it, and each tick its swing is damped and pulled back towards hanging
// straight. It takes no damage itself. Angles are in degrees, speeds in degrees per second.
class CPendulum : CMovableBrushEntity {
name "Pendulum";
thumbnail "Thumbnails\\Pendulum.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Pendulum",                // 0x6A01
  2 BOOL m_bDynamicShadows "Dynamic shadows" COLOR(0x7F0000FF) = FALSE,          // 0x6A02
  3 FLOAT m_fMaxAngle "Maximum angle" COLOR(0x7F0000FF) = 60.0f,                 // 0x6A03
  5 FLOAT m_fSwingSpeed = 0.0f,                                                  // 0x6A05
  6 FLOAT m_fDampFactor "Damp factor" COLOR(0x7F0000FF) = 0.9f,                  // 0x6A06
  7 FLOAT m_fPendulumFactor "Pendulum factor" COLOR(0x7F0000FF) = 1.0f,          // 0x6A07
  8 FLOAT m_fImpulseFactor "Damage impulse factor" COLOR(0x7F0000FF) = 0.01f,    // 0x6A08
  9 FLOAT m_fTriggerImpulse "Impulse on trigger" COLOR(0x7F0000FF) = 10.0f,      // 0x6A09
  10 BOOL m_bActive "Active" 'A' COLOR(0x7F0000FF) = TRUE,                       // 0x6A0A

components:

functions:
  // Pushed along its own x axis by the damage; the damage itself is not taken.
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                     const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
  {
    if (!m_bActive) {
      return;
    }
    FLOAT3D vAxisX;
    GetHeadingDirection(-90.0f, vAxisX);
    m_fSwingSpeed += fDamageAmmount * m_fImpulseFactor * (vDirection % vAxisX);
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, m_fSwingSpeed));
  }

  // One swing step a tick: damped, pulled back, and stopped where it would swing out further
  // than the maximum angle.
  void PostMoving(void)
  {
    CMovableBrushEntity::PostMoving();
    const FLOAT fBanking = GetPlacement().pl_aOrientation(3);
    FLOAT fSpeed = m_fSwingSpeed * m_fDampFactor - m_fPendulumFactor * fBanking;
    if (std::fabs(fBanking) > m_fMaxAngle && Sgn(fSpeed) == Sgn(fBanking)) {
      fSpeed = 0.0f;
    }
    m_fSwingSpeed = fSpeed;
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, fSpeed));
    // a swinging pendulum stays among the movers
    if (std::fabs(fBanking) > PENDULUM_REST_ANGLE) {
      en_ulFlags &= ~ENF_ATREST;
    }
  }

procedures:
  Main() {
    InitAsBrush();
    SetPhysicsFlags(PENDULUM_PHYSICS);
    SetCollisionFlags(ECF_BRUSH);
    en_ulFlags &= ~ENF_ZONING;
    if (m_bDynamicShadows) {
      en_ulFlags |= ENF_CASTSSHADOWS;
    } else {
      en_ulFlags &= ~ENF_CASTSSHADOWS;
    }
    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : {
        // turning at once, as after damage: a pendulum at rest with no turn to make would
        // leave the movers again before its first swing step
        if (m_bActive) {
          m_fSwingSpeed += m_fTriggerImpulse;
          SetDesiredRotation(ANGLE3D(0.0f, 0.0f, m_fSwingSpeed));
          AddToMovers();
        }
        resume;
      }
      on (EActivate) : {
        m_bActive = TRUE;
        resume;
      }
      on (EDeactivate) : {
        m_bActive = FALSE;
        resume;
      }
    }
  }
};
