// The server on a real UDP socket of 127.0.0.1 with scripted clients under the fake clock:
// admission through every check, the state sent to joining clients, departures, each client
// message, the game stream within each client's rate, ticks and stopping.

#include "ServerTestSupport.h"

#include <Engine/Network/Compression.h>
#include <Engine/Network/PlayerBuffer.h>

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

TEST_F(ServerAdmission, SecondRemoteClientBeyondTheLimitIsRefused)
{
  net_iMaxClients = 2;
  ScriptedClient &sc1 = Connected();
  ScriptedClient &sc2 = Connected();
  EXPECT_EQ(sc1.Disconnection(), "");
  EXPECT_EQ(sc2.Disconnection(), "Server full!");
  EXPECT_EQ(SocketsInUse(*st_psrv), 1);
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
