#include "ExplosiveTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/World/World.h>
#include <Felmor/Player/AmmoItem.h>

#include <algorithm>

namespace felmortest {

namespace {

const char *const BODY_MODEL = "Models\\Editor\\Axis.mdl";
const ULONG BODY_COLLISION = 0x12C08;   // a model that meets models and projectiles

void Record(BodyLog &log, CEntity *penInflictor, DamageType dmtType, FLOAT fAmount)
{
  log.bl_atd.push_back({penInflictor, (INDEX)dmtType, fAmount, _pTimer->CurrentTick()});
}

CEntity *TestBody_New(void)
{
  return new CTestBody;
}

CEntity *ForcingEnemy_New(void)
{
  return new CForcingEnemy;
}

// The offset is measured inside CTestBody, so a row fits only records whose factory makes that
// class.
CEntityProperty Row(ULONG ulID, SLONG slOffset, const char *strName)
{
  return CEntityProperty(CEntityProperty::EPT_FLOAT, NULL, ulID, slOffset, strName, 0, 0, 0);
}

// ids outside the game's range, as the probe's
CEntityProperty _aepPlayer[] = {Row(0x19103, offsetof(CTestBody, tb_fArmor), ""),
                                Row(0x191A2, offsetof(CTestBody, tb_tmDamagePowerUpEnd), "")};
CEntityProperty _aepMovingBrush[] = {Row(0x7C9001, offsetof(CTestBody, tb_fHealth), "Health")};
CEntityProperty _aepDestroyable[] = {Row(0x7C9101, offsetof(CTestBody, tb_fHealth), "Health")};

// The array arrives as a bare pointer, so ct must equal its number of rows: 2 for the player, 1
// for each brush, 0 with NULL.
CDLLEntityClass BodyRecord(CEntityProperty *aep, INDEX ct, const char *strName, INDEX iID)
{
  return {aep, ct, NULL, 0, NULL, 0, strName, "", iID, &CMovableEntity_DLLClass, &TestBody_New,
          NULL, NULL, NULL, NULL, NULL, NULL, NULL};
}

// Indexed directly by BodyKind, so the order must match the enum: BK_MOVING_BRUSH is 2 and picks
// the third record.
CDLLEntityClass _adecBodies[] = {
  BodyRecord(NULL, 0, "ExplosiveTarget", 31960),
  BodyRecord(_aepPlayer, 2, "Player", 31961),
  BodyRecord(_aepMovingBrush, 1, "Moving Brush", 31962),
  BodyRecord(_aepDestroyable, 1, "DestroyableArchitecture", 31963),
  BodyRecord(NULL, 0, "ModelHolder2", 31964),
  BodyRecord(NULL, 0, "Twister", 31965),
};

CDLLEntityClass _decForcingEnemy = {NULL, 0, NULL, 0, NULL, 0, "ForcingEnemy", "", 31966, &CEnemyBase_DLLClass,
                                    &ForcingEnemy_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// A model with collision where it stands, movable or not, of that health.
void Dress(CLiveEntity *pen, FLOAT fHealth, bool bMovable)
{
  pen->InitAsModel();
  pen->SetModel(CTString(CTFileName::convertFromWin32(BODY_MODEL)));
  pen->SetPhysicsFlags(bMovable ? EPF_ISMOVABLE : 0);
  pen->SetCollisionFlags(BODY_COLLISION);
  pen->en_fHealth = fHealth;
  // Comes last, when the model and its collision are already in place.
  pen->FindSectorsAroundEntity();
}

}  // namespace

// Hits of 10 and 5 of the type and one of 7 of another give 15; with no matching hit the sum is 0.
FLOAT BodyLog::Sum(INDEX iType) const
{
  FLOAT f = 0.0f;
  for (const TakenDamage &td : bl_atd) {
    f += td.td_iType == iType ? td.td_fAmount : 0.0f;
  }
  return f;
}

// The hit is logged without touching en_fHealth, so a body outlasts any amount of damage.
void CTestBody::ReceiveDamage(CEntity *penInflictor, DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &,
                              const FLOAT3D &)
{
  Record(tb_log, penInflictor, dmtType, fDamageAmmount);
}

BOOL CTestBody::ReceiveItem(const CEntityEvent &ee)
{
  // The code is checked before the cast, as other events have another layout. An offer is logged
  // even when the answer is a refusal.
  if (ee.ee_slEvent == EVENTCODE_EAmmoItem) {
    const EAmmoItem &eai = (const EAmmoItem &)ee;
    tb_log.bl_aItems.push_back({(INDEX)eai.aitType, eai.iQuantity});
  }
  return tb_log.bl_bTakeItems;
}

void CForcingEnemy::ReceiveDamage(CEntity *penInflictor, DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &,
                                  const FLOAT3D &)
{
  Record(fe_log, penInflictor, dmtType, fDamageAmmount);
}

void ExplosiveTest::SetUp(void)
{
  DrawerTest::SetUp();
  LayOutGameData();
  WriteEditorModel(BODY_MODEL);
}

void ExplosiveTest::TearDown(void)
{
  // The references go first, while the world they point into still stands.
  m_apenHeld.clear();
  DrawerTest::TearDown();
}

// fHealth sets en_fHealth only; tb_fHealth, which the "Health" property reads, stays 0 until a
// test sets it.
CTestBody *ExplosiveTest::Body(BodyKind bk, const FLOAT3D &vPos, FLOAT fHealth, bool bMovable)
{
  CTestBody *pen = (CTestBody *)CreateOfRecord(_adecBodies[bk], CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
  Dress(pen, fHealth, bMovable);
  return pen;
}

CForcingEnemy *ExplosiveTest::ForcingEnemy(const FLOAT3D &vPos, FLOAT fHealth)
{
  CForcingEnemy *pen = (CForcingEnemy *)CreateOfRecord(_decForcingEnemy, CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
  Dress(pen, fHealth, true);
  return pen;
}

// Unlike the bodies, it gets no collision flags or health here.
CProbe *ExplosiveTest::Hearer(const FLOAT3D &vPos)
{
  CProbe *pen = Probe(CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
  pen->InitAsEditorModel();
  pen->SetModel(CTString(CTFileName::convertFromWin32(BODY_MODEL)));
  pen->FindSectorsAroundEntity();
  return pen;
}

std::vector<CEntity *> ExplosiveTest::EffectsInOrder(void)
{
  std::vector<CEntity *> apen;
  for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
    CEntity *pen = m_wo.wo_cenEntities.Pointer(i);
    if (IsOfClass(pen, "BasicEffect") && !Gone(pen)) {
      apen.push_back(pen);
    }
  }
  // Sorted by id, so the result does not depend on the container's order.
  std::sort(apen.begin(), apen.end(), [](CEntity *pen1, CEntity *pen2) { return pen1->en_ulID < pen2->en_ulID; });
  return apen;
}

INDEX ExplosiveTest::Effects(INDEX iType)
{
  INDEX ct = 0;
  for (CEntity *pen : EffectsInOrder()) {
    // EFFECT_TYPE is 601 x 256 + 1 = 0x25901; each match adds 1.
    ct += PropertyValue<INDEX>(pen, CEntityProperty::EPT_ENUM, EFFECT_TYPE, -1) == iType;
  }
  return ct;
}

INDEX ExplosiveTest::Sounds(CProbe *pen, INDEX iSoundType)
{
  INDEX ct = 0;
  for (CEntityEvent *pee : pen->pr_apeeEvents) {
    // The event code is tested first, so only an ESound is cast. Events stay in the probe's list,
    // so a second call counts the earlier sounds again.
    ct += pee->ee_slEvent == EVENTCODE_ESound && (INDEX)((ESound *)pee)->stType == iSoundType;
  }
  return ct;
}

}  // namespace felmortest
