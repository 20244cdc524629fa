// The viewer's own particles as the particle recorder sees them (R3): the chain of environment
// particles holders from the world settings controller, the rain and the snow with and without a
// height map, the growth and its caches, and the flamethrower queue.

#include "ParticleTestSupport.h"

#include "../../Engine/Graphics/TestFont.h"

#include <Engine/Base/Timer.h>
#include <Felmor/Player/PlayerSettings.h>
#include <Felmor/World/EnvironmentParticlesHolder.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <set>

using namespace felmortest;

namespace {

ULONG HolderID(INDEX n)
{
  return (237UL << 8) + n;
}
const ULONG VIEWER_CONTROLLER = 0xD302, WSC_HOLDER = 0x25D1C;
const INDEX PORT = 7;

// A map texture "Textures/Weather/<name>.tex" of texels 0xRRGGBBAA from the function.
CTFileName WriteMap(const std::string &strName, INDEX pixWidth, INDEX pixHeight,
                    const std::function<COLOR(INDEX, INDEX)> &funTexel)
{
  std::filesystem::create_directories(InstallDir() + "Textures/Weather");
  const CTFileName fnm = CTString(("Textures/Weather/" + strName + ".tex").c_str());
  fonttest::WriteTexture(fnm, pixWidth, pixHeight, [&](INDEX u, INDEX v) { return (ULONG)__builtin_bswap32(funTexel(u, v)); });
  return fnm;
}

// A recorded growth plant: both quads of one, its centre, half size and colour.
struct Plant {
  FLOAT3D vPos;
  FLOAT fSize;
  COLOR col;
};
std::vector<Plant> Plants(const ParticleBatch &bat)
{
  std::vector<Plant> aPlants;
  EXPECT_EQ(bat.astrParticles.size() % 2, 0u);
  for (size_t i = 0; i + 1 < bat.astrParticles.size(); i += 2) {
    FLOAT3D av[4];
    COLOR col;
    EXPECT_EQ(sscanf(bat.astrParticles[i].c_str(), "quad (%g,%g,%g) (%g,%g,%g) (%g,%g,%g) (%g,%g,%g) 0x%X", &av[0](1),
                     &av[0](2), &av[0](3), &av[1](1), &av[1](2), &av[1](3), &av[2](1), &av[2](2), &av[2](3), &av[3](1),
                     &av[3](2), &av[3](3), &col), 13)
        << bat.astrParticles[i];
    const FLOAT fSize = (av[2](1) - av[0](1)) / 2.0f;
    aPlants.push_back({FLOAT3D(av[0](1) + fSize, av[0](2) - fSize, av[0](3)), fSize, col});
  }
  return aPlants;
}

class WeatherTest : public DrawerTest {
protected:
  CEntity *m_penController = nullptr;
  CProbe *m_penViewer = nullptr;

  void SetUp(void) override
  {
    DrawerTest::SetUp();
    WriteEditorModel("ModelsMP\\Editor\\EnvironmentParticlesHolder.mdl");
    WriteTexture("ModelsMP\\Editor\\EnvironmentParticlesHolder.tex");
    WriteTexture("Textures\\Weather\\Atlas.tex");
    m_penController = StartController();
    m_penViewer = Probe();
    gfx_fEnvParticlesDensity = 1.0f;
    gfx_fEnvParticlesRange = 1.0f;
    prPlayerProjection.pr_plViewer = CPlacement3D(FLOAT3D(0.2f, 2.0f, 0.3f), ANGLE3D(0, 0, 0));
  }
  void TearDown(void) override
  {
    gfx_fEnvParticlesDensity = 1.0f;
    gfx_fEnvParticlesRange = 1.0f;
    DrawerTest::TearDown();
  }
  // A started holder of that type, its weather on since 100 s, with the box (-50, 0, -50) to (50, 10, 50).
  CEnvironmentParticlesHolder *Holder(INDEX iType, const CTFileName &fnmMap = CTString(""),
                                      const std::function<void(CEntity *)> &funSet = nullptr)
  {
    CEntity *pen = Create("EnvironmentParticlesHolder");
    Property<INDEX>(pen, HolderID(4)) = iType;
    Property<CTFileName>(pen, HolderID(2)) = fnmMap;
    Property<CTFileName>(pen, HolderID(40)) = CTString("Textures/Weather/Atlas.tex");
    Property<FLOATaabbox3D>(pen, HolderID(3)) = FLOATaabbox3D(FLOAT3D(-50, 0, -50), FLOAT3D(50, 10, 50));
    if (funSet) {
      funSet(pen);
    }
    pen->Initialize(EVoid());
    CEnvironmentParticlesHolder *peph = (CEnvironmentParticlesHolder *)pen;
    peph->m_tmRainStart = peph->m_tmSnowStart = 100.0f;
    peph->m_tmRainEnd = peph->m_tmSnowEnd = 1000000.0f;
    return peph;
  }
  void First(CEntity *penHolder)
  {
    Property<CEntityPointer>(m_penController, WSC_HOLDER) = penHolder;
  }
  // the viewer's pass at game time t (lerp 0)
  void View(ParticleRecorder &rec, FLOAT t, ULONG ulPort = PORT)
  {
    rec.SetView(0.0f, m_penViewer, ulPort, t, 0.0f);
    Particles_ViewerLocal(m_penViewer);
  }
  std::vector<CGrowthCache *> Caches(CEnvironmentParticlesHolder *peph)
  {
    std::vector<CGrowthCache *> apgc;
    FOREACHINLIST(CGrowthCache, gc_lnInHolder, peph->m_lhCache, itgc) {
      apgc.push_back(itgc);
    }
    return apgc;
  }
};

// Without a chain that starts at a controller of exactly its class, only the flamethrower queue
// is drawn, the first 1024 of its records, and it is emptied.
TEST_F(WeatherTest, WithoutAChainOnlyTheFlameQueue)
{
  const struct {
    const char *strCase;
    std::function<void()> funBreak;
  } aCases[] = {
    {"no background viewer", [this] { m_wo.SetBackgroundViewer(NULL); }},
    {"no controller", [this] { Property<CEntityPointer>(m_wo.GetBackgroundViewer(), VIEWER_CONTROLLER) = NULL; }},
    {"a controller of another class",
     [this] { Property<CEntityPointer>(m_wo.GetBackgroundViewer(), VIEWER_CONTROLLER) = Probe(); }},
    {"no holder", [this] { First(NULL); }},
    {"a holder of another class", [this] { First(Probe()); }},
  };
  for (const auto &c : aCases) {
    m_wo.Clear();
    m_penController = StartController();
    m_penViewer = Probe();
    First(Holder(EPHT_RAIN));
    c.funBreak();
    for (INDEX i = 0; i < MAX_FLAMETHROWER_PARTICLES; i++) {
      _aftprdFlame[i] = {i & 3, i >> 8, FLOAT3D(i, 0, 0), 0.5f, 10.0f, 0xFF8000FF};
    }
    _ctFlameThrowerParticles = 1500;
    ParticleRecorder rec;
    View(rec, 105.0f);
    ExpectShapes(rec, {{&_toFlamethrowerTrail02, PBT_ADDITIVE_ALPHA, 1024, 0}}, c.strCase);
    EXPECT_EQ(_ctFlameThrowerParticles, 0) << c.strCase;
    const std::vector<Recorded> ar = Particles(rec);
    ASSERT_EQ(ar.size(), 1024u);
    EXPECT_EQ(ar[1023].r_vPos, FLOAT3D(1023, 0, 0));
    EXPECT_EQ(rec.TexturePart(), "256 256 3 3");
    // an empty queue draws nothing
    ParticleRecorder recEmpty;
    View(recEmpty, 105.0f);
    EXPECT_TRUE(recEmpty.Batches().empty()) << c.strCase;
  }
}

// Rain and snow without a map: the whole grid, at the factor's alpha; a factor of 0 prepares
// nothing at all.
TEST_F(WeatherTest, RainAndSnowWithoutAMap)
{
  m_penViewer->SetPlacement(CPlacement3D(FLOAT3D(3, 4, 5), ANGLE3D(0, 0, 0)));
  First(Holder(EPHT_RAIN));
  ParticleRecorder rec;
  View(rec, 105.0f);
  ExpectShapes(rec, {{&_toRaindrop, PBT_ALPHA_BLEND, 0, 1024}}, "rain");
  EXPECT_EQ(rec.Batches()[0].strTexturePart, "512 4096 0 0");
  for (const Recorded &r : Particles(rec)) {
    EXPECT_EQ(r.r_fSize, AsRecorded(0.0125f));
    EXPECT_EQ(r.r_col & 0xFF, 127u);
    EXPECT_NEAR(r.r_vPos(2) - r.r_vPos2(2), 1.75f + afStarsPositions[0](2), 1e-4f);
    // from 16 units over the viewer's height in cells of 1.25 down to it
    EXPECT_GT(r.r_vPos(2), 3.75f - 1e-4f);
    EXPECT_LE(r.r_vPos(2), 19.75f + 1e-4f);
  }

  First(Holder(EPHT_SNOW));
  ParticleRecorder recSnow;
  View(recSnow, 105.0f);
  ExpectShapes(recSnow, {{&_toSnowdrop, PBT_ALPHA_BLEND, 3072, 0}}, "snow");
  EXPECT_EQ(recSnow.Batches()[0].strTexturePart, "512 512 0 0");
  for (const Recorded &r : Particles(recSnow)) {
    EXPECT_EQ(r.r_col, 0xFFFFFF7Fu);
    EXPECT_EQ(r.r_fSize, AsRecorded(0.2f + 0.1f * afStarsPositions[0](2)));
  }

  for (INDEX iType : {EPHT_RAIN, EPHT_SNOW}) {
    CEnvironmentParticlesHolder *peph = Holder(iType);
    peph->m_tmRainStart = peph->m_tmSnowStart = 99999.0f;
    First(peph);
    ParticleRecorder recOff;
    View(recOff, 105.0f);
    const std::vector<std::string> astrCalls = recOff.Calls();
    EXPECT_EQ(std::count(astrCalls.begin(), astrCalls.end(), "Particle_PrepareTexture"), 0) << iType;
  }
}

// The chain: each holder once, a link of another class ends it.
TEST_F(WeatherTest, TheChainOfHolders)
{
  CEnvironmentParticlesHolder *pephA = Holder(EPHT_RAIN);
  CEnvironmentParticlesHolder *pephB = Holder(EPHT_SNOW);
  pephA->m_penNextHolder = pephB;
  pephB->m_penNextHolder = pephA;
  First(pephA);
  ParticleRecorder rec;
  View(rec, 105.0f);
  ExpectShapes(rec, {{&_toRaindrop, PBT_ALPHA_BLEND, 0, 1024}, {&_toSnowdrop, PBT_ALPHA_BLEND, 3072, 0}}, "A, B, A");

  pephA->m_penNextHolder = Probe();
  ParticleRecorder recOther;
  View(recOther, 105.0f);
  ExpectShapes(recOther, {{&_toRaindrop, PBT_ALPHA_BLEND, 0, 1024}}, "A, another class");

  // a holder the viewer is not in draws nothing
  m_penViewer->SetPlacement(CPlacement3D(FLOAT3D(0, 50.5f, 0), ANGLE3D(0, 0, 0)));
  ParticleRecorder recOutside;
  View(recOutside, 105.0f);
  EXPECT_TRUE(recOutside.Batches().empty());
}

// Drops end at the ground of the map: those whose top is below it are not drawn; outside the
// map, and with a map of no size, they fall in full.
TEST_F(WeatherTest, RainOverAMap)
{
  const FLOATaabbox3D box(FLOAT3D(-100, 0, -100), FLOAT3D(100, 16, 100));
  ParticleRecorder recFree;
  recFree.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
  Particles_Rain(m_penViewer, 1.25f, 32, 1.0f, NULL, box);
  const std::vector<Recorded> arFree = Particles(recFree);
  ASSERT_EQ(arFree.size(), 1024u);

  CTextureObject to;
  to.SetData_t(WriteMap("Ground", 4, 4, [](INDEX, INDEX) { return (COLOR)0x00008000; }));   // blue 128
  const FLOAT fGround = 128.0f / 255.0f * 16.0f;
  ParticleRecorder rec;
  rec.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
  Particles_Rain(m_penViewer, 1.25f, 32, 1.0f, to.GetData(), box);
  const std::vector<Recorded> ar = Particles(rec);
  size_t iDrawn = 0;
  INDEX ctCut = 0;
  for (const Recorded &r : arFree) {
    if (r.r_vPos(2) <= fGround + 1e-4f) {
      continue;
    }
    ASSERT_LT(iDrawn, ar.size());
    const Recorded &rMap = ar[iDrawn++];
    EXPECT_EQ(rMap.r_vPos, r.r_vPos);
    EXPECT_NEAR(rMap.r_vPos2(2), std::max(r.r_vPos2(2), fGround), 1e-4f);
    ctCut += r.r_vPos2(2) < fGround;
  }
  EXPECT_EQ(iDrawn, ar.size());
  EXPECT_GT(ctCut, 0);
  EXPECT_GT(ar.size(), 100u);
  EXPECT_LT(ar.size(), 1000u);

  // a map high over the half at x >= 0: there nothing, elsewhere every drop in full
  CTextureObject toHigh;
  toHigh.SetData_t(WriteMap("High", 64, 64, [](INDEX, INDEX) { return (COLOR)0x0000FF00; }));
  ParticleRecorder recHalf;
  recHalf.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
  Particles_Rain(m_penViewer, 1.25f, 32, 1.0f, toHigh.GetData(), FLOATaabbox3D(FLOAT3D(0, 0, -100), FLOAT3D(100, 16, 100)));
  const std::vector<Recorded> arHalf = Particles(recHalf);
  EXPECT_GT(arHalf.size(), 300u);
  EXPECT_LT(arHalf.size(), 700u);
  for (const Recorded &r : arHalf) {
    EXPECT_LT(r.r_vPos(1), 0.5f);
  }

  // a box of no size across is no map
  for (const FLOATaabbox3D &boxFlat : {FLOATaabbox3D(FLOAT3D(0, 0, -100), FLOAT3D(0, 16, 100)),
                                       FLOATaabbox3D(FLOAT3D(-100, 0, 0), FLOAT3D(100, 16, 0))}) {
    ParticleRecorder recFlat;
    recFlat.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
    Particles_Rain(m_penViewer, 1.25f, 32, 1.0f, toHigh.GetData(), boxFlat);
    EXPECT_EQ(Particles(recFlat).size(), 1024u);
    ParticleRecorder recSnow;
    recSnow.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
    Particles_Snow(m_penViewer, 2.0f, 32, 1.0f, toHigh.GetData(), boxFlat, 100.0f);
    EXPECT_EQ(Particles(recSnow).size(), 3072u);
  }
  // a grid of no cells only flushes
  ParticleRecorder recNone;
  recNone.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
  Particles_Rain(m_penViewer, 1.25f, 0, 1.0f, NULL, box);
  Particles_Snow(m_penViewer, 2.0f, -3, 1.0f, NULL, box, 100.0f);
  ExpectShapes(recNone, {{&_toRaindrop, PBT_ALPHA_BLEND, 0, 0}, {&_toSnowdrop, PBT_ALPHA_BLEND, 0, 0}}, "no cells");
}

// Flakes over a map are drawn above its ground only, no bigger than their height over it;
// flakes outside it are not drawn at all.
TEST_F(WeatherTest, SnowOverAMap)
{
  CTextureObject to;
  to.SetData_t(WriteMap("Snowfield", 64, 64, [](INDEX, INDEX) { return (COLOR)0x00800000; }));   // 0x8000
  const FLOATaabbox3D box(FLOAT3D(-100, 0, -100), FLOAT3D(100, 48, 100));
  const FLOAT fGround = 32768.0f / 65535.0f * 48.0f;
  const FLOAT fSize = 0.2f + 0.1f * afStarsPositions[0](2);
  ParticleRecorder rec;
  rec.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
  Particles_Snow(m_penViewer, 2.0f, 32, 1.0f, to.GetData(), box, 100.0f);
  const std::vector<Recorded> ar = Particles(rec);
  EXPECT_GT(ar.size(), 100u);
  EXPECT_LT(ar.size(), 3072u);
  INDEX ctSmaller = 0;
  for (const Recorded &r : ar) {
    EXPECT_GT(r.r_vPos(2), fGround);
    EXPECT_NEAR(r.r_fSize, std::min(fSize, r.r_vPos(2) - fGround), 1e-4f);
    ctSmaller += r.r_fSize < AsRecorded(fSize);
  }
  EXPECT_GT(ctSmaller, 0);

  // a map of the half at x >= 0, with its ground far below
  CTextureObject toLow;
  toLow.SetData_t(WriteMap("Low", 64, 64, [](INDEX, INDEX) { return (COLOR)0; }));
  const FLOATaabbox3D boxHalf(FLOAT3D(0, -1000, -100), FLOAT3D(100, -900, 100));
  ParticleRecorder recHalf;
  recHalf.SetView(0.0f, m_penViewer, PORT, 105.0f, 0.0f);
  Particles_Snow(m_penViewer, 2.0f, 32, 1.0f, toLow.GetData(), boxHalf, 100.0f);
  const std::vector<Recorded> arHalf = Particles(recHalf);
  EXPECT_GT(arHalf.size(), 900u);
  EXPECT_LT(arHalf.size(), 2100u);
  EXPECT_EQ(arHalf.size() % 3, 0u);
  for (const Recorded &r : arHalf) {
    EXPECT_GT(r.r_vPos(1), -100.0f / 64.0f - 1e-3f);
    EXPECT_EQ(r.r_fSize, AsRecorded(fSize));
  }
}

class GrowthTest : public WeatherTest {
protected:
  CEnvironmentParticlesHolder *m_peph = nullptr;
  void SetUp(void) override
  {
    WeatherTest::SetUp();
    // flat ground at 2 of 10, plants of full opacity from cell 0
    const CTFileName fnmMap = WriteMap("Meadow", 64, 64, [](INDEX, INDEX) { return (COLOR)0x000033FF; });
    m_peph = Holder(EPHT_GROWTH, fnmMap, [](CEntity *pen) {
      CEnvironmentParticlesHolder *peph = (CEnvironmentParticlesHolder *)pen;
      peph->m_fGrowthRadius = 10.0f;
      peph->m_fGrowthFadeRadius = 5.0f;
      peph->m_bGrowthHighResMap = FALSE;
    });
    First(m_peph);
  }
  std::vector<CGrowth> CachedPlants(ULONG ulPort = PORT)
  {
    for (CGrowthCache *pgc : Caches(m_peph)) {
      if (pgc->gc_iDrawPortID == (INDEX)ulPort) {
        std::vector<CGrowth> acg;
        for (INDEX i = 0; i < pgc->gc_acgPlants.Count(); i++) {
          acg.push_back(pgc->gc_acgPlants[i]);
        }
        return acg;
      }
    }
    return {};
  }
};

// Plants in front of the camera, farthest first, fading out between the radii.
TEST_F(GrowthTest, PlantsAreDrawnFarthestFirstAndFade)
{
  ParticleRecorder rec;
  View(rec, 1.0f);
  ASSERT_EQ(rec.Batches().size(), 1u);
  const ParticleBatch &bat = rec.Batches()[0];
  EXPECT_EQ(bat.pto, &m_peph->m_moParticleTexture.mo_toTexture);
  EXPECT_EQ(bat.pbt, PBT_ALPHA_BLEND);
  EXPECT_TRUE(bat.bFlushed);
  const INDEX mexAtlas = m_peph->m_moParticleTexture.mo_toTexture.GetData()->td_mexWidth;
  EXPECT_EQ(bat.strTexturePart, std::to_string(mexAtlas) + " " + std::to_string(mexAtlas) + " 0 0");
  const std::vector<Plant> aPlants = Plants(bat);
  ASSERT_GT(aPlants.size(), 50u);
  const FLOAT fCameraZ = 0.3f;
  FLOAT fLastDepth = 1e9f;
  INDEX ctFaded = 0, ctFull = 0;
  for (const Plant &p : aPlants) {
    const FLOAT fDepth = fCameraZ - p.vPos(3);
    EXPECT_GT(fDepth, 0.0f);
    EXPECT_LT(fDepth, 10.0f);
    EXPECT_LE(fDepth, fLastDepth + 1e-3f);
    fLastDepth = fDepth;
    EXPECT_EQ(p.col >> 8, 0xFFFFFFu);
    EXPECT_NEAR(p.vPos(2), 2.0f, 1e-4f);   // 0x33 of 255 of 10 units
    EXPECT_NEAR(p.fSize, 1.0f, 1e-4f);
    const INDEX iFade = p.col & 0xFF;
    if (fDepth < 5.0f) {
      EXPECT_EQ(iFade, 255) << fDepth;
      ctFull++;
    } else {
      EXPECT_NEAR(iFade, (10.0f - fDepth) / 5.0f * 255.0f, 1.01f) << fDepth;
      ctFaded++;
    }
  }
  EXPECT_GT(ctFull, 0);
  EXPECT_GT(ctFaded, 0);
  // every cached plant is drawn but those behind the camera or past the outer radius
  INDEX ctInFront = 0;
  for (const CGrowth &cg : CachedPlants()) {
    ctInFront += cg.cg_fDistance > 0.0f && cg.cg_fDistance < 10.0f;
  }
  EXPECT_EQ(ctInFront, (INDEX)aPlants.size());
}

// What leaves the growth out: the first tick, no atlas, no spacing, no cells, no density, steep ground.
TEST_F(GrowthTest, NoGrowth)
{
  const CTFileName fnmSteep = WriteMap("Steep", 64, 64, [](INDEX u, INDEX) { return (COLOR)((u & 1) ? 0x0000FFFF : 0x000000FF); });
  const struct {
    const char *strCase;
    FLOAT tmNow;
    std::function<void(CEnvironmentParticlesHolder *)> funSet;
  } aCases[] = {
    {"current tick 0", 0.0f, nullptr},
    {"no atlas", 1.0f, [](CEnvironmentParticlesHolder *p) { p->m_moParticleTexture.mo_toTexture.SetData(NULL); }},
    {"frequency 0", 1.0f, [](CEnvironmentParticlesHolder *p) { p->m_fGrowthFrequency = 0.0f; }},
    {"frequency 0.01", 1.0f, [](CEnvironmentParticlesHolder *p) { p->m_fGrowthFrequency = 0.01f; }},
    {"no tiles across", 1.0f, [](CEnvironmentParticlesHolder *p) { p->m_iGrowthMapTilesX = 0; }},
    {"no tiles down", 1.0f, [](CEnvironmentParticlesHolder *p) { p->m_iGrowthMapTilesY = 0; }},
    {"radius below a cell", 1.0f, [](CEnvironmentParticlesHolder *p) { p->m_fGrowthRadius = -1.5f; }},
    {"density 0", 1.0f, [](CEnvironmentParticlesHolder *) { gfx_fEnvParticlesDensity = 0.0f; }},
    {"no map", 1.0f, [](CEnvironmentParticlesHolder *p) { p->m_moHeightMap.mo_toTexture.SetData(NULL); }},
    {"steep ground", 1.0f, [&](CEnvironmentParticlesHolder *p) { p->m_moHeightMap.mo_toTexture.SetData_t(fnmSteep); }},
  };
  for (const auto &c : aCases) {
    m_peph->Destroy();
    m_peph = Holder(EPHT_GROWTH, CTString("Textures/Weather/Meadow.tex"), [](CEntity *pen) {
      ((CEnvironmentParticlesHolder *)pen)->m_bGrowthHighResMap = FALSE;
      ((CEnvironmentParticlesHolder *)pen)->m_fGrowthRadius = 10.0f;
    });
    First(m_peph);
    gfx_fEnvParticlesDensity = 1.0f;
    if (c.funSet) {
      c.funSet(m_peph);
    }
    ParticleRecorder rec;
    View(rec, c.tmNow);
    EXPECT_TRUE(rec.Batches().empty()) << c.strCase;
    EXPECT_TRUE(CachedPlants().empty()) << c.strCase;
  }
}

// A world's radius of a thousand cells grows no more than 127 cells on each side of the camera's:
// a grid that a level's numbers could make of millions of plants stays a bounded one.
TEST_F(GrowthTest, AWideRadiusGrows127CellsEachWayAtMost)
{
  m_peph->m_fGrowthFrequency = 0.1f;
  m_peph->m_fGrowthRadius = 100.0f;
  ParticleRecorder rec;
  View(rec, 1.0f);
  EXPECT_EQ(CachedPlants().size(), 255u * 255u);
}

// Farther first, depths within half a thousandth equal; plants as far apart as a level's spacing
// can set them still sort by their distance.
TEST(GrowthOrderTest, FartherFirst)
{
  const struct {
    FLOAT fFirst, fSecond;
    int iSign;
  } aCases[] = {{1.0f, 2.0f, 1}, {2.0f, 1.0f, -1}, {1.0f, 1.0004f, 0}, {0.0f, 1e7f, 1}, {1e7f, 0.0f, -1}};
  for (const auto &c : aCases) {
    CGrowth cg0 = {}, cg1 = {};
    cg0.cg_fDistance = c.fFirst;
    cg1.cg_fDistance = c.fSecond;
    const int iResult = qsort_CompareGrowth(&cg0, &cg1);
    EXPECT_EQ((iResult > 0) - (iResult < 0), c.iSign) << c.fFirst << " " << c.fSecond;
  }
}

// Density d keeps every sqrt(1 / d)-th cell along each axis; above 1 it is stored back as 1.
TEST_F(GrowthTest, DensityThinsTheGrid)
{
  ParticleRecorder rec;
  View(rec, 1.0f);
  const std::vector<CGrowth> acgAll = CachedPlants();
  ASSERT_EQ(acgAll.size(), 21u * 21u);   // radius 10 cells of 1 unit on each side, none steep
  CGrowthCache *pgc = Caches(m_peph)[0];

  gfx_fEnvParticlesDensity = 0.25f;
  ParticleRecorder recQuarter;
  View(recQuarter, 1.0f);
  EXPECT_EQ(Caches(m_peph), std::vector<CGrowthCache *>{pgc});
  EXPECT_EQ(pgc->gc_fInvDensity, 4.0f);
  const std::vector<CGrowth> acgQuarter = CachedPlants();
  std::vector<FLOAT3D> avExpected;
  for (const CGrowth &cg : acgAll) {
    const INDEX iCellX = (INDEX)std::floor(cg.cg_vPos(1) + 0.5f), iCellZ = (INDEX)std::floor(cg.cg_vPos(3) + 0.5f);
    if (iCellX % 2 == 0 && iCellZ % 2 == 0) {
      avExpected.push_back(cg.cg_vPos);
    }
  }
  ASSERT_EQ(acgQuarter.size(), avExpected.size());
  EXPECT_EQ(avExpected.size(), 11u * 11u);
  for (size_t i = 0; i < avExpected.size(); i++) {
    EXPECT_EQ(acgQuarter[i].cg_vPos, avExpected[i]);
  }

  gfx_fEnvParticlesDensity = 1.7f;
  ParticleRecorder recOver;
  View(recOver, 1.0f);
  EXPECT_EQ(gfx_fEnvParticlesDensity, 1.0f);
  EXPECT_EQ(CachedPlants().size(), acgAll.size());
}

// One cache for each draw port, kept within the camera's cell, rebuilt in another, freed when
// the viewer leaves the enlarged box; the holder frees the rest.
TEST_F(GrowthTest, CachesPerDrawPort)
{
  ParticleRecorder rec;
  View(rec, 1.0f, 7);
  View(rec, 1.0f, 8);
  std::vector<CGrowthCache *> apgc = Caches(m_peph);
  ASSERT_EQ(apgc.size(), 2u);
  EXPECT_EQ(apgc[0]->gc_iDrawPortID, 7);
  EXPECT_EQ(apgc[1]->gc_iDrawPortID, 8);
  EXPECT_EQ(apgc[0]->gc_vCenter, FLOAT3D(0, 0, 0));
  // kept while the camera stays in its cell
  apgc[0]->gc_acgPlants[0].cg_fSize = 123.0f;
  prPlayerProjection.pr_plViewer.pl_vPosition = FLOAT3D(0.4f, 2.0f, -0.4f);
  View(rec, 1.0f, 7);
  EXPECT_EQ(Caches(m_peph), apgc);
  EXPECT_EQ(apgc[0]->gc_acgPlants[0].cg_fSize, 123.0f);
  // rebuilt in another
  prPlayerProjection.pr_plViewer.pl_vPosition = FLOAT3D(3.4f, 2.0f, 0.3f);
  View(rec, 1.0f, 7);
  EXPECT_EQ(Caches(m_peph), apgc);
  EXPECT_EQ(apgc[0]->gc_vCenter, FLOAT3D(3, 0, 0));
  EXPECT_EQ(apgc[0]->gc_acgPlants[0].cg_fSize, 1.0f);
  // the enlarged box reaches 15 units past the map's: the cache stays at 64, goes at 66
  m_penViewer->SetPlacement(CPlacement3D(FLOAT3D(64, 0, 0), ANGLE3D(0, 0, 0)));
  View(rec, 1.0f, 7);
  EXPECT_EQ(Caches(m_peph).size(), 2u);
  m_penViewer->SetPlacement(CPlacement3D(FLOAT3D(66, 0, 0), ANGLE3D(0, 0, 0)));
  View(rec, 1.0f, 7);
  EXPECT_EQ(Caches(m_peph), std::vector<CGrowthCache *>{apgc[1]});
  // the holder frees the one left when it goes
  First(NULL);
  m_peph->Destroy();
  Tick();
}

}  // namespace
