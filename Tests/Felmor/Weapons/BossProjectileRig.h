#pragma once
// What the tests of the bomb, the spawner projectile, the twister and the water drop share:
// bodies of the classes they tell apart by name, each keeping the damage it takes, and an enemy
// on the enemy base that does the same.

#include "../Support/GameSession.h"

#include <Engine/Physics/Movable.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/World/Common/Common.h>

#include <functional>
#include <vector>

namespace felmortest {

// One hit a body took.
struct BodyHit {
  CEntity *bh_penInflictor;
  INDEX bh_iType;
  FLOAT bh_fAmount;
  FLOAT bh_tmTick;
};

// A movable body of a class a test names: it keeps its events and its hits. A "Projectile" has
// its kind as property 0x1F502.
class CHitBody : public TProbe<CMovableEntity> {
public:
  std::vector<BodyHit> hb_aHits;
  INDEX hb_iKind = 0;
  EntityInfo hb_ei = {1, 100.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 1, 0)};   // flesh of mass 100: kicks as they come
  void *GetEntityInfo(void) override { return &hb_ei; }
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override;
};

// An enemy that keeps its hits and is never hurt by them.
class CHitEnemy : public TProbe<CEnemyBase> {
public:
  std::vector<BodyHit> he_aHits;
  std::function<void(void)> he_fnOnHit;   // called after each hit is kept
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override;
};

// The class names of the bodies.
enum HitBodyKind { HB_TARGET, HB_PLAYER, HB_CANNON_BALL, HB_PROJECTILE, HB_ITEM, HB_TACTICS_HOLDER };

class BossProjectileTest : public GameTest {
protected:
  void SetUp(void) override;
  // A body of that kind at the position, movable (physics flag 0x200) unless said; void, or a
  // model (render type 3).
  CHitBody *Body(HitBodyKind hbk, const FLOAT3D &vPos = FLOAT3D(0, 0, 0), bool bMovable = true, bool bModel = false);
  CHitEnemy *Enemy(const FLOAT3D &vPos, FLOAT fHealth);
  static bool Gone(CEntity *pen) { return (pen->GetFlags() & ENF_DELETED) != 0; }
  static SLONG State(CEntity *pen);                     // the top of its state stack
  static std::vector<SLONG> StateIDs(CDLLEntityClass &dec);   // the ids of its own states, in order
  bool TickUntilState(CEntity *pen, SLONG slState, INDEX ctMaxTicks = 200);
  void Touch(CEntity *pen, CEntity *penOther);
  void Pass(CEntity *pen, CEntity *penOther);
};

}  // namespace felmortest
