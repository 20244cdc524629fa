// Bursts, energy and beams: stone bursts, energy streams, the swirl, the summoner's explosions,
// battery smoke, the larva's laser and the sniper's residue.

#include "ParticleTestSupport.h"

#include <cmath>
#include <functional>

using namespace felmortest;

namespace {

class BurstsEnergyTest : public DrawerTest {};

// Opaque until 7.5 s, half at 8.75 s, gone from 10 s.
TEST_F(BurstsEnergyTest, StoneBurstsFadeFromSevenAndAHalfSeconds)
{
  CEntity *pen = Probe(CPlacement3D(FLOAT3D(3, 0, 4), ANGLE3D(30, 0, 0)));
  const struct {
    const char *strName;
    std::function<void(void)> draw;   // started at 10 s
    INDEX ct;
  } aBursts[] = {
    {"obelisk", [&] { Particles_DestroyingObelisk(pen, 10.0f); }, 128},
    {"pylon", [&] { Particles_DestroyingPylon(pen, FLOAT3D(1, 0, 0), 10.0f); }, 128},
    {"hit ground", [&] { Particles_HitGround(pen, 10.0f, 2.0f); }, 64},
  };
  const struct {
    FLOAT T;
    UBYTE ubAlpha;
  } aTimes[] = {{-1.0f, 255}, {0.5f, 255}, {7.4f, 255}, {8.75f, 127}, {10.0f, 0}, {12.0f, 0}};
  for (const auto &b : aBursts) {
    for (const auto &tm : aTimes) {
      const std::string strCase = std::string(b.strName) + " at " + std::to_string(tm.T);
      ParticleRecorder rec;
      ViewAt(rec, 10.0f + tm.T);
      b.draw();
      ExpectShapes(rec, {{&_toStonesSprayTexture, PBT_BLEND, b.ct, 0}}, strCase);
      for (const Recorded &r : Particles(rec)) {
        ASSERT_EQ(r.r_col & 0xFF, tm.ubAlpha) << strCase;
      }
      // the last stone's cell: (ct - 1 + int(100 * 10)) mod 8
      EXPECT_EQ(rec.TexturePart(), "256 256 " + std::to_string((b.ct - 1 + 1000) % 8) + " 0") << strCase;
    }
  }
  // the obelisk's column at the start: up to 116 m above the entity, nothing thrown yet
  ParticleRecorder rec;
  ViewAt(rec, 10.0f);
  Particles_DestroyingObelisk(pen, 10.0f);
  const Recorded r = Particles(rec)[0];
  EXPECT_EQ(r.r_vPos(1), 3.0f);
  EXPECT_NEAR(r.r_vPos(2), (afStarsPositions[1000](2) + 0.5f) * 116.0f, 1e-3f);
  EXPECT_EQ(r.r_vPos(3), 4.0f);
}

// Sparks and circling stars; neither ever ends.
TEST_F(BurstsEnergyTest, EnergyStreamsAndStars)
{
  CEntity *pen = Probe(CPlacement3D(FLOAT3D(0, 2, 0), ANGLE3D(0, 0, 0)));
  for (const FLOAT tmNow : {10.0f, 1000.0f}) {
    for (const bool bLarva : {false, true}) {
      const std::string strCase = (bLarva ? "larva energy at " : "collect energy at ") + std::to_string(tmNow);
      ParticleRecorder rec;
      ViewAt(rec, tmNow);
      if (bLarva) {
        Particles_LarvaEnergy(pen, FLOAT3D(0, 1, 0));
      } else {
        Particles_CollectEnergy(pen, 9.0f, 0.0f);
      }
      ExpectShapes(rec, {{&_toElectricitySparks, PBT_BLEND, 0, 128}, {&_toStar03, PBT_ADDALPHA, 32, 0}}, strCase);
      EXPECT_EQ(rec.Batches()[0].strTexturePart, "512 1024 0 0") << strCase;
    }
  }
  // a spark's head runs from 40 m out towards 2 m out along its table vector
  ParticleRecorder rec;
  ViewAt(rec, 9.1f);
  Particles_CollectEnergy(pen, 9.0f, 0.0f);
  const FLOAT h = ParticleFrac(2.0f * (9.1f - 9.0f));
  const FLOAT3D vExpected = FLOAT3D(0, 2, 0) + afStarsPositions[0] * (40.0f + (2.0f - 40.0f) * h);
  const Recorded r = Particles(rec)[0];
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    EXPECT_NEAR(r.r_vPos2(iAxis), vExpected(iAxis), 1e-3f) << iAxis;
  }
}

// Nothing shows before the start or from 4 s after it; the last particle, born 1.95 s after the
// start, is gone 1 s later.
TEST_F(BurstsEnergyTest, GrowingSwirlShowsForFourSeconds)
{
  CEntity *pen = Probe();
  const struct {
    FLOAT t;
    bool bShows;
  } aCases[] = {{-1.0f, false}, {-0.01f, false}, {0.5f, true}, {2.0f, true}, {2.9f, true}, {3.9f, false}, {4.0f, false},
                 {5.0f, false}};
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    ViewAt(rec, 10.0f + c.t);
    Particles_GrowingSwirl(pen, 1.0f, 10.0f);
    ASSERT_EQ(rec.Batches().size(), 1u) << c.t;
    EXPECT_EQ(rec.Batches()[0].pto, &_toGrowingTwirl);
    bool bShows = false;
    for (const Recorded &r : Particles(rec)) {
      bShows = bShows || (r.r_col & 0xFF) >= 2;
    }
    EXPECT_EQ(bShows, c.bShows) << c.t;
  }
}

// 22 to 29 puffs, fixed by the emitter's place: the same emitter draws the same count, another
// place may draw another.
TEST_F(BurstsEnergyTest, SmokeCountFollowsThePlace)
{
  const FLOAT3D vOffset(0, 0, 0.25f);
  const auto expected = [&](CEntity *pen) {
    const FLOAT3D vSource = pen->GetPlacement().pl_vPosition + vOffset;
    const long long llPlace =
        (long long)std::trunc(2343.1123 * vSource(1) + 3251.16732 * vSource(2) + 2761.6323 * vSource(3)) + pen->en_ulID;
    return 22 + (INDEX)((afStarsPositions[((llPlace % 1024) + 1024) % 1024](1) + 0.5f) * 8);
  };
  CEntity *penFirst = Probe(CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  CEntity *penOther = NULL;
  for (INDEX x = 1; penOther == NULL || expected(penOther) == expected(penFirst); x++) {
    ASSERT_LT(x, 100);
    penOther = Probe(CPlacement3D(FLOAT3D((FLOAT)x, 1, 0), ANGLE3D(0, 0, 0)));
  }
  for (CEntity *pen : {penFirst, penOther, penFirst}) {
    for (const FLOAT tmNow : {3.0f, 40.0f}) {
      ParticleRecorder rec;
      ViewAt(rec, tmNow);
      Particles_Smoke(pen, vOffset, 100, 4.0f, 0.4f, 2.5f, 2.5f);
      const INDEX ct = expected(pen);
      EXPECT_TRUE(ct >= 22 && ct <= 29) << ct;
      ExpectShapes(rec, {{&_toChimneySmoke, PBT_BLEND, ct, 0}}, "smoke at " + std::to_string(tmNow));
    }
  }
}

TEST_F(BurstsEnergyTest, SummonerExplosions)
{
  CEntity *pen = Probe(CPlacement3D(FLOAT3D(0, 3, 0), ANGLE3D(0, 0, 0)));
  const FLOAT3D vCenter(1, 2, 3);
  {
    // every table entry a star, none below the centre but by the drop z / 30 T^2
    ParticleRecorder rec;
    ViewAt(rec, 11.0f);
    Particles_SummonerExplode(pen, vCenter, 60.0f, 1.0f, 10.0f, 5.0f);
    ExpectShapes(rec, {{&_toStar07, PBT_ADDALPHA, 1024, 0}}, "summoner explosion");
    for (const Recorded &r : Particles(rec)) {
      ASSERT_GE(r.r_vPos(2), 2.0f - 2.0f - 1e-4f);
      ASSERT_EQ(r.r_col & 0xFF, 0xFFu);
    }
    // before the start the stars are drawn all the same, but for one second before it (the
    // radius 10 - 10 / (1 + T) has no value); the projectile's puffs are not
    const struct {
      FLOAT tmNow;
      INDEX ctStars;
    } aBefore[] = {{8.5f, 1024}, {9.0f, 0}, {9.5f, 1024}};
    for (const auto &b : aBefore) {
      ParticleRecorder recBefore;
      ViewAt(recBefore, b.tmNow);
      Particles_SummonerExplode(pen, vCenter, 60.0f, 1.0f, 10.0f, 5.0f);
      Particles_SummonerProjectileExplode(pen, 1.0f, 10.0f, 2.0f, 3.0f);
      const std::string strCase = "summoner explosion at " + std::to_string(b.tmNow);
      if (b.ctStars == 0) {
        EXPECT_TRUE(recBefore.Batches().empty()) << strCase;
        continue;
      }
      ExpectShapes(recBefore, {{&_toStar07, PBT_ADDALPHA, b.ctStars, 0}}, strCase);
      for (const Recorded &r : Particles(recBefore)) {
        ASSERT_TRUE(std::isfinite(r.r_vPos(1)) && std::isfinite(r.r_vPos(2)) && std::isfinite(r.r_vPos(3))) << strCase;
      }
    }
  }
  const struct {
    FLOAT T;
    UBYTE ubAlpha;
  } aTimes[] = {{0.5f, 255}, {1.4f, 255}, {1.7f, 127}, {2.0f, 0}, {3.0f, 0}};
  for (const auto &tm : aTimes) {
    ParticleRecorder rec;
    ViewAt(rec, 10.0f + tm.T);
    Particles_SummonerProjectileExplode(pen, 1.0f, 10.0f, 2.0f, 3.0f);
    const std::string strCase = "projectile explosion at " + std::to_string(tm.T);
    ExpectShapes(rec, {{&_toRocketTrail, PBT_ADDALPHA, 25, 0}}, strCase);
    for (const Recorded &r : Particles(rec)) {
      ASSERT_NEAR(INDEX(r.r_col & 0xFF), INDEX(tm.ubAlpha | (ParticleGradient(_toLavaBombTrailGradient, (INDEX)(1024 * tm.T)) & 0xFF)), 1)
          << strCase;
    }
  }
}

TEST_F(BurstsEnergyTest, LaserResidueAndDust)
{
  CEntity *pen = Probe();
  const FLOAT3D vSource(0, 0, 0), vTarget(0, 0, -10);
  ParticleRecorder rec;
  Particles_ExotechLarvaLaser(pen, vSource, vTarget);
  ExpectShapes(rec, {{&_toLarvaLaser, PBT_ADD, 0, 2}, {&_toWater, PBT_ADDALPHA, 2, 0}}, "larva laser");
  const std::vector<Recorded> ar = Particles(rec);
  EXPECT_EQ(ar[0].r_vPos2, FLOAT3D(0, 0, -7.5f));
  EXPECT_EQ(ar[1].r_vPos2, vTarget);
  EXPECT_EQ(ar[3].r_vPos, vTarget);
  EXPECT_EQ(ar[0].r_col, 0xFF0000FFu);

  // 23 pairs: source to target, target to 10/255 of the way, then on to 233/255 of it
  ParticleRecorder recResidue;
  Particles_SniperResidue(pen, vSource, FLOAT3D(0, 0, -255));
  ExpectShapes(recResidue, {{&_toLightning, PBT_ADDALPHA, 0, 46}}, "sniper residue");
  const std::vector<Recorded> arResidue = Particles(recResidue);
  EXPECT_EQ(arResidue[2].r_vPos2, FLOAT3D(0, 0, -10));
  EXPECT_EQ(arResidue[45].r_vPos2, FLOAT3D(0, 0, -233));
  EXPECT_EQ(arResidue[45].r_col, 0xFFFF00FFu);

  ParticleRecorder recDust;
  Particles_DisappearDust(pen, 1.0f, 2.0f);
  EXPECT_TRUE(recDust.Calls().empty());
}

}  // namespace
