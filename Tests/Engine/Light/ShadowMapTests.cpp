// Shadow-map caching: the levels cached, refined and mixed, probing, the upload allowance,
// binding and uncaching.

#include "ShadowTestSupport.h"

#include <Engine/Graphics/Mipmaps.h>

#include <algorithm>
#include <utility>

namespace {

using shadowtest::DeviceCalls;

// A map whose mixing is recorded: each mix marks its texels with the finest level it mixed.
class RecordingMap : public CShadowMap {
public:
  std::vector<std::pair<INDEX, INDEX>> m_aMixes;
  BOOL m_bFlat = FALSE;

  void MixLayers(INDEX iFirstMip, INDEX iLastMip, BOOL bDynamic) override
  {
    m_aMixes.push_back({iFirstMip, iLastMip});
    for (INDEX iLevel = iFirstMip; iLevel <= iLastMip; iLevel++) {
      ULONG *pul = Level(iLevel);
      std::fill(pul, pul + (sm_slWidth >> iLevel) * (sm_slHeight >> iLevel), (ULONG)(0x100 + iFirstMip));
    }
  }
  BOOL IsShadowFlat(COLOR &colFlat) override
  {
    colFlat = 0x80808000UL;
    return m_bFlat;
  }
  // Levels are counted from the end of the block.
  ULONG *Level(INDEX iLevel)
  {
    return sm_pulCachedShadowMap + sm_slMemoryUsed / 4 - GetMipmapOffset(15, sm_slWidth >> iLevel, sm_slHeight >> iLevel);
  }
};

class ShadowMapTest : public ::testing::Test {
protected:
  CTimerValue m_tvLastPass;
  void SetUp() override
  {
    shadowtest::StartShadowParts();
    m_tvLastPass = _pTimer->tm_tvLastHandlerPass;
  }
  void TearDown() override
  {
    _pTimer->tm_tvLastHandlerPass = m_tvLastPass;
    shadowtest::RemoveDevice();
  }
};

TEST_F(ShadowMapTest, RefiningMixesOnlyTheNewLevelsAndKeepsTheCoarseOnesAtTheEnd)
{
  RecordingMap sm;
  sm.Initialize(0, 0, 0, 16, 16);
  EXPECT_EQ(sm.sm_iLastMipLevel, 4);
  sm.Cache(3);
  EXPECT_EQ(sm.sm_slMemoryUsed, (4 + 1) * 4);
  sm.Cache(2);
  ASSERT_EQ(sm.m_aMixes.size(), 2u);
  EXPECT_EQ(sm.m_aMixes[0], std::make_pair(3, 4));
  EXPECT_EQ(sm.m_aMixes[1], std::make_pair(2, 2));
  EXPECT_EQ(sm.sm_slMemoryUsed, (16 + 4 + 1) * 4);
  // levels 3 and 4 keep what the first mix gave them
  EXPECT_EQ(*sm.Level(2), 0x102u);
  EXPECT_EQ(*sm.Level(3), 0x103u);
  EXPECT_EQ(*sm.Level(4), 0x103u);
  EXPECT_TRUE(sm.sm_lnInGfx.IsLinked());
}

// A map that stops being flat has no coarser texels to keep: every level is mixed.
TEST_F(ShadowMapTest, FlatMapRefinedMixesEveryLevel)
{
  RecordingMap sm;
  sm.m_bFlat = TRUE;
  sm.Initialize(0, 0, 0, 16, 16);
  sm.Cache(3);
  sm.m_bFlat = FALSE;
  sm.Cache(2);
  ASSERT_EQ(sm.m_aMixes.size(), 1u);
  EXPECT_EQ(sm.m_aMixes[0], std::make_pair(2, 4));
}

TEST_F(ShadowMapTest, InvalidatedMapIsMixedAgainInANewBlock)
{
  RecordingMap sm;
  sm.Initialize(0, 0, 0, 16, 16);
  sm.Prepare();
  ULONG *pulOld = sm.sm_pulCachedShadowMap;
  sm.Invalidate(TRUE);
  EXPECT_EQ(sm.sm_pulCachedShadowMap, pulOld);
  EXPECT_NE(sm.sm_ulFlags & SMF_DYNAMICINVALID, 0u);
  sm.Invalidate(FALSE);
  EXPECT_EQ(sm.sm_iFirstCachedMipLevel, 31);
  sm.Prepare();
  ASSERT_EQ(sm.m_aMixes.size(), 2u);
  EXPECT_EQ(sm.m_aMixes[1], std::make_pair(0, 4));
  EXPECT_NE(sm.sm_pulCachedShadowMap, pulOld);
}

// Probing takes the first level of at most 256 texels when it skips at least two levels.
TEST_F(ShadowMapTest, OnlyLargeMapsNotDrawnForLongAreProbed)
{
  const struct {
    INDEX iSide;
    SQUAD llLastDrawn;
    BOOL bProbed;
    INDEX iCached;
  } aCases[] = {
    {32, -1000000000LL, FALSE, 0},  // 1024 texels: never
    {64, -1000000000LL, TRUE, 2},   // 4096 texels, long ago: 16 x 16
    {64, 0, FALSE, 0},              // just drawn
  };
  for (const auto &c : aCases) {
    RecordingMap sm;
    sm.Initialize(0, 0, 0, c.iSide, c.iSide);
    sm.sm_tvLastDrawn = CTimerValue(c.llLastDrawn);
    sm.Prepare();
    EXPECT_EQ((sm.sm_ulFlags & SMF_PROBED) != 0, c.bProbed != 0) << c.iSide;
    EXPECT_EQ(sm.sm_iFirstCachedMipLevel, c.iCached) << c.iSide;
  }
}

// Without layers a map is white; a map held to a coarser level is filled only there.
TEST_F(ShadowMapTest, PlainMapIsWhiteAtTheLevelItCaches)
{
  CShadowMap sm;
  sm.Initialize(0, 0, 0, 64, 64);
  shd_iStaticSize = 5;
  sm.Prepare();
  ASSERT_EQ(sm.sm_iFirstCachedMipLevel, 1);
  const UBYTE *pub = (const UBYTE *)sm.sm_pulCachedShadowMap;
  EXPECT_EQ(std::vector<UBYTE>(pub, pub + 4), (std::vector<UBYTE>{255, 255, 255, 0}));
  EXPECT_EQ(std::vector<UBYTE>(pub + 32 * 32 * 4 - 4, pub + 32 * 32 * 4), (std::vector<UBYTE>{255, 255, 255, 0}));
}

TEST_F(ShadowMapTest, PrepareHoldsTheStaticSizeAndChargesTheUpload)
{
  RecordingMap sm;
  sm.Initialize(0, 0, 0, 64, 64);
  shd_iStaticSize = 3;
  const INDEX slBudget = _pGfx->gl_slProbeBudget;
  sm.Prepare();
  EXPECT_EQ(shd_iStaticSize, 5);
  // at most 1024 texels: 32 x 32 at 2 bytes a texel
  EXPECT_EQ(sm.sm_iFirstCachedMipLevel, 1);
  EXPECT_EQ(sm.sm_iFirstUploadMipLevel, 1);
  EXPECT_EQ(_pGfx->gl_slProbeBudget, slBudget - 32 * 32 * 2);
  // nothing new to upload on the next frame
  sm.Prepare();
  EXPECT_EQ(sm.sm_iFirstUploadMipLevel, 31);
  EXPECT_EQ(_pGfx->gl_slProbeBudget, slBudget - 32 * 32 * 2);
}

TEST_F(ShadowMapTest, BindUploadsTheCachedLevelOnceThenBindsIt)
{
  shadowtest::InstallRecordingDevice();
  RecordingMap sm;
  sm.Initialize(0, 0, 0, 16, 8);
  sm.Prepare();
  sm.SetAsCurrent();
  ASSERT_EQ(DeviceCalls().size(), 2u);
  EXPECT_EQ(DeviceCalls()[0].dc_strCall, "bind");
  EXPECT_EQ(DeviceCalls()[0].dc_ulName, sm.sm_ulObject);
  EXPECT_EQ(DeviceCalls()[1].dc_strCall, "upload");
  EXPECT_EQ(DeviceCalls()[1].dc_pulTexels, sm.sm_pulCachedShadowMap);
  EXPECT_EQ(DeviceCalls()[1].dc_iWidth, 16);
  EXPECT_EQ(DeviceCalls()[1].dc_iHeight, 8);
  sm.Prepare();
  _pTimer->tm_tvLastHandlerPass = CTimerValue(m_tvLastPass.tv_llValue + 12345);
  sm.SetAsCurrent();
  ASSERT_EQ(DeviceCalls().size(), 3u);
  EXPECT_EQ(DeviceCalls()[2].dc_strCall, "bind");
  EXPECT_EQ(DeviceCalls()[2].dc_ulName, sm.sm_ulObject);
  // the map drawn last is at the tail of the cache, stamped with the timer's last pass
  EXPECT_TRUE(sm.sm_lnInGfx.IsTail());
  EXPECT_EQ(sm.sm_tvLastDrawn.tv_llValue, _pTimer->tm_tvLastHandlerPass.tv_llValue);
}

// A device that takes a bias is given it at a bind only when it changed since the last one set.
TEST_F(ShadowMapTest, BindGivesTheBiasOnlyWhenItChanged)
{
  shadowtest::InstallRecordingDevice();
  _pGfx->gl_fMaxTextureLODBias = 4.0f;
  _pGfx->gl_fTextureLODBias = 0.5f;
  _fCurrentLODBias = 0.5f;
  RecordingMap sm;
  sm.Initialize(0, 0, 0, 16, 16);
  auto BiasCalls = [] {
    return std::count_if(gltest::_fgl.calls.begin(), gltest::_fgl.calls.end(),
                         [](const gltest::GLCall &call) { return call.strName == "glTexEnvf"; });
  };
  for (INDEX iBind = 0; iBind < 2; iBind++) {
    sm.Prepare();
    sm.SetAsCurrent();
  }
  EXPECT_EQ(BiasCalls(), 0);
  _pGfx->gl_fTextureLODBias = 1.0f;
  sm.Prepare();
  sm.SetAsCurrent();
  EXPECT_GE(BiasCalls(), 1);
  EXPECT_EQ(_fCurrentLODBias, 1.0f);
  _pGfx->gl_fMaxTextureLODBias = 0.0f;
  _pGfx->gl_fTextureLODBias = 0.0f;
  _fCurrentLODBias = 0.0f;
}

TEST_F(ShadowMapTest, UncacheFreesAndUnlinks)
{
  shadowtest::InstallRecordingDevice();
  RecordingMap sm;
  sm.Initialize(0, 0, 0, 16, 16);
  sm.Prepare();
  sm.SetAsCurrent();
  EXPECT_NE(sm.sm_iRenderFrame, -1);
  const SLONG slUsed = sm.sm_slMemoryUsed;
  EXPECT_EQ(sm.Uncache(), slUsed);
  EXPECT_FALSE(sm.sm_lnInGfx.IsLinked());
  EXPECT_EQ(sm.sm_iRenderFrame, -1);
  EXPECT_EQ(sm.sm_ulObject, 0u);
  EXPECT_EQ(sm.sm_pulCachedShadowMap, nullptr);
  EXPECT_EQ(sm.sm_iFirstCachedMipLevel, 31);
}

TEST_F(ShadowMapTest, FlatMapHoldsOneColour)
{
  shadowtest::InstallRecordingDevice();
  // the flat texture is made and uploaded as a new context makes it
  ReloadTextures();
  gltest::_fgl.calls.clear();
  RecordingMap sm;
  sm.m_bFlat = TRUE;
  sm.Initialize(0, 0, 0, 16, 16);
  sm.Prepare();
  EXPECT_TRUE(sm.IsFlat());
  EXPECT_EQ(sm.sm_colFlat, 0x80808000UL);
  EXPECT_TRUE(sm.m_aMixes.empty());
  sm.SetAsCurrent();
  ASSERT_EQ(DeviceCalls().size(), 1u);
  EXPECT_EQ(DeviceCalls()[0].dc_ulName, _ptdFlat->td_ulName);
  EXPECT_TRUE(sm.sm_lnInGfx.IsLinked());
  EXPECT_EQ(sm.Uncache(), 4);
}

// Over the budget, maps not drawn for a while go from the least recently drawn on.
TEST_F(ShadowMapTest, ReductionFreesOldMapsOverTheBudget)
{
  RecordingMap smOld, smNew;
  smOld.Initialize(0, 0, 0, 256, 256);
  smNew.Initialize(0, 0, 0, 256, 256);
  smOld.Prepare();
  smNew.Prepare();
  smOld.sm_tvLastDrawn = CTimerValue(-1000000LL * 50);
  smNew.sm_tvLastDrawn = _pTimer->GetHighPrecisionTimer();
  shd_fCacheSize = 0.2f;
  _pGfx->ReduceShadows();
  EXPECT_FALSE(smOld.sm_lnInGfx.IsLinked());
  EXPECT_TRUE(smNew.sm_lnInGfx.IsLinked());
  shd_fCacheSize = 8.0f;
}

}  // namespace
