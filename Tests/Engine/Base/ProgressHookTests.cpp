// The progress hook against a timer whose counter the tests move by hand, with the transport's
// exchanges seen on the wire: a peer on 127.0.0.1 stands for both the server of this machine's
// client side and the client in slot 1 of its server side.

#include "../Network/NetworkTestSupport.h"

#include <Engine/Base/ProgressHook.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace progresshooktests {

using namespace nettest;

namespace {

// 0.5f × 1.1f seconds is 550000 counts of the 1 MHz clock.
const UWORD LOCAL_CLIENT_ID = 0x0202;   // the id the local client's datagrams carry
const UWORD SLOT_ID = 0x0101;           // and those of the server's slot 1

struct Report { std::string strDescription; FLOAT fCompleted; };
std::vector<Report> _areports;
void RecordReport(CProgressHookInfo *pphi)
{
  _areports.push_back({pphi->phk_strDescription.str_String, pphi->phk_fCompleted});
}

// Before each report both sides of the transport get a datagram to send, which only a pass of
// that side sends: the fixture counts the reports after which each side's datagrams arrived.
class ProgressHook : public SocketTest {
protected:
  CNetworkLibrary *ph_pnl = NULL;
  ScriptedPeer *ph_ppeer = NULL;
  INDEX ph_ctClient = 0;
  INDEX ph_ctServer = 0;
  void SetUp() override {
    SocketTest::SetUp();
    _areports.clear();
    ph_pnl = new CNetworkLibrary;
    _pNetwork = ph_pnl;
    StartServer();
    ph_ppeer = new ScriptedPeer;
    cm_aciClients[1].ci_bUsed = TRUE;
    cm_aciClients[1].ci_adrAddress = CAddress{LOOPBACK, ph_ppeer->sp_uwPort, SLOT_ID};
    cm_ciLocalClient.ci_bUsed = TRUE;
    cm_ciLocalClient.ci_adrAddress = CAddress{LOOPBACK, ph_ppeer->sp_uwPort, LOCAL_CLIENT_ID};
  }
  void TearDown() override {
    SetProgressHook(NULL);
    delete ph_ppeer;
    _pNetwork = NULL;
    delete ph_pnl;
    SocketTest::TearDown();
  }
  // One report after the clock moved on, on a serving machine or on a client (which runs no
  // server side).
  void Progress(SQUAD llAdvance, BOOL bServing, FLOAT fCompleted) {
    const UBYTE ub = 1;
    _cmiComm.Client_Send_Unreliable(&ub, 1);
    _cmiComm.Server_Send_Unreliable(1, &ub, 1);
    FakeCounter() += llAdvance;
    ph_pnl->nl_bServing = bServing;
    _cmiComm.cci_bServer = bServing;
    CallProgressHook_t(fCompleted);
    bool bClient = false;
    bool bServer = false;
    for (const std::vector<UBYTE> &aub : ph_ppeer->Receive()) {
      const UWORD uwID = ReadLE16(aub.data() + 5);
      bClient = bClient || uwID == LOCAL_CLIENT_ID;
      bServer = bServer || uwID == SLOT_ID;
    }
    ph_ctClient += bClient ? 1 : 0;
    ph_ctServer += bServer ? 1 : 0;
  }
};

TEST_F(ProgressHook, WithoutCallbackNothingRunsHoweverLongTheLoad)
{
  for (INDEX i = 0; i < 5; i++) {
    Progress(10000000, i % 2, i / 4.0f);
  }
  EXPECT_TRUE(_areports.empty());
  EXPECT_EQ(ph_ctClient, 0);
  EXPECT_EQ(ph_ctServer, 0);
}

// One test, since the clock starts only once per process.
TEST_F(ProgressHook, FirstReportStartsTheClockThenOneExchangePerInterval)
{
  SetProgressHook(&RecordReport);
  SetProgressDescription("loading world");
  Progress(550001, FALSE, 0.0f);                  // starts the clock only
  EXPECT_EQ(ph_ctClient + ph_ctServer, 0);

  struct Step { SQUAD llAdvance; BOOL bServing; FLOAT fRetryWait; FLOAT fCompleted; INDEX ctClient; INDEX ctServer; };
  const Step asteps[] = {
    {550000, 0, 0.5f, 0.5f, 0, 0},      // exactly the interval is not more than it
    {1, 0, 0.5f, 0.5f, 1, 0},           // one count later the client side exchanges
    {300000, 0, 0.5f, 0.5f, 1, 0},      // the interval restarts at the exchange
    {250000, 0, 0.5f, 0.5f, 1, 0},
    {1, 0, 0.5f, 0.5f, 2, 0},
    {550001, 1, 0.5f, 0.5f, 2, 1},      // a serving machine runs the server side
    {10000000, 1, 0.5f, 0.5f, 2, 2},    // a long stall still exchanges once
    {1100000, 1, 1.0f, 0.75f, 2, 2},    // the interval follows the retry wait: 1.0f × 1.1f seconds
    {1, 1, 1.0f, 0.75f, 2, 3},
  };
  for (const Step &s : asteps) {
    net_fSendRetryWait = s.fRetryWait;
    Progress(s.llAdvance, s.bServing, s.fCompleted);
    EXPECT_EQ(ph_ctClient, s.ctClient) << "after " << s.llAdvance;
    EXPECT_EQ(ph_ctServer, s.ctServer) << "after " << s.llAdvance;
  }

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
