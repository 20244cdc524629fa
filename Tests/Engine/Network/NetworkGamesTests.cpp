// Starting and stopping games on the network library: a served session on a world with and
// without the network, a world that cannot be loaded, local players up to the limit, stopping
// when idle, and the default state built by a temporary library.

#include "ServerTestSupport.h"
#include "../Entities/EntityTestSupport.h"

#include <Engine/Base/CRCTable.h>
#include <Engine/Base/IFeel.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Sound/SoundLibrary.h>

#include <cstring>

using streamtest::Fnm;

namespace {

const char *strWorld = "Levels/Games.wld";

// Muting the sound stops every force-feedback effect: while one of these lives, the mutes are
// counted by that call.
INDEX _ctMutes = 0;
void CountMute(const char *strEffect) { _ctMutes += strEffect == NULL; }
struct MuteCounter {
  MuteCounter(void) { _ctMutes = 0; immStopEffect = &CountMute; }
  ~MuteCounter(void) { immStopEffect = NULL; }
};

class NetworkGames : public servertest::ServerTest {
protected:
  UBYTE m_aubProperties[2048];

  void SetUp() override {
    servertest::ServerTest::SetUp();
    enttest::StartEntityParts();
    restest::WriteInstallFile("Classes/Player.ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZPlayer\n");
    if (_pSound == NULL) _pSound = new CSoundLibrary;
    // the games start the server themselves, on a socket they prepare or without one
    st_psrv->Stop();
    _cmiComm.Unprepare();
    _pNetwork->nl_bServing = FALSE;
    streamtest::MakeDirs(streamtest::InstallDir() + "Levels");
    {
      CWorld wo;
      for (const char *strClass : {"Machine", "Holder", "Lamp"}) {
        enttest::Create(wo, strClass)->Initialize(EVoid());
      }
      wo.Save_t(Fnm(strWorld));
    }
    for (INDEX i = 0; i < 2048; i++) m_aubProperties[i] = UBYTE(i * 7);
    net_bDumpConnectionInfo = 0;
  }
  void TearDown() override {
    _pNetwork->StopGame();
    net_bDumpConnectionInfo = 0;
    servertest::ServerTest::TearDown();
  }
  std::string StartServed(const char *strFile) {
    return streamtest::Thrown([&] {
      _pNetwork->StartPeerToPeer_t("Games", Fnm(strFile), 0xFFFFFFFF, 4, FALSE, m_aubProperties);
    });
  }
  void NetworkOn(void) {
    CNetworkProvider np;
    np.np_strDescription = "TCP/IP Server";
    net_iPort = nettest::FreeServerPort();
    _pNetwork->StartProvider_t(np);
  }
  static INDEX Handlers(void) {
    INDEX ct = 0;
    FOREACHINLIST(CTimerHandler, th_Node, _pTimer->tm_lhHandlers, itth) ct++;
    return ct;
  }
  static std::string Image(void) {
    return std::string((const char *)_pNetwork->nl_pubStateImage, _pNetwork->nl_slStateImageSize);
  }
};

// Without a network the game runs served all the same, but keeps nothing for clients; both
// the start and the stop mute first, and the stop leaves a fresh library.
TEST_F(NetworkGames, AGameWithoutNetworkRunsAndStopsCleanly)
{
  MuteCounter mc;
  ASSERT_EQ(StartServed(strWorld), "");
  EXPECT_EQ(nettest::CountPrinted("  network is off\n"), 1);
  EXPECT_EQ(_pNetwork->nl_pubStateImage, nullptr);
  EXPECT_TRUE(_pNetwork->nl_bServing);
  EXPECT_EQ(_pNetwork->nl_ctPendingPasses, 0);
  EXPECT_EQ(Handlers(), 1);
  EXPECT_EQ(_pShell->sh_pwoCurrentWorld, &_pNetwork->nl_wldGame);
  EXPECT_EQ(_pNetwork->nl_wldGame.wo_cenEntities.Count(), 3);
  EXPECT_EQ(memcmp(_pNetwork->nl_aubSessionProperties, m_aubProperties, 2048), 0);
  EXPECT_EQ(_ctMutes, 1);

  _pNetwork->StopGame();
  EXPECT_EQ(_ctMutes, 2);
  EXPECT_FALSE(_pNetwork->nl_bServing);
  EXPECT_EQ(Handlers(), 0);
  EXPECT_EQ(_pShell->sh_pwoCurrentWorld, nullptr);
  EXPECT_EQ(_pNetwork->nl_wldGame.wo_cenEntities.Count(), 0);
  ASSERT_EQ(_pNetwork->nl_aplsLocal.Count(), 4);
  for (INDEX i = 0; i < 4; i++) EXPECT_FALSE(_pNetwork->nl_aplsLocal[i].ps_bActive);

  // stopping again, with nothing running, changes nothing
  _pNetwork->StopGame();
  EXPECT_EQ(_pNetwork->nl_aplsLocal.Count(), 4);
  EXPECT_FALSE(_pNetwork->nl_bServing);
}

TEST_F(NetworkGames, AWorldThatCannotLoadLeavesNoSession)
{
  for (BOOL bNetwork : {FALSE, TRUE}) {
    if (bNetwork) NetworkOn();
    CRCT_bGatherCRCs = FALSE;
    const std::string strError = StartServed("Levels/Missing.wld");
    EXPECT_NE(strError.find("Missing.wld"), std::string::npos) << strError;
    EXPECT_EQ(_pNetwork->nl_fnmLevel, "");
    EXPECT_FALSE(_pNetwork->nl_bServing);
    EXPECT_EQ(Handlers(), 0);
    EXPECT_FALSE(CRCT_bGatherCRCs);
    EXPECT_FALSE(_bTempNetwork);
    // the stop that follows finds no handler to take away
    _pNetwork->StopGame();
    EXPECT_EQ(Handlers(), 0);
  }
  // a join that fails the same
  CNetworkSession nsSilent;
  nsSilent.ns_strAddress = "127.0.0.3";
  EXPECT_EQ(streamtest::Thrown([&] { _pNetwork->JoinSession_t(nsSilent, 1); }), "Client: Timeout receiving UDP port");
  EXPECT_EQ(Handlers(), 0);
  _pNetwork->StopGame();
  EXPECT_EQ(Handlers(), 0);
  // and a game started after them has its handler once
  ASSERT_EQ(StartServed(strWorld), "");
  EXPECT_EQ(Handlers(), 1);
}

// A session whose own registration with its server fails claims to serve nothing.
TEST_F(NetworkGames, AFailedRegistrationLeavesNothingServing)
{
  net_tmConnectionTimeout = 0.0f;
  EXPECT_EQ(StartServed(strWorld), "Timeout while waiting for server session registration");
  EXPECT_FALSE(_pNetwork->nl_bServing);
  EXPECT_FALSE(_pNetwork->nl_psrvServer->srv_bRunning);
  EXPECT_EQ(Handlers(), 0);
}

// A served session with the network keeps the default state and the file list; five players
// fill the four local sources and the fifth is refused.
TEST_F(NetworkGames, ANetworkedGameKeepsTheDefaultStateAndTakesFourLocalPlayers)
{
  NetworkOn();
  ASSERT_EQ(StartServed(strWorld), "");
  EXPECT_EQ(nettest::CountPrinted("  network is on\n"), 1);
  ASSERT_NE(_pNetwork->nl_pubStateImage, nullptr);
  EXPECT_EQ(Image().substr(0, 8), std::string("SESV\x02\0\0\0", 8));
  EXPECT_EQ(memcmp(_pNetwork->nl_aubStateImageProperties, m_aubProperties, 2048), 0);
  ASSERT_NE(_pNetwork->nl_pubFileList, nullptr);
  EXPECT_NE(_pNetwork->nl_ulFilesCRC, 0u);

  for (INDEX iPlayer = 0; iPlayer < 4; iPlayer++) {
    CPlayerCharacter pc = servertest::Character(("P" + std::to_string(iPlayer)).c_str(), UBYTE(iPlayer + 1));
    CPlayerSource *ppls = NULL;
    ASSERT_EQ(streamtest::Thrown([&] { ppls = _pNetwork->AddPlayer_t(pc); }), "") << iPlayer;
    EXPECT_EQ(ppls, &_pNetwork->nl_aplsLocal[iPlayer]);
  }
  CPlayerCharacter pc = servertest::Character("P4", 5);
  EXPECT_EQ(streamtest::Thrown([&] { _pNetwork->AddPlayer_t(pc); }), "Cannot add more local clients");

  _pNetwork->StopGame();
  EXPECT_EQ(_pNetwork->nl_pubStateImage, nullptr);
  EXPECT_EQ(_pNetwork->nl_slStateImageSize, 0);
  EXPECT_EQ(_pNetwork->nl_pubFileList, nullptr);
}

// A file list whose CRC cannot be made is kept with a warning, and the files' CRC stays as it
// was, so clients with the files of the last gathering still join.
TEST_F(NetworkGames, AFailedCRCGatheringKeepsTheCRC)
{
  _pNetwork->nl_ulFilesCRC = 0xC0FFEE;
  CNetworkLibrary::InitCRCGather();
  // a name that leads outside the installation is never opened
  CRCT_AddFile_t(CTString("../Outside.txt"), 0x1234);
  _pNetwork->FinishCRCGather();
  CRCT_bGatherCRCs = FALSE;
  EXPECT_EQ(nettest::CountPrinted("Warning, cannot get CRCs: Cannot open file `../Outside.txt' ("), 1);
  EXPECT_EQ(_pNetwork->nl_ulFilesCRC, 0xC0FFEEu);
  EXPECT_NE(_pNetwork->nl_pubFileList, nullptr);
  CRCT_ResetActiveList();
}

// The temporary library comes and goes: whatever happens, the real one, the shell's world,
// the renderer's arrays and the flag are as before; the state is that of the world after its
// warm-up.
TEST_F(NetworkGames, TheDefaultStateIsMadeAsideAndLeavesTheRealLibraryAlone)
{
  CNetworkLibrary *pnlReal = _pNetwork;
  CWorld woShell;
  _pShell->sh_pwoCurrentWorld = &woShell;
  MuteCounter mc;
  ClearRenderer();
  nettest::CaptureConsole();
  CRenderer::re_aiClipBuffer.Push() = 7;
  _areRenderers[0].re_avvxViewVertices.Push();

  CTMemoryStream strm;
  EXPECT_EQ(streamtest::Thrown([&] { NET_MakeDefaultState_t(Fnm(strWorld), 0xFFFFFFFF, m_aubProperties, strm); }), "");
  EXPECT_EQ(_pNetwork, pnlReal);
  EXPECT_EQ(_pShell->sh_pwoCurrentWorld, &woShell);
  EXPECT_FALSE(_bTempNetwork);
  EXPECT_EQ(_ctMutes, 1);
  EXPECT_EQ(_pNetwork->nl_wldGame.wo_cenEntities.Count(), 0);
  // "SESV", version 2, the tick after 20 warm-up ticks (0.05 added up 20 times: 0x3F800001),
  // sequence 19, level 0
  const std::string str = streamtest::MemoryStreamData(strm);
  EXPECT_EQ(str.substr(0, 20), std::string("SESV\x02\0\0\0\x01\0\x80\x3F\x13\0\0\0\0\0\0\0", 20));

  CTMemoryStream strmFailed;
  EXPECT_NE(streamtest::Thrown([&] {
    NET_MakeDefaultState_t(Fnm("Levels/Missing.wld"), 0, m_aubProperties, strmFailed);
  }), "");
  EXPECT_EQ(_pNetwork, pnlReal);
  EXPECT_EQ(_pShell->sh_pwoCurrentWorld, &woShell);
  EXPECT_FALSE(_bTempNetwork);
  // a state that cannot be written fails after the warm-up, with the temporary world the
  // shell's: the shell's own comes back
  CTFileStream strmReadOnly;
  strmReadOnly.Open_t(Fnm(strWorld));
  EXPECT_EQ(streamtest::Thrown([&] {
    NET_MakeDefaultState_t(Fnm(strWorld), 0xFFFFFFFF, m_aubProperties, strmReadOnly);
  }), "Stream is read-only!");
  EXPECT_EQ(_pNetwork, pnlReal);
  EXPECT_EQ(_pShell->sh_pwoCurrentWorld, &woShell);
  EXPECT_FALSE(_bTempNetwork);
  _pShell->sh_pwoCurrentWorld = NULL;
  EXPECT_EQ(CRenderer::re_aiClipBuffer.Count(), 1);
  EXPECT_EQ(_areRenderers[0].re_avvxViewVertices.Count(), 1);
  EXPECT_EQ(nettest::CountPrinted("Renderer buffers cleared.\n"), 0);

  // a library of the live game clears them when it goes
  delete new CNetworkLibrary;
  EXPECT_EQ(CRenderer::re_aiClipBuffer.Count(), 0);
  EXPECT_EQ(_areRenderers[0].re_avvxViewVertices.Count(), 0);
  EXPECT_EQ(nettest::CountPrinted("Renderer buffers cleared.\n"), 1);
}

} // namespace
