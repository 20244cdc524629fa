// The network profile form and the net graph ring.

#include <Engine/Network/Network.h>

#include <gtest/gtest.h>

namespace {

// net_iGraphBuffer is a global that a push can rewrite, so TearDown puts 100 back after each test.
// The other tests here rely on starting from that length.
class NetGraphTest : public ::testing::Test {
protected:
  CNetworkLibrary *m_pnl = NULL;
  void SetUp() override { m_pnl = new CNetworkLibrary; }
  void TearDown() override
  {
    delete m_pnl;
    net_iGraphBuffer = 100;
  }
};

TEST(NetworkProfileTest, TheFormCountsTicksWithUnnamedEntries)
{
  EXPECT_EQ(_pfNetworkProfile, &npNetworkProfile);
  EXPECT_STREQ(npNetworkProfile.pfm_strTitle.str_String, "Network");
  EXPECT_STREQ(npNetworkProfile.pfm_strAveragingUnit.str_String, "ticks");
  ASSERT_EQ(npNetworkProfile.pfm_aCounters.Count(), 9);
  ASSERT_EQ(npNetworkProfile.pfm_aTimers.Count(), 7);
  EXPECT_STREQ(npNetworkProfile.GetCounterName(8).str_String, "");
  EXPECT_STREQ(npNetworkProfile.GetTimerName(6).str_String, "");
}

TEST_F(NetGraphTest, TheLengthIsClampedAndWrittenBack)
{
  // The bounds are 20 and 1000: 5 and -3 are raised to 20, 5000 is cut to 1000, and the two bounds
  // themselves pass unchanged.
  struct { INDEX iSet, iLength; } aCases[] = {{5, 20}, {5000, 1000}, {20, 20}, {1000, 1000}, {-3, 20}};
  for (auto &c : aCases) {
    net_iGraphBuffer = c.iSet;
    m_pnl->AddNetGraphValue(NGET_ACTION, 0.5f);
    EXPECT_EQ(net_iGraphBuffer, c.iLength) << c.iSet;
    EXPECT_EQ(m_pnl->nl_angeGraph.Count(), c.iLength) << c.iSet;
  }
}

TEST_F(NetGraphTest, ANewLengthStartsANewHistory)
{
  for (INDEX i = 0; i < 30; i++) {
    m_pnl->AddNetGraphValue(NGET_NONACTION, 1.0f);
  }
  // The 30 old entries would fit into 50, yet a change of length discards them instead of carrying
  // them over.
  net_iGraphBuffer = 50;
  m_pnl->AddNetGraphValue(NGET_REPLICATEDACTION, 0.25f);
  ASSERT_EQ(m_pnl->nl_angeGraph.Count(), 50);
  EXPECT_EQ(m_pnl->nl_angeGraph[0].nge_ngetType, NGET_REPLICATEDACTION);
  EXPECT_EQ(m_pnl->nl_angeGraph[0].nge_fLatency, 0.25f);
  // Unfilled elements read as NGET_ACTION with latency 0, which tells them from the NGET_NONACTION
  // pushes of latency 1.
  for (INDEX i = 1; i < 50; i++) {
    EXPECT_EQ(m_pnl->nl_angeGraph[i].nge_ngetType, NGET_ACTION) << i;
    EXPECT_EQ(m_pnl->nl_angeGraph[i].nge_fLatency, 0.0f) << i;
  }
}

TEST_F(NetGraphTest, EachPushMovesTheHistoryAndDropsTheOldest)
{
  // Each latency is its push number, so after the last push element k holds 100 - k. Only push 0
  // is marked NGET_MISSING, which makes its loss visible.
  for (INDEX i = 0; i < 101; i++) {
    m_pnl->AddNetGraphValue(i == 0 ? NGET_MISSING : NGET_ACTION, FLOAT(i));
  }
  ASSERT_EQ(m_pnl->nl_angeGraph.Count(), 100);
  // the 101st push is at element 0; the first one's entry has gone
  EXPECT_EQ(m_pnl->nl_angeGraph[0].nge_fLatency, 100.0f);
  EXPECT_EQ(m_pnl->nl_angeGraph[99].nge_fLatency, 1.0f);
  for (INDEX i = 0; i < 100; i++) {
    EXPECT_NE(m_pnl->nl_angeGraph[i].nge_ngetType, NGET_MISSING) << i;
  }
}

}  // namespace
