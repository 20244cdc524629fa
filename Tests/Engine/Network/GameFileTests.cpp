// Saved games and demos on the session's own world: the build version chunk, the save file and
// its replacement, the demo's chunks as the engine writes them, starting playback, and a demo of
// a walking player played back tick for tick against the live run.

#include "SessionTestSupport.h"
#include "NetworkTestSupport.h"

#include <Engine/Base/CRC.h>
#include <Engine/Base/Shell.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>

#include <csignal>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using enttest::Create;
using enttest::Property;
using streamtest::Fnm;

std::string Path(const char *strName)
{
  return streamtest::InstallDir() + strName;
}

bool Exists(const char *strName)
{
  return access(Path(strName).c_str(), F_OK) == 0;
}

std::string LE32(ULONG ul)
{
  return std::string((const char *)&ul, 4);
}

// A clock for the session's registration with its own server: waits pass at once and move it.
SQUAD _llMovingClock = 0;
SQUAD ReadMovingClock(void) { return _llMovingClock; }
void SleepOnMovingClock(ULONG ulMilliseconds) { _llMovingClock += SQUAD(ulMilliseconds) * 1000; }

// While it lives the engine runs on the moving clock.
class MovingClock {
public:
  CTimer *mc_ptmShared = _pTimer;
  CTimer *mc_ptm = new CTimer(CTimerCounter{&ReadMovingClock, 1000000, &SleepOnMovingClock});
  ~MovingClock() {
    delete mc_ptm;
    _pTimer = mc_ptmShared;
  }
};

TEST(BuildVersion, IsCheckedAgainstThisBuild)
{
  streamtest::EnableStreamsOnce();
  struct {
    bool bChunk;
    INDEX iVersion;
    BOOL bAllowOlder;
    const char *strError;   // start of the error; NULL when none
    BOOL bOld;
  } aCases[] = {
    {false, 0, FALSE, NULL, FALSE},
    {true, 10000, FALSE, NULL, FALSE},
    {true, 9999, TRUE, NULL, TRUE},
    {true, 9999, FALSE, "File 'Mem' was saved by an older version of engine, it cannot be loaded", TRUE},
    {true, 10001, TRUE, "File 'Mem' was saved by a newer version of engine, it cannot be loaded", FALSE},
    {true, 10001, FALSE, "File 'Mem' was saved by a newer version of engine, it cannot be loaded", FALSE},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.iVersion * 10 + c.bAllowOlder);
    CTMemoryStream strm;
    strm.strm_strName = "Mem";
    if (c.bChunk) {
      strm.WriteID_t("BUIV");
      strm << c.iVersion;
    }
    strm.WriteID_t("WRLD");
    strm.SetPos_t(0);
    BOOL bOld = !c.bOld;
    const std::string strError = streamtest::Thrown([&] { CNetworkLibrary::CheckVersion_t(strm, c.bAllowOlder, bOld); });
    EXPECT_EQ(strError, c.strError == NULL ? "" : c.strError);
    if (c.strError == NULL || c.bOld) {
      EXPECT_EQ(bOld, c.bOld);
    } else {
      EXPECT_EQ(bOld, !c.bOld);   // a newer build's refusal leaves the flag alone
    }
    if (c.strError == NULL) {
      // what follows the chunk is next, and nothing without one was read
      EXPECT_EQ(strm.GetPos_t(), c.bChunk ? 8 : 0);
    }
  }
  CTMemoryStream strm;
  CNetworkLibrary::WriteVersion_t(strm);
  EXPECT_EQ(streamtest::MemoryStreamData(strm), "BUIV" + LE32(10000));
}

class GameFileTest : public sessiontest::SessionTest {
protected:
  void SetUp() override
  {
    StartSession("Classes/Player.ecl", "CZPlayer");
    streamtest::CaptureConsole();
    streamtest::MakeDirs(Path("Save"));
    streamtest::MakeDirs(Path("Temp"));
    _pTimer->SetCurrentTick(0.0f);
    m_ses.sst_iLastProcessedSequence = -1;
    m_ses.sst_tmLastProcessedTick = 0.0f;
    m_ses.sst_ulSpawnFlags = 0xFFFFFFFF;
    m_ses.ResetRND();
    // the level: one room
    CWorld wo;
    CEntity *penRoom = Create(wo, "Room");
    penRoom->Initialize(EVoid());
    roomtest::AddBox(penRoom->en_pbrBrush, FLOAT3D(-20, 0, -20), FLOAT3D(20, 6, 20));
    penRoom->en_pbrBrush->CalculateBoundingBoxes();
    wo.Save_t(Fnm("Levels/Room.wld"));
    m_wo.Load_t(Fnm("Levels/Room.wld"));
    _pNetwork->nl_fnmLevel = Fnm("Levels/Room.wld");
  }
  void TearDown() override
  {
    CNetworkLibrary &nl = *_pNetwork;
    nl.StopDemoRec();
    if (nl.nl_nthHandler.th_Node.IsLinked()) {
      nl.RemoveTimerHandler();
    }
    nl.nl_strmPlayback.Close();
    nl.nl_bPlaying = FALSE;
    nl.nl_bPlaybackDone = FALSE;
    nl.nl_fDemoSyncRate = 0.0f;
    _bPlayDemoActive = FALSE;
    DeactivateTargets();
    m_ses.sst_nsGameStream.Clear();
    MoverTest::TearDown();
    m_ses.sst_iLastProcessedSequence = -1;
    m_ses.sst_tmLastProcessedTick = 0.0f;
    nl.nl_bServing = FALSE;
    nl.nl_ctPendingPasses = -1;
    delete _pShell;
    _pShell = NULL;
  }

  // One block into the game stream and processed, as the server's stream would bring it.
  void Process(CNetworkStreamBlock &nsb)
  {
    m_ses.sst_nsGameStream.AddBlock(nsb);
    m_ses.ProcessGameStream();
  }
  // An all-actions block of a tick with a difference for each active player.
  void AllActions(INDEX iSeq, FLOAT tmTick, const std::vector<CPlayerAction> &apaDeltas = {})
  {
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
    nsb << tmTick;
    for (const CPlayerAction &pa : apaDeltas) {
      nsb << pa;
    }
    nsb.Rewind();
    Process(nsb);
  }
  INDEX OfClassCount(const char *strClass)
  {
    INDEX ct = 0;
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      ct += std::string(m_wo.wo_cenEntities[i].en_pecClass->ecl_pdecDLLClass->dec_strName) == strClass;
    }
    return ct;
  }
  ULONG SyncCRC(void)
  {
    ULONG ulCRC = 0xFFFFFFFFUL;
    m_ses.ChecksumForSync(ulCRC, 2);
    return ~ulCRC;
  }
};

TEST_F(GameFileTest, OnlyAServerSaves)
{
  EXPECT_EQ(streamtest::Thrown([&] { _pNetwork->Save_t(Fnm("Save/Client.sav")); }),
            "Cannot save game - not a server!\n");
  EXPECT_FALSE(Exists("Save/Client.sav"));
  EXPECT_FALSE(streamtest::TemporaryBeside(Path("Save/Client.sav")));
}

TEST_F(GameFileTest, ASaveIsTheSessionStateBetweenItsChunks)
{
  _pNetwork->nl_bServing = TRUE;
  AllActions(0, 0.05f);
  EXPECT_EQ(streamtest::Thrown([&] { _pNetwork->Save_t(Fnm("Save/Game.sav")); }), "");
  const std::string strFile = streamtest::ReadFile(Path("Save/Game.sav"));
  ASSERT_GT(strFile.size(), 12u);
  EXPECT_EQ(strFile.substr(0, 8), "GAMESESV");
  EXPECT_EQ(strFile.substr(strFile.size() - 4), "GEND");
  // the state reads back whole, up to the end chunk
  CTFileStream strm;
  strm.Open_t(Fnm("Save/Game.sav"));
  strm.ExpectID_t("GAME");
  EXPECT_EQ(streamtest::Thrown([&] { m_ses.Read_t(&strm); }), "");
  EXPECT_EQ(streamtest::Thrown([&] { strm.ExpectID_t("GEND"); }), "");
  EXPECT_EQ(m_ses.sst_iLastProcessedSequence, 0);
  EXPECT_FALSE(streamtest::TemporaryBeside(Path("Save/Game.sav")));
  _pNetwork->DebugSave();
  EXPECT_EQ(streamtest::ReadFile(Path("Save/Debug.sav")).substr(0, 8), "GAMESESV");
}

// A loaded game is served from the saved tick and sequence; its players come back only when they
// are added again, their entities waiting in the world.
TEST_F(GameFileTest, ALoadedGameGoesOnFromTheSavedTick)
{
  CNetworkLibrary &nl = *_pNetwork;
  CServer &srv = *nl.nl_psrvServer;
  CEntity *penPlayer = Create(m_wo, "Player");
  penPlayer->Initialize(EVoid());
  m_ses.sst_aptTargets[3].Activate();
  m_ses.sst_aptTargets[3].AttachEntity((CPlayerEntity *)penPlayer);
  for (INDEX iSeq = 0; iSeq < 4; iSeq++) {
    AllActions(iSeq, (iSeq + 1) * 0.05f, {CPlayerAction()});
  }
  nl.nl_bServing = TRUE;
  ASSERT_EQ(streamtest::Thrown([&] { nl.Save_t(Fnm("Save/Game.sav")); }), "");
  const INDEX iLevel = m_ses.sst_iLevel;
  nl.nl_bServing = FALSE;
  m_ses.sst_aptTargets[3].Deactivate();
  m_wo.Clear();

  // this machine's own session registers with the loaded server through the local provider
  MovingClock mc;
  _cmiComm.PrepareForUse(FALSE, FALSE);
  ASSERT_EQ(streamtest::Thrown([&] { nl.Load_t(Fnm("Save/Game.sav")); }), "");
  EXPECT_EQ(_pShell->sh_pwoCurrentWorld, &m_wo);
  EXPECT_TRUE(nl.nl_bServing);
  EXPECT_TRUE(srv.srv_bRunning);
  EXPECT_FLOAT_EQ(srv.srv_tmTickTime, 0.20f);
  EXPECT_EQ(srv.srv_iSequence, 3);
  EXPECT_FLOAT_EQ(m_ses.sst_tmLastSimulatedTick, 0.20f);
  EXPECT_TRUE(srv.srv_aSockets[0].sso_bStreamOn);
  EXPECT_EQ(srv.srv_aSockets[0].sso_iSentUpTo, 3);
  EXPECT_EQ(m_ses.sst_iLevel, iLevel + 1);
  EXPECT_EQ(m_ses.GetPlayersCount(), 0);
  ASSERT_EQ(OfClassCount("ZPlayer"), 1);
  for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
    if (IsDerivedFromClass(&m_wo.wo_cenEntities[i], "PlayerEntity")) {
      EXPECT_EQ(Property<INDEX>(&m_wo.wo_cenEntities[i], "Actions"), 4);
    }
  }
  EXPECT_EQ(nl.nl_ctPendingPasses, 0);
  EXPECT_TRUE(nl.nl_nthHandler.th_Node.IsLinked());
  nl.StopGame();
  EXPECT_FALSE(nl.nl_bServing);
  _cmiComm.Unprepare();
}

// A saved game loaded while a game runs (a quick load) takes that game's place: the timer keeps
// one handler of the network, and the game is served from the saved tick. A file that is not
// there, or is no saved game, leaves the running game as it was.
TEST_F(GameFileTest, ALoadWhileAGameRunsReplacesIt)
{
  CNetworkLibrary &nl = *_pNetwork;
  CServer &srv = *nl.nl_psrvServer;
  for (INDEX iSeq = 0; iSeq < 4; iSeq++) {
    AllActions(iSeq, (iSeq + 1) * 0.05f);
  }
  nl.nl_bServing = TRUE;
  ASSERT_EQ(streamtest::Thrown([&] { nl.Save_t(Fnm("Save/Game.sav")); }), "");
  nl.nl_bServing = FALSE;
  const std::string strSave = streamtest::ReadFile(Path("Save/Game.sav"));
  streamtest::WriteFile(Path("Save/World.sav"), "WRLD" + strSave.substr(4));
  // saves damaged past the point where the world is read: a load that stopped the running game
  // before it met the damage would leave no game to go on with
  auto Damaged = [&](const char *strFile, const char *strFind, size_t iAfter, const std::string &strPut) {
    std::string strDamaged = strSave;
    const size_t iAt = strDamaged.rfind(strFind);
    ASSERT_NE(iAt, std::string::npos) << strFind;
    strDamaged.replace(iAt + iAfter, strPut.size(), strPut);
    streamtest::WriteFile(Path(strFile), strDamaged);
  };
  Damaged("Save/Dictionary.sav", "DPOS", 4, LE32(0x7FFFFFF0));
  Damaged("Save/Timers.sav", "TMRS", 0, "TMRX");
  MovingClock mc;
  _cmiComm.PrepareForUse(FALSE, FALSE);
  const INDEX ctHandlers = _pTimer->tm_lhHandlers.Count();
  ASSERT_EQ(streamtest::Thrown([&] { nl.Load_t(Fnm("Save/Game.sav")); }), "");
  ASSERT_EQ(_pTimer->tm_lhHandlers.Count(), ctHandlers + 1);
  // the game goes on, then is loaded again over itself
  srv.srv_iSequence = 9;
  srv.srv_tmTickTime = 0.5f;
  ASSERT_EQ(streamtest::Thrown([&] { nl.Load_t(Fnm("Save/Game.sav")); }), "");
  EXPECT_EQ(_pTimer->tm_lhHandlers.Count(), ctHandlers + 1);
  EXPECT_TRUE(nl.nl_bServing);
  EXPECT_TRUE(srv.srv_bRunning);
  EXPECT_EQ(srv.srv_iSequence, 3);
  EXPECT_FLOAT_EQ(srv.srv_tmTickTime, 0.20f);
  EXPECT_EQ(_pShell->sh_pwoCurrentWorld, &m_wo);
  EXPECT_EQ(nl.nl_ctPendingPasses, 0);
  // a timer pass runs the handler once and returns
  _pTimer->HandleTimerHandlers();

  const struct {
    const char *strFile;
    const char *strError;
  } aRefused[] = {
    {"Save/Missing.sav", "Cannot open file"},
    {"Save/World.sav", "Expected ID"},
    {"Save/Dictionary.sav", "Cannot read 4 bytes at position 2147483632"},
    {"Save/Timers.sav", "Chunk ID validation failed.\nExpected ID \"TMRS\" but found \"TMRX\""},
  };
  const INDEX ctEntities = m_wo.wo_cenEntities.Count();
  for (const auto &c : aRefused) {
    SCOPED_TRACE(c.strFile);
    srv.srv_iSequence = 9;
    _pTimer->SetCurrentTick(0.5f);
    EXPECT_NE(streamtest::Thrown([&] { nl.Load_t(Fnm(c.strFile)); }).find(c.strError), std::string::npos);
    EXPECT_EQ(m_wo.wo_cenEntities.Count(), ctEntities);
    EXPECT_EQ(_pTimer->CurrentTick(), 0.5f);
    EXPECT_TRUE(nl.nl_bServing);
    EXPECT_TRUE(srv.srv_bRunning);
    EXPECT_EQ(srv.srv_iSequence, 9);
    EXPECT_EQ(_pTimer->tm_lhHandlers.Count(), ctHandlers + 1);
    EXPECT_EQ(_pShell->sh_pwoCurrentWorld, &m_wo);
  }
  nl.StopGame();
  EXPECT_EQ(_pTimer->tm_lhHandlers.Count(), ctHandlers);
  _cmiComm.Unprepare();
}

// A file that is no saved game, or one cut short, is refused and leaves no server running.
TEST_F(GameFileTest, AFailedLoadLeavesNoServer)
{
  CNetworkLibrary &nl = *_pNetwork;
  nl.nl_bServing = TRUE;
  ASSERT_EQ(streamtest::Thrown([&] { nl.Save_t(Fnm("Save/Game.sav")); }), "");
  nl.nl_bServing = FALSE;
  const std::string strSave = streamtest::ReadFile(Path("Save/Game.sav"));
  streamtest::WriteFile(Path("Save/World.sav"), "WRLD" + strSave.substr(4));
  streamtest::WriteFile(Path("Save/Short.sav"), strSave.substr(0, strSave.size() - 2));
  // an entity whose property count is far beyond the file: the read ends at the file's end
  std::string strCounted = strSave;
  const size_t iProperties = strCounted.find("PRPS");
  ASSERT_NE(iProperties, std::string::npos);
  strCounted.replace(iProperties + 4, 4, LE32(0x7FFFFFFF));
  streamtest::WriteFile(Path("Save/Counted.sav"), strCounted);
  MovingClock mc;
  _cmiComm.PrepareForUse(FALSE, FALSE);
  for (const char *strFile : {"Save/Missing.sav", "Save/World.sav", "Save/Short.sav", "Save/Counted.sav"}) {
    SCOPED_TRACE(strFile);
    EXPECT_NE(streamtest::Thrown([&] { nl.Load_t(Fnm(strFile)); }), "");
    EXPECT_FALSE(nl.nl_bServing);
    EXPECT_FALSE(nl.nl_psrvServer->srv_bRunning);
    EXPECT_FALSE(nl.nl_nthHandler.th_Node.IsLinked());
    EXPECT_FALSE(_cmiComm.cci_bClientInitialized);
  }
  _cmiComm.Unprepare();
}

// A save that cannot be written to its end (here: the process may write no more than a few
// bytes to a file) leaves the previous save and no temporary.
TEST_F(GameFileTest, AFailedSaveKeepsThePreviousOne)
{
  _pNetwork->nl_bServing = TRUE;
  streamtest::WriteFile(Path("Save/Game.sav"), "the previous save");
  signal(SIGXFSZ, SIG_IGN);
  rlimit rlOld;
  getrlimit(RLIMIT_FSIZE, &rlOld);
  rlimit rlSmall = rlOld;
  rlSmall.rlim_cur = 6;
  setrlimit(RLIMIT_FSIZE, &rlSmall);
  const std::string strError = streamtest::Thrown([&] { _pNetwork->Save_t(Fnm("Save/Game.sav")); });
  setrlimit(RLIMIT_FSIZE, &rlOld);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_NE(strError, "");
  EXPECT_EQ(streamtest::ReadFile(Path("Save/Game.sav")), "the previous save");
  EXPECT_FALSE(streamtest::TemporaryBeside(Path("Save/Game.sav")));
}

TEST_F(GameFileTest, ADemoHoldsTheStateAndEveryProcessedBlock)
{
  CNetworkLibrary &nl = *_pNetwork;
  EXPECT_EQ(streamtest::Thrown([&] { nl.StartDemoRec_t(Fnm("Temp/Rec.dem")); }), "");
  EXPECT_TRUE(nl.IsRecordingDemo());
  AllActions(0, 0.05f);
  // a second recording is refused and the first goes on
  EXPECT_EQ(streamtest::Thrown([&] { nl.StartDemoRec_t(Fnm("Temp/Other.dem")); }), "Already recording a demo!");
  EXPECT_FALSE(Exists("Temp/Other.dem"));
  AllActions(1, 0.10f);
  nl.StopDemoRec();
  EXPECT_FALSE(nl.IsRecordingDemo());
  nl.StopDemoRec();

  const std::string strFile = streamtest::ReadFile(Path("Temp/Rec.dem"));
  EXPECT_EQ(strFile.substr(0, 16), "DEMO" "MVER" + LE32(10) + "SESV");
  // a player-less all-actions block: the chunk, the sequence, the size, the type and the time
  FLOAT tm0 = 0.05f, tm1 = 0.10f;
  const std::string strBlock0 = "DTCK" + LE32(0) + LE32(5) + std::string(1, char(MSG_SEQ_ALLACTIONS)) +
                                std::string((const char *)&tm0, 4);
  const std::string strBlock1 = "DTCK" + LE32(1) + LE32(5) + std::string(1, char(MSG_SEQ_ALLACTIONS)) +
                                std::string((const char *)&tm1, 4);
  EXPECT_EQ(strBlock0.size(), 17u);
  const std::string strTail = strBlock0 + strBlock1 + "DEND";
  ASSERT_GT(strFile.size(), strTail.size());
  EXPECT_TRUE(strFile.substr(strFile.size() - strTail.size()) == strTail);
  // the state between them is the one of the start
  CTFileStream strm;
  strm.Open_t(Fnm("Temp/Rec.dem"));
  strm.SetPos_t(12);
  EXPECT_EQ(streamtest::Thrown([&] { m_ses.Read_t(&strm); }), "");
  EXPECT_EQ(strm.GetPos_t(), SLONG(strFile.size() - strTail.size()));
  EXPECT_EQ(m_ses.sst_iLastProcessedSequence, -1);

  // stopping the game ends a recording too
  EXPECT_EQ(streamtest::Thrown([&] { nl.StartDemoRec_t(Fnm("Temp/Stopped.dem")); }), "");
  nl.StopGame();
  EXPECT_FALSE(nl.IsRecordingDemo());
  const std::string strStopped = streamtest::ReadFile(Path("Temp/Stopped.dem"));
  EXPECT_EQ(strStopped.substr(strStopped.size() - 4), "DEND");
}

// A start that fails leaves no playback, no timer handler and no open file behind.
TEST_F(GameFileTest, AFailedPlaybackStartLeavesNothingRunning)
{
  CNetworkLibrary &nl = *_pNetwork;
  streamtest::WriteFile(Path("Temp/NotADemo.dem"), "GAMEjunk");
  streamtest::WriteFile(Path("Temp/Short.dem"), "DEMOMVER\x0a\0\0\0SESV");
  for (const char *strFile : {"Temp/Missing.dem", "Temp/NotADemo.dem", "Temp/Short.dem"}) {
    SCOPED_TRACE(strFile);
    EXPECT_NE(streamtest::Thrown([&] { nl.StartDemoPlay_t(Fnm(strFile)); }), "");
    EXPECT_FALSE(_bPlayDemoActive);
    EXPECT_FALSE(nl.IsPlayingDemo());
    EXPECT_FALSE(nl.nl_nthHandler.th_Node.IsLinked());
    EXPECT_EQ(nl.nl_strmPlayback.fs_pFile, nullptr);
    EXPECT_EQ(nl.nl_iGameVersion, 10);
  }
}

// A save or a demo grown past what the memory stream it is read into holds is refused at its
// size, with its name, before any of it is read.
TEST_F(GameFileTest, AHugeSaveOrDemoIsRefusedUnread)
{
  CNetworkLibrary &nl = *_pNetwork;
  struct Case { const char *strFile; void (*pfnStart)(CNetworkLibrary &, const CTFileName &); } acases[] = {
    {"Save/Huge.sav", [](CNetworkLibrary &nlStart, const CTFileName &fnm) { nlStart.Load_t(fnm); }},
    {"Temp/Huge.dem", [](CNetworkLibrary &nlStart, const CTFileName &fnm) { nlStart.StartDemoPlay_t(fnm); }},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strFile);
    // sparse: no block of it is on the disk, and reading it would take its size in memory
    ASSERT_EQ(system(("truncate -s 1677721600 '" + Path(c.strFile) + "'").c_str()), 0);
    struct rusage ruBefore, ruAfter;
    getrusage(RUSAGE_SELF, &ruBefore);
    EXPECT_EQ(streamtest::Thrown([&] { c.pfnStart(nl, Fnm(c.strFile)); }),
              "File too large: 1677721600 bytes, at most 134217728 (" + Path(c.strFile) + ")");
    getrusage(RUSAGE_SELF, &ruAfter);
    EXPECT_LT(ruAfter.ru_maxrss - ruBefore.ru_maxrss, 64 * 1024) << "kB more at the peak";
    EXPECT_FALSE(nl.nl_bServing);
    EXPECT_FALSE(nl.IsPlayingDemo());
    EXPECT_FALSE(nl.nl_nthHandler.th_Node.IsLinked());
    unlink(Path(c.strFile).c_str());
  }
}

// A recording whose end cannot be written (a full disk) stops all the same, and says why.
TEST_F(GameFileTest, ARecordingWhoseEndCannotBeWrittenStopsWithTheReason)
{
  CNetworkLibrary &nl = *_pNetwork;
  ASSERT_EQ(streamtest::Thrown([&] { nl.StartDemoRec_t(Fnm("Temp/Rec.dem")); }), "");
  nl.nl_strmRecording.Close();
  nl.nl_strmRecording.Open_t(Fnm("Temp/Rec.dem"));
  con_strCapture = "";
  EXPECT_EQ(streamtest::Thrown([&] { nl.StopDemoRec(); }), "");
  EXPECT_FALSE(nl.IsRecordingDemo());
  EXPECT_NE(std::string(con_strCapture.str_String).find("Stream is read-only!\n"), std::string::npos)
    << con_strCapture.str_String;
  nl.StopDemoRec();
  EXPECT_FALSE(nl.IsRecordingDemo());
  // the file was closed: a new recording goes into it and ends as any
  ASSERT_EQ(streamtest::Thrown([&] { nl.StartDemoRec_t(Fnm("Temp/Rec.dem")); }), "");
  nl.StopDemoRec();
  const std::string strFile = streamtest::ReadFile(Path("Temp/Rec.dem"));
  EXPECT_EQ(strFile.substr(strFile.size() - 4), "DEND");
}

// A block whose sequence number is damaged would never be processed, nor any after it: the
// playback ends there as broken, with the reason, the blocks before it played.
TEST_F(GameFileTest, ADemoBlockOutOfSequenceEndsThePlaybackAsBroken)
{
  CNetworkLibrary &nl = *_pNetwork;
  ASSERT_EQ(streamtest::Thrown([&] { nl.StartDemoRec_t(Fnm("Temp/Rec.dem")); }), "");
  for (INDEX iSeq = 0; iSeq < 3; iSeq++) {
    AllActions(iSeq, (iSeq + 1) * 0.05f);
  }
  nl.StopDemoRec();
  const std::string strDemo = streamtest::ReadFile(Path("Temp/Rec.dem"));
  const size_t iSecond = strDemo.find("DTCK" + LE32(1));
  ASSERT_NE(iSecond, std::string::npos);
  for (INDEX iDamaged : {-1, 0, 2, 7}) {
    SCOPED_TRACE(iDamaged);
    std::string strBroken = strDemo;
    strBroken.replace(iSecond + 4, 4, LE32(iDamaged));
    streamtest::WriteFile(Path("Temp/Broken.dem"), strBroken);
    con_strCapture = "";
    ASSERT_EQ(streamtest::Thrown([&] { nl.StartDemoPlay_t(Fnm("Temp/Broken.dem")); }), "");
    nl.nl_fDemoSyncRate = 20.0f;
    for (INDEX iPass = 0; iPass < 6 && !nl.IsDemoPlayFinished(); iPass++) {
      nl.MainLoop();
    }
    EXPECT_TRUE(nl.IsDemoPlayFinished());
    EXPECT_TRUE(nl.nl_bPlaybackBroken);
    EXPECT_EQ(m_ses.sst_iLastProcessedSequence, 0);
    EXPECT_NE(std::string(con_strCapture.str_String)
                .find("Error while playing demo: Block " + std::to_string(iDamaged) + " out of sequence, 1 expected"),
              std::string::npos) << con_strCapture.str_String;
    nl.StopGame();
  }
  // the demo as recorded plays to its end
  ASSERT_EQ(streamtest::Thrown([&] { nl.StartDemoPlay_t(Fnm("Temp/Rec.dem")); }), "");
  for (INDEX iPass = 0; iPass < 6 && !nl.IsDemoPlayFinished(); iPass++) {
    nl.MainLoop();
  }
  EXPECT_TRUE(nl.IsDemoPlayFinished());
  EXPECT_FALSE(nl.nl_bPlaybackBroken);
  EXPECT_EQ(m_ses.sst_iLastProcessedSequence, 2);
}

TEST_F(GameFileTest, ADemoWithoutTheVersionChunkIsOfGameVersion2)
{
  CNetworkLibrary &nl = *_pNetwork;
  {
    CTFileStream strm;
    strm.Create_t(Fnm("Temp/Old.dem"));
    strm.WriteID_t("DEMO");
    nl.nl_strSessionTitle = "Recorded";
    m_ses.Write_t(&strm);
    strm.WriteID_t("DEND");
  }
  nl.nl_strSessionTitle = "";
  EXPECT_EQ(streamtest::Thrown([&] { nl.StartDemoPlay_t(Fnm("Temp/Old.dem")); }), "");
  EXPECT_TRUE(_bPlayDemoActive);
  EXPECT_TRUE(nl.IsPlayingDemo());
  EXPECT_EQ(nl.nl_iGameVersion, 2);
  // the session's name is the recorded one, read with its state
  EXPECT_EQ(std::string(nl.nl_strSessionTitle), "Recorded");
  EXPECT_EQ(nl.nl_ctPendingPasses, 0);
  EXPECT_TRUE(nl.nl_nthHandler.th_Node.IsLinked());
  nl.nl_fDemoSyncRate = 20.0f;
  for (INDEX iPass = 0; iPass < 3; iPass++) {
    nl.MainLoop();
  }
  EXPECT_TRUE(nl.IsDemoPlayFinished());
}

// A player walks in the live run while it is recorded; the demo played back one tick a pass
// brings the same synchronised state and the same positions at every tick.
TEST_F(GameFileTest, APlayedDemoRepeatsTheLiveRunTickForTick)
{
  CNetworkLibrary &nl = *_pNetwork;
  struct TickState {
    FLOAT tmTick;
    ULONG ulCRC;
    FLOAT3D vPosition;
  };
  auto State = [&]() {
    CPlayerEntity *pen = m_ses.sst_aptTargets[0].pt_penPlayerEntity;
    return TickState{m_ses.sst_tmLastProcessedTick, SyncCRC(),
                     pen != NULL ? pen->GetPlacement().pl_vPosition : FLOAT3D(-99, -99, -99)};
  };

  // the player stands in the room with a body when the recording starts
  CEntity *penPlayer = NULL;
  ASSERT_EQ(streamtest::Thrown([&] {
    penPlayer = m_wo.CreateEntity_t(CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)), Fnm("Classes/Player.ecl"));
  }), "");
  penPlayer->Initialize(EVoid());
  physicstest::SetModelBox(penPlayer, Fnm("Models/Body.mdl"), FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)));
  penPlayer->FindSectorsAroundEntity();
  m_ses.sst_aptTargets[0].Activate();
  m_ses.sst_aptTargets[0].AttachEntity((CPlayerEntity *)penPlayer);

  ASSERT_EQ(streamtest::Thrown([&] { nl.StartDemoRec_t(Fnm("Temp/Walk.dem")); }), "");
  std::vector<TickState> atsLive;
  INDEX iSeq = 0;
  for (INDEX iTick = 1; iTick <= 40; iTick++) {
    CPlayerAction paDelta;
    if (iTick == 1) {
      paDelta.pa_vTranslation = FLOAT3D(4, 0, 2);
    } else if (iTick == 20) {
      // a difference: the translation turns to x = -1
      paDelta.pa_vTranslation = FLOAT3D(-5, 0, -2);
    }
    AllActions(iSeq++, iTick * 0.05f, {paDelta});
    atsLive.push_back(State());
  }
  nl.StopDemoRec();
  ASSERT_GT((atsLive.back().vPosition - atsLive.front().vPosition).Length(), 1.0f);

  // a fresh machine: nothing of the live run is left
  for (INDEX i = 0; i < 16; i++) {
    m_ses.sst_aptTargets[i].Deactivate();
  }
  m_wo.Clear();
  m_ses.sst_iLastProcessedSequence = -1;
  m_ses.sst_tmLastProcessedTick = 0.0f;
  m_ses.sst_ulRandomSeed = 0;

  nl.nl_fDemoSyncRate = 20.0f;
  ASSERT_EQ(streamtest::Thrown([&] { nl.StartDemoPlay_t(Fnm("Temp/Walk.dem")); }), "");
  EXPECT_EQ(nl.nl_iGameVersion, 10);
  std::vector<TickState> atsPlayed;
  for (INDEX iPass = 0; iPass < 100 && !nl.IsDemoPlayFinished(); iPass++) {
    const FLOAT tmBefore = m_ses.sst_tmLastProcessedTick;
    nl.MainLoop();
    if (m_ses.sst_tmLastProcessedTick != tmBefore) {
      atsPlayed.push_back(State());
    }
  }
  EXPECT_TRUE(nl.IsDemoPlayFinished());
  ASSERT_EQ(atsPlayed.size(), atsLive.size());
  for (size_t i = 0; i < atsLive.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(atsPlayed[i].tmTick, atsLive[i].tmTick);
    EXPECT_EQ(atsPlayed[i].ulCRC, atsLive[i].ulCRC);
    EXPECT_EQ(atsPlayed[i].vPosition, atsLive[i].vPosition);
  }
  EXPECT_EQ(nettest::CountPrinted("Error while playing demo"), 0);
}

}  // namespace
