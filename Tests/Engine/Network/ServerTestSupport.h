#pragma once
// The server's tests: the server running on a free port of 127.0.0.1 under the fake clock,
// inside a network library whose session is set up by hand, and scripted clients: scripted
// peers admitted by the transport's hand-shake that speak the byte forms of the server's
// protocol themselves (never the engine's client code), from the connect request to leaving.

#include "NetworkTestSupport.h"
#include "../Base/StreamTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/SessionState.h>

#include <memory>
#include <string>
#include <vector>

namespace servertest {

const ULONG GATV = 0x56544147;

// What a client offers when it connects.
struct ConnectOffer {
  ULONG ulMagic = GATV;
  INDEX iBuild = 10000;
  INDEX iGame = 10;
  std::string strMod = "";
  std::string strPassword = "";
  INDEX ctPlayers = 1;
  INDEX ctActions = 2;
  INDEX iMaxRate = 4000;
  INDEX iMinRate = 1000;
};

inline CNetworkMessage ConnectRequest(const ConnectOffer &o)
{
  CNetworkMessage nm(MSG_REQ_CONNECTREMOTESESSIONSTATE);
  nm << o.ulMagic;
  if (o.ulMagic == GATV) {
    nm << o.iBuild << o.iGame;
  }
  nm << CTString(o.strMod.c_str()) << CTString(o.strPassword.c_str()) << o.ctPlayers;
  nm << o.ctActions << o.iMaxRate << o.iMinRate;
  return nm;
}

// A character with a GUID of its own: the first byte is the seed.
inline CPlayerCharacter Character(const char *strName, UBYTE ubGUID)
{
  CPlayerCharacter pc;
  pc.pc_strName = strName;
  memset(pc.pc_aubGUID, 0, sizeof(pc.pc_aubGUID));
  pc.pc_aubGUID[0] = ubGUID;
  return pc;
}

class ScriptedClient {
public:
  nettest::ScriptedPeer sc_peer;
  INDEX sc_iSlot = -1;                           // the server's slot for it
  BOOL sc_bAcknowledges = TRUE;                  // it takes in what comes, and acknowledges it
  std::vector<std::vector<UBYTE>> sc_aaubReliable;   // reliable messages received, in order
  std::vector<std::vector<UBYTE>> sc_aaubUnreliable; // unreliable ones

  // From a loopback address of its own.
  explicit ScriptedClient(ULONG ulHost = nettest::LOOPBACK) : sc_peer(ulHost) {}
  // Through the hand-shake of the transport; it has a slot once the server has decided its
  // session request (FindSlot).
  void Admit(void) {
    nettest::AdmitPeer(sc_peer);
    sc_iSlot = -1;
  }
  void Send(const CNetworkMessage &nm, BOOL bReliable = TRUE) {
    sc_peer.sp_ci.Send(nm.nm_pBuffer, nm.nm_slUsed, bReliable);
    sc_peer.Pump(sc_bAcknowledges);
  }
  // The slot the server filed it under, once it has one.
  void FindSlot(void) {
    for (INDEX i = 1; i < SERVER_CLIENTS; i++) {
      const CAddress &adr = cm_aciClients[i].ci_adrAddress;
      if (cm_aciClients[i].ci_bUsed && adr.adr_uwID == sc_peer.sp_ci.ci_adrAddress.adr_uwID
       && adr.adr_uwPort == sc_peer.sp_uwPort) {
        sc_iSlot = i;
      }
    }
  }
  // One pass of its transport: what arrived is kept, in order.
  void Pump(void) {
    FindSlot();
    sc_peer.Pump(sc_bAcknowledges);
    std::vector<UBYTE> aub(200000);
    SLONG slSize = SLONG(aub.size());
    while (sc_peer.sp_ci.Receive(aub.data(), slSize, TRUE)) {
      sc_aaubReliable.emplace_back(aub.begin(), aub.begin() + slSize);
      slSize = SLONG(aub.size());
    }
    slSize = SLONG(aub.size());
    while (sc_peer.sp_ci.Receive(aub.data(), slSize, FALSE)) {
      sc_aaubUnreliable.emplace_back(aub.begin(), aub.begin() + slSize);
      slSize = SLONG(aub.size());
    }
  }
  // Unreliable messages of a type received so far.
  std::vector<std::vector<UBYTE>> Unreliable(UBYTE ubType) const {
    std::vector<std::vector<UBYTE>> aaub;
    for (const auto &aub : sc_aaubUnreliable) {
      if (!aub.empty() && (aub[0] & 0x3F) == ubType) aaub.push_back(aub);
    }
    return aaub;
  }
  // The reason of the last order to disconnect, in either form; "" when none came.
  std::string Disconnection(void) const {
    for (auto it = sc_aaubReliable.rbegin(); it != sc_aaubReliable.rend(); ++it) {
      const std::vector<UBYTE> &aub = *it;
      // the stream form: INDEX 3, the length, the characters
      if (aub.size() >= 8 && ReadLE32(aub.data()) == MSG_INF_DISCONNECTED && ReadLE32(aub.data() + 4) == aub.size() - 8) {
        return std::string((const char *)aub.data() + 8, aub.size() - 8);
      }
      if (aub.size() >= 1 && aub[0] == MSG_INF_DISCONNECTED) {
        return std::string((const char *)aub.data() + 1, strnlen((const char *)aub.data() + 1, aub.size() - 1));
      }
    }
    return "";
  }
  // The last reliable stream whose leading INDEX is the type, as a memory stream after it.
  BOOL LastStream(INDEX iType, CTMemoryStream &strm) const {
    for (auto it = sc_aaubReliable.rbegin(); it != sc_aaubReliable.rend(); ++it) {
      if (it->size() >= 4 && INDEX(ReadLE32(it->data())) == iType) {
        strm.Write_t(it->data() + 4, SLONG(it->size() - 4));
        strm.SetPos_t(0);
        return TRUE;
      }
    }
    return FALSE;
  }
};

// The server of _pNetwork running on a free port, its own session not connected; passes of the
// server and of every scripted client on the fake clock.
class ServerTest : public nettest::SocketTest {
protected:
  CServer *st_psrv = NULL;
  std::vector<std::unique_ptr<ScriptedClient>> st_apsc;

  void SetUp() override {
    nettest::SocketTest::SetUp();
    // the entity tests' helpers turn streams on through this one: a second would leak the first
    streamtest::EnableStreamsOnce();
    _pShell = new CShell;
    _pShell->Initialize();
    // the master-server agent reads the game's port through the shell, where the host declares
    // it: undeclared, it reads -666, and every test server's agent would take the same query port
    _pShell->DeclareSymbol("INDEX net_iPort;", &net_iPort);
    _pNetwork = new CNetworkLibrary;
    _pNetwork->nl_psesState->sst_ctMaxPlayers = 16;
    _pNetwork->nl_bServing = TRUE;
    st_psrv = _pNetwork->nl_psrvServer;
    ResetSettings();
    // wrong passwords counted by an earlier server of the process count for nobody here
    Defence_Forget();
    net_iPort = nettest::FreeServerPort();
    _cmiComm.PrepareForUse_t(TRUE, FALSE);
    BeforeStart();
    st_psrv->Start_t();
  }
  // What a test sets up before the server starts.
  virtual void BeforeStart(void) {}
  void TearDown() override {
    st_apsc.clear();
    if (st_psrv->srv_bRunning) {
      st_psrv->Stop();
    }
    delete _pNetwork;
    _pNetwork = NULL;
    delete _pShell;
    _pShell = NULL;
    ResetSettings();
    nettest::SocketTest::TearDown();
  }
  static void ResetSettings(void) {
    ser_strIPMask = "";
    ser_strNameMask = "";
    ser_bInverseBanning = 0;
    ser_strMOTD = "";
    ser_iMaxAllowedBPS = 8000;
    ser_tmKeepAlive = 0.1f;
    ser_tmPingUpdate = 1.0f;
    ser_iRememberBehind = 3000;
    ser_iSyncCheckBuffer = 60;
    ser_bClientsMayPause = 1;
    ser_bWaitFirstPlayer = 0;
    ser_bReportSyncOK = 0;
    ser_bReportSyncBad = 1;
    ser_bReportSyncLate = 0;
    ser_bReportSyncEarly = 0;
    ser_iKickOnSyncBad = 10;
    ser_bKickOnSyncLate = 0;
    ser_bPauseOnSyncBad = 0;
    net_iMaxClients = 0;
    net_iVIPReserve = 0;
    net_iMaxObservers = 16;
    net_strVIPPassword = "";
    net_strConnectPassword = "";
    net_strObserverPassword = "";
    net_strAdminPassword = "";
    net_tmDisconnectTimeout = 300.0f;
    net_tmConnectionTimeout = 30.0f;
    cli_bPredictIfServer = 0;
    _strModName = "";
    _strModURL = "";
  }

  ScriptedClient &NewClient(ULONG ulHost = nettest::LOOPBACK) {
    st_apsc.emplace_back(new ScriptedClient(ulHost));
    ScriptedClient &sc = *st_apsc.back();
    sc.Admit();
    return sc;
  }
  // One exchange: the clients' output reaches the server, which handles it (or makes a whole
  // pass), and its answers reach the clients.
  void Pass(BOOL bWholePass = FALSE) {
    Advance(0.05);
    for (auto &psc : st_apsc) psc->sc_peer.Pump(psc->sc_bAcknowledges);
    _cmiComm.Server_Update();
    if (bWholePass) {
      st_psrv->ServerLoop();
    } else {
      st_psrv->HandleAll();
    }
    _cmiComm.Server_Update();
    for (auto &psc : st_apsc) psc->Pump();
  }
  void Passes(INDEX ct, BOOL bWholePass = FALSE) {
    for (INDEX i = 0; i < ct; i++) Pass(bWholePass);
  }
  // A whole pass in which the server makes its tick, its own session keeping up with real time.
  void TickingPass(void) {
    CSessionState &ses = *_pNetwork->nl_psesState;
    ses.sst_bKeepingUp = TRUE;
    ses.sst_fRealTimeFactor = 1.0f;
    ses.sst_tmLastRealTick = _pTimer->GetRealTimeTick() + 0.05f;
    Pass(TRUE);
  }
  // Exchanges until the client has a new reliable message (at most 2 s: the transport spaces
  // a client's packets to its rate).
  void UntilReliable(ScriptedClient &sc) {
    const size_t ctBefore = sc.sc_aaubReliable.size();
    for (INDEX i = 0; i < 40 && sc.sc_aaubReliable.size() == ctBefore; i++) {
      Pass();
    }
  }
  // A client through the file check, so that it gets the game stream.
  ScriptedClient &Streaming(INDEX ctPlayers = 1, ULONG ulHost = nettest::LOOPBACK) {
    ConnectOffer o;
    o.ctPlayers = ctPlayers;
    ScriptedClient &sc = Connected(o, ulHost);
    CNetworkMessage nm(MSG_INF_FILECRC);
    nm << _pNetwork->nl_ulFilesCRC << st_psrv->srv_iSequence;
    sc.Send(nm);
    Passes(2);
    return sc;
  }
  // Registers a player of the client; the slot the server gave it, or -1.
  INDEX Register(ScriptedClient &sc, const CPlayerCharacter &pc) {
    CNetworkMessage nm(MSG_REQ_CONNECTPLAYER);
    nm << pc;
    sc.Send(nm);
    const size_t ctBefore = sc.sc_aaubReliable.size();
    UntilReliable(sc);
    if (sc.sc_aaubReliable.size() == ctBefore) {
      return -1;
    }
    const std::vector<UBYTE> &aub = sc.sc_aaubReliable.back();
    if (aub.size() == 5 && aub[0] == MSG_REP_CONNECTPLAYER) {
      return INDEX(ReadLE32(aub.data() + 1));
    }
    return -1;
  }
  // The newest block of socket 0's stream: the last one the server made.
  CNetworkStreamBlock *NewestBlock(void) {
    CNetworkStreamBlock *pnsb = NULL;
    st_psrv->srv_aSockets[0].sso_nsPending.GetBlockBySequence(st_psrv->srv_iSequence, pnsb);
    return pnsb;
  }
  // A client that asked to connect with the offer, after one exchange, answered or not.
  ScriptedClient &Asking(const ConnectOffer &o = ConnectOffer(), ULONG ulHost = nettest::LOOPBACK) {
    ScriptedClient &sc = NewClient(ulHost);
    sc.Send(ConnectRequest(o));
    Pass();
    return sc;
  }
  // A client that asked to connect with the offer, once answered.
  ScriptedClient &Connected(const ConnectOffer &o = ConnectOffer(), ULONG ulHost = nettest::LOOPBACK) {
    ScriptedClient &sc = NewClient(ulHost);
    sc.Send(ConnectRequest(o));
    UntilReliable(sc);
    return sc;
  }
};

}  // namespace servertest
