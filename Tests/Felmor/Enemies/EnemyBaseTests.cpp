// The enemy base: its class record, defaults, the engine's virtuals it answers, its statistics,
// saving with the music holder's fuss, crushing props, and the helpers that aim and launch
// projectiles, predict targets and find the speed of a lobbed shot.

#include "../Support/GameSession.h"

#include <Engine/Base/Stream.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Level/MusicHolder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

using namespace felmortest;

namespace {

ULONG EB(INDEX n) { return (310UL << 8) + n; }
ULONG PRJ(INDEX n) { return (501UL << 8) + n; }
const ULONG TEST_ENEMY_CRUSH_HEALTH = (30000UL << 8) + 1;

// A target with a body: its aim point is 1 m above its position, in its own frame.
class CAimProbe : public TProbe<CEntity> {
public:
  EntityInfo ap_ei = {EIBT_FLESH, 100.0f, FLOAT3D(0, 1, 0), FLOAT3D(0, 1, 0)};
  void *GetEntityInfo(void) override { return &ap_ei; }
};
CDLLEntityClass _decAimProbe = {NULL, 0, NULL, 0, NULL, 0, "AimProbe", "", 32051, &CEntity_DLLClass,
                                [](void) -> CEntity * { return new CAimProbe; }, NULL, NULL, NULL, NULL, NULL, NULL,
                                NULL};

// Stands in for a breakable prop by its class name; keeps the damage it takes.
struct Damage {
  CEntity *penInflictor;
  DamageType dmt;
  FLOAT fAmount;
  FLOAT3D vHit, vDirection;
};
class CPropProbe : public TProbe<CEntity> {
public:
  std::vector<Damage> pp_admg;
  INDEX pp_ctEventsAtDamage = -1;
  void ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                     const FLOAT3D &vDirection) override
  {
    pp_admg.push_back({penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection});
  }
};
#define PROP_RECORD(name, id)                                                                                      \
  CDLLEntityClass _decProp##id = {NULL, 0, NULL, 0, NULL, 0, name, "", id, &CEntity_DLLClass,                      \
                                  [](void) -> CEntity * { return new CPropProbe; }, NULL, NULL, NULL, NULL, NULL, \
                                  NULL, NULL};
PROP_RECORD("ModelHolder2", 32052)
PROP_RECORD("MovingBrush", 32053)
PROP_RECORD("DestroyableArchitecture", 32054)
PROP_RECORD("ModelHolder", 32055)

class EnemyBaseTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  // The tests' creature, started.
  CEnemyBase *Enemy(const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)))
  {
    CEnemyBase *pen = (CEnemyBase *)Create("Test\\TestEnemy", pl);
    pen->en_vGravityDir = FLOAT3D(0, -1, 0);
    pen->en_fGravityAcceleration = 10.0f;
    pen->Initialize(EVoid());
    return pen;
  }
  CAimProbe *AimProbe(const FLOAT3D &v, const ANGLE3D &a = ANGLE3D(0, 0, 0))
  {
    return (CAimProbe *)CreateOfRecord(_decAimProbe, CPlacement3D(v, a));
  }
  // The launch event's values the projectile kept: launcher, kind, speed and stretch.
  void ExpectLaunch(CEntity *penProjectile, CEntity *penLauncher, INDEX iType, FLOAT fStretch)
  {
    ASSERT_NE(penProjectile, nullptr);
    EXPECT_TRUE(IsOfClass(penProjectile, "Projectile"));
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(penProjectile, PRJ(1)), penLauncher);
    EXPECT_EQ(Property<INDEX>(penProjectile, PRJ(2)), iType);
    EXPECT_EQ(Property<FLOAT>(penProjectile, PRJ(10)), 0.0f);
    EXPECT_EQ(Property<FLOAT>(penProjectile, PRJ(28)), fStretch);
  }
};

void ExpectNear(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fEpsilon = 1e-3f)
{
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(v(i), vExpected(i), fEpsilon) << "component " << i;
  }
}

TEST_F(EnemyBaseTest, ClassRecordPropertiesAndDefaults)
{
  CEntity *pen = Create("EnemyBase");
  ASSERT_NE(pen, nullptr);
  CDLLEntityClass &dec = *pen->GetClass()->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 310);
  EXPECT_STREQ(dec.dec_strName, "Enemy Base");
  EXPECT_STREQ(dec.dec_strThumbnail, "");
  EXPECT_EQ(dec.dec_ctComponents, 20);
  EXPECT_STREQ(dec.dec_pdecBase->dec_strName, "MovableModelEntity");

  using P = CEntityProperty;
  ExpectPropertyTable(pen, {
    {0x01, P::EPT_ENTITYPTR, "", 0}, {0x02, P::EPT_FLOAT3D, "", 0}, {0x03, P::EPT_ENTITYPTR, "", 0},
    {0x04, P::EPT_ENUM, "", 0}, {0x05, P::EPT_STRING, "", 0}, {0x06, P::EPT_STRING, "Name", 'N'},
    {0x07, P::EPT_SOUNDOBJECT, "", 0}, {0x08, P::EPT_FLOAT3D, "", 0}, {0x09, P::EPT_BOOL, "", 0},
    {0x1D, P::EPT_FLOAT, "Fall height", 0}, {0x1F, P::EPT_FLOAT, "Step height", 0},
    {0x11, P::EPT_RANGE, "Sense Range", 0}, {0x1C, P::EPT_FLOAT, "View angle", 'V'},
    {0x0A, P::EPT_FLOAT, "", 0}, {0x0B, P::EPT_ANGLE, "", 0}, {0x0C, P::EPT_FLOAT, "", 0},
    {0x0D, P::EPT_ANGLE, "", 0}, {0x0E, P::EPT_FLOAT, "", 0}, {0x0F, P::EPT_ANGLE, "", 0},
    {0x14, P::EPT_FLOAT, "", 0}, {0x15, P::EPT_FLOAT, "", 0}, {0x16, P::EPT_FLOAT, "", 0},
    {0x17, P::EPT_FLOAT, "", 0}, {0x18, P::EPT_FLOAT, "", 0}, {0x19, P::EPT_FLOAT, "", 0},
    {0x1A, P::EPT_FLOAT, "", 0}, {0x28, P::EPT_FLOAT, "", 0}, {0x29, P::EPT_INDEX, "", 0},
    {0x2A, P::EPT_FLOAT, "", 0}, {0x2B, P::EPT_FLOAT3D, "", 0}, {0x2C, P::EPT_FLOAT, "", 0},
    {0x2E, P::EPT_BOOL, "", 0}, {0x2F, P::EPT_FLOAT, "", 0}, {0x85, P::EPT_FLOAT, "", 0},
    {0x34, P::EPT_FLOAT3D, "", 0}, {0x35, P::EPT_ENUM, "", 0}, {0x3B, P::EPT_ENTITYPTR, "", 0},
    {0x12, P::EPT_FLOAT3D, "", 0}, {0x36, P::EPT_FLOAT, "", 0}, {0x37, P::EPT_FLOAT, "", 0},
    {0x38, P::EPT_ANGLE, "", 0}, {0x39, P::EPT_FLOAT, "", 0}, {0x3A, P::EPT_FLOAT, "", 0},
    {0x82, P::EPT_BOOL, "", 0}, {0x83, P::EPT_FLOAT, "", 0}, {0x84, P::EPT_FLOAT, "", 0},
    {0x3C, P::EPT_FLOAT, "", 0}, {0x3D, P::EPT_FLOAT, "", 0}, {0x3E, P::EPT_INDEX, "", 0},
    {0x3F, P::EPT_FLOAT, "", 0}, {0x40, P::EPT_FLOAT, "", 0}, {0x41, P::EPT_FLOAT, "", 0},
    {0x53, P::EPT_ENTITYPTR, "", 0}, {0x54, P::EPT_ENTITYPTR, "Death target", 'D'},
    {0x55, P::EPT_ENUM, "Death event type", 'F'}, {0x56, P::EPT_BOOL, "Template", 0},
    {0x58, P::EPT_RANGE, "Radius of attack", 'A'}, {0x59, P::EPT_COLOR, "Color", 'L'},
    {0x5A, P::EPT_BOOL, "Deaf", 0}, {0x5B, P::EPT_BOOL, "Blind", 0}, {0x5C, P::EPT_FLOAT, "Give up time", 0},
    {0x5D, P::EPT_FLOAT, "Reflex Min", 0}, {0x5E, P::EPT_FLOAT, "Reflex Max", 0},
    {0x5F, P::EPT_FLOAT, "Activity Range", 0}, {0x6A, P::EPT_BOOL, "Apply random stretch", 0},
    {0x6B, P::EPT_FLOAT, "Random stretch factor", 0}, {0x6C, P::EPT_FLOAT, "Stretch multiplier", 0},
    {0x6D, P::EPT_FLOAT, "", 0}, {0x78, P::EPT_ENTITYPTR, "Marker", 'M'}, {0x8C, P::EPT_ENTITYPTR, "", 0},
    {0x8D, P::EPT_FLOAT, "", 0}, {0x8E, P::EPT_FLOAT, "", 0}, {0x8F, P::EPT_FLOAT, "", 0},
    {0x90, P::EPT_BOOL, "", 0}, {0x91, P::EPT_FLOAT, "", 0}, {0x92, P::EPT_FLOAT, "", 0},
    {0x93, P::EPT_FLOAT, "", 0}, {0x94, P::EPT_ENTITYPTR, "", 0}, {0x95, P::EPT_FLOAT, "", 0},
    {0x96, P::EPT_FLOAT3D, "", 0}, {0x97, P::EPT_ENUM, "", 0}, {0xA0, P::EPT_ENTITYPTR, "Tactics Holder", 0},
    {0xA1, P::EPT_BOOL, "", 0}, {0xA2, P::EPT_FLOAT, "", 0}, {0xA3, P::EPT_FLOAT3D, "", 0},
    {0xA5, P::EPT_FLOAT, "", 0}, {0xA6, P::EPT_FLOAT, "", 0}, {0xA7, P::EPT_FLOAT, "", 0},
    {0xA8, P::EPT_FLOAT, "", 0}, {0xA9, P::EPT_FLOAT, "", 0}, {0xAA, P::EPT_BOOL, "Tactics start on sense", 0},
    {0xB4, P::EPT_COLOR, "", 0}, {0xB5, P::EPT_BOOL, "Stretch attachments", 0}, {0xFF, P::EPT_ENTITYPTR, "", 0},
  });
  // named ones are shown in the editor's colour, the marker in its own; flags are 0 throughout
  for (INDEX i = 0; i < dec.dec_ctProperties; i++) {
    const CEntityProperty &ep = dec.dec_aepProperties[i];
    const bool bNamed = ep.ep_strName != NULL && ep.ep_strName[0] != 0;
    const ULONG ulColor = !bNamed ? 0 : ep.ep_ulID == EB(0x78) ? 0xFF0000FFUL : 0x7F0000FFUL;
    EXPECT_EQ(ep.ep_colColor, ulColor) << std::hex << ep.ep_ulID;
    EXPECT_EQ(ep.ep_ulFlags, 0u) << std::hex << ep.ep_ulID;
  }

  // the table's defaults, before any Main
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x5C)), 5.0f);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x58)), 10000.0f);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x1F)), -1.0f);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x8E)), -100000.0f);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x8F)), -1.0f);
  EXPECT_EQ(Property<COLOR>(pen, EB(0xB4)), 0xFFFFFFFFu);
  EXPECT_EQ(Property<INDEX>(pen, EB(0x55)), 2);
  EXPECT_EQ(Property<INDEX>(pen, EB(0x97)), 1);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x2C)), -1000.0f);
  EXPECT_EQ(Property<FLOAT3D>(pen, EB(0x08)), FLOAT3D(0, 0, -1));
  EXPECT_STREQ(Property<CTString>(pen, EB(0x06)).str_String, "Enemy base");
  EXPECT_STREQ(Property<CTString>(pen, EB(0x05)).str_String, "Enemy base");
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x19)), 200.0f);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x1C)), 360.0f);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x15)), 10.0f);
  EXPECT_EQ(Property<INDEX>(pen, EB(0x29)), 4);
  EXPECT_EQ(Property<BOOL>(pen, EB(0x09)), TRUE);
  EXPECT_EQ(((CEnemyBase *)pen)->GetPredictionTime(), 0.0f);

  // the events in their order; the watcher's class comes with the base's
  EXPECT_EQ(EVENTCODE_ERestartAttack, 0x1360000);
  EXPECT_EQ(EVENTCODE_EReconsiderBehavior, 0x1360001);
  EXPECT_EQ(EVENTCODE_EForceWound, 0x1360002);
  EXPECT_EQ(EVENTCODE_EWatcherInit, 0x2bc0000);
  EXPECT_EQ(EVENTCODE_EWatch, 0x2bc0001);
  CEntityComponent *pecWatcher = dec.ComponentForTypeAndID(ECT_CLASS, 0x13601);
  ASSERT_NE(pecWatcher, nullptr);
  ASSERT_NE(pecWatcher->ec_pvData, nullptr);
  CDLLEntityClass *pdecWatcher = ((CEntityClass *)pecWatcher->ec_pvData)->ecl_pdecDLLClass;
  EXPECT_STREQ(pdecWatcher->dec_strName, "Watcher");
  EXPECT_EQ(pdecWatcher->dec_iID, 700);
}

// The index of a virtual function in the class's table (the Itanium form of a pointer to a
// virtual member: one more than its offset in the table).
template<class Member>
ptrdiff_t Slot(Member pmf)
{
  ptrdiff_t iPointer;
  memcpy(&iPointer, &pmf, sizeof(iPointer));
  return (iPointer - 1) / (ptrdiff_t)sizeof(void *);
}

// The functions species override follow the engine's, one slot each, in this order.
TEST(EnemyBaseSlots, NewVirtualsFollowInOrder)
{
  const ptrdiff_t aiSlots[] = {
    Slot(&CEnemyBase::GetPlayerKillDescription), Slot(&CEnemyBase::GetCrushHealth), Slot(&CEnemyBase::CountAsKill),
    Slot(&CEnemyBase::ForcesCannonballToExplode), Slot(&CEnemyBase::GetProp), Slot(&CEnemyBase::GetThreatDistance),
    Slot(&CEnemyBase::PlayerDestinationPos), Slot(&CEnemyBase::GetComputerMessageName), Slot(&CEnemyBase::SizeModel),
    Slot(&CEnemyBase::GetAttackMoveFrequency), Slot(&CEnemyBase::SetSpeedsToDesiredPosition),
    Slot(&CEnemyBase::MovementAnimation), Slot(&CEnemyBase::SetDesiredMovement), Slot(&CEnemyBase::StartPathFinding),
    Slot(&CEnemyBase::FindNextPathMarker), Slot(&CEnemyBase::ApplyTactics), Slot(&CEnemyBase::CanHitEnemy),
    Slot(&CEnemyBase::MayMoveToAttack), Slot(&CEnemyBase::ShouldBlowUp), Slot(&CEnemyBase::BlowUp),
    Slot(&CEnemyBase::LeaveStain), Slot(&CEnemyBase::AdjustDifficulty), Slot(&CEnemyBase::StandingAnim),
    Slot(&CEnemyBase::StandingAnimFight), Slot(&CEnemyBase::WalkingAnim), Slot(&CEnemyBase::RunningAnim),
    Slot(&CEnemyBase::RotatingAnim), Slot(&CEnemyBase::ChargeAnim), Slot(&CEnemyBase::AnimForDamage),
    Slot(&CEnemyBase::BlowUpNotify), Slot(&CEnemyBase::AnimForDeath), Slot(&CEnemyBase::WaitForDust),
    Slot(&CEnemyBase::DeathNotify), Slot(&CEnemyBase::IdleSound), Slot(&CEnemyBase::SightSound),
    Slot(&CEnemyBase::WoundSound), Slot(&CEnemyBase::DeathSound), Slot(&CEnemyBase::GetLockRotationSpeed),
    Slot(&CEnemyBase::EnemyPostInit),
  };
  ASSERT_EQ(sizeof(aiSlots) / sizeof(aiSlots[0]), 39u);
  // after the last of the movable entity's own
  EXPECT_EQ(aiSlots[0], Slot(&CMovableEntity::AllowForGroundPolygon) + 1);
  for (size_t i = 1; i < 39; i++) {
    EXPECT_EQ(aiSlots[i], aiSlots[0] + (ptrdiff_t)i) << i;
  }
}

TEST_F(EnemyBaseTest, EditorAndEngineAnswers)
{
  CEnemyBase *pen = (CEnemyBase *)Create("EnemyBase");
  EXPECT_STREQ(pen->GetDescription().str_String, "-><none>");
  CEntity *penMarker = Create("Marker");
  Property<CTString>(penMarker, 0xCA01) = "M1";
  pen->m_penMarker = penMarker;
  EXPECT_STREQ(pen->GetDescription().str_String, "->M1");
  EXPECT_STREQ(pen->GetName().str_String, "Enemy base");
  EXPECT_TRUE(pen->IsTargetable());

  CTString strProperty;
  CTFileName fnmClass;
  EXPECT_TRUE(pen->MovesByTargetedRoute(strProperty));
  EXPECT_STREQ(strProperty.str_String, "Marker");
  strProperty = "";
  EXPECT_TRUE(pen->DropsMarker(fnmClass, strProperty));
  EXPECT_STREQ(fnmClass.str_String, CTFileName::convertFromWin32("Classes\\EnemyMarker.ecl"));
  EXPECT_STREQ(strProperty.str_String, "Marker");

  // the dump ends with the target
  auto Dump = [&](void) {
    CTMemoryStream strm;
    pen->DumpSync_t(strm, 0);
    const SLONG sl = strm.GetPos_t();
    std::string str(sl, 0);
    strm.SetPos_t(0);
    strm.Read_t(&str[0], sl);
    // a text stream ends its lines in CR LF
    str.erase(std::remove(str.begin(), str.end(), '\r'), str.end());
    return str;
  };
  const std::string strNone = Dump();
  EXPECT_EQ(strNone.substr(strNone.size() - 12), "enemy: none\n");
  CEntity *penPlayer = Probe();
  pen->m_penEnemy = penPlayer;
  char strID[32];
  snprintf(strID, sizeof(strID), "enemy: id: %08X\n", (unsigned)penPlayer->en_ulID);
  const std::string strSome = Dump();
  EXPECT_EQ(strSome.substr(strSome.size() - strlen(strID)), strID);
  // without its target line it is the movable model's
  EXPECT_EQ(strNone.substr(0, strNone.size() - 12), strSome.substr(0, strSome.size() - strlen(strID)));

  // the prediction pair and time
  pen->SetPredictionPair(penPlayer);
  EXPECT_EQ(pen->GetPredictionPair(), penPlayer);
  Tick();
  pen->SetPredictionTime(0.5f);
  EXPECT_FLOAT_EQ(pen->GetPredictionTime(), _pTimer->CurrentTick() + 0.5f);
  pen->SetPredictionPair(NULL);
  pen->AddDependentsToPrediction();   // neither spray nor watcher
}

TEST_F(EnemyBaseTest, SpeciesHooksOfTheBase)
{
  CEnemyBase *pen = Enemy();
  // what the species' start set, read by id
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x15)), 3.0f);
  EXPECT_EQ(Property<FLOAT>(pen, EB(0x8F)), 100.0f);
  EXPECT_EQ(pen->en_fHealth, 100.0f);
  pen->m_fCloseDistance = 10.0f;
  EXPECT_FLOAT_EQ(pen->GetAttackMoveFrequency(10.0f), 0.25f);
  EXPECT_FLOAT_EQ(pen->GetAttackMoveFrequency(10.5f), 0.5f);
  pen->m_fStopDistance = 15.0f;
  EXPECT_FLOAT_EQ(pen->GetThreatDistance(), 15.0f);
  pen->m_fCloseDistance = 20.0f;
  EXPECT_FLOAT_EQ(pen->GetThreatDistance(), 20.0f);
  EXPECT_FLOAT_EQ(pen->GetLockRotationSpeed(), 2000.0f);
  EXPECT_EQ(&pen->GetProp(pen->m_fWalkSpeed), &pen->m_fWalkSpeed);
  EXPECT_STREQ(pen->GetPlayerKillDescription("Bo", EDeath()).str_String, "TestEnemy killed Bo");
  EXPECT_STREQ(pen->GetComputerMessageName().str_String, "");
  EXPECT_EQ(&pen->GetComputerMessageName(), &((CEnemyBase *)Enemy())->GetComputerMessageName());
  EXPECT_TRUE(pen->CountAsKill());
  EXPECT_FALSE(pen->ForcesCannonballToExplode());
  EXPECT_EQ(pen->GetCrushHealth(), 0.0f);
  FLOAT3D vStretch(1, 1, 1);
  EXPECT_EQ(pen->WaitForDust(vStretch), -1.0f);
  EXPECT_EQ(vStretch, FLOAT3D(1, 1, 1));
  EXPECT_EQ(pen->AnimForDamage(10.0f), 0);
  EXPECT_EQ(pen->AnimForDeath(), 0);
  EXPECT_EQ(pen->GetWatcher(), nullptr);
  // a skeletal model's animation counts as half a second long and done at once
  const CEntity::RenderType rtModel = pen->en_RenderType;
  pen->en_RenderType = CEntity::RT_SKAMODEL;
  EXPECT_EQ(pen->GetCurrentAnimLength(), 0.5f);
  EXPECT_TRUE(pen->IsAnimFinished());
  EXPECT_EQ(pen->GetPassedTime(), 0.0f);
  pen->en_RenderType = rtModel;
  // the player's position is where to go for the player
  CEntity *penPlayer = Probe(CPlacement3D(FLOAT3D(3, 0, -4), ANGLE3D(0, 0, 0)));
  pen->m_penEnemy = penPlayer;
  EXPECT_EQ(pen->PlayerDestinationPos(), FLOAT3D(3, 0, -4));
}

TEST_F(EnemyBaseTest, StatisticsMemoryAndPrecache)
{
  CEnemyBase *pen = (CEnemyBase *)Create("EnemyBase");
  pen->m_iScore = 2500.75f;
  pen->en_fHealth = 40.0f;
  EntityStats es;
  EXPECT_TRUE(pen->FillEntityStatistics(&es));
  EXPECT_STREQ(es.es_strName.str_String, "Enemy Base");
  EXPECT_EQ(es.es_ctCount, 1);
  EXPECT_EQ(es.es_ctAmmount, 1);
  EXPECT_EQ(es.es_fValue, 40.0f);
  EXPECT_EQ(es.es_iScore, 2500);
  pen->m_bTemplate = TRUE;
  pen->m_iScore = -100000.0f;
  EXPECT_TRUE(pen->FillEntityStatistics(&es));
  EXPECT_EQ(es.es_ctCount, 0);
  EXPECT_EQ(es.es_iScore, -100000);

  const SLONG slBefore = pen->GetUsedMemory();
  pen->m_strName = "Enemy base, longer";
  EXPECT_EQ(pen->GetUsedMemory(), slBefore + 8);
  EXPECT_EQ(slBefore, pen->CMovableModelEntity::GetUsedMemory() + 680 + 10 + 10);

  pen->Precache();
  std::set<std::string> setModels;
  for (INDEX i = 0; i < _pModelStock->st_ctObjects.Count(); i++) {
    const std::string str = _pModelStock->st_ctObjects[i].GetName().str_String;
    setModels.insert(str.substr(str.find_last_of("/\\") + 1));
  }
  for (const char *str : {"Flesh.mdl", "Apple.mdl", "Banana.mdl", "CheeseBurger.mdl", "Stone.mdl"}) {
    EXPECT_EQ(setModels.count(str), 1u) << str;
  }
  EXPECT_EQ(setModels.count("LollyPop.mdl"), 0u);
  EXPECT_EQ(setModels.count("Orange.mdl"), 0u);
}

// The fuss list is not saved: the enemy joins it again when loaded, once; a saved pointer to
// something that is no music holder is dropped.
TEST_F(EnemyBaseTest, LoadingRejoinsTheFussOnce)
{
  CMusicHolder *pmh = (CMusicHolder *)Create("MusicHolder");
  CEnemyBase *penFighting = Enemy();
  penFighting->m_strName = "Fighting";
  penFighting->m_penMainMusicHolder = pmh;
  pmh->AddFussMaker(penFighting);
  CEnemyBase *penOdd = (CEnemyBase *)Create("EnemyBase");
  penOdd->m_strName = "Odd";
  penOdd->m_penMainMusicHolder = Create("Marker");
  CEnemyBase *penCalm = (CEnemyBase *)Create("EnemyBase");
  penCalm->m_strName = "Calm";

  CTMemoryStream strm;
  m_wo.Write_t(&strm);
  strm.SetPos_t(0);
  m_wo.Read_t(&strm);

  std::vector<CEntity *> apenHolders = Alive("MusicHolder");
  ASSERT_EQ(apenHolders.size(), 1u);
  CMusicHolder *pmhRead = (CMusicHolder *)apenHolders[0];
  std::map<std::string, CEnemyBase *> mapEnemies;
  for (CEntity *pen : Alive("Enemy Base", true)) {
    mapEnemies[((CEnemyBase *)pen)->m_strName.str_String] = (CEnemyBase *)pen;
  }
  ASSERT_EQ(mapEnemies.size(), 3u);
  ASSERT_EQ(pmhRead->m_cenFightingEnemies.Count(), 1);
  EXPECT_EQ(pmhRead->m_cenFightingEnemies.Pointer(0), mapEnemies["Fighting"]);
  EXPECT_EQ((CEntity *)mapEnemies["Fighting"]->m_penMainMusicHolder, pmhRead);
  EXPECT_EQ(mapEnemies["Odd"]->m_penMainMusicHolder, nullptr);
  EXPECT_EQ(mapEnemies["Calm"]->m_penMainMusicHolder, nullptr);

  // an enemy read while already in the list stays there once
  CEntity *penAgain = Create("Test\\TestEnemy");
  pmhRead->AddFussMaker(penAgain);
  CTMemoryStream strmEnemy;
  mapEnemies["Fighting"]->Write_t(&strmEnemy);
  strmEnemy.SetPos_t(0);
  penAgain->Read_t(&strmEnemy);
  EXPECT_EQ((CEntity *)((CEnemyBase *)penAgain)->m_penMainMusicHolder, pmhRead);
  EXPECT_EQ(pmhRead->m_cenFightingEnemies.Count(), 2);
}

// Breakable props the enemy touches take its crush health as an explosion, pushed away from the
// touch plane, before the states see the touch; other touches and enemies that crush nothing
// damage nothing.
TEST_F(EnemyBaseTest, CrushesBreakablePropsItTouches)
{
  struct Case {
    CDLLEntityClass *pdec;
    FLOAT fCrush;
    bool bDamaged;
  } acase[] = {
    {&_decProp32052, 60.0f, true},  {&_decProp32053, 60.0f, true},  {&_decProp32054, 60.0f, true},
    {&_decProp32055, 60.0f, false}, {&_decProp32052, 0.0f, false},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.pdec->dec_strName);
    CEnemyBase *pen = Enemy();
    Property<FLOAT>(pen, TEST_ENEMY_CRUSH_HEALTH) = c.fCrush;
    CPropProbe *penProp = (CPropProbe *)CreateOfRecord(*c.pdec, CPlacement3D(FLOAT3D(2, 0, 5), ANGLE3D(0, 0, 0)));
    ETouch eTouch;
    eTouch.penOther = penProp;
    eTouch.bOtherMoving = FALSE;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 0, 1), 5.0f);
    pen->HandleEvent(eTouch);
    if (!c.bDamaged) {
      EXPECT_TRUE(penProp->pp_admg.empty());
      continue;
    }
    ASSERT_EQ(penProp->pp_admg.size(), 1u);
    const Damage &d = penProp->pp_admg[0];
    EXPECT_EQ(d.penInflictor, pen);
    EXPECT_EQ(d.dmt, DMT_EXPLOSION);
    EXPECT_EQ(d.fAmount, 60.0f);
    EXPECT_EQ(d.vHit, FLOAT3D(2, 0, 5));
    EXPECT_EQ(d.vDirection, FLOAT3D(0, 0, -1));
  }
}

// A shot from an enemy turned by the given angles at the probe's aim point.
TEST_F(EnemyBaseTest, ShootsAtTheAimPoint)
{
  CEnemyBase *pen = Enemy(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(30, 0, 0)));
  // straight ahead of the enemy and level with its aim point
  CAimProbe *penTarget = AimProbe(FLOAT3D(-10, -1, -17.320508f));
  pen->m_penEnemy = penTarget;
  CEntityPointer penShot = pen->ShootProjectile(PT_ROCKET, FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  ExpectLaunch(penShot, pen, PT_ROCKET, 1.0f);
  const CPlacement3D &pl = penShot->GetPlacement();
  ExpectNear(pl.pl_vPosition, FLOAT3D(0, 0, 0));
  EXPECT_NEAR(pl.pl_aOrientation(1), 30.0f, 1e-3f);
  EXPECT_NEAR(pl.pl_aOrientation(2), 0.0f, 1e-3f);
  EXPECT_NEAR(pl.pl_aOrientation(3), 0.0f, 1e-3f);

  // higher up and offset: the launch point is in the enemy's frame, the pitch that of the line
  penTarget->SetPlacement(CPlacement3D(FLOAT3D(-10, 19, -17.320508f), ANGLE3D(0, 0, 0)));
  penShot = pen->ShootProjectile(PT_GRENADE, FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), 30.0f, 1e-3f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(2), 45.0f, 1e-3f);
  penShot = pen->ShootProjectile(PT_ROCKET, FLOAT3D(1, 2, 0), ANGLE3D(0, 0, 0));
  ExpectNear(penShot->GetPlacement().pl_vPosition, FLOAT3D(0.866025f, 2, -0.5f));
  // the angle offset turns the aimed orientation
  penTarget->SetPlacement(CPlacement3D(FLOAT3D(-10, -1, -17.320508f), ANGLE3D(0, 0, 0)));
  penShot = pen->ShootProjectile(PT_ROCKET, FLOAT3D(0, 0, 0), ANGLE3D(10, 20, 0));
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), 40.0f, 1e-3f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(2), 20.0f, 1e-3f);

  // at a point and at a predicted place: stretch 0; the prediction is raised to the aim point
  penShot = pen->ShootProjectileAt(FLOAT3D(10, 0, 0), PT_LASER, FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  ExpectLaunch(penShot, pen, PT_LASER, 0.0f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), -90.0f, 1e-3f);
  penShot = pen->ShootPredictedProjectile(PT_CATMAN, FLOAT3D(0, -1, -10), FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  ExpectLaunch(penShot, pen, PT_CATMAN, 0.0f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), 0.0f, 1e-3f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(2), 0.0f, 1e-3f);

  // without a target: along the enemy's forward axis; predicted as a point
  pen->m_penEnemy = NULL;
  penShot = pen->ShootProjectile(PT_ROCKET, FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0));
  ExpectLaunch(penShot, pen, PT_ROCKET, 1.0f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(1), 30.0f, 1e-3f);
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(2), 0.0f, 1e-3f);
  penShot = pen->ShootPredictedProjectile(PT_CATMAN, FLOAT3D(0, 10, 0), FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  EXPECT_NEAR(penShot->GetPlacement().pl_aOrientation(2), 90.0f, 1e-3f);
  EXPECT_EQ(Alive("Projectile").size(), 8u);
}

TEST_F(EnemyBaseTest, LobbedShotsLeaveLevel)
{
  CEnemyBase *pen = Enemy();
  CPlacement3D pl;
  // 45 degrees below and to the right: turned in heading only
  pen->PrepareFreeFlyingProjectile(pl, FLOAT3D(10, -10, 0), FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  EXPECT_NEAR(pl.pl_aOrientation(1), -90.0f, 1e-3f);
  EXPECT_NEAR(pl.pl_aOrientation(2), 0.0f, 1e-3f);
  EXPECT_NEAR(pl.pl_aOrientation(3), 0.0f, 1e-3f);
  pen->PrepareFreeFlyingProjectile(pl, FLOAT3D(0, -10, -10), FLOAT3D(0, 0, 0), ANGLE3D(0, 30, 0));
  EXPECT_NEAR(pl.pl_aOrientation(1), 0.0f, 1e-3f);
  EXPECT_NEAR(pl.pl_aOrientation(2), 30.0f, 1e-3f);
  // the propelled one pitches down the line
  pen->PreparePropelledProjectile(pl, FLOAT3D(0, -10, -10), FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  EXPECT_NEAR(pl.pl_aOrientation(2), -45.0f, 1e-3f);
  // straight at the launch point or straight down: a frame still, no NaN
  for (const FLOAT3D &v : {FLOAT3D(0, 0, 0), FLOAT3D(0, -5, 0)}) {
    pen->PreparePropelledProjectile(pl, v, FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
    pen->PrepareFreeFlyingProjectile(pl, v, FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_TRUE(std::isfinite(pl.pl_aOrientation(i)));
    }
  }
}

TEST_F(EnemyBaseTest, PredictionOfAStandingTarget)
{
  CEnemyBase *pen = Enemy();
  // the target falls along the unit gravity direction while the shot flies 20 m at 10 m/s
  FLOAT3D v = pen->CalculatePredictedPosition(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -20), 10.0f, FLOAT3D(0, 0, 0), -100.0f);
  EXPECT_FLOAT_EQ(v(1), 0.0f);
  EXPECT_FLOAT_EQ(v(3), -20.0f);
  const FLOAT tm = v.Length() / 10.0f;
  EXPECT_NEAR(v(2), -0.5f * tm * tm, 0.05f);
  EXPECT_LT(v(2), -1.9f);
  // never below the lowest height
  v = pen->CalculatePredictedPosition(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -20), 10.0f, FLOAT3D(0, 0, 0), -1.0f);
  EXPECT_EQ(v, FLOAT3D(0, -1, -20));
  // a moving target is led
  v = pen->CalculatePredictedPosition(FLOAT3D(0, 0, 0), FLOAT3D(0, 0, -20), 10.0f, FLOAT3D(5, 0, 0), 0.0f);
  EXPECT_NEAR(v(1), 5.0f * (v - FLOAT3D(0, 0, 0)).Length() / 10.0f, 0.3f);
  EXPECT_GT(v(1), 10.0f);

  // lobbed at 45 degrees over flat ground: the speed of the ballistic range formula, no turn
  FLOAT fSpeed = 0, fHeading = 1;
  pen->CalculateAngularLaunchParams(FLOAT3D(0, 0, 0), 0.0f, FLOAT3D(0, 0, -40), FLOAT3D(0, 0, 0), 45.0f, fSpeed,
                                    fHeading);
  EXPECT_NEAR(fSpeed, 20.0f, 1e-3f);   // sqrt(G × D)
  EXPECT_EQ(fHeading, 0.0f);
  // a centimetre away the shot comes down within a tick, at the speed of the same formula
  pen->CalculateAngularLaunchParams(FLOAT3D(0, 0, 0), 0.0f, FLOAT3D(0, 0, -0.01f), FLOAT3D(0, 0, 0), 45.0f, fSpeed,
                                    fHeading);
  EXPECT_NEAR(fSpeed, 0.31622777f, 1e-4f);   // sqrt(10 × 0.01)
  // a target running to the right turns the shot right
  pen->CalculateAngularLaunchParams(FLOAT3D(0, 0, 0), 0.0f, FLOAT3D(0, 0, -40), FLOAT3D(5, 0, 0), 45.0f, fSpeed,
                                    fHeading);
  EXPECT_LT(fHeading, -5.0f);
}

// Inputs that divide by nothing still give finite values.
TEST_F(EnemyBaseTest, DegenerateAimingStaysFinite)
{
  CEnemyBase *pen = Enemy();
  struct Case {
    const char *strName;
    FLOAT fProjectileSpeed, fGravity, fAngle;
    FLOAT3D vTarget;
  } acase[] = {
    {"infinite speed", INFINITY, 10.0f, 45.0f, FLOAT3D(0, 0, -20)},
    {"gravity 0", 10.0f, 0.0f, 45.0f, FLOAT3D(0, 0, -20)},
    {"angle 90", 10.0f, 10.0f, 90.0f, FLOAT3D(0, 0, -20)},
    {"target too high", 10.0f, 10.0f, 10.0f, FLOAT3D(0, 100, -1)},
    {"target on the shooter", 10.0f, 10.0f, 45.0f, FLOAT3D(0, 0, 0)},
  };
  for (const Case &c : acase) {
    SCOPED_TRACE(c.strName);
    pen->en_fGravityAcceleration = c.fGravity;
    const FLOAT3D v = pen->CalculatePredictedPosition(FLOAT3D(0, 0, 0), c.vTarget, c.fProjectileSpeed,
                                                      FLOAT3D(3, 0, 0), -1000.0f);
    FLOAT fSpeed = NAN, fHeading = NAN;
    pen->CalculateAngularLaunchParams(FLOAT3D(0, 0, 0), 0.0f, c.vTarget, FLOAT3D(3, 0, 0), c.fAngle, fSpeed, fHeading);
    CEntityPointer penShot = pen->ShootPredictedProjectile(PT_ROCKET, v, FLOAT3D(0, 0, 0), ANGLE3D(fHeading, c.fAngle, 0));
    for (INDEX i = 1; i <= 3; i++) {
      EXPECT_TRUE(std::isfinite(v(i)));
      EXPECT_TRUE(std::isfinite(penShot->GetPlacement().pl_aOrientation(i)));
    }
    EXPECT_TRUE(std::isfinite(fSpeed));
    EXPECT_TRUE(std::isfinite(fHeading));
  }
  // no flight time: the speed of one tick
  pen->en_fGravityAcceleration = 0.0f;
  FLOAT fSpeed = 0, fHeading = 0;
  pen->CalculateAngularLaunchParams(FLOAT3D(0, 0, 0), 0.0f, FLOAT3D(0, 0, -20), FLOAT3D(0, 0, 0), 0.0f, fSpeed,
                                    fHeading);
  EXPECT_NEAR(fSpeed, 20.0f / 0.05f, 1e-2f);
}

}  // namespace
