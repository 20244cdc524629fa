// Dust, sparks and beams: what a hit entity releases, running and falling dust, the lava lump
// and the jagged energy beam.

#include "ParticleTestSupport.h"

#include <Engine/Entities/LastPositions.h>

#include <functional>

using namespace felmortest;

namespace {

class DustSparksBeamsTest : public DrawerTest {};

// Counts grow with the damage, 2 puffs and 6 parts at none; before the start none shows.
TEST_F(DustSparksBeamsTest, DamageSmokeAndMetalParts)
{
  CEntity *pen = Probe();
  const FLOATaabbox3D box(FLOAT3D(-1, 0, -1), FLOAT3D(1, 2, 1));
  const INDEX iSmokeCell = (INDEX)((FLOAT)pen->en_ulID + 1000.0f * 10.0f) % 1024 % 3;
  const struct {
    const char *strName;
    std::function<void(FLOAT)> draw;   // by the damage, started at 10 s
    CTextureObject *pto;
    INDEX ctAtNone, ctAtOne, ctAtAHalf;
  } aCases[] = {
    {"damage smoke", [&](FLOAT fDamage) { Particles_DamageSmoke(pen, 10.0f, box, fDamage); }, &_toBulletSmoke, 2, 4, 3},
    {"metal parts", [&](FLOAT fDamage) { Particles_MetalParts(pen, 10.0f, box, fDamage); }, &_toMetalSprayTexture, 6, 9, 8},
  };
  for (const auto &c : aCases) {
    const struct {
      FLOAT fDamage, tmNow;
      INDEX ct;
      bool bShows;
    } aRows[] = {{0.0f, 11.0f, c.ctAtNone, true}, {1.0f, 11.0f, c.ctAtOne, true}, {0.5f, 11.0f, c.ctAtAHalf, true},
                 {0.0f, 9.5f, c.ctAtNone, false}, {1e9f, 11.0f, 1024, true}, {-5.0f, 11.0f, 0, false}};
    for (const auto &row : aRows) {
      const std::string strCase = std::string(c.strName) + " of damage " + std::to_string(row.fDamage) + " at " +
                                  std::to_string(row.tmNow);
      ParticleRecorder rec;
      ViewAt(rec, row.tmNow);
      c.draw(row.fDamage);
      ExpectShapes(rec, {{c.pto, PBT_BLEND, row.ct, 0}}, strCase);
      bool bShows = false;
      for (const Recorded &r : Particles(rec)) {
        bShows = bShows || (r.r_col & 0xFF) >= 2;
      }
      EXPECT_EQ(bShows, row.bShows) << strCase;
    }
  }
  ParticleRecorder rec;
  ViewAt(rec, 11.0f);
  Particles_DamageSmoke(pen, 10.0f, box, 0.0f);
  EXPECT_EQ(rec.TexturePart(), "512 512 " + std::to_string(iSmokeCell) + " 0");
}

// Opaque for 0.4 s, faded out by 1 s after the start.
TEST_F(DustSparksBeamsTest, ElectricitySparks)
{
  CEntity *pen = Probe();
  const struct {
    FLOAT t;
    INDEX ct;
    UBYTE ubAlpha;
  } aCases[] = {{0.2f, 32, 255}, {0.4f, 32, 255}, {0.7f, 32, 128}, {1.0f, 32, 0}, {1.5f, 32, 0}, {0.2f, 5000, 255}};
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    ViewAt(rec, 10.0f + c.t);
    Particles_ElectricitySparks(pen, 10.0f, 5.0f, 0.0f, c.ct);
    const std::string strCase = std::to_string(c.ct) + " sparks at " + std::to_string(c.t);
    ExpectShapes(rec, {{&_toElectricitySparks, PBT_BLEND, 0, std::min(c.ct, (INDEX)1024)}}, strCase);
    for (const Recorded &r : Particles(rec)) {
      ASSERT_NEAR(INDEX(r.r_col & 0xFF), c.ubAlpha, 1) << strCase;
      ASSERT_FLOAT_EQ(r.r_fSize, 0.075f) << strCase;
    }
  }
}

TEST_F(DustSparksBeamsTest, DustFallAndLavaLumpEnd)
{
  CTrailMover *pen = Mover(FLOAT3D(0, 3, 0), FLOAT3D(0, 0, 0));
  pen->en_fGravityAcceleration = 10.0f;
  const struct {
    const char *strName;
    std::function<void(void)> draw;   // started at 10 s
    FLOAT t;
    std::vector<Shape> ash;
  } aCases[] = {
    {"dust fall", [&] { Particles_DustFall(pen, 10.0f, FLOAT3D(1, 1, 1)); }, 0.75f, {{&_toBulletSmoke, PBT_BLEND, 32, 0}}},
    {"dust fall", [&] { Particles_DustFall(pen, 10.0f, FLOAT3D(1, 1, 1)); }, 1.55f, {{&_toBulletSmoke, PBT_BLEND, 0, 0}}},
    {"dust fall", [&] { Particles_DustFall(pen, 10.0f, FLOAT3D(1, 1, 1)); }, -0.1f, {{&_toBulletSmoke, PBT_BLEND, 0, 0}}},
    {"lava lump", [&] { Particles_LavaErupting(pen, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 10.0f); }, 5.0f,
     {{&_toLavaEruptingTexture, PBT_ADD, 1, 0}}},
    {"lava lump", [&] { Particles_LavaErupting(pen, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 10.0f); }, 10.05f, {}},
  };
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    ViewAt(rec, 10.0f + c.t);
    c.draw();
    ExpectShapes(rec, c.ash, std::string(c.strName) + " at " + std::to_string(c.t));
  }
  // activated at 10 s: the lump of entry 10 flies up at (0.25 q.y + 1) m/s and falls at half of
  // 10 m/s^2, also from a holder that physics does not move
  pen->SetPhysicsFlags(0);
  ParticleRecorder rec;
  ViewAt(rec, 12.0f);
  Particles_LavaErupting(pen, 1.0f, 2.0f, 1.0f, 1.0f, 1.0f, 10.0f);
  const Recorded r = Particles(rec)[0];
  EXPECT_EQ(rec.TexturePart(), "512 512 1 0");   // int(10) mod 3
  EXPECT_NEAR(r.r_vPos(2), 3.0f + (0.25f * afStarsPositions[10](2) + 1.0f) * 2.0f - 5.0f * 4.0f, 1e-4f);
  EXPECT_EQ(r.r_col, 0xFFFFFFFFu);
}

// The place hash of a position, as the dust lays its puffs.
INDEX PlaceHash(ULONG ulID, const FLOAT3D &v)
{
  return (INDEX)std::fabs((FLOAT)ulID + v(3) * 543.532f + v(1) * 1234.234f + v(2) * 9834.123f) % 512;
}

// A puff where the creature ran, at one place in four; none where it stood, even on a place
// that would get one.
TEST_F(DustSparksBeamsTest, RunningDust)
{
  CTrailMover *penRunning = Mover(FLOAT3D(0, 0, 0), FLOAT3D(2, 0, 0.25f));
  CTrailMover *penStanding = Mover(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0));
  FLOAT3D &vStand = penStanding->en_plPlacement.pl_vPosition;
  while (PlaceHash(penStanding->en_ulID, vStand) % 4 != 0) {
    vStand(1) += 0.37f;
  }
  Particles_RunningDust_Prepare(penRunning);
  Particles_RunningDust_Prepare(penStanding);
  Ticks(2);
  {
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_RunningDust(penRunning);
    ExpectShapes(rec, {{&_toBulletSmoke, PBT_BLEND, 0, 0}}, "two positions");
  }
  Ticks(70);
  INDEX ctPlaces = 0;
  const CLastPositions &lp = *penRunning->en_plpLastPositions;
  for (INDEX i = 2; i < 60; i++) {
    ctPlaces += PlaceHash(penRunning->en_ulID, lp.GetPosition(i)) % 4 == 0;
  }
  ParticleRecorder rec;
  ViewAtTick(rec);
  Particles_RunningDust(penRunning);
  Particles_RunningDust(penStanding);
  ExpectShapes(rec, {{&_toBulletSmoke, PBT_BLEND, ctPlaces, 0}, {&_toBulletSmoke, PBT_BLEND, 0, 0}}, "running dust");
  EXPECT_GT(ctPlaces, 0);
}

// Rays flash in turn; each visible ray is a chain of knees a length / divider apart, the last at
// the target. Without length there is nothing to draw, and with a divider below a half no knee.
TEST_F(DustSparksBeamsTest, GhostbusterKnees)
{
  const FLOAT3D vSource(0, 1, 0), vTarget(30, 1, 40);
  const FLOAT3D vDir = (vTarget - vSource) / 50.0f;
  const FLOAT tmNow = 3.3f;
  const INDEX ctRays = 24;
  INDEX ctVisible = 0;
  for (INDEX j = 0; j < ctRays; j++) {
    const FLOAT fBrightness = 1.0f - 4.0f * ParticleFrac((FLOAT)j / ctRays + tmNow / 1.5f);
    ctVisible += fBrightness > 0.0f && fBrightness <= 1.0f;
  }
  ASSERT_GT(ctVisible, 0);
  const struct {
    FLOAT3D vTarget;
    FLOAT fDivider;
    INDEX ctKnees;       // -1: nothing prepared
  } aCases[] = {
    {vTarget, 1.0f, 1}, {vTarget, 96.0f, 96}, {vTarget, 33.333332f, 33}, {vTarget, 0.0f, 0}, {vTarget, -1.0f, 0},
    {vSource, 5.0f, -1}, {vTarget, 1e6f, 256},
  };
  for (const auto &c : aCases) {
    const std::string strCase = "divider " + std::to_string(c.fDivider);
    ParticleRecorder rec;
    ViewAt(rec, tmNow);
    Particles_Ghostbuster(vSource, c.vTarget, ctRays, 2.0f, 1.0f, c.fDivider);
    if (c.ctKnees < 0) {
      EXPECT_TRUE(rec.Batches().empty()) << strCase;
      continue;
    }
    ExpectShapes(rec, {{&_toGhostbusterBeam, PBT_ADD, 0, ctVisible * c.ctKnees}}, strCase);
    if (c.ctKnees == 0) {
      continue;
    }
    const std::vector<Recorded> ar = Particles(rec);
    EXPECT_EQ(ar[0].r_vPos, vSource) << strCase;
    const FLOAT fEnd = (ar[c.ctKnees - 1].r_vPos2 - vSource) % vDir;
    EXPECT_NEAR(fEnd, 50.0f / c.fDivider * c.ctKnees, 1e-3f) << strCase;
    EXPECT_FLOAT_EQ(ar[0].r_fSize, 0.25f) << strCase;
  }
  // a beam however short has its knee
  ParticleRecorder recShort;
  ViewAt(recShort, tmNow);
  Particles_Ghostbuster(vSource, vSource + FLOAT3D(0.0f, 0.0005f, 0.0f), ctRays, 2.0f, 1.0f, 1.0f);
  ExpectShapes(recShort, {{&_toGhostbusterBeam, PBT_ADD, 0, ctVisible}}, "a short beam");
  // with no power the rays are black
  ParticleRecorder rec;
  ViewAt(rec, tmNow);
  Particles_Ghostbuster(vSource, vTarget, ctRays, 2.0f, 0.0f, 2.0f);
  for (const Recorded &r : Particles(rec)) {
    EXPECT_EQ(r.r_col, 0x000000FFu);
  }
}

}  // namespace
