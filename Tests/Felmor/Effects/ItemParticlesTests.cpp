// The sparkle of items and particle holders as the particle recorder sees it: what each drawer
// draws at which distance, its trails thinned with the mip factor, its fading, and the counts
// that level files give it.

#include "ParticleTestSupport.h"

#include "../../Engine/Graphics/TestFont.h"

#include <Engine/Math/Functions.h>
#include <Felmor/World/Global.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <map>

using namespace felmortest;

namespace {

// The particle module loaded as the world base loads it, and an entity standing at (1, 2, 3)
// turned a quarter round, so that its axes are not the world's.
class ItemParticlesTest : public DrawerTest {
protected:
  CEntity *m_pen = nullptr;

  void SetUp(void) override
  {
    DrawerTest::SetUp();
    m_pen = Probe(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(90, 0, 0)));
  }
  // In place of the waterfall gradient, one whose texel u holds u in its red and green, so that
  // a colour tells where it was read: 0xRRGGBBAA with red u & 255, green u >> 8, blue 0x55,
  // alpha 255 (the pixels are 0xAABBGGRR words).
  void BindTellingGradient(void)
  {
    const CTFileName fnm = CTString(CTFileName::convertFromWin32("Models\\Effects\\Heatmaps\\Telling.tex"));
    static bool bWritten = false;
    if (!bWritten) {
      std::filesystem::create_directories(InstallDir() + "Models/Effects/Heatmaps");
      fonttest::WriteTexture(fnm, 1024, 1, [](INDEX u, INDEX) { return (ULONG)(0xFF550000UL | u); });
      bWritten = true;
    }
    _toWaterfallGradient.SetData_t(fnm);
    _toWaterfallGradient.GetData()->Force(TEX_STATIC | TEX_CONSTANT);
  }
};

// Each drawer with one holder's worth of settings; the texture Star01 unless a case says otherwise.
const std::map<std::string, std::function<void(CEntity *, INDEX)>> _mapDrawers = {
  {"stardust", [](CEntity *pen, INDEX ct) { Particles_Stardust(pen, 1.0f, 0.5f, PT_STAR01, ct); }},
  {"rising", [](CEntity *pen, INDEX ct) { Particles_Rising(pen, 0.0f, 100.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.1f, PT_STAR01, ct); }},
  {"spiral", [](CEntity *pen, INDEX ct) { Particles_Spiral(pen, 1.0f, 0.5f, PT_STAR01, ct); }},
  {"emanate", [](CEntity *pen, INDEX ct) { Particles_Emanate(pen, 1.0f, 0.5f, PT_STAR01, ct, 10.0f); }},
  {"foam", [](CEntity *pen, INDEX ct) { Particles_WaterfallFoam(pen, 2.0f, 0.0f, 2.0f, 0.2f, 1.0f, 1.0f, 2.0f, ct); }},
  {"emanate plane",
   [](CEntity *pen, INDEX ct) { Particles_EmanatePlane(pen, 2.0f, 1.0f, 2.0f, 0.1f, 0.5f, 1.0f, PT_STAR01, ct, 10.0f); }},
  {"fountain", [](CEntity *pen, INDEX ct) { Particles_Fountain(pen, 1.0f, 0.5f, PT_STAR01, ct); }},
  {"atomic", [](CEntity *pen, INDEX ct) { Particles_Atomic(pen, 1.0f, 0.5f, PT_STAR01, ct); }},
  {"indicator", [](CEntity *pen, INDEX ct) { Particles_PowerUpIndicator(pen, PT_STAR01, 0.1f, 1.0f, 0.5f, ct, 32); }},
};

// Whether each drawer draws at a mip factor, given particles; drawn ones end their one batch.
TEST_F(ItemParticlesTest, DistantItemsDrawNothing)
{
  const struct {
    FLOAT fMip;
    std::vector<std::string> astrDrawn;
  } aCases[] = {
    {5.0f, {"atomic", "emanate", "emanate plane", "foam", "fountain", "indicator", "rising", "spiral", "stardust"}},
    {7.0f, {"atomic", "emanate", "emanate plane", "foam", "fountain", "indicator", "rising", "spiral", "stardust"}},
    {8.0f, {"emanate", "emanate plane", "foam", "fountain"}},
    {10.5f, {"foam", "fountain"}},
  };
  for (const auto &c : aCases) {
    std::vector<std::string> astrDrawn;
    for (const auto &drawer : _mapDrawers) {
      ParticleRecorder rec;
      rec.SetView(c.fMip, NULL, 0, 20.0f, 0.5f);
      drawer.second(m_pen, 64);
      if (!rec.Batches().empty()) {
        astrDrawn.push_back(drawer.first);
        ASSERT_EQ(rec.Batches().size(), 1u) << drawer.first;
        EXPECT_TRUE(rec.Batches()[0].bFlushed) << drawer.first;
        EXPECT_FALSE(rec.Batches()[0].astrParticles.empty()) << drawer.first << " at " << c.fMip;
      }
    }
    EXPECT_EQ(astrDrawn, c.astrDrawn) << "mip " << c.fMip;
  }
}

// No particles: the texture is prepared and the batch ended empty; no texture: nothing at all.
TEST_F(ItemParticlesTest, NoParticlesOrNoTexture)
{
  for (const auto &drawer : _mapDrawers) {
    ParticleRecorder rec;
    rec.SetView(1.0f, NULL, 0, 20.0f, 0.0f);
    drawer.second(m_pen, 0);
    ASSERT_EQ(rec.Batches().size(), 1u) << drawer.first;
    EXPECT_TRUE(rec.Batches()[0].astrParticles.empty()) << drawer.first;
    EXPECT_TRUE(rec.Batches()[0].bFlushed) << drawer.first;
  }
  ParticleRecorder rec;
  rec.SetView(1.0f, NULL, 0, 20.0f, 0.0f);
  Particles_Stardust(m_pen, 1.0f, 0.5f, (ParticleTexture)16, 64);
  Particles_Atomic(m_pen, 1.0f, 0.5f, (ParticleTexture)0, 3);
  Particles_Fountain(m_pen, 1.0f, 0.5f, (ParticleTexture)-1, 3);
  EXPECT_TRUE(rec.Batches().empty());
  // the foam's life and the emanate plane's period divide its times: no foam of no life or less,
  // no plane of no period
  for (const FLOAT f : {0.0f, -1.0f}) {
    Particles_WaterfallFoam(m_pen, 2.0f, 0.0f, 2.0f, 0.2f, 1.0f, 1.0f, f, 64);
  }
  Particles_EmanatePlane(m_pen, 2.0f, 1.0f, 2.0f, 0.1f, 0.5f, 0.0f, PT_STAR01, 64, 10.0f);
  EXPECT_TRUE(rec.Batches().empty());
}

// Trails keep their length: at mip 7 fewer points, further apart. An orbit's points lie on the
// circle of the entity's up and back axes (one orbit, so it is not tilted), so their angle
// around it tells how far apart they are.
TEST_F(ItemParticlesTest, TrailsThinWithDistance)
{
  const struct {
    FLOAT fMip;
    size_t ctSpiralPoints, ctAtomicPoints;
    FLOAT fAtomicStep;
    COLOR colTail;   // 255 / ctAtomicPoints, as red and green / 8, blue / 4
  } aCases[] = {
    {-2.0f, 10, 32, 0.075f, 0x000001FF},
    {5.0f, 10, 32, 0.075f, 0x000001FF},
    {6.0f, 7, 22, 0.075f / 0.7f, 0x010102FF},
    {7.0f, 4, 12, 0.075f / 0.4f, 0x020205FF},
  };
  const FLOATmatrix3D &m = m_pen->GetRotationMatrix();
  const FLOAT3D vUp = m.GetColumn(2), vBack = m.GetColumn(3);
  const FLOAT3D vCentre = FLOAT3D(1.0f, 2.0f, 3.0f) + vUp * 0.5f;
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    rec.SetView(c.fMip, NULL, 0, 20.0f, 0.0f);
    Particles_Spiral(m_pen, 1.0f, 0.5f, PT_STAR01, 5);
    Particles_Atomic(m_pen, 2.0f, 0.5f, PT_STAR01, 1);
    ASSERT_EQ(rec.Batches().size(), 2u);
    EXPECT_EQ(rec.Batches()[0].astrParticles.size(), 5 * c.ctSpiralPoints) << c.fMip;
    const std::vector<Recorded> asq = Particles(rec.Batches()[1]);
    ASSERT_EQ(asq.size(), c.ctAtomicPoints) << c.fMip;
    auto angle = [&](const Recorded &sq) {
      const FLOAT3D v = sq.r_vPos - vCentre;
      return std::atan2(v % vBack, v % vUp);
    };
    for (size_t j = 1; j < asq.size(); j++) {
      EXPECT_NEAR(std::remainder(angle(asq[j - 1]) - angle(asq[j]), 2 * PARTICLE_PI), c.fAtomicStep, 2e-4f)
          << c.fMip << " point " << j;
    }
    // the head of the trail bright, its tail dark
    EXPECT_EQ(asq.front().r_col, 0x1F1F3FFFu) << c.fMip;
    EXPECT_EQ(asq.back().r_col, c.colTail) << c.fMip;
  }
}

// The emanating effects fade over the last tenth before their disappear factor; both are dark up
// close and at the factor.
TEST_F(ItemParticlesTest, EmanatingFadesWithDistance)
{
  auto colours = [&](FLOAT fMip) {
    ParticleRecorder rec;
    rec.SetView(fMip, NULL, 0, 20.0f, 0.0f);
    Particles_Emanate(m_pen, 1.0f, 0.5f, PT_STAR01, 256, 10.0f);
    Particles_EmanatePlane(m_pen, 2.0f, 1.0f, 2.0f, 0.1f, 0.5f, 1.0f, PT_STAR01, 256, 10.0f);
    std::vector<COLOR> acol;
    for (const ParticleBatch &bat : rec.Batches()) {
      for (const Recorded &sq : Particles(bat)) {
        acol.push_back(sq.r_col);
      }
    }
    return acol;
  };
  const std::vector<COLOR> acolFull = colours(5.0f);
  ASSERT_FALSE(acolFull.empty());
  EXPECT_EQ(colours(8.0f), acolFull);
  EXPECT_EQ(colours(9.0f), acolFull);
  INDEX ctLit = 0;
  for (const FLOAT fMip : {0.0f, -1.0f, 10.0f}) {
    for (const COLOR col : colours(fMip)) {
      EXPECT_EQ(col & 0xFFFFFF00, 0u) << fMip;
    }
  }
  // halfway through the fade, half as bright
  const std::vector<COLOR> acolHalf = colours(9.5f);
  ASSERT_EQ(acolHalf.size(), acolFull.size());
  for (size_t i = 0; i < acolFull.size(); i++) {
    const INDEX iFull = acolFull[i] >> 24, iHalf = acolHalf[i] >> 24;
    EXPECT_NEAR(iHalf, iFull / 2, 1) << i;
    ctLit += iFull > 0;
  }
  EXPECT_GT(ctLit, 0);
  EXPECT_TRUE(colours(10.01f).empty());
}

// A rising holder fades in over 5 s from its start time and out over 5 s from its stop time.
TEST_F(ItemParticlesTest, RisingFadesInAndOut)
{
  const struct {
    FLOAT tmNow;
    FLOAT fSize;
    COLOR colAlpha;
  } aCases[] = {
    {9.0f, 0.0f, 0x00},      // before the start
    {12.5f, 0.05f, 0x7F},    // half faded in
    {20.0f, 0.1f, 0xFF},
    {32.5f, 0.05f, 0x7F},    // half faded out
    {35.5f, 0.0f, 0x00},     // more than 5 s after the stop
  };
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    rec.SetView(1.0f, NULL, 0, c.tmNow, 0.0f);
    Particles_Rising(m_pen, 10.0f, 30.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.1f, PT_STAR01, 256);
    ASSERT_EQ(rec.Batches().size(), 1u);
    const std::vector<Recorded> asq = Particles(rec.Batches()[0]);
    ASSERT_FALSE(asq.empty()) << c.tmNow;
    for (const Recorded &sq : asq) {
      EXPECT_NEAR(sq.r_fSize, c.fSize, 1e-6f) << c.tmNow;
      EXPECT_EQ(sq.r_col & 0xFF, c.colAlpha) << c.tmNow;
    }
  }
}

// The tables hold 1024 entries: more particles than that draw as 1024, and the foam, which also
// reads entries 2i and 3i, reads them wrapped. Its particle 999 takes its life from entry
// 1998 - 1024 and its turning from 2997 - 2048.
TEST_F(ItemParticlesTest, CountsStayWithinTheTables)
{
  ParticleRecorder rec;
  rec.SetView(1.0f, NULL, 0, 21.0f, 0.0f);
  Particles_Stardust(m_pen, 1.0f, 0.5f, PT_STAR01, 2000);
  Particles_Stardust(m_pen, 1.0f, 0.5f, PT_STAR01, 1024);
  Particles_Spiral(m_pen, 1.0f, 0.5f, PT_STAR01, 5000);
  const FLOAT fLife = 2.0f;
  Particles_WaterfallFoam(m_pen, 2.0f, 0.0f, 2.0f, 0.2f, 1.0f, 1.0f, fLife, 1000);
  ASSERT_EQ(rec.Batches().size(), 4u);
  EXPECT_EQ(rec.Batches()[0].astrParticles, rec.Batches()[1].astrParticles);
  EXPECT_EQ(rec.Batches()[2].astrParticles.size(), 10240u);
  const std::vector<Recorded> asqFoam = Particles(rec.Batches()[3]);
  ASSERT_EQ(asqFoam.size(), 1000u);
  const FLOAT t = std::fmod((afTimeOffsets[999] * fLife + 21.0f) / ((afStarsPositions[974](1) * 0.25f + 1.0f) * fLife), 1.0f);
  EXPECT_NEAR(asqFoam[999].r_fAngle, t * afStarsPositions[949](2) * 300.0f, 1e-2f);
  EXPECT_NEAR(asqFoam[999].r_fSize, (afStarsPositions[999](2) * 0.25f + 1.0f) * 0.2f, 1e-6f);
}

// The fountain's drops take their colour from the waterfall gradient at 2048 times their ratio
// and their alpha from that ratio, so the two agree (the texel column wraps at the gradient's
// width, 1024 here).
TEST_F(ItemParticlesTest, FountainColoursComeFromTheGradient)
{
  BindTellingGradient();
  ParticleRecorder rec;
  rec.SetView(1.0f, NULL, 0, 20.0f, 0.0f);
  Particles_Fountain(m_pen, 1.0f, 0.5f, PT_WATER01, 100);
  ASSERT_EQ(rec.Batches().size(), 1u);
  EXPECT_EQ(rec.Batches()[0].pto, &_toBoubble03);
  const std::vector<Recorded> asq = Particles(rec.Batches()[0]);
  ASSERT_EQ(asq.size(), 300u);
  for (const Recorded &sq : asq) {
    const DOUBLE dRatio = (sq.r_col & 0xFF) / 255.0;
    const INDEX u = (INDEX)(sq.r_col >> 24) | (INDEX)((sq.r_col >> 16) & 0xFF) << 8;
    EXPECT_LE(std::fabs(std::remainder(u - dRatio * 2048.0, 1024.0)), 5.0) << std::hex << sq.r_col;
    EXPECT_EQ(sq.r_col & 0xFF00, 0x5500u);
    EXPECT_EQ(sq.r_fSize, 0.05f);
  }
}

}  // namespace
