// The guffy: its record and numbers, the two guns of each attack and the side they favour, the
// damage it shrugs off, its falls and its kill text.

#include "CreatureRig.h"

#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Monsters/Guffy.h>

using namespace felmortest;

namespace {

class GuffyTest : public CreatureTest {
protected:
  CGuffy *Guffy(const FLOAT3D &v = FLOAT3D(0, 0, 0)) { return (CGuffy *)Creature("Guffy", v); }
};

TEST_F(GuffyTest, RecordAndNumbers)
{
  ExpectClassRecord({&CGuffy_DLLClass, 344, 7, 11, 8, {0x1580000, 1}});
  CGuffy *pen = Guffy();
  ExpectPropertyTable(pen, {{2, CEntityProperty::EPT_INDEX, "", 0},
                            {3, CEntityProperty::EPT_FLOAT, "", 0},
                            {4, CEntityProperty::EPT_BOOL, "", 0},
                            {5, CEntityProperty::EPT_FLOAT, "", 0},
                            {6, CEntityProperty::EPT_BOOL, "", 0},
                            {10, CEntityProperty::EPT_SOUNDOBJECT, "", 0},
                            {11, CEntityProperty::EPT_SOUNDOBJECT, "", 0}});
  EXPECT_EQ(pen->en_fHealth, 210.0f);
  EXPECT_EQ(pen->m_iScore, 3000.0f);
  EXPECT_EQ(pen->m_fSize, 1.5f);
  EXPECT_EQ(pen->m_fStepHeight, 4.0f);
  EXPECT_EQ(((const EntityInfo *)pen->GetEntityInfo())->fMass, 800.0f);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(1.5f, 1.5f, 1.5f));
  // the left gun is the right one mirrored
  ASSERT_NE(pen->en_pmoModelObject->GetAttachmentModel(1), nullptr);
  EXPECT_LT(pen->en_pmoModelObject->GetAttachmentModel(0)->amo_moModelObject.mo_Stretch(1), 0.0f);
  EXPECT_GT(pen->en_pmoModelObject->GetAttachmentModel(1)->amo_moModelObject.mo_Stretch(1), 0.0f);
  EXPECT_STREQ((const char *)pen->GetPlayerKillDescription("Cy", EDeath()), "Guffy gunned Cy down");
  // its voice and guns carry to 160 once it has started
  Ticks(2);
  for (CSoundObject *pso : {&pen->m_soSound, &pen->m_soFire1, &pen->m_soFire2}) {
    EXPECT_EQ(pso->so_fFalloff, 160.0f);
    EXPECT_EQ(pso->so_fHotSpot, 50.0f);
  }
}

// Two shots in one tick, the left gun's first; a target less than a whole unit to the left
// counts as on the right: the right gun turns -9 degrees towards it, else the left one 9.
TEST_F(GuffyTest, TwoGunsFavourTheTargetsSide)
{
  const struct {
    FLOAT fTargetX;
    FLOAT aLeftGun, aRightGun;
  } aRows[] = {{0.0f, 0.0f, -9.0f}, {-0.5f, 0.0f, -9.0f}, {-1.0f, 9.0f, 0.0f}, {-3.0f, 9.0f, 0.0f}, {3.0f, 0.0f, -9.0f}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.fTargetX);
    CGuffy *pen = Guffy();
    CEntity *penTarget = Target(FLOAT3D(r.fTargetX, 0, -90));
    pen->m_penEnemy = penTarget;
    Call(pen, STATE_CGuffy_Fire);
    ASSERT_TRUE(TickUntil([&] { return !Projectiles(PT_GUFFY_PROJECTILE).empty(); }, 10));
    const std::vector<CProjectile *> apenShots = Projectiles(PT_GUFFY_PROJECTILE);
    ASSERT_EQ(apenShots.size(), 2u);
    // the left gun's shot from (-0.84, 1.6875, -1.98), the right's from (0.75, 1.59, -1.23)
    // (where they stood when the tick began, before their first flight)
    const CPlacement3D &plLeft = apenShots[0]->en_plLastPlacement;
    const CPlacement3D &plRight = apenShots[1]->en_plLastPlacement;
    EXPECT_NEAR(plLeft.pl_vPosition(1), -0.84f, 0.1f);
    EXPECT_NEAR(plLeft.pl_vPosition(2), 1.6875f, 0.1f);
    EXPECT_NEAR(plRight.pl_vPosition(1), 0.75f, 0.1f);
    EXPECT_NEAR(plRight.pl_vPosition(2), 1.59f, 0.1f);
    // each is aimed at the target, a degree or two off straight ahead, and turned by its gun
    EXPECT_NEAR(plLeft.pl_aOrientation(1), r.aLeftGun, 3.5f);
    EXPECT_NEAR(plRight.pl_aOrientation(1), r.aRightGun, 3.5f);
    // a second passes before it stands again
    Ticks(19);
    EXPECT_EQ(Projectiles(PT_GUFFY_PROJECTILE).size() <= 2u, true);
    for (CProjectile *penShot : Projectiles(PT_GUFFY_PROJECTILE)) {
      penShot->Destroy();
    }
    pen->Destroy();
    penTarget->Destroy();
  }
}

// A target that leaves the game during the wind-up still has both guns fired at where it stood;
// the attack lasts as long as at a target that stays and draws the same.
TEST_F(GuffyTest, BothGunsFireAtATargetThatIsGone)
{
  SetSessionWord(6, -1);   // unwatched: only the attack draws
  AttackRun arun[2];
  for (bool bGone : {false, true}) {
    SCOPED_TRACE(bGone ? "gone" : "stays");
    CGuffy *pen = Guffy();
    CEntity *penTarget = Target(FLOAT3D(0, 0, -90));
    Tick();
    pen->m_penEnemy = penTarget;
    bool bLeft = false;
    arun[bGone] = RunAttack(pen, STATE_CGuffy_Fire, 6, [&](INDEX) {
      if (bGone && !bLeft) {
        penTarget->Destroy();
        bLeft = true;
      }
    });
    pen->Destroy();
    if (!bGone) {
      penTarget->Destroy();
    }
  }
  EXPECT_EQ(arun[0].ctShots, 2);
  EXPECT_EQ(arun[1].ctShots, 2);
  EXPECT_EQ(arun[1].ctTicks, arun[0].ctTicks);
  EXPECT_EQ(arun[1].ctDraws, arun[0].ctDraws);
  EXPECT_GE(arun[0].ctDraws, 1) << "the closing wait";
}

// A guffy's shots never hurt a guffy; others' do.
TEST_F(GuffyTest, GuffiesShrugOffGuffies)
{
  CGuffy *pen = Guffy();
  CEntity *penOther = Create("Guffy", At(FLOAT3D(10, 0, 0)));
  penOther->InflictDirectDamage(pen, penOther, DMT_PROJECTILE, 50.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_EQ(pen->en_fHealth, 210.0f);
  CEntity *penProbe = Probe();
  penProbe->InflictDirectDamage(pen, penProbe, DMT_PROJECTILE, 50.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
  EXPECT_LT(pen->en_fHealth, 210.0f);
}

// Hit from the front it falls backward (5, dust after 0.48 s), from behind forward (6, after 1 s),
// the dust stretched (1.5, 1.5, 3).
TEST_F(GuffyTest, Falls)
{
  const struct {
    FLOAT3D vDamage;
    INDEX iAnim;
    FLOAT tmDust;
  } aRows[] = {{FLOAT3D(0, 0, 10), 5, 0.48f}, {FLOAT3D(0, 0, -10), 6, 1.0f}};
  for (const auto &r : aRows) {
    CGuffy *pen = Guffy();
    pen->m_vDamage = r.vDamage;
    EXPECT_EQ(pen->AnimForDeath(), r.iAnim);
    FLOAT3D vStretch(1, 1, 1);
    EXPECT_EQ(pen->WaitForDust(vStretch), r.tmDust);
    EXPECT_EQ(vStretch, FLOAT3D(1.5f, 1.5f, 3.0f));
    pen->Destroy();
  }
}

}  // namespace
