// The network console commands: ban lists, kicking and listing the server's clients and
// players, the network report and remote administration, against a server on loopback with
// scripted clients.

#include "ServerTestSupport.h"

#include <Engine/Network/NetworkCommands.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace networkcommandstests {

using namespace servertest;
using nettest::CountPrinted;

namespace {

std::string Printed(void)
{
  return con_strCapture.str_String;
}

void ClearPrinted(void)
{
  con_strCapture = "";
}

TEST(NetworkCommands, MatchesBanMaskTriesEveryLine)
{
  const struct {
    const char *strString;
    const char *strMasks;
    BOOL bMatches;
  } aCases[] = {
    {"127.0.0.5", "10.0.0.*\n127.0.0.*\n", TRUE},   // the second line matches
    {"127.0.0.5", "10.0.0.*\n192.168.?.1\n", FALSE},
    {"127.0.0.5", "", FALSE},                        // an empty list bans nobody
    {"", "x\n\n", TRUE},                             // an empty line matches only ""
    {"a", "x\n\n", FALSE},
    {"Player", "pl*er", TRUE},                       // a last line without its "\n" counts too
    {"Player", "pl*er\n", TRUE},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::string(c.strString) + " against " + c.strMasks);
    EXPECT_EQ(MatchesBanMask(c.strString, c.strMasks), c.bMatches);
  }
  // a name padded past any bound is decided all the same
  for (const size_t ctPad : {250u, 300u, 2000u}) {
    SCOPED_TRACE(ctPad);
    const std::string strPad(ctPad, 'x');
    EXPECT_TRUE(MatchesBanMask((strPad + "Evil").c_str(), "*Evil*\n"));
    EXPECT_TRUE(MatchesBanMask(("Bad" + strPad + "Guy").c_str(), "Bad*Guy\n"));
    EXPECT_FALSE(MatchesBanMask(("Bad" + strPad + "Gal").c_str(), "*Evil*\nBad*Guy\n"));
  }
}

// Masks are appended as given and removed as text: the first copy only, the list lowercased.
TEST(NetworkCommands, MaskEditsAppendAndRemoveTheFirstCopy)
{
  const struct {
    CTString *pstrList;
    void (*pAdd)(const CTString &);
    void (*pRem)(const CTString &);
  } aLists[] = {{&ser_strIPMask, &AddIPMask, &RemIPMask}, {&ser_strNameMask, &AddNameMask, &RemNameMask}};
  for (const auto &l : aLists) {
    *l.pstrList = "";
    l.pAdd("Bad*");
    l.pAdd("10.0.*");
    l.pAdd("Bad*");
    EXPECT_EQ(std::string(*l.pstrList), "Bad*\n10.0.*\nBad*\n");
    l.pRem("bad*");
    EXPECT_EQ(std::string(*l.pstrList), "10.0.*\nbad*\n");
    l.pRem("?0.0.*");                                // a pattern is not a mask's text
    EXPECT_EQ(std::string(*l.pstrList), "10.0.*\nbad*\n");
    l.pRem("bad");                                   // nor is a part of one
    EXPECT_EQ(std::string(*l.pstrList), "10.0.*\nbad*\n");
    *l.pstrList = "";
  }
}

// The server of ServerTest with this machine's own client in slot 0, its transport paired in
// memory with the server's slot as a local session's is.
class ServerCommands : public ServerTest {
protected:
  void SetUp() override {
    ServerTest::SetUp();
    _pNetwork->Init("Test");  // the console functions
    st_psrv->srv_aSockets[0].Activate();
    cm_ciLocalClient.SetLocal(&cm_aciClients[0]);
    ClearPrinted();
  }
};

TEST_F(ServerCommands, KickClientBySlot)
{
  ScriptedClient &sc = Streaming();
  ASSERT_EQ(sc.sc_iSlot, 1);
  const struct {
    INDEX iClient;
    const char *strPrinted;
  } aCases[] = {
    {0, "Can't kick local client!\n"},
    {-3, "Can't kick local client!\n"},              // negative slots are slot 0
    {20, "Client not connected!\n"},
    {16, "Client not connected!\n"},
    {5, "Client not connected!\n"},                  // a free slot
  };
  for (const auto &c : aCases) {
    ClearPrinted();
    KickClient(c.iClient, "bye");
    EXPECT_EQ(Printed(), c.strPrinted) << c.iClient;
  }
  EXPECT_EQ(st_psrv->srv_aSockets[0].sso_iLeaveState, 0);
  EXPECT_EQ(sc.Disconnection(), "");
  // the array keeps a spare element past its last slot: one that looks in use is still no client
  CSessionSocket &ssoPastTheEnd = st_psrv->srv_aSockets.sa_pElements[SERVER_CLIENTS];
  ssoPastTheEnd.Activate();
  ClearPrinted();
  KickClient(SERVER_CLIENTS, "bye");
  ssoPastTheEnd.Deactivate();
  EXPECT_EQ(Printed(), "Client not connected!\n");

  ClearPrinted();
  _pShell->Execute("KickClient(1, \"bye\");");
  EXPECT_EQ(CountPrinted("Kicking 1 with explanation 'bye'...\n"), 1);
  UntilReliable(sc);
  EXPECT_EQ(sc.Disconnection(), "Admin: bye");
  EXPECT_EQ(st_psrv->srv_aSockets[1].sso_iLeaveState, 1);
}

TEST_F(ServerCommands, KickByNameKicksEveryMatchingPlayersClient)
{
  ScriptedClient &scA = Streaming();
  ScriptedClient &scB = Streaming(2);
  ScriptedClient &scC = Streaming();
  ASSERT_EQ(Register(scA, Character("^cff0000Bad^rguy", 1)), 0);   // matched without its colour codes
  ASSERT_EQ(Register(scB, Character("Good", 2)), 1);
  ASSERT_EQ(Register(scB, Character("Badder", 3)), 2);
  ASSERT_EQ(Register(scC, Character("Neutral", 4)), 3);
  ClearPrinted();
  KickByName("bad*", "names");
  EXPECT_EQ(CountPrinted("Kicking " + std::to_string(scA.sc_iSlot) + " with explanation 'names'...\n"), 1);
  EXPECT_EQ(CountPrinted("Kicking " + std::to_string(scB.sc_iSlot) + " with explanation 'names'...\n"), 1);
  EXPECT_EQ(CountPrinted("Kicking " + std::to_string(scC.sc_iSlot)), 0);
  UntilReliable(scA);
  UntilReliable(scB);
  EXPECT_EQ(scA.Disconnection(), "Admin: names");
  EXPECT_EQ(scB.Disconnection(), "Admin: names");
  EXPECT_EQ(scC.Disconnection(), "");
}

TEST_F(ServerCommands, ListPlayersAndNetworkInfo)
{
  // the name printable, as the console shows another machine's: its first line feed dropped
  ScriptedClient &sc = Streaming();
  ASSERT_EQ(Register(sc, Character("Al\npha", 1)), 0);
  ClearPrinted();
  ListPlayers();
  EXPECT_EQ(Printed(), "player list:\n"
                       "  client# name\n"
                       "  ----------------------\n"
                       "     1    ^oAlpha^r\n"
                       "  ----------------------\n");

  ClearPrinted();
  NetworkInfo();
  CSessionSocket &sso = st_psrv->srv_aSockets[1];
  CSessionState &ses = *_pNetwork->nl_psesState;
  const std::string strExpected =
    "*Network library information:\n"
    "Entities existing: " + std::to_string(_ctEntities) + "\n"
    "Predictor entities existing: " + std::to_string(_ctPredictorEntities) + "\n"
    "Server:\n"
    "  last processed tick: " + std::string(CTString(0, "%g", (double)st_psrv->srv_tmTickTime)) + "\n"
    "  last processed sequence: " + std::to_string(st_psrv->srv_iSequence) + "\n"
    "  players:\n"
    "     0( 0):'^oAlpha^r'@client 1: (0act)\n"
    "  clients:\n"
    "   0:'Local machine'\n"
    "    buffer: " + std::to_string(st_psrv->srv_aSockets[0].sso_nsPending.GetUsedBlocks()) + "blk=" +
    std::to_string(st_psrv->srv_aSockets[0].sso_nsPending.GetUsedMemory() / 1024) + "k\n"
    "    state:    connecting\n"
    "   1:'127.0.0.1'\n"
    "    buffer: " + std::to_string(sso.sso_nsPending.GetUsedBlocks()) + "blk=" +
    std::to_string(sso.sso_nsPending.GetUsedMemory() / 1024) + "k\n"
    "    state:    connected\n"
    "Session state:\n"
    "  buffer: (0blk)0k\n"
    "  last processed tick: " + std::string(CTString(0, "%g", (double)ses.sst_tmLastProcessedTick)) + "\n"
    "  last processed sequence: " + std::to_string(ses.sst_iLastProcessedSequence) + "\n"
    "  level change: " + std::to_string(ses.sst_iLevel) + "\n";
  EXPECT_EQ(Printed(), strExpected);
  EXPECT_GT(sso.sso_nsPending.GetUsedBlocks(), 0);

  // a client ordered out is disconnecting until it goes
  KickClient(1, "x");
  ClearPrinted();
  NetworkInfo();
  EXPECT_EQ(CountPrinted("    state:    disconnecting\n"), 1);
}

TEST_F(ServerCommands, OnAClientTheServerCommandsRefuse)
{
  st_psrv->Stop();
  _pNetwork->nl_bServing = FALSE;
  ClearPrinted();
  KickClient(1, "x");
  KickByName("*", "x");
  EXPECT_EQ(Printed(), "Only server can kick people!\nOnly server can kick people!\n");
  ClearPrinted();
  ListPlayers();
  EXPECT_EQ(Printed(), "player list:\n  <not a server>\n");
  ClearPrinted();
  NetworkInfo();
  EXPECT_EQ(CountPrinted("Server:\n  not a server\nSession state:\n"), 1);
}

// Admin goes through this machine's own client: the server answers it like any client.
TEST_F(ServerCommands, AdminSendsThePasswordAndTheCommandToTheServer)
{
  net_strAdminPassword = "Secret";
  _pShell->Execute("Admin(\"Echo(\\\"from afar\\\")\");");
  Passes(3);
  std::vector<std::string> astrLines;
  std::vector<UBYTE> aub(4096);
  SLONG slSize = SLONG(aub.size());
  while (_cmiComm.Client_Receive_Reliable(aub.data(), slSize)) {
    if (slSize > 0 && aub[0] == MSG_REP_REMOTEADMIN) {
      astrLines.emplace_back((const char *)aub.data() + 1);
    }
    slSize = SLONG(aub.size());
  }
  EXPECT_EQ(astrLines, (std::vector<std::string>{">Echo(\"from afar\")", "from afar"}));
}

}  // namespace

}  // namespace networkcommandstests
