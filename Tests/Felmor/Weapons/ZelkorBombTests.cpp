// The bomb's blast: its record, the glare and shake it gives the world settings controller, and
// the two passes that kill the enemies around it.

#include "BossProjectileRig.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Weapons/ZelkorBomb.h>
#include <Felmor/World/WorldSettingsController.h>

using namespace felmortest;

namespace {

const ULONG BOMB_SOUND = 0x16214;
const ULONG ENEMY_BOSS = 0x13690;

class ZelkorBombTest : public BossProjectileTest {
protected:
  CEntityPointer m_penBomb;
  FLOAT m_tmBlast = 0.0f;
  void TearDown(void) override
  {
    m_penBomb = NULL;
    BossProjectileTest::TearDown();
  }
  void Blast(CEntity *penOwner, const FLOAT3D &vPos = FLOAT3D(0, 0, 0))
  {
    m_penBomb = Create("ZelkorBomb", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    EZelkorBomb ezb;
    ezb.penOwner = penOwner;
    m_tmBlast = _pTimer->CurrentTick();
    m_penBomb->Initialize(ezb);
  }
  bool Playing(void) { return Property<CSoundObject>(m_penBomb, BOMB_SOUND).IsPlaying(); }
};

TEST_F(ZelkorBombTest, Record)
{
  EXPECT_EQ(CZelkorBomb_DLLClass.dec_iID, 354);
  EXPECT_STREQ(CZelkorBomb_DLLClass.dec_strName, "Zelkor Bomb");
  EXPECT_EQ(CZelkorBomb_DLLClass.dec_ctProperties, 2);
  EXPECT_EQ(CZelkorBomb_DLLClass.dec_ctComponents, 1);
  EXPECT_EQ(CZelkorBomb_DLLClass.dec_aecComponents[0].ec_slID, 0x16264);
  EXPECT_EQ(CZelkorBomb_DLLClass.dec_pdecBase, &CRationalEntity_DLLClass);
  EXPECT_EQ(EVENTCODE_EZelkorBomb, 0x1620000);
  EXPECT_EQ(StateIDs(CZelkorBomb_DLLClass),
            (std::vector<SLONG>{1, 0x1620001, 0x1620002, 0x1620003, 0x1620004, 0x1620005, 0x1620006, 0x1620007}));
  ExpectPropertyTable(Create("ZelkorBomb"), {{1, CEntityProperty::EPT_ENTITYPTR, "", 0},
                                             {20, CEntityProperty::EPT_SOUNDOBJECT, "", 0}});
  // the event's copy holds the owner
  CProbe *penOwner = Probe();
  EZelkorBomb ezb;
  ezb.penOwner = penOwner;
  const INDEX ctBefore = penOwner->en_ctReferences;
  CEntityEvent *peeCopy = ezb.MakeCopy();
  EXPECT_EQ(penOwner->en_ctReferences, ctBefore + 1);
  delete peeCopy;
  EXPECT_EQ(penOwner->en_ctReferences, ctBefore);
}

TEST_F(ZelkorBombTest, WithoutAnOwnerItIsGoneAtOnce)
{
  CWorldSettingsController *pwsc = (CWorldSettingsController *)StartController();
  CHitEnemy *penEnemy = Enemy(FLOAT3D(10, 0, 0), 100.0f);
  Blast(NULL);
  EXPECT_TRUE(Gone(m_penBomb));
  EXPECT_FALSE(Playing());
  Ticks(80);
  EXPECT_EQ(pwsc->m_tmShakeStarted, -1.0f);
  EXPECT_EQ(pwsc->m_tmGlaringStarted, -1.0f);
  EXPECT_TRUE(penEnemy->he_aHits.empty());
}

// Who is hit, for how much, and when: enemies within 250 units (height counted) twice, 0.25 s
// apart; bosses and other entities never. No controller: only the sound and the damage.
TEST_F(ZelkorBombTest, TwoPassesKillTheEnemiesAround)
{
  CProbe *penOwner = Probe();
  CHitEnemy *penAt250 = Enemy(FLOAT3D(150, 200, 0), 70.0f);      // 250 away
  CHitEnemy *penBeyond = Enemy(FLOAT3D(0, 250.01f, 0), 70.0f);
  CHitEnemy *penBoss = Enemy(FLOAT3D(5, 0, 0), 70.0f);
  Property<BOOL>(penBoss, ENEMY_BOSS) = TRUE;
  CHitBody *penBody = Body(HB_TARGET, FLOAT3D(5, 0, 0));
  Blast(penOwner);
  EXPECT_TRUE(Playing());
  for (INDEX i = 0; i < 90 && !Gone(m_penBomb); i++) {
    Tick();
  }
  ASSERT_EQ(penAt250->he_aHits.size(), 2u);
  for (const BodyHit &bh : penAt250->he_aHits) {
    EXPECT_EQ(bh.bh_penInflictor, (CEntity *)m_penBomb);
    EXPECT_EQ(bh.bh_iType, 1);   // explosion
    EXPECT_EQ(bh.bh_fAmount, 170.0f);
  }
  EXPECT_NEAR(penAt250->he_aHits[0].bh_tmTick - m_tmBlast, 1.5f, 0.051f);
  EXPECT_NEAR(penAt250->he_aHits[1].bh_tmTick - penAt250->he_aHits[0].bh_tmTick, 0.25f, 0.001f);
  EXPECT_TRUE(penBeyond->he_aHits.empty());
  EXPECT_TRUE(penBoss->he_aHits.empty());
  EXPECT_TRUE(penBody->hb_aHits.empty());
  EXPECT_TRUE(Gone(m_penBomb));
  EXPECT_NEAR(_pTimer->CurrentTick() - m_tmBlast, 3.5f, 0.051f);
}

// The glare from 1 s to 3.8 s after the blast; the shake at once, stronger 1.5 s later.
TEST_F(ZelkorBombTest, GlareAndShake)
{
  CWorldSettingsController *pwsc = (CWorldSettingsController *)StartController();
  Blast(Probe(), FLOAT3D(3, 4, 5));
  EXPECT_EQ(pwsc->m_colGlare, 0xFFFFFF00UL);
  EXPECT_FLOAT_EQ(pwsc->m_tmGlaringStarted, m_tmBlast + 1.0f);
  EXPECT_FLOAT_EQ(pwsc->m_tmGlaringEnded, m_tmBlast + 3.8f);
  EXPECT_FLOAT_EQ(pwsc->m_fGlaringFadeInRatio, 0.3f);
  EXPECT_FLOAT_EQ(pwsc->m_fGlaringFadeOutRatio, 0.3f);
  const struct {
    FLOAT fY, fB, fFade;
    BOOL bFadeIn;
  } aShakes[] = {{0.4f, 10.0f, 1.0f, TRUE}, {0.8f, 20.0f, 2.0f, FALSE}};
  for (INDEX i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    if (i == 1) {
      while (pwsc->m_fShakeIntensityY < 0.5f && !Gone(m_penBomb)) {
        Tick();
      }
      EXPECT_NEAR(pwsc->m_tmShakeStarted - m_tmBlast, 1.5f, 0.051f);
    } else {
      EXPECT_EQ(pwsc->m_tmShakeStarted, m_tmBlast);
    }
    EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityY, aShakes[i].fY);
    EXPECT_FLOAT_EQ(pwsc->m_fShakeIntensityB, aShakes[i].fB);
    EXPECT_FLOAT_EQ(pwsc->m_fShakeFade, aShakes[i].fFade);
    EXPECT_EQ(pwsc->m_bShakeFadeIn, aShakes[i].bFadeIn);
    EXPECT_EQ(pwsc->m_vShakePos, FLOAT3D(3, 4, 5));
    EXPECT_EQ(pwsc->m_fShakeFalloff, 450.0f);
    EXPECT_EQ(pwsc->m_fShakeFrequencyY, 5.0f);
    EXPECT_FLOAT_EQ(pwsc->m_fShakeFrequencyB, 7.2f);
    EXPECT_EQ(pwsc->m_fShakeIntensityZ, 0.0f);
    EXPECT_EQ(pwsc->m_fShakeFrequencyZ, 5.0f);
  }
}

// The enemies a pass walks are those of the list at its start: one that a death removes before
// its turn is skipped, one that a death adds waits for the next pass.
TEST_F(ZelkorBombTest, APassWalksTheListAsItStarted)
{
  CHitEnemy *penFirst = Enemy(FLOAT3D(1, 0, 0), 10.0f);
  CHitEnemy *penRemoved = Enemy(FLOAT3D(2, 0, 0), 10.0f);
  CEntityPointer penRemovedHeld = penRemoved;   // its hits stay readable once it is destroyed
  CHitEnemy *penAdded = NULL;
  penFirst->he_fnOnHit = [&]() {
    if (penAdded == NULL) {
      penRemoved->Destroy();
      penAdded = Enemy(FLOAT3D(3, 0, 0), 10.0f);
    }
  };
  Blast(Probe());
  for (INDEX i = 0; i < 90 && !Gone(m_penBomb); i++) {
    Tick();
  }
  EXPECT_EQ(penFirst->he_aHits.size(), 2u);
  EXPECT_TRUE(penRemoved->he_aHits.empty());
  ASSERT_NE(penAdded, nullptr);
  ASSERT_EQ(penAdded->he_aHits.size(), 1u);
  EXPECT_NEAR(penAdded->he_aHits[0].bh_tmTick - penFirst->he_aHits[0].bh_tmTick, 0.25f, 0.001f);
  penFirst->he_fnOnHit = nullptr;
}

}  // namespace
