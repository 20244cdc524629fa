// The summoner boss and its marker (R2): a hall with the boss, a chain of spawn markers, teleport
// and death markers, an area marker over the hall, test enemies as templates in its three
// groups, a music holder and a player of the game's class; the synchronised generator seeded by
// each test. Summonings, vanishings and its staged death are counted in spawner projectiles,
// monsters, effects and events.

#include "../Monsters/CreatureRig.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Stream.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Bosses/AirElemental.h>
#include <Felmor/Bosses/Summoner.h>
#include <Felmor/Bosses/SummonerMarker.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/Effects/Effector.h>
#include <Felmor/Level/MusicHolder.h>
#include <Felmor/Player/Player.h>
#include <Felmor/Weapons/SpawnerProjectile.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

ULONG S(INDEX n) { return (347UL << 8) + n; }
const ULONG SUM_CORPOREAL_TIMEOUT = S(5), SUM_IMMATERIAL_DURATION = S(7);
const ULONG MARKER_TARGET = 0xCA02, ENEMY_MARKER_RANGE = 0x12E03, SUMMONER_MARKER_RANGE = 0x15E03;
const ULONG AREA_BOX = 0xCA03;
const ULONG ENEMY_TEMPLATE = 0x13656;
const ULONG TEST_ENEMY_LIVE = 0x753006, TEST_ENEMY_SCORE = 0x75300B, TEST_ENEMY_MODEL = 0x753014;

const FLOAT3D SPAWN_AT(40, 0, -40), TELEPORT_AT(-40, 0, -40), DEATH_AT(0, 0, 60);

class SummonerTest : public CreatureTest {
protected:
  CEntity *m_apenTemplates[3][6] = {};
  CEntity *m_penSpawn = nullptr, *m_penTeleport = nullptr, *m_penDeath = nullptr, *m_penArea = nullptr;
  CEntity *m_penPlayer = nullptr;

  void SetUp(void) override
  {
    CreatureTest::SetUp();
    _pNetwork->nl_psesState->sst_ulRandomSeed = 0x2468ACE1UL;
    // the particles' textures, when a test before let them go
    m_bParticlesLoaded = _toSummonerStaffGradient.GetData() == NULL;
    if (m_bParticlesLoaded) {
      InitParticles();
    }
  }
  void TearDown(void) override
  {
    m_apenHeld.clear();
    CreatureTest::TearDown();
    if (m_bParticlesLoaded) {
      CloseParticles();
    }
  }
  bool m_bParticlesLoaded = false;
  std::vector<CEntityPointer> m_apenHeld;   // kept while the test runs: a destroyed boss is still read

  // A test enemy of that score as a template: it lives when copied.
  CEntity *Template(FLOAT fScore, const FLOAT3D &v = FLOAT3D(0, 0, 90))
  {
    CEntity *pen = Create("Test\\TestEnemy", At(v));
    Property<BOOL>(pen, ENEMY_TEMPLATE) = TRUE;
    Property<BOOL>(pen, TEST_ENEMY_LIVE) = TRUE;
    Property<FLOAT>(pen, TEST_ENEMY_SCORE) = fScore;
    Property<CTFileName>(pen, TEST_ENEMY_MODEL) = CTString(BODY_MODEL);
    pen->Initialize(EVoid());
    return pen;
  }
  // A live monster of that score standing in the area.
  CEntity *Monster(FLOAT fScore, const FLOAT3D &v)
  {
    CEntity *pen = Create("Test\\TestEnemy", At(v));
    Property<BOOL>(pen, TEST_ENEMY_LIVE) = TRUE;
    Property<FLOAT>(pen, TEST_ENEMY_SCORE) = fScore;
    Property<CTFileName>(pen, TEST_ENEMY_MODEL) = CTString(BODY_MODEL);
    pen->Initialize(EVoid());
    return pen;
  }
  CEntity *EnemyMarker(const FLOAT3D &v, FLOAT fRange)
  {
    CEntity *pen = Create("EnemyMarker", At(v));
    Property<FLOAT>(pen, ENEMY_MARKER_RANGE) = fRange;
    return pen;
  }
  CEntity *SummonerMarker(const FLOAT3D &v, FLOAT fRange)
  {
    CEntity *pen = Create("SummonerMarker", At(v));
    Property<FLOAT>(pen, SUMMONER_MARKER_RANGE) = fRange;
    return pen;
  }
  // The level around a boss: markers, an area over the hall, one template in slot 1 of each group
  // (scores 100, 1000, 10000), and a player of the game's class in slot 0.
  void Level(void)
  {
    m_penSpawn = EnemyMarker(SPAWN_AT, 10.0f);
    m_penTeleport = SummonerMarker(TELEPORT_AT, 5.0f);
    m_penDeath = SummonerMarker(DEATH_AT, 5.0f);
    m_penArea = Create("AreaMarker", At(FLOAT3D(-100, 0, -100)));
    Property<FLOATaabbox3D>(m_penArea, AREA_BOX) = FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(200, 30, 160));
    const FLOAT afScores[3] = {100.0f, 1000.0f, 10000.0f};
    for (INDEX g = 0; g < 3; g++) {
      m_apenTemplates[g][0] = Template(afScores[g]);
    }
    m_penPlayer = StandingPlayer(FLOAT3D(0, 0, -60), BODY_MODEL, 0);
    ((CLiveEntity *)m_penPlayer)->en_fHealth = 100.0f;
  }
  // A summoner of the level, started and through its checks; fnBefore changes what it is given.
  CSummoner *Boss(const std::function<void(CSummoner *)> &fnBefore = nullptr)
  {
    CSummoner *pen = (CSummoner *)Create("Summoner", At(FLOAT3D(0, 0, 0)));
    m_apenHeld.push_back(pen);
    pen->m_penSpawnMarker = m_penSpawn;
    pen->m_penTeleportMarker = m_penTeleport;
    pen->m_penDeathMarker = m_penDeath;
    pen->m_penControlArea = m_penArea;
    for (INDEX g = 0; g < 3; g++) {
      for (INDEX i = 0; i < 6; i++) {
        pen->TemplateSlot(g, i) = m_apenTemplates[g][i];
      }
    }
    if (fnBefore) {
      fnBefore(pen);
    }
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }
  // Triggered and through its appearance, the enemy base's behaviour running; a quiet one has
  // summoned already in this appearance, so that only the test's summonings count.
  CSummoner *Appeared(bool bQuiet = true)
  {
    CSummoner *pen = Boss();
    pen->m_bSummoned = bQuiet;
    Send(pen, ETrigger());
    EXPECT_TRUE(TickUntil([&] { return Running(pen, 0x1360074, 0x1360076); }, 60));
    return pen;
  }
  // Drawn once, the drawing recorded.
  static void Render(CSummoner *pen)
  {
    ParticleRecorder rec;
    pen->RenderParticles();
  }
  static INDEX StateDepth(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack.Count(); }
  // Whether some state of its stack lies in [slFirst, slEnd).
  static bool Running(CEntity *pen, SLONG slFirst, SLONG slEnd)
  {
    const CStaticStackArray<SLONG> &asl = ((CRationalEntity *)pen)->en_stslStateStack;
    for (INDEX i = 0; i < asl.Count(); i++) {
      if (asl[i] >= slFirst && asl[i] < slEnd) {
        return true;
      }
    }
    return false;
  }
  // The spawner projectiles alive that carry a template of the group.
  INDEX InFlight(INDEX iGroup)
  {
    INDEX ct = 0;
    for (CEntity *pen : Alive("SpawnerProjectile")) {
      CSpawnerProjectile *psp = (CSpawnerProjectile *)pen;
      ct += psp->m_penTemplate == m_apenTemplates[iGroup][0] && !psp->m_bExploded;
    }
    return ct;
  }
  INDEX InFlight(void) { return InFlight(0) + InFlight(1) + InFlight(2); }
  INDEX LevelTotal(void) { return ((CPlayer *)m_penPlayer)->m_stLevelTotal.ps_iKills; }
  INDEX GameTotal(void) { return ((CPlayer *)m_penPlayer)->m_stGameTotal.ps_iKills; }
  // live copies of the test enemy that are not templates
  std::vector<CEntity *> Monsters(void)
  {
    std::vector<CEntity *> apen;
    for (CEntity *pen : Alive("TestEnemy")) {
      if (!((CEnemyBase *)pen)->m_bTemplate && (pen->GetFlags() & ENF_ALIVE)) {
        apen.push_back(pen);
      }
    }
    return apen;
  }
  void DamageBy(CEntity *pen, CEntity *penInflictor, DamageType dmt, FLOAT fAmount)
  {
    pen->ReceiveDamage(penInflictor, dmt, fAmount, pen->GetPlacement().pl_vPosition, FLOAT3D(0, 0, -1));
  }
};

// The ids worlds and saved games keep, and what each pointer may name.
TEST_F(SummonerTest, Record)
{
  EXPECT_EQ(CSummoner_DLLClass.dec_iID, 347);
  EXPECT_EQ(CSummonerMarker_DLLClass.dec_iID, 350);
  EXPECT_STREQ(CSummonerMarker_DLLClass.dec_pdecBase->dec_strName, "Marker");
  EXPECT_STREQ(CSummoner_DLLClass.dec_strThumbnail, "Thumbnails\\Summoner.tbn");
  EXPECT_STREQ(CSummonerMarker_DLLClass.dec_strThumbnail, "Thumbnails\\EnemyMarker.tbn");
  EXPECT_EQ(CSummoner_DLLClass.dec_ctComponents, 32);
  EXPECT_EQ(EVENTCODE_ESummonerTeleport, 0x15B0000);
  EXPECT_EQ(EVENTCODE_ESummonerTeleport, EVENTCODE_EElementalGrow);
  ExpectClassRecord({&CSummoner_DLLClass, 347, 63, 32, CSummoner_DLLClass.dec_ctHandlers,
                     {0x15B0001, 0x15B0004, 0x15B0013, 0x15B0014, 0x15B0021, 0x15B002A, 0x15B002B, 0x15B002E,
                      0x15B0033, 1}});
  const CEventHandlerEntry *aehe = CSummoner_DLLClass.dec_aeheHandlers;
  for (INDEX i = 0; i < CSummoner_DLLClass.dec_ctHandlers; i++) {
    const struct {
      SLONG slState, slBase;
    } aOverrides[] = {{0x15B0004, 0x1360043}, {0x15B0013, 0x1360042}, {0x15B0014, 0x1360052}, {0x15B002B, 0x136006E}};
    for (const auto &o : aOverrides) {
      if (aehe[i].ehe_slState == o.slState) {
        EXPECT_EQ(aehe[i].ehe_slBaseState, o.slBase) << std::hex << o.slState;
      }
    }
  }

  const CEntityProperty::PropertyType B = CEntityProperty::EPT_BOOL, F = CEntityProperty::EPT_FLOAT,
                                      E = CEntityProperty::EPT_ENTITYPTR, I = CEntityProperty::EPT_INDEX,
                                      V = CEntityProperty::EPT_FLOAT3D, SO = CEntityProperty::EPT_SOUNDOBJECT;
  std::vector<PropertyRow> aRows = {{1, B, "", 0},
                                    {2, E, "Sum. Begin Death Target", 0},
                                    {3, E, "Sum. End Death Target", 0},
                                    {4, E, "Sum. Explode Target", 0},
                                    {5, B, "", 0},
                                    {6, F, "", 0},
                                    {7, F, "Sum. Immaterial Duration", 0},
                                    {8, F, "Sum. Corporeal Duration", 0},
                                    {9, F, "", 0},
                                    {10, F, "Sum. Stretch", 0},
                                    {11, I, "", 0},
                                    {12, E, "Sum. Control Area", 0}};
  for (INDEX g = 1; g <= 3; g++) {
    aRows.push_back({g * 10 + 10, I, "", 0});
    for (INDEX i = 1; i <= 6; i++) {
      char str[64];
      snprintf(str, sizeof(str), "Sum. Group%02d Template%02d", (int)g, (int)i);
      aRows.push_back({g * 10 + 10 + i, E, str, 0});
    }
  }
  const std::vector<PropertyRow> aRest = {
    {60, E, "Sum. Teleport marker", 0}, {61, I, "", 0}, {65, E, "Sum. Enemy spawn marker", 0}, {66, I, "", 0},
    {67, F, "", 0}, {70, F, "", 0}, {78, I, "", 0}, {71, F, "", 0}, {72, F, "Sum. Max Begin Fuss", 0},
    {73, F, "Sum. Max End Fuss", 0}, {75, I, "", 0}, {76, B, "", 0}, {79, B, "", 0}, {77, F, "", 0},
    {88, B, "", 0}, {90, B, "", 0}, {92, F, "", 0}, {93, F, "", 0}, {94, E, "", 0}, {111, E, "", 0},
    {95, V, "", 0}, {96, E, "Sum. Death marker", 0}, {100, I, "", 0}, {102, I, "", 0}, {110, F, "", 0},
    {120, F, "", 0}, {150, SO, "", 0}, {151, SO, "", 0}, {152, SO, "", 0}, {153, SO, "", 0}};
  aRows.insert(aRows.end(), aRest.begin(), aRest.end());
  CSummoner *pen = (CSummoner *)Create("Summoner");
  ExpectPropertyTable(pen, aRows);
  EXPECT_EQ(pen->m_fStretch, 7.0f);
  EXPECT_EQ(pen->m_fMaxBeginFuss, 10000.0f);
  EXPECT_EQ(pen->m_fMaxEndFuss, 60000.0f);
  EXPECT_EQ(pen->m_tmVanished, -1000000.0f);
  EXPECT_TRUE(pen->m_bRegularSummoning);
  EXPECT_EQ(pen->m_iSpare, 1);

  CEntity *penMarker = Create("SummonerMarker");
  ExpectPropertyTable(penMarker, {{1, CEntityProperty::EPT_STRING, "Name", 0},
                                  {2, CEntityProperty::EPT_STRING, "", 0},
                                  {3, CEntityProperty::EPT_RANGE, "Marker Range", 0}});
  EXPECT_EQ(penMarker->GetName(), CTString("SummonerMarker"));
  EXPECT_TRUE(penMarker->IsTargetable());
  CTString strProperty;
  CTFileName fnmClass;
  EXPECT_TRUE(penMarker->MovesByTargetedRoute(strProperty));
  EXPECT_EQ(strProperty, CTString("Target"));
  EXPECT_TRUE(penMarker->DropsMarker(fnmClass, strProperty));
  EXPECT_EQ(fnmClass, CTFileName(CTString("Classes/SummonerMarker.ecl")));
  // the chain takes exactly summoner markers, not even derived ones
  EXPECT_EQ(TargetAnswers(penMarker, PropertyForID(penMarker, MARKER_TARGET)->ep_slOffset, Probe(), "SummonerMarker"),
            (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));

  // the boss's pointers, by the classes they name
  const struct {
    ULONG ulID;
    const char *strClass;
  } aPointers[] = {{S(12), "AreaMarker"}, {S(60), "SummonerMarker"}, {S(96), "SummonerMarker"}, {S(65), "Enemy Marker"}};
  for (const auto &r : aPointers) {
    EXPECT_EQ(TargetAnswers(pen, PropertyForID(pen, r.ulID)->ep_slOffset, Probe(), r.strClass),
              (std::vector<BOOL>{TRUE, TRUE, FALSE, FALSE}))
      << std::hex << r.ulID;
  }
  const SLONG slTemplate = PropertyForID(pen, S(46))->ep_slOffset;
  CEntity *penTemplate = Template(10.0f);
  CEntity *penEnemy = Monster(10.0f, FLOAT3D(0, 0, 80));
  EXPECT_TRUE(pen->IsTargetValid(slTemplate, penTemplate));
  EXPECT_FALSE(pen->IsTargetValid(slTemplate, penEnemy));
  EXPECT_FALSE(pen->IsTargetValid(slTemplate, penMarker));
}

// Each missing piece of the level is told and the boss destroyed; only the first is told. A
// pointer of the wrong class counts as missing.
TEST_F(SummonerTest, SafetyChecks)
{
  Level();
  const std::string SPAWN = "No valid Spawn Marker for Summoner boss! Destroying boss...",
                    TELEPORT = "No valid Teleport Marker for Summoner boss! Destroying boss...",
                    DEATH = "No valid Death Marker for Summoner boss! Destroying boss...",
                    AREA = "No valid Area Marker for Summoner boss! Destroying boss...",
                    TEMPLATES = "At least one template in each group required! Destroying boss...";
  CEntity *penWrongMarker = SummonerMarker(FLOAT3D(0, 0, 10), 0.0f);
  CEntity *penWrongEnemyMarker = EnemyMarker(FLOAT3D(0, 0, 10), 0.0f);
  const struct {
    const char *strCase;
    std::function<void(CSummoner *)> fn;
    std::string strMessage;
  } aRows[] = {
    {"no spawn marker", [&](CSummoner *pen) { pen->m_penSpawnMarker = NULL; }, SPAWN},
    {"spawn marker and area missing",
     [&](CSummoner *pen) {
       pen->m_penSpawnMarker = NULL;
       pen->m_penControlArea = NULL;
     },
     SPAWN},
    {"spawn marker of another class", [&](CSummoner *pen) { pen->m_penSpawnMarker = penWrongMarker; }, SPAWN},
    {"no teleport marker", [&](CSummoner *pen) { pen->m_penTeleportMarker = NULL; }, TELEPORT},
    {"teleport marker of another class", [&](CSummoner *pen) { pen->m_penTeleportMarker = penWrongEnemyMarker; },
     TELEPORT},
    {"no death marker", [&](CSummoner *pen) { pen->m_penDeathMarker = NULL; }, DEATH},
    {"death marker of another class", [&](CSummoner *pen) { pen->m_penDeathMarker = m_penPlayer; }, DEATH},
    {"no area", [&](CSummoner *pen) { pen->m_penControlArea = NULL; }, AREA},
    {"area of another class", [&](CSummoner *pen) { pen->m_penControlArea = m_penSpawn; }, AREA},
    {"group 2 empty", [&](CSummoner *pen) { pen->TemplateSlot(1, 0) = NULL; }, TEMPLATES},
    {"group 3 holds no enemy", [&](CSummoner *pen) { pen->TemplateSlot(2, 0) = m_penSpawn; }, TEMPLATES},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    Console();
    CSummoner *pen = Boss(r.fn);
    const std::string strConsole = Console();
    EXPECT_NE(strConsole.find(r.strMessage), std::string::npos) << strConsole;
    EXPECT_EQ(strConsole.find("Destroying boss"), strConsole.rfind("Destroying boss")) << strConsole;
    EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
  }

  // templates in slot 6 only pass, each group counting 1
  CSummoner *pen = Boss([&](CSummoner *pen) {
    for (INDEX g = 0; g < 3; g++) {
      pen->TemplateSlot(g, 5) = pen->TemplateSlot(g, 0);
      pen->TemplateSlot(g, 0) = NULL;
    }
  });
  EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
  EXPECT_EQ(Console().find("Destroying boss"), std::string::npos);
  EXPECT_EQ(pen->m_ctGroup01Templates, 1);
  EXPECT_EQ(pen->m_ctGroup02Templates, 1);
  EXPECT_EQ(pen->m_ctGroup03Templates, 1);
  EXPECT_EQ(pen->m_ctTeleportMarkers, 1);
  EXPECT_EQ(pen->m_ctSpawnMarkers, 1);
  EXPECT_EQ(pen->m_iStage, 0);
  EXPECT_EQ(pen->m_fMaxFuss, 10000.0f);
  EXPECT_TRUE(pen->m_bImmaterial);

  // a chain A -> B -> C -> B counts its three markers; the spawn chain as its own
  CEntity *penB = SummonerMarker(FLOAT3D(-20, 0, -40), 0.0f);
  CEntity *penC = SummonerMarker(FLOAT3D(-30, 0, -40), 0.0f);
  Property<CEntityPointer>(m_penTeleport, MARKER_TARGET) = penB;
  Property<CEntityPointer>(penB, MARKER_TARGET) = penC;
  Property<CEntityPointer>(penC, MARKER_TARGET) = penB;
  CEntity *penSpawn2 = EnemyMarker(FLOAT3D(50, 0, -40), 0.0f);
  Property<CEntityPointer>(m_penSpawn, MARKER_TARGET) = penSpawn2;
  Property<CEntityPointer>(penSpawn2, MARKER_TARGET) = m_penSpawn;
  pen = Boss();
  EXPECT_EQ(pen->m_ctTeleportMarkers, 3);
  EXPECT_EQ(pen->m_ctSpawnMarkers, 2);
  Property<CEntityPointer>(m_penTeleport, MARKER_TARGET) = CEntityPointer();
  Property<CEntityPointer>(m_penSpawn, MARKER_TARGET) = CEntityPointer();
}

// Unseen and untouchable until triggered; then it appears where it stands, its numbers set, and
// checks the fuss every second.
TEST_F(SummonerTest, Appearance)
{
  Level();
  CSummoner *pen = Boss();
  EXPECT_EQ(pen->en_fHealth, 15000.0f);
  EXPECT_EQ(pen->m_fMaxHealth, 15000.0f);
  EXPECT_EQ(pen->m_iScore, 1000000.0f);
  EXPECT_TRUE(pen->m_bBoss);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x40000207u);
  EXPECT_TRUE(pen->GetFlags() & ENF_ALIVE);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_TRUE(pen->m_emEmiter.em_bInitialized);
  EXPECT_EQ(pen->m_emEmiter.em_iType, (INDEX)ET_SUMMONER_STAFF);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(7, 7, 7));
  // its standing animation was started before its model was set, which starts the model anew
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 0);
  DamageBy(pen, m_penPlayer, DMT_EXPLOSION, 1000.0f);
  EXPECT_EQ(pen->en_fHealth, 15000.0f);
  Render(pen);
  EXPECT_EQ(pen->m_emEmiter.em_aepParticles.Count(), 0);
  // other events do not wake it
  Send(pen, EStart());
  Ticks(3);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);

  Send(pen, ETrigger());
  Tick();
  EXPECT_EQ(pen->GetCollisionFlags(), 0x37C02u);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_FALSE(pen->m_bImmaterial);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 4);
  ASSERT_NE(pen->m_soMaterialize.so_psdData, nullptr);
  EXPECT_NE(std::string(pen->m_soMaterialize.so_psdData->GetName().str_String).find("Materialize.wav"), std::string::npos);
  EXPECT_EQ(pen->m_soMaterialize.so_fMaxVolume, 3.0f);
  EXPECT_EQ(pen->m_soVoice.so_fMaxVolume, 2.0f);
  EXPECT_EQ(pen->m_soMaterialize.so_fFalloff, 1500.0f);
  EXPECT_EQ(Effects(BET_CANNON), 1);
  EXPECT_EQ(Effects(BET_EXPLOSION_DEBRIS), 3);
  Render(pen);
  ASSERT_EQ(pen->m_emEmiter.em_aepParticles.Count(), 2);
  // two particles from the staff each tick, the second half a tick younger, under half its gravity
  for (INDEX i = 0; i < 2; i++) {
    const CEmittedParticle &ep = pen->m_emEmiter.em_aepParticles[i];
    EXPECT_FLOAT_EQ(ep.ep_tmBirth, Now() + i * 0.025f);
    EXPECT_EQ(ep.ep_tmLife, 2.5f);
    EXPECT_EQ(ep.ep_colColor, 0xFFFF7FFFu);
    EXPECT_EQ(ep.ep_fRotSpeed, 360.0f);
    EXPECT_NEAR(ep.ep_vSpeed.Length(), 8.0f, 1.0f);
  }
  EXPECT_EQ(pen->m_emEmiter.em_vG, CEmiter::GetGravity(pen) * 0.5f);
  Render(pen);   // the same tick adds none
  EXPECT_EQ(pen->m_emEmiter.em_aepParticles.Count(), 2);

  // the fuss, every second: a monster of the area counts with the modifier
  ASSERT_TRUE(TickUntil([&] { return Running(pen, 0x15B0033, 0x15B0036); }, 20));
  Monster(1000.0f, FLOAT3D(20, 0, 20));
  const FLOAT tmLoop = Now();
  ASSERT_TRUE(TickUntil([&] { return pen->m_fFuss != 0.0f; }, 30));
  EXPECT_NEAR(Now() - tmLoop, 1.0f, 0.11f);
  EXPECT_FLOAT_EQ(pen->m_fFuss, 995.0f);
  EXPECT_EQ(pen->FussModifier(0), 0.995f);
  EXPECT_EQ(pen->m_tmMaterialized, tmLoop);
}

// Only a player's damage counts, not of the teleport kind, and only while it can be seen; the
// stages follow the health, the fuss limit the health lost; it never turns dark.
TEST_F(SummonerTest, Damage)
{
  Level();
  CSummoner *pen = Appeared();
  CEntity *penMonster = Monster(100.0f, FLOAT3D(20, 0, 20));
  const FLOAT fFlesh = DamageStrength(EIBT_FLESH, DMT_CANNONBALL) * GetGameDamageMultiplier();
  const struct {
    const char *strCase;
    CEntity *penInflictor;
    DamageType dmt;
    FLOAT fAmount;
    FLOAT fLoss;
  } aRows[] = {
    {"a monster", penMonster, DMT_EXPLOSION, 1000.0f, 0.0f},
    {"nobody", NULL, DMT_EXPLOSION, 1000.0f, 0.0f},
    {"a teleport", m_penPlayer, DMT_TELEPORT, 1000.0f, 0.0f},
    {"a cannon ball", m_penPlayer, DMT_CANNONBALL, 100.0f, 50.0f * fFlesh},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    const FLOAT fBefore = pen->en_fHealth;
    DamageBy(pen, r.penInflictor, r.dmt, r.fAmount);
    EXPECT_FLOAT_EQ(fBefore - pen->en_fHealth, r.fLoss);
    EXPECT_EQ(pen->m_iStage, 0);
    EXPECT_FLOAT_EQ(pen->m_fMaxFuss, 10000.0f + 50000.0f * (1.0f - pen->en_fHealth / 15000.0f));
    EXPECT_FLOAT_EQ(pen->m_fDamageSinceSummoning, 15000.0f - pen->en_fHealth);
  }
  // from 95 % to 25 % in one hit: stage 4, the last threshold crossed
  pen->en_fHealth = 0.95f * 15000.0f;
  const FLOAT fBurn = DamageStrength(EIBT_FLESH, DMT_BURNING) * GetGameDamageMultiplier();
  ASSERT_GT(fBurn, 0.0f);
  DamageBy(pen, m_penPlayer, DMT_BURNING, 0.70f * 15000.0f / fBurn);
  EXPECT_NEAR(pen->en_fHealth, 0.25f * 15000.0f, 1.0f);
  EXPECT_EQ(pen->m_iStage, 4);
  EXPECT_FLOAT_EQ(pen->m_fMaxFuss, 10000.0f + 50000.0f * (1.0f - pen->en_fHealth / 15000.0f));
  EXPECT_EQ(pen->m_colBurning, 0xFFFFFFFFu);

  // unseen, nothing reaches it
  pen->m_bImmaterial = TRUE;
  const FLOAT fBefore = pen->en_fHealth;
  DamageBy(pen, m_penPlayer, DMT_EXPLOSION, 1000.0f);
  EXPECT_EQ(pen->en_fHealth, fBefore);
  pen->m_bImmaterial = FALSE;
}

// The live monsters of the area are enemies that are neither templates, dead nor summoners;
// above the limit the regular summoning stops, below 0.4 of it or after 7 % of health in
// damage it comes back.
TEST_F(SummonerTest, Fuss)
{
  Level();
  CSummoner *pen = Appeared();
  Monster(3000.0f, FLOAT3D(10, 0, 10));
  Monster(2000.0f, FLOAT3D(-10, 0, 10));
  CEntity *penDead = Monster(50000.0f, FLOAT3D(10, 0, -10));
  penDead->SetFlags(penDead->GetFlags() & ~ENF_ALIVE);
  Monster(50000.0f, FLOAT3D(150, 0, 150));   // outside the area
  Template(50000.0f, FLOAT3D(20, 0, 20));    // a template in it
  INDEX ct = 0;
  FLOAT fScore = 0.0f;
  pen->CountEnemiesAndScoreValue(ct, fScore);
  EXPECT_EQ(ct, 2);
  EXPECT_EQ(fScore, 5000.0f);

  const struct {
    FLOAT fMaxFuss;
    FLOAT fDamage;
    BOOL bBefore, bAfter;
  } aRows[] = {
    {4000.0f, 0.0f, TRUE, FALSE},      // 4975 above the limit
    {10000.0f, 0.0f, FALSE, FALSE},    // between 0.4 and 1 of it: kept
    {10000.0f, 0.0f, TRUE, TRUE},
    {12500.0f, 0.0f, FALSE, TRUE},     // below 0.4 of it
    {10000.0f, 1051.0f, FALSE, TRUE},  // more than 7 % of full health in damage
    {10000.0f, 1049.0f, FALSE, FALSE},
  };
  for (const auto &r : aRows) {
    pen->m_fMaxFuss = r.fMaxFuss;
    pen->m_fDamageSinceSummoning = r.fDamage;
    pen->m_bRegularSummoning = r.bBefore;
    pen->RecalculateFuss();
    EXPECT_FLOAT_EQ(pen->m_fFuss, 4975.0f);
    EXPECT_EQ(pen->m_bRegularSummoning, r.bAfter) << r.fMaxFuss << " " << r.fDamage;
  }
}

// Summonings, seeded: how many of which group, each counted for the music holder and the
// players; a thrown monster lands around a spawn marker as a copy of its template.
TEST_F(SummonerTest, Summonings)
{
  Level();
  CMusicHolder *pmh = (CMusicHolder *)Create("MusicHolder");
  CSummoner *pen = Appeared();
  // it throws under the hall's gravity
  pen->en_fGravityAcceleration = 30.0f;
  pen->en_vGravityDir = FLOAT3D(0, -1, 0);
  const INDEX ctLevel = pmh->m_ctLevelEnemies, ctPlayerLevel = LevelTotal(), ctPlayerGame = GameTotal();

  // regular at stage 0: 4 to 7 of group 1, nothing of the others
  for (ULONG ulSeed : {1UL, 7UL, 1234UL, 99999UL}) {
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    for (CEntity *penOld : Alive("SpawnerProjectile")) {
      penOld->Destroy();
    }
    pen->m_fMaxFuss = 1e9f;
    pen->RegularSummoning();
    EXPECT_GE(InFlight(0), 4) << ulSeed;
    EXPECT_LE(InFlight(0), 7) << ulSeed;
    EXPECT_EQ(InFlight(1) + InFlight(2), 0);
  }
  const INDEX ctThrown = pmh->m_ctLevelEnemies - ctLevel;
  EXPECT_GE(ctThrown, 16);
  EXPECT_EQ(LevelTotal() - ctPlayerLevel, ctThrown);
  EXPECT_EQ(GameTotal() - ctPlayerGame, ctThrown);

  // past the limit already: one of each group that draws any
  const struct {
    INDEX iStage;
    INDEX actExpected[3];
  } aRows[] = {{0, {1, 0, 0}}, {1, {1, 1, 0}}, {3, {1, 1, 1}}, {5, {1, 1, 1}}};
  for (const auto &r : aRows) {
    for (CEntity *penOld : Alive("SpawnerProjectile")) {
      penOld->Destroy();
    }
    pen->m_iStage = r.iStage;
    pen->m_fMaxFuss = 0.0f;
    pen->m_fDamageSinceSummoning = 500.0f;
    pen->RegularSummoning();
    EXPECT_EQ(pen->m_fDamageSinceSummoning, 0.0f);
    for (INDEX g = 0; g < 3; g++) {
      EXPECT_EQ(InFlight(g), r.actExpected[g]) << "stage " << r.iStage << " group " << g + 1;
    }
  }

  // token summonings: by the live monsters and the stage, of the strongest group it has
  for (CEntity *penOld : Alive("SpawnerProjectile")) {
    penOld->Destroy();
  }
  Monster(10.0f, FLOAT3D(10, 0, 10));
  Monster(10.0f, FLOAT3D(-10, 0, 10));
  const struct {
    INDEX iStage;
    INDEX iGroup, ct;
  } aTokens[] = {{5, 2, 1}, {4, 2, 2}, {0, 0, 2}, {1, 1, 2}, {3, 2, 2}};
  for (const auto &r : aTokens) {
    for (CEntity *penOld : Alive("SpawnerProjectile")) {
      penOld->Destroy();
    }
    pen->m_iStage = r.iStage;
    const INDEX ctBefore = pmh->m_ctLevelEnemies;
    pen->TokenSummoning();
    EXPECT_EQ(InFlight(r.iGroup), r.ct) << "stage " << r.iStage;
    EXPECT_EQ(InFlight(), r.ct) << "stage " << r.iStage;
    EXPECT_EQ(pmh->m_ctLevelEnemies - ctBefore, r.ct);
  }

  // without a music holder only the players count
  pmh->Destroy();
  for (CEntity *penOld : Alive("SpawnerProjectile")) {
    penOld->Destroy();
  }
  const INDEX ctBefore = LevelTotal();
  pen->m_iStage = 5;
  pen->TokenSummoning();
  EXPECT_EQ(LevelTotal() - ctBefore, 1);

  // the thrown monster lands around the spawn marker as a copy of its template
  const std::vector<CEntity *> apenBefore = Monsters();
  ASSERT_TRUE(TickUntil([&] { return InFlight() == 0; }, 200));
  Ticks(2);
  std::vector<CEntity *> apenNew;
  for (CEntity *penMonster : Monsters()) {
    if (std::find(apenBefore.begin(), apenBefore.end(), penMonster) == apenBefore.end()) {
      apenNew.push_back(penMonster);
    }
  }
  ASSERT_EQ(apenNew.size(), 1u);
  EXPECT_EQ(((CEnemyBase *)apenNew[0])->m_iScore, 10000.0f);
  FLOAT3D vDelta = apenNew[0]->GetPlacement().pl_vPosition - SPAWN_AT;
  vDelta(2) = 0.0f;
  EXPECT_LT(vDelta.Length(), 12.0f);

  // no throw reaches the point without gravity: the monster is dropped on it
  pen->en_fGravityAcceleration = 0.0f;
  const FLOAT3D vDrop(30, 0.05f, 30);
  pen->LaunchMonster(vDrop, m_apenTemplates[1][0]);
  ASSERT_EQ(InFlight(1), 1);
  CEntity *penDropped = Alive("SpawnerProjectile").back();
  EXPECT_EQ(penDropped->GetPlacement().pl_vPosition, vDrop);
  EXPECT_EQ(((CMovableEntity *)penDropped)->en_vCurrentTranslation, FLOAT3D(0, 0, 0));
  ASSERT_TRUE(TickUntil([&] { return InFlight() == 0; }, 40));
  Ticks(2);
  bool bLanded = false;
  for (CEntity *penMonster : Monsters()) {
    bLanded |= ((CEnemyBase *)penMonster)->m_iScore == 1000.0f &&
               (penMonster->GetPlacement().pl_vPosition - vDrop).Length() < 1.0f;
  }
  EXPECT_TRUE(bLanded);
}

// Driven by a player: the player's hit makes it attack, a regular summoning 1.9 s into the
// conjuring, then it begins to vanish 3 to 4 s after sending its teleport; a "Flame" on it goes
// out; it reappears within the marker's range after its immaterial duration +- 1 s, with its
// effects and a lightning of 32 strands.
TEST_F(SummonerTest, SummonVanishAndReappear)
{
  Level();
  CSummoner *pen = Boss();
  Property<FLOAT>(pen, SUM_IMMATERIAL_DURATION) = 3.0f;
  Send(pen, ETrigger());
  ASSERT_TRUE(TickUntil([&] { return Running(pen, 0x1360074, 0x1360076); }, 60));
  DamageBy(pen, m_penPlayer, DMT_BULLET, 10.0f);
  ASSERT_TRUE(TickUntil([&] { return Running(pen, 0x15B0004, 0x15B0011); }, 200));
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 2);
  const FLOAT tmConjure = Now();
  ASSERT_TRUE(TickUntil([&] { return InFlight() > 0; }, 60));
  EXPECT_NEAR(Now() - tmConjure, 1.9f, 0.051f);
  EXPECT_GE(InFlight(0), 4);
  EXPECT_LE(InFlight(0), 7);
  EXPECT_EQ(InFlight(1) + InFlight(2), 0);
  ASSERT_TRUE(TickUntil([&] { return Running(pen, 0x15B0001, 0x15B0004); }, 120));
  const FLOAT tmVanish = Now();
  EXPECT_GE(tmVanish - tmConjure, 1.9f + 3.0f - 0.051f);
  EXPECT_LE(tmVanish - tmConjure, 1.9f + 4.0f + pen->ModelAnimLength(2) + 0.11f);
  EXPECT_TRUE(pen->m_bImmaterial);
  EXPECT_TRUE(pen->m_bSummoned);

  // a flame burning on it, and the effects of its going
  CEntityPointer penFlame = Create("Flame", pen->GetPlacement());
  penFlame->SetParent(pen);
  const INDEX ctDust = Effects(BET_DUST_FALL);
  ASSERT_TRUE(TickUntil([&] { return Running(pen, 0x15B002E, 0x15B0033); }, 20));
  Tick();
  EXPECT_EQ(Effects(BET_DUST_FALL) - ctDust, 3);
  std::vector<FLOAT> afHeights;
  for (CEntity *penEffect : Alive("BasicEffect")) {
    if (((CBasicEffect *)penEffect)->m_betType == BET_DUST_FALL) {
      afHeights.push_back(penEffect->GetPlacement().pl_vPosition(2) - pen->GetPlacement().pl_vPosition(2));
    }
  }
  std::sort(afHeights.begin(), afHeights.end());
  EXPECT_EQ(afHeights, (std::vector<FLOAT>{4, 8, 12}));
  EXPECT_TRUE(penFlame->GetFlags() & ENF_DELETED);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);

  const FLOAT tmGone = Now();
  ASSERT_TRUE(TickUntil([&] { return !pen->m_bImmaterial; }, 120));
  // its four bursts where it appears
  std::vector<std::pair<INDEX, COLOR>> aBursts;
  for (CEntity *penEffect : Alive("BasicEffect")) {
    CBasicEffect *pbe = (CBasicEffect *)penEffect;
    if ((penEffect->GetPlacement().pl_vPosition - pen->GetPlacement().pl_vPosition).Length() < 0.1f) {
      aBursts.push_back({(INDEX)pbe->m_betType, pbe->m_colMultiplyColor});
    }
  }
  std::sort(aBursts.begin(), aBursts.end());
  EXPECT_EQ(aBursts, (std::vector<std::pair<INDEX, COLOR>>{
                       {BET_CANNON, 0x00FFFFFF}, {BET_EXPLOSION_DEBRIS, 0x7FFFFFFF},
                       {BET_EXPLOSION_DEBRIS, 0xFF00FFFF}, {BET_EXPLOSION_DEBRIS, 0xFF7FFFFF}}));
  EXPECT_GE(Now() - tmGone, 2.0f - 0.11f);
  EXPECT_LE(Now() - tmGone, 4.0f + 0.11f);
  FLOAT3D vDelta = pen->GetPlacement().pl_vPosition - TELEPORT_AT;
  EXPECT_GE(vDelta(2), 0.0f);   // put 0.05 up, it falls to the floor
  EXPECT_LE(vDelta(2), 0.05f);
  vDelta(2) = 0.0f;
  EXPECT_LE(vDelta.Length(), 5.0f + 0.01f);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x37C02u);
  EXPECT_FALSE(pen->m_bSummoned);
  EXPECT_FALSE(Property<BOOL>(pen, SUM_CORPOREAL_TIMEOUT));
  std::vector<CEntity *> apenLightning;
  for (CEntity *penEffector : Alive("Effector")) {
    if (((CEffector *)penEffector)->m_eetType == EET_LIGHTNING) {
      apenLightning.push_back(penEffector);
    }
  }
  ASSERT_FALSE(apenLightning.empty());
  CEffector *peff = (CEffector *)apenLightning.back();
  EXPECT_EQ(peff->m_ctCount, 32);
  EXPECT_EQ(peff->m_fSize, 24.0f);
  EXPECT_NEAR((peff->m_vDestination - pen->GetPlacement().pl_vPosition).Length(), 512.0f, 0.1f);
  EXPECT_GT(peff->m_vDestination(2) - pen->GetPlacement().pl_vPosition(2), 512.0f * 0.96f);

  // the enemy base starts again with one watcher, not one more for each appearance
  ASSERT_TRUE(TickUntil([&] { return Running(pen, 0x1360074, 0x1360076); }, 40));
  Ticks(2);
  INDEX ctWatchers = 0;
  for (CEntity *penWatcher : Alive("Watcher")) {
    ctWatchers += Property<CEntityPointer>(penWatcher, 0x2BC01) == pen;
  }
  EXPECT_EQ(ctWatchers, 1);
}

// A "Marker Range" of 0 puts it exactly on the marker, 0.05 up; a player standing where it is
// does not keep it picking for ever.
TEST_F(SummonerTest, ReappearanceOnTheMarker)
{
  Level();
  Property<FLOAT>(m_penTeleport, SUMMONER_MARKER_RANGE) = 0.0f;
  CSummoner *pen = Appeared();
  m_penPlayer->Teleport(pen->GetPlacement(), FALSE);
  pen->Reappear();
  EXPECT_EQ(pen->GetPlacement().pl_vPosition, TELEPORT_AT + FLOAT3D(0, 0.05f, 0));
}

// The appearance's lightning points straight up tilted by the first draw of the shared stream
// (its pitch); the second is its banking.
TEST_F(SummonerTest, AppearanceLightningDrawsPitchFirst)
{
  Level();
  CSummoner *pen = Appeared();
  for (ULONG ulSeed : {0x2468ACE1UL, 0x13579BDFUL, 0x7F4A7C15UL}) {
    SCOPED_TRACE(ulSeed);
    // the two draws that follow the bursts' own
    const CPlacement3D pl = pen->GetPlacement();
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    pen->SpawnEffect(pl, BET_EXPLOSION_DEBRIS, 5.0f, 0xFF7FFFFF);
    pen->SpawnEffect(pl, BET_EXPLOSION_DEBRIS, 5.0f, 0xFF00FFFF);
    pen->SpawnEffect(pl, BET_EXPLOSION_DEBRIS, 5.0f, 0x7FFFFFFF);
    pen->SpawnEffect(pl, BET_CANNON, 5.0f, 0x00FFFFFF);
    const FLOAT r1 = pen->FRnd(), r2 = pen->FRnd();
    ASSERT_GT(std::fabs(r1 - r2), 0.01f);
    FLOAT3D vUp;
    AnglesToDirectionVector(ANGLE3D(0.0f, 90.0f + 30.0f * (r1 - 0.5f), 30.0f * (r2 - 0.5f)), vUp);
    _pNetwork->nl_psesState->sst_ulRandomSeed = ulSeed;
    for (CEntity *penOld : Alive("Effector")) {
      penOld->Destroy();
    }
    pen->SpawnTeleportEffect();
    ASSERT_EQ(Alive("Effector").size(), 1u);
    const CEffector *peff = (CEffector *)Alive("Effector")[0];
    const FLOAT3D vExpected = pen->GetPlacement().pl_vPosition + vUp * 512.0f;
    EXPECT_LT((peff->m_vDestination - vExpected).Length(), 0.01f);
  }
}

// Its death: the area's monsters die, every spawner projectile bursts and goes and one still in
// flight leaves the counts, it
// teleports to its death marker, its three targets are triggered in turn by the player credited,
// its body bursts into 30 pieces and 19 small explosions, and 12 s later the enemy base's death
// ends it. A teleport due meanwhile is dropped.
TEST_F(SummonerTest, StagedDeath)
{
  Level();
  CMusicHolder *pmh = (CMusicHolder *)Create("MusicHolder");
  CSummoner *pen = Appeared();
  CProbe *penBegin = Probe(), *penExplode = Probe(), *penEnd = Probe();
  pen->m_penBeginDeathTarget = penBegin;
  pen->m_penExplodeTarget = penExplode;
  pen->m_penEndDeathTarget = penEnd;
  CEntityPointer penMonster = Monster(10.0f, FLOAT3D(20, 0, 20));
  Ticks(3);
  pen->m_iStage = 5;
  pen->TokenSummoning();
  ASSERT_EQ(InFlight(), 2);   // one monster alive at stage 5 counts as three
  // two more, the last of which has landed already: it bursts too, but its monster still counts
  pen->TokenSummoning();
  CEntityPointer penLanded = Alive("SpawnerProjectile").back();
  ((CSpawnerProjectile *)&*penLanded)->m_bExploded = TRUE;
  ASSERT_EQ(InFlight(), 3);
  const INDEX ctLevel = pmh->m_ctLevelEnemies, ctPlayer = LevelTotal(), ctPlayerGame = GameTotal();
  ESummonerTeleport est;
  est.fWait = 2.0f;
  Send(pen, est);

  const INDEX ctCannonsBefore = Effects(BET_CANNON);
  EDeath eDeath;
  eDeath.eLastDamage.penInflictor = m_penPlayer;
  Send(pen, eDeath);
  Tick();
  EXPECT_TRUE(pen->m_bDying);
  EXPECT_EQ(pen->m_penCredited, m_penPlayer);
  EXPECT_EQ(InFlight(), 0);
  EXPECT_TRUE(penLanded->GetFlags() & ENF_DELETED);
  EXPECT_EQ(pmh->m_ctLevelEnemies, ctLevel - 3);
  EXPECT_EQ(LevelTotal(), ctPlayer - 3);
  EXPECT_EQ(GameTotal(), ctPlayerGame - 3);
  EXPECT_EQ(Effects(BET_CANNON) - ctCannonsBefore, 4);
  Tick();
  EXPECT_FALSE(penMonster->GetFlags() & ENF_ALIVE);

  // the teleport due in 2 s is dropped; it moves to its death marker
  ASSERT_TRUE(TickUntil([&] { return penBegin->Count(EVENTCODE_ETrigger) > 0; }, 300));
  EXPECT_FALSE(Running(pen, 0x15B0001, 0x15B0004));
  EXPECT_EQ(pen->GetPlacement().pl_vPosition, DEATH_AT);
  EXPECT_EQ(pen->m_vDeathPosition, DEATH_AT);
  EXPECT_EQ(penBegin->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, m_penPlayer);
  EXPECT_EQ(penExplode->Count(EVENTCODE_ETrigger), 0);

  ASSERT_TRUE(TickUntil([&] { return penExplode->Count(EVENTCODE_ETrigger) > 0; }, 100));
  EXPECT_TRUE(pen->m_bExploded);
  EXPECT_EQ(Effects(BET_SUMMONER_STAR_EXPLOSION), 1);
  EXPECT_EQ(Alive("Debris").size(), 30u);
  EXPECT_EQ(penExplode->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, m_penPlayer);
  EXPECT_EQ(penEnd->Count(EVENTCODE_ETrigger), 0);
  // after the explosion the staff gives no particles
  pen->m_emEmiter.em_aepParticles.PopAll();
  Tick();
  Render(pen);
  EXPECT_EQ(pen->m_emEmiter.em_aepParticles.Count(), 0);

  // each small explosion a cannon effect, seen while it lasts
  std::set<ULONG> aulCannons;
  ASSERT_TRUE(TickUntil([&] {
    for (CEntity *penEffect : Alive("BasicEffect")) {
      if (((CBasicEffect *)penEffect)->m_betType == BET_CANNON) {
        aulCannons.insert(penEffect->en_ulID);
      }
    }
    return pen->m_iExplosions <= 1;
  }, 200));
  EXPECT_EQ(aulCannons.size(), 19u);
  const FLOAT tmLast = Now();
  ASSERT_TRUE(TickUntil([&] { return penEnd->Count(EVENTCODE_ETrigger) > 0; }, 300));
  EXPECT_NEAR(Now() - tmLast, 12.0f, 0.31f);
  EXPECT_EQ(penEnd->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, m_penPlayer);
  EXPECT_LT(penBegin->pr_aiDeliveries[0], penExplode->pr_aiDeliveries[0]);
  EXPECT_LT(penExplode->pr_aiDeliveries[0], penEnd->pr_aiDeliveries[0]);
  ASSERT_TRUE(TickUntil([&] { return (pen->GetFlags() & ENF_DELETED) != 0; }, 400));
}

// The player credited with its death: its killer when a player, else the player it fought, else
// the player nearest to it.
TEST_F(SummonerTest, CreditedPlayer)
{
  Level();
  CEntity *penFar = StandingPlayer(FLOAT3D(0, 0, 90), BODY_MODEL, 1);
  CEntity *penMonster = Monster(10.0f, FLOAT3D(20, 0, 20));
  CSummoner *pen = Boss();
  const struct {
    CEntity *penKiller, *penEnemy, *penCredited;
  } aRows[] = {{penFar, m_penPlayer, penFar}, {penMonster, penFar, penFar}, {penMonster, NULL, m_penPlayer},
               {NULL, penMonster, m_penPlayer}};
  for (const auto &r : aRows) {
    pen->m_penKiller = r.penKiller;
    pen->m_penEnemy = r.penEnemy;
    EXPECT_EQ(pen->CreditedPlayer(), r.penCredited);
  }
  EXPECT_EQ(Console().find("Warning"), std::string::npos);
  pen->m_penKiller = NULL;
  pen->m_penEnemy = NULL;
}

// Saved with the staff's particles, it loads them back after its own data; saved in its first
// tick it writes no particles and loads.
TEST_F(SummonerTest, SaveAndLoad)
{
  Level();
  for (bool bFirstTick : {true, false}) {
    SCOPED_TRACE(bFirstTick ? "first tick" : "with particles");
    CSummoner *pen = (CSummoner *)Create("Summoner", At(FLOAT3D(0, 0, 0)));
    if (!bFirstTick) {
      pen = Boss();
      ASSERT_TRUE(pen->m_emEmiter.em_bInitialized);
      for (INDEX i = 0; i < 2; i++) {
        pen->m_emEmiter.AddParticle(FLOAT3D(1, 2, 3 + i), FLOAT3D(0, 8, 0), 0.0f, 360.0f, Now(), 2.5f, 1.0f, 0xFFFF7FFF);
      }
    } else {
      pen->Initialize(EVoid());
    }
    pen->m_fFuss = 1234.0f;
    CTMemoryStream strmOut;
    try {
      pen->Write_t(&strmOut);
    } catch (const char *str) {
      FAIL() << str;
    }
    std::string str(strmOut.GetStreamSize(), '\0');
    strmOut.SetPos_t(0);
    strmOut.Read_t(&str[0], (SLONG)str.size());
    EXPECT_EQ(str.find("EMT0") != std::string::npos, !bFirstTick);

    CSummoner *penLoaded = (CSummoner *)Create("Summoner");
    CTMemoryStream strm((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
    try {
      penLoaded->Read_t(&strm);
    } catch (const char *strError) {
      FAIL() << strError;
    }
    EXPECT_EQ(strm.GetPos_t(), (SLONG)str.size());
    EXPECT_EQ(penLoaded->m_fFuss, 1234.0f);
    EXPECT_EQ(penLoaded->m_emEmiter.em_aepParticles.Count(), bFirstTick ? 0 : 2);
    if (!bFirstTick) {
      EXPECT_EQ(penLoaded->m_emEmiter.em_aepParticles[1].ep_vPos, pen->m_emEmiter.em_aepParticles[1].ep_vPos);
    }
    pen->Destroy();
    penLoaded->Destroy();
  }
}

// The air elemental's event has the teleport's code: the air elemental does not grow on a
// teleport request.
TEST_F(SummonerTest, SharedEventCode)
{
  Level();
  ESummonerTeleport est;
  est.fWait = 1.0f;
  CEntity *penAir = Create("AirElemental", At(FLOAT3D(0, 0, 80)));
  penAir->Initialize(EVoid());
  Tick();
  const SLONG slTop = ((CRationalEntity *)penAir)->en_stslStateStack.Count();
  Send(penAir, est);
  Tick();
  EXPECT_EQ(((CRationalEntity *)penAir)->en_stslStateStack.Count(), slTop);
  EXPECT_FALSE(Running(penAir, STATE_CAirElemental_Grow, STATE_CAirElemental_Grow + 5));
}

}  // namespace
