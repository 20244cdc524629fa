/*
 * Starts the engine once per test program and gives tests a game session on its world that moves
 * only when they step it. StartGame lays out the installation and brings up shell and network; the
 * GameTest constructor runs it before taking a reference to the world. World, player slots, timer,
 * session properties and console capture are shared by the whole program, so SetUp and TearDown
 * bring them back to a known start. A tick packs empty actions for the active slots into a
 * message, hands it to the session state, then serves a quick-save request. The other helpers
 * build entities, bodies and brushes on that world.
 */
#include "GameSession.h"
#include "GameInstall.h"

#include "../../Engine/Base/ResourceTestSupport.h"
#include "../../Engine/Graphics/TestFont.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/PlayerAction.h>
#include <Engine/Physics/PlayerEntity.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Templates/Stock_CEntityClass.h>

#include <cmath>
#include <cstring>
#include <cstdlib>
#include <map>

namespace felmortest {

// The shell holds this variable's address from StartGame on, so a script or the game writing the
// symbol writes here, where TickAt polls it.
static INDEX gam_bQuickSave = 0;

// The names the game writes with backslashes, as the engine's file system takes them.
static std::string EngineName(const std::string &strFile)
{
  return CTFileName::convertFromWin32(strFile.c_str());
}

void StartGame(void)
{
  // Later calls return at once: the constructor of each GameTest comes through here, but the
  // engine can be started only once in a process.
  static bool bStarted = false;
  if (bStarted) {
    return;
  }
  bStarted = true;
  restest::StartEngineParts();
  if (!LayOutGame(streamtest::InstallDir())) {
    fprintf(stderr, "the game's installation cannot be laid out in %s\n", streamtest::InstallDir().c_str());
    abort();
  }
  // A network library that is already there is kept, so pointers taken from it earlier stay good.
  if (_pNetwork == NULL) {
    _pNetwork = new CNetworkLibrary;
  }
  _pShell = new CShell;
  _pShell->Initialize();
  // Declared before Init, so the symbol is already bound when the game starts up.
  _pShell->DeclareSymbol("user INDEX gam_bQuickSave;", &gam_bQuickSave);
  _pNetwork->Init("Felmor");
}

std::string InstallDir(void)
{
  return streamtest::InstallDir();
}

void WriteData(const std::string &strFile, const std::string &strBytes)
{
  restest::WriteInstallFile(EngineName(strFile), strBytes);
}

void WriteEditorModel(const std::string &strFile)
{
  WriteData(strFile, restest::ModelBytes({}));
}

void WriteTexture(const std::string &strFile, INDEX pixWidth, INDEX pixHeight)
{
  const std::string strName = EngineName(strFile);
  // The folder has to exist before the texture is written: "Models\\Editor\\Vector.tex" is cut at
  // its last separator to "Models/Editor" below the installation.
  streamtest::MakeDirs(InstallDir() + strName.substr(0, strName.rfind('/')));
  fonttest::WriteTexture(CTString(strName.c_str()), pixWidth, pixHeight, [](INDEX, INDEX) { return 0xFFFFFFFFUL; });
}

void LayOutGameData(void)
{
  static bool bLaidOut = false;
  // The flag takes the command's result, so after a failed copy the next call tries again. The
  // "/." copies what the folder holds, not the folder itself.
  if (!bLaidOut) {
    const std::string strCommand = "cp -r '" ZE_GAME_DATA "/.' '" + InstallDir() + "'";
    bLaidOut = system(strCommand.c_str()) == 0;
    EXPECT_TRUE(bLaidOut) << strCommand;
  }
}

// Single player, cooperative rules, difficulty normal: every enemy really watches and attacks,
// players take damage and items give what they hold.
void SafeSessionProperties(UBYTE *pubBlock)
{
  // Words not set below stay 0. Both pointers view the same block as 32-bit words, so an index
  // means the same place in either: word 34 starts at byte 136.
  memset(pubBlock, 0, 2048);
  INDEX *piWords = (INDEX *)pubBlock;
  FLOAT *pfWords = (FLOAT *)pubBlock;
  piWords[3] = 1;     // cooperative rules
  piWords[4] = 1;     // single player
  piWords[6] = 0;     // game mode: at -1 every enemy watcher is a dummy
  piWords[7] = 1;     // difficulty "Normal"
  piWords[19] = 1;    // health items allowed
  piWords[20] = 1;    // armour items allowed
  pfWords[23] = 1.0f; // enemy strength: at 0 enemies never attack
  pfWords[25] = 1.0f; // damage players take: at 0 they take none
  pfWords[26] = 1.0f; // ammunition quantity: at 0 items give nothing
  pfWords[27] = 1.0f; // mana of received score
  piWords[34] = 2;    // red blood
}

CEntityProperty *PropertyForID(CEntity *pen, ULONG ulID)
{
  if (pen == NULL) {
    return NULL;
  }
  // The search goes from the entity's own class up through its bases and stops at the first record
  // that has the id.
  for (CDLLEntityClass *pdec = pen->en_pecClass->ecl_pdecDLLClass; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctProperties; i++) {
      if (pdec->dec_aepProperties[i].ep_ulID == ulID) {
        return &pdec->dec_aepProperties[i];
      }
    }
  }
  return NULL;
}

void ExpectPropertyTable(CEntity *pen, const std::vector<PropertyRow> &aRows)
{
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  // The sizes must match before the loop, as aRows is indexed by the class's count; ASSERT leaves
  // the function here when they differ.
  ASSERT_EQ(dec.dec_ctProperties, (INDEX)aRows.size());
  for (INDEX i = 0; i < dec.dec_ctProperties; i++) {
    const CEntityProperty &ep = dec.dec_aepProperties[i];
    // With class id 211 (0xD3) and n = 2 the id is 0xD302.
    EXPECT_EQ(ep.ep_ulID, ((ULONG)dec.dec_iID << 8) + aRows[i].n) << "row " << i;
    EXPECT_EQ(ep.ep_eptType, aRows[i].eptType) << aRows[i].n;
    EXPECT_EQ(ep.ep_strName, aRows[i].strName) << aRows[i].n;
    EXPECT_EQ(ep.ep_chShortcut, aRows[i].chShortcut) << aRows[i].n;
  }
}

std::vector<BOOL> TargetAnswers(CEntity *pen, SLONG slPropertyOffset, CEntity *penOther, const char *strClass)
{
  // ids outside the game's range, as the probe's
  CDLLEntityClass decClass = {NULL, 0, NULL, 0, NULL, 0, strClass, "", 31998, &CEntity_DLLClass};
  // Its base is decClass, so a walk up the bases meets strClass one step above the derived class.
  CDLLEntityClass decDerived = {NULL, 0, NULL, 0, NULL, 0, "DerivedTestClass", "", 31999, &decClass};
  CEntityClass eclClass(&decClass), eclDerived(&decDerived);
  CEntityClass *peclOwn = penOther->en_pecClass;
  std::vector<BOOL> abAnswers;
  // The order of this list is the order of the answers; the one for NULL is added last.
  for (CEntityClass *pecl : {&eclClass, &eclDerived, peclOwn}) {
    penOther->en_pecClass = pecl;
    abAnswers.push_back(pen->IsTargetValid(slPropertyOffset, penOther));
  }
  // The two class objects are locals, so penOther must have its own class back before they go out
  // of scope.
  penOther->en_pecClass = peclOwn;
  abAnswers.push_back(pen->IsTargetValid(slPropertyOffset, NULL));
  return abAnswers;
}

// The factory that _decProbe names: it makes the C++ object behind an entity of class "Probe",
// which is what lets Probe cast its result to CProbe.
static CEntity *Probe_New(void)
{
  return new CProbe;
}

// Outside the game's range of class ids, so that no code of the game's classes is one of its own.
static CDLLEntityClass _decProbe = {NULL, 0, NULL, 0, NULL, 0, "Probe", "", 32000, &CEntity_DLLClass, &Probe_New,
                                    NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// No player in any slot: the world's clearing frees the entities the slots point at.
static void EmptyPlayerSlots(void)
{
  CStaticArray<CPlayerTarget> &apt = _pNetwork->nl_psesState->sst_aptTargets;
  for (INDEX i = 0; i < apt.Count(); i++) {
    apt[i].Deactivate();
  }
}

// The comma runs StartGame first: _pNetwork may still be NULL before it, and the reference can be
// bound only once the library exists.
GameTest::GameTest(void) : m_wo((StartGame(), _pNetwork->nl_wldGame))
{
}

void GameTest::SetUp(void)
{
  EmptyPlayerSlots();
  m_wo.Clear();
  CSessionState &ses = *_pNetwork->nl_psesState;
  // The session's time and the timer go back to 0 together, matching m_ctTicks, which starts at 0
  // because gtest builds a new fixture for each test.
  ses.sst_tmLastProcessedTick = 0.0f;
  // Random numbers restart too, so a test's outcome does not depend on the tests run before it.
  ses.ResetRND();
  _pTimer->SetCurrentTick(0.0f);
  _pTimer->SetLerp(0.0f);
  SafeSessionProperties(_pNetwork->nl_aubSessionProperties);
  gam_bQuickSave = 0;
  // The result is dropped on purpose: this empties the capture of what was printed before the test
  // began.
  Console();
}

void GameTest::TearDown(void)
{
  EmptyPlayerSlots();
  m_wo.Clear();
  // Freed only after the world is cleared, since entities in it may still point at these models.
  for (CModelObject *pmo : m_apmoReadOver) {
    delete pmo;
  }
  m_apmoReadOver.clear();
  // A command a test left here would otherwise carry over into the ticks of the next one.
  cmd_cmdOnTick = "";
  _pTimer->SetCurrentTick(0.0f);
}

void GameTest::SetSessionWord(INDEX iWord, INDEX iValue)
{
  ((INDEX *)_pNetwork->nl_aubSessionProperties)[iWord] = iValue;
}

void GameTest::SetSessionFloat(INDEX iWord, FLOAT fValue)
{
  ((FLOAT *)_pNetwork->nl_aubSessionProperties)[iWord] = fValue;
}

FLOAT GameTest::TickTime(INDEX iTick)
{
  // Divided in double and rounded to float once, so the error does not grow with the tick number
  // as it would in a running sum.
  return (FLOAT)((double)iTick / CTimer::TicksPerSecond);
}

INDEX GameTest::TickOf(FLOAT tmTime)
{
  // Rounded, not cut off: tick 14 at 20 ticks a second is 0.7, whose float lies just below it, and
  // cutting 13.9999998 would give tick 13.
  return (INDEX)std::lround((double)tmTime * CTimer::TicksPerSecond);
}

void GameTest::Tick(void)
{
  TickAt(TickTime(m_ctTicks + 1));
}

// All stepping ends up here, so this is where ticks and quick saves are counted. The count goes up
// by one whatever time is passed.
void GameTest::TickAt(FLOAT tmTick)
{
  CNetworkMessage nmActions(MSG_SEQ_ALLACTIONS);
  CSessionState &ses = *_pNetwork->nl_psesState;
  // One empty action for each active slot, in slot order; inactive slots add nothing to the
  // message.
  for (INDEX i = 0; i < ses.sst_aptTargets.Count(); i++) {
    if (ses.sst_aptTargets[i].pt_bActive) {
      nmActions << CPlayerAction();
    }
  }
  // The message has just been written, so it is set back to its start for the session to read.
  nmActions.Rewind();
  // Set before the tick runs, so that code in the tick that asks for the last processed time gets
  // this one.
  ses.sst_tmLastProcessedTick = tmTick;
  ses.ProcessGameTick(nmActions, tmTick);
  m_ctTicks++;
  // Looked at once per tick, so several requests within one tick count as one save.
  if (gam_bQuickSave) {
    m_ctQuickSaves++;
    gam_bQuickSave = 0;
  }
}

void GameTest::Ticks(INDEX ct)
{
  for (INDEX i = 0; i < ct; i++) {
    Tick();
  }
}

bool GameTest::TickUntil(const std::function<bool(void)> &fn, INDEX ct)
{
  // The condition is tested before each tick and once more after the last: ct = 3 means at most
  // three ticks and four tests, and ct = 0 only tests.
  for (INDEX i = 0; i < ct; i++) {
    if (fn()) {
      return true;
    }
    Tick();
  }
  return fn();
}

CEntity *GameTest::Create(const std::string &strClass, const CPlacement3D &pl)
{
  CEntity *pen = NULL;
  // A class that cannot be loaded fails the test but does not end it: the caller then gets NULL.
  const std::string strError = streamtest::Thrown([&] {
    pen = m_wo.CreateEntity_t(pl, CTString(EngineName("Classes\\" + strClass + ".ecl").c_str()));
  });
  EXPECT_EQ(strError, "") << strClass;
  return pen;
}

CEntity *GameTest::CreateOfRecord(CDLLEntityClass &dec, const CPlacement3D &pl)
{
  // classes of no stock, which stay while the program runs: the table is never destroyed
  static std::map<CDLLEntityClass *, CEntityClass *> &mapClasses = *new std::map<CDLLEntityClass *, CEntityClass *>;
  // A reference into the map: the first use of a record inserts NULL, and the assignment below
  // fills that entry. The key is the record's address, so a record must live as long as the
  // program.
  CEntityClass *&pecl = mapClasses[&dec];
  if (pecl == NULL) {
    pecl = new CEntityClass(&dec);
    pecl->AddReference();
    // in the class stock under a file name of its own, used for good: the world finds it by that
    // name when it copies one of its entities
    pecl->ser_FileName = CTString(("Classes/TestRecords/" + std::to_string(dec.dec_iID) + ".ecl").c_str());
    pecl->MarkUsed();
    _pEntityClassStock->st_ctObjects.Add(pecl);
    _pEntityClassStock->st_ntObjects.Add(pecl);
  }
  return m_wo.CreateEntity(pl, pecl);
}

std::vector<CEntity *> GameTest::Alive(const char *strClass, bool bDerived)
{
  std::vector<CEntity *> apen;
  for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
    CEntity *pen = m_wo.wo_cenEntities.Pointer(i);
    // Destroyed entities can still be in the container, so the flag decides, not their presence.
    if (!(pen->GetFlags() & ENF_DELETED) && (bDerived ? IsDerivedFromClass(pen, strClass) : IsOfClass(pen, strClass))) {
      apen.push_back(pen);
    }
  }
  return apen;
}

CProbe *GameTest::Probe(const CPlacement3D &pl)
{
  return (CProbe *)CreateOfRecord(_decProbe, pl);
}

void GameTest::PlacePlayer(INDEX iSlot, CEntity *penPlayer)
{
  CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[iSlot];
  pt.Activate();
  // The cast is unchecked: penPlayer has to be an entity of a class derived from CPlayerEntity.
  pt.AttachEntity((CPlayerEntity *)penPlayer);
}

void GameTest::GiveBody(CEntity *pen, const char *strModel)
{
  // An entity that is a model already is not set up again; only its model is exchanged.
  if (pen->en_RenderType != CEntity::RT_MODEL) {
    pen->InitAsModel();
  }
  pen->SetModel(CTString(CTFileName::convertFromWin32(strModel)));
  pen->SetCollisionFlags(0x12C08);
  pen->FindSectorsAroundEntity();
}

CEntity *GameTest::StandingPlayer(const FLOAT3D &v, const char *strModel, INDEX iSlot)
{
  CEntity *pen = Create("Player", CPlacement3D(v, ANGLE3D(0, 0, 0)));
  // Initialize is not called, unlike in JoinPlayer, so the player's own code is not started and
  // the alive flag has to be set by hand.
  pen->SetFlags(pen->GetFlags() | ENF_ALIVE);
  GiveBody(pen, strModel);
  if (iSlot >= 0) {
    PlacePlayer(iSlot, pen);
  }
  return pen;
}

CEntity *GameTest::JoinPlayer(INDEX iSlot, const char *strName, INDEX ctTicks)
{
  CEntity *penPlayer = Create("Player");
  ((CPlayerEntity *)penPlayer)->en_pcCharacter = CPlayerCharacter(strName);
  // Name and slot are in place before Initialize, so the player's start-up finds both.
  PlacePlayer(iSlot, penPlayer);
  penPlayer->Initialize(EVoid());
  Ticks(ctTicks);
  return penPlayer;
}

std::vector<CEntity *> GameTest::OfClass(const char *strClass)
{
  std::vector<CEntity *> apen;
  for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
    CEntity *pen = m_wo.wo_cenEntities.Pointer(i);
    if (!(pen->GetFlags() & ENF_DELETED) && IsOfClass(pen, strClass)) {
      apen.push_back(pen);
    }
  }
  return apen;
}

void GameTest::Send(CEntity *pen, const CEntityEvent &ee)
{
  pen->SendEvent(ee);
}

void GameTest::ReadBack(CEntity *pen)
{
  // The placement is not part of what the entity reads back, so it is kept here and set again
  // afterwards.
  const CPlacement3D plSaved = pen->GetPlacement();
  // polygons are written by their index in the world, as a world's save numbers them first
  m_wo.wo_baBrushes->MakeIndices();
  CTMemoryStream strm;
  const std::string strError = streamtest::Thrown([&] {
    pen->Write_t(&strm);
    strm.SetPos_t(0);
    // read as a fresh entity is, which has no collision, model or shading yet
    pen->DiscardCollisionInfo();
    // The old model is set aside rather than deleted, because others may still point at it; the
    // NULL makes the entity look as if it had none.
    if (pen->en_RenderType == CEntity::RT_MODEL || pen->en_RenderType == CEntity::RT_EDITORMODEL) {
      m_apmoReadOver.push_back(pen->en_pmoModelObject);
      pen->en_pmoModelObject = NULL;
    }
    delete pen->en_psiShadingInfo;
    pen->en_psiShadingInfo = NULL;
    _bReadEntitiesByID = TRUE;
    pen->Read_t(&strm);
  });
  // Cleared outside the guarded block, so that the global flag does not stay set when the read
  // throws.
  _bReadEntitiesByID = FALSE;
  EXPECT_EQ(strError, "");
  pen->SetPlacement(plSaved);
  m_wo.LinkEntitiesToSectors();
}

void GameTest::AddBrushBox(CEntity *pen, const FLOAT3D &vMin, const FLOAT3D &vMax, BOOL bFacingIn)
{
  // A second box joins the brush the first one made, as another sector of its first mip.
  if (pen->en_pbrBrush == NULL) {
    pen->InitAsBrush();
  }
  CBrushMip *pbm = pen->en_pbrBrush->GetFirstMip();
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  MakeBoxSector(bsc, vMin, vMax, bFacingIn);
  // The planes come from the box's vertices, so they are made before the sector is updated; the
  // bounding boxes are computed last, from the finished sector.
  bsc.MakePlanesFromVertices();
  bsc.UpdateSector();
  pen->en_pbrBrush->CalculateBoundingBoxes();
}

CEntity *GameTest::StartController(void)
{
  // The files come before the entities, whose classes name them.
  WriteEditorModel("Models\\Editor\\Axis.mdl");
  WriteTexture("Models\\Editor\\Vector.tex");
  WriteEditorModel("Models\\Editor\\WorldSettingsController.mdl");
  WriteTexture("Models\\Editor\\WorldSettingsController.tex");
  CEntity *penController = Create("WorldSettingsController");
  penController->Initialize(EVoid());
  CEntity *penViewer = Create("BackgroundViewer");
  // Set before the viewer is initialized, and after the controller was, so the viewer starts with
  // a working controller to point at.
  Property<CEntityPointer>(penViewer, 0xD302) = penController;   // "World settings controller"
  penViewer->Initialize(EVoid());
  return penController;
}

CEntity *GameTest::Hall(const FLOATaabbox3D &boxRoom)
{
  CEntity *penBase = Create("WorldBase");
  // Also set ahead of Initialize, so that the base is started as a zoning brush.
  Property<BOOL>(penBase, 0x6402) = TRUE;   // "Zoning"
  penBase->Initialize(EVoid());
  CBrushMip *pbm = penBase->en_pbrBrush->GetFirstMip();
  CStaticStackArray<FLOATaabbox3D> aboxNone;
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  MakeRoomSector(bsc, boxRoom, aboxNone);
  bsc.UpdateSector();
  penBase->en_pbrBrush->CalculateBoundingBoxes();
  m_wo.wo_baBrushes->LinkPortalsAndSectors();
  return penBase;
}

std::string GameTest::Console(void)
{
  // Copied before the capture is emptied, so two calls in a row give the text and then "".
  const std::string str = con_strCapture.str_String;
  con_strCapture = "";
  return str;
}

}  // namespace felmortest
