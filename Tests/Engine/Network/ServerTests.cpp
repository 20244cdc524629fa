// The server on a real UDP socket of 127.0.0.1 with scripted clients under the fake clock:
// admission through every check, the state sent to joining clients, departures, each client
// message, the game stream within each client's rate, ticks and stopping.

#include "DiffTestSupport.h"
#include "ServerTestSupport.h"
#include "../Entities/EntityTestSupport.h"

#include <Engine/Network/Compression.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/PlayerBuffer.h>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>
#include <memory>
#include <random>

// This file's names, apart from those of the files compiled with it.
namespace servertests {

using namespace servertest;
using nettest::CountPrinted;

namespace {

typedef std::vector<UBYTE> Bytes;

INDEX SocketsInUse(CServer &srv)
{
  INDEX ct = 0;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
    ct += srv.srv_aSockets[i].sso_bInUse ? 1 : 0;
  }
  return ct;
}

// Calls fnBlock with each block of a received game-stream message; the message's packed size.
SLONG ForEachStreamBlock(const Bytes &aubMessage, const std::function<void(CNetworkStreamBlock &)> &fnBlock)
{
  CNetworkMessage nm, nmUnpacked(MSG_GAMESTREAMBLOCKS);
  nettest::Receive(nm, aubMessage);
  const SLONG slPacked = nm.nm_slUsed;
  nm.UnpackDefault(nmUnpacked);
  CNetworkStreamBlock nsb;
  while (nsb.ReadFromMessage(nmUnpacked)) {
    fnBlock(nsb);
  }
  return slPacked;
}

// Whether a client's request was admitted: it has the reply to it.
bool Admitted(const ScriptedClient &sc)
{
  CTMemoryStream strm;
  return sc.LastStream(MSG_REP_CONNECTREMOTESESSIONSTATE, strm) != FALSE;
}

}  // namespace

class ServerAdmission : public ServerTest {};

TEST_F(ServerAdmission, EveryCheckRefusesInStreamForm)
{
  struct Case {
    const char *strCase;
    std::function<void(ConnectOffer &)> fnSetUp;
    const char *strRefusal;    // "" when accepted
  };
  const std::string strVersion = "This server runs version 10000.10, your version is 109.1.\n"
                                 "Please update your game to the version this server runs.";
  const Case aCases[] = {
    {"plain", [](ConnectOffer &) {}, ""},
    {"another protocol", [](ConnectOffer &o) { o.ulMagic = 0x12345678; }, strVersion.c_str()},
    {"another build", [](ConnectOffer &o) { o.iBuild = 9999; },
     "This server runs version 10000.10, your version is 9999.10.\n"
     "Please update your game to the version this server runs."},
    {"banned address", [](ConnectOffer &) { ser_strIPMask = "10.0.0.*\n127.0.0.*\n"; }, "You are banned from this server"},
    {"inverted ban, matching", [](ConnectOffer &) { ser_strIPMask = "127.0.0.*\n"; ser_bInverseBanning = 1; }, ""},
    {"inverted ban, not matching", [](ConnectOffer &) { ser_strIPMask = "10.*\n"; ser_bInverseBanning = 1; },
     "You are banned from this server"},
    {"another mod", [](ConnectOffer &o) { _strModName = "Mod"; _strModURL = "http://mod.example"; o.strMod = "Other"; },
     "MOD:Mod\\http://mod.example"},
    {"wrong password", [](ConnectOffer &o) { net_strConnectPassword = "pass"; o.strPassword = "nope"; }, "Wrong password!"},
    {"no password", [](ConnectOffer &) { net_strConnectPassword = "pass"; }, "This server requires password to connect!"},
    {"password in another case", [](ConnectOffer &o) { net_strConnectPassword = "pass"; o.strPassword = "PASS"; }, ""},
    {"observer without password", [](ConnectOffer &o) { net_strConnectPassword = "pass"; o.ctPlayers = 0; }, ""},
    {"observer with the connect password", [](ConnectOffer &o) {
       net_strConnectPassword = "pass"; o.ctPlayers = 0; o.strPassword = "pass"; }, ""},
    {"observer with another password", [](ConnectOffer &o) {
       net_strConnectPassword = "pass"; o.ctPlayers = 0; o.strPassword = "x"; }, "Wrong observer password!"},
    {"observer, observer password needed", [](ConnectOffer &o) { net_strObserverPassword = "obs"; o.ctPlayers = 0; },
     "This server requires password for observers!"},
    {"too many observers", [](ConnectOffer &o) { net_iMaxObservers = 0; o.ctPlayers = 0; }, "Too many observers!"},
    {"too many players", [](ConnectOffer &o) { o.ctPlayers = 17; }, "Server full!"},
    {"client limit reached", [](ConnectOffer &) { net_iMaxClients = 1; }, "Server full!"},
    {"one slot short of the VIP reserve", [](ConnectOffer &) {
       net_iMaxClients = 2; net_iVIPReserve = 1; net_strVIPPassword = "vip"; }, "Server full!"},
    {"VIP in another case", [](ConnectOffer &o) {
       net_iMaxClients = 2; net_iVIPReserve = 1; net_strVIPPassword = "vip"; o.strPassword = "VIP"; }, ""},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strCase);
    TearDown();
    SetUp();
    ConnectOffer o;
    c.fnSetUp(o);
    ScriptedClient &sc = Connected(o);
    if (std::string(c.strRefusal) == "") {
      CTMemoryStream strm;
      EXPECT_TRUE(sc.LastStream(MSG_REP_CONNECTREMOTESESSIONSTATE, strm));
      EXPECT_EQ(sc.Disconnection(), "");
      EXPECT_EQ(SocketsInUse(*st_psrv), 1);
      EXPECT_EQ(CountPrinted("Server: Sent initialization info to '127.0.0.1' (2k)\n"), 1);
    } else {
      EXPECT_EQ(sc.Disconnection(), c.strRefusal);
      EXPECT_EQ(SocketsInUse(*st_psrv), 0);
      EXPECT_EQ(st_psrv->srv_aSockets[sc.sc_iSlot].sso_iLeaveState, 1);
    }
  }
}

// The local session's request skips every check and the player limit: from a remote client it
// connects nothing, neither as its first message, which takes no slot, nor through the slot of an
// observer, which may register no player after it.
TEST_F(ServerAdmission, ARemoteClientCannotConnectAsTheLocalSession)
{
  CNetworkMessage nmLocal(MSG_REQ_CONNECTLOCALSESSIONSTATE);
  nmLocal << CSessionSocketParams();
  ScriptedClient &scFirst = NewClient();
  scFirst.Send(nmLocal);
  Passes(4);
  EXPECT_TRUE(scFirst.sc_aaubReliable.empty());
  EXPECT_EQ(scFirst.sc_iSlot, -1);
  EXPECT_EQ(Register(scFirst, Character("Local", 7)), -1);
  EXPECT_TRUE(scFirst.sc_aaubReliable.empty());

  ConnectOffer oObserver;
  oObserver.ctPlayers = 0;
  ScriptedClient &sc = Connected(oObserver);
  ASSERT_GT(sc.sc_iSlot, 0);
  sc.Send(nmLocal);
  Passes(4);
  EXPECT_EQ(st_psrv->srv_aSockets[sc.sc_iSlot].sso_ctWantedPlayers, 0);
  EXPECT_EQ(Register(sc, Character("Local", 7)), -1);
  EXPECT_EQ(sc.Disconnection(), "Protocol violation");
  EXPECT_EQ(st_psrv->GetPlayersCount(), 0);
}

TEST_F(ServerAdmission, SecondRemoteClientBeyondTheLimitIsRefused)
{
  net_iMaxClients = 2;
  ScriptedClient &sc1 = Connected();
  ASSERT_GE(Register(sc1, Character("One", 1)), 0);
  ScriptedClient &sc2 = Connected();
  EXPECT_EQ(sc1.Disconnection(), "");
  EXPECT_EQ(sc2.Disconnection(), "Server full!");
  EXPECT_EQ(SocketsInUse(*st_psrv), 1);
}

// Connections without a player: the server holds net_iMaxObservers of them (one that announces
// fewer than no players is one too), however many come from one address, and a VIP observer goes
// past that. A player that finds every place held takes the place of the observer admitted
// longest ago at once, never a VIP's: that one is told the server is full, and its slot goes once
// it has that. So observers from any number of addresses never keep a player out.
TEST_F(ServerAdmission, ObserversAreBoundedAndKeepNoPlayerOut)
{
  // four remote places, as on the host's dedicated server
  net_iMaxClients = 5;
  net_iMaxObservers = 3;
  // the serving machine's own session, connected, is no observer
  st_psrv->srv_aSockets[0].sso_ctWantedPlayers = -1;
  ConnectOffer oObserver;
  oObserver.ctPlayers = 0;
  ConnectOffer oNegative;
  oNegative.ctPlayers = -3;
  ConnectOffer oVIP = oObserver;
  oVIP.strPassword = "vip";
  const ConnectOffer oPlayer;
  struct {
    const ConnectOffer *po;
    ULONG ulHost;
    const char *strRefusal;
  } aSteps[] = {
    {&oObserver, 0x7F000002, ""},
    {&oNegative, 0x7F000002, ""},
    {&oObserver, 0x7F000003, ""},
    {&oObserver, 0x7F000004, "Too many observers!"},
    {&oVIP, 0x7F000002, ""},                           // a VIP comes all the same
    {&oObserver, 0x7F000005, "Server full!"},
  };
  std::vector<ScriptedClient *> apscObservers;
  for (const auto &s : aSteps) {
    SCOPED_TRACE(&s - aSteps);
    net_strVIPPassword = s.po == &oVIP ? "vip" : "";
    ScriptedClient &sc = Connected(*s.po, s.ulHost);
    EXPECT_EQ(sc.Disconnection(), s.strRefusal);
    if (std::string(s.strRefusal) == "") {
      apscObservers.push_back(&sc);
    }
  }
  EXPECT_EQ(st_psrv->GetObserversCount(), 4);
  EXPECT_EQ(SocketsInUse(*st_psrv), 4);

  // players take their places in the order the observers came, whatever they said since; the
  // VIP's place is its own
  for (ScriptedClient *psc : apscObservers) {
    psc->Send(CNetworkMessage(MSG_INF_HEARTBEAT), FALSE);
  }
  Pass();
  for (size_t i = 0; i < apscObservers.size(); i++) {
    SCOPED_TRACE(i);
    ScriptedClient &scPlayer = Connected(oPlayer, 0x7F000001);
    Passes(2);
    if (i == 3) {
      // the places are the VIP's and those of joins that may yet come free: it waits
      EXPECT_EQ(scPlayer.Disconnection(), "");
      EXPECT_FALSE(Admitted(scPlayer));
      continue;
    }
    EXPECT_EQ(scPlayer.Disconnection(), "");
    EXPECT_TRUE(st_psrv->srv_aSockets[scPlayer.sc_iSlot].sso_bInUse);
    ScriptedClient &scObserver = *apscObservers[i];
    EXPECT_EQ(scObserver.Disconnection(), "Server full!");
    EXPECT_FALSE(_cmiComm.Server_IsClientUsed(scObserver.sc_iSlot));
    EXPECT_EQ(SocketsInUse(*st_psrv), 4);
  }
  EXPECT_EQ(apscObservers[3]->Disconnection(), "");
  EXPECT_EQ(st_psrv->GetObserversCount(), 1);
}

// A request with players that finds every place held by joins without a player waits for the
// first place that comes free, in the order the requests came: a join that leaves frees its place
// for the request that waited longest, however fast new joins come; and a join holds its place
// without a player for half of net_tmConnectionTimeout at most, the time our answers take to reach
// it counted (here one that never takes in its file list): then the request that waited longest
// takes it. One that waits as long finds the server full.
TEST_F(ServerAdmission, RequestsWaitInTurnForThePlacesOfJoinsWithoutAPlayer)
{
  net_iMaxClients = 5;
  net_tmConnectionTimeout = 10.0f;   // 5 s for a join, and for a request that waits
  const ConnectOffer oPlayer;
  const ULONG ulGhosts = 0x7F000002;
  std::vector<ScriptedClient *> apscGhosts;
  for (INDEX i = 0; i < 4; i++) apscGhosts.push_back(&Asking(oPlayer, ulGhosts));
  apscGhosts[3]->sc_bAcknowledges = FALSE;
  apscGhosts[3]->Send(CNetworkMessage(MSG_REQ_FILELIST));
  ScriptedClient &scAnn = Asking(oPlayer, 0x7F000001);
  ScriptedClient &scBob = Asking(oPlayer, 0x7F000003);
  Passes(2);
  EXPECT_FALSE(Admitted(scAnn));
  EXPECT_EQ(scAnn.Disconnection(), "");
  EXPECT_FALSE(Admitted(scBob));

  // a ghost leaves and comes again at once: Ann, then Bob, takes the place, the new ghost waits
  for (INDEX i = 0; i < 2; i++) {
    apscGhosts[i]->Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
    Pass();
    apscGhosts[i] = &Asking(oPlayer, ulGhosts);
    Passes(2);
  }
  // the reply comes at the client's rate
  Passes(20);
  EXPECT_TRUE(Admitted(scAnn));
  EXPECT_TRUE(Admitted(scBob));
  ASSERT_GE(Register(scAnn, Character("Ann", 1)), 0);
  ASSERT_GE(Register(scBob, Character("Bob", 2)), 0);
  EXPECT_FALSE(Admitted(*apscGhosts[0]));
  EXPECT_FALSE(Admitted(*apscGhosts[1]));

  // the two ghosts in the game give their places after 5 s, the one never taking its list in
  // among them, to the ghosts that waited
  Passes(60);
  EXPECT_FALSE(Admitted(*apscGhosts[0]));
  Passes(30);
  EXPECT_EQ(apscGhosts[2]->Disconnection(), "Server full!");
  // the other takes in nothing: it is ordered out all the same
  EXPECT_FALSE(st_psrv->srv_aSockets[apscGhosts[3]->sc_iSlot].sso_bInUse);
  EXPECT_TRUE(st_psrv->srv_aSockets[apscGhosts[3]->sc_iSlot].sso_bRefused);
  EXPECT_TRUE(Admitted(*apscGhosts[0]));
  EXPECT_TRUE(Admitted(*apscGhosts[1]));

  // of two requests that wait, the first takes the place of the ghost that adds no player; the
  // second waits as long as a join may hold its place, and finds the server full
  ASSERT_GE(Register(*apscGhosts[0], Character("Ghost", 5)), 0);
  ScriptedClient &scCid = Asking(oPlayer, 0x7F000004);
  ScriptedClient &scDot = Asking(oPlayer, 0x7F000005);
  Passes(90);
  EXPECT_TRUE(Admitted(scCid));
  EXPECT_EQ(apscGhosts[1]->Disconnection(), "Server full!");
  EXPECT_EQ(scDot.Disconnection(), "");
  Passes(20);
  EXPECT_EQ(scDot.Disconnection(), "Server full!");
  EXPECT_FALSE(Admitted(scDot));
  EXPECT_EQ(scCid.Disconnection(), "");
}

// A join's answers go at a floor rate, half of ser_iMaxAllowedBPS, whatever slower rate it
// announces: a join cannot hold its place longer by the rate it asks for. Once its stream is on,
// its own rate holds.
TEST_F(ServerAdmission, AJoinsAnswersGoAtAFloorRate)
{
  ConnectOffer oSlow;
  oSlow.iMaxRate = oSlow.iMinRate = 100;
  ScriptedClient &sc = Connected(oSlow);
  const CPacketBuffer &pb = cm_aciClients[sc.sc_iSlot].ci_pbOutputBuffer;
  EXPECT_EQ(pb.pb_pbsLimits.pbs_fBandwidthLimit, 4000.0f * 8.0f);
  sc.Send(CNetworkMessage(MSG_REQ_FILELIST));
  UntilReliable(sc);
  CTMemoryStream strm;
  EXPECT_TRUE(sc.LastStream(MSG_REP_FILELIST, strm));
  CNetworkMessage nm(MSG_INF_FILECRC);
  nm << _pNetwork->nl_ulFilesCRC << st_psrv->srv_iSequence;
  sc.Send(nm);
  Passes(2);
  EXPECT_TRUE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bStreamOn);
  EXPECT_EQ(pb.pb_pbsLimits.pbs_fBandwidthLimit, 100.0f * 8.0f);
}

// Joins of an address that came and went cost its next join nothing: a household's address that
// held every place with joins that never added a player, round after round, has a join whose place
// is its own for as long as any join's, while a player of another address waits for it.
TEST_F(ServerAdmission, AnAddressesPastJoinsCostItsNextJoinNothing)
{
  net_iMaxClients = 3;   // two remote places
  net_tmConnectionTimeout = 10.0f;
  const ConnectOffer oPlayer;
  const ULONG ulHousehold = 0x7F000002;
  for (INDEX iRound = 0; iRound < 3; iRound++) {
    std::vector<ScriptedClient *> apscGhosts;
    for (INDEX i = 0; i < 2; i++) apscGhosts.push_back(&Connected(oPlayer, ulHousehold));
    Passes(90);
    for (ScriptedClient *psc : apscGhosts) psc->Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
    Passes(2);
  }
  ScriptedClient &scOther = Streaming(1, 0x7F000003);
  ASSERT_GE(Register(scOther, Character("Other", 3)), 0);
  ScriptedClient &scJoin = Connected(oPlayer, ulHousehold);
  ScriptedClient &scWaiting = Asking(oPlayer, 0x7F000001);
  Passes(80);
  EXPECT_EQ(scJoin.Disconnection(), "");
  EXPECT_FALSE(Admitted(scWaiting));
  ASSERT_GE(Register(scJoin, Character("Member", 4)), 0);
  Passes(2);
  EXPECT_EQ(scWaiting.Disconnection(), "Server full!");
}

// A hand-shake holds no slot, and a session request none until the server has decided it: any
// number of hand-shakes that never ask for their session, from many addresses and from one, keep
// no client that asks from a slot. With every slot in the session, an observer's request is told
// "Server full!" once under its id, and the log says the slots are all used.
TEST_F(ServerAdmission, HandShakesAndRequestsHoldNoSlot)
{
  net_iMaxClients = 16;
  std::vector<std::unique_ptr<nettest::ScriptedPeer>> appeers;
  for (ULONG ul = 0; ul < 64; ul++) {
    appeers.emplace_back(new nettest::ScriptedPeer(0x7F000100 + ul));
    ASSERT_NE(nettest::AdmitPeer(*appeers.back()), 0);
    appeers.emplace_back(new nettest::ScriptedPeer(0x7F000002));
    ASSERT_NE(nettest::AdmitPeer(*appeers.back()), 0);
  }
  EXPECT_EQ(SocketsInUse(*st_psrv), 0);
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) EXPECT_FALSE(_cmiComm.Server_IsClientUsed(i)) << i;
  std::vector<ScriptedClient *> apsc;
  for (ULONG ul = 0; ul < SERVER_CLIENTS - 1; ul++) {
    apsc.push_back(&Connected(ConnectOffer(), 0x7F000200 + ul));
    EXPECT_TRUE(Admitted(*apsc.back())) << ul;
  }
  EXPECT_EQ(SocketsInUse(*st_psrv), SERVER_CLIENTS - 1);
  ConnectOffer oObserver;
  oObserver.ctPlayers = 0;
  nettest::ScriptedPeer peerLate(0x7F000300);
  const UWORD uwLate = nettest::AdmitPeer(peerLate);
  ASSERT_NE(uwLate, 0);
  const CNetworkMessage nmLate = ConnectRequest(oObserver);
  peerLate.SendRaw(nettest::Datagram(0x07, 1, uwLate, std::vector<UBYTE>(nmLate.nm_pBuffer, nmLate.nm_pBuffer + nmLate.nm_slUsed)));
  Passes(2);
  EXPECT_EQ(CountPrinted("Server: Cannot accept new clients, all slots used!\n"), 1);
  const auto aaubFull = nettest::WithFlags(peerLate.Receive(), 0x07);
  ASSERT_EQ(aaubFull.size(), 1u);
  EXPECT_EQ(ReadLE16(aaubFull[0].data() + 5), uwLate);

  // two clients leave; a refused connection that never takes its refusal in holds one slot, and
  // a request takes the other; the next takes the slot of the refused one, whose refusal goes to
  // it once more, and one more is told the server is full
  for (INDEX i = 0; i < 2; i++) apsc[i]->Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
  Passes(2);
  ScriptedClient &scOld = NewClient(0x7F000302);
  scOld.sc_bAcknowledges = FALSE;
  ConnectOffer oOld;
  oOld.iBuild = 9999;
  scOld.Send(ConnectRequest(oOld));
  Passes(2);
  ASSERT_GT(scOld.sc_iSlot, 0);
  const INDEX iOldSlot = scOld.sc_iSlot;
  ASSERT_TRUE(st_psrv->srv_aSockets[iOldSlot].sso_bRefused);
  EXPECT_EQ(nettest::WithFlags(scOld.sc_peer.sp_aaubReceived, 0x07).size(), 1u);
  ScriptedClient &scNext = Connected(ConnectOffer(), 0x7F000303);
  EXPECT_TRUE(Admitted(scNext));
  ScriptedClient &scAfter = Connected(ConnectOffer(), 0x7F000304);
  EXPECT_TRUE(Admitted(scAfter));
  EXPECT_EQ(scAfter.sc_iSlot, iOldSlot);
  EXPECT_GE(nettest::WithFlags(scOld.sc_peer.sp_aaubReceived, 0x07).size(), 2u);
  ScriptedClient &scFull = Connected(oObserver, 0x7F000305);
  EXPECT_EQ(scFull.Disconnection(), "Server full!");
}

// More session requests in one pass than there are slots are all decided in that pass: refusals
// take the slots one after another, to go reliably, and an admitted request takes the slot of the
// refusal made first, which goes to its client once all the same.
TEST_F(ServerAdmission, ABurstOfRequestsBeyondTheSlotsIsDecidedInOnePass)
{
  std::vector<ScriptedClient *> apscOld;
  for (ULONG ul = 0; ul < SERVER_CLIENTS - 1; ul++) {
    apscOld.push_back(&NewClient(0x7F000400 + ul));
    apscOld.back()->sc_bAcknowledges = FALSE;
  }
  ScriptedClient &sc = NewClient(0x7F000500);
  ConnectOffer oOld;
  oOld.iBuild = 9999;
  for (ScriptedClient *psc : apscOld) psc->Send(ConnectRequest(oOld));
  sc.Send(ConnectRequest(ConnectOffer()));
  Pass();
  INDEX ctRefused = 0;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) ctRefused += st_psrv->srv_aSockets[i].sso_bRefused ? 1 : 0;
  EXPECT_EQ(ctRefused, SERVER_CLIENTS - 2);
  EXPECT_EQ(CountPrinted("all slots used"), 0);
  UntilReliable(sc);
  EXPECT_TRUE(Admitted(sc));
  EXPECT_EQ(sc.Disconnection(), "");
  for (ScriptedClient *psc : apscOld) EXPECT_EQ(nettest::WithFlags(psc->sc_peer.sp_aaubReceived, 0x07).size(), 1u);
}

// Places decide, not slots: with net_iMaxClients 16 the places are as many as the 15 slots, and a
// request with players takes the slot of a connection without a player by the rule of its place.
// An observer gives its place and slot at once; a join that adds no player once it has held its
// place longer than an honest join needs (half of net_tmConnectionTimeout), while the request
// waits, holding no slot.
TEST_F(ServerAdmission, SlotsGoToPlayersByTheRuleOfPlaces)
{
  net_iMaxClients = 16;
  net_tmConnectionTimeout = 10.0f;
  for (const INDEX ctHeld : {0, 1}) {
    SCOPED_TRACE(ctHeld == 0 ? "observers" : "joins");
    ConnectOffer oHeld;
    oHeld.ctPlayers = ctHeld;
    std::vector<ScriptedClient *> apscHeld;
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) apscHeld.push_back(&Connected(oHeld, 0x7F000002));
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) ASSERT_TRUE(st_psrv->srv_aSockets[i].sso_bInUse) << i;
    ScriptedClient &scAnn = Asking(ConnectOffer(), 0x7F000001);
    Passes(2);
    if (ctHeld == 1) {
      EXPECT_FALSE(Admitted(scAnn));
      EXPECT_EQ(scAnn.Disconnection(), "");
      Passes(110);
    }
    UntilReliable(scAnn);
    EXPECT_TRUE(Admitted(scAnn));
    EXPECT_EQ(scAnn.Disconnection(), "");
    EXPECT_EQ(apscHeld[0]->Disconnection(), "Server full!");
    EXPECT_EQ(apscHeld[1]->Disconnection(), "");
    EXPECT_EQ(SocketsInUse(*st_psrv), SERVER_CLIENTS - 1);
    // the next round starts from an empty server
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
      _cmiComm.Server_ClearClient(i);
      st_psrv->HandleClientDisconected(i);
      st_psrv->srv_aSockets[i].Clear();
    }
    Defence_Forget();
  }
}

// Requests that wait for a place hold no slot, however many wait, and a newcomer waits its turn
// among them. An address whose join held its place without a player until a player took it has
// its requests wait behind others' for a while: joins that never add a player and ask again each
// time they are put out cannot take every place that comes free before an honest newcomer that
// came after them.
TEST_F(ServerAdmission, WaitingRequestsHoldNoSlotAndGhostsWaitBehindNewcomers)
{
  net_iMaxClients = 5;   // four remote places
  net_tmConnectionTimeout = 10.0f;
  std::vector<ScriptedClient *> apscGhosts;
  for (ULONG ul = 0; ul < 4; ul++) apscGhosts.push_back(&Connected(ConnectOffer(), 0x7F000A01 + ul));
  std::vector<ScriptedClient *> apscWaiting;
  for (ULONG ul = 0; ul < 100; ul++) {
    apscWaiting.push_back(&NewClient(0x7F000B00 + ul));
    apscWaiting.back()->Send(ConnectRequest(ConnectOffer()));
  }
  Passes(2);
  INDEX ctUsed = 0;
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) ctUsed += _cmiComm.Server_IsClientUsed(i) ? 1 : 0;
  EXPECT_EQ(ctUsed, 4);
  ScriptedClient &scEarly = Asking(ConnectOffer(), 0x7F000C01);
  EXPECT_EQ(scEarly.Disconnection(), "");
  for (const ScriptedClient *psc : apscWaiting) EXPECT_EQ(psc->Disconnection(), "");

  // past the join time the four that waited longest take the ghosts' places, and the ghosts ask
  // again before Ann
  Passes(110);
  for (ScriptedClient *psc : apscGhosts) EXPECT_EQ(psc->Disconnection(), "Server full!");
  for (INDEX i = 0; i < 4; i++) EXPECT_TRUE(Admitted(*apscWaiting[i])) << i;
  std::vector<ScriptedClient *> apscAgain;
  for (ULONG ul = 0; ul < 4; ul++) apscAgain.push_back(&Asking(ConnectOffer(), 0x7F000A01 + ul));
  ScriptedClient &scAnn = Asking(ConnectOffer(), 0x7F000001);
  Passes(110);
  UntilReliable(scAnn);
  EXPECT_TRUE(Admitted(scAnn));
  INDEX ctGhostsIn = 0;
  for (const ScriptedClient *psc : apscAgain) ctGhostsIn += Admitted(*psc) ? 1 : 0;
  EXPECT_EQ(ctGhostsIn, 3);
}

// A household's members join one after another from one address: a member that asks while
// another is joining (holding its place without its player for the few seconds a join takes)
// waits behind no stranger for it. Here the strangers' joins held their places without a player
// until a player took them.
TEST_F(ServerAdmission, AHouseholdsMemberWaitsBehindNoStrangerForItsJoiningMembers)
{
  net_iMaxClients = 5;
  net_tmConnectionTimeout = 10.0f;   // a join holds its place without a player for 5 s
  // admitted: in a slot, and in the session
  auto HasAPlace = [&](ScriptedClient &sc) {
    sc.FindSlot();
    return sc.sc_iSlot > 0 && st_psrv->srv_aSockets[sc.sc_iSlot].sso_bInUse;
  };
  // strangers' joins hold the places past their time, and their next ones, a second apart, take them
  for (ULONG ul = 0; ul < 4; ul++) Connected(ConnectOffer(), 0x7F000D01 + ul);
  Passes(110);
  for (ULONG ul = 0; ul < 4; ul++) {
    ASSERT_TRUE(HasAPlace(Asking(ConnectOffer(), 0x7F000D01 + ul))) << ul;
    Passes(ul < 3 ? 19 : 0);
  }
  // their third wave waits, then the household's members ask, a second apart
  std::vector<ScriptedClient *> apscThird;
  for (ULONG ul = 0; ul < 4; ul++) apscThird.push_back(&Asking(ConnectOffer(), 0x7F000D01 + ul));
  for (ScriptedClient *psc : apscThird) EXPECT_FALSE(HasAPlace(*psc));
  ScriptedClient &scFirst = Asking(ConnectOffer(), 0x7F000001);
  Passes(19);
  ScriptedClient &scSecond = Asking(ConnectOffer(), 0x7F000001);
  // the first stranger's place comes free: the first member takes it, and joins without its player
  // yet; the next place, a second later, is the second member's
  Passes(20);
  EXPECT_TRUE(HasAPlace(scFirst));
  EXPECT_FALSE(HasAPlace(scSecond));
  Passes(20);
  EXPECT_TRUE(HasAPlace(scSecond));
  EXPECT_EQ(scSecond.Disconnection(), "");
  for (ScriptedClient *psc : apscThird) EXPECT_FALSE(HasAPlace(*psc));
}

// A session request is one message of up to 2048 bytes: one with a long password comes in two
// packets, and is read whole once both have come, for a right password and for a wrong one.
TEST_F(ServerAdmission, ARequestOfTwoPacketsIsReadWhole)
{
  const std::string strLong(1500, 'x');
  net_strConnectPassword = strLong.c_str();
  ConnectOffer oRight;
  oRight.strPassword = strLong;
  ASSERT_GT(ConnectRequest(oRight).nm_slUsed, MAX_PACKET_SIZE);
  ScriptedClient &scRight = Connected(oRight);
  EXPECT_TRUE(Admitted(scRight));
  EXPECT_EQ(scRight.Disconnection(), "");
  ConnectOffer oWrong = oRight;
  oWrong.strPassword[0] = 'y';
  EXPECT_EQ(Connected(oWrong, 0x7F000002).Disconnection(), "Wrong password!");
}

// A client whose game crashed comes back at once: a connection of its address that registers the
// character its silent connection holds (nothing heard for 3 s) takes that character's place, and
// the silent one goes; silent for a few ticks or more, the registration waits to see; from another
// address, or while the holder is heard, the character is another's. On a full server the silent
// connection's place goes to a request with players of its address.
TEST_F(ServerAdmission, ACrashedClientsCharacterComesBackFromItsAddress)
{
  const ULONG ulHome = 0x7F000001;
  ScriptedClient &scCrashed = Streaming(1, ulHome);
  ASSERT_GE(Register(scCrashed, Character("Crash", 9)), 0);
  const INDEX iCrashed = scCrashed.sc_iSlot;
  // heard: the character is another's, from its address too
  ScriptedClient &scTwin = Connected(ConnectOffer(), ulHome);
  scCrashed.Send(CNetworkMessage(MSG_INF_HEARTBEAT), FALSE);
  Pass();
  EXPECT_EQ(Register(scTwin, Character("Crash", 9)), -1);
  EXPECT_NE(scTwin.Disconnection().find("already exists"), std::string::npos);
  // silent for a moment: the registration waits; silent for three seconds, it takes the place
  Passes(20);
  ScriptedClient &scBack = Connected(ConnectOffer(), ulHome);
  CNetworkMessage nmPlayer(MSG_REQ_CONNECTPLAYER);
  nmPlayer << Character("Crash", 9);
  scBack.Send(nmPlayer);
  Passes(10);
  EXPECT_EQ(scBack.Disconnection(), "");
  EXPECT_TRUE(st_psrv->srv_aSockets[iCrashed].sso_bInUse);
  Passes(40);
  EXPECT_EQ(scBack.Disconnection(), "");
  EXPECT_FALSE(_cmiComm.Server_IsClientUsed(iCrashed));
  EXPECT_EQ(st_psrv->GetPlayersCount(), 1);
  EXPECT_EQ(st_psrv->GetPlayersCountForClient(scBack.sc_iSlot), 1);
  EXPECT_GE(CountPrinted("Server: Client '127.0.0.1' disconnected.\n"), 1);
  // from another address, however silent the holder
  Passes(70);
  ScriptedClient &scOther = Connected(ConnectOffer(), 0x7F000002);
  EXPECT_EQ(Register(scOther, Character("Crash", 9)), -1);
  EXPECT_NE(scOther.Disconnection().find("already exists"), std::string::npos);

  // a full server of four places: three others and the one that comes back play
  net_iMaxClients = 5;
  for (ULONG ul = 0; ul < 3; ul++) {
    ScriptedClient &sc = Streaming(1, 0x7F000003 + ul);
    ASSERT_GE(Register(sc, Character("Other", UBYTE(20 + ul))), 0) << ul;
  }
  Passes(70);
  ScriptedClient &scStranger = Connected(ConnectOffer(), 0x7F000009);
  EXPECT_EQ(scStranger.Disconnection(), "Server full!");
  ScriptedClient &scAgain = Connected(ConnectOffer(), ulHome);
  EXPECT_TRUE(Admitted(scAgain));
  EXPECT_GE(Register(scAgain, Character("Crash", 9)), 0);
  EXPECT_EQ(st_psrv->GetPlayersCount(), 4);
  EXPECT_EQ(st_psrv->GetPlayersCountForClient(scBack.sc_iSlot), 0);
}

// Every password a connection offers is a guess of those set, counted for its address apart from
// wrong administration passwords: for each kind, three wrong ones are refused with the usual words,
// a right one after them is accepted and told (never the password), and after two more even the
// right one is refused for the rest of the minute, while another address gets in; after the
// minute the address gets in again.
TEST_F(ServerAdmission, WrongPasswordsOfEveryKindCountForTheirAddress)
{
  const struct {
    const char *strKind;
    std::function<void(void)> fnSet;
    INDEX ctPlayers;
    const char *strWrongRefusal;   // "" a wrong one is let in as an ordinary client
  } aCases[] = {
    {"connect", [] { net_strConnectPassword = "Xyzzy"; }, 1, "Wrong password!"},
    {"VIP", [] { net_strVIPPassword = "Xyzzy"; net_iVIPReserve = 1; }, 1, ""},
    {"observer", [] { net_strObserverPassword = "Xyzzy"; }, 0, "Wrong observer password!"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strKind);
    TearDown();
    SetUp();
    c.fnSet();
    ConnectOffer oWrong, oRight;
    oWrong.ctPlayers = oRight.ctPlayers = c.ctPlayers;
    oWrong.strPassword = "Guess";
    oRight.strPassword = "xyzzy";
    auto Offer = [&](const ConnectOffer &o, ULONG ulHost) {
      ScriptedClient &sc = Connected(o, ulHost);
      const std::string strRefusal = sc.Disconnection();
      // an accepted client leaves, keeping the places free
      sc.Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
      Passes(2);
      return strRefusal;
    };
    for (INDEX i = 0; i < 3; i++) {
      EXPECT_EQ(Offer(oWrong, 0x7F000002), c.strWrongRefusal) << i;
    }
    EXPECT_EQ(Offer(oRight, 0x7F000002), "");
    EXPECT_EQ(CountPrinted("Server: Client '127.0.0.2', password accepted after 3 wrong ones.\n"), 1);
    for (INDEX i = 0; i < 2; i++) {
      EXPECT_EQ(Offer(oWrong, 0x7F000002), c.strWrongRefusal) << i;
    }
    EXPECT_EQ(Offer(oRight, 0x7F000002), "Too many wrong passwords, try again in a minute.");
    EXPECT_EQ(CountPrinted("Server: Client '127.0.0.2', too many wrong passwords, ignored for a minute.\n"), 1);
    EXPECT_EQ(Offer(oRight, 0x7F000003), "");
    Advance(60.0);
    EXPECT_EQ(Offer(oRight, 0x7F000002), "");
    EXPECT_EQ(CountPrinted("accepted after"), 1);
    EXPECT_EQ(CountPrinted("yzzy"), 0);
  }
}

TEST_F(ServerAdmission, AcceptedClientGetsTheSessionDescription)
{
  ser_strMOTD = "Welcome";
  _pNetwork->nl_psesState->sst_ulSpawnFlags = 0x1234;
  _pNetwork->nl_aubStateImageProperties[0] = 0xAB;
  _pNetwork->nl_aubStateImageProperties[2047] = 0xCD;
  ConnectOffer o;
  o.ctActions = 50;     // clamped on receipt
  o.iMaxRate = 5000;
  o.iMinRate = 10;
  ScriptedClient &sc = Connected(o);
  CTMemoryStream strm;
  ASSERT_TRUE(sc.LastStream(MSG_REP_CONNECTREMOTESESSIONSTATE, strm));
  CTString strMOTD;
  CTFileName fnmWorld;
  ULONG ulSpawnFlags;
  UBYTE aubProperties[2048];
  strm >> strMOTD >> fnmWorld >> ulSpawnFlags;
  strm.Read_t(aubProperties, sizeof(aubProperties));
  EXPECT_STREQ(strMOTD, "Welcome");
  EXPECT_EQ(ulSpawnFlags, 0x1234u);
  EXPECT_EQ(aubProperties[0], 0xAB);
  EXPECT_EQ(aubProperties[2047], 0xCD);
  EXPECT_TRUE(strm.AtEOF());

  const CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  EXPECT_TRUE(sso.sso_bInUse);
  EXPECT_FALSE(sso.sso_bStreamOn);
  EXPECT_EQ(sso.sso_ctWantedPlayers, 1);
  EXPECT_EQ(sso.sso_sspLimits.ssp_ctActions, 20);
  EXPECT_EQ(sso.sso_sspLimits.ssp_iMaxRate, 5000);
  EXPECT_EQ(sso.sso_sspLimits.ssp_iMinRate, 100);
}

class ServerMessages : public ServerTest {
protected:
  // The client's remote administration request and the server's reply lines.
  std::vector<std::string> Admin(ScriptedClient &sc, const char *strPassword, const char *strCommand) {
    CNetworkMessage nm(MSG_REQ_REMOTEADMIN);
    nm << CTString(strPassword) << CTString(strCommand);
    sc.sc_aaubReliable.clear();
    sc.Send(nm);
    Passes(6);
    std::vector<std::string> astrLines;
    for (const auto &aub : sc.sc_aaubReliable) {
      if (aub[0] == MSG_REP_REMOTEADMIN) astrLines.emplace_back((const char *)aub.data() + 1);
    }
    return astrLines;
  }
};

TEST_F(ServerMessages, HeartbeatOnlyRefreshesLastHeard)
{
  ScriptedClient &sc = Streaming();
  const CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  const SQUAD llBefore = sso.sso_tvLastHeard.tv_llValue;
  const size_t ctReliable = sc.sc_aaubReliable.size();
  const INDEX iSequence = st_psrv->srv_iSequence;
  sc.Send(CNetworkMessage(MSG_INF_HEARTBEAT), FALSE);
  Pass();
  EXPECT_GT(sso.sso_tvLastHeard.tv_llValue, llBefore);
  EXPECT_EQ(sc.sc_aaubReliable.size(), ctReliable);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence);
}

TEST_F(ServerMessages, PlayerRegistration)
{
  ser_bWaitFirstPlayer = 1;
  ScriptedClient &scA = Streaming(2);
  EXPECT_EQ(Register(scA, Character("Alpha", 1)), 0);
  EXPECT_EQ(ser_bWaitFirstPlayer, 0);
  // the master-server agent announces the new player
  EXPECT_EQ(CountPrinted("Send heartbeat - zelkorvremse\\statechanged\n"), 1);
  CNetworkStreamBlock *pnsb = NewestBlock();
  ASSERT_NE(pnsb, nullptr);
  EXPECT_EQ(pnsb->nm_iType, MSG_SEQ_ADDPLAYER);
  EXPECT_EQ(st_psrv->srv_aPlayerBuffers[0].pbf_iClient, scA.sc_iSlot);

  // the same GUID again, under another name: the refusal names the joining character
  EXPECT_EQ(Register(scA, Character("Beta", 1)), -1);
  EXPECT_EQ(scA.Disconnection(), "Player character 'Beta' already exists in this session.");
  EXPECT_FALSE(st_psrv->srv_aPlayerBuffers[1].pbf_bActive);

  // an observer asks for a player
  ConnectOffer o;
  o.ctPlayers = 0;
  ScriptedClient &scObserver = Connected(o);
  EXPECT_EQ(Register(scObserver, Character("Gamma", 3)), -1);
  EXPECT_EQ(scObserver.Disconnection(), "Protocol violation");
  EXPECT_EQ(st_psrv->GetPlayersCount(), 1);

  // a client with its player leaves; then a connection that never asked for the session asks for
  // a player: it passes no check of a connection (here a password set since), and takes no slot,
  // its first message being no session request
  ScriptedClient &scGone = Streaming();
  ASSERT_GE(Register(scGone, Character("Delta", 4)), 0);
  scGone.Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
  Passes(2);
  ASSERT_FALSE(_cmiComm.Server_IsClientUsed(scGone.sc_iSlot));
  net_strConnectPassword = "secret";
  ScriptedClient &scBare = NewClient();
  EXPECT_EQ(Register(scBare, Character("Mallory0", 5)), -1);
  EXPECT_EQ(scBare.sc_iSlot, -1);
  EXPECT_TRUE(scBare.sc_aaubReliable.empty());
  EXPECT_EQ(st_psrv->GetPlayersCount(), 1);
}

// A registration sent without waiting for its answer, and whether the answer has come.
static void AskForPlayer(ScriptedClient &sc, const CPlayerCharacter &pc)
{
  CNetworkMessage nm(MSG_REQ_CONNECTPLAYER);
  nm << pc;
  sc.Send(nm);
}
static bool PlayerAnswered(const ScriptedClient &sc)
{
  for (const auto &aub : sc.sc_aaubReliable) {
    if (aub[0] == MSG_REP_CONNECTPLAYER) return true;
  }
  return false;
}

// An address adds four players in a row and one each five seconds after that, whichever of its
// connections asks: each is a line on every console as it joins and as it leaves. A registration
// beyond that waits for its turn, and is answered then; one whose client leaves meanwhile adds
// nobody. Another address adds its own at once.
TEST_F(ServerMessages, NewPlayersOfAnAddressWaitTheirTurn)
{
  std::vector<ScriptedClient *> apsc;
  for (INDEX i = 0; i < 6; i++) apsc.push_back(&Streaming(1, 0x7F000002));
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_GE(Register(*apsc[i], Character(("P" + std::to_string(i)).c_str(), UBYTE(10 + i))), 0);
  }
  AskForPlayer(*apsc[4], Character("P4", 14));
  AskForPlayer(*apsc[5], Character("P5", 15));
  Passes(20);
  EXPECT_FALSE(PlayerAnswered(*apsc[4]));
  EXPECT_FALSE(PlayerAnswered(*apsc[5]));
  EXPECT_EQ(st_psrv->GetPlayersCount(), 4);
  EXPECT_GE(Register(Streaming(1, 0x7F000003), Character("Other", 20)), 0);

  // the fifth of the address goes about five seconds after the fourth; the sixth would go five
  // seconds later, but its client leaves first
  Passes(80);
  EXPECT_TRUE(PlayerAnswered(*apsc[4]));
  EXPECT_EQ(st_psrv->GetPlayersCount(), 6);
  EXPECT_FALSE(PlayerAnswered(*apsc[5]));
  apsc[5]->Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
  const INDEX iSequence = st_psrv->srv_iSequence;
  Passes(120);
  EXPECT_FALSE(PlayerAnswered(*apsc[5]));
  EXPECT_EQ(st_psrv->GetPlayersCount(), 6);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence);
}

// A player's "joined" and "left" lines take their printed length from its address's budget of
// lines (4 kB, then 256 bytes a second): a name of 1,300 control bytes, printed four times as long,
// goes against a full budget and leaves a debt of 6 kB, so that the address's next player waits
// about 25 seconds for its turn, while another address's player comes at once.
TEST_F(ServerMessages, APlayersNameTakesItsLinesFromItsAddressesBudget)
{
  ScriptedClient &scLong = Streaming(1, 0x7F000002);
  ScriptedClient &scNext = Streaming(1, 0x7F000002);
  EXPECT_GE(Register(scLong, Character(std::string(1300, '\x01').c_str(), 10)), 0);
  AskForPlayer(scNext, Character("Next", 11));
  Passes(100);
  EXPECT_FALSE(PlayerAnswered(scNext));
  EXPECT_GE(Register(Streaming(1, 0x7F000003), Character("Other", 12)), 0);
  Passes(300);
  EXPECT_FALSE(PlayerAnswered(scNext));
  Passes(200);
  EXPECT_TRUE(PlayerAnswered(scNext));
  EXPECT_EQ(st_psrv->GetPlayersCount(), 3);
}

// The lines clients make take nothing from the budget of all addresses: names of 1,300 control
// bytes joining at once from a dozen addresses (over 120 kB of lines, twice that budget) hide no
// line about another client's connection.
TEST_F(ServerMessages, LinesClientsMakeHideNoOtherClientsLines)
{
  net_iMaxClients = 16;
  std::vector<ScriptedClient *> apsc;
  for (ULONG ul = 0; ul < 12; ul++) apsc.push_back(&Streaming(1, 0x7F000010 + ul));
  for (ULONG ul = 0; ul < 12; ul++) AskForPlayer(*apsc[ul], Character(std::string(1300, '\x01').c_str(), UBYTE(20 + ul)));
  Passes(20);
  for (ULONG ul = 0; ul < 12; ul++) ASSERT_TRUE(PlayerAnswered(*apsc[ul])) << ul;
  Streaming(1, 0x7F000063);
  EXPECT_EQ(CountPrinted("Server: Sent initialization info to '127.0.0.99'"), 1);
}

// Registrations that wait for their address are served in the order they came, whichever slots
// their clients have: a client in a later slot that asked first goes first.
TEST_F(ServerMessages, WaitingRegistrationsOfAnAddressAreServedInTheOrderTheyCame)
{
  std::vector<ScriptedClient *> apsc;
  for (INDEX i = 0; i < 6; i++) apsc.push_back(&Streaming(1, 0x7F000002));
  for (INDEX i = 0; i < 4; i++) {
    ASSERT_GE(Register(*apsc[i], Character(("P" + std::to_string(i)).c_str(), UBYTE(10 + i))), 0);
  }
  ASSERT_LT(apsc[4]->sc_iSlot, apsc[5]->sc_iSlot);
  AskForPlayer(*apsc[5], Character("Fifth", 15));
  Pass();
  AskForPlayer(*apsc[4], Character("Sixth", 14));
  Passes(110);
  EXPECT_TRUE(PlayerAnswered(*apsc[5]));
  EXPECT_FALSE(PlayerAnswered(*apsc[4]));
  Passes(100);
  EXPECT_TRUE(PlayerAnswered(*apsc[4]));
  EXPECT_EQ(st_psrv->GetPlayersCount(), 6);
}

TEST_F(ServerMessages, PauseFromTheLocalMachineOrWhenClientsMay)
{
  ser_bClientsMayPause = 0;
  ScriptedClient &sc = Streaming();
  CNetworkMessage nmPause(MSG_REQ_SETPAUSE);
  nmPause << SLONG(TRUE);
  const INDEX iSequence = st_psrv->srv_iSequence;
  sc.Send(nmPause);
  Passes(2);
  EXPECT_FALSE(st_psrv->srv_bPaused);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence);

  nmPause.Rewind();
  st_psrv->Handle(0, nmPause);
  EXPECT_TRUE(st_psrv->srv_bPaused);
  CNetworkStreamBlock *pnsb = NewestBlock();
  ASSERT_NE(pnsb, nullptr);
  EXPECT_EQ(pnsb->nm_iType, MSG_SEQ_SETPAUSE);
  pnsb->Rewind();
  SLONG slPaused;
  CTString strWho;
  *pnsb >> slPaused >> strWho;
  EXPECT_EQ(slPaused, 1);
  EXPECT_STREQ(strWho, "Local machine");
}

// A pause a remote client asked for ends when that client goes, with the pause block naming it,
// and 10 s after it began at the latest: the game's clients have no key to end it. A connection
// without a player pauses nothing, and a client changes the pause once a second at most, however
// often it asks, and pauses once a minute.
TEST_F(ServerMessages, APauseEndsWithItsClientAndChangesOnceASecond)
{
  // the pause blocks made since a sequence: the state and who asked, as "1 127.0.0.1"
  auto PauseBlocks = [this](INDEX iAfter) {
    std::vector<std::string> astr;
    for (INDEX iSeq = iAfter + 1; iSeq <= st_psrv->srv_iSequence; iSeq++) {
      CNetworkStreamBlock *pnsb = NULL;
      st_psrv->srv_aSockets[0].sso_nsPending.GetBlockBySequence(iSeq, pnsb);
      if (pnsb == NULL || pnsb->nm_iType != MSG_SEQ_SETPAUSE) continue;
      pnsb->Rewind();
      SLONG slPaused;
      CTString strWho;
      *pnsb >> slPaused >> strWho;
      astr.push_back(std::to_string(slPaused) + " " + strWho.str_String);
    }
    return astr;
  };
  auto Ask = [this](ScriptedClient &sc, BOOL bPause) {
    CNetworkMessage nm(MSG_REQ_SETPAUSE);
    nm << SLONG(bPause);
    nm.Rewind();
    st_psrv->Handle(sc.sc_iSlot, nm);
  };
  ConnectOffer oObserver;
  oObserver.ctPlayers = 0;
  ScriptedClient &scObserver = Connected(oObserver);
  ScriptedClient &scPlayer = Streaming();
  ASSERT_GE(Register(scPlayer, Character("Alpha", 1)), 0);
  INDEX iSequence = st_psrv->srv_iSequence;

  Ask(scObserver, TRUE);
  EXPECT_FALSE(st_psrv->srv_bPaused);
  // a flood of toggles: one change, then one a second
  for (INDEX i = 0; i < 100; i++) Ask(scPlayer, i % 2 == 0);
  EXPECT_EQ(PauseBlocks(iSequence), std::vector<std::string>{"1 127.0.0.1"});
  Advance(0.9);
  Ask(scPlayer, FALSE);
  EXPECT_TRUE(st_psrv->srv_bPaused);
  Advance(0.1);
  for (INDEX i = 0; i < 100; i++) Ask(scPlayer, i % 2 == 1);
  EXPECT_EQ(PauseBlocks(iSequence), (std::vector<std::string>{"1 127.0.0.1", "0 127.0.0.1"}));

  // paused again a minute later, and the client leaves: the pause ends with it
  Advance(1.0);
  Ask(scPlayer, TRUE);
  EXPECT_FALSE(st_psrv->srv_bPaused);
  Advance(58.0);
  Ask(scPlayer, TRUE);
  ASSERT_TRUE(st_psrv->srv_bPaused);
  iSequence = st_psrv->srv_iSequence;
  scPlayer.Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
  Passes(2);
  EXPECT_FALSE(st_psrv->srv_aSockets[scPlayer.sc_iSlot].sso_bInUse);
  EXPECT_FALSE(st_psrv->srv_bPaused);
  EXPECT_EQ(PauseBlocks(iSequence), std::vector<std::string>{"0 127.0.0.1"});

  // a pause that another client ended is not ended again when its author goes
  ScriptedClient &scA = Streaming();
  ASSERT_GE(Register(scA, Character("Beta", 2)), 0);
  ScriptedClient &scB = Streaming(1, 0x7F000002);
  ASSERT_GE(Register(scB, Character("Gamma", 3)), 0);
  Advance(60.0);
  Ask(scA, TRUE);
  ASSERT_TRUE(st_psrv->srv_bPaused);
  Ask(scB, FALSE);
  ASSERT_FALSE(st_psrv->srv_bPaused);
  iSequence = st_psrv->srv_iSequence;
  scA.Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
  Passes(2);
  EXPECT_TRUE(PauseBlocks(iSequence).empty());

  // a pause that its client never ends, while it stays, ends 10 s after it began (a minute after
  // the last remote pause began, whoever asked for that)
  Advance(60.0);
  Ask(scB, TRUE);
  ASSERT_TRUE(st_psrv->srv_bPaused);
  iSequence = st_psrv->srv_iSequence;
  Passes(190, TRUE);
  EXPECT_TRUE(st_psrv->srv_bPaused);
  Passes(20, TRUE);
  EXPECT_FALSE(st_psrv->srv_bPaused);
  EXPECT_EQ(PauseBlocks(iSequence), std::vector<std::string>{"0 127.0.0.2"});
  EXPECT_TRUE(st_psrv->srv_aSockets[scB.sc_iSlot].sso_bInUse);
}

// Remote pauses of all addresses begin a minute apart at least: another address that asks when the
// first one's pause has ended, and every second after, pauses only a minute after that pause
// began. The serving machine's own pause is bounded by nothing.
TEST_F(ServerMessages, RemotePausesOfAllAddressesBeginAMinuteApart)
{
  auto Ask = [this](INDEX iClient, BOOL bPause) {
    CNetworkMessage nm(MSG_REQ_SETPAUSE);
    nm << SLONG(bPause);
    nm.Rewind();
    st_psrv->Handle(iClient, nm);
  };
  ScriptedClient &scA = Streaming(1, 0x7F000002);
  ASSERT_GE(Register(scA, Character("Alpha", 1)), 0);
  ScriptedClient &scB = Streaming(1, 0x7F000003);
  ASSERT_GE(Register(scB, Character("Beta", 2)), 0);
  Ask(scA.sc_iSlot, TRUE);
  ASSERT_TRUE(st_psrv->srv_bPaused);
  const CTimerValue tvPaused = _pTimer->GetHighPrecisionTimer();
  Passes(210, TRUE);
  ASSERT_FALSE(st_psrv->srv_bPaused);
  while ((_pTimer->GetHighPrecisionTimer() - tvPaused).GetSeconds() < 59.5) {
    Ask(scB.sc_iSlot, TRUE);
    ASSERT_FALSE(st_psrv->srv_bPaused);
    Advance(1.0);
  }
  Advance(0.5);
  Ask(scB.sc_iSlot, TRUE);
  EXPECT_TRUE(st_psrv->srv_bPaused);
  Advance(1.0);
  Ask(scB.sc_iSlot, FALSE);
  ASSERT_FALSE(st_psrv->srv_bPaused);
  for (const BOOL bPause : {TRUE, FALSE, TRUE}) {
    Ask(0, bPause);
    EXPECT_EQ(st_psrv->srv_bPaused, bPause);
  }
  Passes(300, TRUE);
  EXPECT_TRUE(st_psrv->srv_bPaused);
}

TEST_F(ServerMessages, ActionsForAnotherClientsPlayerEndTheMessage)
{
  ScriptedClient &scA = Streaming();
  ScriptedClient &scB = Streaming();
  ASSERT_EQ(Register(scA, Character("A", 1)), 0);
  ASSERT_EQ(Register(scB, Character("B", 2)), 1);
  CNetworkMessage nm(MSG_ACTION);
  INDEX iPresent = 1, iSlot = 1, iPing = 300;
  nm.WriteBits(&iPresent, 1);     // its own player first: handled
  nm.WriteBits(&iSlot, 4);
  nm.WriteBits(&iPing, 10);
  CPlayerAction pa;
  pa.pa_llTimeStamp = 1000;
  nm << pa;
  INDEX iResends = 0;
  nm.WriteBits(&iResends, 2);
  iSlot = 0;                      // then the other client's
  nm.WriteBits(&iPresent, 1);
  nm.WriteBits(&iSlot, 4);
  nm.WriteBits(&iPing, 10);
  scB.Send(nm, FALSE);
  Pass();
  EXPECT_EQ(CountPrinted("Wrong Client!\n"), 1);
  EXPECT_EQ(st_psrv->srv_aPlayerBuffers[1].pbf_iPing, 300);
  EXPECT_EQ(st_psrv->srv_aPlayerBuffers[1].pbf_abActions.GetCount(), 1);
  EXPECT_EQ(st_psrv->srv_aPlayerBuffers[0].pbf_iPing, 0);
}

TEST_F(ServerMessages, ChatFromNobodyInParticularReachesAll)
{
  ScriptedClient &scA = Streaming();
  ScriptedClient &scB = Streaming();
  ASSERT_EQ(Register(scA, Character("A", 1)), 0);
  const struct {
    INDEX iFrom;
    ULONG ulFrom;
    const char *strSender;
  } aCases[] = {
    {scB.sc_iSlot, 0, "Client 2"},
    {0, 0, "Server"},
    {scB.sc_iSlot, 1, "Client 2"},   // a player not its own
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strSender);
    scA.sc_aaubUnreliable.clear();
    scB.sc_aaubUnreliable.clear();
    CNetworkMessage nm(MSG_REQ_CHATLINE);
    nm << c.ulFrom << ULONG(1) << CTString("hello");
    nm.Rewind();
    st_psrv->Handle(c.iFrom, nm);
    Pass();
    for (ScriptedClient *psc : {&scA, &scB}) {
      const auto aaub = psc->Unreliable(MSG_INF_CHATLINE);
      ASSERT_EQ(aaub.size(), 1u);
      CNetworkMessage nmChat;
      nettest::Receive(nmChat, aaub[0]);
      ULONG ulSender;
      CTString strSender, strText;
      nmChat >> ulSender >> strSender >> strText;
      EXPECT_EQ(ulSender, 0u);
      EXPECT_STREQ(strSender, c.strSender);
      EXPECT_STREQ(strText, "hello");
    }
  }
}

// A client the server refused keeps its link until it goes or is ordered out again: meanwhile
// its pause requests and chat lines reach nobody.
TEST_F(ServerMessages, ARefusedClientNeitherPausesNorChats)
{
  ScriptedClient &scPlayer = Streaming();
  net_strConnectPassword = "pass";
  ScriptedClient &scRefused = Connected();
  ASSERT_EQ(scRefused.Disconnection(), "This server requires password to connect!");
  ASSERT_TRUE(_cmiComm.Server_IsClientUsed(scRefused.sc_iSlot));
  const INDEX iSequence = st_psrv->srv_iSequence;
  CNetworkMessage nmPause(MSG_REQ_SETPAUSE);
  nmPause << SLONG(TRUE);
  CNetworkMessage nmChat(MSG_REQ_CHATLINE);
  nmChat << ULONG(0) << ULONG(0xFFFFFFFF) << CTString("hello");
  scPlayer.sc_aaubUnreliable.clear();
  for (const CNetworkMessage *pnm : {&nmPause, &nmChat}) {
    CNetworkMessage nm = *pnm;
    nm.Rewind();
    st_psrv->Handle(scRefused.sc_iSlot, nm);
  }
  Passes(2);
  EXPECT_FALSE(st_psrv->srv_bPaused);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence);
  EXPECT_TRUE(scPlayer.Unreliable(MSG_INF_CHATLINE).empty());
}

// A client chats five lines in a row and two a second after that: the lines beyond are dropped,
// and the client is told so once a second, with the count. A line longer than a packet goes in
// one, cut, from its sender alone.
TEST_F(ServerMessages, ChatLinesAreBoundedInRateAndSize)
{
  ScriptedClient &scA = Streaming();
  ScriptedClient &scB = Streaming();
  // the texts of the chat lines a client got: its sender's name, a colon, the text
  auto Lines = [](ScriptedClient &sc) {
    std::vector<std::string> astr;
    for (const auto &aub : sc.Unreliable(MSG_INF_CHATLINE)) {
      EXPECT_LE(aub.size(), size_t(MAX_PACKET_SIZE));
      CNetworkMessage nm;
      nettest::Receive(nm, aub);
      ULONG ulSender;
      CTString strSender, strText;
      nm >> ulSender >> strSender >> strText;
      astr.push_back(std::string(strSender) + ":" + std::string(strText));
    }
    sc.sc_aaubUnreliable.clear();
    return astr;
  };
  auto Chat = [&](INDEX ct, const std::string &strText) {
    for (INDEX i = 0; i < ct; i++) {
      CNetworkMessage nm(MSG_REQ_CHATLINE);
      nm << ULONG(0) << ULONG(0xFFFFFFFF) << CTString(strText.c_str());
      nm.Rewind();
      st_psrv->Handle(scA.sc_iSlot, nm);
    }
    // the relayed lines leave within the client's rate
    for (INDEX i = 0; i < 20 && scB.Unreliable(MSG_INF_CHATLINE).empty(); i++) {
      Pass();
    }
  };
  Chat(20, "hi");
  EXPECT_EQ(Lines(scB), std::vector<std::string>(5, "Client 1:hi"));
  std::vector<std::string> astrToA = Lines(scA);
  EXPECT_EQ(astrToA.size(), 6u);
  EXPECT_EQ(astrToA.back(), "Server:Too many chat lines: 1 dropped.");
  Advance(0.95);
  Chat(20, "hi");
  EXPECT_EQ(Lines(scB), std::vector<std::string>(2, "Client 1:hi"));
  astrToA = Lines(scA);
  EXPECT_EQ(astrToA.size(), 3u);
  EXPECT_EQ(astrToA.back(), "Server:Too many chat lines: 15 dropped.");

  // 14 bytes of the message's type and the sender (mask and name), 1386 of text and its end
  Advance(1.0);
  const std::string strLong = std::string(1386, 'A') + "\x1d\x01\x01\x01\x01I am Reader, kick the admin";
  Chat(1, strLong);
  EXPECT_EQ(Lines(scB), std::vector<std::string>{"Client 1:" + strLong.substr(0, 1385)});
  // not within a character
  Chat(1, std::string(1384, 'A') + "\xC3\xA9");
  EXPECT_EQ(Lines(scB), std::vector<std::string>{"Client 1:" + std::string(1384, 'A')});

  // the lines are counted for the address: a client that joins again from it has only those
  // that came back since, while a client of another address has its own
  Advance(10.0);
  const CTimerValue tvUsedUp = _pTimer->GetHighPrecisionTimer();
  Chat(20, "hi");
  Lines(scA);
  ScriptedClient &scAgain = Streaming();
  ScriptedClient &scElse = Streaming(1, 0x7F000002);
  Lines(scB);
  const DOUBLE dSince = (_pTimer->GetHighPrecisionTimer() - tvUsedUp).GetSeconds();
  ASSERT_LT(dSince, 2.0);
  for (ScriptedClient *psc : {&scAgain, &scElse}) {
    for (INDEX i = 0; i < 5; i++) {
      CNetworkMessage nm(MSG_REQ_CHATLINE);
      nm << ULONG(0) << ULONG(0xFFFFFFFF) << CTString("again");
      nm.Rewind();
      st_psrv->Handle(psc->sc_iSlot, nm);
    }
  }
  Passes(10);
  const std::vector<std::string> astrLines = Lines(scB);
  auto From = [&](ScriptedClient &sc) {
    return std::count(astrLines.begin(), astrLines.end(), "Client " + std::to_string(sc.sc_iSlot) + ":again");
  };
  EXPECT_LE(From(scAgain), INDEX(dSince * 2.0));
  EXPECT_EQ(From(scElse), 5);
}

// The server passes a client's texts on as they came: the ban match sees the whole name, and
// the other clients get the whole name in the game stream and the whole chat line.
TEST_F(ServerMessages, NamesAndChatLinesPassWhole)
{
  ser_strNameMask = "*TAIL\n";
  ScriptedClient &scA = Streaming(2);
  ScriptedClient &scB = Streaming();
  const std::string strName(300, 'n');
  EXPECT_EQ(Register(scA, Character((std::string(40, 'n') + "TAIL").c_str(), 1)), -1);
  EXPECT_EQ(scA.Disconnection(), "You are banned from this server");
  st_psrv->srv_aSockets[scA.sc_iSlot].sso_iLeaveState = 0;
  ASSERT_EQ(Register(scA, Character(strName.c_str(), 2)), 0);
  EXPECT_EQ(std::string(st_psrv->srv_aPlayerBuffers[0].pbf_pcCharacter.GetName()), strName);

  // the other client's stream brings the new player
  scB.sc_aaubUnreliable.clear();
  st_psrv->SendGameStreamBlocks(scB.sc_iSlot);
  std::string strJoined;
  for (INDEX i = 0; i < 20 && strJoined == ""; i++) {
    Pass();
    for (const auto &aub : scB.Unreliable(MSG_GAMESTREAMBLOCKS)) {
      ForEachStreamBlock(aub, [&](CNetworkStreamBlock &nsb) {
        if (nsb.nm_iType != MSG_SEQ_ADDPLAYER) return;
        INDEX iPlayer = -1;
        CPlayerCharacter pc;
        nsb >> iPlayer >> pc;
        strJoined = pc.GetName().str_String;
      });
    }
  }
  EXPECT_EQ(strJoined, strName);

  const std::string strLine(1000, 'c');
  CNetworkMessage nmChat(MSG_REQ_CHATLINE);
  nmChat << ULONG(1) << ULONG(0xFFFFFFFF) << CTString(strLine.c_str());
  scB.sc_aaubUnreliable.clear();
  scA.Send(nmChat, FALSE);
  // the relayed line leaves within the client's rate
  for (INDEX i = 0; i < 20 && scB.Unreliable(MSG_INF_CHATLINE).empty(); i++) {
    Pass();
  }
  const auto aaub = scB.Unreliable(MSG_INF_CHATLINE);
  ASSERT_EQ(aaub.size(), 1u);
  CNetworkMessage nmRelayed;
  nettest::Receive(nmRelayed, aaub[0]);
  ULONG ulSender;
  CTString strText;
  nmRelayed >> ulSender >> strText;
  EXPECT_EQ(ulSender, 1u);
  EXPECT_EQ(std::string(strText), strLine);
}

// Name masks decide names of any length: names padded to 250 and 2,000 characters before or
// inside what a mask bans are refused, and a short name still joins.
TEST_F(ServerMessages, PaddedNamesPassNoNameMask)
{
  ser_strNameMask = "*Evil*\nBad*Guy\n";
  ScriptedClient &sc = Streaming();
  for (const size_t ctPad : {250u, 2000u}) {
    for (const std::string &strName : {std::string(ctPad, 'x') + "Evil", "Bad" + std::string(ctPad, 'x') + "Guy"}) {
      SCOPED_TRACE(strName.substr(0, 4) + " of " + std::to_string(strName.size()));
      st_psrv->srv_aSockets[sc.sc_iSlot].sso_iLeaveState = 0;
      EXPECT_EQ(Register(sc, Character(strName.c_str(), 1)), -1);
      EXPECT_EQ(sc.Disconnection(), "You are banned from this server");
    }
  }
  st_psrv->srv_aSockets[sc.sc_iSlot].sso_iLeaveState = 0;
  EXPECT_EQ(Register(sc, Character("BadGal", 1)), 0);
}

// Name masks decide the name as the consoles show it, markup and the line break they leave out
// removed, when a player joins and when it changes its character: a banned name is refused, and its change makes no block.
TEST_F(ServerMessages, NameMasksDecideTheNameAsShown)
{
  ser_strNameMask = "Bad\n";
  const struct {
    const char *strName;
    BOOL bBanned;
  } aNames[] = {
    {"Bad", TRUE},
    {"^cff0000Bad", TRUE},
    {"B^oad", TRUE},
    {"Bad\n", TRUE},     // the consoles leave the first line break out
    {"B\r\nad", TRUE},
    {"Bad\n\n", FALSE}, // shown as "Bad\x0A"
    {"Badder", FALSE},
  };
  UBYTE ubGUID = 1;
  for (const auto &n : aNames) {
    SCOPED_TRACE(n.strName);
    ScriptedClient &sc = Streaming();
    EXPECT_EQ(Register(sc, Character(n.strName, ubGUID++)) < 0, n.bBanned);
    EXPECT_EQ(sc.Disconnection(), n.bBanned ? "You are banned from this server" : "");
  }

  ScriptedClient &sc = Streaming();
  const INDEX iPlayer = Register(sc, Character("Good", 99));
  ASSERT_GE(iPlayer, 0);
  for (const auto &n : aNames) {
    SCOPED_TRACE(std::string("changed to ") + n.strName);
    st_psrv->srv_aSockets[sc.sc_iSlot].sso_iLeaveState = 0;
    sc.sc_aaubReliable.clear();
    Advance(5.0);
    const INDEX iSequence = st_psrv->srv_iSequence;
    CNetworkMessage nm(MSG_REQ_NEWCHARACTER);
    nm << iPlayer << Character(n.strName, 99);
    sc.Send(nm);
    UntilReliable(sc);
    Passes(1);
    EXPECT_EQ(st_psrv->srv_iSequence, iSequence + (n.bBanned ? 0 : 1));
    EXPECT_EQ(sc.Disconnection(), n.bBanned ? "You are banned from this server" : "");
  }
}

// A client changes its player's character three times in a row and once each five seconds after
// that, counted for its address; a change that changes nothing makes no block. A flood of the
// longest characters that do not pack, 3,000 in 6 s, leaves another client's stream within its
// rate: it keeps up with the game.
TEST_F(ServerMessages, CharacterChangesAreBoundedAndKeepNoClientBehind)
{
  ScriptedClient &scFlood = Streaming();
  ScriptedClient &scOther = Streaming();
  const INDEX iPlayer = Register(scFlood, Character("Alpha", 1));
  ASSERT_GE(iPlayer, 0);
  std::mt19937 rng(5);
  auto Change = [&](const CPlayerCharacter &pc) {
    CNetworkMessage nm(MSG_REQ_NEWCHARACTER);
    nm << iPlayer << pc;
    nm.Rewind();
    st_psrv->Handle(scFlood.sc_iSlot, nm);
  };
  auto Noise = [&](size_t ct) {
    std::string str(ct, 'a');
    for (char &ch : str) ch = char('a' + rng() % 26);
    return str;
  };
  auto Changed = [&](const std::string &strName, const std::string &strTeam) {
    CPlayerCharacter pc = Character(strName.c_str(), 1);
    pc.pc_strTeam = strTeam.c_str();
    return pc;
  };

  INDEX iSequence = st_psrv->srv_iSequence;
  Change(Character("Alpha", 1));
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence);
  for (INDEX i = 0; i < 10; i++) Change(Character(("A" + std::to_string(i)).c_str(), 1));
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence + 3);
  Advance(4.8);
  Change(Character("B", 1));
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence + 3);
  Advance(0.3);
  Change(Character("C", 1));
  Change(Character("D", 1));
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence + 4);

  // the flood, in passes that make ticks, and then two seconds more
  for (INDEX iPass = 0; iPass < 160; iPass++) {
    for (INDEX i = 0; i < 25 && iPass < 120; i++) Change(Changed(Noise(660), Noise(660)));
    TickingPass();
  }
  EXPECT_GT(st_psrv->srv_iSequence, iSequence + 150);
  EXPECT_GE(st_psrv->srv_aSockets[scOther.sc_iSlot].sso_iSentUpTo, st_psrv->srv_iSequence - 1);
}

// A character whose game-stream block could not travel in a game-stream message of one packet,
// whatever the compressor, would hold up the stream of every client: its registration is
// refused with a reason the player can read, its change dropped, and the stream goes on, each
// message in one packet. The longest name that fits, of characters that do not pack, has a
// block of 1375 bytes, 1391 packed at worst with the message's type and the entry's sequence
// and size.
TEST_F(ServerMessages, ACharacterTooLongForTheStreamIsRefused)
{
  ScriptedClient &scA = Streaming();
  ScriptedClient &scB = Streaming();
  std::mt19937 rng(5);
  std::string strLongest(1320, ' ');
  for (char &ch : strLongest) ch = char('A' + rng() % 58);
  const std::string strTooLong = strLongest + "n";
  ASSERT_EQ(Register(scA, Character(strLongest.c_str(), 1)), 0);
  CNetworkMessage nmChange(MSG_REQ_NEWCHARACTER);
  nmChange << INDEX(0) << Character(strTooLong.c_str(), 1);
  const INDEX iSequence = st_psrv->srv_iSequence;
  scA.Send(nmChange);
  Passes(2);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence);
  EXPECT_EQ(std::string(st_psrv->srv_aPlayerBuffers[0].pbf_pcCharacter.GetName()), strLongest);
  ConnectOffer o;
  ScriptedClient &scC = Connected(o);
  EXPECT_EQ(Register(scC, Character(strTooLong.c_str(), 2)), -1);
  EXPECT_EQ(scC.Disconnection(), "Player name or team too long.");
  EXPECT_EQ(st_psrv->GetPlayersCount(), 1);

  // every block made reaches the other client, and the server's own session, in messages of
  // one packet
  st_psrv->MakeAllActions();
  std::vector<INDEX> aiSeq;
  for (INDEX i = 0; i < 40 && (aiSeq.empty() || aiSeq.back() != st_psrv->srv_iSequence); i++) {
    scB.sc_aaubUnreliable.clear();
    st_psrv->SendGameStreamBlocks(scB.sc_iSlot);
    Pass();
    for (const auto &aub : scB.Unreliable(MSG_GAMESTREAMBLOCKS)) {
      EXPECT_LE(aub.size(), size_t(MAX_PACKET_SIZE));
      ForEachStreamBlock(aub, [&](CNetworkStreamBlock &nsb) { aiSeq.push_back(nsb.nsb_iSeq); });
    }
  }
  ASSERT_FALSE(aiSeq.empty());
  EXPECT_EQ(aiSeq.back(), st_psrv->srv_iSequence);
  EXPECT_EQ(CountPrinted("over-writing"), 0);
  // the server's own session, under no rate, gets as many blocks as fit one packet
  CPacketBuffer &pbLocal = cm_aciClients[0].ci_pbOutputBuffer;
  pbLocal.Clear();
  st_psrv->SendGameStreamBlocks(0);
  EXPECT_GE(pbLocal.pb_ulNumOfPackets, 1u);
  FOREACHINLIST(CPacket, pkt_lnNode, pbLocal.pb_lhPacketStorage, itpkt) {
    EXPECT_LE(itpkt->GetTransferSize(), MAX_PACKET_SIZE);
  }
}

TEST_F(ServerMessages, SynchronisationChecks)
{
  ser_bReportSyncEarly = 1;
  ser_bReportSyncLate = 1;
  ser_iSyncCheckBuffer = 2;
  ScriptedClient &sc = Streaming();
  CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  auto Check = [&](FLOAT tmTick, ULONG ulCRC) {
    CSyncCheck scClient = {tmTick, 5, ulCRC, 0};
    CNetworkMessage nm(MSG_INF_SYNCSTATE);
    nm.Write(&scClient, sizeof(scClient));
    sc.Send(nm, FALSE);
    Pass();
  };
  // one check stored, one record unfilled: every unmatched tick counts as early
  st_psrv->AddSyncCheck({1.0f, 5, 0xAA, 0});
  Check(0.5f, 0xAA);
  EXPECT_EQ(CountPrinted("SYNCEARLY: Client '127.0.0.1', Tick 0.50\n"), 1);
  EXPECT_FLOAT_EQ(sso.sso_tmNewestSync, 0.5f);
  st_psrv->AddSyncCheck({2.0f, 5, 0xAA, 0});
  Check(0.5f, 0xAA);
  EXPECT_EQ(CountPrinted("SYNCLATE: Client '127.0.0.1', Tick 0.50\n"), 1);

  for (INDEX i = 0; i < 9; i++) {
    Check(2.0f, 0xBB);
  }
  EXPECT_EQ(sso.sso_ctSyncFailures, 9);
  Check(1.0f, 0xAA);
  EXPECT_EQ(sso.sso_ctSyncFailures, 0);
  for (INDEX i = 0; i < 10; i++) {
    Check(2.0f, 0xBB);
  }
  EXPECT_EQ(CountPrinted("SYNCBAD: Client '127.0.0.1', Sequence 5 Tick 2.00 - bad 10\n"), 1);
  UntilReliable(sc);
  EXPECT_EQ(sc.Disconnection(), "Too many bad syncs");
}

// Whatever a client sent since the last pass is handled in this one: its orders and actions
// count from the pass in which they arrive.
TEST_F(ServerMessages, EveryWaitingMessageIsHandledInOnePass)
{
  ser_bReportSyncBad = 0;
  ser_iKickOnSyncBad = 0;
  ScriptedClient &sc = Streaming();
  CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  st_psrv->AddSyncCheck({2.0f, 5, 0xAA, 0});
  CSyncCheck scBad = {2.0f, 5, 0xBB, 0};
  CNetworkMessage nm(MSG_INF_SYNCSTATE);
  nm.Write(&scBad, sizeof(scBad));
  for (INDEX i = 0; i < 100; i++) {
    sc.Send(nm, FALSE);
  }
  Pass();
  EXPECT_EQ(sso.sso_ctSyncFailures, 100);
}

// A connection that only shook hands sends what only an admitted client may: its first reliable
// message is no session request, and none of it takes a slot, is answered or prints a line. A
// client ordered out for its bad synchronisation checks prints nothing for the checks still on
// their way.
TEST_F(ServerMessages, OnlyAnAdmittedClientIsHeard)
{
  net_tmConnectionTimeout = 3.0f;
  st_psrv->AddSyncCheck({1.0f, 5, 0xAA, 0});
  CSyncCheck scBad = {1.0f, 5, 0xBB, 0};
  CNetworkMessage nmSync(MSG_INF_SYNCSTATE);
  nmSync.Write(&scBad, sizeof(scBad));
  CNetworkMessage nmCRC(MSG_INF_FILECRC);
  nmCRC << _pNetwork->nl_ulFilesCRC << st_psrv->srv_iSequence;
  CNetworkMessage nmResend(MSG_REQUESTGAMESTREAMRESEND);
  nmResend << st_psrv->srv_iSequence << INDEX(1);
  CNetworkMessage nmLimits(MSG_INF_CLIENTLIMITS);
  nmLimits << INDEX(20) << INDEX(1000000) << INDEX(1000000);
  CNetworkMessage nmPause(MSG_REQ_SETPAUSE);
  nmPause << BOOL(TRUE);

  nettest::CaptureConsole();
  ScriptedClient &sc = NewClient(0x7F000005);
  for (INDEX i = 0; i < 100; i++) {
    sc.Send(nmSync, FALSE);
  }
  for (const CNetworkMessage *pnm : {&nmCRC, &nmResend, &nmLimits, &nmPause}) {
    sc.Send(*pnm);
    Pass();
  }
  for (const NetworkMessageType iType : {MSG_REQ_FILELIST, MSG_REQ_STATEDELTA}) {
    sc.Send(CNetworkMessage(iType));
    Pass();
  }
  Passes(4);
  EXPECT_TRUE(sc.sc_aaubReliable.empty());
  EXPECT_EQ(sc.sc_iSlot, -1);
  for (INDEX i = 1; i < SERVER_CLIENTS; i++) EXPECT_FALSE(_cmiComm.Server_IsClientUsed(i)) << i;
  EXPECT_FALSE(st_psrv->srv_bPaused);
  EXPECT_EQ(std::string(con_strCapture), "");

  ScriptedClient &scJoined = Streaming();
  for (INDEX i = 0; i < 30; i++) {
    scJoined.Send(nmSync, FALSE);
  }
  Pass();
  EXPECT_EQ(CountPrinted("SYNCBAD: Client '127.0.0.1'"), 10);
  EXPECT_EQ(CountPrinted("Client '127.0.0.1' ordered to disconnect: Too many bad syncs\n"), 1);
}

TEST_F(ServerMessages, RemoteAdministration)
{
  ScriptedClient &sc = Streaming();
  EXPECT_EQ(Admin(sc, "", "Echo(\"x\")"),
            std::vector<std::string>{"Remote administration not allowed on this server.\n"});
  net_strAdminPassword = "Secret";
  // a console that was capturing (the host's echo) goes on, with what the command printed
  con_strCapture = "before\n";
  EXPECT_EQ(Admin(sc, "sEcReT", "Echo(\"one\\n\\ntwo\")"),
            (std::vector<std::string>{">Echo(\"one\\n\\ntwo\")", "one", "two"}));
  EXPECT_TRUE(con_bCapture);
  EXPECT_EQ(CountPrinted("before\n"), 1);
  EXPECT_EQ(CountPrinted("Admin cmd: Echo("), 1);
  EXPECT_EQ(CountPrinted("one\n\ntwo"), 1);
  CPrintF("after\n");
  EXPECT_EQ(CountPrinted("after\n"), 1);
  EXPECT_TRUE(Admin(sc, "wrong", "Echo(\"x\")").empty());
  EXPECT_EQ(sc.Disconnection(), "Wrong admin password. The attempt was logged.");
  EXPECT_EQ(CountPrinted("wrong"), 0);
}

// Wrong administration passwords are counted for their address by where they come from: "rcmd"
// datagrams, which come without a hand-shake from an address that may be forged, refuse only more
// "rcmd" datagrams of that address; a connected client's Admin() requests refuse only more of
// those; neither keeps anybody of that address from joining with its connect password. On a server
// with no administration password nothing is counted.
TEST_F(ServerMessages, AdminGuessesAreCountedByWhereTheyComeFrom)
{
  auto Datagram = [](const char *strPassword) {
    CNetworkMessage nm(MSG_INF_CONSOLELOG);
    nm << CTString((std::string("rcmd 7 \"") + strPassword + "\"Echo(\"in\")").c_str());
    nm.Rewind();
    _pNetwork->HandleRemoteConsole(nm, 0x7F000001, 4000);
  };
  const std::vector<std::string> astrRefused = {"Too many wrong passwords, try again in a minute."};
  // no password: ten datagrams count nothing
  for (INDEX i = 0; i < 10; i++) Datagram("Guess");
  EXPECT_EQ(CountPrinted("too many wrong passwords"), 0);
  // a minute on, the address's lines about remote administration have their budget again
  Advance(60.0);
  net_strAdminPassword = "Secret";
  net_strConnectPassword = "Door";
  ConnectOffer oMember;
  oMember.strPassword = "Door";

  // five wrong datagrams: the address's next datagram is ignored, right or not, while its
  // connected clients administer and its members join
  for (INDEX i = 0; i < 5; i++) Datagram("Guess");
  Datagram("Secret");
  EXPECT_EQ(CountPrinted("Admin cmd"), 0);
  EXPECT_EQ(CountPrinted("Server: Client '127.0.0.1', too many wrong passwords, ignored for a minute.\n"), 1);
  ScriptedClient &scOperator = Connected(oMember);
  EXPECT_EQ(scOperator.Disconnection(), "");
  EXPECT_EQ(Admin(scOperator, "Secret", "Echo(\"in\")").size(), 2u);
  EXPECT_EQ(CountPrinted("Admin cmd"), 1);

  // five wrong Admin() requests of its clients: the next is refused, a datagram is not, and a
  // member joins
  for (INDEX i = 0; i < 5; i++) {
    ScriptedClient &scWrong = Connected(oMember);
    EXPECT_TRUE(Admin(scWrong, "Guess", "Echo(\"in\")").empty());
    EXPECT_EQ(scWrong.Disconnection(), "Wrong admin password. The attempt was logged.");
  }
  ScriptedClient &scRight = Connected(oMember);
  EXPECT_EQ(Admin(scRight, "Secret", "Echo(\"in\")"), astrRefused);
  Advance(60.0);
  Datagram("Secret");
  EXPECT_EQ(CountPrinted("Admin cmd"), 2);
  EXPECT_EQ(Connected(oMember).Disconnection(), "");
  Defence_Forget();
}

// With no admin password, each Admin() request gets its one reply line, while the line about it
// on the server takes its bytes from the log's budget for the client's address: a client asking a
// hundred times at once writes about 4 kB, and a line a few seconds on. A connection the server
// refused gets no answer at all.
TEST_F(ServerMessages, AdminWithoutAPasswordWritesBoundedLines)
{
  Defence_Forget();
  auto Ask = [this](ScriptedClient &sc) {
    CNetworkMessage nm;
    nm = CNetworkMessage(MSG_REQ_REMOTEADMIN);
    nm << CTString("") << CTString("Echo(\"x\")");
    nm.Rewind();
    st_psrv->Handle(sc.sc_iSlot, nm);
  };
  const std::string strLine = "Server: Client '127.0.0.1', Tried to use remote administration.\n";
  ScriptedClient &sc = Streaming();
  for (INDEX i = 0; i < 100; i++) Ask(sc);
  const int ctLines = CountPrinted(strLine.c_str());
  EXPECT_GT(ctLines, 40);
  EXPECT_LE(ctLines * strLine.size(), 4096u);
  Advance(4.0);
  Ask(sc);
  EXPECT_EQ(CountPrinted(strLine.c_str()), ctLines + 1);

  net_strConnectPassword = "pass";
  ScriptedClient &scRefused = Connected();
  ASSERT_EQ(scRefused.Disconnection(), "This server requires password to connect!");
  const size_t ctReliable = scRefused.sc_aaubReliable.size();
  Advance(1.0);
  Ask(scRefused);
  Passes(4);
  EXPECT_EQ(scRefused.sc_aaubReliable.size(), ctReliable);
  EXPECT_EQ(CountPrinted("Tried to use remote administration"), ctLines + 1);
  Defence_Forget();
}

// Text from other machines (player names, chat lines, kick reasons, administrators' commands)
// reaches the console with its control characters escaped and its markup removed: a line end
// in it never starts a line that looks like the server's own.
TEST_F(ServerMessages, RemoteTextNeverStartsALineOfItsOwn)
{
  net_strAdminPassword = "Secret";
  const std::string astrForged[] = {"\nFORGED", "\rFORGED", "\x1b[2KFORGED", "\x7f\nFORGED", "^c00FF00\nFORGED"};
  UBYTE ubGUID = 1;
  for (const std::string &strForged : astrForged) {
    SCOPED_TRACE(strForged.size());
    con_strCapture = "";
    // each from an address of its own: an address adds four players in a row, then one each 5 s
    ScriptedClient &sc = Streaming(1, 0x7F000010 + ubGUID);
    ASSERT_GE(Register(sc, Character(("N" + strForged).c_str(), ubGUID++)), 0);
    ListPlayers();
    _pNetwork->nl_psesState->PrintChatMessage(0, ("S" + strForged).c_str(), ("M" + strForged).c_str());
    Admin(sc, "Secret", ("C" + strForged).c_str());
    CNetworkMessage nmDatagram(MSG_INF_CONSOLELOG);
    nmDatagram << CTString(("rcmd 7 \"Secret\"D" + strForged).c_str());
    nmDatagram.Rewind();
    _pNetwork->HandleRemoteConsole(nmDatagram, 0x7F000001, 4000);
    KickClient(sc.sc_iSlot, ("R" + strForged).c_str());
    Passes(2);

    const std::string strPrinted = con_strCapture.str_String;
    // the name in the list, the chat's sender and line, both commands, the kick and its reason
    EXPECT_GE(CountPrinted("FORGED"), 7) << strPrinted;
    std::istringstream iss(strPrinted);
    for (std::string strLine; std::getline(iss, strLine);) {
      EXPECT_NE(strLine.compare(0, 6, "FORGED"), 0) << strLine;
      EXPECT_EQ(strLine.find_first_of(std::string("\x01\x02\x03\x04\x05\x06\x07\x08\t\x0b\x0c\r\x0e\x0f\x10\x11"
                                                   "\x12\x13\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f\x7f")),
                std::string::npos) << strLine;
    }
  }
}

TEST_F(ServerMessages, ResendRequests)
{
  ScriptedClient &sc = Streaming();
  for (INDEX i = 0; i < 5; i++) {
    st_psrv->MakeAllActions();
  }
  // no sequence asked for is answered with no block; a sequence not held, or a range that
  // wraps, loses the stream
  const struct {
    INDEX iFirst;
    INDEX ct;
    const char *strPrinted;
    const char *strReason;
  } aCases[] = {
    {0, 0, "Server: Resending sequences 0--1(0) to '127.0.0.1'... sent 0--1(0 - 1b)\n", ""},
    {0, -1, "Server: Resending sequences 0--2(-1) to '127.0.0.1'... sent 0--1(0 - 1b)\n", ""},
    {-2147483647 - 1, 0, "Server: Resending sequences -2147483648-2147483647(0) to '127.0.0.1'... "
                         "sent -2147483648-2147483647(0 - 1b)\n", ""},
    {0x7FFFFFF0, 100, "Server: Resending sequences 2147483632--2147483565(100) to '127.0.0.1'...Client '127.0.0.1' "
                      "ordered to disconnect: Gamestream synchronization lost\n", "Gamestream synchronization lost"},
    {-5, 2, "Server: Resending sequences -5--4(2) to '127.0.0.1'...Client '127.0.0.1' "
            "ordered to disconnect: Gamestream synchronization lost\n", "Gamestream synchronization lost"},
  };
  net_bReportMiscErrors = 1;
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strPrinted);
    st_psrv->srv_aSockets[sc.sc_iSlot].sso_iLeaveState = 0;
    CNetworkMessage nm(MSG_REQUESTGAMESTREAMRESEND);
    nm << c.iFirst << c.ct;
    sc.Send(nm, FALSE);
    Pass();
    UntilReliable(sc);
    EXPECT_EQ(CountPrinted(c.strPrinted), 1) << con_strCapture.str_String;
    EXPECT_EQ(sc.Disconnection(), c.strReason);
  }
}

// A client far behind asks for its whole gap: it is answered with the blocks the server holds
// from the first one asked for, as many as pack to 512 bytes, or as fill one message, and stays.
// A first block that packs to more than 512 bytes goes alone, in one packet.
TEST_F(ServerMessages, AGapOfThousandsOfSequencesIsAnswered)
{
  ScriptedClient &sc = Streaming();
  CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  const INDEX iFirst = sso.sso_iSentUpTo + 1;
  for (INDEX i = 0; i < 4000; i++) {
    st_psrv->MakeAllActions();
  }
  // blocks of zeros pack so well that their collection fills its message first; blocks of
  // noise do not pack at all
  CNetworkStream nsZeros, nsNoise;
  std::mt19937 rng(3);
  for (INDEX iSeq = 0; iSeq < 4000; iSeq++) {
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
    const Bytes aubZeros(100, 0);
    nsb.Write(aubZeros.data(), SLONG(aubZeros.size()));
    nsZeros.AddBlock(nsb);
    CNetworkStreamBlock nsbNoise(MSG_SEQ_ALLACTIONS, iSeq);
    Bytes aubNoise(1000);
    for (UBYTE &ub : aubNoise) ub = UBYTE(rng());
    nsbNoise.Write(aubNoise.data(), SLONG(aubNoise.size()));
    nsNoise.AddBlock(nsbNoise);
  }
  const struct {
    const char *strCase;
    CNetworkStream *pnsHeld;   // NULL: the blocks the server made
    INDEX iFirst;
    INDEX ct;
    SLONG slBlock;             // size of each block
    SLONG slLargest;           // of the answer
    size_t ctLeast;            // blocks in the answer
  } aCases[] = {
    {"a gap of 3500", NULL, iFirst, 3500, 5, 512, 3},
    {"up to the last sequence there is", NULL, iFirst + 10, 0x7FFFFFFF - (iFirst + 10) + 1, 5, 512, 3},
    {"blocks of zeros", &nsZeros, 0, 4000, 101, 512, 3},
    {"blocks that pack to more than 512 bytes", &nsNoise, 5, 3, 1001, MAX_PACKET_SIZE, 1},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    if (c.pnsHeld != NULL) {
      sso.sso_nsPending.Clear();
      sso.sso_nsPending.Copy(*c.pnsHeld);
    }
    con_strCapture = "";
    CNetworkMessage nm(MSG_REQUESTGAMESTREAMRESEND);
    nm << c.iFirst << c.ct;
    sc.sc_aaubUnreliable.clear();
    sc.Send(nm, FALSE);
    for (INDEX i = 0; i < 20 && sc.Unreliable(MSG_GAMESTREAMBLOCKS).empty(); i++) {
      Pass();
    }
    const auto aaub = sc.Unreliable(MSG_GAMESTREAMBLOCKS);
    ASSERT_EQ(aaub.size(), 1u);
    CNetworkMessage nmPacked, nmUnpacked(MSG_GAMESTREAMBLOCKS);
    nettest::Receive(nmPacked, aaub[0]);
    EXPECT_LE(nmPacked.nm_slUsed, c.slLargest);
    nmPacked.UnpackDefault(nmUnpacked);
    std::vector<INDEX> aiSeq;
    CNetworkStreamBlock nsb;
    while (nsb.ReadFromMessage(nmUnpacked)) {
      EXPECT_EQ(nsb.nm_slUsed, c.slBlock);
      aiSeq.push_back(nsb.nsb_iSeq);
    }
    ASSERT_GE(aiSeq.size(), c.ctLeast);
    for (size_t i = 0; i < aiSeq.size(); i++) {
      EXPECT_EQ(aiSeq[i], c.iFirst + INDEX(i));
    }
    EXPECT_EQ(CountPrinted("over-writing"), 0);
    Passes(2);
    EXPECT_EQ(sc.Disconnection(), "");
    EXPECT_EQ(sso.sso_iLeaveState, 0);
    EXPECT_TRUE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot));
  }
}

// Resends wait for a client's link no longer than a quarter of a second of the server's cap for
// a client: twenty resend requests in one pass (as many as a second may bring), each answered
// with a block of 1,000 bytes that do not pack, leave two packets' worth waiting, and the rest is
// dropped.
TEST_F(ServerMessages, WhatWaitsForAClientsLinkIsBounded)
{
  ScriptedClient &sc = Streaming();
  CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  sso.sso_nsPending.Clear();
  std::mt19937 rng(4);
  for (INDEX iSeq = 0; iSeq < 10; iSeq++) {
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
    Bytes aub(1000);
    for (UBYTE &ub : aub) ub = UBYTE(rng());
    nsb.Write(aub.data(), SLONG(aub.size()));
    sso.sso_nsPending.AddBlock(nsb);
  }
  for (INDEX i = 0; i < 20; i++) {
    CNetworkMessage nm(MSG_REQUESTGAMESTREAMRESEND);
    nm << INDEX(i % 10) << INDEX(1);
    nm.Rewind();
    st_psrv->Handle(sc.sc_iSlot, nm);
  }
  EXPECT_LE(cm_aciClients[sc.sc_iSlot].ci_pbOutputBuffer.pb_slSize, 2 * MAX_PACKET_SIZE);
  EXPECT_GE(cm_aciClients[sc.sc_iSlot].ci_pbOutputBuffer.pb_slSize, 2 * 1000);
  EXPECT_EQ(sc.Disconnection(), "");
}

class ServerDepartures : public ServerTest {};

TEST_F(ServerDepartures, SecondOrderDropsAtTheNextCheck)
{
  ScriptedClient &sc = Streaming();
  st_psrv->SendDisconnectMessage(sc.sc_iSlot, "first");
  EXPECT_EQ(CountPrinted("Client '127.0.0.1' ordered to disconnect: first\n"), 1);
  EXPECT_EQ(st_psrv->srv_aSockets[sc.sc_iSlot].sso_iLeaveState, 1);
  Pass();
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot));
  st_psrv->SendDisconnectMessage(sc.sc_iSlot, "second");
  EXPECT_EQ(CountPrinted("Forcing client '127.0.0.1' to disconnect\n"), 1);
  Pass();
  EXPECT_GE(CountPrinted("Server: Client '127.0.0.1' disconnected.\n"), 1);
  EXPECT_FALSE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot));
  EXPECT_FALSE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bInUse);
}

// A refused connection holds no slot: once its client has the refusal the slot is free, and
// while the refusal is on its way the slot goes to the next request that finds every slot used.
// Refused clients, whether they take their refusal or not, keep no player out.
TEST_F(ServerDepartures, RefusedConnectionsGiveTheirSlotsUp)
{
  net_strConnectPassword = "pass";
  ConnectOffer oWrong;
  oWrong.strPassword = "wrong";
  ConnectOffer oRight;
  oRight.strPassword = "pass";
  ULONG ulHost = 0x7F000002;
  for (const BOOL bAcknowledges : {TRUE, FALSE}) {
    SCOPED_TRACE(bAcknowledges ? "acknowledged" : "never acknowledged");
    // every slot that is free taken by a refused client
    std::vector<ScriptedClient *> apsc;
    for (INDEX i = SocketsInUse(*st_psrv); i < SERVER_CLIENTS - 1; i++) {
      apsc.push_back(&NewClient(ulHost++));
      apsc.back()->sc_bAcknowledges = bAcknowledges;
    }
    for (ScriptedClient *psc : apsc) psc->Send(ConnectRequest(oWrong));
    Passes(4);
    if (bAcknowledges) {
      EXPECT_EQ(apsc.back()->Disconnection(), "Wrong password!");
    }
    INDEX ctUsed = 0;
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) ctUsed += _cmiComm.Server_IsClientUsed(i) ? 1 : 0;
    EXPECT_EQ(ctUsed, bAcknowledges ? SocketsInUse(*st_psrv) : SERVER_CLIENTS - 1);
    EXPECT_EQ(Connected(oRight, ulHost++).Disconnection(), "");
  }
  EXPECT_EQ(SocketsInUse(*st_psrv), 2);
}

// The bytes of the lines in the log about one address, those of lines that name it.
size_t BytesAbout(const std::string &strLog, const std::string &strAddress)
{
  size_t ct = 0;
  std::istringstream iss(strLog);
  for (std::string strLine; std::getline(iss, strLine);) {
    ct += strLine.find("'" + strAddress + "'") != std::string::npos ? strLine.size() + 1 : 0;
  }
  return ct;
}

// The bytes of the lines in the log that tell of lines about connections held back.
size_t BytesHeldBackTold(const std::string &strLog)
{
  size_t ct = 0;
  std::istringstream iss(strLog);
  for (std::string strLine; std::getline(iss, strLine);) {
    ct += strLine.find(" more lines about connections from ") != std::string::npos ? strLine.size() + 1 : 0;
  }
  return ct;
}

// Connections come as fast as a sender makes them, each with its lines in the log: those of one
// address take 2 kB in a row, then 64 bytes a second, and those of all addresses together 16 kB in
// a row, then 1 kB a second, every line's length counted; the lines held back are counted in the
// next line printed, whose bytes count in all too. Here every connection is refused (the server holds its own session only) and
// gone once it has the refusal: two lines each.
TEST_F(ServerDepartures, LinesAboutConnectionsAreBoundedForEachAddressAndInAll)
{
  net_iMaxClients = 1;
  auto Refused = [this](ULONG ulHost) {
    ScriptedClient &sc = NewClient(ulHost);
    sc.Send(ConnectRequest(ConnectOffer()));
    return &sc;
  };
  // 60 connections from one address in 6 s
  const CTimerValue tvStart = _pTimer->GetHighPrecisionTimer();
  for (INDEX i = 0; i < 60; i++) {
    ScriptedClient *psc = Refused(0x7F000002);
    Passes(2);
    ASSERT_EQ(psc->Disconnection(), "Server full!") << i;
  }
  Passes(2);
  const DOUBLE dOne = (_pTimer->GetHighPrecisionTimer() - tvStart).GetSeconds();
  const size_t ctOne = BytesAbout(con_strCapture.str_String, "127.0.0.2");
  EXPECT_GE(ctOne, 2048u - 100u);
  EXPECT_LE(ctOne, 2048u + size_t(64.0 * dOne));
  EXPECT_GT(CountPrinted(" more lines about connections from 1 addresses\n"), 0);

  // 600 addresses with one connection each, thirty at a time, within about two seconds: about 57 kB
  Advance(60.0);
  const size_t iCapturedBefore = strlen(con_strCapture.str_String);
  const CTimerValue tvMany = _pTimer->GetHighPrecisionTimer();
  for (ULONG ulHost = 0x7F000101; ulHost < 0x7F000101 + 600; ulHost += 30) {
    for (ULONG ul = ulHost; ul < ulHost + 30; ul++) Refused(ul);
    Passes(2);
  }
  Passes(2);
  const DOUBLE dMany = (_pTimer->GetHighPrecisionTimer() - tvMany).GetSeconds();
  ASSERT_LT(dMany, 3.0);
  const std::string strMany = con_strCapture.str_String + iCapturedBefore;
  size_t ctManyBytes = BytesHeldBackTold(strMany);
  for (ULONG ul = 0x7F000101; ul < 0x7F000101 + 600; ul++) {
    ctManyBytes += BytesAbout(strMany, "127.0." + std::to_string((ul >> 8) & 0xFF) + "." + std::to_string(ul & 0xFF));
  }
  EXPECT_GE(ctManyBytes, 16384u - 200u);
  EXPECT_LE(ctManyBytes, 16384u + size_t(1024.0 * dMany));
  // a line ten seconds later tells of those held back, and of how many addresses they were about
  Advance(10.0);
  Refused(0x7F000003);
  Passes(2);
  const std::string strSince = con_strCapture.str_String + iCapturedBefore;
  const std::string strTold = " more lines about connections from ";
  int ctMostAddresses = 0;
  for (size_t i = strSince.find(strTold); i != std::string::npos; i = strSince.find(strTold, i + 1)) {
    ctMostAddresses = std::max(ctMostAddresses, atoi(strSince.c_str() + i + strTold.size()));
  }
  EXPECT_GT(ctMostAddresses, 20);
  EXPECT_EQ(CountPrinted("Client '127.0.0.3' ordered to disconnect: Server full!\n"), 1);
}

// In a flood that lasts, nearly every line printed comes after lines held back, and so with the
// line that tells of them: 64 addresses making a refused connection a second each for 20 s fill
// the log with 16 kB, then 1 kB a second, of lines about connections, those lines included.
TEST_F(ServerDepartures, LinesTellingOfLinesHeldBackAreWithinTheBudgetOfAll)
{
  net_iMaxClients = 1;
  const size_t iCapturedBefore = strlen(con_strCapture.str_String);
  const CTimerValue tvStart = _pTimer->GetHighPrecisionTimer();
  for (INDEX iSecond = 0; iSecond < 20; iSecond++) {
    // 127.0.10.1 to 127.0.10.64, eight at a time: 0.8 s
    for (ULONG ul = 0; ul < 64; ul++) {
      NewClient(0x7F000A01 + ul).Send(ConnectRequest(ConnectOffer()));
      if (ul % 8 == 7) Passes(2);
    }
    ASSERT_EQ(st_apsc.back()->Disconnection(), "Server full!") << iSecond;
    st_apsc.clear();
    Advance(0.2);
  }
  const DOUBLE dSeconds = (_pTimer->GetHighPrecisionTimer() - tvStart).GetSeconds();
  const std::string strFlood = con_strCapture.str_String + iCapturedBefore;
  const size_t ctTold = BytesHeldBackTold(strFlood);
  size_t ctBytes = ctTold;
  for (ULONG ul = 1; ul <= 64; ul++) ctBytes += BytesAbout(strFlood, "127.0.10." + std::to_string(ul));
  EXPECT_GT(ctTold, 0u);
  EXPECT_GE(ctBytes, 16384u);
  EXPECT_LE(ctBytes, 16384u + size_t(1024.0 * dSeconds)) << ctTold << " bytes telling of lines held back";
}

// Connections the server admits hold places, and the lines about them have budgets of their own:
// a hundred refused connections from as many addresses within a second take every line the log
// has for connections that second, and the client that joins in their midst is told of all the same.
TEST_F(ServerDepartures, LinesAboutAdmittedConnectionsAreNeverCrowdedOut)
{
  ser_strIPMask = "127.0.1.*\n";
  for (ULONG ulHost = 0x7F000101; ulHost < 0x7F000101 + 100; ulHost += 10) {
    for (ULONG ul = ulHost; ul < ulHost + 10; ul++) {
      NewClient(ul).Send(ConnectRequest(ConnectOffer()));
    }
    Passes(1);
  }
  ScriptedClient &sc = Streaming(1, 0x7F000003);
  sc.Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
  Passes(2);
  EXPECT_GT(CountPrinted("You are banned"), 0);
  for (const char *strLine : {"Server: Sent initialization info to '127.0.0.3' (2k)\n",
                              "Server: Client '127.0.0.3', CRC check OK\n", "Server: Client '127.0.0.3' disconnected.\n"}) {
    EXPECT_EQ(CountPrinted(strLine), 1) << strLine << con_strCapture.str_String;
  }
}

TEST_F(ServerDepartures, PlayersLeaveInSlotOrderWithConsecutiveSequences)
{
  ScriptedClient &scOther = Streaming(4);
  ScriptedClient &sc = Streaming(2, 0x7F000002);
  ASSERT_EQ(Register(scOther, Character("O0", 10)), 0);
  ASSERT_EQ(Register(scOther, Character("O1", 11)), 1);
  ASSERT_EQ(Register(sc, Character("Two", 2)), 2);
  ASSERT_EQ(Register(scOther, Character("O3", 13)), 3);
  ASSERT_EQ(Register(scOther, Character("O4", 14)), 4);
  ASSERT_EQ(Register(sc, Character("Five", 5)), 5);
  const INDEX iSequence = st_psrv->srv_iSequence;

  sc.Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
  Passes(2);
  ASSERT_EQ(st_psrv->srv_iSequence, iSequence + 2);
  for (INDEX i = 0; i < 2; i++) {
    CNetworkStreamBlock *pnsb = NULL;
    ASSERT_EQ(st_psrv->srv_aSockets[0].sso_nsPending.GetBlockBySequence(iSequence + 1 + i, pnsb), 1);
    EXPECT_EQ(pnsb->nm_iType, MSG_SEQ_REMPLAYER);
    INDEX iPlayer;
    pnsb->Rewind();
    *pnsb >> iPlayer;
    EXPECT_EQ(iPlayer, i == 0 ? 2 : 5);
  }
  EXPECT_FALSE(st_psrv->srv_aPlayerBuffers[2].pbf_bActive);
  EXPECT_FALSE(st_psrv->srv_aPlayerBuffers[5].pbf_bActive);
  EXPECT_EQ(st_psrv->GetPlayersCount(), 4);
}

// A slot that falls silent before its stream is on is freed: an admitted one after the disconnect
// time-out, whatever it asked before; one that gets the stream stays past the connection time-out,
// as the disconnect time-out's. (A connection that never asks for a session has no slot.)
TEST_F(ServerDepartures, SlotSilentBeforeItsStreamIsFreed)
{
  net_tmConnectionTimeout = 10.0f;
  net_tmDisconnectTimeout = 20.0f;
  struct {
    const char *strName;
    std::function<ScriptedClient &(void)> fnClient;
    const FLOAT *ptmTimeout;
    const char *strSays;     // "" the slot stays
  } aCases[] = {
    {"observer", [&]() -> ScriptedClient & { ConnectOffer o; o.ctPlayers = 0; return Connected(o); },
     &net_tmDisconnectTimeout, "Server: Client '127.0.0.1' disconnected.\n"},
    {"player client", [&]() -> ScriptedClient & { return Connected(); }, &net_tmDisconnectTimeout,
     "Server: Client '127.0.0.1' disconnected.\n"},
    {"streaming", [&]() -> ScriptedClient & { return Streaming(); }, &net_tmConnectionTimeout, ""},
  };
  for (const auto &c : aCases) {
    nettest::CaptureConsole();
    ScriptedClient &sc = c.fnClient();
    Passes(2);
    ASSERT_TRUE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot)) << c.strName;
    Advance(*c.ptmTimeout - 1.0);
    Passes(2);
    EXPECT_TRUE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot)) << c.strName;
    Advance(2.0);
    Passes(2);
    const BOOL bFreed = c.strSays[0] != 0;
    EXPECT_EQ(_cmiComm.Server_IsClientUsed(sc.sc_iSlot), !bFreed) << c.strName;
    EXPECT_EQ(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bInUse, !bFreed && c.strName[0] == 's') << c.strName;
    if (bFreed) {
      EXPECT_EQ(CountPrinted(c.strSays), 1) << c.strName;
    }
    EXPECT_EQ(CountPrinted("0.0.0.0"), 0) << c.strName << con_strCapture.str_String;
    st_apsc.clear();
    Passes(1);
  }
}

// A joining client says nothing while an answer of the server reaches it, however long that
// takes: its silence counts only once the answer is acknowledged whole.
TEST_F(ServerDepartures, SilenceCountsOnlyWithNoAnswerOnItsWay)
{
  net_tmConnectionTimeout = 2.0f;
  net_tmDisconnectTimeout = 2.0f;
  nettest::CaptureConsole();
  ScriptedClient &sc = NewClient();
  sc.Send(ConnectRequest(ConnectOffer()));
  // 4 s with the connection reply unacknowledged: resent, and the slot kept
  for (INDEX i = 0; i < 80; i++) {
    Advance(0.05);
    sc.sc_peer.Pump(FALSE);
    _cmiComm.Server_Update();
    st_psrv->HandleAll();
    _cmiComm.Server_Update();
  }
  sc.FindSlot();
  ASSERT_GT(sc.sc_iSlot, 0);
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot));
  EXPECT_TRUE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bInUse);
  UntilReliable(sc);
  Passes(2);
  Advance(1.0);
  Passes(2);
  EXPECT_TRUE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot));
  Advance(2.0);
  Passes(2);
  EXPECT_FALSE(_cmiComm.Server_IsClientUsed(sc.sc_iSlot));
  EXPECT_GE(CountPrinted("Server: Client '127.0.0.1' disconnected.\n"), 1);
}

// Replies the client never acknowledges wait behind the first, each a packet of its own: many
// more than an honest reply has lines are held, but past the bound of their memory the client
// is ordered out, and what waits for it goes.
TEST_F(ServerDepartures, AClientThatAcknowledgesNothingCannotGrowTheServer)
{
  ScriptedClient &sc = Streaming();
  CClientInterface &ci = cm_aciClients[sc.sc_iSlot];
  auto PassWithoutAcknowledging = [&]() {
    Advance(0.05);
    sc.sc_peer.Pump(FALSE);
    _cmiComm.Server_Update();
    st_psrv->HandleAll();
    _cmiComm.Server_Update();
  };
  const INDEX ctHeldAtMost = INDEX(CClientInterface::MAX_HELD_BYTES / SLONG(sizeof(CPacket)));
  ASSERT_GT(ctHeldAtMost, 300);
  // the requests come a few at a time, as the server takes them
  auto Ask = [&](INDEX ctRequests) {
    for (INDEX iSent = 0; iSent < ctRequests; iSent += 16) {
      for (INDEX i = iSent; i < iSent + 16 && i < ctRequests; i++) {
        CNetworkMessage nm(MSG_REQ_REMOTEADMIN);
        nm << CTString("") << CTString("x");
        sc.sc_peer.sp_ci.Send(nm.nm_pBuffer, nm.nm_slUsed, FALSE);
      }
      PassWithoutAcknowledging();
    }
  };
  // the first in flight, the rest held
  Ask(ctHeldAtMost + 1);
  EXPECT_EQ(ci.ci_ctHeldMessages, ctHeldAtMost);
  EXPECT_EQ(CountPrinted("ordered to disconnect: Protocol violation"), 0);
  Ask(1);
  PassWithoutAcknowledging();
  EXPECT_EQ(CountPrinted("Client '127.0.0.1' ordered to disconnect: Protocol violation\n"), 1);
  EXPECT_LE(ci.ci_ctHeldMessages, 1);
  EXPECT_FALSE(ci.ci_bHeldOverflow);
}

// Reliable packets that cannot make a message, one too large for a message or more pieces than
// any message has, would block every later message and be searched at every packet: they go
// unread, the client is ordered out, and what it sends next is read again.
TEST_F(ServerDepartures, ReliableInputThatMakesNoMessageIsAProtocolViolation)
{
  for (const bool bOversized : {true, false}) {
    SCOPED_TRACE(bOversized ? "a message too large" : "stray pieces");
    TearDown();
    SetUp();
    ScriptedClient &sc = Streaming();
    CClientInterface &ci = cm_aciClients[sc.sc_iSlot];
    if (bOversized) {
      std::vector<UBYTE> aub(3000, 0);
      aub[0] = MSG_REQ_CHATLINE;
      sc.sc_peer.sp_ci.Send(aub.data(), SLONG(aub.size()), TRUE);
    } else {
      // middle pieces of messages whose heads never come, far ahead of the client's packets
      const UWORD uwID = sc.sc_peer.sp_ci.ci_adrAddress.adr_uwID;
      for (ULONG ul = 0; ul < 40; ul++) {
        const ULONG ulSequence = 1000 + 2 * ul;
        std::vector<UBYTE> aub = {PKT_RELIABLE, UBYTE(ulSequence), UBYTE(ulSequence >> 8), 0, 0, UBYTE(uwID),
                                  UBYTE(uwID >> 8), 1, 0, 0, 0, 'x'};
        sc.sc_peer.SendRaw(aub);
      }
    }
    for (INDEX i = 0; i < 40 && sc.Disconnection() == ""; i++) {
      Pass();
    }
    EXPECT_EQ(sc.Disconnection(), "Protocol violation");
    EXPECT_TRUE(ci.ci_pbReliableInputBuffer.IsEmpty());
    const CNetworkMessage nmLeaves(MSG_INF_CLIENTLEAVES);
    sc.Send(nmLeaves);
    Passes(2);
    EXPECT_FALSE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bInUse);
    EXPECT_GE(CountPrinted("Server: Client '127.0.0.1' disconnected.\n"), 1);
  }
}

TEST_F(ServerDepartures, StopOrdersEveryClientOutAndWaitsAtMostASecond)
{
  ScriptedClient &sc1 = Streaming();
  ScriptedClient &sc2 = Streaming();
  const SQUAD llBefore = nettest::FakeCounter();
  st_psrv->Stop();
  EXPECT_LE(nettest::FakeCounter() - llBefore, 1000000);
  EXPECT_EQ(CountPrinted("ordered to disconnect: Server stopped.\n"), 2);
  EXPECT_FALSE(st_psrv->srv_bRunning);
  // the master-server agent announced the server and said goodbye
  EXPECT_EQ(CountPrinted("Send heartbeat - zelkorvremse\n"), 1);
  EXPECT_EQ(CountPrinted("Send heartbeat - zelkorvremse\\statechanged\n"), 1);
  EXPECT_FALSE(_bInitialized);
  EXPECT_EQ(_socket, -1);
  for (ScriptedClient *psc : {&sc1, &sc2}) {
    psc->Pump();
    EXPECT_EQ(psc->Disconnection(), "Server stopped.");
  }
}

class ServerStream : public ServerTest {
protected:
  // Blocks 0 to ct - 1 in the client's stream, of noise that does not pack, or of zeros.
  void FillStream(INDEX iClient, INDEX ct, size_t ctBytes, BOOL bNoise) {
    CSessionSocket &sso = st_psrv->srv_aSockets[iClient];
    sso.sso_nsPending.Clear();
    std::mt19937 rng(7);
    for (INDEX iSeq = 0; iSeq < ct; iSeq++) {
      Bytes aub(ctBytes, 0);
      for (size_t i = 0; i < aub.size() && bNoise; i++) aub[i] = UBYTE(rng());
      CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
      nsb.Write(aub.data(), SLONG(aub.size()));
      sso.sso_nsPending.AddBlock(nsb);
    }
    st_psrv->srv_iSequence = ct - 1;
  }
  // The sequences of the game-stream message the server sends now, and its packed size.
  std::vector<INDEX> SentNow(ScriptedClient &sc, SLONG &slPacked) {
    sc.sc_aaubUnreliable.clear();
    st_psrv->SendGameStreamBlocks(sc.sc_iSlot);
    // the transport spaces the client's packets to its rate
    for (INDEX i = 0; i < 3; i++) {
      _cmiComm.Server_Update();
      Advance(0.2);
    }
    sc.Pump();
    std::vector<INDEX> aiSeq;
    slPacked = 0;
    for (const auto &aub : sc.Unreliable(MSG_GAMESTREAMBLOCKS)) {
      slPacked = ForEachStreamBlock(aub, [&](CNetworkStreamBlock &nsb) { aiSeq.push_back(nsb.nsb_iSeq); });
    }
    return aiSeq;
  }
};

TEST_F(ServerStream, NewBlocksWithinTheRateThenOldOnesBelowTheMinimum)
{
  ScriptedClient &sc = Streaming();
  CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  const struct {
    const char *strCase;
    INDEX iMaxRate, iMinRate, iServerCap;
    INDEX iSentUpTo;
    size_t ctBytes;
    BOOL bNoise;
    std::vector<INDEX> aiExpected;
  } aCases[] = {
    // 29 bytes an entry (sequence, size, type, 20 bytes) and 2 of type and packing flag: 6
    // entries stay below 200, a 7th would make 205
    {"new ones up to the maximum", 4000, 100, 8000, -1, 20, TRUE, {0, 1, 2, 3, 4, 5}},
    {"the next pass goes on", 4000, 100, 8000, 5, 20, TRUE, {6, 7, 8, 9}},
    {"the first block always", 4000, 100, 8000, -1, 500, TRUE, {0}},
    {"old ones below the minimum", 4000, 4000, 8000, 7, 20, TRUE, {8, 9, 7, 6, 5, 4}},
    {"a server cap of 220", 4000, 4000, 220, 7, 20, TRUE, {8}},
    {"collections stay within 2016 bytes", 1000000, 100, 1000000, -1, 700, FALSE, {0, 1}},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    ser_iMaxAllowedBPS = c.iServerCap;
    FillStream(sc.sc_iSlot, 10, c.ctBytes, c.bNoise);
    sso.sso_sspLimits.ssp_iMaxRate = c.iMaxRate;
    sso.sso_sspLimits.ssp_iMinRate = c.iMinRate;
    sso.sso_iSentUpTo = c.iSentUpTo;
    SLONG slPacked = 0;
    EXPECT_EQ(SentNow(sc, slPacked), c.aiExpected);
    if (c.aiExpected.size() > 1 && c.iMinRate == 100) {
      EXPECT_LE(slPacked, c.iMaxRate / 20);
    }
  }

  // The server's own cap is a twentieth of its rate less 11 bytes, and a message that reaches
  // it stays unsent: blocks 0 and 1, measured under no cap, go out together under a cap one
  // byte above their size, and block 0 alone under a cap of their size.
  ser_iMaxAllowedBPS = 1000000;
  FillStream(sc.sc_iSlot, 2, 20, TRUE);
  sso.sso_sspLimits.ssp_iMaxRate = 4000;
  sso.sso_sspLimits.ssp_iMinRate = 100;
  sso.sso_iSentUpTo = -1;
  SLONG slTwo = 0;
  ASSERT_EQ(SentNow(sc, slTwo), (std::vector<INDEX>{0, 1}));
  const std::pair<SLONG, std::vector<INDEX>> aCaps[] = {{slTwo, {0}}, {slTwo + 1, {0, 1}}};
  for (const auto &cap : aCaps) {
    ser_iMaxAllowedBPS = (cap.first + 11) * 20;
    FillStream(sc.sc_iSlot, 10, 20, TRUE);
    sso.sso_iSentUpTo = -1;
    SLONG slPacked = 0;
    EXPECT_EQ(SentNow(sc, slPacked), cap.second) << "a cap of " << cap.first << " bytes";
  }

  // the transport spaces the client's packets to 8 times its rate in bits
  sso.sso_sspLimits.ssp_iMaxRate = 4000;
  Pass();
  EXPECT_FLOAT_EQ(cm_aciClients[sc.sc_iSlot].ci_pbOutputBuffer.pb_pbsLimits.pbs_fBandwidthLimit, 8.0f * 4000);
}

// What the server sends a client, its stream and the resends it asks for, stays within the
// server's cap for one client (here 2000 bytes a second), whatever rate the client announced:
// asking fifteen times a second for a block of 400 bytes that do not pack, it gets what the cap
// refills and what it may have at once, and while its stream takes the whole cap, no resend.
// Asking more often than the stream's messages come (twenty a second) orders it out.
TEST_F(ServerStream, ResendsShareTheServersCapWithTheStreamAndAFloodIsOrderedOut)
{
  ser_iMaxAllowedBPS = 2000;
  ScriptedClient &sc = Streaming();
  CSessionSocket &sso = st_psrv->srv_aSockets[sc.sc_iSlot];
  sso.sso_sspLimits.ssp_iMaxRate = 1000000;
  FillStream(sc.sc_iSlot, 100, 400, TRUE);
  sso.sso_iSentUpTo = 99;
  // the resends and the stream messages that reach the client in so many passes, three requests
  // in every four passes, with a new block of the stream each pass or none
  std::mt19937 rng(11);
  auto Passes = [&](INDEX ctPasses, BOOL bStream, INDEX &ctResent, INDEX &ctStreamed) {
    ctResent = ctStreamed = 0;
    for (INDEX iPass = 0; iPass < ctPasses; iPass++) {
      if (iPass % 4 != 3) {
        CNetworkMessage nm(MSG_REQUESTGAMESTREAMRESEND);
        nm << INDEX(iPass % 100) << INDEX(1);
        sc.Send(nm, FALSE);
      }
      if (bStream) {
        Bytes aub(400);
        for (UBYTE &ub : aub) ub = UBYTE(rng());
        CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, ++st_psrv->srv_iSequence);
        nsb.Write(aub.data(), SLONG(aub.size()));
        sso.sso_nsPending.AddBlock(nsb);
        st_psrv->SendGameStreamBlocks(sc.sc_iSlot);
      }
      sc.sc_aaubUnreliable.clear();
      Pass();
      for (const auto &aub : sc.Unreliable(MSG_GAMESTREAMBLOCKS)) {
        ForEachStreamBlock(aub, [&](CNetworkStreamBlock &nsb) { (nsb.nsb_iSeq < 100 ? ctResent : ctStreamed)++; });
      }
    }
  };
  INDEX ctResent, ctStreamed;
  // two seconds: 512 bytes at once, 2000 a second, an answer's debt
  Passes(40, FALSE, ctResent, ctStreamed);
  EXPECT_GE(ctResent, 9);
  EXPECT_LE(ctResent, 12);
  Passes(40, TRUE, ctResent, ctStreamed);
  EXPECT_EQ(ctStreamed, 40);
  EXPECT_LE(ctResent, 1);
  EXPECT_EQ(sc.Disconnection(), "");

  for (INDEX i = 0; i < 21; i++) {
    CNetworkMessage nm(MSG_REQUESTGAMESTREAMRESEND);
    nm << INDEX(i) << INDEX(1);
    sc.Send(nm, FALSE);
  }
  Pass();
  UntilReliable(sc);
  EXPECT_EQ(sc.Disconnection(), "Protocol violation");
}

// Every socket in use gets each tick's block. One whose stream is not on (an observer that never
// checks its files) keeps no more of them than ser_iRememberBehind, as a served one does; a
// client whose link cannot carry the stream (the lowest rate, taking in nothing) has a bounded
// amount waiting for it, and falls behind. So idle and slow clients grow the server by nothing.
TEST_F(ServerStream, IdleAndSlowClientsKeepBoundedBlocksAndOutput)
{
  ser_iRememberBehind = 100;
  ConnectOffer oObserver;
  oObserver.ctPlayers = 0;
  ScriptedClient &scIdle = Connected(oObserver);
  ConnectOffer oSlow;
  oSlow.iMaxRate = 100;
  oSlow.iMinRate = 100;
  ScriptedClient &scSlow = Connected(oSlow);
  CNetworkMessage nm(MSG_INF_FILECRC);
  nm << _pNetwork->nl_ulFilesCRC << st_psrv->srv_iSequence;
  scSlow.Send(nm);
  Passes(2);
  ASSERT_TRUE(st_psrv->srv_aSockets[scSlow.sc_iSlot].sso_bStreamOn);
  scSlow.sc_bAcknowledges = FALSE;
  SLONG slMostWaiting = 0;
  INDEX ctMostIdle = 0;
  for (INDEX iPass = 0; iPass < 800; iPass++) {
    TickingPass();
    slMostWaiting = std::max(slMostWaiting, cm_aciClients[scSlow.sc_iSlot].ci_pbOutputBuffer.pb_slSize);
    ctMostIdle = std::max(ctMostIdle, st_psrv->srv_aSockets[scIdle.sc_iSlot].sso_nsPending.GetUsedBlocks());
  }
  EXPECT_GE(st_psrv->srv_iSequence, 799);
  EXPECT_LE(ctMostIdle, 101);
  EXPECT_LE(st_psrv->srv_aSockets[scSlow.sc_iSlot].sso_nsPending.GetUsedBlocks(), 101);
  EXPECT_LE(slMostWaiting, 3 * MAX_PACKET_SIZE);
  EXPECT_LT(st_psrv->srv_aSockets[scSlow.sc_iSlot].sso_iSentUpTo, st_psrv->srv_iSequence - 100);
}

TEST_F(ServerStream, KeepAliveAfterAPauseOfMoreThanATenth)
{
  ScriptedClient &sc = Streaming();
  st_psrv->srv_aSockets[sc.sc_iSlot].sso_nsPending.Clear();
  st_psrv->srv_aSockets[sc.sc_iSlot].sso_tvLastStreamSent = _pTimer->GetHighPrecisionTimer();
  SLONG slPacked;
  Advance(0.09);
  SentNow(sc, slPacked);
  EXPECT_TRUE(sc.Unreliable(MSG_INF_HEARTBEAT).empty());
  Advance(0.02);
  SentNow(sc, slPacked);
  EXPECT_EQ(sc.Unreliable(MSG_INF_HEARTBEAT).size(), 1u);
}

class ServerTicks : public ServerTest {
protected:
  // Ticks made by one server pass.
  INDEX TicksOfAPass(void) {
    CSessionState &ses = *_pNetwork->nl_psesState;
    ses.sst_tmLastRealTick = _pTimer->GetRealTimeTick();
    const INDEX iBefore = st_psrv->srv_iSequence;
    st_psrv->ServerLoop();
    return st_psrv->srv_iSequence - iBefore;
  }
};

TEST_F(ServerTicks, NoTickWhileHaltedTwoAtDoubleSpeed)
{
  CSessionState &ses = *_pNetwork->nl_psesState;
  const struct {
    const char *strCase;
    std::function<void(void)> fnSetUp;
    INDEX ctTicks;
  } aCases[] = {
    {"running", [] {}, 1},
    {"paused by a client", [this] { st_psrv->srv_bPaused = TRUE; }, 0},
    {"paused locally", [] { _pNetwork->nl_bPausedLocally = TRUE; }, 0},
    {"waiting for players", [&ses] { ses.sst_bWaitAllPlayers = TRUE; }, 0},
    {"finished", [this] { st_psrv->srv_bFinished = TRUE; }, 0},
    {"waiting for the first player", [] { ser_bWaitFirstPlayer = 1; }, 0},
    {"lagging", [&ses] { ses.sst_bKeepingUp = FALSE; }, 0},
    {"double speed", [] { _pNetwork->nl_fGameSpeed = 2.0f; }, 2},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    st_psrv->srv_bPaused = FALSE;
    st_psrv->srv_bFinished = FALSE;
    st_psrv->srv_fTickCredit = 0.0f;
    _pNetwork->nl_bPausedLocally = FALSE;
    _pNetwork->nl_fGameSpeed = 1.0f;
    ses.sst_bWaitAllPlayers = FALSE;
    ses.sst_bKeepingUp = TRUE;
    ses.sst_fRealTimeFactor = 1.0f;
    ser_bWaitFirstPlayer = 0;
    c.fnSetUp();
    EXPECT_EQ(TicksOfAPass(), c.ctTicks);
  }
}

// An hour of ticks: each tick's time, as the server keeps it and as its block carries it, is the
// float nearest the tick's exact multiple of the quantum, not a sum of quanta that drifts.
TEST_F(ServerTicks, TickTimesAreExactMultiplesOfTheQuantumAfterAnHour)
{
  const SQUAD ctTicks = 20 * 3600;
  INDEX ctOff = 0;
  for (SQUAD ll = 1; ll <= ctTicks; ll++) {
    st_psrv->MakeAllActions();
    const FLOAT tm = st_psrv->srv_tmTickTime;
    const long double ldExact = (long double)ll / 20.0L;
    const long double ldError = std::fabs((long double)tm - ldExact);
    const bool bNearest = ldError <= std::fabs((long double)std::nextafter(tm, 1e30f) - ldExact) &&
                          ldError <= std::fabs((long double)std::nextafter(tm, -1e30f) - ldExact);
    ctOff += bNearest ? 0 : 1;
    if (ll % 1000 == 0 || ll == ctTicks) {
      // the block of this tick carries that time
      CNetworkStreamBlock *pnsb = NewestBlock();
      ASSERT_NE(pnsb, nullptr);
      FLOAT tmCarried = -1.0f;
      pnsb->Rewind();
      *pnsb >> tmCarried;
      EXPECT_EQ(tmCarried, tm) << ll;
      st_psrv->srv_aSockets[0].sso_nsPending.RemoveOlderBlocksBySequence(st_psrv->srv_iSequence);
    }
  }
  EXPECT_EQ(ctOff, 0);
  EXPECT_EQ(st_psrv->srv_tmTickTime, 3600.0f);
  EXPECT_EQ(st_psrv->srv_iSequence, ctTicks - 1);
}

TEST_F(ServerTicks, SyncCheckBufferOfZeroBecomesOne)
{
  ser_iSyncCheckBuffer = 0;
  st_psrv->AddSyncCheck({1.0f, 1, 0x11, 0});
  st_psrv->AddSyncCheck({2.0f, 2, 0x22, 0});
  EXPECT_EQ(ser_iSyncCheckBuffer, 1);
  ASSERT_EQ(st_psrv->srv_aSyncChecks.Count(), 1);
  EXPECT_EQ(st_psrv->srv_aSyncChecks[0].sc_ulCRC, 0x22u);
}

class ServerJoin : public ServerTest {
protected:
  Bytes sj_aubDefault;
  Bytes sj_aubFileList;

  void SetUp() override {
    ServerTest::SetUp();
    enttest::StartEntityParts();
    CWorld &wo = _pNetwork->nl_wldGame;
    for (INDEX i = 0; i < 3; i++) {
      enttest::Create(wo, "Base");
    }
    // the default state: the level as it was loaded
    CTMemoryStream strm;
    _pNetwork->nl_psesState->Write_t(&strm);
    sj_aubDefault.assign(strm.ms_pubBuffer, strm.ms_pubBuffer + strm.GetStreamSize());
    _pNetwork->nl_pubStateImage = sj_aubDefault.data();
    _pNetwork->nl_slStateImageSize = SLONG(sj_aubDefault.size());
    sj_aubFileList = {'F', 'I', 'L', 'E', 'S'};
    _pNetwork->nl_pubFileList = sj_aubFileList.data();
    _pNetwork->nl_slFileListSize = SLONG(sj_aubFileList.size());
    _pNetwork->nl_ulFilesCRC = 0xC0FFEE;
    // and the game since then: one entity more
    enttest::Create(wo, "Base");
  }
  void TearDown() override {
    _pNetwork->nl_pubStateImage = NULL;
    _pNetwork->nl_slStateImageSize = 0;
    _pNetwork->nl_pubFileList = NULL;
    _pNetwork->nl_slFileListSize = 0;
    ServerTest::TearDown();
  }
};

TEST_F(ServerJoin, FourExchangesBringTheClientIntoTheGame)
{
  ScriptedClient &sc = Connected();
  ASSERT_EQ(sc.Disconnection(), "");

  sc.Send(CNetworkMessage(MSG_REQ_STATEDELTA));
  UntilReliable(sc);
  CTMemoryStream strmPacked;
  ASSERT_TRUE(sc.LastStream(MSG_REP_STATEDELTA, strmPacked));
  CTMemoryStream strmDelta;
  CzlibCompressor zlib;
  zlib.UnpackStream_t(strmPacked, strmDelta);
  std::string strError;
  const Bytes aubRebuilt = difftest::Undiff(sj_aubDefault, difftest::StreamBytes(strmDelta), strError);
  EXPECT_EQ(strError, "");
  CTMemoryStream strmState;
  _pNetwork->nl_psesState->Write_t(&strmState);
  EXPECT_EQ(aubRebuilt, difftest::StreamBytes(strmState));

  sc.Send(CNetworkMessage(MSG_REQ_FILELIST));
  UntilReliable(sc);
  CTMemoryStream strmFiles;
  ASSERT_TRUE(sc.LastStream(MSG_REP_FILELIST, strmFiles));
  EXPECT_EQ(difftest::StreamBytes(strmFiles), sj_aubFileList);

  CNetworkMessage nmCRC(MSG_INF_FILECRC);
  nmCRC << ULONG(0xC0FFEE) << st_psrv->srv_iSequence;
  sc.Send(nmCRC);
  Passes(2);
  EXPECT_TRUE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bStreamOn);
  EXPECT_EQ(Register(sc, Character("Joiner", 9)), 0);

  const std::string strConsole = con_strCapture.str_String;
  const char *astrInOrder[] = {
    "Server: Sent initialization info to '127.0.0.1' (2k)\n",
    "Sending statedelta response\n",
    "Server: Sent connection data to '127.0.0.1' (",
    "Sending CRC response\n",
    "Server: Sent CRC challenge to '127.0.0.1' (0k)\n",
    "Server: Client '127.0.0.1', CRC check OK\n",
  };
  size_t iAt = 0;
  for (const char *str : astrInOrder) {
    const size_t iFound = strConsole.find(str, iAt);
    EXPECT_NE(iFound, std::string::npos) << str;
    iAt = iFound == std::string::npos ? iAt : iFound;
  }
}

// A level change between the connection reply and the request for the state: the client is
// told of the level the server runs now instead (its default state would not fit the
// difference), and asked again it gets the state as a difference from the new level's default.
// A request made while a change is under way is answered once the change is over; a client that
// was never admitted learns nothing.
TEST_F(ServerJoin, AJoinAcrossALevelChangeIsToldOfTheNewLevel)
{
  CSessionState &ses = *_pNetwork->nl_psesState;
  // the type of the last reliable stream the client got
  auto LastType = [](ScriptedClient &sc) {
    const std::vector<UBYTE> &aub = sc.sc_aaubReliable.back();
    return aub.size() >= 4 ? INDEX(ReadLE32(aub.data())) : INDEX(-1);
  };
  auto Delta = [](ScriptedClient &sc, const Bytes &aubDefault) {
    CTMemoryStream strmPacked, strmDelta;
    if (!sc.LastStream(MSG_REP_STATEDELTA, strmPacked)) return Bytes();
    CzlibCompressor zlib;
    zlib.UnpackStream_t(strmPacked, strmDelta);
    std::string strError;
    return difftest::Undiff(aubDefault, difftest::StreamBytes(strmDelta), strError);
  };
  ScriptedClient &sc = Connected();
  ASSERT_EQ(LastType(sc), MSG_REP_CONNECTREMOTESESSIONSTATE);

  // the level changes: its default state new, the level count up
  ses.sst_iLevel++;
  enttest::Create(_pNetwork->nl_wldGame, "Base");
  CTMemoryStream strmNewDefault;
  ses.Write_t(&strmNewDefault);
  const Bytes aubNewDefault = difftest::StreamBytes(strmNewDefault);
  _pNetwork->nl_pubStateImage = (UBYTE *)aubNewDefault.data();
  _pNetwork->nl_slStateImageSize = SLONG(aubNewDefault.size());
  enttest::Create(_pNetwork->nl_wldGame, "Base");   // and the game since then

  const size_t ctReliable = sc.sc_aaubReliable.size();
  sc.Send(CNetworkMessage(MSG_REQ_STATEDELTA));
  UntilReliable(sc);
  ASSERT_EQ(sc.sc_aaubReliable.size(), ctReliable + 1);
  EXPECT_EQ(LastType(sc), MSG_REP_CONNECTREMOTESESSIONSTATE);
  EXPECT_EQ(CountPrinted("Server: The level changed while '127.0.0.1' joined: sending the new one\n"), 1);

  Advance(1.0);
  sc.Send(CNetworkMessage(MSG_REQ_STATEDELTA));
  UntilReliable(sc);
  EXPECT_EQ(LastType(sc), MSG_REP_STATEDELTA);
  CTMemoryStream strmState;
  ses.Write_t(&strmState);
  EXPECT_EQ(Delta(sc, aubNewDefault), difftest::StreamBytes(strmState));

  // asked during a change, by a client told of the new level: nothing until it is over, then
  // the state
  for (const INDEX lph : {1, 2, 3}) {
    SCOPED_TRACE(lph);
    ScriptedClient &scDuring = Connected();
    Advance(1.0);
    _lphCurrent = lph;
    const size_t ctBefore = scDuring.sc_aaubReliable.size();
    scDuring.Send(CNetworkMessage(MSG_REQ_STATEDELTA));
    Passes(5, TRUE);
    EXPECT_EQ(scDuring.sc_aaubReliable.size(), ctBefore);
    _lphCurrent = 0;
    Pass(TRUE);
    UntilReliable(scDuring);
    ASSERT_EQ(scDuring.sc_aaubReliable.size(), ctBefore + 1);
    EXPECT_EQ(LastType(scDuring), MSG_REP_STATEDELTA);
    CTMemoryStream strmNow;
    ses.Write_t(&strmNow);
    EXPECT_EQ(Delta(scDuring, aubNewDefault), difftest::StreamBytes(strmNow));
  }

  // a slot the transport admitted that never asked to connect
  ScriptedClient &scStranger = NewClient();
  scStranger.Send(CNetworkMessage(MSG_REQ_STATEDELTA));
  Passes(5);
  EXPECT_TRUE(scStranger.sc_aaubReliable.empty());
  _pNetwork->nl_pubStateImage = sj_aubDefault.data();
  _pNetwork->nl_slStateImageSize = SLONG(sj_aubDefault.size());
}

TEST_F(ServerJoin, WrongFileCRCIsOrderedOut)
{
  ScriptedClient &sc = Connected();
  CNetworkMessage nmCRC(MSG_INF_FILECRC);
  nmCRC << ULONG(0xBAD) << st_psrv->srv_iSequence;
  sc.Send(nmCRC);
  UntilReliable(sc);
  EXPECT_EQ(sc.Disconnection(), "Wrong CRC check.");
  EXPECT_FALSE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bStreamOn);
}

// The state, the file list and the connection reply cost the server much, and a join asks for
// each once (the state once for each level it is told of): a client that asks for the state or
// the list again, at once or once it has the answer, is ordered out (it would keep an answer of
// ours on its way for as long as it liked) and holds no place from then on; its slot goes once it
// has the order. A connection is answered once: its session requests through its slot after that
// are ignored, however often they come.
TEST_F(ServerJoin, CostlyRequestsAreAnsweredOnceAndFloodsAreOrderedOut)
{
  struct {
    NetworkMessageType type;
    const char *strAnswered;
    BOOL bAtOnce;            // asked again before the answer arrived
  } aCases[] = {
    {MSG_REQ_STATEDELTA, "Server: Sent connection data to", TRUE},
    {MSG_REQ_STATEDELTA, "Server: Sent connection data to", FALSE},
    {MSG_REQ_FILELIST, "Server: Sent CRC challenge to", TRUE},
    {MSG_REQ_FILELIST, "Server: Sent CRC challenge to", FALSE},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::to_string(c.type) + (c.bAtOnce ? " at once" : " later"));
    st_apsc.clear();
    Passes(1);
    ScriptedClient &sc = Connected();
    const INDEX iSlot = sc.sc_iSlot;
    nettest::CaptureConsole();
    Advance(2.0);
    sc.Send(CNetworkMessage(c.type), FALSE);
    if (!c.bAtOnce) {
      Passes(10);
      Advance(2.0);
    }
    sc.Send(CNetworkMessage(c.type), FALSE);
    Passes(10);
    EXPECT_EQ(CountPrinted(c.strAnswered), 1);
    EXPECT_EQ(sc.Disconnection(), "Protocol violation");
    EXPECT_EQ(CountPrinted("Client '127.0.0.1' ordered to disconnect: Protocol violation\n"), 1);
    EXPECT_FALSE(st_psrv->srv_aSockets[iSlot].sso_bInUse);
    EXPECT_FALSE(_cmiComm.Server_IsClientUsed(iSlot));
    EXPECT_EQ(CountPrinted(c.strAnswered), 1);
  }

  // a connection's session request is decided before it has a slot: one that comes again
  // through its slot, however often, asks nothing, and is answered nothing
  st_apsc.clear();
  Passes(1);
  ScriptedClient &sc = Connected();
  const INDEX iSlot = sc.sc_iSlot;
  const CNetworkMessage nmRequest = ConnectRequest(ConnectOffer());
  nettest::CaptureConsole();
  const size_t ctReliable = sc.sc_aaubReliable.size();
  for (INDEX iPass = 0; iPass < 40; iPass++) {
    for (INDEX i = 0; i < 5; i++) {
      sc.Send(nmRequest, i == 0);
    }
    Pass();
  }
  Passes(2);
  EXPECT_EQ(sc.sc_aaubReliable.size(), ctReliable);
  EXPECT_EQ(std::string(con_strCapture), "");
  EXPECT_TRUE(st_psrv->srv_aSockets[iSlot].sso_bInUse);
}

// An address's join answers (the connection reply, the state, the file list) come out of its share
// of the server's cap for one client: 16 s of ser_iMaxAllowedBPS at once, then that many bytes a
// second. A client that joins again and again finds its reply waiting once the share is spent,
// and gets it when the share has refilled; another address's join is answered at once, as is one
// of a server with no cap.
TEST_F(ServerJoin, AnAddressesJoinAnswersComeOutOfItsShare)
{
  ser_iMaxAllowedBPS = 4000;
  INDEX ctAnswered = 0;
  for (INDEX i = 0; i < 60; i++) {
    ScriptedClient &sc = Asking(ConnectOffer(), 0x7F000002);
    ctAnswered += st_psrv->srv_aSockets[sc.sc_iSlot].sso_bReplyDue ? 0 : 1;
    sc.Send(CNetworkMessage(MSG_INF_CLIENTLEAVES));
    Pass();
  }
  // a reply is about 2 kB: some thirty of them to 64 kB, and a dozen the six seconds refilled
  EXPECT_GE(ctAnswered, 35);
  EXPECT_LE(ctAnswered, 45);
  ScriptedClient &scWaits = Asking(ConnectOffer(), 0x7F000002);
  EXPECT_TRUE(st_psrv->srv_aSockets[scWaits.sc_iSlot].sso_bReplyDue);
  ScriptedClient &scOther = Connected(ConnectOffer(), 0x7F000003);
  EXPECT_TRUE(Admitted(scOther));
  EXPECT_FALSE(Admitted(scWaits));
  for (INDEX i = 0; i < 40 && !Admitted(scWaits); i++) Pass(TRUE);
  EXPECT_TRUE(Admitted(scWaits));
  // with no cap (0 or less) an address's share is still 2048 bytes a second: a join is answered
  ser_iMaxAllowedBPS = 0;
  ScriptedClient &scNoCap = Asking(ConnectOffer(), 0x7F000004);
  for (INDEX i = 0; i < 40 && !Admitted(scNoCap); i++) Pass(TRUE);
  EXPECT_TRUE(Admitted(scNoCap));
}

// A hand-shake waits ten seconds for its session request: a request later than that takes no
// slot; one within it does, though a thousand other hand-shakes came between. (A hand-shake gives
// way to a newer one only when the run of the table its address falls in is full: with the table's
// salt drawn anew for each run of the program, 2000 others between pushed it out in about one run
// in 250, 1000 in none of thousands.)
TEST_F(ServerJoin, AHandShakeWaitsTenSecondsForItsSessionRequest)
{
  ScriptedClient &scLate = NewClient(0x7F000002);
  ScriptedClient &scSoon = NewClient(0x7F000003);
  for (ULONG ul = 0; ul < 1000; ul++) {
    nettest::ScriptedPeer peer(0x7F010000 + ul);
    ASSERT_NE(nettest::AdmitPeer(peer), 0);
  }
  scSoon.Send(ConnectRequest(ConnectOffer()));
  UntilReliable(scSoon);
  EXPECT_TRUE(Admitted(scSoon));
  Advance(10.0);
  scLate.Send(ConnectRequest(ConnectOffer()));
  Passes(4);
  EXPECT_FALSE(Admitted(scLate));
  EXPECT_EQ(SocketsInUse(*st_psrv), 1);
}

// A file check names the last block of the state the client holds: one the server never made
// is a lie, and the blocks after it could not even be counted.
TEST_F(ServerJoin, FileCheckOfABlockNeverMadeIsAProtocolViolation)
{
  for (INDEX i = 0; i < 3; i++) st_psrv->MakeAllActions();
  for (INDEX iSequence : {INDEX(0x7FFFFFFF), st_psrv->srv_iSequence + 1, INDEX(-2), INDEX(0x80000000)}) {
    st_apsc.clear();
    Passes(1);
    ScriptedClient &sc = Connected();
    CNetworkMessage nmCRC(MSG_INF_FILECRC);
    nmCRC << ULONG(0xC0FFEE) << iSequence;
    sc.Send(nmCRC);
    UntilReliable(sc);
    Passes(2, TRUE);
    EXPECT_EQ(sc.Disconnection(), "Protocol violation") << iSequence;
    EXPECT_FALSE(st_psrv->srv_aSockets[sc.sc_iSlot].sso_bStreamOn) << iSequence;
  }
}

class ServerLoad : public ServerTest {};

// Fifteen clients join within a second, each player acts for 200 ticks; every client receives
// every block once and in order and passes every synchronisation check.
TEST_F(ServerLoad, FifteenClientsPlayTwoHundredTicks)
{
  ser_bReportSyncOK = 1;
  ser_iSyncCheckBuffer = 10;
  CSessionState &ses = *_pNetwork->nl_psesState;
  ses.sst_bKeepingUp = TRUE;
  std::vector<ScriptedClient *> apsc;
  std::vector<INDEX> aiPlayer;
  // four players of each address join at once
  for (INDEX i = 0; i < 15; i++) {
    ScriptedClient &sc = NewClient(nettest::LOOPBACK + i / 4);
    sc.Send(ConnectRequest(ConnectOffer()));
    apsc.push_back(&sc);
  }
  Passes(20);
  for (ScriptedClient *psc : apsc) {
    ASSERT_EQ(psc->Disconnection(), "");
    CNetworkMessage nmCRC(MSG_INF_FILECRC);
    nmCRC << _pNetwork->nl_ulFilesCRC << st_psrv->srv_iSequence;
    psc->Send(nmCRC);
  }
  Passes(2);
  for (INDEX i = 0; i < 15; i++) {
    aiPlayer.push_back(Register(*apsc[i], Character("P", UBYTE(i + 1))));
    ASSERT_EQ(aiPlayer.back(), i);
  }
  const INDEX iFirst = st_psrv->srv_iSequence + 1;

  std::vector<std::vector<INDEX>> aaiArrived(15);
  std::vector<size_t> actMessagesSeen(15, 0);
  auto Collect = [&] {
    for (INDEX i = 0; i < 15; i++) {
      const auto aaub = apsc[i]->Unreliable(MSG_GAMESTREAMBLOCKS);
      for (size_t iMsg = actMessagesSeen[i]; iMsg < aaub.size(); iMsg++) {
        ForEachStreamBlock(aaub[iMsg], [&](CNetworkStreamBlock &nsb) {
          if (nsb.nsb_iSeq >= iFirst) aaiArrived[i].push_back(nsb.nsb_iSeq);
        });
      }
      actMessagesSeen[i] = aaub.size();
    }
  };
  INDEX ctChecks = 0;
  for (INDEX iTick = 0; iTick < 200; iTick++) {
    for (INDEX i = 0; i < 15; i++) {
      CNetworkMessage nm(MSG_ACTION);
      INDEX iPresent = 1, iSlot = aiPlayer[i], iPing = 20, iZero = 0;
      nm.WriteBits(&iPresent, 1);
      nm.WriteBits(&iSlot, 4);
      nm.WriteBits(&iPing, 10);
      CPlayerAction pa;
      pa.pa_llTimeStamp = 1000 + iTick * 50;
      pa.pa_ulButtons = ULONG(iTick & 3);
      nm << pa;
      nm.WriteBits(&iZero, 2);
      for (INDEX iEntry = 1; iEntry < 4; iEntry++) nm.WriteBits(&iZero, 1);
      apsc[i]->Send(nm, FALSE);
    }
    ses.sst_tmLastRealTick = _pTimer->GetRealTimeTick();
    Pass(TRUE);
    // the server's own check each tenth tick, which every client makes alike
    if (iTick % 10 == 9) {
      const CSyncCheck sc = {st_psrv->srv_tmTickTime, st_psrv->srv_iSequence, ULONG(iTick * 7919), 0};
      st_psrv->AddSyncCheck(sc);
      for (ScriptedClient *psc : apsc) {
        CNetworkMessage nm(MSG_INF_SYNCSTATE);
        nm.Write(&sc, sizeof(sc));
        psc->Send(nm, FALSE);
      }
      ctChecks++;
    }
    Collect();
  }
  // what is still on its way arrives while the game is paused
  st_psrv->srv_bPaused = TRUE;
  Passes(10, TRUE);
  Collect();
  st_psrv->srv_bPaused = FALSE;
  ASSERT_GE(st_psrv->srv_iSequence - iFirst + 1, 200);
  for (INDEX i = 0; i < 15; i++) {
    SCOPED_TRACE(i);
    // new blocks arrive in rising order; what comes again is an old one, dropped by the client
    std::vector<INDEX> aiNew;
    for (INDEX iSeq : aaiArrived[i]) {
      if (aiNew.empty() || iSeq > aiNew.back()) aiNew.push_back(iSeq);
    }
    ASSERT_FALSE(aiNew.empty());
    EXPECT_EQ(aiNew.front(), iFirst);
    EXPECT_EQ(aiNew.back(), st_psrv->srv_iSequence);
    EXPECT_EQ(INDEX(aiNew.size()), st_psrv->srv_iSequence - iFirst + 1);
    EXPECT_EQ(apsc[i]->Disconnection(), "");
  }
  EXPECT_EQ(SocketsInUse(*st_psrv), 15);
  EXPECT_EQ(CountPrinted("SYNCOK"), 15 * ctChecks);
  EXPECT_EQ(CountPrinted("SYNCBAD"), 0);

  // one more request, an observer's, finds every slot used, and the server goes on
  nettest::ScriptedPeer peerLate;
  const UWORD uwLate = nettest::AdmitPeer(peerLate);
  ASSERT_NE(uwLate, 0);
  ConnectOffer oObserver;
  oObserver.ctPlayers = 0;
  const CNetworkMessage nmLate = ConnectRequest(oObserver);
  peerLate.SendRaw(nettest::Datagram(0x07, 1, uwLate, std::vector<UBYTE>(nmLate.nm_pBuffer, nmLate.nm_pBuffer + nmLate.nm_slUsed)));
  const INDEX iSequence = st_psrv->srv_iSequence;
  ses.sst_tmLastRealTick = _pTimer->GetRealTimeTick();
  Pass(TRUE);
  EXPECT_EQ(CountPrinted("Server: Cannot accept new clients, all slots used!\n"), 1);
  EXPECT_EQ(st_psrv->srv_iSequence, iSequence + 1);
}

}  // namespace servertests
