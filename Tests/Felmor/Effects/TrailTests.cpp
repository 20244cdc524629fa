// Trails: the ring trails on a mover that the session's ticks move, their preparers, and the
// placement trails of the beast projectiles.

#include "ParticleTestSupport.h"

#include <Engine/Entities/LastPositions.h>

#include <functional>

using namespace felmortest;

namespace {

class TrailTest : public DrawerTest {};

// A mover 1 m a tick along x from the origin, whose ring is made (empty) at tick 0: after n
// ticks it stands at n and its position i ticks back is n - i.
FLOAT3D At(INDEX iTick)
{
  return FLOAT3D((FLOAT)iTick, 0.0f, 0.0f);
}

struct RingTrail {
  const char *strName;
  std::function<void(CEntity *)> draw;
  INDEX ctNeeded;                  // positions held before it draws anything
  std::vector<Shape> ashFull;      // its batches once the ring is full, on a moving entity
};

std::vector<RingTrail> RingTrails(void)
{
  return {
    {"romboid", Particles_RomboidTrail, 1, {{&_toRomboidTrail, PBT_ADD, 16, 0}}},
    {"bomb", Particles_BombTrail, 2, {{&_toBombTrail, PBT_ADD, 7 * 4, 0}}},
    {"firecracker", Particles_FirecrackerTrail, 2, {{&_toFirecrackerTrail, PBT_ADD, 15 * 4, 0}}},
    {"spiral", Particles_SpiralTrail, 1, {{&_toSpiralTrail, PBT_ADD, 16, 0}}},
    {"coloured stars", Particles_ColoredStarsTrail, 1, {{&_toColoredStarsTrail, PBT_ADD, 16, 0}}},
    {"white line", Particles_WhiteLineTrail, 2, {{&_toSpiralTrail, PBT_ADD, 0, 7}}},
    {"fireball", Particles_Fireball01Trail, 2, {{&_toFireball01Trail, PBT_ADD, 7 * 4, 0}}},
    {"grenade", Particles_GrenadeTrail, 2, {{&_toGrenadeTrail, PBT_DARKEN, 15 * 2, 0}}},
    {"cannon ball", [](CEntity *pen) { Particles_CannonBall(pen, 1.0f); }, 3, {{&_toCannonBall, PBT_BLEND, 0, 10}}},
    {"lava", Particles_LavaTrail, 2, {{&_toLavaTrailSmoke, PBT_BLEND, 31, 0}}},
    {"lava bomb", [](CEntity *pen) { Particles_LavaBombTrail(pen, 1.0f); }, 2, {{&_toLavaBombTrailSmoke, PBT_BLEND, 15, 0}}},
    {"beast debris", [](CEntity *pen) { Particles_BeastProjectileDebrisTrail(pen, 0.2f); }, 2,
     {{&_toBeastDebrisTrailTexture, PBT_BLEND, 7, 0}}},
    {"rocket", [](CEntity *pen) { Particles_RocketTrail(pen, 1.0f); }, 3,
     {{&_toRocketTrail, PBT_ADD, 14 * 3, 0}, {&_toVerticalGradient, PBT_ADD, 0, 14}}},
  };
}

// Drawn at tick 0 the ring is made empty; a trail prepares its batches but draws nothing in them
// until the ring holds the positions the trail needs, and with a full ring fills them.
TEST_F(TrailTest, RingTrailsDrawOnceTheRingHoldsWhatTheyNeed)
{
  for (const RingTrail &rt : RingTrails()) {
    CTrailMover *pen = Mover(At(0), FLOAT3D(1, 0, 0));
    for (INDEX ct = 0; ct <= 3; ct++) {
      ParticleRecorder rec;
      ViewAtTick(rec);
      rt.draw(pen);
      const std::string strCase = std::string(rt.strName) + " with " + std::to_string(ct) + " positions";
      EXPECT_EQ(pen->en_plpLastPositions->lp_ctUsed, ct) << strCase;
      EXPECT_EQ(Particles(rec).empty(), ct < rt.ctNeeded) << strCase;
      EXPECT_EQ(rec.Batches().size(), rt.ashFull.size()) << strCase;
      for (const ParticleBatch &bat : rec.Batches()) {
        EXPECT_TRUE(bat.bFlushed) << strCase;
      }
      Tick();
    }
    Ticks(40);
    ParticleRecorder rec;
    ViewAtTick(rec);
    rt.draw(pen);
    ExpectShapes(rec, rt.ashFull, std::string(rt.strName) + " with a full ring");
    pen->Destroy();
  }
}

// A projectile that stands fills its ring with one position: nothing moved, so no smoke.
TEST_F(TrailTest, AStandingProjectileLeavesNoRocketOrLavaBombTrail)
{
  CTrailMover *penRocket = Mover(At(3), FLOAT3D(0, 0, 0));
  CTrailMover *penBomb = Mover(At(3), FLOAT3D(0, 0, 0));
  Particles_RocketTrail_Prepare(penRocket);
  Particles_LavaBombTrail_Prepare(penBomb);
  Ticks(20);
  ParticleRecorder rec;
  ViewAtTick(rec);
  Particles_RocketTrail(penRocket, 1.0f);
  ExpectShapes(rec, {{&_toRocketTrail, PBT_ADD, 0, 0}, {&_toVerticalGradient, PBT_ADD, 0, 0}}, "rocket");
  ParticleRecorder recBomb;
  ViewAtTick(recBomb);
  Particles_LavaBombTrail(penBomb, 4.0f);
  ExpectShapes(recBomb, {{&_toLavaBombTrailSmoke, PBT_BLEND, 0, 0}}, "lava bomb");
}

// Exact particles of full rings of a mover at 20 after 20 ticks.
TEST_F(TrailTest, FullRings)
{
  const INDEX N = 20;
  CTrailMover *penFirecracker = Mover(At(0), FLOAT3D(1, 0, 0));
  CTrailMover *penBomb = Mover(At(0), FLOAT3D(1, 0, 0));
  CTrailMover *penCannon = Mover(At(0), FLOAT3D(1, 0, 0));
  CTrailMover *penRomboid = Mover(At(0), FLOAT3D(1, 0, 0));
  CTrailMover *penRocket = Mover(At(0), FLOAT3D(1, 0, 0));
  Particles_FirecrackerTrail_Prepare(penFirecracker);
  Particles_BombTrail_Prepare(penBomb);
  Particles_CannonBall_Prepare(penCannon);
  Particles_RocketTrail_Prepare(penRocket);
  penRomboid->GetLastPositions(16);
  Ticks(N);

  {
    // the oldest step is the first square, of size 0: (64 - 4 * 16 + 0 + 0) / 512, grey 0
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_FirecrackerTrail(penFirecracker);
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 60u);
    EXPECT_EQ(ar[0].r_vPos, At(N - 15));
    EXPECT_EQ(ar[0].r_fSize, 0.0f);
    EXPECT_EQ(ar[0].r_col, 0x000000FFu);
    EXPECT_FLOAT_EQ(ar[59].r_fSize, AsRecorded((64 - 4 * 16 + 4 * 14 + 3) / 512.0f));
  }
  {
    // four squares at the oldest position, the smallest and faintest, and none at P(0)
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_BombTrail(penBomb);
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 28u);
    for (INDEX j = 0; j < 4; j++) {
      EXPECT_EQ(ar[j].r_vPos, At(N - 7)) << j;
      EXPECT_FLOAT_EQ(ar[j].r_fSize, 0.05f / 8.0f) << j;
      EXPECT_EQ(ar[j].r_col, 0x1F1F1F1Fu) << j;   // 255 - 32 * 7
    }
    for (const Recorded &r : ar) {
      EXPECT_NE(r.r_vPos, At(N));
    }
    EXPECT_EQ(ar[27].r_vPos, At(N - 1) + (At(N - 1) - At(N - 2)) * -0.25f);   // the last step of the last segment
  }
  {
    // at a speed ratio of 1.5 only the low byte of the brightness remains
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_CannonBall(penCannon, 1.5f);
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 10u);
    for (INDEX i = 2; i < 12; i++) {
      const Recorded &r = ar[i - 2];
      const UBYTE ub = (UBYTE)((INDEX)((255 - 256 * i / 12) * 1.5f) % 256);
      EXPECT_EQ(r.r_col, ub * 0x01010101u) << i;
      EXPECT_EQ(r.r_vPos, At(N - i)) << i;
      EXPECT_EQ(r.r_vPos2, At(N - i + 1)) << i;
      EXPECT_FLOAT_EQ(r.r_fSize, 0.04f * (13 - i)) << i;
    }
    EXPECT_EQ(ar[0].r_col, 0x3F3F3F3Fu);   // int(213 * 1.5) = 319, wrapped to 63
  }
  {
    // c = (255 * 15) >> 4 = 239: red and blue 239, green and alpha 16
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_RomboidTrail(penRomboid);
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 16u);
    EXPECT_EQ(ar[15].r_col, 0xEF10EF10u);
    EXPECT_FLOAT_EQ(ar[15].r_fSize, 1 / 32.0f + 0.1f);
    EXPECT_EQ(ar[0].r_col, 0x00FF00FFu);
  }
  {
    // the first smoke step is the smallest and opaque; the streaks widen along the trail
    ParticleRecorder rec;
    ViewAtTick(rec);
    Particles_RocketTrail(penRocket, 8.0f);
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 14u * 3 + 14);
    EXPECT_EQ(ar[0].r_vPos, At(N - 1));
    EXPECT_FLOAT_EQ(ar[0].r_fSize, 0.25f);
    EXPECT_EQ(ar[0].r_col & 0xFF, 0xFFu);
    for (INDEX i = 2; i < 16; i++) {
      const Recorded &r = ar[42 + i - 2];
      EXPECT_FLOAT_EQ(r.r_fSize, 0.01f * i * 8.0f + 0.005f) << i;
      EXPECT_EQ(r.r_col, (255 - (256 * i / 16) % 256) * 0x01010101u) << i;
    }
  }
}

// Their colours have alpha 0; the trails draw them at 255.
TEST_F(TrailTest, ColouredStarsAndWhiteLinesAreOpaque)
{
  CTrailMover *penStars = Mover(At(0), FLOAT3D(1, 0, 0));
  CTrailMover *penLine = Mover(At(0), FLOAT3D(1, 0, 0));
  penStars->GetLastPositions(16);
  penLine->GetLastPositions(8);
  Ticks(10);
  ParticleRecorder rec;
  ViewAtTick(rec);
  Particles_ColoredStarsTrail(penStars);
  Particles_WhiteLineTrail(penLine);
  const std::vector<Recorded> ar = Particles(rec);
  ASSERT_EQ(ar.size(), 10u + 7u);
  for (const Recorded &r : ar) {
    EXPECT_EQ(r.r_col & 0xFF, 0xFFu);
  }
  EXPECT_EQ(rec.Batches()[1].strTexturePart, "1 1 256 256");
  EXPECT_EQ(ar[10].r_col, LerpColor(0xFFFF0000, 0x7F000000, 1 / 8.0f) | 0xFF);
}

TEST_F(TrailTest, PreparersMakeRingsOfTheirSizesAndTheFirstSizeStays)
{
  const struct {
    CLastPositions *(*pfnPrepare)(CEntity *);
    INDEX ctSlots;
  } aCases[] = {
    {Particles_BombTrail_Prepare, 8},          {Particles_FirecrackerTrail_Prepare, 16},
    {Particles_Fireball01Trail_Prepare, 8},    {Particles_GrenadeTrail_Prepare, 16},
    {Particles_CannonBall_Prepare, 12},        {Particles_LavaTrail_Prepare, 32},
    {Particles_LavaBombTrail_Prepare, 16},     {Particles_BeastProjectileDebrisTrail_Prepare, 8},
    {Particles_BeastProjectileTrail_Prepare, 32}, {Particles_BeastBigProjectileTrail_Prepare, 32},
    {Particles_RocketTrail_Prepare, 16},       {Particles_RunningDust_Prepare, 60},
  };
  for (const auto &c : aCases) {
    CLastPositions *plp = c.pfnPrepare(Probe());
    EXPECT_EQ(plp->lp_ctPositions, c.ctSlots);
    EXPECT_EQ(plp->lp_ctUsed, 0);
  }
  CEntity *pen = Probe();
  Particles_BombTrail_Prepare(pen);
  EXPECT_EQ(Particles_RocketTrail_Prepare(pen)->lp_ctPositions, 8);
}

// Sparks from the tables around the lerped placement: count particles (at most the tables'
// 1024), squares of size 0.5 up to age 0.4 and lines after.
TEST_F(TrailTest, PlacementTrailsDrawTheirCountSquaresWhileYoungAndLinesAfter)
{
  const struct {
    const char *strName;
    std::function<void(CEntity *, INDEX)> draw;
    CTextureObject *pto;
    FLOAT fLineWidth;     // before the big one's thinning
  } aTrails[] = {
    {"beast", [](CEntity *pen, INDEX ct) { Particles_BeastProjectileTrail(pen, 2.0f, 0.25f, ct); },
     &_toBeastProjectileTrailTexture, 0.4f},
    {"big beast", [](CEntity *pen, INDEX ct) { Particles_BeastBigProjectileTrail(pen, 4.0f, 0.25f, 0.0f, ct); },
     &_toBeastBigProjectileTrailTexture, 0.6f},
  };
  const FLOAT tmNow = 7.3f;
  for (const auto &trail : aTrails) {
    CEntity *pen = Probe(CPlacement3D(FLOAT3D(5, 1, 2), ANGLE3D(90, 0, 0)));
    for (const INDEX ct : {0, 48, 5000}) {
      const std::string strCase = std::string(trail.strName) + " of " + std::to_string(ct);
      ParticleRecorder rec;
      ViewAt(rec, tmNow);
      trail.draw(pen, ct);
      if (ct == 0) {
        ExpectShapes(rec, {{trail.pto, PBT_BLEND, 0, 0}}, strCase);
        continue;
      }
      const std::vector<Recorded> ar = Particles(rec);
      ASSERT_EQ((INDEX)ar.size(), std::min(ct, (INDEX)1024)) << strCase;
      EXPECT_EQ(rec.Batches()[0].pto, trail.pto) << strCase;
      EXPECT_EQ(rec.Batches()[0].strTexturePart, "512 2048 0 0") << strCase;
      for (INDEX n = 0; n < (INDEX)ar.size(); n++) {
        const FLOAT t = ParticleFrac((afTimeOffsets[n] + tmNow) / 0.6f);
        ASSERT_EQ(ar[n].r_bSquare, t <= 0.4f) << strCase << ", particle " << n << " at age " << t;
        const FLOAT fWidth = trail.fLineWidth == 0.6f && t > 0.6f ? (1.0f - t) * 2.5f * 0.6f : trail.fLineWidth;
        EXPECT_FLOAT_EQ(ar[n].r_fSize, ar[n].r_bSquare ? 0.5f : AsRecorded(fWidth)) << strCase << ", particle " << n;
      }
    }
  }
}

// A square of the small trail where the sums can be followed: heading 90 turns the forward
// axis to -x, the right axis to -z.
TEST_F(TrailTest, PlacementTrailPosition)
{
  CEntity *pen = Probe(CPlacement3D(FLOAT3D(5, 1, 2), ANGLE3D(90, 0, 0)));
  INDEX n = 0;
  FLOAT tmNow = 3.0f;
  while (ParticleFrac((afTimeOffsets[n] + tmNow) / 0.6f) > 0.4f) {
    n++;
  }
  ParticleRecorder rec;
  ViewAt(rec, tmNow);
  Particles_BeastProjectileTrail(pen, 2.0f, 0.25f, n + 1);
  const Recorded r = Particles(rec)[n];
  const FLOAT t = ParticleFrac((afTimeOffsets[n] + tmNow) / 0.6f);
  const FLOAT3D &s = afStarsPositions[n];
  const FLOAT fForward = 0.25f + (2 * s(2) + 2) * 1.2f * t - 10 * t * t;
  const FLOAT3D vExpected(5 - fForward, 1 + s(3) * t * 2 * 1.5f, 2 - s(1) * t * 2 * 1.5f);
  for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
    EXPECT_NEAR(r.r_vPos(iAxis), vExpected(iAxis), 1e-4f) << iAxis;
  }
  EXPECT_NEAR(r.r_fAngle, 360.0f * t, 1e-3f);
  EXPECT_EQ(r.r_col, ParticleGradient(_toBeastProjectileTrailGradient, (INDEX)std::lround(t * 8192.0f)));
}

}  // namespace
