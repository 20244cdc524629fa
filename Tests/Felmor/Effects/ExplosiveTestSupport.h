#pragma once
// What the cannon ball's and the pipebomb's tests share: bodies of the classes the explosives
// tell apart by name ("Player" with its armour, "Moving Brush" and "DestroyableArchitecture" with
// their "Health", "ModelHolder2", "Twister", a plain movable target, an enemy that makes a ball
// explode), each a model with collision that keeps its damage and the items offered; hearers;
// the basic effects in the world.

#include "ParticleTestSupport.h"

#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Effects/BasicEffects.h>
#include <Felmor/Enemies/EnemyBase.h>

#include <string>
#include <vector>

namespace felmortest {

// One hit a body took.
struct TakenDamage {
  CEntity *td_penInflictor;
  INDEX td_iType;
  FLOAT td_fAmount;
  FLOAT td_tmTick;
};

// The bookkeeping every body keeps.
struct BodyLog {
  std::vector<TakenDamage> bl_atd;
  BOOL bl_bTakeItems = TRUE;                     // what ReceiveItem answers
  std::vector<std::pair<INDEX, INDEX>> bl_aItems; // type and quantity of each EAmmoItem offered
  FLOAT Sum(INDEX iType) const;                  // of that damage type
};

// Bodies take their events and keep none: an ESound names its launcher, which hears it too.
class CTestBody : public CMovableEntity {
public:
  BOOL HandleEvent(const CEntityEvent &) override { return TRUE; }
  BodyLog tb_log;
  FLOAT tb_fArmor = 0.0f;                        // the "Player"'s property 0x19103
  FLOAT tb_tmDamagePowerUpEnd = 0.0f;            // and 0x191A2, the end of its damage power-up
  FLOAT tb_fHealth = 0.0f;                       // the brushes' "Health"
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override;
  BOOL ReceiveItem(const CEntityEvent &ee) override;
};

// An enemy that asks every ball that hits it to explode.
class CForcingEnemy : public CEnemyBase {
public:
  BOOL HandleEvent(const CEntityEvent &) override { return TRUE; }
  BodyLog fe_log;
  BOOL ForcesCannonballToExplode(void) override { return TRUE; }
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override;
};

// The class records of the bodies, by the class names the game compares.
enum BodyKind { BK_TARGET, BK_PLAYER, BK_MOVING_BRUSH, BK_DESTROYABLE, BK_MODEL_HOLDER, BK_TWISTER };

class ExplosiveTest : public DrawerTest {
protected:
  void SetUp(void) override;
  void TearDown(void) override;
  // Kept while the test runs: an explosive may be gone before the test looks at it again.
  template<class Type>
  Type *Held(Type *pen)
  {
    m_apenHeld.push_back(pen);
    return pen;
  }
  // A body of that kind at the position, with that health: a model with collision, movable
  // unless said.
  CTestBody *Body(BodyKind bk, const FLOAT3D &vPos, FLOAT fHealth, bool bMovable = true);
  CForcingEnemy *ForcingEnemy(const FLOAT3D &vPos, FLOAT fHealth);
  CProbe *Hearer(const FLOAT3D &vPos);           // a modelled probe that keeps its events
  void MakeHall(void) { MakeRoom(FLOATaabbox3D(FLOAT3D(-300, 0, -300), FLOAT3D(300, 300, 300))); }
  INDEX Effects(INDEX iType);                    // live basic effects of that type
  std::vector<CEntity *> EffectsInOrder(void);   // live basic effects, the first made first
  INDEX Sounds(CProbe *pen, INDEX iSoundType);   // ESounds of that type it heard
  static bool Gone(CEntity *pen) { return (pen->GetFlags() & ENF_DELETED) != 0; }
  std::vector<CEntityPointer> m_apenHeld;
};

const ULONG EFFECT_TYPE = (601UL << 8) + 1;

}  // namespace felmortest
