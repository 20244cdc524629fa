// The master-server agent of a running server: its heartbeats at a test master on the fixed
// master ports of 127.0.0.1, and its answers to legacy and GameAgent queries sent to the query
// port from a test socket, with the test library's players in the session.

#include "ServerTestSupport.h"
#include "../Entities/EntityTestSupport.h"

#include <Engine/Network/GameAgent.h>
#include <Engine/Network/GameAgentInternal.h>
#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/PlayerTarget.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Physics/PlayerEntity.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>

// This file's names, apart from those of the files compiled with it.
namespace gameagenttests {

using namespace servertest;
using nettest::CountPrinted;

namespace {

typedef std::vector<std::string> Datagrams;

// The host's settings as the agent reads them.
CTString _strSessionName;
INDEX _iDifficulty;
INDEX _aiRules[8];
CTString _strExtras;
CTString _strGameName;
CTString GameTypeName(INDEX iMode) { return CTString(0, "Mode%d", iMode); }

std::string Text(const std::vector<UBYTE> &aub) { return std::string(aub.begin(), aub.end()); }

bool EndsWith(const std::string &str, const std::string &strTail)
{
  return str.size() >= strTail.size() && str.compare(str.size() - strTail.size(), strTail.size(), strTail) == 0;
}

// A served session with the agent on, and a test master on the fixed port of its protocol.
class AgentServer : public ServerTest {
protected:
  BOOL as_bLegacy = TRUE;
  int as_hMaster = -1;
  nettest::ScriptedPeer as_peerQuerier;

  void BeforeStart(void) override {
    _pShell->DeclareSymbol("CTString net_strLocalHost;", &net_strLocalHost);
    _strSessionName = "Test\\Server";
    _iDifficulty = 3;
    const INDEX aiRules[8] = {0, 1, 1, 0, 1, 1, 0, 1};
    std::copy(aiRules, aiRules + 8, _aiRules);
    _strExtras = "";
    _strGameName = "zelkorvremse";
    _pShell->DeclareSymbol("CTString gam_strSessionName;", &_strSessionName);
    _pShell->DeclareSymbol("INDEX gam_iStartDifficulty;", &_iDifficulty);
    const char *astrRules[8] = {"gam_bFriendlyFire", "gam_bWeaponsStay", "gam_bAmmoStays", "gam_bHealthArmorStays",
                                "gam_bAllowHealth", "gam_bAllowArmor", "gam_bInfiniteAmmo", "gam_bRespawnInPlace"};
    for (INDEX i = 0; i < 8; i++) {
      _pShell->DeclareSymbol(CTString(0, "INDEX %s;", astrRules[i]), &_aiRules[i]);
    }
    _pShell->DeclareSymbol("CTString gam_strGameAgentExtras;", &_strExtras);
    _pShell->DeclareSymbol("CTString vrem_strGameName;", &_strGameName);
    _pShell->DeclareSymbol("CTString GetGameTypeNameZV(INDEX);", (void *)&GameTypeName);
    _pNetwork->nl_wldGame.SetName("Arena");
    _pNetwork->nl_aubSessionProperties[24] = 2;   // the game mode

    ga_bMSLegacy = as_bLegacy;
    _tmLastHeartbeat = 0.0f;
    _pTimer->SetRealTimeTick(0.0f);
    Defence_Forget();
    UWORD uwBound = 0;
    as_hMaster = nettest::OpenLoopbackSocket(as_bLegacy ? 27900 : 9005, uwBound);
    ASSERT_GE(as_hMaster, 0) << "the master's port is taken";
    as_peerQuerier.sp_uwTo = UWORD(net_iPort + 1);
  }
  void TearDown() override {
    ServerTest::TearDown();
    if (as_hMaster >= 0) close(as_hMaster);
    ga_bMSLegacy = 1;
    _pNetwork = NULL;
  }

  // What the master received from this server since the last look: the legacy heartbeats of
  // other test programs' servers name other ports and are left out.
  Datagrams MasterGot(void) {
    Datagrams astr;
    UBYTE aub[65536];
    ssize_t sl;
    while ((sl = recv(as_hMaster, aub, sizeof(aub), 0)) >= 0) {
      const std::string str((const char *)aub, sl);
      if (!as_bLegacy || str.find(CTString(0, "\\heartbeat\\%d\\", net_iPort + 1).str_String) == 0) {
        astr.push_back(str);
      }
    }
    return astr;
  }
  // The datagrams answering a query, after one update of the agent; a later query would come
  // more than 100 ms after it.
  Datagrams Ask(const std::string &strQuery) {
    as_peerQuerier.SendRaw(std::vector<UBYTE>(strQuery.begin(), strQuery.end()));
    GameAgent_ServerUpdate();
    Datagrams astr;
    for (const auto &aub : as_peerQuerier.Receive()) astr.push_back(Text(aub));
    Advance(0.1);
    return astr;
  }
  // A player of the test library in a slot, its client the slot's number plus 1.
  void AddPlayer(INDEX iSlot, const std::string &strName) {
    enttest::StartEntityParts();
    CPlayerEntity *pen = (CPlayerEntity *)enttest::Create(_pNetwork->nl_wldGame, "Player");
    ASSERT_NE(pen, nullptr);
    pen->en_pcCharacter.pc_strName = strName.c_str();
    pen->en_tmPing = 0.0421f;
    CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[iSlot];
    pt.Activate();
    pt.AttachEntity(pen);
    st_psrv->srv_aPlayerBuffers[iSlot].Activate(iSlot + 1);
  }
  void RemovePlayers(void) {
    for (INDEX i = 0; i < 16; i++) {
      _pNetwork->nl_psesState->sst_aptTargets[i].Deactivate();
      st_psrv->srv_aPlayerBuffers[i].Deactivate();
    }
    _pNetwork->nl_wldGame.Clear();
  }
  std::string RulesText(const char *strDifficulty) {
    return std::string("\\difficulty\\") + strDifficulty +
           "\\friendlyfire\\0\\weaponsstay\\1\\ammosstay\\1\\healthandarmorstays\\0\\allowhealth\\1\\allowarmor\\1"
           "\\infinitearmor\\0\\respawninplace\\1\\password\\0\\vipplayers\\0";
  }
};

class AgentServerGameAgent : public AgentServer {
protected:
  void BeforeStart(void) override {
    as_bLegacy = FALSE;
    AgentServer::BeforeStart();
  }
};

}  // namespace

TEST_F(AgentServer, LegacyQueriesGetTheirReplies)
{
  const std::string strPort = std::to_string(net_iPort);
  const std::string strInfo = "\\hostname\\Test/Server\\hostport\\" + strPort +
                              "\\mapname\\Arena\\gametype\\Mode2\\activemod\\\\numplayers\\0\\maxplayers\\16"
                              "\\gamemode\\openplaying";
  const std::string strBasic = "\\gamename\\zelkorvremse\\gamever\\1.10\\location\\Heartland";
  const std::string strStatus = strBasic + strInfo + RulesText("Zelkor") + "\\final\\\\queryid\\333.1";
  struct Case {
    const char *strQuery;
    std::string strReply;   // "" when none comes
  } aCases[] = {
    {"\\status\\", strStatus},
    {"\\info\\", strInfo + "\\final\\\\queryid\\334.1"},
    {"\\basic\\", strBasic + "\\final\\\\queryid\\331.1"},
    {"\\players\\", "\\final\\\\queryid\\332.1"},
    {"\\rules\\", RulesText("Zelkor") + "\\final\\\\queryid\\330.1"},
    {"\\info\\\\status\\", strStatus},
    {"\\basic\\\\info\\", strInfo + "\\final\\\\queryid\\334.1"},
    {"\\secure\\abcdef", ""},
    {"\\hello\\", ""},
    {"\\^cff0000%s%n\\", ""},
  };
  for (const Case &c : aCases) {
    const Datagrams astr = Ask(c.strQuery);
    if (c.strReply.empty()) {
      EXPECT_TRUE(astr.empty()) << c.strQuery;
    } else {
      EXPECT_EQ(astr, Datagrams{c.strReply}) << c.strQuery;
    }
  }
  EXPECT_EQ(CountPrinted("GameAgent: \\secure\\ query\n"), 1);
  EXPECT_EQ(CountPrinted("GameAgent_ServerUpdate: Unknown query server response!\n"), 2);
  EXPECT_EQ(CountPrinted("] GameAgent query: \\basic\\\\info\\\n"), 1);
  // a query's text is logged as it came, without console markup
  EXPECT_EQ(CountPrinted("] GameAgent query: \\%s%n\\\n"), 1);
}

TEST_F(AgentServer, ReplyValuesFollowTheSettings)
{
  struct Case {
    const char *strLocalHost;
    INDEX iDifficulty;
    const char *strExtras;
    const char *strQuery;
    std::vector<std::string> astrHeld;
    const char *strTail;
  } aCases[] = {
    {"", 3, "", "\\basic\\", {"\\location\\Heartland\\"}, "\\location\\Heartland\\final\\\\queryid\\331.1"},
    {"arena.example", 3, "", "\\basic\\", {"\\location\\arena.example\\"}, "\\final\\\\queryid\\331.1"},
    {"", 7, "", "\\rules\\", {"\\difficulty\\Normal\\"}, "\\vipplayers\\0\\final\\\\queryid\\330.1"},
    {"", -666, "", "\\rules\\", {"\\difficulty\\Normal\\"}, "\\vipplayers\\0\\final\\\\queryid\\330.1"},
    {"", -1, "", "\\rules\\", {"\\difficulty\\Tourist\\"}, "\\vipplayers\\0\\final\\\\queryid\\330.1"},
    // the host's extras are its own pairs: their backslashes stay
    {"", 3, "\\mode\\a\\b", "\\status\\", {}, "\\vipplayers\\0\\mode\\a\\b\\final\\\\queryid\\333.1"},
    {"", 3, "\\mode\\x", "\\rules\\", {}, "\\vipplayers\\0\\mode\\x\\final\\\\queryid\\330.1"},
  };
  for (const Case &c : aCases) {
    net_strLocalHost = c.strLocalHost;
    _iDifficulty = c.iDifficulty;
    _strExtras = c.strExtras;
    const Datagrams astr = Ask(c.strQuery);
    ASSERT_EQ(astr.size(), 1u) << c.strQuery;
    for (const std::string &strHeld : c.astrHeld) {
      EXPECT_NE(astr[0].find(strHeld), std::string::npos) << astr[0];
    }
    EXPECT_TRUE(EndsWith(astr[0], c.strTail)) << astr[0];
  }
}

TEST_F(AgentServer, HeartbeatsAtStartOnJoinEvery150SecondsAndAtTheEnd)
{
  const std::string strBeat = "\\heartbeat\\" + std::to_string(net_iPort + 1) + "\\gamename\\zelkorvremse";
  EXPECT_EQ(MasterGot(), Datagrams{strBeat});

  Register(Streaming(), Character("Alpha", 1));
  EXPECT_EQ(MasterGot(), Datagrams{strBeat + "\\statechanged"});

  // the first heartbeat counts from 0: none before 150 s of real time
  _pTimer->SetRealTimeTick(149.95f);
  GameAgent_ServerUpdate();
  EXPECT_TRUE(MasterGot().empty());
  _pTimer->SetRealTimeTick(150.0f);
  GameAgent_ServerUpdate();
  EXPECT_EQ(MasterGot(), Datagrams{strBeat});
  _pTimer->SetRealTimeTick(299.0f);
  GameAgent_ServerUpdate();
  EXPECT_TRUE(MasterGot().empty());

  // an unknown query does not hold the heartbeat back
  _pTimer->SetRealTimeTick(300.0f);
  EXPECT_TRUE(Ask("\\nothing\\").empty());
  EXPECT_EQ(MasterGot(), Datagrams{strBeat});

  st_psrv->Stop();
  EXPECT_EQ(MasterGot(), Datagrams{strBeat + "\\statechanged"});
  EXPECT_EQ(_socket, -1);
  EXPECT_TRUE(_bServer);
}

// 400 datagrams a second of text that is no query, from one address, in passes of 50 ms for
// 160 s: the heartbeat still goes out at 150 s, and another address's status query, every 5 s,
// is answered in the pass it came.
TEST_F(AgentServer, JunkOnTheQueryPortHoldsBackNeitherTheHeartbeatNorOthersQueries)
{
  MasterGot();
  nettest::ScriptedPeer peerJunk;
  nettest::ScriptedPeer peerOther(0x7F000002);
  peerJunk.sp_uwTo = peerOther.sp_uwTo = UWORD(net_iPort + 1);
  const std::string strJunk = "GET / HTTP/1.0 nothing to see";
  const std::vector<UBYTE> aubJunk(strJunk.begin(), strJunk.end());
  const std::vector<UBYTE> aubStatus = {'\\', 's', 't', 'a', 't', 'u', 's', '\\'};
  std::vector<FLOAT> atmBeats;
  INDEX ctAsked = 0, ctAnswered = 0;
  for (INDEX iPass = 1; iPass <= 3200; iPass++) {
    Advance(0.05);
    const FLOAT tmNow = iPass * 0.05f;
    _pTimer->SetRealTimeTick(tmNow);
    for (INDEX i = 0; i < 20; i++) {
      peerJunk.SendRaw(aubJunk);
    }
    const BOOL bAsk = iPass % 100 == 50;
    if (bAsk) {
      peerOther.SendRaw(aubStatus);
      ctAsked++;
    }
    GameAgent_ServerUpdate();
    if (bAsk) {
      const auto aaub = peerOther.Receive();
      ASSERT_EQ(aaub.size(), 1u) << "at " << tmNow << " s";
      EXPECT_EQ(Text(aaub[0]).find("\\gamename\\zelkorvremse\\"), 0u);
      ctAnswered++;
    }
    for (size_t i = MasterGot().size(); i > 0; i--) {
      atmBeats.push_back(tmNow);
    }
  }
  EXPECT_EQ(ctAnswered, ctAsked);
  ASSERT_EQ(atmBeats.size(), 1u);
  EXPECT_GE(atmBeats[0], 150.0f);
  EXPECT_LE(atmBeats[0], 150.0f + 0.5f);
  EXPECT_TRUE(peerJunk.Receive().empty());
}

// A query port that another program holds: the failure is logged with the port, the holder
// alone gets the queries, and the master hears of this server neither at its start, nor when
// a player joins, nor 150 s on, nor at its end.
class AgentServerPortTaken : public AgentServer {
protected:
  int pt_hHolder = -1;
  void BeforeStart(void) override {
    AgentServer::BeforeStart();
    UWORD uwBound = 0;
    pt_hHolder = nettest::OpenLoopbackSocket(UWORD(net_iPort + 1), uwBound);
    ASSERT_GE(pt_hHolder, 0) << "the query port is taken by someone else";
  }
  void TearDown() override {
    AgentServer::TearDown();
    if (pt_hHolder >= 0) close(pt_hHolder);
  }
};

TEST_F(AgentServerPortTaken, ATakenQueryPortIsNeitherAnsweredNorAnnounced)
{
  EXPECT_EQ(CountPrinted(CTString(0, "] Server: Couldn't bind GameAgent socket to port %d (", net_iPort + 1).str_String), 1)
    << con_strCapture.str_String;
  EXPECT_EQ(CountPrinted("Server: Bind GameAgent socket."), 0);
  EXPECT_EQ(_socket, -1);

  EXPECT_TRUE(Ask("\\status\\").empty());
  char ach[64];
  EXPECT_EQ(recv(pt_hHolder, ach, sizeof(ach), 0), 8);

  Register(Streaming(), Character("Alpha", 1));
  _pTimer->SetRealTimeTick(300.0f);
  GameAgent_ServerUpdate();
  st_psrv->Stop();
  EXPECT_TRUE(MasterGot().empty());
  // and no line says it was
  EXPECT_EQ(CountPrinted("Send heartbeat"), 0) << con_strCapture.str_String;
}

TEST_F(AgentServerGameAgent, CommandsAndHeartbeats)
{
  EXPECT_EQ(MasterGot(), Datagrams{"q"});
  struct Case {
    std::string strQuery;
    Datagrams astrReply;
    Datagrams astrMaster;
  } aCases[] = {
    {std::string("\x01\x10\x27\x00\x00", 5), {},
     {"0;challenge;10000;players;0;maxplayers;16;level;Arena;gametype;Mode2;version;1.10;product;zelkorvremse"}},
    {"\x02", {"0;players;0;maxplayers;16;level;Arena;gametype;Mode2;version;1.10;gamename;zelkorvremse;"
              "sessionname;Test\\Server"}, {}},
    {"\x03", {"\x01players\x02" "0\x03\x04"}, {}},
    {"\x04", {"\x04" "0"}, {}},
    {"\x05", {}, {}},
    {"s", {}, {}},
  };
  for (const Case &c : aCases) {
    EXPECT_EQ(Ask(c.strQuery), c.astrReply) << INDEX(c.strQuery[0]);
    EXPECT_EQ(MasterGot(), c.astrMaster) << INDEX(c.strQuery[0]);
  }
  // challenges of other addresses than the master's make no heartbeat; those of the master's
  // address (forged or not) one a second at most
  Advance(1.0);
  for (ULONG ul = 0; ul < 5; ul++) {
    nettest::ScriptedPeer peer(0x7F000100 + ul);
    peer.sp_uwTo = UWORD(net_iPort + 1);
    peer.SendRaw({1, UBYTE(ul), 0, 0, 0});
  }
  GameAgent_ServerUpdate();
  EXPECT_TRUE(MasterGot().empty());
  const std::string strChallenge("\x01\x10\x27\x00\x00", 5);
  for (INDEX i = 0; i < 3; i++) EXPECT_TRUE(Ask(strChallenge).empty());
  EXPECT_EQ(MasterGot().size(), 1u);
  Advance(1.0);
  EXPECT_TRUE(Ask(strChallenge).empty());
  EXPECT_EQ(MasterGot().size(), 1u);
  // a joining player is announced by "u"
  Register(Streaming(), Character("Alpha", 1));
  EXPECT_EQ(MasterGot(), Datagrams{"u"});

  GameAgent_ServerEnd();
  EXPECT_EQ(_socket, -1);
  EXPECT_FALSE(_bInitialized);
  GameAgent_ServerEnd();
  GameAgent_ServerStateChanged();
  EXPECT_TRUE(MasterGot().empty());
}

TEST_F(AgentServerGameAgent, IdleAgentAnnouncesNothing)
{
  MasterGot();
  GameAgent_ServerEnd();
  GameAgent_ServerStateChanged();
  _pTimer->SetRealTimeTick(1000.0f);
  GameAgent_ServerUpdate();
  EXPECT_TRUE(MasterGot().empty());
}

// Every answer is one datagram of 1024 bytes at most, whatever the names: the head, the host's
// extras and the tail go whole, and the player entries that fit go in slot order, each whole; one
// that does not fit is left out and the next ones are tried. The host's extras go whole even where
// they alone take more.
TEST_F(AgentServer, AnswersAreOneDatagramWithTheEntriesThatFit)
{
  const std::string strLong(250, 'n');
  const std::vector<std::string> astrSixteen(16, strLong);
  const std::string strExtras = "\\extra\\" + std::string(1100, 'e');
  struct Case {
    const char *strName;
    std::vector<std::string> astrNames;   // of the players in slots 0 and on
    std::string strExtras;
    BOOL bLegacy;
    std::string strQuery;
    std::string strTail;
    std::vector<INDEX> aiKept;            // slots whose entries the answer holds
  } aCases[] = {
    // entries of 280 bytes: three fit beside the tail, two beside the status head as well
    {"long names, players", astrSixteen, "", TRUE, "\\players\\", "\\final\\\\queryid\\332.1", {0, 1, 2}},
    {"long names, status", astrSixteen, "", TRUE, "\\status\\", "\\final\\\\queryid\\333.1", {0, 1}},
    {"long names, GameAgent players", astrSixteen, "", FALSE, "\x03", "\x04", {0, 1, 2}},
    // the longest name a player may have makes an entry longer than any answer
    {"a name too long first", {std::string(1320, 'x'), "Bea", strLong, "Dot"}, "", TRUE, "\\status\\",
     "\\final\\\\queryid\\333.1", {1, 2, 3}},
    {"normal names", {"Ann", "Bea", "Cid", "Dot"}, "\\mod\\x", TRUE, "\\status\\", "\\final\\\\queryid\\333.1", {0, 1, 2, 3}},
    {"normal names, GameAgent players", {"Ann", "Bea", "Cid", "Dot"}, "", FALSE, "\x03", "\x04", {0, 1, 2, 3}},
    {"the host's extras longer than an answer", {"Ann"}, strExtras, TRUE, "\\status\\", "\\final\\\\queryid\\333.1", {}},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strName);
    for (size_t i = 0; i < c.astrNames.size(); i++) AddPlayer(INDEX(i), c.astrNames[i]);
    _strExtras = c.strExtras.c_str();
    ga_bMSLegacy = c.bLegacy;
    // a second apart: each answer is most of the bytes an address gets in a second
    Advance(1.0);
    const Datagrams astr = Ask(c.strQuery);
    ASSERT_EQ(astr.size(), 1u);
    const std::string &str = astr[0];
    EXPECT_TRUE(EndsWith(str, c.strExtras + c.strTail)) << str.substr(0, 200);
    EXPECT_LE(str.size(), c.strExtras.size() > 1024 ? 1024 + c.strExtras.size() : 1024);
    for (size_t i = 0; i < c.astrNames.size(); i++) {
      const INDEX iClient = INDEX(i) + 1;
      const char *strName = c.astrNames[i].c_str();
      const CTString strEntry = c.bLegacy
        ? CTString(0, "\\player_%d\\%s\\frags_%d\\0\\ping_%d\\43", iClient, strName, iClient, iClient)
        : CTString(0, "player_%d\x02%s\x03" "frags_%d\x02" "0\x03ping_%d\x02" "43\x03", iClient, strName, iClient, iClient);
      const BOOL bKept = std::find(c.aiKept.begin(), c.aiKept.end(), INDEX(i)) != c.aiKept.end();
      EXPECT_EQ(str.find(strEntry.str_String) != std::string::npos, bKept) << "slot " << i;
      // nothing of an entry left out, not even its head
      EXPECT_EQ(str.find(CTString(0, c.bLegacy ? "\\player_%d\\" : "player_%d\x02", iClient).str_String) != std::string::npos,
                bKept) << "slot " << i;
    }
    RemovePlayers();
  }
}

TEST_F(AgentServer, PlayerNamesAreSafeInEveryForm)
{
  struct Case {
    const char *strName;
    const char *strLegacy;      // the name in a legacy entry
    const char *strGameAgent;   // and in a GameAgent one
  } aCases[] = {
    {"Plain", "Plain", "Plain"},
    {"Back\\slash", "Back/slash", "Back\\slash"},
    {"Two\nlines", "Two\nlines", "\x11"},
    {"Tab\there\r", "Tab\there\r", "\x11"},
    {"Tab\there", "Tab\there", "\x12"},
    {"Caf\xc3\xa9", "Caf\xc3\xa9", "\x12"},
  };
  for (const Case &c : aCases) {
    AddPlayer(0, c.strName);
    ga_bMSLegacy = 1;
    EXPECT_EQ(Ask("\\players\\"), Datagrams{std::string("\\player_1\\") + c.strLegacy +
                                            "\\frags_1\\0\\ping_1\\43\\final\\\\queryid\\332.1"}) << c.strName;
    ga_bMSLegacy = 0;
    EXPECT_EQ(Ask("\x03"), Datagrams{std::string("\x01players\x02" "1\x03player_1\x02") + c.strGameAgent +
                                     "\x03" "frags_1\x02" "0\x03ping_1\x02" "43\x03\x04"}) << c.strName;
    RemovePlayers();
  }
}

// A slot active without its entity (a character that joined again in another slot) has no
// entry in either form.
TEST_F(AgentServer, ASlotWithoutItsEntityHasNoEntry)
{
  AddPlayer(0, "Gone");
  AddPlayer(1, "Here");
  _pNetwork->nl_psesState->sst_aptTargets[0].AttachEntity(NULL);
  EXPECT_EQ(Ask("\\players\\"), Datagrams{"\\player_2\\Here\\frags_2\\0\\ping_2\\43\\final\\\\queryid\\332.1"});
  ga_bMSLegacy = 0;
  EXPECT_EQ(Ask("\x03"), Datagrams{std::string("\x01players\x02" "2\x03player_2\x02Here\x03" "frags_2\x02" "0\x03"
                                               "ping_2\x02" "43\x03\x04")});
}

TEST_F(AgentServer, EachAddressGetsOneAnswerPer100Milliseconds)
{
  std::vector<UBYTE> aubStatus = {'\\', 's', 't', 'a', 't', 'u', 's', '\\'};
  INDEX ctReplies = 0;
  for (INDEX i = 0; i < 100; i++) {
    as_peerQuerier.SendRaw(aubStatus);
    GameAgent_ServerUpdate();
    ctReplies += INDEX(as_peerQuerier.Receive().size());
    Advance(0.0009);
  }
  EXPECT_EQ(ctReplies, 1);
  Advance(0.02);
  EXPECT_EQ(Ask("\\basic\\").size(), 1u);

  // a challenge's heartbeat counts for its sender
  ga_bMSLegacy = 0;
  as_bLegacy = FALSE;
  MasterGot();
  as_peerQuerier.SendRaw({1, 1, 0, 0, 0});
  GameAgent_ServerUpdate();
  EXPECT_EQ(MasterGot().size(), 1u);
  EXPECT_TRUE(Ask("\x02").empty());
  EXPECT_EQ(Ask("\x02").size(), 1u);
}

// Half the answers for all are kept for addresses that ask now and then: while a few addresses
// ask a hundred times a second each (or one ten thousand times), or seventy ten times a second
// each, a browser that asks once a second gets its answers (all but the first among the seventy,
// whose first few queries count as now and then as well), and so it does among forty addresses
// that ask now and then; each address stays within its ten a second and all within 32.
TEST_F(AgentServer, AddressesAskingFastLeaveAnswersForABrowser)
{
  const std::vector<UBYTE> aubStatus = {'\\', 's', 't', 'a', 't', 'u', 's', '\\'};
  const struct {
    INDEX ctAskers;
    INDEX ctEachTime;       // queries of each asker each time it asks
    INDEX ctSteps;          // of 10 ms from one time to the next
    INDEX ctBrowserMissed;  // of the browser's fifteen queries, those that may go unanswered
    BOOL bEachAnswered;     // every asker gets answers too
  } aCases[] = {{4, 1, 1, 0, TRUE}, {8, 1, 1, 0, TRUE}, {1, 100, 1, 0, TRUE}, {40, 1, 200, 0, TRUE},
                {70, 1, 10, 1, FALSE}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::to_string(c.ctAskers) + " addresses, " + std::to_string(c.ctEachTime) + " each " +
                 std::to_string(c.ctSteps * 10) + " ms");
    Defence_Forget();
    // 127.0.1.1 and on, each socket bound to an address of its own; the browser the last
    std::vector<std::unique_ptr<nettest::ScriptedPeer>> appeer;
    for (INDEX i = 0; i <= c.ctAskers; i++) {
      appeer.emplace_back(new nettest::ScriptedPeer(0x7F000101 + ULONG(i)));
      ASSERT_GE(appeer.back()->sp_hSocket, 0) << i;
      appeer.back()->sp_uwTo = UWORD(net_iPort + 1);
    }
    nettest::ScriptedPeer &peerBrowser = *appeer.back();
    std::vector<INDEX> actAnswers(appeer.size(), 0);
    const INDEX ctSeconds = 15;
    for (INDEX iStep = 0; iStep < ctSeconds * 100; iStep++) {
      // the askers spread over their interval
      for (INDEX i = 0; i < c.ctAskers; i++) {
        if ((iStep + i * c.ctSteps / c.ctAskers) % c.ctSteps != 0) continue;
        for (INDEX iQuery = 0; iQuery < c.ctEachTime; iQuery++) appeer[i]->SendRaw(aubStatus);
      }
      // the browser asks once a second, at another moment of the server's second each time
      if (iStep % 100 == (17 + 61 * (iStep / 100)) % 100) peerBrowser.SendRaw(aubStatus);
      GameAgent_ServerUpdate();
      for (size_t i = 0; i < appeer.size(); i++) actAnswers[i] += INDEX(appeer[i]->Receive().size());
      Advance(0.01);
    }
    EXPECT_GE(actAnswers.back(), ctSeconds - c.ctBrowserMissed);
    INDEX ctAll = 0;
    for (INDEX i = 0; i < c.ctAskers; i++) {
      if (c.bEachAnswered) EXPECT_GT(actAnswers[i], 0) << i;
      EXPECT_LE(actAnswers[i], 10 * ctSeconds) << i;
      ctAll += actAnswers[i];
    }
    EXPECT_GT(ctAll, 0);
    EXPECT_LE(ctAll + actAnswers.back(), 32 * (ctSeconds + 1));
  }
}

// Queries of control bytes, each shown in the log as four characters: a query's line shows its
// first 64 bytes and an ellipsis, whatever its length, and the lines about queries stay within
// the bytes of the log each address may fill (1 kB at once, then 32 a second) and all addresses
// together (8 kB, then 1 kB a second), whether one address floods the port with short queries or
// with 2 kB ones, or a dozen or forty addresses do. The status queries among them are still
// answered once each 100 ms an address, and afterwards another address is answered and printed.
TEST_F(AgentServer, QueryLinesAreBoundedInBytes)
{
  // an address's tag, then control bytes up to the length; "\status\" first makes it a status query
  auto Query = [](INDEX iAddress, bool bStatus, size_t ctBytes) {
    std::string str = std::string(bStatus ? "\\status\\" : "") + "#" + std::to_string(100 + iAddress);
    for (size_t i = str.size(); i < ctBytes; i++) str += char(1 + i % 31);
    return std::vector<UBYTE>(str.begin(), str.end());
  };
  const struct {
    const char *strName;
    INDEX ctAddresses;
    bool bStatus;
    size_t ctBytes;         // of each query
    INDEX ctEachSecond;     // queries of each address a second
    INDEX ctSeconds;
    INDEX ctAnswers;        // to each address; -1 not counted
  } aCases[] = {
    {"one address, short status queries", 1, true, 16, 4000, 20, 200},
    {"one address, 2 kB status queries", 1, true, 2048, 1, 60, 60},
    {"a dozen addresses, 2 kB queries", 12, false, 2048, 10, 30, 0},
    {"forty addresses, 2 kB status queries", 40, true, 2048, 10, 30, -1},
  };
  // the time stamp, the words, 64 bytes of control bytes and the ellipsis
  const size_t ctLongestLine = 21 + 18 + 64 * 4 + 3 + 1;
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strName);
    Defence_Forget();
    std::vector<std::unique_ptr<nettest::ScriptedPeer>> appeer;
    for (INDEX i = 0; i < c.ctAddresses; i++) {
      appeer.emplace_back(new nettest::ScriptedPeer(0x7F000201 + ULONG(i)));
      ASSERT_GE(appeer.back()->sp_hSocket, 0) << i;
      appeer.back()->sp_uwTo = UWORD(net_iPort + 1);
    }
    std::vector<INDEX> actAnswers(appeer.size(), 0);
    nettest::CaptureConsole();
    // steps of 0.25 ms for 4000 queries a second, else of 10 ms
    const INDEX ctStepsASecond = c.ctEachSecond > 100 ? 4000 : 100;
    for (INDEX iStep = 0; iStep < c.ctSeconds * ctStepsASecond; iStep++) {
      for (INDEX i = 0; i < c.ctAddresses; i++) {
        if ((iStep + i) % (ctStepsASecond / c.ctEachSecond) == 0) appeer[i]->SendRaw(Query(i, c.bStatus, c.ctBytes));
      }
      GameAgent_ServerUpdate();
      for (INDEX i = 0; i < c.ctAddresses; i++) actAnswers[i] += INDEX(appeer[i]->Receive().size());
      Advance(1.0 / ctStepsASecond);
    }

    // the log's lines by the address whose query they tell of: a query's line names its tag, and
    // the line after it, if any, tells what became of that query
    std::map<std::string, size_t> mapBytes;
    size_t ctAllBytes = 0, ctQueryLines = 0, ctSummaries = 0, ctLongest = 0, ctWithoutEllipsis = 0;
    std::string strTag, strStray;
    std::istringstream issLog(con_strCapture.str_String);
    for (std::string strLine; std::getline(issLog, strLine);) {
      if (strLine.find(" more queries from ") != std::string::npos) {
        ctSummaries++;
        continue;
      }
      const size_t iTag = strLine.find('#');
      if (strLine.find("] GameAgent query: ") != std::string::npos && iTag != std::string::npos) {
        ctQueryLines++;
        ctLongest = std::max(ctLongest, strLine.size() + 1);
        ctWithoutEllipsis += !EndsWith(strLine, "\xE2\x80\xA6");
        strTag = strLine.substr(iTag, 4);
      } else if (strLine.find("] GameAgent_ServerUpdate: Unknown query server response!") == std::string::npos
              || strTag.empty()) {
        strStray = strLine;
      }
      mapBytes[strTag] += strLine.size() + 1;
      ctAllBytes += strLine.size() + 1;
    }
    EXPECT_EQ(strStray, "");
    EXPECT_GT(ctQueryLines, 0u);
    EXPECT_LE(ctLongest, ctLongestLine);
    EXPECT_EQ(ctWithoutEllipsis, c.ctBytes > 64 ? 0u : ctQueryLines);
    for (const auto &pr : mapBytes) {
      EXPECT_LE(pr.second, 1024u + 32u * c.ctSeconds) << pr.first;
    }
    EXPECT_LE(ctAllBytes, 8192u + 1024u * c.ctSeconds);
    // the lines held back are told of, in a line before a line printed
    EXPECT_GT(ctSummaries, 0u);
    EXPECT_LE(ctSummaries, ctQueryLines);
    for (INDEX i = 0; i < c.ctAddresses; i++) {
      if (c.ctAnswers >= 0) EXPECT_EQ(actAnswers[i], c.ctAnswers) << i;
      EXPECT_LE(actAnswers[i], 10 * c.ctSeconds) << i;
    }

    // an address that has not asked is answered and printed
    Advance(1.0);
    nettest::ScriptedPeer peerOther(0x7F000002);
    peerOther.sp_uwTo = UWORD(net_iPort + 1);
    peerOther.SendRaw(Query(99, true, 16));
    GameAgent_ServerUpdate();
    EXPECT_EQ(peerOther.Receive().size(), 1u);
    EXPECT_EQ(CountPrinted("] GameAgent query: \\status\\#199\\x0D\\x0E\\x0F\\x10\n"), 1);
  }
}

// Long names make a status reply of a kilobyte for a query of eight bytes: the replies are
// bounded in bytes as well as in answers, 8 kB a second for one address and 64 kB a second for
// all addresses together (each with a second's worth at once, and one reply's debt).
TEST_F(AgentServer, RepliesAreBoundedInBytes)
{
  for (INDEX i = 0; i < 16; i++) {
    AddPlayer(i, std::string(250, char('a' + i)));
  }
  const std::vector<UBYTE> aubStatus = {'\\', 's', 't', 'a', 't', 'u', 's', '\\'};
  size_t ctReply = 0;
  for (const std::string &str : Ask("\\status\\")) ctReply += str.size();
  ASSERT_GT(ctReply, 900u);

  // one address, ten queries a second for ten seconds
  Advance(1.0);
  size_t ctBytes = 0;
  for (INDEX i = 0; i < 100; i++) {
    for (const std::string &str : Ask("\\status\\")) ctBytes += str.size();
  }
  EXPECT_LE(ctBytes, 11 * 8192 + ctReply);
  EXPECT_GE(ctBytes, 9 * 8192 - ctReply);

  // forty addresses, each ten queries a second for two seconds
  Advance(1.0);
  std::vector<std::unique_ptr<nettest::ScriptedPeer>> appeer;
  for (ULONG ul = 0; ul < 40; ul++) {
    appeer.emplace_back(new nettest::ScriptedPeer(0x7F00000A + ul));
    appeer.back()->sp_uwTo = UWORD(net_iPort + 1);
  }
  ctBytes = 0;
  for (INDEX iPass = 0; iPass < 20; iPass++) {
    for (auto &ppeer : appeer) ppeer->SendRaw(aubStatus);
    GameAgent_ServerUpdate();
    for (auto &ppeer : appeer) {
      for (const auto &aub : ppeer->Receive()) ctBytes += aub.size();
    }
    Advance(0.1);
  }
  EXPECT_LE(ctBytes, 3 * 65536 + ctReply);
}

// The figures of the largest replies: 16 players with names of 32 characters, as bytes out for
// each byte of the query.
TEST_F(AgentServer, LargestRepliesWith16Players)
{
  _strSessionName = std::string(64, 's').c_str();
  for (INDEX i = 0; i < 16; i++) {
    AddPlayer(i, std::string(32, char('a' + i)));
  }
  const struct { BOOL bLegacy; std::string strQuery; } aQueries[] = {
    {TRUE, "\\status\\"}, {TRUE, "\\info\\"}, {TRUE, "\\basic\\"}, {TRUE, "\\players\\"}, {TRUE, "\\rules\\"},
    {FALSE, "\x02"}, {FALSE, "\x03"}, {FALSE, "\x04"},
  };
  for (const auto &q : aQueries) {
    ga_bMSLegacy = q.bLegacy;
    Advance(1.0);
    size_t ctOut = 0;
    for (const std::string &str : Ask(q.strQuery)) ctOut += str.size();
    EXPECT_GT(ctOut, 0u);
    EXPECT_LE(ctOut, 4096u + 64);
    std::cout << "reply to " << (q.bLegacy ? q.strQuery : "0x0" + std::to_string(INDEX(q.strQuery[0]))) << ": "
              << ctOut << " bytes, " << double(ctOut) / q.strQuery.size() << " per byte in\n";
  }
}

}  // namespace gameagenttests
