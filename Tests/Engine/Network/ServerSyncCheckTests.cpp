// The server's own synchronisation checks: the newest ones kept, as many as the setting says.

#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/Server.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

CSyncCheck Check(FLOAT tmTick)
{
  CSyncCheck sc;
  sc.sc_tmTick = tmTick;
  sc.sc_iSequence = INDEX(tmTick * 20);
  sc.sc_ulCRC = 0xC0FFEE00u + ULONG(tmTick);
  sc.sc_iLevel = 1;
  return sc;
}

std::vector<FLOAT> Ticks(CServer &srv)
{
  std::vector<FLOAT> atm;
  for (INDEX i = 0; i < srv.srv_aSyncChecks.Count(); i++) {
    atm.push_back(srv.srv_aSyncChecks[i].sc_tmTick);
  }
  return atm;
}

TEST(ServerTest, TheNewestChecksReplaceTheOldest)
{
  CServer srv;
  EXPECT_EQ(srv.srv_aSyncChecks.Count(), 0);
  EXPECT_EQ(srv.srv_iSequence, -1);
  ser_iSyncCheckBuffer = 3;
  for (FLOAT tm : {5.0f, 1.0f, 7.0f}) {
    srv.AddSyncCheck(Check(tm));
  }
  EXPECT_EQ(Ticks(srv), std::vector<FLOAT>({5.0f, 1.0f, 7.0f}));
  srv.AddSyncCheck(Check(8.0f));
  EXPECT_EQ(Ticks(srv), std::vector<FLOAT>({5.0f, 8.0f, 7.0f}));
  EXPECT_EQ(srv.srv_aSyncChecks[1].sc_ulCRC, 0xC0FFEE08u);

  // a new size starts afresh; below one the setting is raised to one
  ser_iSyncCheckBuffer = 0;
  srv.AddSyncCheck(Check(9.0f));
  EXPECT_EQ(ser_iSyncCheckBuffer, 1);
  EXPECT_EQ(Ticks(srv), std::vector<FLOAT>({9.0f}));
  ser_iSyncCheckBuffer = 2;
  srv.AddSyncCheck(Check(10.0f));
  EXPECT_EQ(Ticks(srv), std::vector<FLOAT>({10.0f, -1.0f}));
  EXPECT_EQ(srv.srv_aSyncChecks[1].sc_iSequence, -1);
  ser_iSyncCheckBuffer = 60;
}

// A count beyond what the server can hold keeps a bounded number of checks, and the setting says
// how many; below one it is one, before any check is kept.
TEST(ServerTest, ATooLargeCountKeepsABoundedNumber)
{
  CServer srv;
  for (INDEX iSet : {INDEX(1073741824), INDEX(2000000000), INDEX(0x7FFFFFFF)}) {
    ser_iSyncCheckBuffer = iSet;
    srv.AddSyncCheck(Check(1.0f));
    EXPECT_EQ(srv.srv_aSyncChecks.Count(), 100000) << iSet;
    EXPECT_EQ(ser_iSyncCheckBuffer, 100000) << iSet;
  }
  ser_iSyncCheckBuffer = -1;
  EXPECT_EQ(CServer::SyncChecksKept(), 1);
  EXPECT_EQ(ser_iSyncCheckBuffer, 1);
  ser_iSyncCheckBuffer = 60;
}

}  // namespace
