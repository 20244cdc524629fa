// The crate bus and the crate rider: the bus's riders and their heads, its explosion on EStop
// (heads flying off as debris, explosions along it, its children destroyed with it), its
// afterburner on its parent; the rider's set-up as a blind one-point enemy and its blow-up.

#include "../Monsters/CreatureRig.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Stream.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Cinematics/CrateBus.h>
#include <Felmor/Cinematics/CrateRider.h>
#include <Felmor/Effects/Debris.h>
#include <Felmor/Level/ModelDestruction.h>

#include <cmath>
#include <functional>

using namespace felmortest;

namespace {

ULONG CBUS(INDEX n) { return (352UL << 8) + n; }
ULONG CR(INDEX n) { return (341UL << 8) + n; }

class CrateBusTest : public CreatureTest {
protected:
  std::vector<CEntityPointer> m_apenHeld;
  void TearDown(void) override
  {
    m_apenHeld.clear();
    CreatureTest::TearDown();
  }
  // A bus at v set by fSet, through its first 0.1 s; penParent carries it.
  CCrateBus *Bus(const FLOAT3D &v, const std::function<void(CCrateBus *)> &fSet = nullptr, CEntity *penParent = NULL)
  {
    CCrateBus *pen = (CCrateBus *)Create("CrateBus", At(v, 30.0f));
    if (fSet) {
      fSet(pen);
    }
    if (penParent != NULL) {
      pen->SetParent(penParent);
    }
    m_apenHeld.push_back(pen);
    pen->Initialize(EVoid());
    Ticks(3);
    return pen;
  }
  // The next FRnd values of the session's generator, the generator left as it is.
  static std::vector<FLOAT> NextFRnds(INDEX ct)
  {
    CSessionState &ses = *_pNetwork->nl_psesState;
    const ULONG ulNow = ses.sst_ulRandomSeed;
    std::vector<FLOAT> af;
    for (INDEX i = 0; i < ct; i++) {
      af.push_back(((ses.Rnd() >> 7) & 0xFFFFFF) / FLOAT(0xFFFFFF));
    }
    ses.sst_ulRandomSeed = ulNow;
    return af;
  }
  std::vector<CBasicEffect *> EffectsInOrder(void)
  {
    std::vector<CBasicEffect *> apen;
    for (CEntity *pen : Alive("BasicEffect")) {
      apen.push_back((CBasicEffect *)pen);
    }
    return apen;
  }
};

// 24 riders, each a body with its head; the head textures the properties name; even riders play
// 30 to 35, odd ones 36 to 43; the whole stretched. A texture that cannot be loaded is reported.
TEST_F(CrateBusTest, RidersAndTheirHeads)
{
  WriteTexture("Models\\Test\\Face.tex");
  Console();
  CCrateBus *pen = Bus(FLOAT3D(0, 0, 0), [](CCrateBus *pen) {
    pen->m_fnmHeadTex01 = CTString(CTFileName::convertFromWin32("Models\\Test\\Face.tex"));
    pen->m_fnmHeadTex24 = CTString(CTFileName::convertFromWin32("Models\\Test\\Missing.tex"));
    pen->m_fStretch = 2.0f;
  });
  EXPECT_NE(Console().find("Missing.tex"), std::string::npos);
  CModelObject *pmo = pen->en_pmoModelObject;
  ASSERT_NE(pmo, nullptr);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(pmo->mo_Stretch, FLOAT3D(2, 2, 2));
  for (INDEX i = 0; i < 24; i++) {
    CAttachmentModelObject *pamo = pmo->GetAttachmentModel(i);
    ASSERT_NE(pamo, nullptr) << i;
    const INDEX iAnim = pamo->amo_moModelObject.GetAnim();
    EXPECT_TRUE(i % 2 == 0 ? (iAnim >= 30 && iAnim <= 35) : (iAnim >= 36 && iAnim <= 43)) << i << " " << iAnim;
    CAttachmentModelObject *pamoHead = pamo->amo_moModelObject.GetAttachmentModel(0);
    ASSERT_NE(pamoHead, nullptr) << i;
    const CTString strTexture = pamoHead->amo_moModelObject.mo_toTexture.GetName();
    const char *strExpected = i == 0 ? "Face.tex" : "Head.tex";
    EXPECT_NE(std::string(strTexture.str_String).find(strExpected), std::string::npos) << i << " " << strTexture.str_String;
  }
  EXPECT_STREQ(pen->GetName().str_String, "Crate bus");
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_TRUE(pen->IsImportant());
}

// A bus is classified in the sectors by its stretched size from its start on, as it is when a
// saved game is read back: twice the plain bus's range at "Stretch" 2.
TEST_F(CrateBusTest, AStretchedBusHasItsStretchedRangeFromTheStart)
{
  CCrateBus *penPlain = Bus(FLOAT3D(0, 0, 0));
  CCrateBus *pen = Bus(FLOAT3D(0, 0, 20), [](CCrateBus *pen) { pen->m_fStretch = 2.0f; });
  const FLOATaabbox3D boxPlain = penPlain->en_boxSpatialClassification;
  ASSERT_FALSE(boxPlain.IsEmpty());
  EXPECT_EQ(pen->en_boxSpatialClassification.Min(), boxPlain.Min() * 2.0f);
  EXPECT_EQ(pen->en_boxSpatialClassification.Max(), boxPlain.Max() * 2.0f);
  EXPECT_EQ(pen->en_fSpatialClassificationRadius, penPlain->en_fSpatialClassificationRadius * 2.0f);
  const FLOAT fRadius = pen->en_fSpatialClassificationRadius;
  m_apenHeld.clear();
  CTMemoryStream strm;
  m_wo.Write_t(&strm);
  strm.SetPos_t(0);
  m_wo.Read_t(&strm);
  INDEX ctStretched = 0;
  for (CEntity *penRead : Alive("CrateBus")) {
    if (((CCrateBus *)penRead)->m_fStretch == 2.0f) {
      ctStretched++;
      EXPECT_EQ(penRead->en_fSpatialClassificationRadius, fRadius);
    }
  }
  EXPECT_EQ(ctStretched, 1);
}

// EStop, also on a deactivated bus: its children get ERangeModelDestruction; each rider's head
// flies off as flesh debris above its seat (the first draw giving the first head's height), and
// the riders leave the bus; three effects (bomb, debris, smoke) go off at riders 0, 3, ... 21,
// 2 below the heads; the hidden counter ends 8 lower; the bus is hidden at once and gone after 2 s.
TEST_F(CrateBusTest, ExplodesOnStop)
{
  struct Case {
    bool bActive;
    FLOAT fStretch;
  } aCases[] = {{true, 1.0f}, {false, 2.0f}};
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.fStretch);
    const FLOAT3D vBus(10, 5, -20);
    CCrateBus *pen = Bus(vBus, [&](CCrateBus *pen) { pen->m_fStretch = c.fStretch; });
    CProbe *penChild = Probe(At(vBus));
    penChild->SetParent(pen);
    if (!c.bActive) {
      Send(pen, EDeactivate());
      Tick();
      EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    }
    const size_t ctEffectsBefore = EffectsInOrder().size();
    Send(pen, EStop());
    // the handler runs in the next tick, after its events are delivered: each head draws its
    // height, the piece of debris its flight time as it starts, then the head its three speeds
    // and three spins
    const std::vector<FLOAT> afRnd = NextFRnds(2 * 8);
    const FLOAT fFirst = afRnd[0];
    Tick();
    EXPECT_EQ(penChild->Count(EVENTCODE_ERangeModelDestruction), 1);
    const FLOAT fS = c.fStretch;

    std::vector<CEntity *> apenHeads = Alive("Debris");
    ASSERT_EQ(apenHeads.size(), 24u);
    for (INDEX i = 0; i < 24; i++) {
      CDebris *penHead = (CDebris *)apenHeads[i];
      EXPECT_EQ(penHead->m_iBodyType, (INDEX)EIBT_FLESH);
      EXPECT_EQ(penHead->m_dptParticles, DPT_AFTERBURNER);
      EXPECT_EQ(penHead->m_iStainType, (INDEX)BET_BLOOD_STAINGROW);
      // launched this tick: a tick of flight at most 30 aside and 60 up
      const FLOAT3D vSeat = vBus + FLOAT3D((i % 2 == 0 ? -1.0f : 1.0f) * fS, 0, ((i / 2) * 2.8f - 14.5f) * fS);
      const FLOAT3D vAt = penHead->GetPlacement().pl_vPosition;
      EXPECT_NEAR(vAt(1), vSeat(1), 1.6f) << i;
      EXPECT_NEAR(vAt(3), vSeat(3), 1.6f) << i;
      EXPECT_GE(vAt(2) - vBus(2), (3.0f + fS) * fS - 0.1f) << i;
      EXPECT_LE(vAt(2) - vBus(2), (4.0f + fS) * fS + 3.1f) << i;
      EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(i), nullptr) << i;
    }
    // the first head's start height, a tick of its flight taken off
    CMovableEntity *penFirst = (CMovableEntity *)apenHeads[0];
    const FLOAT fStartY = penFirst->GetPlacement().pl_vPosition(2) - penFirst->en_vCurrentTranslation(2) * 0.05f - vBus(2);
    EXPECT_NEAR(fStartY, (fFirst + 3.0f + fS) * fS, 0.2f);
    for (INDEX i = 0; i < 2; i++) {
      const FLOAT *pf = &afRnd[8 * i + 5];
      const ANGLE3D aSpin((pf[0] - 0.5f) * 200.0f, (pf[1] - 0.5f) * 200.0f, (pf[2] - 0.5f) * 200.0f);
      EXPECT_EQ(((CMovableEntity *)apenHeads[i])->GetDesiredRotation(), aSpin) << i;
    }

    std::vector<CBasicEffect *> apenEffects = EffectsInOrder();
    ASSERT_GE(apenEffects.size(), ctEffectsBefore + 24);
    INDEX iExplosion = 0;
    for (size_t i = ctEffectsBefore; i < apenEffects.size() && iExplosion < 24; i++) {
      const BasicEffectType bet = apenEffects[i]->m_betType;
      if (bet != BET_BOMB && bet != BET_EXPLOSION_DEBRIS && bet != BET_EXPLOSION_SMOKE) {
        continue;
      }
      const BasicEffectType abet[3] = {BET_BOMB, BET_EXPLOSION_DEBRIS, BET_EXPLOSION_SMOKE};
      EXPECT_EQ(bet, abet[iExplosion % 3]) << iExplosion;
      const INDEX iRider = (iExplosion / 3) * 3;
      const FLOAT3D vAt = apenEffects[i]->GetPlacement().pl_vPosition - vBus;
      EXPECT_NEAR(vAt(1), (iRider % 2 == 0 ? -1.0f : 1.0f) * fS, 1e-3f) << iExplosion;
      EXPECT_NEAR(vAt(3), ((iRider / 2) * 2.8f - 14.5f) * fS, 1e-3f) << iExplosion;
      EXPECT_GE(vAt(2), 1.0f * fS - 1e-3f) << iExplosion;
      EXPECT_LE(vAt(2), 2.0f * fS + 1e-3f) << iExplosion;
      iExplosion++;
    }
    EXPECT_EQ(iExplosion, 24);
    EXPECT_EQ(pen->m_ctRidersExploded, -8);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    Ticks(39);
    EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
    Ticks(2);
    EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
    for (CEntity *penOld : Alive("Debris")) {
      penOld->Destroy();
    }
  }
}

// EEnvironmentStart turns the parent's afterburner trail on for good; without a parent there is
// no trail.
TEST_F(CrateBusTest, TheAfterburnerOfItsParent)
{
  CProbe *penParent = Probe(At(FLOAT3D(0, 0, 0)));
  CCrateBus *pen = Bus(FLOAT3D(0, 0, 0), nullptr, penParent);
  CCrateBus *penAlone = Bus(FLOAT3D(0, 0, 40));
  CLastPositions *plp = penParent->GetLastPositions(32);
  ASSERT_NE(plp, nullptr);
  for (INDEX i = 0; i < 8; i++) {
    plp->AddPosition(FLOAT3D(0, 0, -(FLOAT)i));
  }
  auto Draws = [&](CEntity *penBus) {
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 1, _pTimer->CurrentTick(), 1.0f);
    penBus->RenderParticles();
    return !rec.Calls().empty();
  };
  EXPECT_FALSE(Draws(pen));
  const EEnvironmentStart eStart;
  const EEnvironmentStop eStop;
  const EDeactivate eDeactivate;
  const EActivate eActivate;
  for (const CEntityEvent *pee : std::vector<const CEntityEvent *>{&eStart, &eStop, &eDeactivate, &eActivate}) {
    Send(pen, *pee);
    Send(penAlone, *pee);
    Tick();
    EXPECT_TRUE(pen->m_bAfterBurner);
    EXPECT_TRUE(Draws(pen));
    EXPECT_FALSE(Draws(penAlone));
  }
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_TRUE(pen->m_bActive);
}

// The rider's drive sound plays 3D and looping on the enemy's channel, started once: driving on,
// the rider asks to drive every step and the sound goes on; standing stops it.
TEST_F(CrateBusTest, TheRidersDriveSoundLoopsIn3DFromItsStart)
{
  CEnemyBase *pen = Creature("CrateRider", FLOAT3D(0, 0, 0), [this](CEnemyBase *pen) {
    Property<CTFileName>(pen, CR(3)) = CTString(CTFileName::convertFromWin32("Sounds\\Player\\Jump.wav"));
  });
  CSoundObject &so = Property<CSoundObject>(pen, 0x13607);
  pen->RunningAnim();
  ASSERT_TRUE(so.IsPlaying());
  EXPECT_EQ(so.so_slFlags & (SPF_3D | SPF_LOOP), (ULONG)(SPF_3D | SPF_LOOP));
  so.so_slFlags |= SPF_PREPARED;   // as the mixer leaves a sound it plays
  pen->RunningAnim();
  EXPECT_TRUE(so.so_slFlags & SPF_PREPARED) << "started again";
  pen->StandingAnim();
  EXPECT_FALSE(so.IsPlaying());
}

// The rider: one point of health, blind, worth nothing; a bullet kills it, and where the
// session lets enemies blow up it bursts into 4 pieces of robot debris.
TEST_F(CrateBusTest, TheCrateRider)
{
  for (INDEX iBlowUp = 0; iBlowUp < 2; iBlowUp++) {
    SCOPED_TRACE(iBlowUp);
    SetSessionWord(35, iBlowUp);
    CEnemyBase *pen = Creature("CrateRider", FLOAT3D(0, 0, 0), [this](CEnemyBase *pen) {
      Property<CTFileName>(pen, CR(1)) = CTString("Models/Editor/Vector.tex");
    });
    const CEntityPointer penKept = pen;
    EXPECT_FLOAT_EQ(pen->en_fHealth, 1.0f);
    EXPECT_FLOAT_EQ(pen->m_fMaxHealth, 1.0f);
    EXPECT_TRUE(pen->m_bBlind);
    EXPECT_FLOAT_EQ(pen->m_iScore, 0.0f);
    EXPECT_FLOAT_EQ(pen->m_fBlowUpAmount, 0.0f);
    EXPECT_EQ(pen->m_iBodyParts, 4);
    EXPECT_FLOAT_EQ(pen->m_fDamageWounded, 1.0f);
    EXPECT_TRUE(pen->m_bRobotBlowup);
    EXPECT_FLOAT_EQ(pen->m_fBlowUpSize, 2.0f);
    EXPECT_FLOAT_EQ(pen->en_fDensity, 2000.0f);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(0.6f, 0.6f, 0.6f));
    for (INDEX i = 0; i < 2; i++) {
      CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(i);
      ASSERT_NE(pamo, nullptr);
      CAttachmentModelObject *pamoHead = pamo->amo_moModelObject.GetAttachmentModel(0);
      ASSERT_NE(pamoHead, nullptr);
      const std::string strTexture = pamoHead->amo_moModelObject.mo_toTexture.GetName().str_String;
      EXPECT_NE(strTexture.find(i == 0 ? "Vector.tex" : "Mental.tex"), std::string::npos) << strTexture;
    }
    Ticks(2);
    CEntity *penKiller = Probe();
    penKiller->InflictDirectDamage(pen, penKiller, DMT_BULLET, 10.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 0, 1));
    // counted as they come: so small a crate throws them close to the floor, where some soon end
    Tick();
    std::vector<CEntity *> apenDebris = Alive("Debris");
    ASSERT_EQ(apenDebris.size(), iBlowUp ? 4u : 0u);
    for (CEntity *penDebris : apenDebris) {
      EXPECT_EQ(((CDebris *)penDebris)->m_iBodyType, (INDEX)EIBT_ROBOT);
      penDebris->Destroy();
    }
    EXPECT_FALSE(penKept->GetFlags() & ENF_ALIVE && ((CLiveEntity *)(CEntity *)penKept)->en_fHealth > 0.0f);
    EXPECT_EQ((penKept->GetFlags() & ENF_DELETED) != 0, iBlowUp != 0);
  }
}

}  // namespace
