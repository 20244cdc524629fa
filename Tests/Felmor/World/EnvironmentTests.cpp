// The environment: the particles holder's settings and weather timing, the ambient creatures'
// bases and markers with their routes and watchers, and the navigation markers' links (R2).

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ScriptedHost.h"
#include "../../Engine/Base/ResourceTestSupport.h"
#include "../../Engine/Graphics/TestFont.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelObject.h>
#include <Felmor/Enemies/PathFinding/PathFinding.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/EnvironmentBase.h>
#include <Felmor/World/EnvironmentMarker.h>
#include <Felmor/World/EnvironmentParticlesHolder.h>
#include <Felmor/World/NavigationMarker.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include <unistd.h>

// This file's names, apart from those of the files compiled with it.
namespace environmenttests {

using namespace felmortest;

namespace {

// Short for the property types, so that a row of the expected tables fits on one line.
typedef CEntityProperty P;

// A property identifier is the class number shifted up by 8 bits plus the property's own number:
// HolderID(4) is 237 * 256 + 4 = 60676. The number n has to stay below 256, or it would run into
// the class number.
ULONG HolderID(INDEX n)
{
  return (237UL << 8) + n;
}
// 900 << 8 is 0x38400, so BaseID(10), the move speed, is 0x3840A. The level test at the end writes
// that number out in its script, so the two have to change together.
ULONG BaseID(INDEX n)
{
  return (900UL << 8) + n;
}
// Covers just the properties the marker class adds itself. Its target is inherited from "Marker"
// and keeps that class's number, which is why the tests reach it as 0xCA02.
ULONG EnvMarkerID(INDEX n)
{
  return (901UL << 8) + n;
}
// The six links are numbers 100 to 105, so link i is NavID(100 + i).
ULONG NavID(INDEX n)
{
  return (704UL << 8) + n;
}

// The editor's routes: through that property, with markers of that class dropped at the end.
void ExpectRoute(CEntity *pen, const char *strProperty, const char *strMarkerClass)
{
  CTString strMoves, strDrops;
  CTFileName fnmClass;
  // Both questions must answer TRUE and fill in their strings. The property names are compared one
  // by one, because following the route and dropping a marker at its end have to go through the
  // same pointer; otherwise a dropped marker would not extend the route.
  EXPECT_TRUE(pen->MovesByTargetedRoute(strMoves));
  EXPECT_TRUE(pen->DropsMarker(fnmClass, strDrops));
  EXPECT_STREQ(strMoves.str_String, strProperty);
  EXPECT_STREQ(strDrops.str_String, strProperty);
  EXPECT_STREQ(fnmClass.str_String, strMarkerClass);
}

// ---------------------------------------------------------------------------------------------
// The environment particles holder

class HolderTest : public GameTest {
protected:
  // These two files are the components the holder's class names, so they are put in place before a
  // test creates a holder.
  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteEditorModel("ModelsMP\\Editor\\EnvironmentParticlesHolder.mdl");
    WriteTexture("ModelsMP\\Editor\\EnvironmentParticlesHolder.tex");
  }
  // The holder is created but not initialised: a test writes its properties first and then calls
  // Initialize, so that the start sees the test's values and not the defaults.
  CEnvironmentParticlesHolder *Holder(const FLOAT3D &vPos = FLOAT3D(0, 0, 0))
  {
    return (CEnvironmentParticlesHolder *)Create("EnvironmentParticlesHolder", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
  }
  // the factors at game time t
  FLOAT RainAt(CEnvironmentParticlesHolder *pen, FLOAT t)
  {
    // With a lerp factor of 0 the interpolated time is the tick's own time, so the factor belongs
    // to exactly t. The timer is shared and stays at t afterwards, so a test calls this after it
    // has finished running ticks.
    _pTimer->SetCurrentTick(t);
    _pTimer->SetLerp(0.0f);
    return pen->GetRainFactor();
  }
  FLOAT SnowAt(CEnvironmentParticlesHolder *pen, FLOAT t)
  {
    _pTimer->SetCurrentTick(t);
    _pTimer->SetLerp(0.0f);
    return pen->GetSnowFactor();
  }
};

TEST_F(HolderTest, PropertiesAndComponentsAreTheTables)
{
  CEntity *pen = Holder();
  ExpectPropertyTable(pen, {
    {1, P::EPT_STRING, "Name", 'N'},
    {6, P::EPT_STRING, "", 0},
    {2, P::EPT_FILENAME, "Height map", 'R'},
    {3, P::EPT_FLOATAABBOX3D, "Height map box", 'B'},
    {4, P::EPT_ENUM, "Type", 'Y'},
    {5, P::EPT_ENTITYPTR, "Next env. particles holder", 'T'},
    {10, P::EPT_FLOAT, "", 0}, {11, P::EPT_FLOAT, "", 0}, {12, P::EPT_FLOAT, "", 0}, {13, P::EPT_FLOAT, "", 0},
    {20, P::EPT_MODELOBJECT, "", 0}, {22, P::EPT_MODELOBJECT, "", 0},
    {40, P::EPT_FILENAME, "Particle Texture", 0},
    {50, P::EPT_FLOAT, "Growth frequency", 0}, {51, P::EPT_FLOAT, "Growth radius", 0},
    {52, P::EPT_FLOAT, "Growth fade radius", 0}, {53, P::EPT_BOOL, "Growth high res map", 0},
    {54, P::EPT_INDEX, "Growth map tiles X", 0}, {55, P::EPT_INDEX, "Growth map tiles Y", 0},
    {56, P::EPT_FLOAT, "Growth min. size", 0}, {57, P::EPT_FLOAT, "Growth max. size", 0},
    {58, P::EPT_FLOAT, "Growth sink factor", 0},
    {70, P::EPT_FLOAT, "Rain start duration", 0}, {71, P::EPT_FLOAT, "Snow start duration", 0},
  });
  CEntityPropertyEnumType *pepet = PropertyForID(pen, HolderID(4))->ep_pepetEnumType;
  ASSERT_NE(pepet, nullptr);
  ASSERT_EQ(pepet->epet_ctValues, 4);
  const char *astrTypes[] = {"None", "Growth", "Rain", "Snow"};
  // Each name's value equals its place in the list. The next test relies on these numbers: it
  // writes 3 as the type and expects the description "Snow".
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_EQ(pepet->epet_aepevValues[i].epev_iValue, i);
    EXPECT_STREQ(pepet->epet_aepevValues[i].epev_strName, astrTypes[i]);
  }
  EXPECT_STREQ(Property<CTString>(pen, HolderID(1)).str_String, "Env. particles holder");
  EXPECT_EQ(Property<FLOATaabbox3D>(pen, HolderID(3)), FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(1, 1, 1)));
  // The four unnamed times 10 to 13 are -1 until the start replaces them, so the values checked
  // after Initialize in the next test cannot be leftovers of the defaults.
  const struct {
    INDEX n;
    FLOAT f;
  } aDefaults[] = {{10, -1}, {11, -1}, {12, -1}, {13, -1}, {50, 1}, {51, 50}, {52, 50},
                   {56, 1},  {57, 1},  {58, 0},  {70, 10}, {71, 10}};
  for (const auto &d : aDefaults) {
    EXPECT_EQ(Property<FLOAT>(pen, HolderID(d.n)), d.f) << d.n;
  }
  EXPECT_TRUE(Property<BOOL>(pen, HolderID(53)));
  EXPECT_EQ(Property<INDEX>(pen, HolderID(54)), 1);
  EXPECT_EQ(Property<INDEX>(pen, HolderID(55)), 1);
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_TRUE(pen->IsImportant());
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  // This is the number HolderID shifts up. If the class number changed without the helper, the
  // property lookups of these tests would miss.
  EXPECT_EQ(dec.dec_iID, 237);
  EXPECT_STREQ(dec.dec_strName, "EnvironmentParticlesHolder");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\EnvironmentParticlesHolder.tbn");
  EXPECT_EQ(dec.dec_pdecBase, &CRationalEntity_DLLClass);
  // Fatal on purpose: the two lines below index the component array, which must not be read past
  // its end.
  ASSERT_EQ(dec.dec_ctComponents, 2);
  EXPECT_STREQ(dec.dec_aecComponents[0].ec_fnmComponent.str_String, "ModelsMP/Editor/EnvironmentParticlesHolder.mdl");
  EXPECT_STREQ(dec.dec_aecComponents[1].ec_fnmComponent.str_String, "ModelsMP/Editor/EnvironmentParticlesHolder.tex");
}

// Main puts the values into their ranges, turns the weather off and names the type.
TEST_F(HolderTest, MainNormalisesAndStartsWithoutWeather)
{
  // The fade radius is cut to the growth radius: 80 with a radius of 50 becomes 50, while 20
  // stays. The sink factor is held to 0 .. 1: 1.5 becomes 1, -0.2 becomes 0 and 0.5 passes
  // unchanged.
  const struct {
    FLOAT fRadius, fFade, fSink;
    INDEX iType;
    FLOAT fFadeAfter, fSinkAfter;
    const char *strDescription;
  } aCases[] = {
    {50, 80, 1.5f, 3, 50, 1, "Snow"},
    {50, 20, -0.2f, 2, 20, 0, "Rain"},
    {10, 10, 0.5f, 1, 10, 0.5f, "Growth"},
    {50, 50, 0, 0, 50, 0, "None"},
  };
  // Declared outside the loop because the holder of the last row is used again below, when the
  // factors are read after a tick.
  CEnvironmentParticlesHolder *pen = NULL;
  for (const auto &c : aCases) {
    pen = Holder();
    Property<FLOAT>(pen, HolderID(51)) = c.fRadius;
    Property<FLOAT>(pen, HolderID(52)) = c.fFade;
    Property<FLOAT>(pen, HolderID(58)) = c.fSink;
    Property<INDEX>(pen, HolderID(4)) = c.iType;
    pen->Initialize(EVoid());
    EXPECT_EQ(Property<FLOAT>(pen, HolderID(52)), c.fFadeAfter) << c.strDescription;
    EXPECT_EQ(Property<FLOAT>(pen, HolderID(58)), c.fSinkAfter) << c.strDescription;
    EXPECT_STREQ(pen->GetDescription().str_String, c.strDescription);
    // Numbers 10 and 12 get 99999, and 11 and 13 get 100000. These lie far beyond any time this
    // test reaches, so both factors read 0 after the tick below.
    EXPECT_EQ(Property<FLOAT>(pen, HolderID(10)), 99999.0f);
    EXPECT_EQ(Property<FLOAT>(pen, HolderID(12)), 99999.0f);
    EXPECT_EQ(Property<FLOAT>(pen, HolderID(11)), 100000.0f);
    EXPECT_EQ(Property<FLOAT>(pen, HolderID(13)), 100000.0f);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0u);
    EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  }
  Tick();
  EXPECT_EQ(pen->GetRainFactor(), 0.0f);
  EXPECT_EQ(pen->GetSnowFactor(), 0.0f);
}

// EStart starts both weathers at the tick that takes it, EStop ends both; each then ramps over
// its own start duration.
TEST_F(HolderTest, FactorsRampAfterStartAndStop)
{
  CEnvironmentParticlesHolder *pen = Holder();
  // Snow gets 4 s while rain keeps its default of 10 s, so the two ramps have different slopes and
  // a mix-up of the durations would show.
  Property<FLOAT>(pen, HolderID(71)) = 4.0f;
  pen->Initialize(EVoid());
  // Some ticks pass first, so that the recorded start differs from time 0 and must come from the
  // tick that took the event.
  Ticks(3);
  Send(pen, EStart());
  Tick();
  const FLOAT tmStart = TickTime(m_ctTicks);
  EXPECT_EQ(pen->m_tmRainStart, tmStart);
  EXPECT_EQ(pen->m_tmSnowStart, tmStart);
  // A start moves both ends to 1000000, so the fall stays out of reach until a stop writes the
  // real end.
  EXPECT_EQ(pen->m_tmRainEnd, 1000000.0f);
  EXPECT_EQ(pen->m_tmSnowEnd, 1000000.0f);
  // The stop comes ticks after the start. The two times therefore differ, and the check that the
  // start time is left alone by EStop means something.
  Ticks(2);
  Send(pen, EStop());
  Tick();
  const FLOAT tmStop = TickTime(m_ctTicks);
  EXPECT_EQ(pen->m_tmRainStart, tmStart);
  EXPECT_EQ(pen->m_tmRainEnd, tmStop);
  EXPECT_EQ(pen->m_tmSnowEnd, tmStop);

  // started at 100 and stopped at 200
  pen->m_tmRainStart = pen->m_tmSnowStart = 100.0f;
  pen->m_tmRainEnd = pen->m_tmSnowEnd = 1000000.0f;
  // The rise is the time since the start over the duration, capped at 1. At 102 rain is 2 / 10 =
  // 0.2 and snow 2 / 4 = 0.5; at 105 snow would be 5 / 4 and is held at 1.
  const struct {
    FLOAT t, fRain, fSnow;
  } aRunning[] = {{99, 0, 0}, {100, 0, 0}, {102, 0.2f, 0.5f}, {105, 0.5f, 1}, {111, 1, 1}, {500, 1, 1}};
  for (const auto &c : aRunning) {
    EXPECT_FLOAT_EQ(RainAt(pen, c.t), c.fRain) << c.t;
    EXPECT_FLOAT_EQ(SnowAt(pen, c.t), c.fSnow) << c.t;
  }
  pen->m_tmRainEnd = pen->m_tmSnowEnd = 200.0f;
  // The fall is 1 less the time since the stop over the duration, no lower than 0. At 202.5 rain
  // is 1 - 2.5 / 10 = 0.75 and snow 1 - 2.5 / 4 = 0.375. The moment of the stop itself still
  // counts as full.
  const struct {
    FLOAT t, fRain, fSnow;
  } aStopping[] = {{200, 1, 1}, {202.5f, 0.75f, 0.375f}, {204, 0.6f, 0}, {210, 0, 0}, {300, 0, 0}};
  for (const auto &c : aStopping) {
    EXPECT_FLOAT_EQ(RainAt(pen, c.t), c.fRain) << c.t;
    EXPECT_FLOAT_EQ(SnowAt(pen, c.t), c.fSnow) << c.t;
  }
  // a stop before the rise is over: the rise up to the stop, then the fall from full
  pen->m_tmRainEnd = 104.0f;
  EXPECT_FLOAT_EQ(RainAt(pen, 103.0f), 0.3f);
  // At the stop the value is still the rise's 4 / 10. One second later it is 1 - 1 / 10 = 0.9, so
  // an early stop makes the factor jump up before it falls.
  EXPECT_FLOAT_EQ(RainAt(pen, 104.0f), 0.4f);
  EXPECT_FLOAT_EQ(RainAt(pen, 105.0f), 0.9f);
  // a duration of 0 or less never divides: the weather is off or full
  pen->m_tmRainEnd = 200.0f;
  // Without a ramp the weather is on strictly between the two times: 0 at the start, 1 at 150 and
  // already 0 at the stop. With a real duration the stop moment still gives 1.
  for (FLOAT fDuration : {0.0f, -3.0f}) {
    pen->m_fRainStartDuration = fDuration;
    EXPECT_EQ(RainAt(pen, 100.0f), 0.0f);
    EXPECT_EQ(RainAt(pen, 150.0f), 1.0f);
    EXPECT_EQ(RainAt(pen, 200.0f), 0.0f);
  }
}

TEST_F(HolderTest, TheNextHolderIsExactlyOfItsClass)
{
  CEntity *pen = Holder();
  CProbe *penOther = Probe();
  // The question is asked with the property's offset in the object and not with its identifier, so
  // both offsets are looked up first.
  const SLONG slNext = PropertyForID(pen, HolderID(5))->ep_slOffset;
  const SLONG slName = PropertyForID(pen, HolderID(1))->ep_slOffset;
  EXPECT_EQ(TargetAnswers(pen, slNext, penOther, "EnvironmentParticlesHolder"),
            (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
  // any other property is the entity's own answer, as a probe gives it
  EXPECT_EQ(TargetAnswers(pen, slName, penOther, "EnvironmentParticlesHolder"),
            TargetAnswers(Probe(), slName, penOther, "EnvironmentParticlesHolder"));
}

// A height map that cannot be loaded is warned about; one that is there stays readable, and its
// box is moved by the holder's position.
TEST_F(HolderTest, HeightMapData)
{
  CEnvironmentParticlesHolder *penMissing = Holder();
  Property<CTFileName>(penMissing, HolderID(2)) = CTString("Textures/Weather/Missing.tex");
  Property<CTFileName>(penMissing, HolderID(40)) = CTString("Textures/Weather/MissingAtlas.tex");
  // Reading the console also empties it. This call drops what was printed up to here, so the text
  // read after Initialize comes from the start alone.
  Console();
  penMissing->Initialize(EVoid());
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("Missing.tex"), std::string::npos) << strConsole;
  EXPECT_NE(strConsole.find("MissingAtlas.tex"), std::string::npos) << strConsole;
  // A pointer that is not NULL to begin with: the check below then proves that GetHeightMapData
  // writes NULL when there is no map, and does not just leave its argument alone.
  CTextureData *ptd = (CTextureData *)1;
  FLOATaabbox3D box;
  penMissing->GetHeightMapData(ptd, box);
  EXPECT_EQ(ptd, nullptr);
  // There is nothing to compare here: precaching a holder whose files are missing has to return
  // without throwing.
  penMissing->Precache();

  WriteTexture("Textures\\Weather\\Ground.tex");
  CEnvironmentParticlesHolder *pen = Holder(FLOAT3D(10, 20, 30));
  Property<CTFileName>(pen, HolderID(2)) = CTString("Textures/Weather/Ground.tex");
  Property<FLOATaabbox3D>(pen, HolderID(3)) = FLOATaabbox3D(FLOAT3D(-1, -2, -3), FLOAT3D(4, 5, 6));
  pen->Initialize(EVoid());
  // Looks just for this file's name, since the console may still hold output from the holder with
  // the missing files.
  EXPECT_EQ(Console().find("Ground.tex"), std::string::npos);
  pen->GetHeightMapData(ptd, box);
  ASSERT_NE(ptd, nullptr);
  // All bits of the mask must be set; other flags of the texture are left open.
  EXPECT_EQ(ptd->td_ulFlags & 0x860UL, 0x860UL);
  // The box is stored relative to the holder. Corner (-1, -2, -3) plus the position (10, 20, 30)
  // gives (9, 18, 27), and (4, 5, 6) gives (14, 25, 36).
  EXPECT_EQ(box, FLOATaabbox3D(FLOAT3D(9, 18, 27), FLOAT3D(14, 25, 36)));
}

// ---------------------------------------------------------------------------------------------
// The environment base and its markers

class EnvironmentTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    // The axis model is the default of both the base and the marker, and the marker's fallback
    // when its own model does not load. The watcher's files are needed too, because the base's
    // class names the watcher class as its component.
    WriteEditorModel("Models\\Editor\\Axis.mdl");
    WriteTexture("Models\\Editor\\Vector.tex");
    WriteEditorModel("Models\\Editor\\EnvironmentMarker.mdl");
    WriteTexture("Models\\Editor\\EnvironmentMarker.tex");
    WriteEditorModel("Models\\Editor\\WatchPlayers.mdl");
    WriteTexture("Models\\Editor\\WatchPlayers.tex");
    // The static flag lets the models be written by the first test that gets here; later tests in
    // the same run use the files left by it.
    static bool bWritten = false;
    if (!bWritten) {
      // a creature with three animations and attachment positions
      BoxModelSpec bms;
      bms.bms_ctAnimations = 3;
      // Four attachment positions are enough for the positions 0, 1 and 2 that the attachment
      // tests use.
      bms.bms_ctAttachments = 4;
      CModelData md;
      BuildBoxModel(md, bms);
      CTMemoryStream strm;
      md.Write_t(&strm);
      const std::string strModel = streamtest::MemoryStreamData(strm);
      // All four files have the same contents. When a test says that two attachments share a model
      // or differ in it, the file named is what decides.
      for (const char *strFile : {"Models\\Ambient\\Bird.mdl", "Models\\Ambient\\Wing.mdl", "Models\\Ambient\\Tail.mdl",
                                  "Models\\Ambient\\Beak.mdl"}) {
        WriteData(strFile, strModel);
      }
      WriteTexture("Models\\Ambient\\Bird.tex");
      bWritten = true;
    }
  }
  // A marker takes its successor as an argument, so routes are built from the last marker back to
  // the first. The range defaults to 0 here, not to the class's 5, which puts the destination
  // exactly on the marker.
  CEnvironmentMarker *EnvMarker(const FLOAT3D &vPos, CEntity *penNext = NULL, FLOAT fWait = 0.0f, FLOAT fRange = 0.0f)
  {
    CEntity *pen = Create("EnvironmentMarker", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    Property<CEntityPointer>(pen, 0xCA02) = penNext;
    Property<FLOAT>(pen, EnvMarkerID(1)) = fWait;
    Property<FLOAT>(pen, EnvMarkerID(3)) = fRange;
    pen->Initialize(EVoid());
    return (CEnvironmentMarker *)pen;
  }
  // With bStart false the base is not yet initialised, for tests that must set speeds or other
  // properties before the start reads them.
  CEnvironmentBase *Base(CEntity *penTarget, const FLOAT3D &vPos = FLOAT3D(0, 0, 0), bool bStart = true)
  {
    CEntity *pen = Create("EnvironmentBase", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    Property<CEntityPointer>(pen, BaseID(5)) = penTarget;
    if (bStart) {
      pen->Initialize(EVoid());
    }
    return (CEnvironmentBase *)pen;
  }
  FLOAT3D Position(CEntity *pen)
  {
    return pen->GetPlacement().pl_vPosition;
  }
};

TEST_F(EnvironmentTest, PropertiesAndComponentsAreTheTables)
{
  CEntity *penBase = Create("EnvironmentBase");
  std::vector<PropertyRow> aBaseRows = {
    {1, P::EPT_STRING, "Name", 'N'},        {2, P::EPT_STRING, "", 0},
    {3, P::EPT_RANGE, "Range", 'R'},        {4, P::EPT_FLOAT, "Stretch", 'S'},
    {5, P::EPT_ENTITYPTR, "Target", 'T'},   {6, P::EPT_ENTITYPTR, "", 0},
    {7, P::EPT_FLOAT, "Watcher frequency", 0}, {8, P::EPT_FLOAT3D, "", 0},
    {10, P::EPT_FLOAT, "Move speed", 'V'},  {11, P::EPT_FLOAT, "Rotate speed", 'B'},
    {12, P::EPT_FLOAT, "Move frequency", 0}, {13, P::EPT_BOOL, "Use watcher", 0},
    {14, P::EPT_BOOL, "Flying", 'F'},       {16, P::EPT_FLOAT, "", 0},
    {20, P::EPT_FILENAME, "Model", 'M'},    {21, P::EPT_FILENAME, "Texture", 'X'},
    {22, P::EPT_ANIMATION, "Animation", 0},
  };
  // The attachments take blocks of five numbers: 25 to 28, 30 to 33 and 35 to 38. The default
  // position is 0 for the first and 1 for both others, so by default the third collides with the
  // second and is left out.
  for (INDEX k = 1; k <= 3; k++) {
    const std::string strK = "Attachment " + std::to_string(k);
    aBaseRows.push_back({20 + 5 * k, P::EPT_FILENAME, strK + " Model", 0});
    aBaseRows.push_back({21 + 5 * k, P::EPT_FILENAME, strK + " Texture", 0});
    aBaseRows.push_back({22 + 5 * k, P::EPT_INDEX, strK + " position", 0});
    aBaseRows.push_back({23 + 5 * k, P::EPT_ANIMATION, strK + " animation", 0});
    EXPECT_EQ(Property<INDEX>(penBase, BaseID(22 + 5 * k)), k == 1 ? 0 : 1) << k;
  }
  ExpectPropertyTable(penBase, aBaseRows);
  EXPECT_STREQ(Property<CTString>(penBase, BaseID(1)).str_String, "Base Environment");
  EXPECT_STREQ(Property<CTFileName>(penBase, BaseID(20)).str_String, "Models/Editor/Axis.mdl");
  EXPECT_STREQ(Property<CTFileName>(Create("EnvironmentMarker"), EnvMarkerID(20)).str_String, "Models/Editor/Axis.mdl");
  // Number 3 is of the range type, but it is stored and read as a FLOAT like the others.
  const struct {
    INDEX n;
    FLOAT f;
  } aDefaults[] = {{3, 100}, {4, 1}, {7, 2}, {10, 2}, {11, 60}, {12, 0.5f}, {16, 0}};
  for (const auto &d : aDefaults) {
    EXPECT_EQ(Property<FLOAT>(penBase, BaseID(d.n)), d.f) << d.n;
  }
  CDLLEntityClass &decBase = *penBase->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(decBase.dec_iID, 900);
  EXPECT_STREQ(decBase.dec_strName, "Environment Base");
  EXPECT_STREQ(decBase.dec_strThumbnail, "Thumbnails\\EnvironmentBase.tbn");
  EXPECT_EQ(decBase.dec_pdecBase, &CMovableEntity_DLLClass);
  ASSERT_EQ(decBase.dec_ctComponents, 1);
  EXPECT_EQ(decBase.dec_aecComponents[0].ec_ectType, ECT_CLASS);
  EXPECT_STREQ(decBase.dec_aecComponents[0].ec_fnmComponent.str_String, "Classes/WatchPlayers.ecl");

  CEntity *penMarker = Create("EnvironmentMarker");
  ExpectPropertyTable(penMarker, {
    {1, P::EPT_FLOAT, "Wait time", 'W'},     {2, P::EPT_FLOAT, "Random time", 'E'},
    {3, P::EPT_RANGE, "Marker range", 'R'},  {4, P::EPT_BOOL, "Fixed anim length", 'F'},
    {5, P::EPT_BOOL, "Change default anim", 'C'}, {6, P::EPT_FLOAT, "Move speed", 'V'},
    {7, P::EPT_FLOAT, "Rotate speed", 'B'},  {20, P::EPT_FILENAME, "Model", 'M'},
    {21, P::EPT_ANIMATION, "Animation", 'A'}, {22, P::EPT_MODELOBJECT, "", 0},
  });
  EXPECT_EQ(Property<FLOAT>(penMarker, EnvMarkerID(3)), 5.0f);
  // A speed of -1 on a marker means that it leaves the base's speed alone: MarkerParameters takes
  // over values above 0 only.
  EXPECT_EQ(Property<FLOAT>(penMarker, EnvMarkerID(6)), -1.0f);
  EXPECT_EQ(Property<FLOAT>(penMarker, EnvMarkerID(7)), -1.0f);
  CDLLEntityClass &decMarker = *penMarker->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(decMarker.dec_iID, 901);
  EXPECT_STREQ(decMarker.dec_strName, "Environment Marker");
  EXPECT_STREQ(decMarker.dec_strThumbnail, "Thumbnails\\EnvironmentMarker.tbn");
  EXPECT_STREQ(decMarker.dec_pdecBase->dec_strName, "Marker");
  ASSERT_EQ(decMarker.dec_ctComponents, 2);
  EXPECT_STREQ(decMarker.dec_aecComponents[0].ec_fnmComponent.str_String, "Models/Editor/EnvironmentMarker.mdl");
  EXPECT_STREQ(decMarker.dec_aecComponents[1].ec_fnmComponent.str_String, "Models/Editor/EnvironmentMarker.tex");
}

// The marker takes its animations from its model, else from the axis model, and keeps the name
// "Marker"; both classes route the editor through "Target".
TEST_F(EnvironmentTest, MarkersAndTheEditorsQuestions)
{
  CEnvironmentMarker *pem = EnvMarker(FLOAT3D(0, 0, 0));
  EXPECT_STREQ(pem->GetName().str_String, "Marker");
  EXPECT_EQ(pem->GetRenderType(), CEntity::RT_EDITORMODEL);
  ASSERT_NE(pem->m_moAnimData.GetData(), nullptr);
  EXPECT_STREQ(pem->m_moAnimData.GetName().str_String, "Models/Editor/Axis.mdl");
  // Asked about its animation property, the marker answers with the data of its animation object,
  // not with the editor model it is drawn as. The names offered are then those of the creature's
  // model.
  EXPECT_EQ(pem->GetAnimData(PropertyForID(pem, EnvMarkerID(21))->ep_slOffset), (CAnimData *)pem->m_moAnimData.GetData());

  CEntity *penBird = Create("EnvironmentMarker");
  Property<CTFileName>(penBird, EnvMarkerID(20)) = CTString("Models/Ambient/Bird.mdl");
  penBird->Initialize(EVoid());
  EXPECT_STREQ(((CEnvironmentMarker *)penBird)->m_moAnimData.GetName().str_String, "Models/Ambient/Bird.mdl");
  // A model that does not load must not stop the start: the marker falls back to the axis model,
  // so it still has animation data to offer.
  CEntity *penMissing = Create("EnvironmentMarker");
  Property<CTFileName>(penMissing, EnvMarkerID(20)) = CTString("Models/Ambient/Missing.mdl");
  penMissing->Initialize(EVoid());
  EXPECT_STREQ(((CEnvironmentMarker *)penMissing)->m_moAnimData.GetName().str_String, "Models/Editor/Axis.mdl");

  CEnvironmentBase *peb = Base(pem);
  ExpectRoute(pem, "Target", "Classes/EnvironmentMarker.ecl");
  ExpectRoute(peb, "Target", "Classes/EnvironmentMarker.ecl");
  EXPECT_STREQ(peb->GetDescription().str_String, "->Marker");
  // The description follows the target at the moment of the call: clearing the pointer changes the
  // text without another start.
  Property<CEntityPointer>(peb, BaseID(5)) = NULL;
  EXPECT_STREQ(peb->GetDescription().str_String, "-><none>");
  EXPECT_TRUE(peb->IsTargetable());
}

// The base's model, flags and attachments; a target of another class is warned about.
TEST_F(EnvironmentTest, InitializeSetsUpTheModel)
{
  // A plain "Marker" is the base class of the environment marker and still not accepted as a
  // target. The base warns, and clears the pointer so that the route code does not take it for an
  // environment marker.
  CEntity *penDoor = Create("Marker");
  Property<CTString>(penDoor, 0xCA01) = "Door";
  penDoor->Initialize(EVoid());
  Console();
  CEnvironmentBase *peb = Base(penDoor);
  EXPECT_NE(Console().find("Target 'Door' is not of Environment Marker class!"), std::string::npos);
  EXPECT_EQ(Property<CEntityPointer>(peb, BaseID(5)), nullptr);
  EXPECT_EQ(peb->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_EQ(peb->GetPhysicsFlags(), 0x40000204u);
  EXPECT_EQ(peb->GetCollisionFlags(), 0x00037C02u);

  // attachments: 2 only at another position and of another model than 1, 3 unlike both
  const struct {
    // In the first row attachments 2 and 3 both ask for position 1, so 3 is dropped and 0 and 1
    // remain. In the third row 2 repeats the model of 1 and is dropped, while 3 still gets its
    // position 2.
    const char *strCase;
    INDEX aiPositions[3];
    const char *astrModels[3];
    std::vector<INDEX> aiAdded;
  } aCases[] = {
    {"the default positions", {0, 1, 1}, {"Wing", "Tail", "Beak"}, {0, 1}},
    {"three of their own", {0, 1, 2}, {"Wing", "Tail", "Beak"}, {0, 1, 2}},
    {"2 of the model of 1", {0, 1, 2}, {"Wing", "Wing", "Beak"}, {0, 2}},
    {"2 at the position of 1", {0, 0, 2}, {"Wing", "Tail", "Beak"}, {0, 2}},
    {"3 of the model of 2", {0, 1, 2}, {"Wing", "Tail", "Tail"}, {0, 1}},
    {"no model for 1", {0, 1, 2}, {"", "Tail", "Beak"}, {1, 2}},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("EnvironmentBase");
    Property<CTFileName>(pen, BaseID(20)) = CTString("Models/Ambient/Bird.mdl");
    Property<CTFileName>(pen, BaseID(21)) = CTString("Models/Ambient/Bird.tex");
    Property<FLOAT>(pen, BaseID(4)) = 2.0f;
    for (INDEX k = 1; k <= 3; k++) {
      Property<INDEX>(pen, BaseID(22 + 5 * k)) = c.aiPositions[k - 1];
      const std::string strModel = c.astrModels[k - 1];
      Property<CTFileName>(pen, BaseID(20 + 5 * k)) =
          CTString(strModel.empty() ? "" : ("Models/Ambient/" + strModel + ".mdl").c_str());
    }
    pen->Initialize(EVoid());
    CModelObject *pmo = pen->en_pmoModelObject;
    EXPECT_STREQ(pmo->GetName().str_String, "Models/Ambient/Bird.mdl") << c.strCase;
    EXPECT_STREQ(pmo->mo_toTexture.GetName().str_String, "Models/Ambient/Bird.tex") << c.strCase;
    EXPECT_EQ(pmo->mo_Stretch, FLOAT3D(2, 2, 2)) << c.strCase;
    // The count is compared as well as the positions, so an attachment that should have been
    // dropped cannot slip in unnoticed.
    EXPECT_EQ(pmo->GetAttachmentsCount(), (INDEX)c.aiAdded.size()) << c.strCase;
    for (INDEX iPosition : c.aiAdded) {
      EXPECT_NE(pmo->GetAttachmentModel(iPosition), nullptr) << c.strCase << " " << iPosition;
    }
    // The animation property is answered from the base's own model, so the choice of animations
    // follows the model that was set.
    EXPECT_EQ(pen->GetAnimData(PropertyForID(pen, BaseID(22))->ep_slOffset), (CAnimData *)pmo->GetData());
  }
}

// Attachment files that do not load are passed over in silence: one whose model does not load
// is left out, one whose texture does not is kept bare, and the set-up goes on to the next.
// A skin that does not load ends the start there, its loader's error thrown on to whoever
// started the base, with nothing said by the base: no attachment is added and the target is
// not looked at.
TEST_F(EnvironmentTest, FilesThatDoNotLoad)
{
  CEntity *pen = Create("EnvironmentBase");
  Property<CTFileName>(pen, BaseID(20)) = CTString("Models/Ambient/Bird.mdl");
  Property<CTFileName>(pen, BaseID(25)) = CTString("Models/Ambient/Missing.mdl");
  Property<CTFileName>(pen, BaseID(30)) = CTString("Models/Ambient/Tail.mdl");
  Property<CTFileName>(pen, BaseID(31)) = CTString("Models/Ambient/Missing.tex");
  // The default position 1 is already the tail's. Left there, the beak would be dropped for its
  // position, and the test would say nothing about going on after a texture that does not load.
  Property<INDEX>(pen, BaseID(37)) = 2;
  Property<CTFileName>(pen, BaseID(35)) = CTString("Models/Ambient/Beak.mdl");
  Property<CTFileName>(pen, BaseID(36)) = CTString("Models/Ambient/Bird.tex");
  Console();
  pen->Initialize(EVoid());
  EXPECT_EQ(Console(), "");
  CModelObject *pmo = pen->en_pmoModelObject;
  EXPECT_EQ(pmo->GetAttachmentsCount(), 2);
  EXPECT_EQ(pmo->GetAttachmentModel(0), nullptr);
  CAttachmentModelObject *pamoTail = pmo->GetAttachmentModel(1);
  ASSERT_NE(pamoTail, nullptr);
  EXPECT_STREQ(pamoTail->amo_moModelObject.GetName().str_String, "Models/Ambient/Tail.mdl");
  EXPECT_EQ(pamoTail->amo_moModelObject.mo_toTexture.GetData(), nullptr);
  CAttachmentModelObject *pamoBeak = pmo->GetAttachmentModel(2);
  ASSERT_NE(pamoBeak, nullptr);
  EXPECT_STREQ(pamoBeak->amo_moModelObject.mo_toTexture.GetName().str_String, "Models/Ambient/Bird.tex");

  CEntity *penDoor = Create("Marker");
  Property<CTString>(penDoor, 0xCA01) = "Door";
  penDoor->Initialize(EVoid());
  CEntity *penSkin = Create("EnvironmentBase");
  Property<CTFileName>(penSkin, BaseID(20)) = CTString("Models/Ambient/Bird.mdl");
  Property<CTFileName>(penSkin, BaseID(21)) = CTString("Models/Ambient/Missing.tex");
  Property<CTFileName>(penSkin, BaseID(25)) = CTString("Models/Ambient/Wing.mdl");
  Property<CEntityPointer>(penSkin, BaseID(5)) = penDoor;
  Console();
  // Stays in place if Initialize returns normally; the search for the file name then fails and
  // prints this text as the reason.
  std::string strError = "(nothing thrown)";
  // The engine throws its errors as char pointers, so the handler has to name that type. The text
  // is copied into a string to be checked after the handler has ended.
  try {
    penSkin->Initialize(EVoid());
  } catch (char *strThrown) {
    strError = strThrown;
  }
  EXPECT_NE(strError.find("Missing.tex"), std::string::npos) << strError;
  EXPECT_EQ(Console(), "");
  // These checks show the order of the start: first the model, then the skin, then the
  // attachments, then the target. The model is set, but no attachment is there and the unsuitable
  // target has not been cleared.
  EXPECT_STREQ(penSkin->en_pmoModelObject->GetName().str_String, "Models/Ambient/Bird.mdl");
  EXPECT_EQ(penSkin->en_pmoModelObject->GetAttachmentsCount(), 0);
  EXPECT_EQ(Property<CEntityPointer>(penSkin, BaseID(5)), penDoor);
}

// The member functions the route is made of.
TEST_F(EnvironmentTest, RouteSteps)
{
  CEntity *penDoor = Create("Marker");
  Property<CTString>(penDoor, 0xCA01) = "Door";
  penDoor->Initialize(EVoid());
  // The route runs from pem1 to pem2 to the door. The start of the base looks at its own target,
  // pem1, so the door at the far end goes unnoticed until NextMarker reaches it.
  CEnvironmentMarker *pem2 = EnvMarker(FLOAT3D(10, 0, 0), penDoor);
  CEnvironmentMarker *pem1 = EnvMarker(FLOAT3D(0, 0, 0), pem2);
  CEnvironmentBase *peb = Base(pem1);

  // waits of 2 or 3 whole seconds
  pem1->m_fWaitTime = 2.0f;
  pem1->m_fRandomTime = 1.0f;
  pem1->m_bFixedAnimLength = TRUE;
  // A set keeps one copy of each wait drawn. Comparing the whole set rejects fractions such as
  // 2.5, and 200 draws make it practically certain that both whole values turn up.
  std::set<FLOAT> setWaits;
  for (INDEX i = 0; i < 200; i++) {
    peb->WaitOnMarker();
    setWaits.insert(peb->m_fWaitTime);
  }
  EXPECT_EQ(setWaits, (std::set<FLOAT>{2.0f, 3.0f}));

  // turning: the error over the move frequency, within the rotate speed
  const struct {
    FLOAT fFrequency, fRotate, fHeading, fSpeed;
  } aTurns[] = {{0.5f, 60, 20, 40}, {0.5f, 60, 90, 60}, {0.5f, 60, -20, -40}, {0.5f, 60, 380, 40},
                {0.5f, 60, -350, 20}, {0.02f, 60, 1, 50}, {0.0f, 60, 1, 20}, {-1.0f, 60, 1, 20}};
  for (const auto &c : aTurns) {
    peb->m_fMoveFrequency = c.fFrequency;
    peb->m_fRotateSpeed = c.fRotate;
    FLOAT3D vRotation(0, 0, 0);
    peb->CalcRotation(c.fHeading, vRotation);
    EXPECT_NEAR(vRotation(1), c.fSpeed, 1e-3f) << c.fFrequency << " " << c.fHeading;
  }

  // a marker's speeds replace the base's only when above 0
  peb->m_fMoveSpeed = 2.0f;
  peb->m_fRotateSpeed = 60.0f;
  // The values come from the marker that is the current target, pem1, whose speeds are still -1,
  // so nothing changes. Below just its move speed is set, which shows that the two speeds are
  // judged separately.
  peb->MarkerParameters();
  EXPECT_EQ(peb->m_fMoveSpeed, 2.0f);
  EXPECT_EQ(peb->m_fRotateSpeed, 60.0f);
  pem1->m_fMoveSpeed = 5.0f;
  peb->MarkerParameters();
  EXPECT_EQ(peb->m_fMoveSpeed, 5.0f);
  EXPECT_EQ(peb->m_fRotateSpeed, 60.0f);

  // the destination keeps the marker's height, within its range
  pem2->m_fMarkerRange = 3.0f;
  // Moves the base's target from pem1 to pem2. This has to come before CalcDestination, which
  // works on the current target, so the range that counts is the 3 set on pem2.
  ASSERT_TRUE(peb->NextMarker());
  EXPECT_EQ(peb->m_penTarget, pem2);
  // Repeated because the point within the range may differ from call to call; each one has to keep
  // to the height and the radius. The small margin is for rounding in the length.
  for (INDEX i = 0; i < 20; i++) {
    peb->CalcDestination();
    EXPECT_EQ(peb->m_vDesiredPosition(2), 0.0f);
    EXPECT_LE((peb->m_vDesiredPosition - FLOAT3D(10, 0, 0)).Length(), 3.0f + 1e-4f);
  }
  // the marker after it is no environment marker: warned about, and the route ends
  Console();
  EXPECT_FALSE(peb->NextMarker());
  EXPECT_NE(Console().find("Target 'Door' is not of Environment Marker class!"), std::string::npos);
  EXPECT_EQ(peb->m_penTarget, nullptr);
  // With no target left the call again answers FALSE, so a finished route can be asked again
  // without harm.
  EXPECT_FALSE(peb->NextMarker());
}

// Dormant for 1 to 3 s and until started; then along the route, waiting and turning, until the
// open route ends; a stop halts it, a start goes on.
TEST_F(EnvironmentTest, WalksItsRouteWhileActive)
{
  CEnvironmentMarker *pem3 = EnvMarker(FLOAT3D(20, 0, -20));
  CEnvironmentMarker *pem2 = EnvMarker(FLOAT3D(0, 0, -20), pem3, 1.0f);
  CEnvironmentMarker *pem1 = EnvMarker(FLOAT3D(0, 0, 0), pem2);
  CEnvironmentBase *peb = Base(pem1, FLOAT3D(0, 0, 0), false);
  // Fast enough for the tick limits below: the 20 units to the second marker take about 2.5 s at 8
  // units a second. The speeds are written before Initialize, which is why the base was made
  // unstarted.
  Property<FLOAT>(peb, BaseID(10)) = 8.0f;
  Property<FLOAT>(peb, BaseID(11)) = 360.0f;
  Property<FLOAT>(peb, BaseID(12)) = 0.1f;
  ((CEntity *)peb)->Initialize(EVoid());
  // a start in the first second is lost
  Send(peb, EEnvironmentStart());
  // 80 ticks are 4 s, longer than the longest dormancy of 3 s. The base is then waiting for a
  // start, and the one sent too early must not have moved it.
  Ticks(20 * 4);
  EXPECT_EQ(Position(peb), FLOAT3D(0, 0, 0));
  EXPECT_EQ(peb->m_penTarget, pem1);
  Send(peb, EEnvironmentStart());
  // towards the second marker
  INDEX iTick = 0;
  // A marker counts as reached within 5 units, so the loop ends there. The limit of 200 ticks
  // keeps a base that does not move from hanging the test.
  for (; iTick < 20 * 10 && (Position(peb) - FLOAT3D(0, 0, -20)).Length() > 5.0f; iTick++) {
    Tick();
  }
  EXPECT_LT(iTick, 20 * 10);
  // During its wait the base still points at the marker it stands at; it moves on to the next one
  // after the wait.
  EXPECT_EQ(peb->m_penTarget, pem2);
  // standing at it for its wait
  for (INDEX i = 0; i < 15; i++) {
    Tick();
    EXPECT_EQ(peb->en_vDesiredTranslation, FLOAT3D(0, 0, 0)) << i;
  }
  // then to the last one, where it stays
  Ticks(20 * 8);
  // The last marker has no successor, and the target stays on it. A successor of the wrong class,
  // as in RouteSteps, clears the pointer instead.
  EXPECT_EQ(peb->m_penTarget, pem3);
  EXPECT_LE((Position(peb) - FLOAT3D(20, 0, -20)).Length(), 5.0f + 1.0f);
  EXPECT_EQ(peb->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
  const FLOAT3D vEnd = Position(peb);
  Ticks(20);
  EXPECT_EQ(Position(peb), vEnd);

  // a stop on the way halts it at once
  peb->Teleport(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), FALSE);
  // The route has ended, so the base is put back at its beginning by hand: the position by the
  // teleport, the target by this line.
  Property<CEntityPointer>(peb, BaseID(5)) = pem1;
  Send(peb, EEnvironmentStop());
  // The stop gets a tick of its own, so that the base has taken it before the start arrives and
  // begins the route afresh.
  Tick();
  Send(peb, EEnvironmentStart());
  // Half a second is enough to get going but too short to reach the second marker, so the next
  // stop comes in mid-walk.
  Ticks(10);
  EXPECT_NE(peb->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
  Send(peb, EEnvironmentStop());
  Tick();
  EXPECT_EQ(peb->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
  EXPECT_EQ(peb->en_aDesiredRotation, ANGLE3D(0, 0, 0));
  // What must be 0 at once is the wanted speed; the body gets a second to come to rest before its
  // position is noted. From then on it may not move at all.
  Ticks(20);
  const FLOAT3D vStopped = Position(peb);
  Ticks(20);
  EXPECT_EQ(Position(peb), vStopped);
}

// A closed route whose markers lie within reach of each other, with no waits, goes round a tick
// at a time.
TEST_F(EnvironmentTest, AClosedRouteWithinReachRunsATickAtATime)
{
  CEnvironmentMarker *pem3 = EnvMarker(FLOAT3D(1, 0, 1));
  CEnvironmentMarker *pem2 = EnvMarker(FLOAT3D(1, 0, 0), pem3);
  CEnvironmentMarker *pem1 = EnvMarker(FLOAT3D(0, 0, 0), pem2);
  // The first marker does not exist yet when the last one is made, so the link that closes the
  // ring is added afterwards.
  Property<CEntityPointer>(pem3, 0xCA02) = pem1;
  CEnvironmentBase *peb = Base(pem1);
  // 61 ticks are 3.05 s, just past the longest dormancy, so the start is not lost.
  Ticks(20 * 3 + 1);
  Send(peb, EEnvironmentStart());
  std::set<CEntity *> setSeen;
  // The markers lie at most about 1.4 units apart, inside the reach of 5, so the base has arrived
  // at each as soon as it turns to it. A step has to cost a tick, or the ring would be run through
  // without end inside one tick. 30 ticks leave ample time to see all three targets.
  for (INDEX i = 0; i < 30; i++) {
    Tick();
    setSeen.insert(peb->m_penTarget);
  }
  EXPECT_EQ(setSeen.size(), 3u);
}

// The watcher, made a random 1 to 3 s after the start, watches for the base, checking at the
// base's frequency but at least a tick apart; EEnd goes on to it and removes the base.
TEST_F(EnvironmentTest, TheWatcherAndTheEnd)
{
  // The watcher's wait is the larger of the base's frequency and one tick: 0.07 is kept, while
  // 0.01 is raised to 0.05.
  const struct {
    FLOAT fFrequency, fWait;
  } aCases[] = {{2.0f, 2.0f}, {0.07f, 0.07f}, {0.01f, CTimer::TickQuantum}};
  for (const auto &c : aCases) {
    // Removes the entities of the row before, so that exactly one watcher can be found. The last
    // row's base and watcher stay in the world for the part after the loop.
    m_wo.Clear();
    CEnvironmentBase *peb = (CEnvironmentBase *)Create("EnvironmentBase", CPlacement3D(FLOAT3D(3, 4, 5), ANGLE3D(0, 0, 0)));
    Property<BOOL>(peb, BaseID(13)) = TRUE;
    Property<FLOAT>(peb, BaseID(7)) = c.fFrequency;
    Property<FLOAT>(peb, BaseID(3)) = 42.0f;
    ((CEntity *)peb)->Initialize(EVoid());
    // 19 ticks are 0.95 s, just short of the shortest delay of 1 s. With the 42 ticks that follow
    // it is 3.05 s, just past the longest delay of 3 s.
    Ticks(19);
    EXPECT_TRUE(OfClass("Watch Players").empty());
    Ticks(20 * 2 + 2);
    const std::vector<CEntity *> apenWatchers = OfClass("Watch Players");
    ASSERT_EQ(apenWatchers.size(), 1u);
    CEntity *penWatcher = apenWatchers[0];
    // Base and watcher point at each other: the base needs the watcher to pass its end on, the
    // watcher needs the base as its owner.
    EXPECT_EQ(Property<CEntityPointer>(peb, BaseID(6)), penWatcher);
    EXPECT_EQ(penWatcher->GetPlacement().pl_vPosition, FLOAT3D(3, 4, 5));
    EXPECT_EQ(Property<CEntityPointer>(penWatcher, 0x2BE01), peb);
    EXPECT_EQ(Property<FLOAT>(penWatcher, 0x2BE02), c.fWait);
    EXPECT_EQ(Property<FLOAT>(penWatcher, 0x2BE03), 42.0f);
    EXPECT_FALSE(Property<BOOL>(penWatcher, 0x2BE04));
    EXPECT_EQ(Property<INDEX>(penWatcher, 0x2BE05), 6);
    EXPECT_EQ(Property<INDEX>(penWatcher, 0x2BE06), 7);
    EXPECT_STREQ(peb->m_strDescription.str_String, "Environment base");
  }
  // the end goes on to whatever watches
  CEnvironmentBase *peb = (CEnvironmentBase *)OfClass("Environment Base")[0];
  CProbe *penProbe = Probe();
  // Swaps the watcher for a probe, which counts the events it gets. The real watcher is then no
  // longer linked to the base, gets nothing from it and is still there at the end.
  Property<CEntityPointer>(peb, BaseID(6)) = penProbe;
  Send(peb, EEnd());
  Ticks(2);
  EXPECT_EQ(penProbe->Count(EVENTCODE_EEnd), 1);
  EXPECT_TRUE(OfClass("Environment Base").empty());
  EXPECT_EQ(OfClass("Watch Players").size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Navigation markers

class NavigationTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteEditorModel("Models\\Editor\\NavigationMarker.mdl");
    WriteTexture("Models\\Editor\\NavigationMarker.tex");
  }
  // The marker is left uninitialised, since its start is what checks and completes the links: a
  // test sets the targets first.
  CNavigationMarker *Nav(const char *strName)
  {
    CEntity *pen = Create("NavigationMarker");
    Property<CTString>(pen, NavID(1)) = strName;
    return (CNavigationMarker *)pen;
  }
  // Returns a reference into the entity, so the tests use it both to read and to set a link; i
  // runs from 0 to 5.
  CEntityPointer &Target(CEntity *pen, INDEX i)
  {
    return Property<CEntityPointer>(pen, NavID(100 + i));
  }
  std::vector<CEntity *> Targets(CEntity *pen)
  {
    std::vector<CEntity *> apen;
    for (INDEX i = 0; i < 6; i++) {
      apen.push_back(Target(pen, i));
    }
    return apen;
  }
};

TEST_F(NavigationTest, PropertiesComponentsAndAnswers)
{
  CNavigationMarker *pen = Nav("Node");
  std::vector<PropertyRow> aRows = {{1, P::EPT_STRING, "Name", 'N'}, {2, P::EPT_RANGE, "Marker Range", 'M'}};
  for (INDEX i = 0; i < 6; i++) {
    // Only the first target has a shortcut key. The cast keeps both arms of the choice a char;
    // with a plain 0 the result would be an int.
    aRows.push_back({100 + i, P::EPT_ENTITYPTR, "Target " + std::to_string(i), i == 0 ? 'T' : (char)0});
    EXPECT_EQ(PropertyForID(pen, NavID(100 + i))->ep_colColor, 0x00007FFFu) << i;
  }
  ExpectPropertyTable(pen, aRows);
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 704);
  EXPECT_STREQ(dec.dec_strName, "NavigationMarker");
  EXPECT_EQ(dec.dec_pdecBase, &CEntity_DLLClass);
  ASSERT_EQ(dec.dec_ctComponents, 2);
  EXPECT_STREQ(dec.dec_aecComponents[0].ec_fnmComponent.str_String, "Models/Editor/NavigationMarker.mdl");
  EXPECT_STREQ(dec.dec_aecComponents[1].ec_fnmComponent.str_String, "Models/Editor/NavigationMarker.tex");

  CNavigationMarker *penOther = Nav("Other");
  // The target is set before the start, where it is checked, and being of the right class it
  // survives.
  Target(pen, 0) = penOther;
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(0.25f, 0.25f, 0.25f));
  EXPECT_STREQ(pen->GetName().str_String, "Node");
  EXPECT_STREQ(pen->GetDescription().str_String, "Node");
  EXPECT_EQ(pen->GetTarget(), penOther);
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_TRUE(pen->IsMarker());
  ExpectRoute(pen, "Target 0", "Classes/NavigationMarker.ecl");
  const EntityInfo *pei = (const EntityInfo *)pen->GetEntityInfo();
  ASSERT_NE(pei, nullptr);
  EXPECT_EQ(pei->Eeibt, EIBT_ROCK);
  EXPECT_EQ(pei->fMass, 10.0f);
  // Both centres lie one unit above the marker's position, so a ray cast from or to the marker
  // runs through that point.
  EXPECT_EQ(pei->vSourceCenter, FLOAT3D(0, 1, 0));
  EXPECT_EQ(pei->vTargetCenter, FLOAT3D(0, 1, 0));
  // links by index, none outside 0 .. 5
  EXPECT_EQ(pen->GetLink(0), penOther);
  EXPECT_EQ(pen->Target(0), penOther);
  // The address is that of the link inside the entity, so what is written through it changes the
  // marker itself.
  EXPECT_EQ(pen->TargetPointer(0), &Target(pen, 0));
  EXPECT_EQ(pen->TargetPointer(5), &Target(pen, 5));
  // -1 and 6 are the first indices outside on either side: they have to give NULL and not the
  // memory next to the links.
  for (INDEX i : {-1, 6, 9}) {
    EXPECT_EQ(pen->GetLink(i), nullptr) << i;
  }
  // an entity of another class that a file put there after the start is no link
  Target(pen, 1) = Probe();
  EXPECT_EQ(pen->GetLink(1), nullptr);
}

// Every link is made two-way at the start, where the other marker has room for it.
TEST_F(NavigationTest, LinksAreMadeBothWays)
{
  const struct {
    const char *strCase;
    bool bBackLink;     // B links to A first
    bool bFull;         // B's six targets are taken by others
    bool bOtherClass;   // A's target is no navigation marker
  } aCases[] = {
    {"A to B only", false, false, false},
    {"mutual", true, false, false},
    {"B full", false, true, false},
    {"another class", false, false, true},
  };
  // a marker made first holds the class's model, so the cases' markers print only what they do
  Nav("Warm")->Initialize(EVoid());
  Console();
  for (const auto &c : aCases) {
    CNavigationMarker *penA = Nav("A");
    CNavigationMarker *penB = Nav("B");
    // Serves twice: it sets the links B has before the start and, with the back link added further
    // down, is what B must have afterwards.
    std::vector<CEntity *> apenB(6, nullptr);
    if (c.bBackLink) {
      apenB[0] = penA;
    }
    if (c.bFull) {
      for (INDEX i = 0; i < 6; i++) {
        // These markers are not initialised, so they ask for no links themselves; they just take
        // up all of B's room.
        apenB[i] = Nav("Other");
      }
    }
    for (INDEX i = 0; i < 6; i++) {
      Target(penB, i) = apenB[i];
    }
    CEntity *penTarget = c.bOtherClass ? (CEntity *)Probe() : (CEntity *)penB;
    // Slot 2 and not 0: A's link must stay in its own slot, while the back link goes to B's first
    // free one, which is slot 0.
    Target(penA, 2) = penTarget;
    Console();
    // A starts first, so its start writes the back link into B. When B starts, it finds the link
    // already mutual and must not add a second one.
    penA->Initialize(EVoid());
    penB->Initialize(EVoid());
    EXPECT_EQ(Console(), "") << c.strCase;
    std::vector<CEntity *> apenA(6, nullptr);
    // A full B leaves the link one-way: A keeps it, and nothing is printed. A target of another
    // class is taken out of A just as silently.
    apenA[2] = c.bOtherClass ? nullptr : penB;
    if (!c.bOtherClass && !c.bFull && !c.bBackLink) {
      apenB[0] = penA;
    }
    EXPECT_EQ(Targets(penA), apenA) << c.strCase;
    EXPECT_EQ(Targets(penB), apenB) << c.strCase;
  }
}

// The search node: one until the search deletes it, and none after reading.
TEST_F(NavigationTest, ThePathNode)
{
  CNavigationMarker *pen = Nav("A");
  pen->Initialize(EVoid());
  CPathNode *ppn = pen->GetPathNode();
  ASSERT_NE(ppn, nullptr);
  EXPECT_EQ(ppn->pn_pnmMarker, pen);
  // The node is made on the first request and handed out again on later ones, so a search that
  // meets a marker twice works on the same node.
  EXPECT_EQ(pen->GetPathNode(), ppn);
  // Whoever asked for the node deletes it. Deleting it also clears the marker's pointer, or the
  // next request would return freed memory.
  delete ppn;
  EXPECT_EQ(pen->m_ppnNode, nullptr);
  // Makes a new node, so that the marker has one while it is written; otherwise the check after
  // reading would prove nothing.
  pen->GetPathNode();

  // not saved: a marker read back, as a loaded one is made, has none
  CTMemoryStream strm;
  pen->Write_t(&strm);
  strm.SetPos_t(0);
  CNavigationMarker *penRead = Nav("A2");
  penRead->Read_t(&strm);
  EXPECT_EQ(penRead->m_ppnNode, nullptr);
  // Gives back the node made before writing and deletes it, as the marker's user has to.
  delete pen->GetPathNode();
}

// R1: a played level with a bird on a route of three markers and its own watcher. Told to
// start, it walks from the first marker to the second, where it takes the marker's move speed,
// and on; the end removes it and leaves its watcher.
TEST(EnvironmentLevelTest, ABirdWalksItsRouteAndEnds)
{
  StartGame();
  ScriptedHost host;
  // The scripted game runs in a directory of its own, so the files of the classes used have to be
  // copied there first.
  for (const char *strFile : {"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex", "Models/Editor/EnvironmentMarker.mdl",
                              "Models/Editor/EnvironmentMarker.tex", "Models/Editor/WatchPlayers.mdl",
                              "Models/Editor/WatchPlayers.tex"}) {
    ASSERT_TRUE(CopyGameData(strFile, host.Dir())) << strFile;
  }
  // The markers are listed from the last to the first, so that each name after an @ belongs to an
  // entity already defined above it.
  const std::string strLevel =
      "entity EnvironmentMarker as m3 at 10 0 -10 0 0 0 \"Name\"=M3 \"Marker range\"=0\n"
      "entity EnvironmentMarker as m2 at 0 0 -10 0 0 0 \"Name\"=M2 \"Target\"=@m3 \"Marker range\"=0 \"Move speed\"=5\n"
      "entity EnvironmentMarker as m1 at 0 0 0 0 0 0 \"Name\"=M1 \"Target\"=@m2 \"Marker range\"=0\n"
      "entity EnvironmentBase at 0 0 0 0 0 0 \"Name\"=Bird \"Target\"=@m1 \"Move speed\"=8 \"Rotate speed\"=360 "
      "\"Move frequency\"=0.1 \"Use watcher\"=1\n";
  // Ticks are 0.05 s apart, so a window such as 3.48 to 3.52 catches the single tick at 3.5
  // without an exact comparison of floats. The start at 3.5 and the look for the watcher at 3.2
  // both come after the longest delay of 3 s.
  const std::string strScript =
      "if (cmd_tmTick >= 3.48 && cmd_tmTick < 3.52) { ZV_SendEvent(\"Bird\", \"EEnvironmentStart\"); }\n"
      "if (cmd_tmTick < 8.0) { ZV_Log(\"Bird\", 0x3840A); }\n"
      "if (cmd_tmTick >= 3.18 && cmd_tmTick < 3.22) {\n"
      "  ZV_Expect(ZV_CountAlive(\"Watch Players\") == 1, \"the bird's watcher\");\n"
      "}\n"
      "if (cmd_tmTick >= 7.98 && cmd_tmTick < 8.02) { ZV_SendEvent(\"Bird\", \"EEnd\"); }\n"
      "if (cmd_tmTick >= 8.5) {\n"
      "  ZV_Expect(ZV_CountAlive(\"Environment Base\") == 0, \"the bird is gone\");\n"
      "  ZV_Expect(ZV_CountAlive(\"Watch Players\") == 1, \"its watcher stays\");\n"
      "  ZV_Expect(ZV_CountAlive(\"Environment Marker\") == 3, \"three markers\");\n"
      "  ZV_Quit(0);\n"
      "}";
  const ScriptRun run = host.Run(strLevel, strScript);
  ASSERT_EQ(run.iExit, 0) << run.strOut;
  // The script makes four checks. Asking for all four also fails the test if one of their windows
  // was missed and the check did not run.
  EXPECT_NE(run.strOut.find("4 passed, 0 failed"), std::string::npos) << run.strOut;
  // the move speed, tick by tick: the bird's own until it reaches the second marker
  std::vector<std::pair<FLOAT, FLOAT>> aSpeeds;
  std::istringstream strm(run.strOut);
  std::string strLine;
  while (std::getline(strm, strLine)) {
    FLOAT tm, f;
    // Keeps the lines in the form the script's log prints for the bird; lines that do not yield
    // both numbers are skipped.
    if (sscanf(strLine.c_str(), "ZV t=%f Bird 0x3840A=%f", &tm, &f) == 2) {
      aSpeeds.push_back({tm, f});
    }
  }
  // Without this an empty log would pass, since the loop below would have nothing to compare.
  ASSERT_FALSE(aSpeeds.empty()) << run.strOut;
  FLOAT tmChanged = -1.0f;
  // The speed may change once: 8 up to the first 5, and 5 from then on. A return to 8 fails, so
  // the marker's speed has to last beyond the marker.
  for (const auto &ts : aSpeeds) {
    if (ts.second == 5.0f && tmChanged < 0.0f) {
      tmChanged = ts.first;
    }
    EXPECT_TRUE(ts.second == (tmChanged < 0.0f ? 8.0f : 5.0f)) << ts.first << " " << ts.second;
  }
  // 10 units at 8 a second, less the last 5, after the start
  EXPECT_GT(tmChanged, 3.5f + 0.5f);
  EXPECT_LT(tmChanged, 3.5f + 4.0f);
}

// R1: a level whose base names a skin that is not there does not build: the world maker, which
// starts the base, prints the loader's error and writes no world, so no game meets it.
TEST(EnvironmentLevelTest, ASkinThatIsNotThereFailsTheBuild)
{
  ScriptedHost host;
  for (const char *strFile : {"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex"}) {
    ASSERT_TRUE(CopyGameData(strFile, host.Dir())) << strFile;
  }
  // The script would quit with 0 at once if the game ran, so an exit code of 1 shows that the
  // failure came before it.
  const ScriptRun run =
      host.Run("entity EnvironmentBase at 0 0 0 0 0 0 \"Name\"=Bird \"Texture\"=Models/Ambient/Missing.tex\n",
               "ZV_Quit(0);");
  EXPECT_EQ(run.iExit, 1) << run.strOut;
  EXPECT_NE(run.strOut.find("Missing.tex"), std::string::npos) << run.strOut;
  // A failed build must not leave a level file behind, which a later run could load.
  EXPECT_EQ(access((host.Dir() + "Levels/Rig.wld").c_str(), F_OK), -1);
}

}  // namespace

}  // namespace environmenttests
