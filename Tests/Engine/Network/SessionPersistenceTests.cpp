// The session state in streams: the "SESV" record with the world and state record, read back
// into a cleared game, the older record without its head, the timer and mover orders, reads
// that fail, the levels kept in memory, and the sync dump text at its three depths.

#include "../Physics/MoverTestSupport.h"

#include <Engine/Base/ByteOrder.h>
#include <Engine/Network/SessionState.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace sessionpersistencetests {

namespace {

using enttest::Create;
using streamtest::Fnm;
using streamtest::Thrown;

const char *strLevel = "Levels/Persist.wld";

// IDs of the entities in a list of the world, in list order.
std::vector<ULONG> TimerIDs(CWorld &wo)
{
  std::vector<ULONG> aul;
  FOREACHINLIST(CRationalEntity, en_lnInTimers, wo.wo_lhTimers, iten) aul.push_back(iten->en_ulID);
  return aul;
}
std::vector<ULONG> MoverIDs(CWorld &wo)
{
  std::vector<ULONG> aul;
  FOREACHINLIST(CMovableEntity, en_lnInMovers, wo.wo_lhMovers, iten) aul.push_back(iten->en_ulID);
  return aul;
}

std::string Bytes(CTMemoryStream &strm)
{
  return streamtest::MemoryStreamData(strm);
}

// Text written to a stream, which ends its lines in CR LF, with LF alone.
std::string Text(CTMemoryStream &strm)
{
  std::string str = Bytes(strm);
  str.erase(std::remove(str.begin(), str.end(), '\r'), str.end());
  return str;
}

// Where two byte strings first differ; the length when one is the other.
size_t FirstDifference(const std::string &str1, const std::string &str2)
{
  size_t i = 0;
  while (i < str1.size() && i < str2.size() && str1[i] == str2[i]) i++;
  return str1.size() == str2.size() ? i : std::min(i, str1.size() - 1);
}

std::string LE32(ULONG ul)
{
  UBYTE aub[4];
  WriteLE32(aub, ul);
  return std::string((const char *)aub, 4);
}

class SessionPersistence : public movertest::MoverTest {
protected:
  CSessionState &m_ses = *_pNetwork->nl_psesState;
  CEntity *m_penPlayer = NULL;
  CMovableEntity *m_apenMovers[3] = {};

  void SetUp() override
  {
    MoverTest::SetUp();
    // the level's world file, as a level change or a join loads its brushes from
    streamtest::MakeDirs(streamtest::InstallDir() + "Levels");
    {
      CWorld woFile;
      woFile.Save_t(Fnm(strLevel));
    }
    m_wo.Load_t(Fnm(strLevel));
    _pNetwork->nl_fnmLevel = Fnm(strLevel);

    m_ses.sst_tmLastProcessedTick = 12.5f;
    m_ses.sst_iLastProcessedSequence = 250;
    m_ses.sst_iLevel = 3;
    m_ses.sst_ulRandomSeed = 0xDEADBEEF;
    m_ses.sst_ulSpawnFlags = 0x0102;
    m_ses.sst_tmSyncCheckFrequency = 0.5f;
    m_ses.sst_iExtensiveSyncCheck = 2;
    m_ses.sst_tmLastSyncCheck = 12.0f;
    m_ses.sst_ctMaxPlayers = 4;
    m_ses.sst_bWaitAllPlayers = TRUE;
    m_ses.sst_bPause = TRUE;
    m_ses.sst_bGameFinished = FALSE;
    m_ses.sst_fRealTimeFactor = 2.0f;
    _pNetwork->nl_strSessionTitle = "Persisted";
    for (INDEX i = 0; i < 2048; i++) {
      _pNetwork->nl_aubSessionProperties[i] = UBYTE(i * 7);
    }

    // a player in slot 3 with two actions, three movers of which two move, in reverse order,
    // and two timers out of their time order
    m_penPlayer = Create(m_wo, "Player");
    m_penPlayer->Initialize(EVoid());
    CPlayerTarget &pt = m_ses.sst_aptTargets[3];
    pt.Activate();
    pt.AttachEntity((CPlayerEntity *)m_penPlayer);
    pt.pt_paPreLastAction.pa_vTranslation = FLOAT3D(1, 2, 3);
    pt.pt_paLastAction.pa_ulButtons = 0x55;
    pt.pt_paLastAction.pa_llTimeStamp = 1050;
    for (INDEX i = 0; i < 3; i++) {
      m_apenMovers[i] = Mover(i, FLOAT3D(2.0f + i * 3, 1, 2), FALSE);
    }
    SetList(m_wo.wo_lhMovers, {m_apenMovers[2], m_apenMovers[0]});
    m_apenMovers[0]->SetTimerAt(20.0f);
    m_apenMovers[1]->SetTimerAt(21.0f);
    m_wo.wo_lhTimers.RemAll();
    m_wo.wo_lhTimers.AddTail(m_apenMovers[1]->en_lnInTimers);
    m_wo.wo_lhTimers.AddTail(m_apenMovers[0]->en_lnInTimers);
  }
  void TearDown() override
  {
    for (INDEX i = 0; i < 16; i++) {
      m_ses.sst_aptTargets[i].Deactivate();
    }
    m_ses.ForgetOldLevels();
    _pNetwork->nl_fnmLevel = CTString("");
    MoverTest::TearDown();
  }

  void SetList(CListHead &lh, const std::vector<CMovableEntity *> &apen)
  {
    lh.RemAll();
    for (CMovableEntity *pen : apen) lh.AddTail(pen->en_lnInMovers);
  }

  std::string Record(void)
  {
    CTMemoryStream strm;
    m_ses.Write_t(&strm);
    return Bytes(strm);
  }
  // Reads a record into a game cleared of everything it holds; the error, or "".
  std::string Read(const std::string &strRecord)
  {
    CTMemoryStream strm;
    strm.Write_t(strRecord.data(), SLONG(strRecord.size()));
    strm.SetPos_t(0);
    return Thrown([&] { m_ses.Read_t(&strm); });
  }
  void Forget(void)
  {
    for (INDEX i = 0; i < 16; i++) {
      m_ses.sst_aptTargets[i].Deactivate();
    }
    m_wo.Clear();
    m_ses.sst_tmLastProcessedTick = 0.0f;
    m_ses.sst_iLastProcessedSequence = -1;
    m_ses.sst_iLevel = 0;
    m_ses.sst_ulRandomSeed = 0;
    m_ses.sst_ulSpawnFlags = 0;
    m_ses.sst_tmSyncCheckFrequency = 0;
    m_ses.sst_iExtensiveSyncCheck = 0;
    m_ses.sst_tmLastSyncCheck = 0;
    m_ses.sst_ctMaxPlayers = 1;
    m_ses.sst_bWaitAllPlayers = FALSE;
    m_ses.sst_bPause = FALSE;
    m_ses.sst_bWantPause = FALSE;
    m_ses.sst_bGameFinished = TRUE;
    m_ses.sst_bWaitingForServer = TRUE;
    m_ses.sst_strDisconnected = "Gone";
    _pNetwork->nl_strSessionTitle = "";
    memset(_pNetwork->nl_aubSessionProperties, 0, 2048);
    _pTimer->SetCurrentTick(0.0f);
  }
  // Where the chunk's last occurrence begins in a record.
  static size_t Chunk(const std::string &strRecord, const char *strID)
  {
    const size_t i = strRecord.rfind(strID);
    EXPECT_NE(i, std::string::npos) << strID;
    return i;
  }
};

TEST_F(SessionPersistence, TheRecordFollowsItsLayoutAndReadsBackIntoAClearedGame)
{
  const std::string strRecord = Record();
  const size_t ctEntities = size_t(m_wo.wo_cenAllEntities.Count());
  const INDEX iPlayer = m_wo.wo_cenAllEntities.Index(m_penPlayer);

  // the session's values, the world and state record, then the timers, movers and targets
  CTMemoryStream strmExpected;
  strmExpected.WriteID_t("SESV");
  strmExpected << INDEX(2) << 12.5f << INDEX(250) << INDEX(3) << ULONG(0xDEADBEEF) << ULONG(0x0102) << 0.5f
               << INDEX(2) << 12.0f << INDEX(4) << INDEX(1) << INDEX(1) << INDEX(0) << 2.0f;
  strmExpected << CTString("Persisted");
  strmExpected.Write_t(_pNetwork->nl_aubSessionProperties, 2048);
  strmExpected.WriteID_t("BUIV");
  strmExpected << INDEX(10000);
  strmExpected << Fnm(strLevel);
  m_wo.WriteState_t(&strmExpected, TRUE);
  strmExpected.WriteID_t("TMRS");
  strmExpected << INDEX(2) << m_apenMovers[1]->en_ulID << m_apenMovers[0]->en_ulID;
  strmExpected.WriteID_t("MVRS");
  strmExpected << INDEX(2) << m_apenMovers[2]->en_ulID << m_apenMovers[0]->en_ulID;
  strmExpected << INDEX(16);
  for (INDEX i = 0; i < 16; i++) {
    strmExpected << INDEX(i == 3);
    if (i == 3) {
      const CPlayerTarget &pt = m_ses.sst_aptTargets[3];
      strmExpected << iPlayer;
      strmExpected.Write_t(&pt.pt_paLastAction, 48);
      strmExpected.Write_t(&pt.pt_paPreLastAction, 48);
    }
  }
  ASSERT_EQ(FirstDifference(strRecord, Bytes(strmExpected)), strRecord.size());
  // the targets: 15 inactive ones of 4 bytes, the active one of 4 + 4 + 96
  EXPECT_EQ(strRecord.size() - (Chunk(strRecord, "MVRS") + 16 + 4), size_t(15 * 4 + 104));
  EXPECT_NE(strRecord.find("DIMP"), std::string::npos);

  Forget();
  ASSERT_EQ(Read(strRecord), "");
  EXPECT_EQ(m_ses.sst_tmLastProcessedTick, 12.5f);
  EXPECT_EQ(m_ses.sst_iLastProcessedSequence, 250);
  EXPECT_EQ(m_ses.sst_iLevel, 3);
  EXPECT_EQ(m_ses.sst_ulRandomSeed, 0xDEADBEEFu);
  EXPECT_EQ(m_ses.sst_ulSpawnFlags, 0x0102u);
  EXPECT_EQ(m_ses.sst_tmSyncCheckFrequency, 0.5f);
  EXPECT_EQ(m_ses.sst_iExtensiveSyncCheck, 2);
  EXPECT_EQ(m_ses.sst_tmLastSyncCheck, 12.0f);
  EXPECT_EQ(m_ses.sst_ctMaxPlayers, 4);
  EXPECT_TRUE(m_ses.sst_bWaitAllPlayers);
  EXPECT_TRUE(m_ses.sst_bPause);
  EXPECT_FALSE(m_ses.sst_bGameFinished);
  EXPECT_EQ(m_ses.sst_fRealTimeFactor, 2.0f);
  EXPECT_EQ(std::string(_pNetwork->nl_strSessionTitle.str_String), "Persisted");
  EXPECT_EQ(_pNetwork->nl_aubSessionProperties[2047], UBYTE(2047 * 7));
  // what reading sets besides the stored values
  EXPECT_TRUE(m_ses.sst_bWantPause);
  EXPECT_FALSE(m_ses.sst_bWaitingForServer);
  EXPECT_EQ(std::string(m_ses.sst_strDisconnected.str_String), "");
  EXPECT_EQ(_pTimer->CurrentTick(), 12.5f);

  ASSERT_EQ(size_t(m_wo.wo_cenAllEntities.Count()), ctEntities);
  const CPlayerTarget &pt = m_ses.sst_aptTargets[3];
  EXPECT_TRUE(pt.pt_bActive);
  EXPECT_EQ((CEntity *)pt.pt_penPlayerEntity, m_wo.wo_cenAllEntities.Pointer(iPlayer));
  EXPECT_TRUE(IsOfClass(pt.pt_penPlayerEntity, "ZPlayer"));
  EXPECT_EQ(pt.pt_paLastAction.pa_llTimeStamp, 1050);
  EXPECT_EQ(pt.pt_paPreLastAction.pa_vTranslation, FLOAT3D(1, 2, 3));
  for (INDEX i = 0; i < 16; i++) {
    EXPECT_EQ(m_ses.sst_aptTargets[i].pt_bActive, i == 3) << i;
  }
  // the game read back writes the same values, orders and targets
  const std::string strAgain = Record();
  const size_t iState = strRecord.find("DIMP");
  EXPECT_EQ(strAgain.substr(0, iState), strRecord.substr(0, iState));
  EXPECT_EQ(strAgain.substr(strAgain.rfind("TMRS")), strRecord.substr(Chunk(strRecord, "TMRS")));
}

TEST_F(SessionPersistence, ARecordWithoutItsHeadIsReadFromTheTickOnWithoutTheSpeed)
{
  // without "SESV", the version and the real-time factor after the twelve values
  CTMemoryStream strmOld;
  strmOld << 12.5f << INDEX(250) << INDEX(3) << ULONG(0xDEADBEEF) << ULONG(0x0102) << 0.5f << INDEX(2) << 12.0f
          << INDEX(4) << INDEX(1) << INDEX(1) << INDEX(0);
  strmOld << CTString("Persisted");
  strmOld.Write_t(_pNetwork->nl_aubSessionProperties, 2048);
  m_ses.WriteWorldAndState_t(&strmOld);
  const std::string strOld = Bytes(strmOld);
  Forget();
  m_ses.sst_fRealTimeFactor = 0.5f;
  ASSERT_EQ(Read(strOld), "");
  EXPECT_EQ(m_ses.sst_tmLastProcessedTick, 12.5f);
  EXPECT_TRUE(m_ses.sst_bPause);
  EXPECT_EQ(m_ses.sst_fRealTimeFactor, 0.5f);
  EXPECT_EQ(std::string(_pNetwork->nl_strSessionTitle.str_String), "Persisted");
  EXPECT_TRUE(m_ses.sst_aptTargets[3].pt_bActive);
}

TEST_F(SessionPersistence, TimersAndMoversComeBackInTheirStoredOrder)
{
  const ULONG ulM0 = m_apenMovers[0]->en_ulID, ulM1 = m_apenMovers[1]->en_ulID, ulM2 = m_apenMovers[2]->en_ulID;
  std::string strRecord = Record();
  Forget();
  ASSERT_EQ(Read(strRecord), "");
  EXPECT_EQ(TimerIDs(m_wo), (std::vector<ULONG>{ulM1, ulM0}));
  EXPECT_EQ(MoverIDs(m_wo), (std::vector<ULONG>{ulM2, ulM0}));

  // a listed entity becomes a mover whatever its state said; one its state made a mover but
  // the list leaves out stays where the world's state put it
  const size_t iMovers = Chunk(strRecord, "MVRS");
  strRecord.replace(iMovers + 12, 4, LE32(ulM1));
  Forget();
  ASSERT_EQ(Read(strRecord), "");
  EXPECT_EQ(MoverIDs(m_wo), (std::vector<ULONG>{ulM0, ulM2, ulM1}));
}

TEST_F(SessionPersistence, AFailedReadLeavesNoEntitiesAndNoPlayers)
{
  const std::string strRecord = Record();
  const size_t iMovers = Chunk(strRecord, "MVRS");
  const size_t iBuild = strRecord.find("BUIV");
  CEntity *penMachine = Create(m_wo, "Machine");
  const ULONG ulMachine = penMachine->en_ulID;
  const std::string strWithMachine = Record();

  struct Case {
    const char *strName;
    std::string strRecord;
    std::string strError;  // its start
  };
  const INDEX iMover = m_wo.wo_cenAllEntities.Index(m_apenMovers[0]);
  const Case acases[] = {
    {"cut short", strRecord.substr(0, strRecord.size() - 60), "Cannot read"},
    {"unknown mover", std::string(strRecord).replace(iMovers + 8, 4, LE32(0x7777)),
     "Unknown entity ID 30583 in the session state"},
    {"mover that cannot move",
     std::string(strWithMachine).replace(Chunk(strWithMachine, "MVRS") + 8, 4, LE32(ulMachine)),
     "Entity " + std::to_string(ulMachine) + " of the session state's movers cannot move"},
    {"newer build", std::string(strRecord).replace(iBuild + 4, 4, LE32(10001)), "File"},
    // slot 3's entity index, after the 16 and three inactive slots
    {"player that is no player",
     std::string(strRecord).replace(iMovers + 36, 4, LE32(ULONG(iMover))),
     "Entity " + std::to_string(iMover) + " is no player"},
  };
  for (const Case &c : acases) {
    // the game as it ran: entities and a player
    Forget();
    ASSERT_EQ(Read(strWithMachine), "");
    ASSERT_TRUE(m_ses.sst_aptTargets[3].pt_bActive);

    const std::string strError = Read(c.strRecord);
    EXPECT_EQ(strError.rfind(c.strError, 0), 0u) << c.strName << ": " << strError;
    EXPECT_EQ(m_wo.wo_cenAllEntities.Count(), 0) << c.strName;
    for (INDEX i = 0; i < 16; i++) {
      EXPECT_FALSE(m_ses.sst_aptTargets[i].pt_bActive) << c.strName << " " << i;
    }
  }
}

TEST_F(SessionPersistence, ALevelRememberedTwiceKeepsTheSecondCopyAndIsRestoredOnce)
{
  m_ses.RememberCurrentLevel(strLevel);
  Create(m_wo, "Machine");
  const INDEX ctEntities = m_wo.wo_cenAllEntities.Count();
  m_ses.RememberCurrentLevel("LEVELS/persist.WLD");
  m_ses.RememberCurrentLevel("Levels/Other.wld");
  EXPECT_EQ(m_ses.sst_lhRememberedLevels.Count(), 2);
  RememberedLevel *prl = m_ses.FindRememberedLevel("levels/PERSIST.wld");
  ASSERT_NE(prl, nullptr);
  EXPECT_EQ(std::string(prl->rl_strFileName.str_String), "LEVELS/persist.WLD");
  EXPECT_EQ(m_ses.FindRememberedLevel("Levels/Elsewhere.wld"), nullptr);

  // back to it: the second copy, at the session's tick, and no longer remembered
  Forget();
  m_ses.sst_tmLastProcessedTick = 30.0f;
  m_ses.RestoreOldLevel(strLevel);
  EXPECT_EQ(m_wo.wo_cenAllEntities.Count(), ctEntities);
  EXPECT_TRUE(m_ses.sst_aptTargets[3].pt_bActive);
  EXPECT_EQ(_pTimer->CurrentTick(), 30.0f);
  EXPECT_EQ(m_ses.FindRememberedLevel(strLevel), nullptr);
  EXPECT_EQ(m_ses.sst_lhRememberedLevels.Count(), 1);

  m_ses.ForgetOldLevels();
  EXPECT_TRUE(m_ses.sst_lhRememberedLevels.IsEmpty());
}

TEST_F(SessionPersistence, SyncDumpsGrowWithTheirDepth)
{
  const INDEX ctLive = m_wo.wo_cenEntities.Count();
  const INDEX ctAll = m_wo.wo_cenAllEntities.Count();
  struct Case {
    INDEX iDepth;
    bool bDetails;   // finished, seed, movers
    bool bEntities;  // the two entity sections
  };
  for (const Case &c : {Case{0, false, false}, Case{1, true, false}, Case{2, true, true}}) {
    CTMemoryStream strm;
    m_ses.DumpSync_t(strm, c.iDepth);
    const std::string str = Text(strm);
    const std::string strHead = "Level: 3\nSequence: 250\nTick: 12.5\nPaused: 1\n";
    EXPECT_EQ(str.rfind(strHead, 0), 0u) << c.iDepth;
    EXPECT_EQ(str.find("Finished: 0\nRandom seed: 0xdeadbeef\n") == strHead.size(), c.bDetails) << c.iDepth;
    const size_t iPlayers = str.find("\n\n======================== players:\n");
    ASSERT_NE(iPlayers, std::string::npos) << c.iDepth;
    EXPECT_NE(str.find("class: 'ZPlayer'", iPlayers), std::string::npos) << c.iDepth;
    EXPECT_NE(str.find("\n -- action:\npa_vTranslation:  1,2,3 ", iPlayers), std::string::npos) << c.iDepth;
    const size_t iMovers = str.find("\n\n======================== movers:\n");
    EXPECT_EQ(iMovers != std::string::npos, c.bDetails) << c.iDepth;
    if (iMovers != std::string::npos) {
      EXPECT_NE(str.find("class: 'ZMover'", iMovers), std::string::npos) << c.iDepth;
    }
    const std::string strLive = "\n\n======================== active entities (" + std::to_string(ctLive) + "):\n";
    const std::string strAll = "\n\n======================== all entities (" + std::to_string(ctAll) + "):\n";
    EXPECT_EQ(str.find(strLive) != std::string::npos, c.bEntities) << c.iDepth;
    EXPECT_EQ(str.find(strAll) != std::string::npos, c.bEntities) << c.iDepth;
  }

  // the file form leads with the line and the CRC a synchronisation check would carry
  CTMemoryStream strmFile, strmDump;
  m_ses.DumpSyncToFile_t(strmFile, 1);
  m_ses.DumpSync_t(strmDump, 1);
  ULONG ulCRC = 0xFFFFFFFFUL;
  m_ses.ChecksumForSync(ulCRC, 1);
  char strCRC[32];
  snprintf(strCRC, sizeof(strCRC), "CRC: 0x%08X\n", ~ulCRC);
  EXPECT_EQ(Text(strmFile), std::string(82, '_') + "\n" + strCRC + Text(strmDump));
}

}  // namespace

}  // namespace sessionpersistencetests
