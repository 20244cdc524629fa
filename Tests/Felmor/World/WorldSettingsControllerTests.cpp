// The world settings controller: its tables, its set-up, the storm factor, the holders it keeps
// and the one target it checks.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Felmor/World/WorldSettingsController.h>

#include <memory>

using namespace felmortest;

namespace {

ULONG ID(INDEX n)
{
  return (605UL << 8) + n;
}

// A holder's start or stop, as a holder sends it.
template<class Event>
std::unique_ptr<CEntityEvent> HolderEvent(BOOL bStart, CEntity *penSender)
{
  Event *pee = new Event;
  pee->bStart = bStart;
  pee->penSender = penSender;
  return std::unique_ptr<CEntityEvent>(pee);
}

class WorldSettingsControllerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteEditorModel("Models\\Editor\\WorldSettingsController.mdl");
    WriteTexture("Models\\Editor\\WorldSettingsController.tex");
  }
  CEntity *Started(void)
  {
    CEntity *pen = Create("WorldSettingsController");
    pen->Initialize(EVoid());
    return pen;
  }
  CEntity *Pointer(CEntity *pen, INDEX n)
  {
    return Property<CEntityPointer>(pen, ID(n));
  }
  // The storm factor at the lerped time tick + lerp * 0.05.
  FLOAT StormFactorAt(CEntity *pen, FLOAT tmTick, FLOAT fLerp = 0.0f)
  {
    _pTimer->SetCurrentTick(tmTick);
    _pTimer->SetLerp(fLerp);
    return ((CWorldSettingsController *)pen)->GetStormFactor();
  }
};

TEST_F(WorldSettingsControllerTest, PropertiesAndComponentsAreTheTables)
{
  CEntity *pen = Create("WorldSettingsController");
  typedef CEntityProperty P;
  const struct {
    INDEX n;
    P::PropertyType eptType;
    const char *strName;   // "" hidden
    char chShortcut;
  } aRows[] = {
    {1, P::EPT_FLOAT, "", 0},   {2, P::EPT_STRING, "Name", 'N'}, {3, P::EPT_FLOAT, "", 0},
    {4, P::EPT_FLOAT, "", 0},   {5, P::EPT_FLOAT, "", 0},        {6, P::EPT_FLOAT, "", 0},
    {7, P::EPT_FLOAT, "", 0},   {8, P::EPT_FLOAT, "", 0},        {9, P::EPT_FLOAT, "", 0},
    {10, P::EPT_FLOAT, "", 0},  {11, P::EPT_FLOAT, "", 0},       {12, P::EPT_FLOAT, "", 0},
    {13, P::EPT_FLOAT, "", 0},  {14, P::EPT_FLOAT, "", 0},       {15, P::EPT_FLOAT, "", 0},
    {20, P::EPT_FLOAT, "", 0},  {21, P::EPT_FLOAT3D, "", 0},     {22, P::EPT_FLOAT, "", 0},
    {23, P::EPT_FLOAT, "", 0},  {24, P::EPT_FLOAT, "", 0},       {25, P::EPT_FLOAT, "", 0},
    {26, P::EPT_FLOAT, "", 0},  {27, P::EPT_FLOAT, "", 0},       {31, P::EPT_FLOAT, "", 0},
    {32, P::EPT_FLOAT, "", 0},  {33, P::EPT_BOOL, "", 0},
    {28, P::EPT_ENTITYPTR, "Environment Particles Holder", 'T'},
    {29, P::EPT_BOOL, "No QuickSave on level start", 0},
    {41, P::EPT_FLOAT, "", 0},  {42, P::EPT_FLOAT, "", 0},       {43, P::EPT_FLOAT, "", 0},
    {44, P::EPT_FLOAT, "", 0},  {45, P::EPT_COLOR, "", 0},       {50, P::EPT_COLOR, "", 0},
    {51, P::EPT_COLOR, "", 0},  {52, P::EPT_COLOR, "", 0},       {53, P::EPT_COLOR, "", 0},
    {55, P::EPT_BOOL, "Apply shading to models", 0},
    {62, P::EPT_FLOAT, "", 0},  {63, P::EPT_FLOAT, "", 0},
    {70, P::EPT_ENTITYPTR, "", 0}, {71, P::EPT_ENTITYPTR, "", 0}, {72, P::EPT_ENTITYPTR, "", 0},
    {73, P::EPT_ENTITYPTR, "", 0},
  };
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  ASSERT_EQ(dec.dec_ctProperties, (INDEX)ARRAYCOUNT(aRows));
  for (INDEX i = 0; i < dec.dec_ctProperties; i++) {
    const CEntityProperty &ep = dec.dec_aepProperties[i];
    EXPECT_EQ(ep.ep_ulID, ID(aRows[i].n)) << "row " << i;
    EXPECT_EQ(ep.ep_eptType, aRows[i].eptType) << aRows[i].n;
    EXPECT_STREQ(ep.ep_strName, aRows[i].strName) << aRows[i].n;
    EXPECT_EQ(ep.ep_chShortcut, aRows[i].chShortcut) << aRows[i].n;
  }
  EXPECT_EQ(PropertyForID(pen, ID(28))->ep_ulID, 0x25D1Cu);
  EXPECT_EQ(dec.dec_iID, 605);
  EXPECT_STREQ(dec.dec_strName, "WorldSettingsController");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\WorldSettingsController.tbn");
  EXPECT_EQ(dec.dec_pdecBase, &CEntity_DLLClass);
  ASSERT_EQ(dec.dec_ctComponents, 2);
  EXPECT_STREQ(dec.dec_aecComponents[0].ec_fnmComponent.str_String, "Models/Editor/WorldSettingsController.mdl");
  EXPECT_STREQ(dec.dec_aecComponents[1].ec_fnmComponent.str_String, "Models/Editor/WorldSettingsController.tex");
}

TEST_F(WorldSettingsControllerTest, DefaultsAreTheTables)
{
  CEntity *pen = Create("WorldSettingsController");
  EXPECT_STREQ(Property<CTString>(pen, ID(2)).str_String, "World settings controller");
  const struct {
    INDEX n;
    FLOAT f;
  } aFloats[] = {
    {1, -1}, {3, -1}, {4, 1}, {5, -1}, {6, 1000000}, {7, 1000000}, {10, 1000000}, {14, 1000000}, {15, 1000000},
    {20, -1}, {22, 100}, {23, 1}, {24, 1}, {27, 1}, {31, 1}, {32, 1}, {41, -1}, {42, -1}, {43, 0.1f}, {44, 0.1f},
    {62, 10}, {63, 10},
  };
  for (const auto &r : aFloats) {
    EXPECT_EQ(Property<FLOAT>(pen, ID(r.n)), r.f) << r.n;
  }
  const struct {
    INDEX n;
    COLOR col;
  } aColors[] = {{45, 0xFFFFFF00}, {50, 0xFFFFFF00}, {51, 0xFFFFFFFF}, {52, 0xFFFFFFFF}, {53, 0x7F7F7FFF}};
  for (const auto &r : aColors) {
    EXPECT_EQ(Property<COLOR>(pen, ID(r.n)), r.col) << r.n;
  }
  EXPECT_EQ(Property<FLOAT3D>(pen, ID(21)), FLOAT3D(0, 0, 0));
  for (INDEX n : {29, 33, 55}) {
    EXPECT_FALSE(Property<BOOL>(pen, ID(n))) << n;
  }
}

// Main ends every storm, lets go of the scroll and the text effect but not of the credits and
// the HUD picture, and shows the editor model.
TEST_F(WorldSettingsControllerTest, MainSetsUpAPassiveEditorModel)
{
  CEntity *pen = Create("WorldSettingsController");
  CEntity *penHolder = Probe();
  for (INDEX n : {70, 71, 72, 73}) {
    Property<CEntityPointer>(pen, ID(n)) = penHolder;
  }
  pen->Initialize(EVoid());
  EXPECT_EQ(Property<FLOAT>(pen, ID(1)), 99999.0f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(5)), 100000.0f);
  EXPECT_EQ(Pointer(pen, 70), nullptr);
  EXPECT_EQ(Pointer(pen, 71), nullptr);
  EXPECT_EQ(Pointer(pen, 72), penHolder);
  EXPECT_EQ(Pointer(pen, 73), penHolder);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0u);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  EXPECT_STREQ(pen->en_pmoModelObject->GetData()->GetName().str_String, "Models/Editor/WorldSettingsController.mdl");
  EXPECT_STREQ(pen->en_pmoModelObject->mo_toTexture.GetName().str_String, "Models/Editor/WorldSettingsController.tex");
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_TRUE(pen->IsImportant());
  Property<CTString>(pen, ID(2)) = "Storms";
  EXPECT_STREQ(pen->GetName().str_String, "Storms");
}

TEST_F(WorldSettingsControllerTest, StormFactorBuildsUpHoldsAndDiesDown)
{
  CEntity *pen = Started();
  Property<FLOAT>(pen, ID(1)) = 100.0f;
  Property<FLOAT>(pen, ID(5)) = 200.0f;
  const struct {
    FLOAT tmAppear, tmDisappear, tmTick, fLerp, fFactor;
  } aCases[] = {
    {10, 10, 100, 0, 0},      {10, 10, 105, 0, 0.5f}, {10, 10, 150, 0, 1},  {10, 10, 202.5f, 0, 0.75f},
    {10, 10, 210, 0, 0},      {10, 10, 90, 0, 0},     {10, 10, 300, 0, 0},
    {10, 10, 104.95f, 1, 0.5f},   // the lerped time counts
    // at the end itself the storm is full, not ten times full
    {10, 10, 200, 0, 1},
    // a storm that takes no time to build up or die down is full at once and gone at once; at
    // its end, a build-up of no time is full, not infinitely full
    {0, 0, 150, 0, 1},        {0, 0, 200, 0, 0},      {0, 0, 100.025f, 0, 1}, {-5, -5, 200.025f, 0, 0},
    {0, 0, 200.05f, 0, 0},    {0, 10, 200, 0, 1},
  };
  for (const auto &c : aCases) {
    Property<FLOAT>(pen, ID(62)) = c.tmAppear;
    Property<FLOAT>(pen, ID(63)) = c.tmDisappear;
    EXPECT_NEAR(StormFactorAt(pen, c.tmTick, c.fLerp), c.fFactor, 1e-3f)
        << "appear " << c.tmAppear << ", t " << c.tmTick << " + " << c.fLerp << " tick";
  }
}

// After Main no storm blows in a game of any usual length.
TEST_F(WorldSettingsControllerTest, NoStormAfterMain)
{
  CEntity *pen = Started();
  for (FLOAT t : {0.0f, 1000.0f, 99999.0f}) {
    EXPECT_EQ(StormFactorAt(pen, t), 0.0f) << t;
  }
}

// Each holder event keeps the holder that started last, until that one stops.
TEST_F(WorldSettingsControllerTest, KeepsTheHolderThatStartedLast)
{
  CEntity *pen = Started();
  CEntity *penA = Probe();
  CEntity *penB = Probe();
  const struct {
    const char *strEvent;
    INDEX n;
    std::unique_ptr<CEntityEvent> (*pNew)(BOOL bStart, CEntity *penSender);
  } aEvents[] = {
    {"EScroll", 70, &HolderEvent<EScroll>},
    {"ETextFX", 71, &HolderEvent<ETextFX>},
    {"ECredits", 72, &HolderEvent<ECredits>},
    {"EHudPicFX", 73, &HolderEvent<EHudPicFX>},
  };
  const struct {
    BOOL bStart;
    CEntity *penSender;
    CEntity *penHolder;   // the holder after it
  } aSteps[] = {{TRUE, penA, penA}, {TRUE, penB, penB}, {FALSE, penA, penB}, {FALSE, penB, NULL}};
  for (const auto &e : aEvents) {
    for (const auto &s : aSteps) {
      EXPECT_TRUE(pen->HandleEvent(*e.pNew(s.bStart, s.penSender))) << e.strEvent;
      EXPECT_EQ(Pointer(pen, e.n), s.penHolder) << e.strEvent << " " << s.bStart;
    }
  }
  EXPECT_FALSE(pen->HandleEvent(ETrigger()));
}

// The controller lets go of its five entities when it goes.
TEST_F(WorldSettingsControllerTest, ReleasesItsEntitiesWhenItGoes)
{
  CEntity *pen = Started();
  CEntity *penHolder = Probe();
  const INDEX ctBefore = penHolder->en_ctReferences;
  for (INDEX n : {28, 70, 71, 72, 73}) {
    Property<CEntityPointer>(pen, ID(n)) = penHolder;
  }
  EXPECT_EQ(penHolder->en_ctReferences, ctBefore + 5);
  pen->Destroy();
  Tick();
  EXPECT_EQ(penHolder->en_ctReferences, ctBefore);
}

// Only an entity of exactly the environment particles holder's class may be the controller's
// holder; any other target goes by the engine's rule, which takes anything.
TEST_F(WorldSettingsControllerTest, TakesOnlyAnEnvironmentParticlesHolder)
{
  CEntity *pen = Started();
  CEntity *penOther = Probe();
  const SLONG slHolder = PropertyForID(pen, ID(28))->ep_slOffset;
  const SLONG slScroll = PropertyForID(pen, ID(70))->ep_slOffset;
  // of the class, derived from it, another class, NULL
  EXPECT_EQ(TargetAnswers(pen, slHolder, penOther, "EnvironmentParticlesHolder"),
            std::vector<BOOL>({TRUE, FALSE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, slScroll, penOther, "EnvironmentParticlesHolder"),
            std::vector<BOOL>({TRUE, TRUE, TRUE, TRUE}));
}

}  // namespace
