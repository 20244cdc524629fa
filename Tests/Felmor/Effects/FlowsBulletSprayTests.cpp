// Flows of sand, water and lava, and the spray of a bullet's hit.

#include "ParticleTestSupport.h"

#include <functional>

using namespace felmortest;

namespace {

class FlowsBulletSprayTest : public DrawerTest {};

typedef void (*FlowDrawer)(CEntity *, FLOAT, FLOAT, FLOAT, FLOAT, FLOAT, INDEX);

// Switched on at 10 s and off at 100 s: nothing before the start or from 2 s after the stop,
// half the streams 1 s after the stop, J members in each stream, and never more streams than
// the tables hold.
TEST_F(FlowsBulletSprayTest, FlowsDrawTheirStreamsByThePower)
{
  const struct {
    const char *strName;
    FlowDrawer draw;
    CTextureObject *pto;
    INDEX ctMembers;
  } aFlows[] = {
    {"sand", Particles_SandFlow, &_toSand, 3},
    {"water", Particles_WaterFlow, &_toWater, 10},
    {"lava", Particles_LavaFlow, &_toLava, 8},
  };
  const struct {
    FLOAT tmNow;
    INDEX ct, ctStreams;
  } aTimes[] = {{9.0f, 4, 0}, {50.0f, 4, 4}, {101.0f, 4, 2}, {102.0f, 4, 0}, {150.0f, 4, 0}, {50.0f, 5000, 1024},
                {50.0f, -7, 0}};
  for (const auto &fl : aFlows) {
    CEntity *pen = Probe(CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(45, 0, 0)));
    for (const auto &tm : aTimes) {
      const std::string strCase = std::string(fl.strName) + " of " + std::to_string(tm.ct) + " at " + std::to_string(tm.tmNow);
      ParticleRecorder rec;
      ViewAt(rec, tm.tmNow);
      fl.draw(pen, 0.5f, 0.25f, 4.0f, 10.0f, 100.0f, tm.ct);
      ExpectShapes(rec, {{fl.pto, PBT_BLEND, tm.ctStreams * fl.ctMembers, 0}}, strCase);
      EXPECT_EQ(rec.TexturePart(), "512 512 0 0") << strCase;
    }
  }
}

// The first member of the first stream: along the entity's X axis and falling, its colour the
// gradient's at t * 2048 with the alpha of its fade.
TEST_F(FlowsBulletSprayTest, FlowParticle)
{
  CEntity *pen = Probe(CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(0, 0, 0)));
  const FLOAT tmNow = 50.0f;
  ParticleRecorder rec;
  ViewAt(rec, tmNow);
  Particles_WaterFlow(pen, 0.5f, 0.25f, 4.0f, 10.0f, 100.0f, 1);
  const Recorded r = Particles(rec)[0];
  const FLOAT t = ParticleFrac(tmNow + afTimeOffsets[0] / 10.0f);
  const FLOAT3D &s = afStarsPositions[0];
  const FLOAT3D vExpected(4.0f * t + s(1) * 0.5f, 10.0f + s(2) * 0.1f - 5.0f * t * t, s(3) * t * 0.5f);
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    EXPECT_NEAR(r.r_vPos(iAxis), vExpected(iAxis), 1e-4f) << iAxis;
  }
  const COLOR colTexel = ParticleGradient(_toWaterFlowGradient, (INDEX)std::lround(t * 2048.0f));
  const FLOAT fFade = t > 0.75f ? (1.0f - t) * 4.0f : 1.0f;
  EXPECT_EQ(r.r_col, (colTexel & 0xFFFFFF00) | (COLOR)std::lround((colTexel & 0xFF) * fFade));
  EXPECT_FLOAT_EQ(r.r_fSize, 0.25f);
}

// The chips, sparks and smoke of each kind of surface, 0.1 s after the spawn when sparks still
// fly and 0.2 s after when they are gone, and by the distance.
TEST_F(FlowsBulletSprayTest, BulletSprayKinds)
{
  const struct {
    INDEX iKind;
    CTextureObject *ptoChips;
    bool bSparksAndSmoke;
  } aKinds[] = {
    {1, &_toBulletStone, true}, {2, &_toBulletSand, true}, {3, &_toBulletWater, false}, {4, &_toBulletStone, false},
    {5, &_toBulletSand, true}, {6, &_toBulletGrass, true}, {7, &_toBulletWood, true}, {8, &_toBulletSnow, true},
    {0, &_toBulletStone, true}, {9, &_toBulletStone, true}, {-1, &_toBulletStone, true},
  };
  const struct {
    FLOAT T, fMip;
    INDEX ctChips, ctSparks;   // -1 chips: nothing at all
  } aViews[] = {{0.1f, 0.0f, 12, 8}, {0.2f, 0.0f, 12, 0}, {0.1f, 6.0f, 12, 8}, {0.1f, 7.0f, 6, 4},
                {0.1f, 8.5f, -1, 0}, {1.3f, 0.0f, -1, 0}};
  const FLOAT3D vSource(0, 5, 0);
  for (const auto &k : aKinds) {
    for (const auto &v : aViews) {
      const std::string strCase = "kind " + std::to_string(k.iKind) + " at " + std::to_string(v.T) + " s, mip " +
                                  std::to_string(v.fMip);
      ParticleRecorder rec;
      ViewAt(rec, 20.0f + v.T, v.fMip);
      // spraying up, so that water chips stay above the hit
      Particles_BulletSpray(17, vSource, FLOAT3D(0, -1, 0), (EffectParticlesType)k.iKind, 20.0f, FLOAT3D(0, 4, 0), 0.3f);
      std::vector<Shape> ash;
      if (v.ctChips >= 0) {
        ash.push_back({k.ptoChips, PBT_BLEND, v.ctChips, 0});
        if (k.bSparksAndSmoke && v.ctSparks > 0) {
          ash.push_back({&_toBulletSpark, PBT_ADD, 0, v.ctSparks});
        }
        if (k.bSparksAndSmoke) {
          ash.push_back({&_toBulletSmoke, PBT_BLEND, 1, 0});
        }
      }
      ExpectShapes(rec, ash, strCase);
    }
  }
}

// Water chips below the hit are not drawn: 1.2 s after it every chip has fallen below.
TEST_F(FlowsBulletSprayTest, WaterChipsStayAboveTheHit)
{
  // kinds 3 water and 1 stone
  for (const auto &c : {std::make_pair(3, 0), std::make_pair(1, 12)}) {
    ParticleRecorder rec;
    ViewAt(rec, 21.2f);
    Particles_BulletSpray(17, FLOAT3D(0, 5, 0), FLOAT3D(0, -1, 0), (EffectParticlesType)c.first, 20.0f, FLOAT3D(0, 0, 0), 1.0f);
    EXPECT_EQ((INDEX)rec.Batches()[0].astrParticles.size(), c.second) << c.first;
  }
  ParticleRecorder rec;
  ViewAt(rec, 20.3f);
  Particles_BulletSpray(17, FLOAT3D(0, 5, 0), FLOAT3D(0, -1, 0), (EffectParticlesType)3, 20.0f, FLOAT3D(0, 0, 0), 1.0f);
  for (const Recorded &r : Particles(rec)) {
    EXPECT_GE(r.r_vPos(2), 5.0f);
  }
}

// The same base and spawn time draw the same spray; a millisecond later other table entries.
TEST_F(FlowsBulletSprayTest, BulletSprayFollowsItsBaseAndSpawnTime)
{
  const auto draw = [&](INDEX iBase, FLOAT tmSpawn) {
    ParticleRecorder rec;
    ViewAt(rec, 10.05f);
    Particles_BulletSpray(iBase, FLOAT3D(1, 2, 3), FLOAT3D(0, -1, 0), (EffectParticlesType)1, tmSpawn, FLOAT3D(0, 1, 0), 1.0f);
    std::vector<std::string> astr;
    for (const ParticleBatch &bat : rec.Batches()) {
      astr.insert(astr.end(), bat.astrParticles.begin(), bat.astrParticles.end());
    }
    return std::make_pair(astr, rec.TexturePart());
  };
  EXPECT_EQ(draw(5, 10.0f), draw(5, 10.0f));
  // q = int(5 + 10000) & 63 = 21 and int(5 + 10001) & 63 = 22: another smoke cell, other chips
  const auto pairFirst = draw(5, 10.0f), pairLater = draw(5, 10.001f);
  EXPECT_EQ(pairFirst.second, "512 512 0 0");
  EXPECT_EQ(pairLater.second, "512 512 1 0");
  EXPECT_NE(pairFirst.first, pairLater.first);
}

}  // namespace
