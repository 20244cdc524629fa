#pragma once
// The creature rig for the heavy creatures (beast, demon, scorpman, walker): a taller hall, no
// watcher that wakes them on its own (the tests call their attacks), a target that logs the
// damage it takes, the projectiles a creature launches as they come, and its death.

#include "CreatureRig.h"

#include <Engine/Base/Timer.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace felmortest {

// Records the damage it takes: a target for close attacks. It keeps no events: a sound event
// that names it would hold it alive.
class CHitLog : public CEntity {
public:
  struct Hit {
    CEntity *penInflictor;
    INDEX iType;
    FLOAT fAmount;
    FLOAT3D vDirection;
    FLOAT tm;
  };
  std::vector<Hit> hl_aHits;
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override
  {
    hl_aHits.push_back({penInflictor, (INDEX)dmtType, fDamageAmmount, vDirection, _pTimer->CurrentTick()});
  }
};
inline CDLLEntityClass _decHeavyHitLog = {NULL, 0, NULL, 0, NULL, 0, "HeavyHitLog", "", 32171, &CEntity_DLLClass,
                                          [](void) -> CEntity * { return new CHitLog; }, NULL, NULL, NULL, NULL, NULL,
                                          NULL, NULL};

// A projectile as it was first seen: the tick it came in, its kind, where it was and which way
// it flew.
struct LaunchedShot {
  FLOAT tm;
  INDEX iKind;
  FLOAT3D vPosition;
  FLOAT3D vDirection;
  CEntity *pen;
  CPlacement3D plShooter;   // the launcher where it stood then
};

class HeavyTest : public UnwatchedCreatureTest {
protected:
  static constexpr FLOAT TICK = 0.05f;
  std::vector<CEntityPointer> m_apenSeen;   // projectiles already reported, held so that none reuses their place

  void TearDown(void) override
  {
    m_apenSeen.clear();
    UnwatchedCreatureTest::TearDown();
  }
  // A creature that falls onto the floor under it.
  CEnemyBase *Heavy(const char *strClass, const FLOAT3D &v, const std::function<void(CEnemyBase *)> &fnBefore = nullptr)
  {
    return Creature(strClass, v, [&](CEnemyBase *pen) {
      pen->en_vGravityDir = FLOAT3D(0, -1, 0);
      pen->en_fGravityAcceleration = 30.0f;
      if (fnBefore) {
        fnBefore(pen);
      }
    });
  }
  CHitLog *HitLog(const FLOAT3D &v) { return (CHitLog *)CreateOfRecord(_decHeavyHitLog, At(v)); }

  // The projectiles of those kinds that came in the next ct ticks, in order, where they were
  // made.
  std::vector<LaunchedShot> Launched(INDEX ct, const std::vector<INDEX> &aiKinds)
  {
    std::vector<LaunchedShot> ashot;
    for (INDEX i = 0; i < ct; i++) {
      Tick();
      for (CEntity *pen : OfClass("Projectile")) {
        if (std::find(m_apenSeen.begin(), m_apenSeen.end(), CEntityPointer(pen)) != m_apenSeen.end()) {
          continue;
        }
        m_apenSeen.push_back(pen);
        const INDEX iKind = (INDEX)((CProjectile *)pen)->m_prtType;
        if (std::find(aiKinds.begin(), aiKinds.end(), iKind) == aiKinds.end()) {
          continue;
        }
        // where the tick began for it: where it was launched
        const CPlacement3D &plLaunch = ((CMovableEntity *)pen)->en_plLastPlacement;
        FLOAT3D vDirection;
        AnglesToDirectionVector(plLaunch.pl_aOrientation, vDirection);
        CEntity *penLauncher = ((CProjectile *)pen)->m_penLauncher;
        const CPlacement3D plShooter =
            penLauncher == NULL ? CPlacement3D() : ((CMovableEntity *)penLauncher)->en_plLastPlacement;
        ashot.push_back({Now(), iKind, plLaunch.pl_vPosition, vDirection, pen, plShooter});
      }
    }
    return ashot;
  }
  // The projectiles of those kinds made in the first of the next ctMax ticks that made any; none
  // when no tick did.
  std::vector<LaunchedShot> FirstLaunched(INDEX ctMax, const std::vector<INDEX> &aiKinds)
  {
    std::vector<LaunchedShot> ashot;
    for (INDEX i = 0; i < ctMax && ashot.empty(); i++) {
      ashot = Launched(1, aiKinds);
    }
    return ashot;
  }
  // The projectiles of those kinds that came while the state (with its ct continuations) was on
  // the creature's stack, at most ctMax ticks.
  std::vector<LaunchedShot> LaunchedDuring(CEntity *pen, SLONG slState, INDEX ct, const std::vector<INDEX> &aiKinds,
                                           INDEX ctMax = 400)
  {
    std::vector<LaunchedShot> ashot;
    for (INDEX i = 0; i < ctMax && InStack(pen, slState, ct); i++) {
      for (const LaunchedShot &shot : Launched(1, aiKinds)) {
        ashot.push_back(shot);
      }
    }
    EXPECT_FALSE(InStack(pen, slState, ct)) << "still in the state";
    return ashot;
  }
  // Every projectile gone, none remembered.
  void ClearShots(void)
  {
    for (CEntity *pen : OfClass("Projectile")) {
      pen->Destroy();
    }
    m_apenSeen.clear();
  }
  // The shot left from the muzzle (an offset in the shooter's frame).
  void ExpectFromMuzzle(const LaunchedShot &shot, const FLOAT3D &vMuzzle)
  {
    FLOATmatrix3D m;
    MakeRotationMatrixFast(m, shot.plShooter.pl_aOrientation);
    const FLOAT3D vFrom = shot.plShooter.pl_vPosition + m * vMuzzle;
    EXPECT_LT((shot.vPosition - vFrom).Length(), 1e-2f) << "not from the muzzle";
  }
  // Killed by a blow that hardly pushes it.
  void Kill(CLiveEntity *pen)
  {
    CEntity *penProbe = Probe();
    pen->en_fHealth = 1.0f;
    penProbe->InflictDirectDamage(pen, penProbe, DMT_BULLET, 2.0f, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
  }
  // The basic effects of that type alive now.
  std::vector<CEntity *> EffectsOf(BasicEffectType bet)
  {
    std::vector<CEntity *> apen;
    for (CEntity *pen : Alive("BasicEffect")) {
      if (((CBasicEffect *)pen)->m_betType == bet) {
        apen.push_back(pen);
      }
    }
    return apen;
  }
  // What damage of that kind from that inflictor takes off the creature's health.
  FLOAT HealthTaken(CLiveEntity *pen, CEntity *penInflictor, DamageType dmt, FLOAT fAmount)
  {
    const FLOAT fBefore = pen->en_fHealth;
    penInflictor->InflictDirectDamage(pen, penInflictor, dmt, fAmount, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, 1));
    const FLOAT fTaken = fBefore - pen->en_fHealth;
    pen->en_fHealth = fBefore;
    return fTaken;
  }
};

}  // namespace felmortest
