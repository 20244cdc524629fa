// The frame end on the recording fake: the shadow-map budget, the settings clamped at each
// swap, the per-frame reset and the probing decision.

#include "GLTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Light/ShadowMap.h>

#include <cmath>
#include <memory>

using gltest::_fgl;

namespace {

const SQUAD _llNow = 1000 * 1000000LL;   // the timer's last pass, at 1000 s of a 1 MHz counter

// A cached shadow map drawn that many seconds ago, holding the given bytes (dynamic as many
// again when it has a dynamic copy, 4 when flat).
struct ShadowSpec {
  double dAge;
  INDEX slBytes;
  BOOL bDynamic = FALSE;
  BOOL bFlat = FALSE;
  ULONG ulFlags = 0;
};

class FrameEndTest : public gltest::FakeGLTest {
protected:
  std::vector<std::unique_ptr<CShadowMap>> m_asm;
  CViewPort *m_pvp = nullptr;

  void SetUp() override
  {
    FakeGLTest::SetUp();
    _pTimer->tm_tvLastHandlerPass = CTimerValue(_llNow);
    shd_fCacheSize = 8.0f;
    shd_tmFlushDelay = 30.0f;
    shd_bCacheAll = 0;
    m_pvp = new CViewPort(64, 64, NULL);
    _pGfx->gl_pvpActive = m_pvp;
  }
  void TearDown() override
  {
    m_asm.clear();
    delete m_pvp;
    shd_fCacheSize = 8.0f;
    shd_tmFlushDelay = 30.0f;
    shd_bCacheAll = 0;
    FakeGLTest::TearDown();
  }
  // The maps in list order, least recently drawn first.
  void Cache(const std::vector<ShadowSpec> &aSpecs)
  {
    m_asm.clear();
    for (const ShadowSpec &spec : aSpecs) {
      CShadowMap *psm = new CShadowMap;
      psm->sm_slMemoryUsed = spec.slBytes;
      psm->sm_ulFlags = spec.ulFlags;
      psm->sm_pulCachedShadowMap = spec.bFlat ? &psm->sm_colFlat : (ULONG *)AllocMemory(4);
      psm->sm_pulDynamicShadowMap = spec.bDynamic ? (ULONG *)AllocMemory(4) : NULL;
      _pGfx->gl_lhCachedShadows.AddTail(psm->sm_lnInGfx);
      psm->sm_tvLastDrawn = CTimerValue(_llNow - (SQUAD)(spec.dAge * 1000000));
      m_asm.emplace_back(psm);
    }
    _bShadowsUpdated = TRUE;
  }
  // Which maps are still cached, in their order of caching.
  std::vector<bool> Cached(void) const
  {
    std::vector<bool> ab;
    for (const auto &psm : m_asm) {
      ab.push_back(psm->sm_lnInGfx.IsLinked());
    }
    return ab;
  }
};

TEST_F(FrameEndTest, TheBudgetIsTheCacheSizeInMegabytesAndTooSmallASizeBecomesATenth)
{
  const struct {
    FLOAT fCacheSize;
    INDEX slFirst, slSecond;
    double dAge;
    std::vector<bool> abCached;
  } aCases[] = {
    {8.0f, 4194304, 4194303, 50, {true, true}},    // 8388607: under the budget
    {8.0f, 4194304, 4194304, 50, {false, true}},   // 8388608: at the budget maps past the delay go
    {8.0f, 4194304, 4194304, 29, {true, true}},    // and none younger
    {8.0f, 4194305, 4194304, 50, {false, true}},   // one byte over: the oldest goes, which is enough
    {0.05f, 52429, 52427, 50, {true, true}},       // 104856: 0.1 MB truncated is 104857
    {0.05f, 52429, 52428, 50, {false, true}},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.dAge);
    SCOPED_TRACE(c.slFirst + c.slSecond);
    shd_fCacheSize = c.fCacheSize;
    Cache({{c.dAge, c.slFirst}, {c.dAge - 10, c.slSecond}});
    _pGfx->ReduceShadows();
    EXPECT_EQ(Cached(), c.abCached);
  }
  EXPECT_EQ(shd_fCacheSize, 0.1f);
}

TEST_F(FrameEndTest, OverTheBudgetTheFlushDelayMovesTowardTwoSeconds)
{
  // one map over the eight-megabyte budget by as much as given; it goes only when its age
  // reaches the moved delay
  const struct {
    FLOAT tmDelay;
    INDEX slOver;
    double dAge;
    bool bGoes;
  } aCases[] = {
    {30.0f, 4194304, 9.01, true},   // 1.5 times the budget: three quarters of the way, to 9
    {30.0f, 4194304, 8.99, false},
    {30.0f, 8388608, 2.0, true},    // twice the budget: exactly 2
    {30.0f, 8388608, 1.99, false},
    {30.0f, 9000000, 2.0, true},    // more than twice: still 2
    {30.0f, 1, 16.0, true},         // any amount over: more than half way
    {30.0f, 167772, 15.8, true},    // 1.02 times the budget: 51 % of the way, to 15.72
    {30.0f, 167772, 15.7, false},
    {1.5f, 8388608, 1.5, true},     // not above 2: stays
    {1.5f, 8388608, 1.49, false},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.dAge);
    SCOPED_TRACE(c.slOver);
    shd_tmFlushDelay = c.tmDelay;
    Cache({{c.dAge, 8388608 + c.slOver}});
    _pGfx->ReduceShadows();
    EXPECT_EQ(Cached(), std::vector<bool>{!c.bGoes});
    EXPECT_EQ(shd_tmFlushDelay, c.tmDelay);
  }
}

TEST_F(FrameEndTest, MapsNotDrawnForLongGoWhenAnythingChanged)
{
  const struct {
    FLOAT tmDelay;
    double dLimit;
  } aCases[] = {{30.0f, 90}, {20.0f, 60}, {5.0f, 60}, {100.0f, 300}, {120.0f, 300}};
  // the frame end keeps its last count of the used memory while nothing changes: count an empty
  // cache first, whatever an earlier test left
  Cache({});
  _pGfx->ReduceShadows();
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.tmDelay);
    shd_tmFlushDelay = c.tmDelay;
    Cache({{c.dLimit + 1, 16}, {c.dLimit + 1, 16, FALSE, FALSE, SMF_PROBEUPLOADED}, {c.dLimit - 1, 16}});
    _bShadowsUpdated = FALSE;
    _pGfx->ReduceShadows();
    EXPECT_EQ(Cached(), (std::vector<bool>{true, true, true})) << "nothing changed, nothing recounted";
    _bShadowsUpdated = TRUE;
    _pGfx->ReduceShadows();
    EXPECT_EQ(Cached(), (std::vector<bool>{false, true, true}));
    EXPECT_FALSE(_bShadowsUpdated && m_asm[0]->sm_lnInGfx.IsLinked());
  }
}

// A script's 0.0/0.0 takes each setting's lower bound: the budget stays a budget.
TEST_F(FrameEndTest, SettingsThatAreNotANumberTakeTheirLowerBound)
{
  shd_fCacheSize = NAN;
  shd_tmFlushDelay = NAN;
  Cache({{50, 8388608}});
  _pGfx->ReduceShadows();
  EXPECT_EQ(shd_fCacheSize, 0.1f);
  EXPECT_EQ(shd_tmFlushDelay, 0.1f);
  EXPECT_EQ(Cached(), (std::vector<bool>{false}));
}

TEST_F(FrameEndTest, FreeingStopsAtTheFirstMapYoungerThanTheDelay)
{
  Cache({{50, 8388608}, {1, 16}, {50, 8388608}});
  _pGfx->ReduceShadows();
  EXPECT_EQ(Cached(), (std::vector<bool>{false, true, true}));
}

TEST_F(FrameEndTest, CachingEverythingFreesNothingButStillCounts)
{
  shd_bCacheAll = 1;
  _pfGfxProfile->Reset();
  _sfStats.Reset();
  Cache({{400, 8388608, TRUE}, {400, 8388608}, {400, 1000, FALSE, TRUE}});
  _pGfx->ReduceShadows();
  EXPECT_EQ(Cached(), (std::vector<bool>{true, true, true}));
  // cached maps, flat maps, cached bytes, maps with a dynamic copy, dynamic bytes
  const INDEX aiExpected[] = {2, 1, 2 * 8388608 + 4, 1, 8388608};
  for (INDEX i = 0; i < 5; i++) {
    EXPECT_EQ(_pfGfxProfile->pfm_aCounters[4 + i].pcn_ctCount, aiExpected[i]) << i;
    EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_CACHEDSHADOWS + i].stc_fCount, (FLOAT)aiExpected[i]) << i;
  }
  // the counts of the last recount are added again every frame
  _pGfx->ReduceShadows();
  EXPECT_EQ(_pfGfxProfile->pfm_aCounters[4].pcn_ctCount, 4);
}

TEST_F(FrameEndTest, UncachingShadowsEmptiesTheListAndUncachedMapsReturnTheirBytes)
{
  Cache({{1, 100, TRUE}, {1, 100, FALSE, TRUE}});
  EXPECT_EQ(m_asm[0]->Uncache(), 200);
  EXPECT_EQ(m_asm[1]->Uncache(), 4);
  Cache({{1, 100}, {1, 100}});
  UncacheShadows();
  EXPECT_TRUE(_pGfx->gl_lhCachedShadows.IsEmpty());
  EXPECT_EQ(m_asm[1]->sm_pulCachedShadowMap, nullptr);
}

TEST_F(FrameEndTest, ASwapClampsTheSettingsAndStartsTheNextFrame)
{
  CViewPort vpOther(64, 64, NULL);
  _pGfx->gl_iFrameNumber = 5;
  _pGfx->SwapBuffers(&vpOther);
  EXPECT_EQ(_pGfx->gl_iFrameNumber, 5) << "not the current view port";

  const struct {
    INDEX *piSetting;
    INDEX iSet, iAfter;
  } aCases[] = {
    {&gap_iSwapInterval, 7, 4}, {&gap_iSwapInterval, -1, 0},
    {&gfx_iProbeSize, 0, 1}, {&gfx_iProbeSize, 20000, 16384},
    {&ogl_bUseCompiledVertexArrays, 101, 101}, {&ogl_bUseCompiledVertexArrays, 250, 110},
    {&gap_iUseTextureUnits, 4, 1}, {&ogl_iFinish, 9, 3},
  };
  _pGfx->gl_ulFlags |= GLF_EXT_COMPILEDVERTEXARRAYS;
  _pGfx->gl_ctTextureUnits = 1;
  for (const auto &c : aCases) {
    const INDEX iOld = *c.piSetting;
    *c.piSetting = c.iSet;
    _pGfx->gl_ctTotalTriangles = _pGfx->gl_ctWorldTriangles = 77;
    gfx_fBrightness = 0.5f;
    gfx_fGamma = 2.0f;
    gfx_iLevels = 16;
    const INDEX iFrame = _pGfx->gl_iFrameNumber;
    _pGfx->SwapBuffers(m_pvp);
    EXPECT_EQ(*c.piSetting, c.iAfter) << c.iSet;
    EXPECT_EQ(_pGfx->gl_iFrameNumber, iFrame + 1);
    EXPECT_EQ(_pGfx->gl_ctTotalTriangles + _pGfx->gl_ctWorldTriangles, 0);
    EXPECT_EQ(gfx_fBrightness, 0.0f);
    EXPECT_EQ(gfx_fGamma, 1.0f);
    EXPECT_EQ(gfx_iLevels, 256);
    if (c.piSetting == &gfx_iProbeSize) {
      EXPECT_EQ(_pGfx->gl_slProbeBudget, c.iAfter * 1024);
    }
    if (c.iSet == 101) {
      EXPECT_TRUE(CVA_b2D && CVA_bModels && !CVA_bWorld);
    }
    *c.piSetting = iOld;
  }
  // without compiled arrays on the device nothing may lock them
  _pGfx->gl_ulFlags &= ~GLF_EXT_COMPILEDVERTEXARRAYS;
  _pGfx->SwapBuffers(m_pvp);
  EXPECT_EQ(ogl_bUseCompiledVertexArrays, 0);
  ogl_bUseCompiledVertexArrays = 101;
}

TEST_F(FrameEndTest, ProbingDependsOnTheDecaySetting)
{
  const CTimerValue tvLongAgo(_llNow - 100 * 1000000LL);
  const struct {
    BOOL bProbing;
    FLOAT tmDecay, tmDecayAfter;
    BOOL bProbe;
  } aCases[] = {
    {FALSE, 30, 30, FALSE}, {TRUE, 0.5f, 0, FALSE}, {TRUE, 30, 30, TRUE}, {TRUE, 150, 150, FALSE},
    {TRUE, 5000, 999, FALSE}, {TRUE, NAN, 0, FALSE},
  };
  for (const auto &c : aCases) {
    _pGfx->gl_bProbing = c.bProbing;
    gfx_tmProbeDecay = c.tmDecay;
    EXPECT_EQ(ProbeMode(tvLongAgo), c.bProbe) << c.tmDecay;
    EXPECT_EQ(gfx_tmProbeDecay, c.tmDecayAfter);
  }
  gfx_tmProbeDecay = 30.0f;
}

} // namespace
