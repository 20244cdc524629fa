// The spawner projectile: its record, its flight until the first touch, the live copy of its
// template, its burst, and what it does without a template.

#include "BossProjectileRig.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Felmor/Weapons/SpawnerProjectile.h>
#include <Felmor/World/Common/Properties.h>

#include <algorithm>

// This file's names, apart from those of the files compiled with it.
namespace spawnerprojectiletests {

using namespace felmortest;

namespace {

ULONG SP(INDEX n) { return (507UL << 8) + n; }
const ULONG ENEMY_TEMPLATE = 0x13656;
const ULONG ENEMY_TACTICS_HOLDER = 0x136a0;
const ULONG ENEMY_TACTICS_ACTIVATION = 0x136a2;
const ULONG EFFECT_TYPE = (601UL << 8) + 1;

class SpawnerProjectileTest : public BossProjectileTest {
protected:
  // A template enemy out of play.
  CEntity *Template(void)
  {
    CEntity *pen = Create("Test\\TestEnemy", CPlacement3D(FLOAT3D(100, 0, 0), ANGLE3D(0, 0, 0)));
    Property<BOOL>(pen, ENEMY_TEMPLATE) = TRUE;
    pen->Initialize(EVoid());
    return pen;
  }
  // Held before it starts: a projectile without a template ends in its start.
  CEntityPointer Launch(CEntity *penOwner, CEntity *penTemplate, const CPlacement3D &pl)
  {
    CEntityPointer pen = Create("SpawnerProjectile", pl);
    ESpawnerProjectile esp;
    esp.penOwner = penOwner;
    esp.penTemplate = penTemplate;
    pen->Initialize(esp);
    return pen;
  }
  std::vector<INDEX> EffectTypes(void)
  {
    std::vector<CEntity *> apen = Alive("BasicEffect");
    std::sort(apen.begin(), apen.end(), [](CEntity *pen1, CEntity *pen2) { return pen1->en_ulID < pen2->en_ulID; });
    std::vector<INDEX> aiTypes;
    for (CEntity *pen : apen) {
      aiTypes.push_back(PropertyValue<INDEX>(pen, CEntityProperty::EPT_ENUM, EFFECT_TYPE, -1));
    }
    return aiTypes;
  }
};

TEST_F(SpawnerProjectileTest, Record)
{
  EXPECT_EQ(CSpawnerProjectile_DLLClass.dec_iID, 507);
  EXPECT_STREQ(CSpawnerProjectile_DLLClass.dec_strName, "SpawnerProjectile");
  EXPECT_EQ(CSpawnerProjectile_DLLClass.dec_pdecBase, &CMovableModelEntity_DLLClass);
  EXPECT_EQ(EVENTCODE_ESpawnerProjectile, 0x1fb0000);
  using P = CEntityProperty;
  CEntity *pen = Create("SpawnerProjectile");
  ExpectPropertyTable(pen, {{1, P::EPT_ENTITYPTR, "", 0}, {2, P::EPT_ENTITYPTR, "", 0}, {4, P::EPT_FLOAT, "", 0},
                            {5, P::EPT_FLOAT, "", 0}, {6, P::EPT_BOOL, "", 0}, {7, P::EPT_FLOAT, "", 0},
                            {8, P::EPT_FLOAT, "", 0}, {9, P::EPT_FLOAT, "", 0}});
  EXPECT_EQ(Property<FLOAT>(pen, SP(7)), 0.25f);
  ASSERT_EQ(CSpawnerProjectile_DLLClass.dec_ctComponents, 2);
  EXPECT_EQ(CSpawnerProjectile_DLLClass.dec_aecComponents[0].ec_slID, (SLONG)SP(1));
  EXPECT_EQ(CSpawnerProjectile_DLLClass.dec_aecComponents[1].ec_slID, (SLONG)SP(0x0a));
}

// In flight nothing but a touch counts; the first touch, of its own summoner too, copies the
// template where the projectile is, bursts and hides it; four seconds later it is gone.
TEST_F(SpawnerProjectileTest, TheFirstTouchSpawnsTheTemplate)
{
  CHitBody *penSummoner = Body(HB_TARGET, FLOAT3D(0, 0, 10));
  CEntity *penTemplate = Template();
  const CPlacement3D plLanding(FLOAT3D(4, 1, -6), ANGLE3D(30, 0, 0));
  CEntityPointer pen = Launch(penSummoner, penTemplate, plLanding);
  const FLOAT tmLaunch = _pTimer->CurrentTick();
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x203UL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3E00402UL);
  EXPECT_TRUE(pen->GetFlags() & ENF_TRANSPARENTTORAYS);
  EXPECT_EQ(Property<FLOAT>(pen, SP(9)), tmLaunch);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, SP(4)), 0.2f);   // the test enemy's eyes are a metre up
  const FLOAT fRandom = Property<FLOAT>(pen, SP(5));
  EXPECT_TRUE(fRandom >= 0.0f && fRandom < 5.0f);

  // damage, death and triggers in flight
  Send(pen, ETrigger());
  pen->InflictDirectDamage(pen, penSummoner, DMT_EXPLOSION, 50.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 1, 0));
  Ticks(3);
  EXPECT_FALSE(Gone(pen));
  EXPECT_EQ(State(pen), 0x1fb0001);
  EXPECT_EQ(Alive("TestEnemy").size(), 1u);
  EXPECT_TRUE(EffectTypes().empty());

  pen->Teleport(plLanding, FALSE);
  Touch(pen, penSummoner);
  Tick();
  const FLOAT tmTouch = Property<FLOAT>(pen, SP(8));
  EXPECT_TRUE(Property<BOOL>(pen, SP(6)));
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  std::vector<CEntity *> apenEnemies = Alive("TestEnemy");
  ASSERT_EQ(apenEnemies.size(), 2u);
  CEntity *penCopy = apenEnemies[0] == penTemplate ? apenEnemies[1] : apenEnemies[0];
  EXPECT_FALSE(Property<BOOL>(penCopy, ENEMY_TEMPLATE));
  EXPECT_TRUE(Property<BOOL>(penTemplate, ENEMY_TEMPLATE));
  EXPECT_EQ(penCopy->GetPlacement().pl_vPosition, plLanding.pl_vPosition);
  EXPECT_EQ(EffectTypes(), (std::vector<INDEX>{18, 46, 47}));

  // a second touch does nothing
  Touch(pen, penSummoner);
  for (INDEX i = 0; i < 100 && !Gone(pen); i++) {
    Tick();
  }
  EXPECT_EQ(Alive("TestEnemy").size(), 2u);
  EXPECT_TRUE(Gone(pen));
  EXPECT_NEAR(_pTimer->CurrentTick() - tmTouch, 4.0f, 0.051f);
}

// The copy's tactics start afresh at once (its activation time -1) only with a holder of class
// "TacticsHolder".
TEST_F(SpawnerProjectileTest, TacticsStartOnlyWithATacticsHolder)
{
  const struct {
    const char *strCase;
    int iHolder;   // 0 none, 1 a "TacticsHolder", 2 another class
    FLOAT tmActivation;
  } aCases[] = {{"none", 0, 0.0f}, {"tactics holder", 1, -1.0f}, {"other class", 2, 0.0f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    CEntity *penTemplate = Template();
    if (c.iHolder != 0) {
      Property<CEntityPointer>(penTemplate, ENEMY_TACTICS_HOLDER) = Body(c.iHolder == 1 ? HB_TACTICS_HOLDER : HB_TARGET);
    }
    CEntityPointer pen = Launch(NULL, penTemplate, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
    Touch(pen, penTemplate);
    Tick();
    std::vector<CEntity *> apenEnemies = Alive("TestEnemy");
    ASSERT_EQ(apenEnemies.size(), 2u);
    CEntity *penCopy = apenEnemies[0] == penTemplate ? apenEnemies[1] : apenEnemies[0];
    EXPECT_EQ(Property<FLOAT>(penCopy, ENEMY_TACTICS_ACTIVATION), c.tmActivation);
    penCopy->Destroy();
    penTemplate->Destroy();
  }
}

// A template destroyed in flight gives no copy, but the projectile still bursts, hides and ends.
TEST_F(SpawnerProjectileTest, ATemplateGoneInFlightSpawnsNothing)
{
  CEntity *penTemplate = Template();
  CEntityPointer pen = Launch(NULL, penTemplate, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  penTemplate->Destroy();
  Touch(pen, Body(HB_TARGET));
  Tick();
  EXPECT_TRUE(Alive("TestEnemy").empty());
  EXPECT_EQ(EffectTypes(), (std::vector<INDEX>{18, 46, 47}));
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  Ticks(90);
  EXPECT_TRUE(Gone(pen));
}

}  // namespace

}  // namespace spawnerprojectiletests
