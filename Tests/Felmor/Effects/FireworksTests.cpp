// The fireworks: their bursts, the sparks moving only in the ticks they are drawn, saved with
// their entity (R2, R3); and the meteor shower: its settings, its start and stop and the meteors
// it launches, counted against the session's generator (R2).

#include "ParticleTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Effects/Fireworks.h>
#include <Felmor/Effects/MeteorShower.h>
#include <Felmor/Weapons/Projectile.h>

#include <cmath>
#include <set>
#include <string>

using namespace felmortest;

namespace {

class FireworksTest : public DrawerTest {
protected:
  void SetUp(void) override
  {
    DrawerTest::SetUp();
    LayOutGameFiles({"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex", "SoundsMP/Misc/Whizz.wav",
                     "SoundsMP/Misc/Firecrackers.wav", "ModelsMP/Editor/EffectMarker.mdl",
                     "ModelsMP/Editor/EffectMarker.tex"});
  }
  FLOAT Now(void)
  {
    return TickTime(m_ctTicks);
  }
  CFireworks &Fireworks(const FLOAT3D &vPos = FLOAT3D(0, 100, 0))
  {
    _pTimer->SetCurrentTick(Now());   // as for an entity created in the last tick
    CEntity *pen = Create("Fireworks", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    Ticks(2);
    return (CFireworks &)*pen;
  }
  // Triggered, ticked until the sparks come; the seconds that took.
  FLOAT Burst(CFireworks &fw)
  {
    const INDEX ctBefore = fw.m_emEmiter.em_aepParticles.Count();
    Send(&fw, ETrigger());
    Tick();
    const FLOAT tmTrigger = Now();
    EXPECT_TRUE(fw.m_soWhizz.IsPlaying());
    for (INDEX i = 0; i < 200 && fw.m_emEmiter.em_aepParticles.Count() == ctBefore; i++) {
      Tick();
    }
    return Now() - tmTrigger;
  }
  // The particles drawn in this tick, as the renderer would (lerp 0).
  static void Draw(CEntity *pen, FLOAT tmNow)
  {
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, tmNow, 0.0f);
    pen->RenderParticles();
  }
  static std::string Saved(CEntity *pen)
  {
    CTMemoryStream strm;
    pen->Write_t(&strm);
    std::string str(strm.GetStreamSize(), '\0');
    strm.SetPos_t(0);
    strm.Read_t(&str[0], (SLONG)str.size());
    return str;
  }
};

TEST_F(FireworksTest, Tables)
{
  typedef CEntityProperty P;
  CEntity *penFireworks = Create("Fireworks");
  ExpectPropertyTable(penFireworks, {
    {1, P::EPT_RANGE, "Random radius", 0}, {10, P::EPT_SOUNDOBJECT, "", 0}, {11, P::EPT_SOUNDOBJECT, "", 0},
    {12, P::EPT_FLOAT, "", 0}, {20, P::EPT_STRING, "Name", 'N'}, {50, P::EPT_FLOAT, "", 0},
  });
  EXPECT_EQ(Property<FLOAT>(penFireworks, 0x26801), 50.0f);
  CEntity *penShower = Create("MeteorShower");
  ExpectPropertyTable(penShower, {
    {1, P::EPT_STRING, "Name", 'N'}, {10, P::EPT_ANGLE3D, "Shoot Angle", 'S'}, {11, P::EPT_INDEX, "Density (1-100)", 'D'},
    {15, P::EPT_FLOAT, "Min. Stretch", 0}, {16, P::EPT_FLOAT, "Max. Stretch", 0}, {19, P::EPT_RANGE, "Safe Area", 0},
    {20, P::EPT_RANGE, "Area", 0}, {30, P::EPT_FLOAT, "Speed", 'P'}, {40, P::EPT_FLOAT, "Launch distance", 'L'},
  });
  EXPECT_STREQ(penShower->GetName().str_String, "Meteor Shower");
  const struct {
    CEntity *pen;
    INDEX iID;
    const char *strName;
    std::vector<std::string> astrComponents;
  } aClasses[] = {
    {penFireworks, 616, "Fireworks",
     {"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex", "SoundsMP/Misc/Whizz.wav", "SoundsMP/Misc/Firecrackers.wav"}},
    {penShower, 615, "MeteorShower",
     {"ModelsMP/Editor/EffectMarker.mdl", "ModelsMP/Editor/EffectMarker.tex", "Classes/Projectile.ecl"}},
  };
  for (const auto &c : aClasses) {
    CDLLEntityClass &dec = *c.pen->en_pecClass->ecl_pdecDLLClass;
    EXPECT_EQ(dec.dec_iID, c.iID);
    EXPECT_STREQ(dec.dec_strName, c.strName);
    EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Eruptor.tbn");
    EXPECT_EQ(dec.dec_pdecBase, &CRationalEntity_DLLClass);
    EXPECT_TRUE(c.pen->IsTargetable());
    ASSERT_EQ(dec.dec_ctComponents, (INDEX)c.astrComponents.size());
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      EXPECT_EQ(dec.dec_aecComponents[i].ec_fnmComponent.str_String, c.astrComponents[i]);
    }
  }
}

// A trigger: the whizz, for its length, then the crackling and 128 sparks of 3 to 5 s born
// within a tenth of a second; a second burst joins the first in the one emitter.
TEST_F(FireworksTest, BurstsOnEachTrigger)
{
  CFireworks &fw = Fireworks();
  EXPECT_EQ(fw.GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(fw.en_pmoModelObject->mo_Stretch, FLOAT3D(4, 4, 4));
  EXPECT_TRUE(fw.m_emEmiter.em_bInitialized);
  EXPECT_EQ(fw.m_emEmiter.em_iType, 3);
  const FLOAT tmWhizz = fw.GetSoundLength((616 << 8) + 3);
  const FLOAT tmTaken = Burst(fw);
  EXPECT_GE(tmTaken + 0.001f, tmWhizz);
  EXPECT_LE(tmTaken, tmWhizz + 2 * CTimer::TickQuantum);
  EXPECT_TRUE(fw.m_soFirecrackers.IsPlaying());
  CEmiter &em = fw.m_emEmiter;
  ASSERT_EQ(em.em_aepParticles.Count(), 128);
  EXPECT_EQ(fw.m_tmExploded, Now());
  EXPECT_GE(em.em_iGradientRow, 0);
  EXPECT_LT(em.em_iGradientRow, 16);
  EXPECT_EQ(em.em_vG, FLOAT3D(0, 0, 0));
  EXPECT_EQ(em.em_colGlobal, 0xFFFFFFFFu);
  const FLOAT3D vCenter = em.em_aepParticles[0].ep_vPos;
  for (INDEX i = 0; i < 128; i++) {
    const CEmittedParticle &ep = em.em_aepParticles[i];
    EXPECT_EQ(ep.ep_vPos, vCenter);
    EXPECT_GE(ep.ep_tmLife, 3.0f);
    EXPECT_LE(ep.ep_tmLife, 5.0f);
    EXPECT_GE(ep.ep_tmBirth, Now() - 0.001f);
    EXPECT_LE(ep.ep_tmBirth, Now() + 0.1f);
    EXPECT_NEAR(ep.ep_vSpeed.Length(), 32.0f, 1e-3f);
    EXPECT_EQ(ep.ep_colColor, 0xFFFFFFFFu);
  }
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    EXPECT_LE(std::fabs(vCenter(iAxis) - fw.GetPlacement().pl_vPosition(iAxis)), 25.0f);
  }
  Ticks(40);
  Burst(fw);
  EXPECT_EQ(em.em_aepParticles.Count(), 256);
}

// The sparks move once in each tick in which they are drawn, and not in the others; they start
// at about 60.6 units a second and slow down.
TEST_F(FireworksTest, SparksMoveOnlyWhenDrawn)
{
  CFireworks &fw = Fireworks();
  Burst(fw);
  CEmiter &em = fw.m_emEmiter;
  // drawn in the tick of the burst, the first spark flies at about 60.6 units a second
  Draw(&fw, Now());
  EXPECT_NEAR(em.em_aepParticles[0].ep_vSpeed.Length(), 60.6f, 0.1f);
  const FLOAT3D vStart = em.em_aepParticles[5].ep_vPos;
  Ticks(4);
  EXPECT_EQ(em.em_aepParticles[5].ep_vPos, vStart);
  Draw(&fw, Now());
  Draw(&fw, Now());   // a second frame of the tick moves nothing
  const CEmittedParticle &ep = em.em_aepParticles[5];
  EXPECT_EQ(ep.ep_vLastPos, vStart);
  EXPECT_NE(ep.ep_vPos, vStart);
  const FLOAT tmAge = Now() - ep.ep_tmBirth;
  EXPECT_NEAR(ep.ep_vSpeed.Length(), 4.0f + std::pow(0.421f, tmAge) * 1.77f * 32.0f, 1e-3f);
  const FLOAT3D vMoved = ep.ep_vPos;
  // a spark whose speed the gravity of its step takes whole (a saved game's) keeps none: it has
  // no direction to speed up along
  em.em_aepParticles[6].ep_vSpeed = FLOAT3D(0, 0.5f, 0);
  const FLOAT3D vStill = em.em_aepParticles[6].ep_vPos;
  Ticks(3);
  EXPECT_EQ(em.em_aepParticles[5].ep_vPos, vMoved);
  Draw(&fw, Now());
  EXPECT_EQ(em.em_aepParticles[5].ep_vLastPos, vMoved);
  EXPECT_EQ(em.em_aepParticles[6].ep_vSpeed, FLOAT3D(0, 0, 0));
  EXPECT_EQ(em.em_aepParticles[6].ep_vPos, vStill);
  EXPECT_EQ(fw.m_tmLastAnimation, Now());
  // and they are gone after their lives, in a tick they are drawn in
  Ticks(120);
  Draw(&fw, Now());
  EXPECT_EQ(em.em_aepParticles.Count(), 0);
}

// Saved with the entity: "EMT0" after the entity's data, and the sparks back on loading; an
// entity saved before its first tick writes no chunk.
TEST_F(FireworksTest, SavedWithItsSparks)
{
  CEntity *penEarly = Create("Fireworks");
  penEarly->Initialize(EVoid());
  EXPECT_EQ(Saved(penEarly).find("EMT0"), std::string::npos);

  CFireworks &fw = Fireworks();
  Burst(fw);
  Draw(&fw, Now());
  const std::string str = Saved(&fw);
  const size_t iChunk = str.find("EMT0");
  ASSERT_NE(iChunk, std::string::npos);
  EXPECT_EQ(str.size() - iChunk, 40u + 68u * 128u);
  CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
  CFireworks &fwLoaded = (CFireworks &)*Create("Fireworks");
  fwLoaded.Read_t(&strm);
  EXPECT_EQ(strm.GetPos_t(), (SLONG)str.size());
  EXPECT_EQ(fwLoaded.m_emEmiter.em_aepParticles.Count(), 128);
  EXPECT_EQ(fwLoaded.m_emEmiter.em_iGradientRow, fw.m_emEmiter.em_iGradientRow);
  EXPECT_EQ(Saved(&fwLoaded).substr(iChunk), str.substr(iChunk));
}

class MeteorShowerTest : public FireworksTest {
protected:
  // the meteors' projectile class precaches what its kinds use
  void SetUp(void) override
  {
    FireworksTest::SetUp();
    LayOutGameData();
  }
  // The projectiles of the world, in the order made.
  std::vector<CProjectile *> Meteors(void)
  {
    std::vector<CProjectile *> apen;
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      CEntity *pen = &m_wo.wo_cenEntities[i];
      if (IsOfClass(pen, "Projectile") && !(pen->GetFlags() & ENF_DELETED)) {
        apen.push_back((CProjectile *)pen);
      }
    }
    return apen;
  }
  CMeteorShower &Shower(INDEX iDensity, FLOAT fSafeArea = 10.0f, FLOAT fArea = 50.0f, FLOAT fMin = 1.0f, FLOAT fMax = 1.1f)
  {
    _pTimer->SetCurrentTick(Now());
    CMeteorShower &ms = (CMeteorShower &)*Create("MeteorShower", CPlacement3D(FLOAT3D(100, 20, -40), ANGLE3D(0, 0, 0)));
    ms.m_iDensity = iDensity;
    ms.m_fSafeArea = fSafeArea;
    ms.m_fArea = fArea;
    ms.m_fMinStretch = fMin;
    ms.m_fMaxStretch = fMax;
    ms.Initialize(EVoid());
    return ms;
  }
  // How many meteors the session's generator gives in ct ticks from its present seed, one draw
  // a tick and three more a meteor.
  static INDEX Predicted(INDEX iDensity, INDEX ct)
  {
    ULONG ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
    INDEX ctMeteors = 0;
    for (INDEX i = 0; i < ct; i++) {
      ulSeed *= 0x40003UL;
      if ((INDEX)(((ulSeed >> 15) & 0xFFFF) % 100) <= iDensity) {
        ctMeteors++;
        ulSeed *= 0x40003UL * 0x40003UL * 0x40003UL;
      }
    }
    return ctMeteors;
  }
};

// The settings put in order; inactive until started, inactive again when stopped; every meteor
// from the ring around it, 500 units back along the shooting direction.
TEST_F(MeteorShowerTest, ShootsMeteorsWhileStarted)
{
  const struct {
    FLOAT fSafe, fArea, fMin, fMax;
    FLOAT fSafeAfter, fMinAfter;
  } aCases[] = {{60.0f, 50.0f, 2.0f, 1.1f, 50.0f, 1.1f}, {10.0f, 50.0f, 1.0f, 1.1f, 10.0f, 1.0f}};
  for (const auto &c : aCases) {
    m_wo.Clear();
    CMeteorShower &ms = Shower(99, c.fSafe, c.fArea, c.fMin, c.fMax);
    EXPECT_EQ(ms.m_fSafeArea, c.fSafeAfter);
    EXPECT_EQ(ms.m_fMinStretch, c.fMinAfter);
    EXPECT_EQ(ms.GetRenderType(), CEntity::RT_EDITORMODEL);
    Ticks(20);
    EXPECT_TRUE(Meteors().empty());
    Send(&ms, EEnvironmentStart());
    Ticks(11);   // taken in the first, a meteor in each of the next ten
    EXPECT_EQ(Meteors().size(), 10u);
    Send(&ms, EEnvironmentStop());
    Ticks(10);
    EXPECT_LE(Meteors().size(), 11u);
    const size_t ctStopped = Meteors().size();
    Ticks(10);
    EXPECT_EQ(Meteors().size(), ctStopped);
    for (CProjectile *pen : Meteors()) {
      EXPECT_EQ(pen->m_penLauncher, (CEntity *)&ms);
      EXPECT_EQ(pen->m_prtType, PT_METEOR);
      EXPECT_EQ(pen->m_fLaunchSpeed, 300.0f);
      EXPECT_GE(pen->m_fStretch, c.fMinAfter);
      EXPECT_LE(pen->m_fStretch, 1.1f);
      // angles (0, 0, 0) shoot along -z: the target 500 units ahead
      const CPlacement3D &pl = pen->GetPlacement();
      EXPECT_EQ(pl.pl_aOrientation, ANGLE3D(0, 0, 0));
      // where it was launched: it has flown on along -z since
      const FLOAT3D vLaunch = pl.pl_vPosition + FLOAT3D(0, 0, 300.0f * (_pTimer->CurrentTick() - pen->m_tmStart + CTimer::TickQuantum));
      const FLOAT3D vTarget = vLaunch + FLOAT3D(0, 0, -500);
      const FLOAT3D vFromShower = vTarget - ms.GetPlacement().pl_vPosition;
      EXPECT_NEAR(vFromShower(2), 0.05f, 1e-3f);
      const FLOAT fRadius = std::sqrt(vFromShower(1) * vFromShower(1) + vFromShower(3) * vFromShower(3));
      EXPECT_GE(fRadius, c.fSafeAfter - 0.01f);
      EXPECT_LE(fRadius, c.fArea + 0.01f);
    }
  }
}

// The density: a meteor in a tick when the session's 16-bit draw modulo 100 is at most it.
TEST_F(MeteorShowerTest, DensityCountsAgainstTheGenerator)
{
  for (INDEX iDensity : {0, 10, 50}) {
    m_wo.Clear();
    CMeteorShower &ms = Shower(iDensity);
    Tick();
    Send(&ms, EEnvironmentStart());
    Tick();
    const INDEX ctPredicted = Predicted(iDensity, 1000);
    // every one launched is counted by its id, and taken away before it can explode: an
    // explosion's effects draw from the generator too
    std::set<ULONG> setLaunched;
    for (INDEX i = 0; i < 1000; i++) {
      Tick();
      for (CProjectile *pen : Meteors()) {
        setLaunched.insert(pen->en_ulID);
        pen->Destroy();
      }
    }
    EXPECT_EQ((INDEX)setLaunched.size(), ctPredicted) << iDensity;
    EXPECT_GT(ctPredicted, iDensity * 1000 / 100 * 7 / 10) << iDensity;
  }
}

// A shower moved off its angles shoots along them, from the launch distance.
TEST_F(MeteorShowerTest, ShootsAlongItsAngle)
{
  CMeteorShower &ms = Shower(99);
  ms.m_aShootDir = ANGLE3D(30, -60, 0);
  ms.m_fLaunchDistance = 200.0f;
  ms.m_fSpeed = 70.0f;
  Tick();
  Send(&ms, EEnvironmentStart());
  Ticks(2);
  ASSERT_EQ(Meteors().size(), 1u);
  CProjectile *pen = Meteors()[0];
  FLOAT3D vDirection;
  AnglesToDirectionVector(ANGLE3D(30, -60, 0), vDirection);
  // where it was launched: it has flown on since
  const FLOAT3D vLaunch = pen->GetPlacement().pl_vPosition -
                          vDirection * 70.0f * (_pTimer->CurrentTick() - pen->m_tmStart + CTimer::TickQuantum);
  const FLOAT3D vTarget = vLaunch + vDirection * 200.0f;
  EXPECT_NEAR(vTarget(2) - ms.GetPlacement().pl_vPosition(2), 0.05f, 1e-2f);
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(pen->GetPlacement().pl_aOrientation(i), ANGLE3D(30, -60, 0)(i), 1e-3f) << i;
  }
  EXPECT_EQ(pen->m_fLaunchSpeed, 70.0f);
}

}  // namespace
