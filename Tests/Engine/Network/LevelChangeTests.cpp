// Level changes on the session's own world: levels built as rooms and saved as world files,
// a test entity that asks for the change at a tick, the carried entities and players, the
// fallback to the old level, and what the server and a client reset.

#include "SessionTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/Server.h>
#include <Engine/Network/SessionState.h>

#include <string>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace levelchangetests {

namespace {

using enttest::Create;
using enttest::Property;
using streamtest::Fnm;

CPlayerCharacter Character(const char *strName, UBYTE ubGUID)
{
  CPlayerCharacter pc;
  pc.pc_strName = strName;
  memset(pc.pc_aubGUID, 0, sizeof(pc.pc_aubGUID));
  pc.pc_aubGUID[0] = ubGUID;
  return pc;
}

// Entities of a test class in a world.
std::vector<CEntity *> OfClass(CWorld &wo, const char *strClass)
{
  std::vector<CEntity *> apen;
  for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
    if (std::string(wo.wo_cenEntities[i].en_pecClass->ecl_pdecDLLClass->dec_strName) == strClass) {
      apen.push_back(wo.wo_cenEntities.Pointer(i));
    }
  }
  return apen;
}

class LevelChangeTest : public sessiontest::SessionTest {
protected:
  void SetUp() override
  {
    StartSession("Classes/Player.ecl", "CZPlayer");
    for (const char *strClass : {"Traveller", "LevelChanger"}) {
      restest::WriteInstallFile("Classes/ZTest/" + std::string(strClass) + ".ecl",
                                "Package: TFNM Bin\\ZTest.dll\nClass: CZ" + std::string(strClass) + "\n");
    }
    streamtest::CaptureConsole();
    _lphCurrent = 0;
    _pTimer->SetCurrentTick(0.0f);
    m_ses.sst_tmLastProcessedTick = 0.0f;
    m_ses.sst_ulSpawnFlags = 0xFFFFFFFF;
    m_ses.sst_iLevel = 0;
    m_ses.sst_bWaitingForServer = FALSE;
    // levels 1 and 2: a room each, with a machine to tell them apart; level 1 asks for level 2
    // at 0.1 s with the flags 5 and has a traveller
    MakeLevel("Levels/One.wld", 1, [&](CWorld &wo) {
      CEntity *penChanger = Create(wo, "LevelChanger");
      Property<CTFileName>(penChanger, "Level") = Fnm("Levels/Two.wld");
      Property<INDEX>(penChanger, "Flags") = 5;
      Property<FLOAT>(penChanger, "Change time") = 0.1f;
      penChanger->Initialize(EVoid());
      CEntity *penTraveller = Create(wo, "Traveller");
      penTraveller->SetPlacement(CPlacement3D(FLOAT3D(3, 1, -2), ANGLE3D(90, 0, 0)));
      penTraveller->Initialize(EVoid());
    });
    MakeLevel("Levels/Two.wld", 2, [&](CWorld &wo) {
      CEntity *penWatcher = Create(wo, "LevelChanger");
      Property<FLOAT>(penWatcher, "Change time") = 1e6f;
      penWatcher->Initialize(EVoid());
    });
    m_wo.Load_t(Fnm("Levels/One.wld"));
    _pNetwork->nl_fnmLevel = Fnm("Levels/One.wld");
  }
  void TearDown() override
  {
    DeactivateTargets();
    m_ses.ForgetOldLevels();
    MoverTest::TearDown();
    m_ses.sst_iLastProcessedSequence = -1;
    m_ses.sst_tmLastProcessedTick = 0.0f;
    m_ses.sst_bWaitingForServer = FALSE;
    _pNetwork->nl_bServing = FALSE;
    _pNetwork->nl_psrvServer->srv_aSyncChecks.Clear();
    for (INDEX i = 0; i < 16; i++) {
      _pNetwork->nl_psrvServer->srv_aPlayerBuffers[i].Deactivate();
      _pNetwork->nl_psrvServer->srv_aPlayerBuffers[i].pbf_abActions.Clear();
    }
    _pNetwork->nl_iPendingLevelFlags = 0;
    _lphCurrent = 0;
    delete _pShell;
    _pShell = NULL;
  }

  // A level of one room holding a machine labelled with the level's number.
  template<class Fill>
  void MakeLevel(const char *strFile, INDEX iLevel, Fill fill)
  {
    CWorld wo;
    CEntity *penRoom = Create(wo, "Room");
    penRoom->Initialize(EVoid());
    roomtest::AddBox(penRoom->en_pbrBrush, FLOAT3D(-8, 0, -8), FLOAT3D(8, 4, 8));
    penRoom->en_pbrBrush->CalculateBoundingBoxes();
    CEntity *penMachine = Create(wo, "Machine");
    penMachine->Initialize(EVoid());
    Property<CTString>(penMachine, "Log") = CTString(0, "level%d", iLevel);
    fill(wo);
    wo.Save_t(Fnm(strFile));
  }

  // A started test player of the game world in a slot, with a character; it crosses levels as
  // the game's players do.
  CPlayerEntity *Player(INDEX iSlot, const CPlayerCharacter &pc)
  {
    CEntity *pen = Create(m_wo, "Player");
    Property<INDEX>(pen, "Label") = iSlot;
    pen->Initialize(EVoid());
    ((CPlayerEntity *)pen)->en_pcCharacter = pc;
    pen->en_ulFlags |= ENF_CROSSESLEVELS;
    CPlayerTarget &pt = m_ses.sst_aptTargets[iSlot];
    pt.Activate();
    pt.AttachEntity((CPlayerEntity *)pen);
    return (CPlayerEntity *)pen;
  }

  void Tick(FLOAT tmTick)
  {
    CNetworkMessage nm(MSG_SEQ_ALLACTIONS);
    for (INDEX i = 0; i < m_ses.GetPlayersCount(); i++) {
      nm << CPlayerAction();
    }
    nm.Rewind();
    m_ses.sst_tmLastProcessedTick = tmTick;
    m_ses.ProcessGameTick(nm, tmTick);
  }
  // The ticks up to the change, the change as the main loop makes it, and the tick after it.
  void RunChange(void)
  {
    Tick(0.05f);
    EXPECT_EQ(_lphCurrent, 0);
    Tick(0.10f);
    ASSERT_EQ(_lphCurrent, 2);
    _pNetwork->ChangeLevel_internal();
    _lphCurrent = 3;
    Tick(0.15f);
    EXPECT_EQ(_lphCurrent, 0);
  }
  std::string MachineLog(void)
  {
    std::vector<CEntity *> apen = OfClass(m_wo, "ZMachine");
    return apen.size() == 1 ? enttest::Log(apen[0]) : "machines: " + std::to_string(apen.size());
  }
};

TEST_F(LevelChangeTest, OnlyTheFirstRequestOfATickTakesEffect)
{
  _pNetwork->ChangeLevel(Fnm("Levels/Two.wld"), TRUE, 3);
  _pNetwork->ChangeLevel(Fnm("Levels/Three.wld"), FALSE, 4);
  EXPECT_EQ(_lphCurrent, 1);
  EXPECT_EQ(std::string(_pNetwork->nl_fnmPendingLevel), "Levels/Two.wld");
  EXPECT_TRUE(_pNetwork->nl_bRememberLevel);
  EXPECT_EQ(_pNetwork->nl_iPendingLevelFlags, 3);
}

// The entity of level 1 asks at its tick; the machine of level 1 stays behind, the traveller
// and the players go along, each player to its own slot.
TEST_F(LevelChangeTest, MarkedEntitiesAndPlayersCrossToTheNewLevel)
{
  CPlayerEntity *penA = Player(2, Character("A", 1));
  Player(5, Character("B", 2));
  penA->SetPlacement(CPlacement3D(FLOAT3D(1, 1, 1), ANGLE3D(45, 0, 0)));
  m_ses.sst_aptTargets[2].pt_paLastAction.pa_aRotation = ANGLE3D(7, 0, 0);
  m_ses.sst_aptTargets[2].pt_paPreLastAction.pa_aRotation = ANGLE3D(6, 0, 0);
  Property<INDEX>(OfClass(m_wo, "ZTraveller")[0], "Value") = 42;
  EXPECT_EQ(MachineLog(), "level1");
  const INDEX iLevelBefore = m_ses.sst_iLevel;

  RunChange();

  EXPECT_EQ(std::string(_pNetwork->nl_fnmLevel), "Levels/Two.wld");
  EXPECT_EQ(MachineLog(), "level2");
  EXPECT_EQ(OfClass(m_wo, "ZLevelChanger").size(), 1u);
  EXPECT_EQ(enttest::Log(OfClass(m_wo, "ZLevelChanger")[0]), "post5 ");
  std::vector<CEntity *> apenTravellers = OfClass(m_wo, "ZTraveller");
  ASSERT_EQ(apenTravellers.size(), 1u);
  EXPECT_EQ(Property<INDEX>(apenTravellers[0], "Value"), 42);
  EXPECT_EQ(apenTravellers[0]->GetPlacement().pl_vPosition, FLOAT3D(3, 1, -2));
  EXPECT_EQ(apenTravellers[0]->GetPlacement().pl_aOrientation, ANGLE3D(90, 0, 0));
  EXPECT_TRUE(apenTravellers[0]->en_ulFlags & ENF_CROSSESLEVELS);

  ASSERT_EQ(OfClass(m_wo, "ZPlayer").size(), 2u);
  for (INDEX iSlot = 0; iSlot < 16; iSlot++) {
    CPlayerTarget &pt = m_ses.sst_aptTargets[iSlot];
    EXPECT_EQ(pt.pt_bActive, iSlot == 2 || iSlot == 5) << iSlot;
    if (pt.pt_bActive) {
      ASSERT_NE(pt.pt_penPlayerEntity, nullptr);
      EXPECT_EQ(pt.pt_penPlayerEntity->en_pcCharacter.pc_aubGUID[0], iSlot == 2 ? 1 : 2);
      EXPECT_EQ(pt.pt_penPlayerEntity->en_pwoWorld, &m_wo);
    } else {
      EXPECT_EQ(pt.pt_penPlayerEntity, nullptr);
    }
  }
  CPlayerEntity *penNewA = m_ses.sst_aptTargets[2].pt_penPlayerEntity;
  EXPECT_EQ(penNewA->GetPlacement().pl_vPosition, FLOAT3D(1, 1, 1));
  // the tick after the change applied the empty action as a difference to the restored one
  EXPECT_EQ(m_ses.sst_aptTargets[2].pt_paPreLastAction.pa_aRotation, ANGLE3D(7, 0, 0));
  EXPECT_EQ(m_ses.sst_iLevel, iLevelBefore + 1);
  EXPECT_TRUE(_bReinitEntitiesWhileCopying);
  // not serving: the client waits for the server's next game stream
  EXPECT_TRUE(_pNetwork->IsWaitingForServer());
}

// The tick whose entity asks for the change is the last of the old level, however many blocks a
// machine holds after it: they wait for the new level, on every machine alike.
TEST_F(LevelChangeTest, TheBlocksAfterTheChangingTickWaitForTheNewLevel)
{
  m_ses.sst_iLastProcessedSequence = -1;
  for (INDEX iSeq = 0; iSeq < 4; iSeq++) {
    CNetworkStreamBlock nsb(MSG_SEQ_ALLACTIONS, iSeq);
    nsb << FLOAT(0.05f * FLOAT(iSeq + 1));
    nsb.Rewind();
    m_ses.sst_nsGameStream.AddBlock(nsb);
  }
  m_ses.ProcessGameStream();
  EXPECT_EQ(_lphCurrent, 2);
  EXPECT_EQ(m_ses.sst_iLastProcessedSequence, 1);
  EXPECT_EQ(m_ses.sst_tmLastProcessedTick, 0.10f);
  EXPECT_EQ(MachineLog(), "level1");
  m_ses.sst_nsGameStream.Clear();
}

// A stream the server never sends: a character joins again in another slot while its old slot
// stays. Its entity goes to the new slot; the old one stays active without an entity, and the
// ticks, the synchronisation CRC and the level change pass it by.
TEST_F(LevelChangeTest, ASlotThatLostItsEntityIsPassedBy)
{
  CPlayerEntity *penA = Player(2, Character("A", 1));
  CNetworkMessage nmAdd(MSG_SEQ_ADDPLAYER);
  nmAdd << INDEX(5) << Character("A", 1);
  nmAdd.Rewind();
  m_ses.ProcessGameStreamBlock(nmAdd);
  ASSERT_TRUE(m_ses.sst_aptTargets[2].pt_bActive);
  ASSERT_EQ(m_ses.sst_aptTargets[2].pt_penPlayerEntity, nullptr);
  ASSERT_EQ(m_ses.sst_aptTargets[5].pt_penPlayerEntity, penA);
  ULONG ulCRC = 0xFFFFFFFF;
  m_ses.ChecksumForSync(ulCRC, 2);

  RunChange();
  EXPECT_EQ(MachineLog(), "level2");
  EXPECT_TRUE(m_ses.sst_aptTargets[2].pt_bActive);
  EXPECT_EQ(m_ses.sst_aptTargets[2].pt_penPlayerEntity, nullptr);
  ASSERT_NE(m_ses.sst_aptTargets[5].pt_penPlayerEntity, nullptr);
  EXPECT_EQ(m_ses.sst_aptTargets[5].pt_penPlayerEntity->en_pcCharacter.pc_aubGUID[0], 1);
}

TEST_F(LevelChangeTest, AMissingLevelFallsBackToTheOldOne)
{
  Player(0, Character("A", 1));
  CEntity *penChanger = OfClass(m_wo, "ZLevelChanger")[0];
  Property<CTFileName>(penChanger, "Level") = Fnm("Levels/Missing.wld");

  RunChange();

  // the loading error as it was thrown, with no line end of its own
  const std::string strPrinted = con_strCapture.str_String;
  const std::string strError = streamtest::Thrown([] { CWorld wo; wo.Load_t(Fnm("Levels/Missing.wld")); });
  ASSERT_NE(strError.find("Missing.wld"), std::string::npos);
  const size_t iError = strPrinted.find("Cannot change level:\n" + strError);
  ASSERT_NE(iError, std::string::npos) << strPrinted;
  EXPECT_NE(strPrinted.substr(iError + 21 + strError.size(), 1), "\n") << strPrinted;
  EXPECT_EQ(std::string(_pNetwork->nl_fnmLevel), "Levels/One.wld");
  EXPECT_EQ(std::string(_pNetwork->nl_fnmPendingLevel), "Levels/One.wld");
  EXPECT_EQ(MachineLog(), "level1");
  // the carried traveller came along once more beside the reloaded level's own one
  EXPECT_EQ(OfClass(m_wo, "ZTraveller").size(), 2u);
  EXPECT_TRUE(m_ses.sst_aptTargets[0].pt_bActive);
  EXPECT_NE(m_ses.sst_aptTargets[0].pt_penPlayerEntity, nullptr);
}

// A remembered level comes back as it was left; a change without the flag forgets them all.
TEST_F(LevelChangeTest, ARememberedLevelReturnsAsItWasLeft)
{
  Player(1, Character("A", 1));
  Property<BOOL>(OfClass(m_wo, "ZLevelChanger")[0], "Remember") = TRUE;
  Property<CTString>(OfClass(m_wo, "ZMachine")[0], "Log") = "left like this";
  RunChange();
  EXPECT_EQ(MachineLog(), "level2");
  EXPECT_EQ(m_ses.sst_lhRememberedLevels.Count(), 1);
  EXPECT_NE(m_ses.FindRememberedLevel(Fnm("Levels/One.wld")), nullptr);

  _pNetwork->ChangeLevel(Fnm("Levels/One.wld"), FALSE, 0);
  Tick(0.20f);
  ASSERT_EQ(_lphCurrent, 2);
  _pNetwork->ChangeLevel_internal();
  _lphCurrent = 3;
  Tick(0.25f);

  EXPECT_EQ(std::string(_pNetwork->nl_fnmLevel), "Levels/One.wld");
  EXPECT_EQ(MachineLog(), "left like this");
  // the traveller left the remembered level before it was kept, and came back once
  EXPECT_EQ(OfClass(m_wo, "ZTraveller").size(), 1u);
  EXPECT_EQ(OfClass(m_wo, "ZPlayer").size(), 1u);
  EXPECT_TRUE(m_ses.sst_aptTargets[1].pt_bActive);
  EXPECT_EQ(m_ses.sst_lhRememberedLevels.Count(), 0);
}

// The server drops the checks of the old level, does not count the time of the change into a
// client's silence (a silence from before it still counts), and gives each active player a still
// action that keeps where it looks.
TEST_F(LevelChangeTest, AServerStartsItsClientsAnew)
{
  CServer &srv = *_pNetwork->nl_psrvServer;
  _pNetwork->nl_bServing = TRUE;
  srv.srv_aSyncChecks.New(3);
  srv.srv_aSockets[1].sso_tvLastHeard = CTimerValue(SQUAD(12345));
  srv.srv_aSockets[1].sso_tmNewestSync = 4.0f;
  CPlayerBuffer &pbf = srv.srv_aPlayerBuffers[3];
  pbf.Activate(1);
  pbf.pbf_paLastAction.pa_vTranslation = FLOAT3D(1, 2, 3);
  pbf.pbf_paLastAction.pa_aRotation = ANGLE3D(10, 20, 30);
  pbf.pbf_paLastAction.pa_aViewRotation = ANGLE3D(1, 2, 3);
  pbf.pbf_paLastAction.pa_ulButtons = 7;

  Tick(0.05f);
  Tick(0.10f);
  std::vector<SQUAD> allHeard;
  for (INDEX i = 0; i < 16; i++) {
    allHeard.push_back(srv.srv_aSockets[i].sso_tvLastHeard.tv_llValue);
  }
  const SQUAD llBefore = _pTimer->GetHighPrecisionTimer().tv_llValue;
  _pNetwork->ChangeLevel_internal();
  const SQUAD llAfter = _pTimer->GetHighPrecisionTimer().tv_llValue;

  EXPECT_EQ(srv.srv_aSyncChecks.Count(), 0);
  // the client heard long before the change is as silent as before, less the change's time
  EXPECT_GE(srv.srv_aSockets[1].sso_tvLastHeard.tv_llValue, 12345);
  EXPECT_LE(srv.srv_aSockets[1].sso_tvLastHeard.tv_llValue, 12345 + llAfter - llBefore);
  for (INDEX i = 0; i < 16; i++) {
    if (allHeard[i] <= 0) {
      // never heard: still nothing heard
      EXPECT_EQ(srv.srv_aSockets[i].sso_tvLastHeard.tv_llValue, allHeard[i]) << i;
    }
    EXPECT_EQ(srv.srv_aSockets[i].sso_tmNewestSync, -1.0f) << i;
  }
  for (INDEX i = 0; i < 16; i++) {
    EXPECT_EQ(srv.srv_aPlayerBuffers[i].pbf_abActions.GetCount(), i == 3 ? 1 : 0) << i;
  }
  pbf.AdvanceActionBuffer();
  const CPlayerAction &pa = pbf.pbf_paLastAction;
  EXPECT_EQ(pa.pa_aRotation, ANGLE3D(10, 20, 30));
  EXPECT_EQ(pa.pa_aViewRotation, ANGLE3D(1, 2, 3));
  EXPECT_EQ(pa.pa_vTranslation, FLOAT3D(0, 0, 0));
  EXPECT_EQ(pa.pa_ulButtons, 0u);
  EXPECT_FALSE(_pNetwork->IsWaitingForServer());
}

}  // namespace

}  // namespace levelchangetests
