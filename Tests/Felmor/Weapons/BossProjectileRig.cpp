/*
 * Supplies bodies that log the damage they take, and helpers that drive and observe the
 * projectiles under test. One C++ class serves six class records with different names and ids, so
 * code that goes by the class name sees a player or a cannon ball while the hits land in the same
 * kind of list. A test creates its bodies after SetUp has written their model, steps ticks or
 * sends events, then reads the hits and the states.
 */
#include "BossProjectileRig.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Felmor/Player/Item.h>

namespace felmortest {

namespace {

const char *const BODY_MODEL = "Models\\Editor\\Axis.mdl";

// The offset ties the property id to hb_iKind, so a lookup by id reads the value the test stored
// in the body.
CEntityProperty _aepProjectile[] = {
  CEntityProperty(CEntityProperty::EPT_ENUM, NULL, 0x1F502, offsetof(CHitBody, hb_iKind), "", 0, 0, 0)};

CDLLEntityClass BodyRecord(CEntityProperty *aep, INDEX ct, const char *strName, INDEX iID, CDLLEntityClass *pdecBase)
{
  return {aep, ct, NULL, 0, NULL, 0, strName, "", iID, pdecBase, [](void) -> CEntity * { return new CHitBody; },
          NULL, NULL, NULL, NULL, NULL, NULL, NULL};
}

// ids outside the game's range
CDLLEntityClass _adecBodies[] = {
  BodyRecord(NULL, 0, "HitTarget", 32301, &CMovableEntity_DLLClass),
  BodyRecord(NULL, 0, "Player", 32302, &CMovableEntity_DLLClass),
  BodyRecord(NULL, 0, "Cannon ball", 32303, &CMovableEntity_DLLClass),
  BodyRecord(_aepProjectile, 1, "Projectile", 32304, &CMovableEntity_DLLClass),
  BodyRecord(NULL, 0, "HitItem", 32305, &CItem_DLLClass),
  BodyRecord(NULL, 0, "TacticsHolder", 32306, &CMovableEntity_DLLClass),
};

// The enemy needs a record of its own because it creates another C++ class, on the enemy base's
// record.
CDLLEntityClass _decEnemy = {NULL, 0, NULL, 0, NULL, 0, "HitEnemy", "", 32307, &CEnemyBase_DLLClass,
                             [](void) -> CEntity * { return new CHitEnemy; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

}  // namespace

void CHitBody::ReceiveDamage(CEntity *penInflictor, DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &,
                             const FLOAT3D &)
{
  // The base class is not called, so the hit takes no health and a body can be hit any number of
  // times.
  hb_aHits.push_back({penInflictor, (INDEX)dmtType, fDamageAmmount, _pTimer->CurrentTick()});
}

void CHitEnemy::ReceiveDamage(CEntity *penInflictor, DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &,
                              const FLOAT3D &)
{
  he_aHits.push_back({penInflictor, (INDEX)dmtType, fDamageAmmount, _pTimer->CurrentTick()});
  // The hit is already in the list when the callback runs, so the callback can read it. Calling an
  // empty std::function would throw, hence the test.
  if (he_fnOnHit) {
    he_fnOnHit();
  }
}

void BossProjectileTest::SetUp(void)
{
  GameTest::SetUp();
  LayOutGameData();
  WriteEditorModel(BODY_MODEL);
}

CHitBody *BossProjectileTest::Body(HitBodyKind hbk, const FLOAT3D &vPos, bool bMovable, bool bModel)
{
  // The kind is used as an index, so the records must stay in the order of HitBodyKind:
  // HB_PROJECTILE is 3 and picks the fourth, "Projectile".
  CHitBody *pen = (CHitBody *)CreateOfRecord(_adecBodies[hbk], CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
  if (bModel) {
    pen->InitAsModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32(BODY_MODEL)));
  } else {
    pen->InitAsVoid();
  }
  pen->SetPhysicsFlags(bMovable ? EPF_ISMOVABLE : 0);
  return pen;
}

CHitEnemy *BossProjectileTest::Enemy(const FLOAT3D &vPos, FLOAT fHealth)
{
  CHitEnemy *pen = (CHitEnemy *)CreateOfRecord(_decEnemy, CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
  pen->InitAsVoid();
  pen->en_fHealth = fHealth;
  return pen;
}

SLONG BossProjectileTest::State(CEntity *pen)
{
  // The cast is unchecked, so the entity must really derive from CRationalEntity.
  CRationalEntity *penRational = (CRationalEntity *)pen;
  const INDEX ct = penRational->en_stslStateStack.Count();
  // An empty stack reads as state 0 instead of indexing at -1.
  return ct == 0 ? 0 : penRational->en_stslStateStack[ct - 1];
}

std::vector<SLONG> BossProjectileTest::StateIDs(CDLLEntityClass &dec)
{
  std::vector<SLONG> aslIDs;
  for (INDEX i = 0; i < dec.dec_ctHandlers; i++) {
    aslIDs.push_back(dec.dec_aeheHandlers[i].ehe_slState);
  }
  return aslIDs;
}

bool BossProjectileTest::TickUntilState(CEntity *pen, SLONG slState, INDEX ctMaxTicks)
{
  // The state is looked at before each tick, so an entity already in it costs none. One entered
  // and left within a single tick goes unnoticed.
  for (INDEX i = 0; i < ctMaxTicks && State(pen) != slState; i++) {
    Tick();
  }
  return State(pen) == slState;
}

void BossProjectileTest::Touch(CEntity *pen, CEntity *penOther)
{
  ETouch eTouch;
  eTouch.penOther = penOther;
  // The plane faces straight up, as if the entity had touched a floor. No real collision is
  // needed, so the two may stand anywhere.
  eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 1, 0), 0.0f);
  Send(pen, eTouch);
}

void BossProjectileTest::Pass(CEntity *pen, CEntity *penOther)
{
  EPass ePass;
  ePass.penOther = penOther;
  Send(pen, ePass);
}

}  // namespace felmortest
