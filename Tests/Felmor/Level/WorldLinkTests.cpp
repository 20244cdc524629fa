// The world link: its name, the record it leaves for the players and the level change it asks for.

#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"

#include <Engine/Network/Network.h>
#include <Felmor/Level/WorldLink.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace felmortest;

namespace {

ULONG WL(INDEX n) { return (214UL << 8) + n; }

class WorldLinkTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteEditorModel("Models\\Editor\\WorldLink.mdl");
    WriteTexture("Models\\Editor\\WorldLink.tex");
    _lphCurrent = 0;
  }
  void TearDown(void) override
  {
    // the request is read, never carried out
    _lphCurrent = 0;
    GameTest::TearDown();
  }
  CEntity *Link(const char *strGroup, const char *strWorld, INDEX iType, BOOL bStore, const CPlacement3D &pl)
  {
    CEntity *pen = Create("WorldLink", pl);
    Property<CTString>(pen, WL(1)) = strGroup;
    Property<CTFileNameNoDep>(pen, WL(2)) = CTString(strWorld);
    Property<INDEX>(pen, WL(4)) = iType;
    Property<BOOL>(pen, WL(3)) = bStore;
    pen->Initialize(EVoid());
    return pen;
  }
};

TEST_F(WorldLinkTest, NameTableAndEvents)
{
  CEntity *pen = Create("WorldLink");
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_STRING, "Group", 'G'},
                            {2, CEntityProperty::EPT_FILENAMENODEP, "World", 'W'},
                            {3, CEntityProperty::EPT_BOOL, "Store world", 'S'},
                            {4, CEntityProperty::EPT_ENUM, "Type", 'Y'}});
  EXPECT_EQ(Property<INDEX>(pen, WL(4)), WLT_RELATIVE);
  EXPECT_EQ(WLT_FIXED, 1);
  EXPECT_TRUE(pen->IsImportant());
  EXPECT_TRUE(pen->IsMarker());
  Property<CTString>(pen, WL(1)) = "B";
  Property<CTString>(pen, 0xCA01) = "Exit";
  pen->Initialize(EVoid());
  EXPECT_EQ(std::string(pen->GetName().str_String), "World link - B");
  EXPECT_FALSE(pen->HandleEvent(EStart()));
  EXPECT_FALSE(pen->HandleEvent(EStop()));
  EXPECT_EQ(_lphCurrent, 0);
}

// A trigger leaves the group, the placement and the type, and asks for the world, converted from
// the backslash form, with its store flag and no user flags.
TEST_F(WorldLinkTest, TriggerRecordsAndAsksForTheLevel)
{
  const CPlacement3D pl(FLOAT3D(4, 1, -6), ANGLE3D(90, 0, 0));
  CEntity *pen = Link("B", "Levels\\Second.wld", WLT_FIXED, TRUE, pl);
  _SwcWorldChange.wc_strGroup = "";
  _pNetwork->nl_iPendingLevelFlags = 7;
  EXPECT_TRUE(pen->HandleEvent(ETrigger()));
  EXPECT_EQ(std::string(_SwcWorldChange.wc_strGroup.str_String), "B");
  EXPECT_EQ(_SwcWorldChange.wc_plLink.pl_vPosition, pl.pl_vPosition);
  EXPECT_EQ(_SwcWorldChange.wc_plLink.pl_aOrientation, pl.pl_aOrientation);
  EXPECT_EQ(_SwcWorldChange.wc_iType, WLT_FIXED);
  EXPECT_EQ(_lphCurrent, 1);
  EXPECT_EQ(std::string(_pNetwork->nl_fnmPendingLevel.str_String), "Levels/Second.wld");
  EXPECT_EQ(_pNetwork->nl_bRememberLevel, TRUE);
  EXPECT_EQ(_pNetwork->nl_iPendingLevelFlags, 0);
}

// Two links in one tick: the first request stands, the record holds the second link.
TEST_F(WorldLinkTest, TwoLinksInOneTick)
{
  CEntity *penFirst = Link("A", "Levels\\First.wld", WLT_RELATIVE, FALSE, CPlacement3D(FLOAT3D(1, 0, 0), ANGLE3D(0, 0, 0)));
  CEntity *penSecond = Link("C", "Levels\\Third.wld", WLT_FIXED, TRUE, CPlacement3D(FLOAT3D(9, 0, 0), ANGLE3D(0, 0, 0)));
  Send(penFirst, ETrigger());
  Send(penSecond, ETrigger());
  Tick();
  EXPECT_TRUE(_lphCurrent == 1 || _lphCurrent == 2);   // asked for (and announced), not carried out
  EXPECT_EQ(std::string(_pNetwork->nl_fnmPendingLevel.str_String), "Levels/First.wld");
  EXPECT_EQ(_pNetwork->nl_bRememberLevel, FALSE);
  EXPECT_EQ(std::string(_SwcWorldChange.wc_strGroup.str_String), "C");
  EXPECT_EQ(_SwcWorldChange.wc_plLink.pl_vPosition, FLOAT3D(9, 0, 0));
  EXPECT_EQ(_SwcWorldChange.wc_iType, WLT_FIXED);
}

// Played: a trigger passes a trigger on to a link whose world is not there; the host reports it
// and the game goes on in the level it had.
TEST(WorldLinkLevelTest, AMissingWorldKeepsTheLevel)
{
  StartGame();
  ScriptedHost host;
  const ScriptRun run = host.Run(
    "entity WorldLink as link at 2 0 0 0 0 0 \"Group\"=B \"World\"=Levels\\Missing.wld\n"
    "entity Trigger at 0 0 2 0 0 0 \"Target 01\"=@link \"Max trigs\"=1\n",
    "if (cmd_tmTick > 0.47 && cmd_tmTick < 0.52) {\n"
    "  ZV_SendEvent(\"Trigger\", \"ETrigger\");\n"
    "}\n"
    "if (cmd_tmTick >= 1.5) {\n"
    "  ZV_Expect(ZV_CountAlive(\"World link\") == 1, \"the link is still there\");\n"
    "  ZV_Quit(0);\n"
    "}");
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  EXPECT_NE(run.strOut.find("Cannot change level:\n"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("Levels/Missing.wld"), std::string::npos) << run.strOut;
  EXPECT_NE(run.strOut.find("1 passed, 0 failed"), std::string::npos) << run.strOut;
}

// Where the player stood and faced at each ZV_Report: x, y, z and the heading.
std::vector<std::vector<float>> PlayerReports(const std::string &strOut)
{
  std::vector<std::vector<float>> avReports;
  for (size_t i = strOut.find("ZV t="); i != std::string::npos; i = strOut.find("ZV t=", i + 1)) {
    const size_t iPlayer = strOut.find(" p0=(", i);
    float fX, fY, fZ, fH;
    if (iPlayer < strOut.find('\n', i) &&
        sscanf(strOut.c_str() + iPlayer, " p0=(%f,%f,%f) h=%f", &fX, &fY, &fZ, &fH) == 4) {
      avReports.push_back({fX, fY, fZ, fH});
    }
  }
  return avReports;
}

// Played: a player standing 2 units left of a link of group "B" and looking at it walks through
// it into the next level. Relative: it arrives 2 units left of that level's "Player Start - B",
// turned with the marker, so that it looks at the marker as it looked at the link; Fixed: it
// stands on the marker, facing as the marker does. The level's start without a group is passed
// over.
TEST(WorldLinkLevelTest, ThePlayerArrivesAtTheStartOfTheLinksGroup)
{
  const struct {
    const char *strType;
    float fX, fZ, fHeading;
  } aCases[] = {{"Relative", 12.0f, 5.0f, 90.0f}, {"Fixed", 10.0f, 5.0f, 180.0f}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strType);
    StartGame();
    ScriptedHost host;
    const std::string strFirst =
      "world \"One\" WorldBase\n"
      "room hall -8 0 -8 8 4 8\n"
      "entity PlayerMarker at -2 0 0 -90 0 0\n"
      "entity WorldLink at 0 0 0 0 0 0 \"Group\"=B \"World\"=Levels\\Two.wld \"Type\"=" + std::string(c.strType) + "\n";
    const std::string strSecond =
      "world \"Two\" WorldBase\n"
      "room hall -4 0 -4 20 4 12\n"
      "entity PlayerMarker at 0 0 0 0 0 0\n"
      "entity PlayerMarker at 10 0 5 180 0 0 \"Group\"=B\n";
    const ScriptRun run = host.PlayLevels({{"Levels/One", strFirst}, {"Levels/Two", strSecond}},
      "zv_bInput = 0;\n"
      "ZV_At(1.0, \"ZV_Report(); ZV_SendEvent(\\\"World link - B\\\", \\\"ETrigger\\\");\");\n"
      "ZV_At(2.0, \"ZV_Expect(ZV_CountAlive(\\\"World link\\\") == 0, \\\"in the second level\\\");\");\n"
      "ZV_At(2.0, \"ZV_Report(); ZV_Quit(0);\");\n");
    ASSERT_EQ(run.iExit, 0) << run.strOut;
    EXPECT_NE(run.strOut.find("1 passed, 0 failed"), std::string::npos) << run.strOut;
    const std::vector<std::vector<float>> avReports = PlayerReports(run.strOut);
    ASSERT_EQ(avReports.size(), 2u) << run.strOut;
    const std::vector<float> &vBefore = avReports[0], &vAfter = avReports[1];
    EXPECT_NEAR(vBefore[0], -2.0f, 0.01f);
    EXPECT_NEAR(vBefore[2], 0.0f, 0.01f);
    EXPECT_NEAR(vAfter[0], c.fX, 0.02f) << run.strOut;
    EXPECT_NEAR(vAfter[1], vBefore[1], 0.02f);   // both stand on their floors, at y 0
    EXPECT_NEAR(vAfter[2], c.fZ, 0.02f);
    EXPECT_NEAR(std::remainder(vAfter[3] - c.fHeading, 360.0f), 0.0f, 0.05f);
    EXPECT_NEAR(std::remainder(vBefore[3] + 90.0f, 360.0f), 0.0f, 0.05f);
  }
}

}  // namespace
