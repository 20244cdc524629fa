// The storm controller: its tables, its set-up with the world settings controller, the storm's
// start and end, and the lightnings it strikes and when, checked tick by tick (R2) and in a
// played level (R1).

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"

#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Felmor/World/StormController.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace stormcontrollertests {

using namespace felmortest;

namespace {

ULONG ID(INDEX n)
{
  return (606UL << 8) + n;
}

// The world settings controller's properties the storm writes.
const ULONG WSC_STORM_START = 0x25D01, WSC_STORM_END = 0x25D05,
            WSC_APPEAR = 0x25D3E, WSC_DISAPPEAR = 0x25D3F;

// A probe of the lightning's class name: the storm takes it for a lightning, and it keeps the
// triggers it gets.
CEntity *LightningProbe_New(void)
{
  return new CProbe;
}
CDLLEntityClass _decLightningProbe = {NULL, 0, NULL, 0, NULL, 0, "Lightning", "", 32001, &CEntity_DLLClass,
                                      &LightningProbe_New, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class StormControllerTest : public GameTest {
protected:
  CEntity *m_penController = nullptr;

  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteEditorModel("Models\\Editor\\StormController.mdl");
    WriteTexture("Models\\Editor\\StormController.tex");
    m_penController = StartController();
  }
  CProbe *Lightning(void)
  {
    return (CProbe *)CreateOfRecord(_decLightningProbe);
  }
  CEntityPointer &Slot(CEntity *penStorm, INDEX iSlot)
  {
    return Property<CEntityPointer>(penStorm, ID(9 + iSlot));
  }
  // A storm controller with these lightnings in slots 1, 2 ..., past its first wait.
  CEntity *Storm(const std::vector<CEntity *> &apenSlots, FLOAT tmMin = 1.0f, FLOAT tmMax = 10.0f)
  {
    CEntity *pen = Create("StormController");
    for (size_t i = 0; i < apenSlots.size(); i++) {
      Slot(pen, (INDEX)i + 1) = apenSlots[i];
    }
    Property<FLOAT>(pen, ID(44)) = tmMin;
    Property<FLOAT>(pen, ID(43)) = tmMax;
    pen->Initialize(EVoid());
    Ticks(2);
    return pen;
  }
  FLOAT Now(void)
  {
    return TickTime(m_ctTicks);
  }
  FLOAT ControllerFloat(ULONG ulID)
  {
    return Property<FLOAT>(m_penController, ulID);
  }
  // The strikes of the next ct ticks: the time of each, and the time of the next lightning it set.
  struct Strike {
    FLOAT tmStrike;
    FLOAT tmNext;
    INDEX iLightning;
  };
  std::vector<Strike> Strikes(CEntity *penStorm, const std::vector<CProbe *> &apenLightnings, INDEX ctTicks)
  {
    std::vector<INDEX> actBefore;
    for (CProbe *pen : apenLightnings) {
      actBefore.push_back(pen->Count(EVENTCODE_ETrigger));
    }
    std::vector<Strike> aStrikes;
    for (INDEX iTick = 0; iTick < ctTicks; iTick++) {
      Tick();
      for (size_t i = 0; i < apenLightnings.size(); i++) {
        const INDEX ct = apenLightnings[i]->Count(EVENTCODE_ETrigger);
        if (ct != actBefore[i]) {
          EXPECT_EQ(ct, actBefore[i] + 1) << "one strike a tick";
          aStrikes.push_back({Now(), Property<FLOAT>(penStorm, ID(5)), (INDEX)i + 1});
          actBefore[i] = ct;
        }
      }
    }
    return aStrikes;
  }
};

TEST_F(StormControllerTest, PropertiesAndComponentsAreTheTables)
{
  CEntity *pen = Create("StormController");
  typedef CEntityProperty P;
  std::vector<PropertyRow> aRows = {{1, P::EPT_ENTITYPTR, "", 0}, {2, P::EPT_STRING, "Name", 'N'}, {3, P::EPT_FLOAT, "", 0},
                                    {4, P::EPT_BOOL, "", 0},      {5, P::EPT_FLOAT, "", 0}};
  const char *strShortcuts = "TYUIOP";
  for (INDEX i = 1; i <= 20; i++) {
    aRows.push_back({9 + i, P::EPT_ENTITYPTR, "Lightning " + std::to_string(i), i <= 6 ? strShortcuts[i - 1] : (char)0});
    EXPECT_EQ(PropertyForID(pen, ID(9 + i))->ep_colColor, 0xFF00FFFFu) << i;
  }
  const std::vector<PropertyRow> aTimes = {
    {40, P::EPT_FLOAT, "Storm appear time", 0},   {41, P::EPT_FLOAT, "Storm disappear time", 0},
    {42, P::EPT_FLOAT, "First lightning delay", 0}, {43, P::EPT_FLOAT, "Max lightning period", 0},
    {44, P::EPT_FLOAT, "Min lightning period", 0}, {45, P::EPT_FLOAT, "Max storm power time", 0},
    {50, P::EPT_COLOR, "Color blend start", 'B'},  {51, P::EPT_COLOR, "Color blend stop", 0},
    {52, P::EPT_COLOR, "Color shade start", 'S'},  {53, P::EPT_COLOR, "Color shade stop", 0},
  };
  aRows.insert(aRows.end(), aTimes.begin(), aTimes.end());
  ExpectPropertyTable(pen, aRows);
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  const struct {
    INDEX n;
    FLOAT f;
  } aDefaults[] = {{3, 0}, {5, 0}, {40, 10}, {41, 10}, {42, 10}, {43, 10}, {44, 1}, {45, 120}};
  for (const auto &d : aDefaults) {
    EXPECT_EQ(Property<FLOAT>(pen, ID(d.n)), d.f) << d.n;
  }
  EXPECT_EQ(Property<COLOR>(pen, ID(50)), 0xFFFFFF00u);
  EXPECT_EQ(Property<COLOR>(pen, ID(51)), 0xFFFFFFFFu);
  EXPECT_EQ(Property<COLOR>(pen, ID(52)), 0xFFFFFFFFu);
  EXPECT_EQ(Property<COLOR>(pen, ID(53)), 0x7F7F7FFFu);
  EXPECT_STREQ(pen->GetName().str_String, "Storm controller");
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_EQ(dec.dec_iID, 606);
  EXPECT_STREQ(dec.dec_strName, "Storm controller");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\StormController.tbn");
  EXPECT_EQ(dec.dec_pdecBase, &CRationalEntity_DLLClass);
  // Main, Storm, StormInternal and their continuations, Storm's first at 0x025e0006
  ASSERT_EQ(dec.dec_ctHandlers, 19);
  EXPECT_EQ(dec.dec_aeheHandlers[7].ehe_slState, 0x025e0006);
  ASSERT_EQ(dec.dec_ctComponents, 2);
  EXPECT_STREQ(dec.dec_aecComponents[0].ec_fnmComponent.str_String, "Models/Editor/StormController.mdl");
  EXPECT_STREQ(dec.dec_aecComponents[1].ec_fnmComponent.str_String, "Models/Editor/StormController.tex");
}

// Main keeps only lightnings in its slots, then hands the controller its colours and times.
TEST_F(StormControllerTest, MainChecksItsSlotsAndSetsUpTheController)
{
  CEntity *penMarker = Create("Marker");
  Property<CTString>(penMarker, 0xCA01) = "Door";
  penMarker->Initialize(EVoid());
  CProbe *penLightning = Lightning();
  CEntity *pen = Create("StormController");
  Slot(pen, 1) = penMarker;
  Slot(pen, 2) = penLightning;
  Slot(pen, 20) = penMarker;
  Property<COLOR>(pen, ID(50)) = 0x01020300;
  Property<COLOR>(pen, ID(51)) = 0x04050600;
  Property<COLOR>(pen, ID(52)) = 0x07080900;
  Property<COLOR>(pen, ID(53)) = 0x0A0B0C00;
  Property<FLOAT>(pen, ID(40)) = 3.0f;
  Property<FLOAT>(pen, ID(41)) = 4.0f;
  Console();
  pen->Initialize(EVoid());
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("Target 'Door' is not of class Lightning!"), std::string::npos) << strConsole;
  EXPECT_EQ(Slot(pen, 1), nullptr);
  EXPECT_EQ(Slot(pen, 2), penLightning);
  EXPECT_EQ(Slot(pen, 20), nullptr);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0u);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  // the controller is looked up after the first 0.1 s
  EXPECT_EQ(Property<CEntityPointer>(pen, ID(1)), nullptr);
  Ticks(2);
  EXPECT_EQ(Property<CEntityPointer>(pen, ID(1)), m_penController);
  const struct {
    ULONG ulID;
    COLOR col;
  } aColors[] = {{0x25D32, 0x01020300}, {0x25D33, 0x04050600}, {0x25D34, 0x07080900}, {0x25D35, 0x0A0B0C00}};
  for (const auto &c : aColors) {
    EXPECT_EQ(Property<COLOR>(m_penController, c.ulID), c.col) << std::hex << c.ulID;
  }
  EXPECT_EQ(ControllerFloat(WSC_APPEAR), 3.0f);
  EXPECT_EQ(ControllerFloat(WSC_DISAPPEAR), 4.0f);
  EXPECT_FALSE(Property<BOOL>(pen, ID(4)));
}

// Without a controller of exactly its class, a storm does nothing at all.
TEST_F(StormControllerTest, InertWithoutAController)
{
  for (bool bViewer : {false, true}) {
    SCOPED_TRACE(bViewer ? "a viewer naming another class" : "no viewer");
    m_wo.Clear();
    m_wo.SetBackgroundViewer(NULL);
    if (bViewer) {
      WriteEditorModel("Models\\Editor\\Axis.mdl");
      CEntity *penViewer = Create("BackgroundViewer");
      Property<CEntityPointer>(penViewer, 0xD302) = Probe();
      penViewer->Initialize(EVoid());
    }
    CProbe *penLightning = Lightning();
    CEntity *pen = Storm({penLightning});
    EXPECT_EQ(Property<CEntityPointer>(pen, ID(1)), nullptr);
    Send(pen, EEnvironmentStart());
    Ticks(100);
    EXPECT_FALSE(Property<BOOL>(pen, ID(4)));
    EXPECT_EQ(penLightning->Count(EVENTCODE_ETrigger), 0);
  }
}

// A saved game may name an entity of another class as the controller the storm found: a storm
// in full swing stops blowing, and what would start or stop one changes nothing.
TEST_F(StormControllerTest, AControllerOfAnotherClassEndsTheStorm)
{
  CProbe *penLightning = Lightning();
  CEntity *pen = Storm({penLightning}, 0.5f, 1.0f);
  Send(pen, EEnvironmentStart());
  Ticks(2);
  ASSERT_TRUE(Property<BOOL>(pen, ID(4)));
  Property<CEntityPointer>(pen, ID(1)) = Probe();
  ReadBack(pen);
  Ticks(2);
  EXPECT_FALSE(Property<BOOL>(pen, ID(4)));
  for (const CEntityEvent *pee : std::vector<const CEntityEvent *>{new EStart, new EStop, new EEnvironmentStart}) {
    Send(pen, *pee);
    Ticks(40);
    delete pee;
  }
  EXPECT_FALSE(Property<BOOL>(pen, ID(4)));
  EXPECT_EQ(penLightning->Count(EVENTCODE_ETrigger), 0);
}

// EStart begins a storm that has no end; another EStart changes nothing; EStop ends it now,
// and no lightning strikes after it.
TEST_F(StormControllerTest, StartsOnceAndStops)
{
  CProbe *penLightning = Lightning();
  CEntity *pen = Storm({penLightning}, 0.5f, 1.0f);
  Send(pen, EStart());
  Tick();
  const FLOAT tmStart = Now();
  EXPECT_EQ(ControllerFloat(WSC_STORM_START), tmStart);
  EXPECT_EQ(ControllerFloat(WSC_STORM_END), 1000000.0f);
  EXPECT_TRUE(Property<BOOL>(pen, ID(4)));
  Ticks(10);
  Send(pen, EStart());
  Tick();
  EXPECT_EQ(ControllerFloat(WSC_STORM_START), tmStart);
  // the first strike 20 s after the start, then one a second or so
  Ticks(20 * 20 + 40);
  const INDEX ctStruck = penLightning->Count(EVENTCODE_ETrigger);
  EXPECT_GE(ctStruck, 2);
  Send(pen, EStop());
  Tick();
  const FLOAT tmEnd = Now();
  EXPECT_EQ(ControllerFloat(WSC_STORM_END), tmEnd);
  Ticks(20 * 15);
  EXPECT_EQ(penLightning->Count(EVENTCODE_ETrigger), ctStruck);
  EXPECT_FALSE(Property<BOOL>(pen, ID(4)));
  // a stop without a storm changes nothing
  Send(pen, EStop());
  Ticks(2);
  EXPECT_EQ(ControllerFloat(WSC_STORM_END), tmEnd);
}

// The leading slots that are set count; the storm picks among them only.
TEST_F(StormControllerTest, StrikesOnlyTheLeadingLightnings)
{
  std::vector<CProbe *> apenLightnings;
  for (INDEX i = 0; i < 20; i++) {
    apenLightnings.push_back(Lightning());
  }
  const struct {
    const char *strCase;
    std::vector<INDEX> aiSlots;
    INDEX ctCounted;
  } aCases[] = {
    {"slots 1, 2 and 4", {1, 2, 4}, 2},
    {"all but 20", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 19},
    {"all", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, 20},
    {"none", {}, 0},
    {"only slot 2", {2}, 0},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("StormController");
    for (INDEX iSlot : c.aiSlots) {
      Slot(pen, iSlot) = apenLightnings[iSlot - 1];
    }
    EXPECT_EQ(((CStormController *)pen)->GetLightningsCount(), c.ctCounted) << c.strCase;
    pen->Destroy();
  }

  CEntity *pen = Storm({apenLightnings[0], apenLightnings[1], nullptr, apenLightnings[3]}, 0.1f, 0.2f);
  Send(pen, EEnvironmentStart());
  const std::vector<Strike> aStrikes = Strikes(pen, apenLightnings, 20 * 20);
  EXPECT_GE(aStrikes.size(), 30u);
  std::map<INDEX, INDEX> mapStruck;
  for (const Strike &s : aStrikes) {
    mapStruck[s.iLightning]++;
  }
  EXPECT_GT(mapStruck[1], 5);
  EXPECT_GT(mapStruck[2], 5);
  EXPECT_EQ(mapStruck.size(), 2u);

  // with no lightning the storm still darkens the world
  CEntity *penEmpty = Storm({});
  Send(penEmpty, EEnvironmentStart());
  Ticks(20 * 5);
  EXPECT_TRUE(Property<BOOL>(penEmpty, ID(4)));
  EXPECT_EQ(ControllerFloat(WSC_STORM_END), 1000000.0f);
}

// When the first lightning strikes: a storm entered in full swing 2 s (and a tick) after it is
// entered, each environment stop before then putting it off by a second; a started storm 20 s
// (and a tick) after its start with the default times.
TEST_F(StormControllerTest, FirstStrikeTimes)
{
  const struct {
    const char *strCase;
    bool bStart;
    INDEX ctStops;
    FLOAT tmFirst;   // after the tick that took the event
  } aCases[] = {
    {"environment start", false, 0, 2.05f},
    {"an environment stop", false, 1, 3.05f},
    {"two environment stops", false, 2, 4.05f},
    {"start", true, 0, 20.05f},
  };
  for (const auto &c : aCases) {
    CProbe *penLightning = Lightning();
    CEntity *pen = Storm({penLightning});
    if (c.bStart) {
      Send(pen, EStart());
    } else {
      Send(pen, EEnvironmentStart());
    }
    Tick();
    const FLOAT tmTaken = Now();
    for (INDEX i = 0; i < c.ctStops; i++) {
      Ticks(5);
      Send(pen, EEnvironmentStop());
    }
    std::vector<Strike> aStrikes = Strikes(pen, {penLightning}, 25 * 20);
    ASSERT_FALSE(aStrikes.empty()) << c.strCase;
    EXPECT_NEAR(aStrikes[0].tmStrike - tmTaken, c.tmFirst, 0.001f) << c.strCase;
    pen->Destroy();
  }
}

// The next lightning is due min + (max - min) (1 - p) (1 + (r - 0.5) / 4) after a strike: 8.875
// to 10.125 s with the default times at the storm's start (p = 0), exactly 1 s once it has blown
// its max storm power time past the start and first delay (p = 1).
TEST_F(StormControllerTest, DelaysShrinkAsTheStormGainsPower)
{
  const struct {
    const char *strCase;
    FLOAT tmFirstDelay, tmMaxPower;
    INDEX ctTicks;
  } aCases[] = {
    {"the power ramp", 10.0f, 120.0f, 135 * 20},
    {"no power before a long first delay", 1000.0f, 120.0f, 60 * 20},
    {"no max power time", 10.0f, 0.0f, 10 * 20},
    {"a negative max power time", 10.0f, -5.0f, 10 * 20},
  };
  for (const auto &c : aCases) {
    CProbe *penLightning = Lightning();
    CEntity *pen = Create("StormController");
    Slot(pen, 1) = penLightning;
    Property<FLOAT>(pen, ID(42)) = c.tmFirstDelay;
    Property<FLOAT>(pen, ID(45)) = c.tmMaxPower;
    pen->Initialize(EVoid());
    Ticks(2);
    Send(pen, EEnvironmentStart());
    Tick();
    // the storm counts as built up already: its power ramp starts at its first delay after that
    const FLOAT tmRamp = Now() - 10.0f + c.tmFirstDelay;
    const std::vector<Strike> aStrikes = Strikes(pen, {penLightning}, c.ctTicks);
    ASSERT_GE(aStrikes.size(), 3u) << c.strCase;
    INDEX ctFull = 0;
    for (const Strike &s : aStrikes) {
      const FLOAT tmDelay = s.tmNext - s.tmStrike;
      FLOAT fPower = 1.0f;
      if (s.tmStrike <= tmRamp) {
        fPower = 0.0f;
      } else if (c.tmMaxPower > 0.0f && s.tmStrike < tmRamp + c.tmMaxPower) {
        fPower = (s.tmStrike - tmRamp) / c.tmMaxPower;
      }
      if (fPower == 1.0f) {
        EXPECT_NEAR(tmDelay, 1.0f, 1e-4f) << c.strCase << " at " << s.tmStrike;
        ctFull++;
      } else {
        EXPECT_GE(tmDelay, 1.0f + 9.0f * (1.0f - fPower) * 0.875f - 1e-3f) << c.strCase << " at " << s.tmStrike;
        EXPECT_LE(tmDelay, 1.0f + 9.0f * (1.0f - fPower) * 1.125f + 1e-3f) << c.strCase << " at " << s.tmStrike;
      }
      // at the first tick at or after its time, and a tick later
      if (&s != &aStrikes[0]) {
        EXPECT_GE(s.tmStrike, (&s)[-1].tmNext + CTimer::TickQuantum - 1e-3f) << c.strCase;
        EXPECT_LT(s.tmStrike, (&s)[-1].tmNext + 2 * CTimer::TickQuantum + 1e-3f) << c.strCase;
      }
    }
    EXPECT_EQ(ctFull > 0, c.tmFirstDelay < 1000.0f) << c.strCase;
    pen->Destroy();
  }
}

// R1: a level with a storm and four lightnings aimed at markers, entered in full swing: the
// storm strikes first 2 s and a tick after it is told, then strikes its lightnings, each strike
// flashing the world settings controller.
TEST(StormControllerLevelTest, AStormStrikesItsLightnings)
{
  StartGame();
  ScriptedHost host;
  for (const char *strFile : {"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex",
                              "Models/Editor/WorldSettingsController.mdl", "Models/Editor/WorldSettingsController.tex",
                              "Models/Editor/StormController.mdl", "Models/Editor/StormController.tex",
                              "Models/Editor/Teleport.mdl", "Models/Editor/BoundingBox.tex",
                              "Sounds/Environment/Thunders"}) {
    ASSERT_TRUE(CopyGameData(strFile, host.Dir())) << strFile;
  }
  std::string strLevel =
      "entity WorldSettingsController as wsc at 0 0 0 0 0 0 \"Name\"=WSC\n"
      "entity BackgroundViewer at 0 1 0 0 0 0 \"World settings controller\"=@wsc\n";
  for (INDEX i = 1; i <= 4; i++) {
    const std::string strI = std::to_string(i);
    strLevel += "entity Marker as m" + strI + " at " + std::to_string(3 * i) + " 0 -5 0 0 0 \"Name\"=M" + strI + "\n";
    strLevel += "entity Lightning as l" + strI + " at " + std::to_string(3 * i) + " 10 -5 0 0 0 \"Name\"=L" + strI +
                " \"Target\"=@m" + strI + "\n";
  }
  strLevel += "entity StormController at 0 2 0 0 0 0 \"Name\"=Storm \"Lightning 1\"=@l1 \"Lightning 2\"=@l2 "
              "\"Lightning 3\"=@l3 \"Lightning 4\"=@l4 \"Min lightning period\"=0.4 \"Max lightning period\"=0.8\n";
  const std::string strScript =
      "if (cmd_tmTick >= 0.48 && cmd_tmTick < 0.52) { ZV_SendEvent(\"Storm\", \"EEnvironmentStart\"); }\n"
      "ZV_Log(\"L1\", 0x25F04); ZV_Log(\"L2\", 0x25F04); ZV_Log(\"L3\", 0x25F04); ZV_Log(\"L4\", 0x25F04);\n"
      "ZV_Log(\"WSC\", 0x25D01); ZV_Log(\"WSC\", 0x25D05); ZV_Log(\"WSC\", 0x25D03);\n"
      "if (cmd_tmTick >= 7.0) {\n"
      "  ZV_Expect(ZV_CountAlive(\"Lightning\") == 4, \"four lightnings\");\n"
      "  ZV_Quit(0);\n"
      "}";
  const ScriptRun run = host.Run(strLevel, strScript);
  ASSERT_EQ(run.iExit, 0) << run.strOut;

  // the logged values, tick by tick
  std::map<std::string, std::vector<std::pair<FLOAT, FLOAT>>> mapLog;
  std::istringstream strm(run.strOut);
  std::string strLine;
  while (std::getline(strm, strLine)) {
    FLOAT tm, f;
    char achName[32];
    unsigned uID;
    if (sscanf(strLine.c_str(), "ZV t=%f %31s 0x%X=%f", &tm, achName, &uID, &f) == 4) {
      mapLog[std::string(achName) + " " + std::to_string(uID)].push_back({tm, f});
    }
  }
  const std::string strStart = "WSC " + std::to_string(0x25D01);
  ASSERT_FALSE(mapLog[strStart].empty()) << run.strOut;
  // every strike of a lightning, in order of time
  std::vector<std::pair<FLOAT, INDEX>> aStrikes;
  for (INDEX i = 1; i <= 4; i++) {
    FLOAT tmLast = -1.0f;
    for (const auto &tf : mapLog["L" + std::to_string(i) + " " + std::to_string(0x25F04)]) {
      if (tf.second != tmLast) {
        // the tick is printed to a hundredth
        EXPECT_NEAR(tf.second, tf.first, 0.006f) << "struck in the tick it is logged";
        aStrikes.push_back({tf.second, i});
        tmLast = tf.second;
      }
    }
  }
  std::sort(aStrikes.begin(), aStrikes.end());
  ASSERT_GE(aStrikes.size(), 4u) << run.strOut;
  // told at the end of the tick of 0.5 s, the storm takes the event in the next tick and counts
  // the storm as built up since its appear time before
  const FLOAT tmTaken = mapLog[strStart].back().second + 10.0f;
  EXPECT_NEAR(tmTaken, 0.55f, 0.001f);
  // the server's ticks fall on exact multiples of the quantum: the due time is not a tick late
  EXPECT_NEAR(aStrikes[0].first, tmTaken + 2.05f, 0.006f);
  for (size_t i = 1; i < aStrikes.size(); i++) {
    EXPECT_GE(aStrikes[i].first - aStrikes[i - 1].first, 0.4f + 0.05f - 0.006f);
    EXPECT_LE(aStrikes[i].first - aStrikes[i - 1].first, 0.4f + 0.4f * 1.125f + 0.1f + 0.006f);
  }
  // the controller: no end while the storm blows, and the last strike's flash
  for (const auto &tf : mapLog["WSC " + std::to_string(0x25D05)]) {
    if (tf.first > tmTaken) {
      EXPECT_EQ(tf.second, 1000000.0f) << tf.first;
    }
  }
  const auto &aFlash = mapLog["WSC " + std::to_string(0x25D03)];
  ASSERT_FALSE(aFlash.empty());
  EXPECT_EQ(aFlash.back().second, aStrikes.back().first);
}

}  // namespace

}  // namespace stormcontrollertests
