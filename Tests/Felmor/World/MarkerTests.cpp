// The marker, the background viewer and the terrain entity.

#include "../Support/GameSession.h"

#include "../../Engine/Base/StreamTestSupport.h"

#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Felmor/World/BackgroundViewer.h>
#include <Felmor/World/Marker.h>

using namespace felmortest;

namespace {

// Fixture of the tests below: it puts the marker's editor files in place and hands out entities
// that are already started.
class MarkerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    // These are the two components the Marker class lists, so they are in place before a test
    // starts one; the class record is later compared with forward slashes in the paths.
    WriteEditorModel("Models\\Editor\\Axis.mdl");
    WriteTexture("Models\\Editor\\Vector.tex");
  }
  // A started marker of the class with that name.
  CEntity *Started(const char *strClass, const char *strName)
  {
    // The name goes in before Initialize because the start can replace it: a BackgroundViewer
    // still called "Marker" comes out of it as "Background Viewer".
    CEntity *pen = Create(strClass);
    Property<CTString>(pen, 0xCA01) = strName;
    pen->Initialize(EVoid());
    return pen;
  }
};

TEST_F(MarkerTest, PropertiesAndComponentsAreTheTables)
{
  // Created but not started, so the values read below are the defaults of the property table and
  // not what a start has made of them.
  CEntity *pen = Create("Marker");
  const struct {
    ULONG ulID;
    CEntityProperty::PropertyType eptType;
    const char *strName;
    char chShortcut;
    COLOR colColor;
  } aRows[] = {
    {0xCA01, CEntityProperty::EPT_STRING, "Name", 'N', 0x7F0000FF},
    {0xCA02, CEntityProperty::EPT_ENTITYPTR, "Target", 'T', 0x007F00FF},
    {0xCA03, CEntityProperty::EPT_STRING, "", 0, 0},               // hidden
  };
  for (const auto &r : aRows) {
    CEntityProperty *pep = PropertyForID(pen, r.ulID);
    // An assertion that ends the test, since the lines below read through the pointer.
    ASSERT_NE(pep, nullptr) << std::hex << r.ulID;
    EXPECT_EQ(pep->ep_eptType, r.eptType);
    EXPECT_STREQ(pep->ep_strName, r.strName);
    EXPECT_EQ(pep->ep_chShortcut, r.chShortcut);
    EXPECT_EQ(pep->ep_colColor, r.colColor);
  }
  EXPECT_STREQ(Property<CTString>(pen, 0xCA01).str_String, "Marker");
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  // The count is asserted first because the next two lines index the component array.
  ASSERT_EQ(dec.dec_ctComponents, 2);
  EXPECT_STREQ(dec.dec_aecComponents[0].ec_fnmComponent.str_String, "Models/Editor/Axis.mdl");
  EXPECT_STREQ(dec.dec_aecComponents[1].ec_fnmComponent.str_String, "Models/Editor/Vector.tex");
  EXPECT_STREQ(dec.dec_strName, "Marker");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Marker.tbn");
}

TEST_F(MarkerTest, AnswersTheEditorsQuestionsAboutRoutes)
{
  CEntity *penMarker = Started("Marker", "Start");
  EXPECT_STREQ(penMarker->GetDescription().str_String, "-><none>");
  Property<CEntityPointer>(penMarker, 0xCA02) = Started("Marker", "Door");
  EXPECT_STREQ(penMarker->GetDescription().str_String, "->Door");
  EXPECT_STREQ(penMarker->GetName().str_String, "Start");
  EXPECT_EQ(penMarker->GetTarget(), &*(CEntity *)Property<CEntityPointer>(penMarker, 0xCA02));
  EXPECT_TRUE(penMarker->IsMarker());
  EXPECT_TRUE(penMarker->IsTargetable());
  CTString strProperty;
  EXPECT_TRUE(penMarker->MovesByTargetedRoute(strProperty));
  EXPECT_STREQ(strProperty.str_String, "Target");
  CTFileName fnmClass;
  // Cleared so that the "Target" expected below comes from DropsMarker and is not left over from
  // MovesByTargetedRoute.
  strProperty = "";
  EXPECT_TRUE(penMarker->DropsMarker(fnmClass, strProperty));
  // The expected path passes through the engine's own conversion, so the check doesn't depend on
  // which separator that yields.
  EXPECT_STREQ(fnmClass.str_String, CTFileName::convertFromWin32("Classes\\Marker.ecl"));
  EXPECT_STREQ(strProperty.str_String, "Target");
  // an editor model with the marker's components, immaterial
  EXPECT_EQ(penMarker->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(penMarker->GetPhysicsFlags(), 0u);
  EXPECT_EQ(penMarker->GetCollisionFlags(), 0u);
}

// Only the marker's default name, in any case, becomes the viewer's.
TEST_F(MarkerTest, BackgroundViewerNamesItselfAfterItsKind)
{
  const struct {
    const char *strName;
    const char *strAfter;
  } aCases[] = {{"Marker", "Background Viewer"}, {"mArKeR", "Background Viewer"}, {"Sky", "Sky"}};
  for (const auto &c : aCases) {
    // The third case, "Sky", shows that a name somebody has chosen survives the start.
    CEntity *pen = Started("BackgroundViewer", c.strName);
    EXPECT_STREQ(pen->GetName().str_String, c.strAfter) << c.strName;
  }
}

TEST_F(MarkerTest, BackgroundViewerTakesTheWorldWhenActiveOrStarted)
{
  // Property 0xD301 keeps its default here, and the start alone is enough to take the world.
  CEntity *penActive = Started("BackgroundViewer", "Active");
  EXPECT_EQ(m_wo.GetBackgroundViewer(), penActive);
  CEntity *penInactive = Create("BackgroundViewer");
  // Switched off before the start, so that Initialize must leave the world with the first viewer.
  Property<BOOL>(penInactive, 0xD301) = FALSE;
  penInactive->Initialize(EVoid());
  // Without this tick the check that nothing changed could come before work the start had left
  // pending.
  Tick();
  EXPECT_EQ(m_wo.GetBackgroundViewer(), penActive);
  Send(penInactive, EStart());
  Tick();
  EXPECT_EQ(m_wo.GetBackgroundViewer(), penInactive);
}

// The controller must be of exactly its class; any entity may be the viewer's other targets.
TEST_F(MarkerTest, BackgroundViewerTakesOnlyAController)
{
  CEntity *penViewer = Started("BackgroundViewer", "Viewer");
  CEntity *penOther = Started("Marker", "Other");
  // TargetAnswers is given the property by its offset. For the controller it expects TRUE from the
  // exact class alone: a derived class, the marker penOther and NULL are all refused.
  const SLONG slController = PropertyForID(penViewer, 0xD302)->ep_slOffset;
  const SLONG slTarget = PropertyForID(penViewer, 0xCA02)->ep_slOffset;
  // of the class, derived from it, another class, NULL
  EXPECT_EQ(TargetAnswers(penViewer, slController, penOther, "WorldSettingsController"),
            std::vector<BOOL>({TRUE, FALSE, FALSE, FALSE}));
  // The same four candidates for the marker's own Target: the first three are accepted and NULL is
  // still refused.
  EXPECT_EQ(TargetAnswers(penViewer, slTarget, penOther, "WorldSettingsController"),
            std::vector<BOOL>({TRUE, TRUE, TRUE, FALSE}));
  EXPECT_TRUE(penViewer->IsImportant());
}

TEST_F(MarkerTest, TerrainEntityOwnsATerrain)
{
  WriteTexture("Textures\\Editor\\Default.TEX");   // the engine's texture of a new terrain
  CEntity *pen = Create("TerrainEntity");
  // Thrown returns the text of what was thrown, so the empty string means that the start went
  // through.
  EXPECT_EQ(streamtest::Thrown([&] { pen->Initialize(EVoid()); }), "");
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_TERRAIN);
  EXPECT_NE(pen->en_ptrTerrain, nullptr);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x2F801u);
  // The class is created as "TerrainEntity", but its record carries the shorter name "Terrain".
  EXPECT_STREQ(pen->en_pecClass->ecl_pdecDLLClass->dec_strName, "Terrain");
}

}  // namespace
