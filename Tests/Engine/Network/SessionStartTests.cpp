// Starting the session state: joining a scripted server over a real UDP socket on the fake
// clock (the connect request's bytes, slow and missing replies, refusals), and registering
// with this machine's own server again after a stop.

#include "ServerTestSupport.h"
#include "../Entities/EntityTestSupport.h"

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/ClientInterface.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Compression.h>
#include <Engine/Network/Diff.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/Packet.h>
#include <Engine/Sound/SoundLibrary.h>

#include <functional>

#include <unistd.h>

// This file's names, apart from those of the files compiled with it.
namespace sessionstarttests {

using namespace nettest;

namespace {

// A server the test scripts: it admits the client's hand-shake, collects what the client
// sends reliably and sends reliable streams from the sleeps of the client's waits.
class ScriptedServer {
public:
  ScriptedPeer ss_peer;
  BOOL ss_bConnected = FALSE;
  std::vector<std::vector<UBYTE>> ss_aaubReliable;              // the client's messages
  std::function<void(const std::vector<UBYTE> &)> ss_fnOnMessage; // the script's answer to each
  BOOL ss_bHoldOutput = FALSE;                                  // send nothing of the output yet

  void SendStream(CTMemoryStream &strm) {
    strm.SetPos_t(0);
    std::vector<UBYTE> aub(strm.GetStreamSize());
    strm.Read_t(aub.data(), SLONG(aub.size()));
    ss_peer.sp_ci.Send(aub.data(), SLONG(aub.size()), TRUE);
  }
  // Packets of the output sent at most this many, in order.
  void SendOutput(INDEX ctMax) {
    ss_peer.sp_ci.UpdateOutputBuffers();
    for (INDEX i = 0; i < ctMax && !ss_peer.sp_ci.ci_pbOutputBuffer.IsEmpty(); i++) {
      CPacket *ppkt = ss_peer.sp_ci.ci_pbOutputBuffer.GetFirstPacket();
      ss_peer.SendRaw(std::vector<UBYTE>(ppkt->pkt_aubData, ppkt->pkt_aubData + ppkt->pkt_slSize));
      delete ppkt;
    }
  }
  void Pump(void) {
    for (const std::vector<UBYTE> &aub : ss_peer.Receive()) {
      if (aub[0] == 0x17) {
        // the hand-shake: acknowledged and answered with the client id 0x1231
        ss_peer.sp_uwTo = ClientPort();
        ss_peer.SendRaw(Datagram(PKT_ACKNOWLEDGE, 0, BROADCAST_CLIENT_ID, {aub[1], aub[2], aub[3], aub[4]}));
        ss_peer.SendRaw(Datagram(0x27, 0, BROADCAST_CLIENT_ID, {0x31, 0x12}));
        if (!ss_bConnected) ss_peer.Connect(0x1231);
        ss_bConnected = TRUE;
        continue;
      }
      if (!ss_bConnected || aub.size() <= MAX_HEADER_SIZE) continue;
      CPacket *ppkt = new CPacket;
      ppkt->WriteToPacketRaw(aub.data(), SLONG(aub.size()));
      ppkt->pkt_adrAddress.adr_ulAddress = LOOPBACK;
      ppkt->pkt_adrAddress.adr_uwPort = ss_peer.sp_uwTo;
      ss_peer.sp_ci.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
    }
    if (!ss_bConnected) return;
    ss_peer.sp_ci.UpdateInputBuffers();
    std::vector<UBYTE> aub(4096);
    SLONG slSize = SLONG(aub.size());
    while (ss_peer.sp_ci.Receive(aub.data(), slSize, TRUE)) {
      const std::vector<UBYTE> aubMessage(aub.begin(), aub.begin() + slSize);
      ss_aaubReliable.push_back(aubMessage);
      if (ss_fnOnMessage) ss_fnOnMessage(aubMessage);
      slSize = SLONG(aub.size());
    }
    if (!ss_bHoldOutput) SendOutput(1000);
  }
  static UWORD ClientPort(void) {
    ULONG ulHost, ulPort;
    _cmiComm.GetLocalAddress_t(ulHost, ulPort);
    return UWORD(ulPort);
  }
  BOOL Received(UBYTE ubType) const {
    for (const auto &aub : ss_aaubReliable) if (!aub.empty() && (aub[0] & 0x3F) == ubType) return TRUE;
    return FALSE;
  }
};

class SessionStart : public servertest::ServerTest {
protected:
  ScriptedServer *ss_pss = NULL;

  void SetUp() override {
    servertest::ServerTest::SetUp();
    _bRunNetUpdates = FALSE;
  }
  void TearDown() override {
    OnSleep() = nullptr;
    delete ss_pss;
    ss_pss = NULL;
    servertest::ServerTest::TearDown();
  }
  // This machine a client of a scripted server, whose pass runs at every sleep.
  ScriptedServer &BecomeClientOfScript(void) {
    st_psrv->Stop();
    _cmiComm.Unprepare();
    _pNetwork->nl_bServing = FALSE;
    ss_pss = new ScriptedServer;
    net_iPort = ss_pss->ss_peer.sp_uwPort;
    _cmiComm.PrepareForUse_t(TRUE, TRUE);
    _pNetwork->nl_strJoinAddress = "127.0.0.1";
    OnSleep() = [this]() { ss_pss->Pump(); };
    return *ss_pss;
  }
  // The client side opened toward the script, a connection request sent and its reply waited
  // for; fnBeforeWait runs before the wait. The error, "" when the reply came.
  std::string AwaitReply(CTMemoryStream &strm, const std::function<void(void)> &fnBeforeWait = nullptr) {
    try {
      _cmiComm.Client_Init_t(CTString("127.0.0.1"));
      CNetworkMessage nmConnect(MSG_REQ_CONNECTREMOTESESSIONSTATE);
      _pNetwork->SendToServerReliable(nmConnect);
      if (fnBeforeWait) fnBeforeWait();
      _pNetwork->nl_psesState->WaitStream_t(strm, "reply", MSG_REP_CONNECTREMOTESESSIONSTATE);
    } catch (char *str) {
      return str;
    }
    return "";
  }
  // The end of a scripted server: this machine's client side closed and unprepared.
  void EndScript(void) {
    OnSleep() = nullptr;
    _cmiComm.Client_Close();
    delete ss_pss;
    ss_pss = NULL;
    _cmiComm.Unprepare();
  }
  // The error of a start, "" when it succeeded, and the fake seconds it took.
  std::string Start(INDEX ctPlayers, DOUBLE *pdSeconds = NULL) {
    const SQUAD llStart = FakeCounter();
    std::string strError;
    try {
      _pNetwork->nl_psesState->Start_t(ctPlayers);
    } catch (char *str) {
      strError = str;
    }
    if (pdSeconds != NULL) *pdSeconds = DOUBLE(FakeCounter() - llStart) / 1000000.0;
    return strError;
  }
};

// A stream message of a type with a string, as the server writes its orders to disconnect.
static void DisconnectStream(CTMemoryStream &strm, const char *strReason)
{
  strm << INDEX(MSG_INF_DISCONNECTED) << CTString(strReason);
}

TEST_F(SessionStart, TheConnectRequestCarriesVersionsEmptyModAndPasswordThePlayersAndTheLimits)
{
  ScriptedServer &ss = BecomeClientOfScript();
  cli_iBufferActions = 1;
  cli_iMaxBPS = 4000;
  cli_iMinBPS = 100;
  net_tmConnectionTimeout = 1.0f;
  EXPECT_EQ(Start(1), "Timeout while waiting for reply");
  ASSERT_TRUE(ss.Received(MSG_REQ_CONNECTREMOTESESSIONSTATE));
  const std::vector<UBYTE> aubExpected = {
    0x07, 0x47, 0x41, 0x54, 0x56, 0x10, 0x27, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA0, 0x0F, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00};
  EXPECT_EQ(ss.ss_aaubReliable[0], aubExpected);
  // a failed start leaves the client side closed and the waits' flag down
  EXPECT_FALSE(_cmiComm.cci_bClientInitialized);
  EXPECT_FALSE(_bRunNetUpdates);
}

// A time-out of 0 fails every wait at once, without waiting a pass.
TEST_F(SessionStart, NoTimeOutFailsEachWaitAtOnce)
{
  net_tmConnectionTimeout = 0.0f;
  DOUBLE dSeconds = -1;
  EXPECT_EQ(Start(-1, &dSeconds), "Timeout while waiting for server session registration");
  EXPECT_LE(dSeconds, 0.5);   // the closing client side's drain only, not a wait of 50 ms passes

  BecomeClientOfScript();
  EXPECT_EQ(Start(1), "Timeout while waiting for reply");
  EXPECT_TRUE(_cmiComm.cci_bClientInitialized == FALSE);
  for (const char *strName : {"data", "CRC"}) {
    CTMemoryStream strm;
    std::string strError;
    try {
      _pNetwork->nl_psesState->WaitStream_t(strm, strName, MSG_REP_STATEDELTA);
    } catch (char *str) {
      strError = str;
    }
    EXPECT_EQ(strError, std::string("Timeout while waiting for ") + strName);
  }
}

// Any time-out above 0 gives a wait its first pass, one below a millisecond too, and one beyond
// 2^31 milliseconds waits: a reply that is there at the first pass is taken.
TEST_F(SessionStart, TimeOutsBelowAMillisecondOrBeyondTheMillisecondCountWait)
{
  for (FLOAT tmTimeout : {0.0005f, 3e6f}) {
    ScriptedServer &ss = BecomeClientOfScript();
    CTMemoryStream strmReply;
    strmReply << INDEX(MSG_REP_CONNECTREMOTESESSIONSTATE);
    ss.ss_fnOnMessage = [&](const std::vector<UBYTE> &aub) {
      if ((aub[0] & 0x3F) == MSG_REQ_CONNECTREMOTESESSIONSTATE) {
        ss.SendStream(strmReply);
      }
    };
    CTMemoryStream strm;
    EXPECT_EQ(AwaitReply(strm, [&] {
      // the reply is on its way before the wait begins
      Advance(0.01);
      _cmiComm.Client_Update();
      ss.Pump();
      net_tmConnectionTimeout = tmTimeout;
    }), "") << tmTimeout;
    EndScript();
  }
}

// On request the default state goes to a file, made anew before the first wait: a join that
// fails there leaves no old one.
TEST_F(SessionStart, TheDefaultStatesFileIsMadeBeforeTheFirstWait)
{
  const std::string strFile = streamtest::InstallDir() + "Temp/DefaultState.bin";
  streamtest::MakeDirs(streamtest::InstallDir() + "Temp");
  streamtest::WriteFile(strFile, "an old state");
  BecomeClientOfScript();
  net_tmConnectionTimeout = 0.0f;
  net_bDumpConnectionInfo = 1;
  EXPECT_EQ(Start(1), "Timeout while waiting for reply");
  net_bDumpConnectionInfo = 0;
  EXPECT_EQ(access(strFile.c_str(), F_OK), 0);
  EXPECT_EQ(streamtest::ReadFile(strFile), "");
}

// Only time without new bytes counts: a reply trickling in over 40 s with a 30 s time-out
// arrives; one with a gap of more than 30 s does not.
TEST_F(SessionStart, ASlowReplyArrivesWhileItsBytesKeepComing)
{
  struct Case { DOUBLE dGap; const char *strError; };
  const Case acases[] = {{10.0, ""}, {31.0, "Timeout while waiting for reply"}};
  for (const Case &c : acases) {
    ScriptedServer &ss = BecomeClientOfScript();
    net_tmConnectionTimeout = 30.0f;
    CTMemoryStream strmReply;
    strmReply << INDEX(MSG_REP_CONNECTREMOTESESSIONSTATE);
    std::vector<UBYTE> aubFill(4 * MAX_PACKET_SIZE, 0x5A);
    strmReply.Write_t(aubFill.data(), SLONG(aubFill.size()));
    SQUAD llLastPiece = 0;
    ss.ss_bHoldOutput = TRUE;
    ss.ss_fnOnMessage = [&](const std::vector<UBYTE> &aub) {
      if ((aub[0] & 0x3F) == MSG_REQ_CONNECTREMOTESESSIONSTATE) {
        ss.SendStream(strmReply);
        llLastPiece = FakeCounter();
      }
    };
    OnSleep() = [&]() {
      ss.Pump();
      if (llLastPiece != 0 && FakeCounter() - llLastPiece >= SQUAD(c.dGap * 1000000)) {
        ss.SendOutput(1);
        llLastPiece = FakeCounter();
      }
    };
    const SQUAD llStart = FakeCounter();
    CTMemoryStream strm;
    const std::string strError = AwaitReply(strm);
    EXPECT_EQ(strError, c.strError) << c.dGap;
    if (strError == "") {
      EXPECT_GE(FakeCounter() - llStart, SQUAD(40 * 1000000));
      EXPECT_EQ(strm.GetStreamSize(), strmReply.GetStreamSize());
      EXPECT_EQ(strm.GetPos_t(), 4);
      EXPECT_TRUE(_bRunNetUpdates);
    } else {
      EXPECT_FALSE(_bRunNetUpdates);
    }
    EndScript();
  }
}

// A server of another mod names it in its refusal; the reason stays, the client leaves.
TEST_F(SessionStart, RefusalsAreThrownAndAModRefusalNamesTheServersMod)
{
  struct Case { const char *strReason; const char *strMod; };
  const Case acases[] = {{"MOD:Foo", "Foo"}, {"MOD:", " "}, {"Server full!", ""}};
  for (const Case &c : acases) {
    ScriptedServer &ss = BecomeClientOfScript();
    ss.ss_fnOnMessage = [&](const std::vector<UBYTE> &aub) {
      if ((aub[0] & 0x3F) == MSG_REQ_CONNECTREMOTESESSIONSTATE) {
        CTMemoryStream strm;
        DisconnectStream(strm, c.strReason);
        ss.SendStream(strm);
      }
    };
    EXPECT_EQ(Start(1), std::string("Disconnected: ") + c.strReason + "\n");
    EXPECT_EQ(std::string(_pNetwork->nl_strServerMod.str_String), c.strMod);
    EXPECT_EQ(std::string(_pNetwork->nl_psesState->sst_strDisconnected.str_String), c.strReason);
    EXPECT_TRUE(ss.Received(MSG_INF_CLIENTLEAVES)) << c.strReason;
    EXPECT_FALSE(_bRunNetUpdates);
    OnSleep() = nullptr;
    delete ss_pss;
    ss_pss = NULL;
    _cmiComm.Unprepare();
  }
}

// A join that fails half way, the server not having refused it, tells the server it leaves, so
// that the slot it held is free at once.
TEST_F(SessionStart, AnotherStreamThanTheAwaitedOneIsRefused)
{
  ScriptedServer &ss = BecomeClientOfScript();
  ss.ss_fnOnMessage = [&](const std::vector<UBYTE> &aub) {
    if ((aub[0] & 0x3F) == MSG_REQ_CONNECTREMOTESESSIONSTATE) {
      CTMemoryStream strm;
      strm << INDEX(MSG_REP_FILELIST) << INDEX(0);
      ss.SendStream(strm);
    }
  };
  EXPECT_EQ(Start(1), "Invalid stream while waiting for reply");
  EXPECT_EQ(_pNetwork->nl_psesState->sst_strDisconnected, "");
  EXPECT_TRUE(ss.Received(MSG_INF_CLIENTLEAVES));
  EXPECT_FALSE(_cmiComm.cci_bClientInitialized);
}

// A server that changed levels after its connection reply names the level it runs now in place
// of the state: the client makes that level's default state and asks again, and joins into it.
// A server that keeps changing levels is followed a few times, then the join ends saying so,
// and the client leaves; so it does when the state's difference turns out damaged.
TEST_F(SessionStart, AServerThatChangedLevelsIsFollowedIntoTheNewLevel)
{
  enttest::StartEntityParts();
  if (_pSound == NULL) _pSound = new CSoundLibrary;
  streamtest::MakeDirs(streamtest::InstallDir() + "Levels");
  const std::vector<std::pair<const char *, std::vector<const char *>>> aLevels = {
    {"Levels/JoinA.wld", {"Machine"}}, {"Levels/JoinB.wld", {"Machine", "Holder", "Lamp"}}};
  for (const auto &level : aLevels) {
    CWorld wo;
    for (const char *strClass : level.second) enttest::Create(wo, strClass)->Initialize(EVoid());
    wo.Save_t(streamtest::Fnm(level.first));
  }
  UBYTE aubProperties[2048] = {};
  CTMemoryStream strmDefaultB;
  NET_MakeDefaultState_t(streamtest::Fnm("Levels/JoinB.wld"), 0xFFFFFFFF, aubProperties, strmDefaultB);
  // the state is the default state of the new level: an empty difference, packed; the same
  // with its CRC damaged, which undiffs to the whole state and then throws
  CTMemoryStream strmDelta, strmDamagedDelta;
  for (CTMemoryStream *pstrm : {&strmDelta, &strmDamagedDelta}) {
    CTMemoryStream strmOld, strmNew, strmDiff;
    const std::string strDefault = streamtest::MemoryStreamData(strmDefaultB);
    strmOld.Write_t(strDefault.data(), SLONG(strDefault.size()));
    strmNew.Write_t(strDefault.data(), SLONG(strDefault.size()));
    strmOld.SetPos_t(0);
    strmNew.SetPos_t(0);
    DIFF_Diff_t(&strmOld, &strmNew, &strmDiff);
    if (pstrm == &strmDamagedDelta) {
      strmDiff.ms_pubBuffer[12] ^= 1;
    }
    strmDiff.SetPos_t(0);
    *pstrm << INDEX(MSG_REP_STATEDELTA);
    CzlibCompressor zlib;
    zlib.PackStream_t(strmDiff, *pstrm);
  }
  auto SendReply = [&](ScriptedServer &ss, const char *strLevel) {
    CTMemoryStream strm;
    strm << INDEX(MSG_REP_CONNECTREMOTESESSIONSTATE) << CTString("") << streamtest::Fnm(strLevel) << ULONG(0xFFFFFFFF);
    strm.Write_t(aubProperties, sizeof(aubProperties));
    ss.SendStream(strm);
  };

  for (const char *strCase : {"settles", "damaged", "keeps changing"}) {
    SCOPED_TRACE(strCase);
    const BOOL bSettles = std::string(strCase) != "keeps changing";
    const BOOL bDamaged = std::string(strCase) == "damaged";
    ScriptedServer &ss = BecomeClientOfScript();
    INDEX ctStateRequests = 0;
    ss.ss_fnOnMessage = [&](const std::vector<UBYTE> &aub) {
      const UBYTE ubType = aub[0] & 0x3F;
      if (ubType == MSG_REQ_CONNECTREMOTESESSIONSTATE) {
        SendReply(ss, "Levels/JoinA.wld");
      } else if (ubType == MSG_REQ_STATEDELTA) {
        ctStateRequests++;
        if (bSettles && ctStateRequests == 2) {
          ss.SendStream(bDamaged ? strmDamagedDelta : strmDelta);
        } else {
          SendReply(ss, ctStateRequests % 2 == 1 ? "Levels/JoinB.wld" : "Levels/JoinA.wld");
        }
      } else if (ubType == MSG_REQ_FILELIST) {
        CTMemoryStream strm;
        strm << INDEX(MSG_REP_FILELIST) << INDEX(0);
        ss.SendStream(strm);
      }
    };
    nettest::CaptureConsole();
    if (bDamaged) {
      // the state written before the CRC was found wrong is not taken
      EXPECT_EQ(Start(1), "CRC error in DIFF!");
      EXPECT_EQ(_pNetwork->nl_wldGame.wo_cenEntities.Count(), 0);
      EXPECT_FALSE(ss.Received(MSG_REQ_FILELIST));
      EXPECT_TRUE(ss.Received(MSG_INF_CLIENTLEAVES));
    } else if (bSettles) {
      EXPECT_EQ(Start(1), "");
      EXPECT_EQ(ctStateRequests, 2);
      EXPECT_EQ(nettest::CountPrinted("The server changed levels while joining\n"), 1);
      EXPECT_EQ(_pNetwork->nl_wldGame.wo_cenEntities.Count(), 3);
      EXPECT_TRUE(ss.Received(MSG_REQ_FILELIST));
      _pNetwork->nl_psesState->Stop();
      _pNetwork->nl_wldGame.Clear();
    } else {
      EXPECT_EQ(Start(1), "The server changed levels 4 times while joining");
      EXPECT_EQ(ctStateRequests, 4);
      EXPECT_TRUE(ss.Received(MSG_INF_CLIENTLEAVES));
    }
    OnSleep() = nullptr;
    delete ss_pss;
    ss_pss = NULL;
    _cmiComm.Unprepare();
  }
}

// The serving machine's session state registers with its own server, stops, and registers
// again; the stop leaves fresh targets, no remembered levels and no reason.
TEST_F(SessionStart, TheServingMachineRegistersAgainAfterAStop)
{
  CSessionState &ses = *_pNetwork->nl_psesState;
  st_psrv->srv_iSequence = 7;
  for (INDEX iRound = 0; iRound < 2; iRound++) {
    ASSERT_EQ(Start(-1), "") << iRound;
    EXPECT_TRUE(_cmiComm.cci_bClientInitialized);
    EXPECT_EQ(ses.sst_iLastProcessedSequence, 7);
    EXPECT_EQ(ses.sst_tmLerpBase, -1.0f);
    EXPECT_EQ(ses.sst_ulRandomSeed, 0x05A6D1A1u);
    EXPECT_TRUE(st_psrv->srv_aSockets[0].sso_bInUse);

    ses.sst_aptTargets[3].Activate();
    ses.sst_strDisconnected = "gone";
    ses.Stop();
    EXPECT_FALSE(_cmiComm.cci_bClientInitialized);
    EXPECT_EQ(ses.sst_aptTargets.Count(), 16);
    for (INDEX i = 0; i < 16; i++) EXPECT_FALSE(ses.sst_aptTargets[i].pt_bActive);
    EXPECT_EQ(ses.sst_strDisconnected, "");
    EXPECT_TRUE(ses.sst_lhRememberedLevels.IsEmpty());
  }
}

} // namespace

}  // namespace sessionstarttests
