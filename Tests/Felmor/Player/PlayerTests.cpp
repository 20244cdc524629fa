// The player: its class as worlds and saved games store it, its rings of shells and sprays, its
// save chunk, its synchronisation, and its life from joining through death to leaving.

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"
#include "../Support/ScriptedHost.h"

#include <Engine/Base/IFeel.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundData.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/PlayerWeapons.h>
#include <Felmor/World/WorldBase.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

// Property ids of the player the tests read.
const ULONG PLR_ARMOR = 0x19103, PLR_KEYS = 0x19105, PLR_FLAGS = 0x19107, PLR_WEAPONS = 0x19110,
            PLR_ANIMATOR = 0x19111, PLR_VIEW = 0x19112, PLR_GENDER = 0x19121, PLR_STATE = 0x19122,
            PLR_MANA = 0x19151, PLR_MANAFRACTION = 0x1915E, PLR_LATENCYAVG = 0x19159, PLR_RESPAWNSTAGE = 0x19162,
            PLR_INVULNERABILITY = 0x191A1, PLR_DAMAGEPOWERUP = 0x191A2;

class PlayerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // the default appearance and what it names
    _pNetwork->nl_psesState->sst_bGameFinished = FALSE;
  }
  void TearDown(void) override
  {
    _pNetwork->nl_psesState->sst_bGameFinished = FALSE;
    GameTest::TearDown();
  }
  // A player joined in that slot and started: past its first 0.2 s.
  CPlayer *Join(INDEX iSlot, const char *strName = "Bo")
  {
    CPlayer *pplr = (CPlayer *)Create("Player");
    pplr->en_pcCharacter = CPlayerCharacter(strName);
    PlacePlayer(iSlot, pplr);
    pplr->Initialize(EVoid());
    return pplr;
  }
  static void SetAppearance(CPlayerCharacter &pc, const char *strName, INDEX ctBytes)
  {
    memset(pc.pc_aubAppearance, 0, sizeof(pc.pc_aubAppearance));
    memcpy(pc.pc_aubAppearance, strName, ctBytes);
  }
  // The player's death, by that inflictor with that damage.
  static void Kill(CPlayer *pplr, CEntity *penKiller, DamageType dmt, FLOAT3D vDirection = FLOAT3D(0, 0, 0))
  {
    pplr->ReceiveDamage(penKiller, dmt, 10000.0f, pplr->GetPlacement().pl_vPosition, vDirection);
  }
};

/*-------------------------------------------------------------------------- the class */

TEST_F(PlayerTest, ClassRecordPropertiesComponentsAndStates)
{
  CEntity *pen = Create("Player");
  const CDLLEntityClass *pdec = pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(pdec->dec_iID, 401);
  EXPECT_STREQ(pdec->dec_strName, "Player");
  EXPECT_STREQ(pdec->dec_pdecBase->dec_strName, "PlayerEntity");
  // the numbers in the order of declaration: 0x12d between 0x124 and 0x125
  const INDEX aiNumbers[] = {
      1,   2,   3,   4,   5,   6,   7,   16,  17,  18,  19,  20,  21,  26,  27,  28,  29,  33,  34,  35,
      36,  45,  37,  38,  39,  43,  40,  41,  42,  48,  47,  49,  50,  57,  44,  51,  52,  53,  54,  55,
      56,  60,  61,  62,  63,  64,  65,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  81,  94,  84,
      85,  89,  88,  87,  86,  96,  97,  98,  99,  100, 101, 103, 105, 106, 107, 108, 93,  110, 111, 112,
      113, 114, 115, 120, 121, 122, 123, 130, 131, 132, 135, 136, 137, 138, 150, 151, 152, 153, 154, 155,
      156, 160, 161, 162, 163, 166, 167, 168, 169, 180, 181, 182, 183, 184, 190, 191, 192, 255};
  ASSERT_EQ(pdec->dec_ctProperties, 118);
  for (INDEX i = 0; i < 118; i++) {
    EXPECT_EQ(pdec->dec_aepProperties[i].ep_ulID, ULONG(0x19100 + aiNumbers[i])) << i;
    EXPECT_STREQ(pdec->dec_aepProperties[i].ep_strName, i == 0 ? "Name" : "") << i;
  }
  ASSERT_EQ(pdec->dec_ctComponents, 91);
  std::vector<INDEX> aiComponents;
  for (INDEX i = 1; i <= 6; i++) aiComponents.push_back(i);
  for (INDEX i : {50, 51, 52, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 66, 67, 70, 71, 72, 73, 75, 76, 80, 81, 82, 85,
                  86, 87, 88, 89, 90, 91}) {
    aiComponents.push_back(i);
  }
  aiComponents.push_back(92);
  for (INDEX i = 0; i < 32; i++) aiComponents.push_back(aiComponents[6 + i] + 100);
  for (INDEX i : {200, 201, 206, 202, 203, 204, 205, 210, 211, 212, 213, 214, 215, 220, 221, 222, 223, 224, 225, 226}) {
    aiComponents.push_back(i);
  }
  for (INDEX i = 0; i < 91; i++) {
    EXPECT_EQ(pdec->dec_aecComponents[i].ec_slID, SLONG(0x19100 + aiComponents[i])) << i;
  }
  EXPECT_STREQ(pdec->dec_aecComponents[6 + 33 + 15].ec_fnmComponent.str_String,
               CTFileName::convertFromWin32("SoundsMP\\Player\\Female\\DeathWater.wav"));
  // the procedures, whose ids saved games keep, and the events
  EXPECT_EQ(STATE_CPlayer_Wounded, 0x1910005);
  EXPECT_EQ(STATE_CPlayer_WorldChange, 0x1910006);
  EXPECT_EQ(STATE_CPlayer_WorldChangeDead, 0x1910007);
  EXPECT_EQ(STATE_CPlayer_Death, 0x191000A);
  EXPECT_EQ(STATE_CPlayer_TheEnd, 0x191000D);
  EXPECT_EQ(STATE_CPlayer_FirstInit, 0x1910010);
  EXPECT_EQ(STATE_CPlayer_Rebirth, 0x1910011);
  EXPECT_EQ(STATE_CPlayer_Main, 1);
  EXPECT_EQ(EVENTCODE_ECameraStart, 0x1910000);
  EXPECT_EQ(EVENTCODE_ECameraStop, 0x1910001);
  EXPECT_EQ(EVENTCODE_ERebirth, 0x1910002);
  EXPECT_EQ(EVENTCODE_EDisconnected, 0x1910003);
  EXPECT_EQ(EVENTCODE_EAutoAction, 0x1910004);
  EXPECT_EQ(EVENTCODE_EWeaponChanged, 0x1920006);
}

TEST_F(PlayerTest, DefaultsAndTheRecordsLayout)
{
  CEntity *pen = Create("Player");
  EXPECT_STREQ(Property<CTString>(pen, 0x19101).str_String, "<unnamed player>");
  const struct {
    ULONG ulID;
    FLOAT fDefault;
  } aFloats[] = {
      {0x19106, 1.0f},      {0x19139, -100.0f}, {0x19178, -10000.0f}, {0x191A6, 30.0f}, {0x191A7, 30.0f},
      {0x191A8, 40.0f},     {0x191A9, 20.0f},   {0x191C0, -10.0f},    {0x19133, -1.0f}, {0x19136, -1.0f},
      {0x19187, -9.0f},     {0x1918A, -1.0f},   {0x191B5, 1.0f},      {0x191B6, 1.0f},  {PLR_ARMOR, 0.0f},
  };
  for (const auto &f : aFloats) {
    EXPECT_EQ(Property<FLOAT>(pen, f.ulID), f.fDefault) << std::hex << f.ulID;
  }
  EXPECT_EQ(Property<BOOL>(pen, 0x19126), TRUE);   // the last step was the left one
  EXPECT_EQ(Property<INDEX>(pen, PLR_FLAGS), 0);
  EXPECT_EQ(sizeof(ShellLaunchData), 48u);
  EXPECT_EQ(sizeof(BulletSprayLaunchData), 48u);
  EXPECT_EQ(sizeof(GoreSprayLaunchData), 92u);
  EXPECT_EQ(sizeof(PlayerStats), 20u);
  EXPECT_EQ(sizeof(CPlayerSettings), 32u);
}

/*-------------------------------------------------------------------------- the rings */

TEST_F(PlayerTest, RingsOverwriteTheOldestAndClearWhole)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  for (INDEX i = 1; i <= 33; i++) {
    pplr->AddBulletSpray(FLOAT3D(FLOAT(i), 0, 0), EFPT_BULLET_STONE, FLOAT3D(0, 1, 0));
  }
  EXPECT_EQ(pplr->m_absdBulletSprays[0].bsld_vPos(1), 33.0f);
  EXPECT_EQ(pplr->m_absdBulletSprays[1].bsld_vPos(1), 2.0f);
  EXPECT_EQ(pplr->m_iNextBulletSpray, 1);
  for (INDEX i = 1; i <= 33; i++) {
    pplr->AddGoreSpray(FLOAT3D(FLOAT(i), 0, 0), FLOAT3D(0, 0, 0), SPT_BLOOD, FLOAT3D(0, 1, 0), FLOATaabbox3D(), 1.0f,
                       0xFFFFFFFF);
  }
  EXPECT_EQ(pplr->m_agsdGoreSprays[0].gsld_vPos(1), 33.0f);
  EXPECT_EQ(pplr->m_iNextGoreSpray, 1);
  pplr->AddBouble(FLOAT3D(1, 2, 3), FLOAT3D(0, 1, 0));
  EXPECT_EQ(pplr->m_asldShells[0].sld_iKind, SLK_BUBBLE);
  EXPECT_EQ(pplr->m_iNextShell, 1);
  pplr->ClearBulletSprayLaunchData();
  pplr->ClearGoreSprayLaunchData();
  pplr->ClearShellLaunchData();
  for (INDEX i = 0; i < 32; i++) {
    EXPECT_EQ(pplr->m_absdBulletSprays[i].bsld_tmLaunch, -100.0f);
    EXPECT_EQ(pplr->m_agsdGoreSprays[i].gsld_tmLaunch, -100.0f);
    EXPECT_EQ(pplr->m_asldShells[i].sld_tmStart, -100.0f);
    EXPECT_TRUE(pplr->m_agsdGoreSprays[i].gsld_boxHitted.IsEmpty());
  }
  EXPECT_EQ(pplr->m_iNextBulletSpray + pplr->m_iNextGoreSpray + pplr->m_iNextShell, 0);
}

// What the player draws of its rings, by age: bullet sprays for 1.25 s, gore for 2 s.
TEST_F(PlayerTest, SpraysAreDrawnForTheirLifetimes)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  const struct {
    bool bGore;
    FLOAT tmAge;
    bool bDrawn;
  } aCases[] = {
      {false, 1.25f, true}, {false, 1.26f, false}, {true, 2.0f, true}, {true, 2.01f, false},
  };
  for (const auto &c : aCases) {
    pplr->ClearBulletSprayLaunchData();
    pplr->ClearGoreSprayLaunchData();
    if (c.bGore) {
      pplr->AddGoreSpray(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0), SPT_BLOOD, FLOAT3D(0, 1, 0),
                         FLOATaabbox3D(FLOAT3D(-1, -1, -1), FLOAT3D(1, 1, 1)), 1.0f, 0xFFFFFFFF);
      pplr->m_agsdGoreSprays[0].gsld_tmLaunch = 10.0f;
    } else {
      pplr->AddBulletSpray(FLOAT3D(0, 0, 0), EFPT_BULLET_STONE, FLOAT3D(0, 1, 0));
      pplr->m_absdBulletSprays[0].bsld_tmLaunch = 10.0f;
    }
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, 10.0f + c.tmAge, 0.0f);
    pplr->RenderChainsawParticles(FALSE);
    EXPECT_EQ(!rec.Batches().empty(), c.bDrawn) << c.bGore << " " << c.tmAge;
  }
}

// The glow of the power-ups on a living player's model.
TEST_F(PlayerTest, PowerUpsGlow)
{
  CPlayer *pplr = Join(0);
  Ticks(5);
  ASSERT_TRUE(pplr->GetFlags() & ENF_ALIVE);
  const struct {
    FLOAT tmInvulnerable, tmDamage;
    INDEX iStar;
    const char *strColour;
  } aCases[] = {
      {20.0f, 20.0f, 8, "0xFF00FF"},
      {20.0f, 0.0f, 5, "0x3333FF"},
      {0.0f, 20.0f, 8, "0xFF7777"},
  };
  for (const auto &c : aCases) {
    Property<FLOAT>(pplr, PLR_INVULNERABILITY) = c.tmInvulnerable;
    Property<FLOAT>(pplr, PLR_DAMAGEPOWERUP) = c.tmDamage;
    ParticleRecorder rec;
    rec.SetView(1.0f, NULL, 0, 10.0f, 0.0f);
    pplr->RenderParticles();
    ASSERT_FALSE(rec.Batches().empty()) << c.iStar;
    const ParticleBatch &bat = rec.Batches().back();
    EXPECT_EQ(bat.pto, c.iStar == 8 ? &_toStar08 : &_toStar05);
    ASSERT_FALSE(bat.astrParticles.empty());
    EXPECT_NE(bat.astrParticles[0].find(c.strColour), std::string::npos) << bat.astrParticles[0];
  }
}

/*-------------------------------------------------------------------------- saving */

class PlayerSaveTest : public PlayerTest {
protected:
  // A player with three messages, the second unread, and statistics of its own, written.
  void WritePlayer(CTMemoryStream &strm)
  {
    CPlayer *pplr = (CPlayer *)Create("Player");
    const char *astrFiles[] = {"Data\\Messages\\A.txt", "Data\\Messages\\Weapons\\B.txt", "Data\\Messages\\C.txt"};
    for (INDEX i = 0; i < 3; i++) {
      CCompMessageID &cmi = pplr->m_acmiMessages.Push();
      cmi.NewMessage(CTString(CTFileName::convertFromWin32(astrFiles[i])));
      cmi.cmi_bRead = i != 1;
    }
    pplr->m_stLevel.ps_iScore = 1234;
    pplr->m_stGame.ps_iKills = 17;
    pplr->m_stGameTotal.ps_tmTime = 99.5f;
    SetAppearance(pplr->en_pcCharacter, "Anna", 4);
    pplr->Write_t(&strm);
  }
  // Where the chunk begins in what was written.
  static SLONG ChunkAt(CTMemoryStream &strm)
  {
    const UBYTE *pub = strm.ms_pubBuffer;
    const SLONG slSize = SLONG(strm.ms_pubDataEnd - pub);
    for (SLONG sl = slSize - 4; sl >= 0; sl--) {
      if (memcmp(pub + sl, "MSGS", 4) == 0) {
        return sl;
      }
    }
    return -1;
  }
};

TEST_F(PlayerSaveTest, MessagesAndStatisticsComeBack)
{
  CTMemoryStream strm;
  WritePlayer(strm);
  const SLONG slChunk = ChunkAt(strm);
  ASSERT_GT(slChunk, 0);
  INDEX ctMessages;
  memcpy(&ctMessages, strm.ms_pubBuffer + slChunk + 4, 4);
  EXPECT_EQ(ctMessages, 3);
  PlayerStats ps;
  memcpy(&ps, strm.ms_pubDataEnd - 80, sizeof(ps));
  EXPECT_EQ(ps.ps_iScore, 1234);
  SetSessionWord(4, 0);   // not single player: the appearance stays
  strm.SetPos_t(0);
  CPlayer *pplr = (CPlayer *)Create("Player");
  pplr->Read_t(&strm);
  EXPECT_EQ(pplr->m_acmiMessages.Count(), 3);
  EXPECT_EQ(pplr->m_ctUnreadMessages, 1);
  EXPECT_EQ(pplr->m_acmiMessages[1].cmi_cmtType, CMT_WEAPONS);
  EXPECT_EQ(pplr->m_stLevel.ps_iScore, 1234);
  EXPECT_EQ(pplr->m_stGame.ps_iKills, 17);
  EXPECT_EQ(pplr->m_stGameTotal.ps_tmTime, 99.5f);
  EXPECT_EQ(memcmp(pplr->en_pcCharacter.pc_aubAppearance, "Anna", 4), 0);
  EXPECT_TRUE(Property<INDEX>(pplr, PLR_FLAGS) & 0x8);
  EXPECT_EQ(strm.GetPos_t(), strm.GetStreamSize());
}

// In a single-player game the saved appearance is forgotten: the default one is used.
TEST_F(PlayerSaveTest, SinglePlayerForgetsTheAppearance)
{
  CTMemoryStream strm;
  WritePlayer(strm);
  strm.SetPos_t(0);
  CPlayer *pplr = (CPlayer *)Create("Player");
  pplr->Read_t(&strm);
  const UBYTE aubZero[16] = {};
  EXPECT_EQ(memcmp(pplr->en_pcCharacter.pc_aubAppearance, aubZero, 16), 0);
  EXPECT_EQ(Property<INDEX>(pplr, PLR_FLAGS), 0x8);
}

// A damaged chunk is the stream's error, before anything is allocated.
TEST_F(PlayerSaveTest, DamagedChunksFail)
{
  const struct {
    const char *strCase;
    SLONG slOffset;   // from the chunk's start
    std::vector<UBYTE> aubBytes;
  } aCases[] = {
      {"no chunk", 0, {'X', 'S', 'G', 'S'}},
      {"count -1", 4, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"count 1000000", 4, {0x40, 0x42, 0x0F, 0x00}},
      {"count 65536", 4, {0x00, 0x00, 0x01, 0x00}},
  };
  for (const auto &c : aCases) {
    CTMemoryStream strm;
    WritePlayer(strm);
    const SLONG slChunk = ChunkAt(strm);
    ASSERT_GT(slChunk, 0);
    memcpy(strm.ms_pubBuffer + slChunk + c.slOffset, c.aubBytes.data(), c.aubBytes.size());
    strm.SetPos_t(0);
    CPlayer *pplr = (CPlayer *)Create("Player");
    bool bThrown = false;
    try {
      pplr->Read_t(&strm);
    } catch (char *strError) {
      bThrown = strError != NULL && strError[0] != 0;
    }
    EXPECT_TRUE(bThrown) << c.strCase;
    EXPECT_EQ(pplr->m_acmiMessages.Count(), 0) << c.strCase;
  }
}

// The player's own entities as a world, a demo or a saved game names them: one of another class,
// or the player itself, is let go, and the player plays on and dies without it (its views would
// be moved as movers and its animator told to animate; a view naming the player moved it without
// end).
TEST_F(PlayerTest, OwnEntitiesOfAnotherClassAreLetGo)
{
  const ULONG PLR_3RDVIEW = 0x19113;
  const struct {
    ULONG ulID;
    bool bWorldBase;   // else the player itself
  } aCases[] = {
      {PLR_VIEW, true}, {PLR_VIEW, false}, {PLR_3RDVIEW, true}, {PLR_3RDVIEW, false}, {PLR_ANIMATOR, false},
      {PLR_WEAPONS, true},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(std::to_string(c.ulID) + (c.bWorldBase ? " a world base" : " the player"));
    SetUp();
    CEntity *penBase = Create("WorldBase");
    CPlayer *pplr = Join(0);
    Ticks(6);
    Property<CEntityPointer>(pplr, c.ulID) = c.bWorldBase ? penBase : (CEntity *)pplr;
    ReadBack(pplr);
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(pplr, c.ulID), nullptr);
    Ticks(10);
    EXPECT_TRUE(pplr->GetFlags() & ENF_ALIVE);
    Kill(pplr, NULL, DMT_EXPLOSION);
    Ticks(10);
    EXPECT_FALSE(pplr->GetFlags() & ENF_ALIVE);
    EXPECT_FALSE(pplr->GetFlags() & ENF_DELETED);
  }
}

/*-------------------------------------------------------------------------- sync and prediction */

TEST_F(PlayerTest, SyncDumpAndChecksum)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  Property<FLOAT>(pplr, PLR_ARMOR) = 100.0f;
  Property<FLOAT>(pplr, PLR_MANAFRACTION) = 0.5f;
  CTMemoryStream strm;
  pplr->DumpSync_t(strm, 0);
  const std::string strDump((const char *)strm.ms_pubBuffer, strm.ms_pubDataEnd - strm.ms_pubBuffer);
  EXPECT_NE(strDump.find("m_fArmor: 100(42c80000)"), std::string::npos) << strDump;
  EXPECT_NE(strDump.find("m_fManaFraction: 0.5(3f000000)"), std::string::npos);
  EXPECT_NE(strDump.find("m_iMana:  0"), std::string::npos);
  // the fraction counts only in an extensive check
  ULONG aulCRC[2][2];
  for (INDEX iLevel = 0; iLevel < 2; iLevel++) {
    for (INDEX iFraction = 0; iFraction < 2; iFraction++) {
      Property<FLOAT>(pplr, PLR_MANAFRACTION) = iFraction * 0.25f;
      aulCRC[iLevel][iFraction] = 0;
      pplr->ChecksumForSync(aulCRC[iLevel][iFraction], iLevel);
    }
  }
  EXPECT_EQ(aulCRC[0][0], aulCRC[0][1]);
  EXPECT_NE(aulCRC[1][0], aulCRC[1][1]);
}

TEST_F(PlayerTest, PredictorCopyHasNoMessagesAndNoLight)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  pplr->m_acmiMessages.Push().NewMessage(CTString("Data/Messages/A.txt"));
  pplr->m_ctUnreadMessages = 1;
  pplr->m_asldShells[7].sld_tmStart = 2.0f;
  pplr->m_iNextShell = 8;
  CPlayer *pplrCopy = (CPlayer *)Create("Player");
  pplrCopy->Copy(*pplr, 0);
  EXPECT_EQ(pplrCopy->m_acmiMessages.Count(), 1);
  EXPECT_EQ(pplrCopy->m_ctUnreadMessages, 1);
  CPlayer *pplrPredictor = (CPlayer *)Create("Player");
  pplrPredictor->Copy(*pplr, COPY_PREDICTOR);
  pplrPredictor->SetFlags(pplrPredictor->GetFlags() | ENF_PREDICTOR);
  EXPECT_EQ(pplrPredictor->m_acmiMessages.Count(), 0);
  EXPECT_EQ(pplrPredictor->m_ctUnreadMessages, 0);
  EXPECT_EQ(pplrPredictor->m_iNextShell, 8);
  EXPECT_EQ(pplrPredictor->m_asldShells[7].sld_tmStart, 2.0f);
  EXPECT_EQ(pplrPredictor->GetLightSource(), nullptr);
  EXPECT_NE(pplr->GetLightSource(), nullptr);
  EXPECT_STREQ(pplrPredictor->GetPredictName().str_String, "predictor");
  EXPECT_STREQ(((CPlayer *)Create("Player"))->GetPredictName().str_String, "no prediction");
}

/*-------------------------------------------------------------------------- life */

// Started after 0.2 s with its weapons and animator, unless its client left before.
TEST_F(PlayerTest, StartsAfterAFifthOfASecond)
{
  CPlayer *pplr = Join(0);
  Ticks(3);
  EXPECT_EQ(Property<INDEX>(pplr, PLR_FLAGS) & 0x1, 0);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pplr, PLR_WEAPONS), nullptr);
  Tick();
  EXPECT_EQ(Property<INDEX>(pplr, PLR_FLAGS) & 0x1, 0x1);
  CEntity *penWeapons = Property<CEntityPointer>(pplr, PLR_WEAPONS);
  CEntity *penAnimator = Property<CEntityPointer>(pplr, PLR_ANIMATOR);
  ASSERT_NE(penWeapons, nullptr);
  ASSERT_NE(penAnimator, nullptr);
  EXPECT_TRUE(IsOfClass(penWeapons, "Player Weapons"));
  EXPECT_TRUE(IsOfClass(penAnimator, "Player Animator"));
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penWeapons, 0x19201), pplr);
  Tick();
  EXPECT_TRUE(pplr->GetFlags() & ENF_ALIVE);
  EXPECT_EQ(pplr->en_fHealth, 100.0f);   // TopHealth at normal difficulty
  // its light plays animation 5 once
  ASSERT_NE(pplr->m_aoLightAnimation.GetData(), nullptr);
  EXPECT_EQ(pplr->m_aoLightAnimation.GetAnim(), 5);
  EXPECT_EQ(pplr->m_aoLightAnimation.ao_ulPlayFlags & APF_LOOPING, 0u);
  // the first latency snapshot after the start has no samples: the average stays
  EXPECT_EQ(Property<FLOAT>(pplr, PLR_LATENCYAVG), 0.0f);

  CPlayer *pplrEarly = Join(1);
  CEntityPointer penKeep = pplrEarly;   // looked at after it is destroyed
  Tick();
  pplrEarly->Disconnect();
  Tick();
  EXPECT_TRUE(pplrEarly->GetFlags() & ENF_DELETED);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pplrEarly, PLR_WEAPONS), nullptr);
}

// What the living player's loop does with the events it answers.
TEST_F(PlayerTest, MainLoopAnswers)
{
  SetSessionFloat(27, 2.0f);   // mana for each point of score
  CPlayer *pplr = Join(0);
  Ticks(6);
  CEntity *penCamera = Probe();
  EReceiveScore eScore;
  eScore.iPoints = 10;
  Send(pplr, eScore);
  Send(pplr, EKilledEnemy());
  Send(pplr, ESecretFound());
  ECenterMessage eMessage;
  eMessage.strMessage = "Hello";
  eMessage.tmLength = 3.0f;
  eMessage.msSound = MS_INFO;
  Send(pplr, eMessage);
  ECameraStart eStart;
  eStart.penCamera = penCamera;
  Send(pplr, eStart);
  const INDEX iManaBefore = Property<INDEX>(pplr, PLR_MANA);
  Tick();
  EXPECT_EQ(pplr->m_stLevel.ps_iScore, 10);
  EXPECT_EQ(pplr->m_stGame.ps_iScore, 10);
  // and at most one of the tick's own, for standing still
  EXPECT_GE(Property<INDEX>(pplr, PLR_MANA), iManaBefore + 20);
  EXPECT_LE(Property<INDEX>(pplr, PLR_MANA), iManaBefore + 21);
  EXPECT_EQ(pplr->m_stLevel.ps_iKills, 1);
  EXPECT_EQ(pplr->m_stGame.ps_iSecrets, 1);
  EXPECT_STREQ(Property<CTString>(pplr, 0x19129).str_String, "Hello");
  EXPECT_FLOAT_EQ(Property<FLOAT>(pplr, 0x1912A), 7 * CTimer::TickQuantum + 3.0f);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pplr, 0x19128), penCamera);
  ECameraStop eStop;
  eStop.penCamera = pplr;   // another camera's end leaves this one
  Send(pplr, eStop);
  Tick();
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pplr, 0x19128), penCamera);
  eStop.penCamera = penCamera;
  Send(pplr, eStop);
  Tick();
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pplr, 0x19128), nullptr);
}

// A level change: under way after its first event; then a living player (or any in a single-player
// game) goes on where it is, and a dead one of a multiplayer game is born again.
TEST_F(PlayerTest, LevelChangeAliveAndDead)
{
  for (INDEX bDead = 0; bDead < 2; bDead++) {
    SCOPED_TRACE(bDead);
    SetUp();
    SetSessionWord(4, 0);
    CPlayer *pplr = Join(0);
    Ticks(6);
    if (bDead) {
      Kill(pplr, pplr, DMT_EXPLOSION);
      Ticks(2);
      ASSERT_FALSE(pplr->GetFlags() & ENF_ALIVE);
    }
    Send(pplr, EPreLevelChange());
    Tick();
    EXPECT_EQ(Property<INDEX>(pplr, PLR_FLAGS) & 0x241, 0x40);
    Send(pplr, EPostLevelChange());
    Tick();
    EXPECT_EQ(Property<INDEX>(pplr, PLR_FLAGS) & 0x41, 0x1);
    EXPECT_TRUE(pplr->GetFlags() & ENF_ALIVE);
    TearDown();
  }
}

// The host's pointers to a player are cleared when that player goes away.
TEST_F(PlayerTest, HostPointersDoNotOutliveThePlayer)
{
  CPlayer *pplrOther = (CPlayer *)Create("Player");
  CPlayer *pplr = (CPlayer *)Create("Player");
  cmp_ppenPlayer = pplr;
  cmp_ppenDHPlayer = pplrOther;
  pplr->Destroy();
  Tick();
  EXPECT_EQ(cmp_ppenPlayer, nullptr);
  EXPECT_EQ(cmp_ppenDHPlayer, pplrOther);
  cmp_ppenDHPlayer = pplr = pplrOther;
  pplr->Destroy();
  Tick();
  EXPECT_EQ(cmp_ppenDHPlayer, nullptr);
}

// A leaving player's keys go to the other living player in the highest slot; nobody alive,
// nobody gets them.
TEST_F(PlayerTest, LeavingPlayerHandsOnItsKeys)
{
  CPlayer *pplrA = Join(0, "A");
  CPlayer *pplrB = Join(1, "B");
  CPlayer *pplrC = Join(2, "C");
  CEntityPointer apenKeep[2] = {pplrA, pplrC};   // looked at after they are destroyed
  Ticks(6);
  Property<INDEX>(pplrA, PLR_KEYS) = 0x5;
  Property<INDEX>(pplrB, PLR_KEYS) = 0x0;
  Property<INDEX>(pplrC, PLR_KEYS) = 0x2;
  CEntityPointer penWeaponsA = Property<CEntityPointer>(pplrA, PLR_WEAPONS);
  ASSERT_NE((CEntity *)penWeaponsA, nullptr);
  Console();
  pplrA->Disconnect();
  Tick();
  EXPECT_TRUE(pplrA->GetFlags() & ENF_DELETED);
  EXPECT_EQ(Property<INDEX>(pplrB, PLR_KEYS), 0x0);
  EXPECT_EQ(Property<INDEX>(pplrC, PLR_KEYS), 0x7);
  EXPECT_NE(Console().find(" leaving, all keys transfered to "), std::string::npos);
  EXPECT_TRUE(penWeaponsA->GetFlags() & ENF_DELETED);

  pplrB->SetFlags(pplrB->GetFlags() & ~ENF_ALIVE);
  pplrC->Disconnect();
  Tick();
  EXPECT_EQ(Property<INDEX>(pplrB, PLR_KEYS), 0x0);
  EXPECT_EQ(Console().find("keys transfered"), std::string::npos);
}

// Deaths, each in a session of its own.
TEST_F(PlayerTest, Deaths)
{
  const struct {
    const char *strCase;
    INDEX iCoop, iKillsForFrags, iRespawnInPlace;
    PlayerState psState;
    INDEX iGender;
    bool bKilledByOther;
    DamageType dmt;
    INDEX iScoreAfter, iKillsAfter;   // of the victim
    const char *strPrinted;           // "" none
    const char *strSound;
    bool bRespawnInPlace;
  } aCases[] = {
      {"suicide", 0, 0, 0, PS_STAND, 0, false, DMT_EXPLOSION, -7, -1, ": -7 points", "Sounds\\Player\\Death.wav", false},
      {"suicide, kills", 0, 1, 0, PS_STAND, 0, false, DMT_EXPLOSION, -7, -1, "", "Sounds\\Player\\Death.wav", false},
      {"killed", 0, 0, 0, PS_STAND, 0, true, DMT_BULLET, 0, 0, ": +7 points", "Sounds\\Player\\Death.wav", false},
      {"diving", 0, 0, 0, PS_DIVE, 1, false, DMT_DROWNING, -7, -1, ": -7 points",
       "SoundsMP\\Player\\Female\\DeathWater.wav", false},
      {"coop by a player", 1, 0, 1, PS_STAND, 0, true, DMT_BULLET, 0, 0, "", "Sounds\\Player\\Death.wav", true},
      {"coop by falling", 1, 0, 1, PS_STAND, 0, false, DMT_IMPACT, 0, 0, "", "Sounds\\Player\\Death.wav", false},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    SetUp();
    SetSessionWord(4, 0);
    SetSessionWord(3, c.iCoop);
    SetSessionWord(5, c.iKillsForFrags);
    SetSessionWord(22, c.iRespawnInPlace);
    SetSessionWord(14, 1);   // players may kill each other in cooperative games too
    CPlayer *pplr = Join(0, "Victim");
    CPlayer *pplrOther = Join(1, "Other");
    Ticks(6);
    Property<INDEX>(pplr, PLR_MANA) = 7;
    Property<INDEX>(pplr, PLR_GENDER) = c.iGender;
    Property<PlayerState>(pplr, PLR_STATE) = c.psState;
    if (c.psState == PS_DIVE) {
      // under water, as the engine's content test finds it, the player dives on
      CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);
      pplr->en_iUpContent = pplr->en_iDnContent = 1;
      pplr->en_fImmersionFactor = 1.0f;
    }
    Console();
    Kill(pplr, c.bKilledByOther ? (CEntity *)pplrOther : (c.dmt == DMT_IMPACT ? NULL : (CEntity *)pplr), c.dmt);
    // the blow's push stopped: outside cooperative games both players start on the same spot
    pplr->ForceFullStop();
    Ticks(2);
    EXPECT_FALSE(pplr->GetFlags() & ENF_ALIVE);
    EXPECT_EQ(pplr->m_stLevel.ps_iScore, c.iScoreAfter);
    EXPECT_EQ(pplr->m_stLevel.ps_iKills, c.iKillsAfter);
    EXPECT_EQ(pplr->m_stLevel.ps_iDeaths, 1);
    const std::string strConsole = Console();
    if (c.strPrinted[0] != 0) {
      EXPECT_NE(strConsole.find(c.strPrinted), std::string::npos) << strConsole;
    } else {
      EXPECT_EQ(strConsole.find(" points"), std::string::npos) << strConsole;
    }
    if (c.bKilledByOther && !c.iCoop) {
      EXPECT_EQ(pplrOther->m_stLevel.ps_iScore, 7);
      EXPECT_EQ(pplrOther->m_stLevel.ps_iKills, 1);
    }
    ASSERT_NE(pplr->m_soVoice.so_psdData, nullptr);
    EXPECT_STREQ(pplr->m_soVoice.so_psdData->GetName().str_String, CTFileName::convertFromWin32(c.strSound));
    EXPECT_EQ((Property<INDEX>(pplr, PLR_FLAGS) & 0x800) != 0, c.bRespawnInPlace);
    CEntityPointer penView = Property<CEntityPointer>(pplr, PLR_VIEW);   // looked at after it ends
    ASSERT_NE((CEntity *)penView, nullptr);
    EXPECT_TRUE(IsOfClass(penView, "Player View"));
    EXPECT_EQ(Property<INDEX>(pplr, PLR_RESPAWNSTAGE), 0);
    Ticks(22);
    EXPECT_EQ(Property<INDEX>(pplr, PLR_RESPAWNSTAGE), 0);
    Tick();
    EXPECT_EQ(Property<INDEX>(pplr, PLR_RESPAWNSTAGE), 1);
    // the respawn logic's EEnd: born again
    Send(pplr, EEnd());
    Ticks(2);
    EXPECT_TRUE(pplr->GetFlags() & ENF_ALIVE);
    EXPECT_TRUE(penView->GetFlags() & ENF_DELETED);
    TearDown();
  }
}

// The death animations: in water whatever the damage, a stab, an abyss, and by the damage's side.
TEST_F(PlayerTest, DeathAnimations)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  const struct {
    PlayerState psState;
    DamageType dmt;
    FLOAT fDamageZ;   // along the player's -z, its front
    INDEX iBody, iHead;
  } aCases[] = {
      {PS_SWIM, DMT_ABYSS, 0.0f, 19, 33}, {PS_DIVE, DMT_BULLET, 0.0f, 19, 33}, {PS_STAND, DMT_SPIKESTAB, 0.0f, 25, 39},
      {PS_STAND, DMT_ABYSS, 0.0f, 30, 56}, {PS_STAND, DMT_BULLET, 50.0f, 23, 37}, {PS_STAND, DMT_BULLET, -50.0f, 21, 35},
      {PS_STAND, DMT_BULLET, 5.0f, 24, 38}, {PS_STAND, DMT_BULLET, -5.0f, 22, 36},
  };
  for (const auto &c : aCases) {
    Property<PlayerState>(pplr, PLR_STATE) = c.psState;
    Property<FLOAT3D>(pplr, 0x19135) = FLOAT3D(0, 0, -c.fDamageZ);
    EDeath eDeath;
    eDeath.eLastDamage.dmtType = c.dmt;
    INDEX iBody = -1, iHead = -1;
    pplr->GetDeathAnimations(eDeath, iBody, iHead);
    EXPECT_EQ(iBody, c.iBody) << c.dmt << " " << c.fDamageZ;
    EXPECT_EQ(iHead, c.iHead) << c.dmt << " " << c.fDamageZ;
  }
}

// Force feedback as the wrapper would take it: "+name" played, "-name" stopped.
std::vector<std::string> _astrFelt;
void FeelPlay(const char *strEffect) { _astrFelt.push_back(std::string("+") + strEffect); }
void FeelStop(const char *strEffect)
{
  _astrFelt.push_back(std::string("-") + (strEffect != NULL ? strEffect : "all"));
}

// What a local player asks the force feedback for when a bouncer throws it, when its weapon
// changes and when it dies on land or under water; a player of another machine asks for nothing.
TEST_F(PlayerTest, ForceFeedbackOfALocalPlayer)
{
  typedef std::vector<std::string> Felt;
  const Felt feltDeath = {"-ChainsawFire", "-FlamethrowerFire", "-ChainsawIdle", "-SniperZoom", "-Minigun_rotate"};
  const struct {
    const char *strCase;
    bool bLocal, bDiving;
  } aCases[] = {
      {"local", true, false}, {"local diving", true, true}, {"remote", false, false}, {"remote diving", false, true}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    SetUp();
    SetSessionWord(4, 0);
    CPlayer *pplr = Join(0);
    ASSERT_GT(_pNetwork->nl_aplsLocal.Count(), 0);
    _pNetwork->nl_aplsLocal[0].ps_iPlayer = c.bLocal ? 0 : -1;
    Ticks(6);
    immPlayEffect = FeelPlay;
    immStopEffect = FeelStop;
    _astrFelt.clear();

    CEntity *penBouncer = Create("Bouncer");
    penBouncer->Initialize(EVoid());
    ETouch eTouch;
    eTouch.penOther = penBouncer;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 1, 0), 0.0f);
    Send(pplr, eTouch);
    Tick();
    EXPECT_EQ(_astrFelt, c.bLocal ? Felt{"+Jump"} : Felt{});
    _astrFelt.clear();

    Send(pplr, EWeaponChanged());
    Tick();
    EXPECT_EQ(_astrFelt, c.bLocal ? Felt{"-SniperZoom"} : Felt{});
    _astrFelt.clear();

    if (c.bDiving) {
      CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);
      pplr->en_iUpContent = pplr->en_iDnContent = 1;
      pplr->en_fImmersionFactor = 1.0f;
      Property<PlayerState>(pplr, PLR_STATE) = PS_DIVE;
    }
    Kill(pplr, pplr, DMT_EXPLOSION);
    Tick();
    EXPECT_FALSE(pplr->GetFlags() & ENF_ALIVE);
    Felt feltWanted;
    if (c.bLocal) {
      feltWanted = feltDeath;
      feltWanted.push_back(c.bDiving ? "+DeathWater" : "+Death");
    }
    EXPECT_EQ(_astrFelt, feltWanted);
    immPlayEffect = NULL;
    immStopEffect = NULL;
    _pNetwork->nl_aplsLocal[0].ps_iPlayer = -1;
    TearDown();
  }
}

/*-------------------------------------------------------------------------- the character */

TEST_F(PlayerTest, CharacterChangesAreAnnounced)
{
  SetSessionWord(4, 0);
  CPlayer *pplr = Join(0, "Bo");
  Ticks(5);
  CPlayerCharacter pc = pplr->en_pcCharacter;
  pc.SetName("Anna");
  pc.SetTeam("Red");
  Console();
  pplr->CharacterChanged(pc);
  std::string strConsole = Console();
  EXPECT_NE(strConsole.find(" is now known as "), std::string::npos) << strConsole;
  EXPECT_NE(strConsole.find("Anna"), std::string::npos);
  EXPECT_NE(strConsole.find(" switched to team "), std::string::npos);
  EXPECT_NE(strConsole.find("Red"), std::string::npos);
  // an appearance that cannot be had keeps the old one
  CTFileName fnmBefore = pplr->m_moAppearance.GetName();
  SetAppearance(pc, "NoSuchLookAtAll!", 16);   // all 16 bytes, no end
  pplr->CharacterChanged(pc);
  strConsole = Console();
  EXPECT_NE(strConsole.find("Cannot change appearance for "), std::string::npos) << strConsole;
  EXPECT_NE(strConsole.find("setting '" + std::string(CTFileName::convertFromWin32("Models\\Player\\NoSuchLookAtAll!.amc")) +
                            "' is unavailable"),
            std::string::npos)
      << strConsole;
  EXPECT_STREQ(pplr->m_moAppearance.GetName().str_String, fnmBefore.str_String);

  // a name, a team and an appearance come from the player's machine: inside the names'
  // decoration they show as that machine's text does, markup removed and control characters as
  // codes, so that none starts a line of its own or reaches a terminal raw
  pc.SetName("^cFF0000Ev\x01il");
  pc.SetTeam("red\n[forged]\x1b[2J");
  SetAppearance(pc, "Bad\x1b[2J", 7);
  pplr->CharacterChanged(pc);
  strConsole = Console();
  EXPECT_NE(strConsole.find("^oAnna^r is now known as ^oEv\\x01il^r\n"), std::string::npos) << strConsole;
  EXPECT_NE(strConsole.find("^oEv\\x01il^r switched to team ^ored\\x0A[forged]\\x1B[2J^r\n"), std::string::npos)
      << strConsole;
  EXPECT_NE(strConsole.find("Bad\\x1B[2J.amc' is unavailable\n"), std::string::npos) << strConsole;
  EXPECT_EQ(strConsole.find_first_of("\x01\x1b"), std::string::npos) << strConsole;
}

// The gender every machine keeps comes from the appearance the character chose, whether this
// machine shows it or every player in the default one (plr_bOnlyVrem): at the start, on a change,
// on a change to one that cannot be had, which keeps the gender, and on a change to one whose file
// is there but does not read, which gives the default's gender. What is shown follows the
// machine's setting, and so does the report of a file that does not read: a choice read aside is
// not reported.
TEST_F(PlayerTest, TheGenderFollowsTheChoiceWhateverThisMachineShows)
{
  SetSessionWord(4, 0);
  std::ifstream ifs(InstallDir() + "ModelsMP/Player/ZelkorVrem.amc", std::ios::binary);
  std::string strAmc((std::istreambuf_iterator<char>(ifs)), std::istreambuf_iterator<char>());
  ASSERT_EQ(strAmc.compare(0, 17, "Name: ZelkorVrem\n"), 0) << strAmc;
  WriteData("Models\\Player\\Anna.amc", "Name: #female#Anna\n" + strAmc.substr(17));
  WriteData("Models\\Player\\Broken.amc", "Name: #female#Broken\n{\n  Model: TFNM NoSuch.mdl\n");
  for (const INDEX bOnlyDefault : {0, 1}) {
    SCOPED_TRACE(bOnlyDefault);
    _pShell->SetINDEX("plr_bOnlyVrem", bOnlyDefault);
    CPlayer *pplr = (CPlayer *)Create("Player");
    pplr->en_pcCharacter = CPlayerCharacter("Bo");
    SetAppearance(pplr->en_pcCharacter, "Anna", 4);
    PlacePlayer(bOnlyDefault, pplr);
    pplr->Initialize(EVoid());
    EXPECT_EQ(Property<INDEX>(pplr, PLR_GENDER), 1);
    const struct {
      const char *strLook;
      INDEX iGender;
      const char *strShown;   // what this machine says it shows (the name as printed); NULL, none
      bool bReported;         // "Cannot load player model:" printed
    } aChanges[] = {
        {"NoSuchLook", 1, bOnlyDefault ? "^oBo^r now appears as ZelkorVrem" : NULL, false},
        {"Broken", 0, "^oBo^r now appears as ZelkorVrem", !bOnlyDefault},
        {"Anna", 1, bOnlyDefault ? "^oBo^r now appears as ZelkorVrem" : "^oBo^r now appears as Anna", false},
        {"", 0, "^oBo^r now appears as ZelkorVrem", false},
        {"Anna", 1, bOnlyDefault ? "^oBo^r now appears as ZelkorVrem" : "^oBo^r now appears as Anna", false},
    };
    for (const auto &c : aChanges) {
      SCOPED_TRACE(c.strLook);
      CPlayerCharacter pc = pplr->en_pcCharacter;
      SetAppearance(pc, c.strLook, INDEX(strlen(c.strLook)));
      Console();
      pplr->CharacterChanged(pc);
      EXPECT_EQ(Property<INDEX>(pplr, PLR_GENDER), c.iGender);
      const std::string strConsole = Console();
      EXPECT_EQ(strConsole.find(" now appears as ") != std::string::npos, c.strShown != NULL) << strConsole;
      if (c.strShown != NULL) {
        EXPECT_NE(strConsole.find(c.strShown), std::string::npos) << strConsole;
      }
      EXPECT_EQ(strConsole.find("Cannot load player model:") != std::string::npos, c.bReported) << strConsole;
    }
  }
  _pShell->SetINDEX("plr_bOnlyVrem", 0);
}

TEST_F(PlayerTest, GenderFromTheAppearanceName)
{
  CPlayer *pplr = (CPlayer *)Create("Player");
  const struct {
    const char *strIn;
    INDEX iGender;
    const char *strOut;
  } aCases[] = {
      {"#female#Anna", 1, "Anna"}, {"#male#Bo", 0, "Bo"}, {"Cy", 0, "Cy"}, {"#female", 0, "#female"},
  };
  for (const auto &c : aCases) {
    Property<INDEX>(pplr, PLR_GENDER) = 7;
    CTString str = c.strIn;
    pplr->ParseGender(str);
    EXPECT_EQ(Property<INDEX>(pplr, PLR_GENDER), c.iGender) << c.strIn;
    EXPECT_STREQ(str.str_String, c.strOut);
  }
  CPlayerSettings ps;
  memset(&ps, 'x', sizeof(ps));
  memcpy(ps.ps_achModelFile, "SixteenCharsLong", 16);
  EXPECT_STREQ(ps.GetAppearanceName().str_String, "SixteenCharsLong");
}

/*-------------------------------------------------------------------------- the game's end */

TEST_F(PlayerTest, TimeLimitEndsTheGameAtItsMinute)
{
  SetSessionWord(4, 0);
  SetSessionWord(12, 1);
  Join(0);
  Ticks(1199);   // 59.95 s
  EXPECT_FALSE(_pNetwork->IsGameFinished());
  Tick();        // 60 s
  EXPECT_TRUE(_pNetwork->IsGameFinished());
}

TEST_F(PlayerTest, FragLimitEndsTheGameAtTheLastKill)
{
  SetSessionWord(4, 0);
  SetSessionWord(3, 0);
  SetSessionWord(11, 2);
  CPlayer *pplr = Join(0);
  Ticks(6);
  Send(pplr, EKilledEnemy());
  Ticks(2);
  EXPECT_FALSE(_pNetwork->IsGameFinished());
  Send(pplr, EKilledEnemy());
  Ticks(2);
  EXPECT_TRUE(_pNetwork->IsGameFinished());
}

// A default appearance without a model leaves the player idle, without a word.
TEST_F(PlayerTest, PlayerWithoutAModelStaysIdle)
{
  WriteData("ModelsMP\\Player\\ZelkorVrem.amc", "Name: Nothing\n{\n}\n");
  CPlayer *pplr = Join(0);
  Ticks(6);
  const std::string strConsole = Console();
  ASSERT_TRUE(CopyGameData("ModelsMP\\Player\\ZelkorVrem.amc", InstallDir()));
  EXPECT_EQ(Property<INDEX>(pplr, PLR_FLAGS) & 0x1, 0);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pplr, PLR_WEAPONS), nullptr);
  EXPECT_EQ(strConsole, "");
}

// Declared by the class when it loads, with their defaults.
TEST_F(PlayerTest, ClassDeclaresItsSettings)
{
  Create("Player");
  EXPECT_EQ(_pShell->GetINDEX("plr_bOnlyVrem"), 0);
  EXPECT_EQ(_pShell->GetFLOAT("gfx_fEnvParticlesDensity"), 1.0f);
  EXPECT_EQ(_pShell->GetFLOAT("gfx_fEnvParticlesRange"), 1.0f);
  EXPECT_EQ(_pShell->GetFLOAT("hud_tmLatencySnapshot"), 1.0f);
  EXPECT_EQ(_pShell->GetFLOAT("cli_fPredictPlayersRange"), 0.0f);
}

// The appearance's file lies under ModelsMP when there is one there, else under Models; the name
// may fill all 16 bytes without an end.
TEST_F(PlayerTest, AppearanceFileIsTheFirstThatExists)
{
  WriteData("ModelsMP\\Player\\Both.amc", "");
  WriteData("Models\\Player\\Both.amc", "");
  WriteData("Models\\Player\\Old.amc", "");
  const struct {
    const char *strName;
    const char *strFile;
  } aCases[] = {
      {"Both", "ModelsMP\\Player\\Both.amc"},
      {"Old", "Models\\Player\\Old.amc"},
      {"Missing", "Models\\Player\\Missing.amc"},
      {"SixteenCharsLong", "Models\\Player\\SixteenCharsLong.amc"},
  };
  for (const auto &c : aCases) {
    CPlayerSettings ps;
    memset(&ps, 0, sizeof(ps));
    memcpy(ps.ps_achModelFile, c.strName, strlen(c.strName));
    EXPECT_STREQ(ps.GetModelFilename().str_String, CTFileName::convertFromWin32(c.strFile)) << c.strName;
  }
}

/*-------------------------------------------------------------------------- damaged data */

// The game's own appearance damaged on disk, cut short or naming a model cut short: the player
// cannot be shown, and the game stops as the player starts, with the file, its line and the
// reason, then the fatal error, exit code 1 (R1).
TEST(PlayerData, ADamagedDefaultAppearanceStopsTheGame)
{
  const struct {
    const char *strFile;
    std::string strBytes;
    std::string strReason;
    bool bNamed;   // the reason ends with the damaged file's path
  } aCases[] = {
      {"ModelsMP/Player/ZelkorVrem.amc", "Name: ZelkorVrem\n{\n  Model: TFNM ModelsMP\\Player\\ZelkorVrem\\Legs.mdl\n",
       "ModelsMP/Player/ZelkorVrem.amc (3) : Unexpected end of file", false},
      {"ModelsMP/Player/ZelkorVrem/Legs.mdl", "MDATV010" + std::string(2, '\x01'),
       "ModelsMP/Player/ZelkorVrem.amc (3) : Cannot read 4 bytes at position 8 of 10 ", true},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strFile);
    ScriptedHost host;
    const std::string strReason = c.strReason + (c.bNamed ? "(" + host.Dir() + c.strFile + ")" : "") + "\n";
    host.WriteFile(c.strFile, c.strBytes);
    const ScriptRun run = host.PlayOneRoom();
    EXPECT_EQ(run.iExit, 1) << run.strOut;
    EXPECT_NE(run.strOut.find("Cannot load player model:\n" + strReason), std::string::npos) << run.strOut;
    EXPECT_NE(run.strOut.find("FatalError:\nCannot load default player model!\n"), std::string::npos) << run.strOut;
    EXPECT_EQ(run.strOut.find("ZV on:"), std::string::npos) << run.strOut;
  }
}


// Played through a level change (R1): the player's first action comes after its start's 0.2 s,
// past the two ticks of the game's start in which a message would count as arrived, so no hint
// shows in the first level; nor in the second, where the game's clock goes on from the first
// level's and no message arrived.
TEST(PlayerData, NoMessageHintWithoutAMessageThroughALevelChange)
{
  ScriptedHost host;
  const ScriptRun run = host.PlayLevels(
      {{"Levels/One", "world \"One\" WorldBase\nroom hall -8 0 -8 8 4 8\n"
                      "entity PlayerMarker at -2 0 0 -90 0 0\n"
                      "entity WorldLink at 0 0 0 0 0 0 \"Group\"=B \"World\"=Levels\\Two.wld \"Type\"=Fixed\n"},
       {"Levels/Two", "world \"Two\" WorldBase\nroom hall -8 0 -8 8 4 8\n"
                      "entity PlayerMarker at 0 0 0 0 0 0 \"Group\"=B\n"}},
      "zv_bInput = 0;\n"
      "ZV_At(2.0, \"ZV_ReportText(\\\"first level\\\", \\\"Player\\\", 102697); "
      "ZV_SendEvent(\\\"World link - B\\\", \\\"ETrigger\\\");\");\n"
      "ZV_At(4.0, \"ZV_Expect(ZV_CountAlive(\\\"World link\\\") == 0, \\\"in the second level\\\"); "
      "ZV_ReportText(\\\"second level\\\", \\\"Player\\\", 102697); ZV_Quit(0);\");\n");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("1 passed, 0 failed"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("ZV first level: \"\"\n"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("ZV second level: \"\"\n"), std::string::npos) << run.strOut;
}

}  // namespace
