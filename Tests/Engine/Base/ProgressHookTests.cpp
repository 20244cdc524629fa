// The progress hook against a timer whose counter the tests move by hand, with the
// transport's exchanges counted.

#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/CommunicationInterface.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace progresshooktests {

namespace {

SQUAD _llCounter = 0;
SQUAD ReadCounter(void) { return _llCounter; }
const SQUAD FREQUENCY = 1000000;   // 1 MHz: 0.5f × 1.1f seconds is 550000 counts

struct Report { std::string strDescription; FLOAT fCompleted; };
std::vector<Report> _areports;
void RecordReport(CProgressHookInfo *pphi)
{
  _areports.push_back({pphi->phk_strDescription.str_String, pphi->phk_fCompleted});
}

class ProgressHook : public ::testing::Test {
protected:
  CTimer *ph_ptm = NULL;
  void SetUp() override {
    _llCounter = 7000;
    _areports.clear();
    ph_ptm = new CTimer(CTimerCounter{&ReadCounter, FREQUENCY});
    _cmiComm.cm_ctServerUpdates = 0;
    _cmiComm.cm_ctClientUpdates = 0;
    net_fSendRetryWait = 0.5f;
  }
  void TearDown() override {
    SetProgressHook(NULL);
    delete ph_ptm;
  }
  INDEX Exchanges(void) const { return _cmiComm.cm_ctServerUpdates + _cmiComm.cm_ctClientUpdates; }
};

TEST_F(ProgressHook, WithoutCallbackNothingRunsHoweverLongTheLoad)
{
  for (INDEX i = 0; i < 5; i++) {
    CallProgressHook_t(i / 4.0f);
    _llCounter += 10 * FREQUENCY;
  }
  EXPECT_TRUE(_areports.empty());
  EXPECT_EQ(Exchanges(), 0);
}

// One test, since the clock starts only once per process.
TEST_F(ProgressHook, FirstReportStartsTheClockThenOneExchangePerInterval)
{
  SetProgressHook(&RecordReport);
  SetProgressDescription("loading world");
  CallProgressHook_t(0.0f);                       // starts the clock only
  EXPECT_EQ(Exchanges(), 0);

  struct Step { SQUAD llAdvance; INDEX bServing; INDEX ctClient; INDEX ctServer; };
  const Step asteps[] = {
    {550000, 0, 0, 0},     // exactly the interval is not more than it
    {1, 0, 1, 0},          // one count later the client side exchanges
    {300000, 0, 1, 0},     // the interval restarts at the exchange
    {250000, 0, 1, 0},
    {1, 0, 2, 0},
    {550001, 1, 2, 1},     // a serving machine runs the server side
    {10000000, 1, 2, 2},   // a long stall still exchanges once
  };
  CNetworkLibrary nl;
  _pNetwork = &nl;
  for (const Step &s : asteps) {
    _llCounter += s.llAdvance;
    nl.nl_bServing = s.bServing;
    CallProgressHook_t(0.5f);
    EXPECT_EQ(_cmiComm.cm_ctClientUpdates, s.ctClient) << "after " << s.llAdvance;
    EXPECT_EQ(_cmiComm.cm_ctServerUpdates, s.ctServer) << "after " << s.llAdvance;
  }

  // the interval follows the retry wait: 1.0f × 1.1f seconds
  net_fSendRetryWait = 1.0f;
  _llCounter += 1100000;
  CallProgressHook_t(0.75f);
  EXPECT_EQ(_cmiComm.cm_ctServerUpdates, 2);
  _llCounter += 1;
  CallProgressHook_t(0.75f);
  EXPECT_EQ(_cmiComm.cm_ctServerUpdates, 3);
  _pNetwork = NULL;

  // the callback sees the last description and each call's fraction
  SetProgressDescription("precaching");
  CallProgressHook_t(1.0f);
  ASSERT_EQ(_areports.size(), 11u);
  EXPECT_EQ(_areports[0].strDescription, "loading world");
  EXPECT_FLOAT_EQ(_areports[0].fCompleted, 0.0f);
  EXPECT_EQ(_areports[9].fCompleted, 0.75f);
  EXPECT_EQ(_areports[10].strDescription, "precaching");
  EXPECT_EQ(_areports[10].fCompleted, 1.0f);
}

} // namespace

}  // namespace progresshooktests
