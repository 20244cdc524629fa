// The lightning: its tables, its set-up, its strikes with their thunder and flash, the triggers
// it takes and ignores (R2), and the bolt it draws (R3).

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"
#include "../Support/ParticleRecorder.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Felmor/Effects/Lightning.h>
#include <Felmor/Effects/Particles/Particles.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>

using namespace felmortest;

namespace {

ULONG ID(INDEX n)
{
  return (607UL << 8) + n;
}

const ULONG WSC_LIGHTNING_START = 0x25D03, WSC_LIGHTNING_POWER = 0x25D04;

class LightningTest : public GameTest {
protected:
  CEntity *m_penController = nullptr;

  void SetUp(void) override
  {
    GameTest::SetUp();
    static bool bLaidOut = false;
    if (!bLaidOut) {
      for (const char *strFile : {"Models/Editor/Teleport.mdl", "Models/Editor/BoundingBox.tex", "Sounds/Environment/Thunders",
                                  "Textures/Effects/Flares", "Models/Editor/LightSource.mdl",
                                  "Models/Editor/PointLight.tex"}) {
        ASSERT_TRUE(CopyGameData(strFile, InstallDir())) << "the data generator made no " << strFile;
      }
      bLaidOut = true;
    }
    m_penController = StartController();
  }
  CEntity *Marker(const FLOAT3D &vPos, const char *strName = "Marker")
  {
    CEntity *pen = Create("Marker", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    Property<CTString>(pen, 0xCA01) = strName;
    pen->Initialize(EVoid());
    return pen;
  }
  // A lightning 10 m above the origin, started and past its first wait.
  CEntity *Lightning(CEntity *penTarget, FLOAT tmSoundDelay = 0.0f, CEntity *penLight = NULL, FLOAT fPower = 1.0f)
  {
    CEntity *pen = Create("Lightning", CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(0, 0, 0)));
    Property<CEntityPointer>(pen, ID(1)) = penTarget;
    Property<FLOAT>(pen, ID(11)) = tmSoundDelay;
    Property<CEntityPointer>(pen, ID(7)) = penLight;
    Property<FLOAT>(pen, ID(10)) = fPower;
    pen->Initialize(EVoid());
    Ticks(2);
    return pen;
  }
  FLOAT Now(void)
  {
    return TickTime(m_ctTicks);
  }
  FLOAT Struck(CEntity *pen)
  {
    return Property<FLOAT>(pen, ID(4));
  }
  CSoundObject &Thunder(CEntity *pen)
  {
    return Property<CSoundObject>(pen, ID(5));
  }
  // The thunder that plays, by its file's name; "" for none.
  std::string Playing(CEntity *pen)
  {
    CSoundObject &so = Thunder(pen);
    if (!so.IsPlaying() || so.so_psdData == NULL) {
      return "";
    }
    const std::string strName = so.so_psdData->GetName().str_String;
    return strName.substr(strName.rfind('/') + 1);
  }
  // Ticks until the lightning has struck or ct ticks have passed; the time of the strike, or -1.
  FLOAT TicksToStrike(CEntity *pen, INDEX ct)
  {
    const FLOAT tmBefore = Struck(pen);
    for (INDEX i = 0; i < ct; i++) {
      Tick();
      if (Struck(pen) != tmBefore) {
        return Struck(pen);
      }
    }
    return -1.0f;
  }
};

TEST_F(LightningTest, PropertiesAndComponentsAreTheTables)
{
  CEntity *pen = Create("Lightning");
  typedef CEntityProperty P;
  ExpectPropertyTable(pen, {
    {1, P::EPT_ENTITYPTR, "Target", 'T'}, {2, P::EPT_ENTITYPTR, "", 0}, {3, P::EPT_STRING, "Name", 'N'},
    {4, P::EPT_FLOAT, "", 0}, {5, P::EPT_SOUNDOBJECT, "", 0}, {6, P::EPT_BOOL, "Background", 'B'},
    {7, P::EPT_ENTITYPTR, "Light", 'L'}, {8, P::EPT_ANIMATION, "Light Animation", 'A'}, {9, P::EPT_INDEX, "", 0},
    {10, P::EPT_FLOAT, "Lightning power", 'P'}, {11, P::EPT_FLOAT, "Sound delay", 'D'},
  });
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(PropertyForID(pen, ID(1))->ep_colColor, 0x0000FFFFu);
  EXPECT_EQ(PropertyForID(pen, ID(7))->ep_colColor, 0x00FFFFFFu);
  EXPECT_STREQ(Property<CTString>(pen, ID(3)).str_String, "Lightning");
  EXPECT_EQ(Struck(pen), -1.0f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(10)), 1.0f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(11)), 0.0f);
  EXPECT_EQ(Thunder(pen).so_penEntity, pen);
  EXPECT_EQ(dec.dec_iID, 607);
  EXPECT_STREQ(dec.dec_strName, "Lightning");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Lightning.tbn");
  EXPECT_EQ(dec.dec_pdecBase, &CMovableModelEntity_DLLClass);
  EXPECT_EQ(STATE_CLightning_LightningStike, 0x25F0000);
  const char *astrComponents[] = {"Models/Editor/Teleport.mdl", "Models/Editor/BoundingBox.tex",
                                  "Sounds/Environment/Thunders/Thunder1.wav", "Sounds/Environment/Thunders/Thunder2.wav",
                                  "Sounds/Environment/Thunders/Thunder3.wav"};
  ASSERT_EQ(dec.dec_ctComponents, 5);
  for (INDEX i = 0; i < 5; i++) {
    EXPECT_STREQ(dec.dec_aecComponents[i].ec_fnmComponent.str_String, astrComponents[i]);
  }
  EXPECT_TRUE(pen->IsTargetable());
}

// Main aims the editor model at the marker, spanning the gap, and keeps the power in 0 .. 1.
TEST_F(LightningTest, AimsAtItsMarker)
{
  const struct {
    FLOAT fPower, fPowerAfter;
  } aCases[] = {{3.0f, 1.0f}, {-1.0f, 0.0f}, {0.4f, 0.4f}};
  for (const auto &c : aCases) {
    CEntity *pen = Lightning(Marker(FLOAT3D(0, 0, 0)), 0.0f, NULL, c.fPower);
    EXPECT_EQ(Property<FLOAT>(pen, ID(10)), c.fPowerAfter) << c.fPower;
    EXPECT_EQ(Property<CEntityPointer>(pen, ID(2)), m_penController);
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(1, 1, -10));
    // its -z axis looks down at the marker; the position stays
    const FLOATmatrix3D &m = pen->GetRotationMatrix();
    EXPECT_NEAR(m(2, 3), 1.0f, 1e-4f);
    EXPECT_EQ(pen->GetPlacement().pl_vPosition, FLOAT3D(0, 10, 0));
  }
  // at its marker's place it has no direction to turn to: it keeps its angles
  CEntity *pen = Lightning(Marker(FLOAT3D(0, 10, 0)));
  EXPECT_EQ(pen->GetPlacement().pl_aOrientation, ANGLE3D(0, 0, 0));
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(1, 1, 0));
}

// Without a controller of its class or a marker to strike, a trigger does nothing.
TEST_F(LightningTest, InertWithoutControllerOrMarker)
{
  const struct {
    const char *strCase;
    bool bViewer, bControllerOfItsClass, bTarget, bMarker;
  } aCases[] = {
    {"no viewer", false, true, true, true},
    {"a controller of another class", true, false, true, true},
    {"no target", true, true, false, true},
    {"a target of another class", true, true, true, false},
  };
  for (const auto &c : aCases) {
    m_wo.Clear();
    m_penController = StartController();
    if (!c.bViewer) {
      m_wo.SetBackgroundViewer(NULL);
    }
    if (!c.bControllerOfItsClass) {
      CEntity *penViewer = m_wo.GetBackgroundViewer();
      Property<CEntityPointer>(penViewer, 0xD302) = Probe();
    }
    CEntity *penTarget = NULL;
    if (c.bTarget) {
      penTarget = c.bMarker ? Marker(FLOAT3D(0, 0, 0)) : Create("BackgroundViewer");
      Property<CTString>(penTarget, 0xCA01) = "Sky";
    }
    Console();
    CEntity *pen = Lightning(penTarget);
    const std::string strConsole = Console();
    EXPECT_EQ(strConsole.find("Target 'Sky' is not of Marker class!") != std::string::npos, !c.bMarker)
        << c.strCase << ": " << strConsole;
    Send(pen, ETrigger());
    Ticks(40);
    EXPECT_EQ(Struck(pen), -1.0f) << c.strCase;
    EXPECT_EQ(Property<FLOAT>(m_penController, WSC_LIGHTNING_START), -1.0f) << c.strCase;
  }
}

// Without a sound delay the thunder (2 or 3 at random) starts with the trigger, and so does the
// strike: the controller flashes with the lightning's power and the light gets its animation.
TEST_F(LightningTest, StrikesWithTheThunder)
{
  CProbe *penLight = Probe();
  CEntity *pen = Lightning(Marker(FLOAT3D(0, 0, 0)), 0.0f, penLight, 0.4f);
  Property<INDEX>(pen, ID(8)) = 3;
  std::set<std::string> setThunders;
  for (INDEX i = 0; i < 8; i++) {
    Send(pen, ETrigger());
    Tick();
    EXPECT_EQ(Struck(pen), Now());
    EXPECT_EQ(Property<FLOAT>(m_penController, WSC_LIGHTNING_START), Now());
    EXPECT_EQ(Property<FLOAT>(m_penController, WSC_LIGHTNING_POWER), 0.4f);
    const std::string strThunder = Playing(pen);
    setThunders.insert(strThunder);
    EXPECT_EQ(Property<INDEX>(pen, ID(9)), strThunder == "Thunder2.wav" ? 1 : 2) << strThunder;
    CSoundObject &so = Thunder(pen);
    EXPECT_FLOAT_EQ(so.so_spNew.sp_fLeftVolume, 0.375f * 0.4f);
    EXPECT_FLOAT_EQ(so.so_spNew.sp_fRightVolume, 0.375f * 0.4f);
    EXPECT_GE(so.so_spNew.sp_fPitchShift, 0.9f);
    EXPECT_LE(so.so_spNew.sp_fPitchShift, 1.2f);
    Ticks(5);
  }
  EXPECT_EQ(setThunders, std::set<std::string>({"Thunder2.wav", "Thunder3.wav"}));
  // the light's animation once, the other fields as an EChangeAnim has them
  ASSERT_EQ(penLight->Count(EVENTCODE_EChangeAnim), 8);
  const EChangeAnim *peChange = penLight->Last<EChangeAnim>(EVENTCODE_EChangeAnim);
  EXPECT_EQ(peChange->iDiffuseLightAnim, 3);
  EXPECT_FALSE(peChange->bDiffuseLightLoop);
  EXPECT_EQ(peChange->iAmbientLightAnim, 0);
  EXPECT_EQ(peChange->colDiffuseLight, 0xFFFFFFFFu);
  EXPECT_EQ(peChange->colAmbientLight, 0xFFFFFFFFu);
}

// A saved game may name an entity of another class as the controller the lightning found: it
// strikes, thunders and tells its light, and leaves that entity alone.
TEST_F(LightningTest, AControllerOfAnotherClassIsLeftAlone)
{
  CProbe *penLight = Probe();
  CEntity *penMarker = Marker(FLOAT3D(0, 0, 0));
  CEntity *pen = Lightning(penMarker, 0.0f, penLight);
  Property<CEntityPointer>(pen, ID(2)) = penMarker;
  ReadBack(pen);
  const FLOAT tmControllerBefore = Property<FLOAT>(m_penController, WSC_LIGHTNING_START);
  Send(pen, ETrigger());
  Tick();
  EXPECT_EQ(Struck(pen), Now());
  EXPECT_NE(Playing(pen), "");
  EXPECT_EQ(penLight->Count(EVENTCODE_EChangeAnim), 1);
  EXPECT_EQ(Property<FLOAT>(m_penController, WSC_LIGHTNING_START), tmControllerBefore);
}

// A saved game may hold any thunder row while the strike waits for its flash: one outside the
// three is taken as the first, told once, and the strike and its thunder follow.
TEST_F(LightningTest, AThunderRowOutOfRangeIsTakenAsTheFirst)
{
  for (INDEX iRow : {3, -1, 0x40000001}) {
    SCOPED_TRACE(iRow);
    CEntity *pen = Lightning(Marker(FLOAT3D(0, 0, 0)), 1.0f);
    Send(pen, ETrigger());
    Tick();
    const FLOAT tmTrigger = Now();
    ASSERT_EQ(Property<INDEX>(pen, ID(9)), 0);
    Property<INDEX>(pen, ID(9)) = iRow;
    ReadBack(pen);
    Console();
    EXPECT_NEAR(TicksToStrike(pen, 40), tmTrigger + 0.6f, 0.001f);
    Ticks(20);
    EXPECT_EQ(Playing(pen), "Thunder1.wav");
    EXPECT_EQ(Console(), "Lightning: thunder " + std::to_string(iRow) + " is out of range, 0 is taken\n");
    EXPECT_EQ(Property<INDEX>(pen, ID(9)), 0);
    pen->Destroy();
  }
}

// With a sound delay the strike comes 0.6 s after the trigger, and Thunder1 the delay after it.
TEST_F(LightningTest, ThundersAfterTheSoundDelay)
{
  CEntity *pen = Lightning(Marker(FLOAT3D(0, 0, 0)), 1.0f);
  Send(pen, ETrigger());
  Tick();
  const FLOAT tmTrigger = Now();
  EXPECT_EQ(Playing(pen), "");
  EXPECT_EQ(Property<INDEX>(pen, ID(9)), 0);
  EXPECT_NEAR(TicksToStrike(pen, 40), tmTrigger + 0.6f, 0.001f);
  for (INDEX i = 0; i < 20; i++) {
    EXPECT_EQ(Playing(pen), "") << Now();
    Tick();
  }
  EXPECT_NEAR(Now(), tmTrigger + 1.6f, 0.001f);
  EXPECT_EQ(Playing(pen), "Thunder1.wav");
}

// Triggers while a strike runs: those before the strike and during the sound delay start it
// anew; those during the rest of the thunder are ignored. The thunders here last 2 s.
class LightningRetriggerTest : public LightningTest {
protected:
  void SetUp(void) override
  {
    Unload();
    LightningTest::SetUp();
    for (const char *strThunder : {"Thunder1", "Thunder2", "Thunder3"}) {
      const std::string strCommand = "sox -n -r 22050 -b 16 -c 1 '" + InstallDir() + "Sounds/Environment/Thunders/" +
                                     strThunder + ".wav' synth 2 sine 110 2>&1";
      ASSERT_EQ(system(strCommand.c_str()), 0) << strCommand;
    }
  }
  void TearDown(void) override
  {
    LightningTest::TearDown();
    ASSERT_TRUE(CopyGameData("Sounds/Environment/Thunders", InstallDir()));
    Unload();
  }
  // the lightning class and its sounds out of the stocks
  void Unload(void)
  {
    m_wo.Clear();
    _pEntityClassStock->FreeUnused();
    _pSoundStock->FreeUnused();
  }
};

TEST_F(LightningRetriggerTest, TriggersRestartOrAreIgnored)
{
  const struct {
    const char *strCase;
    FLOAT tmSoundDelay;
    FLOAT tmRetrigger;   // after the first trigger was taken
    FLOAT tmStrike;      // the strike after the retrigger, from the first trigger; -1 none
  } aCases[] = {
    {"before the strike", 1.0f, 0.3f, 0.3f + 0.6f},
    {"in the sound delay", 1.0f, 1.0f, 1.0f + 0.6f},
    {"in the thunder", 1.0f, 2.0f, -1},
    // Thunder1 starts at 1.6 s and plays 1.4 s past its strike delay
    {"after the thunder", 1.0f, 3.1f, 3.1f + 0.6f},
    {"no delay: in the thunder", 0.0f, 1.0f, -1},
    {"no delay: after the thunder", 0.0f, 2.05f, 2.05f},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Lightning(Marker(FLOAT3D(0, 0, 0)), c.tmSoundDelay);
    Send(pen, ETrigger());
    Tick();
    const FLOAT tmFirst = Now();
    while (Now() < tmFirst + c.tmRetrigger - 0.001f) {
      Tick();
    }
    const FLOAT tmBefore = Struck(pen);
    Send(pen, ETrigger());
    FLOAT tmStrike = -1.0f;
    for (INDEX i = 0; i < 40; i++) {
      Tick();
      if (Struck(pen) != tmBefore) {
        tmStrike = Struck(pen);
        break;
      }
    }
    if (c.tmStrike < 0.0f) {
      EXPECT_EQ(tmStrike, -1.0f) << c.strCase;
    } else {
      // the retrigger is taken a tick after it is sent
      EXPECT_NEAR(tmStrike - tmFirst, c.tmStrike + CTimer::TickQuantum, 0.001f) << c.strCase;
    }
    pen->Destroy();
    Ticks(2);
  }
}

// A thunder shorter than its strike delay ends the strike at the next tick: struck at 0.6 s,
// Thunder1 (0.15 s) at 1.6 s, the strike over at 1.65 s, after the tick's events.
TEST_F(LightningTest, AShortThunderEndsTheStrikeAtTheNextTick)
{
  const struct {
    FLOAT tmRetrigger;   // sent after the tick of this time
    FLOAT tmStrike;      // -1 none
  } aCases[] = {{1.6f, -1.0f}, {1.65f, 1.7f + 0.6f}};
  for (const auto &c : aCases) {
    CEntity *pen = Lightning(Marker(FLOAT3D(0, 0, 0)), 1.0f);
    Send(pen, ETrigger());
    Tick();
    const FLOAT tmTrigger = Now();
    while (Now() < tmTrigger + c.tmRetrigger - 0.001f) {
      Tick();
    }
    Send(pen, ETrigger());
    const FLOAT tmStrike = TicksToStrike(pen, 40);
    EXPECT_NEAR(tmStrike < 0.0f ? -1.0f : tmStrike - tmTrigger, c.tmStrike, 0.001f) << c.tmRetrigger;
    pen->Destroy();
  }
}

// The editor asks for the light's animations: a light gives them, any other class is warned about.
TEST_F(LightningTest, ListsTheAnimationsOfItsLight)
{
  CAnimData ad;
  ad.CreateAnimations(2, "Light", 0, 0.1f);
  ad.Save_t(CTString("Animations/LightningTest.ani"));
  CEntity *penLight = Create("Light");
  Property<CTFileName>(penLight, 0xC814) = CTString("Animations/LightningTest.ani");
  penLight->Initialize(EVoid());
  CEntity *pen = Create("Lightning");
  const SLONG slAnimation = PropertyForID(pen, ID(8))->ep_slOffset;
  EXPECT_EQ(pen->GetAnimData(slAnimation), nullptr);
  Property<CEntityPointer>(pen, ID(7)) = penLight;
  ASSERT_NE(pen->GetAnimData(slAnimation), nullptr);
  EXPECT_EQ(pen->GetAnimData(slAnimation), Property<CAnimObject>(penLight, 0xC816).GetData());
  EXPECT_EQ(pen->GetAnimData(PropertyForID(pen, ID(10))->ep_slOffset), nullptr);
  Property<CEntityPointer>(pen, ID(7)) = Marker(FLOAT3D(0, 0, 0), "Lamp");
  Console();
  EXPECT_EQ(pen->GetAnimData(slAnimation), nullptr);
  EXPECT_NE(Console().find("Target 'Lamp' is not of light class!"), std::string::npos);
}

// R3: the bolt's lines, by width (2 for the bolt, 2/3 for its branches, 2/9 for theirs) and alpha.
struct Line {
  FLOAT fWidth;
  UBYTE ubAlpha;
};

std::vector<Line> Lines(const ParticleRecorder &rec)
{
  std::vector<Line> aLines;
  for (const ParticleBatch &bat : rec.Batches()) {
    EXPECT_EQ(bat.pto, &_toLightning);
    EXPECT_EQ(bat.pbt, PBT_ADDITIVE_ALPHA);
    EXPECT_EQ(bat.strTexturePart, "512 512 0 0");
    EXPECT_TRUE(bat.bFlushed);
    for (const std::string &str : bat.astrParticles) {
      FLOAT fWidth;
      unsigned uColor;
      const size_t iWidth = str.rfind(") ") + 2;
      EXPECT_EQ(str.rfind("line ", 0), 0u) << str;
      EXPECT_EQ(sscanf(str.c_str() + iWidth, "%f 0x%X", &fWidth, &uColor), 2) << str;
      EXPECT_EQ(uColor & 0xFFFFFF00, 0xFFFFFF00u) << str;
      aLines.push_back({fWidth, (UBYTE)uColor});
    }
  }
  return aLines;
}

INDEX CountOfWidth(const std::vector<Line> &aLines, FLOAT fWidth)
{
  return (INDEX)std::count_if(aLines.begin(), aLines.end(), [&](const Line &l) { return std::fabs(l.fWidth - fWidth) < 1e-4f; });
}

TEST_F(LightningTest, DrawsABoltThatFades)
{
  CEntity *pen = Lightning(Marker(FLOAT3D(0, 0, 0)));
  Property<FLOAT>(pen, ID(4)) = 1.0f;
  const struct {
    FLOAT tmPassed;   // since the strike
    bool bDrawn;
    UBYTE ubAlpha;    // of the bolt's lines
  } aCases[] = {
    {-0.1f, false, 0}, {0.0f, false, 0},  {0.1f, true, 255}, {0.15f, true, 255}, {0.3f, true, 127},
    {0.4f, true, 0},   {1.0f, true, 0},   {1.45f, true, 0},  {1.5f, false, 0},   {2.0f, false, 0},
  };
  for (const auto &c : aCases) {
    ParticleRecorder rec;
    rec.SetView(1.0f, pen, 1, 1.0f + c.tmPassed, 0.0f);
    pen->RenderParticles();
    const std::vector<Line> aLines = Lines(rec);
    EXPECT_EQ(!rec.Batches().empty(), c.bDrawn) << c.tmPassed;
    if (!c.bDrawn) {
      continue;
    }
    ASSERT_GT(CountOfWidth(aLines, 2.0f), 0) << c.tmPassed;
    for (const Line &l : aLines) {
      if (l.fWidth == 2.0f) {
        EXPECT_EQ(l.ubAlpha, c.ubAlpha) << c.tmPassed;
      }
    }
  }
  // the lerped time counts: 0.3 s after the strike, not 0.25 s
  ParticleRecorder rec;
  rec.SetView(1.0f, pen, 1, 1.25f, 1.0f);
  pen->RenderParticles();
  const std::vector<Line> aLines = Lines(rec);
  ASSERT_FALSE(aLines.empty());
  EXPECT_EQ(aLines.back().ubAlpha, 127);
}

// A bolt of power 1 branches, and so do its branches (of a third of the power), but theirs do
// not; every branch of a full bolt ends at its target, within 64 knees.
TEST_F(LightningTest, BranchesTwoLevelsDeep)
{
  ParticleRecorder rec;
  rec.SetView(1.0f, NULL, 1, 5.1f, 0.0f);
  Particles_Lightning(FLOAT3D(0, 50, 0), FLOAT3D(10, 0, 3), 5.0f);
  const std::vector<Line> aLines = Lines(rec);
  ASSERT_EQ(rec.Batches().size(), 1u);
  const INDEX ctBolt = CountOfWidth(aLines, 2.0f);
  EXPECT_GE(ctBolt, 10);
  EXPECT_LE(ctBolt, 64);
  EXPECT_GT(CountOfWidth(aLines, 2.0f / 3.0f), 0);
  EXPECT_GT(CountOfWidth(aLines, 2.0f / 9.0f), 0);
  EXPECT_EQ(CountOfWidth(aLines, 2.0f / 27.0f), 0);
  EXPECT_EQ(CountOfWidth(aLines, 2.0f) + CountOfWidth(aLines, 2.0f / 3.0f) + CountOfWidth(aLines, 2.0f / 9.0f),
            (INDEX)aLines.size());
  for (const Line &l : aLines) {
    EXPECT_EQ(l.ubAlpha, CountOfWidth({l}, 2.0f) ? 255 : CountOfWidth({l}, 2.0f / 3.0f) ? 85 : 28);
  }
  // the last line of the bolt ends at its target
  const std::string &strLast = rec.Batches()[0].astrParticles.back();
  EXPECT_NE(strLast.find(" (10,0,3) 2 "), std::string::npos) << strLast;
}

// Just struck, the bolt has grown 2,000,000 units a second: a bolt 10 km long shows only its
// first knee yet.
TEST_F(LightningTest, GrowsFromItsSource)
{
  ParticleRecorder rec;
  rec.SetView(1.0f, NULL, 1, 1.0f, 0.0f);
  _pTimer->SetLerp(0.0001f);   // 5 us after the strike: 10 units
  Particles_Lightning(FLOAT3D(0, 10000, 0), FLOAT3D(0, 0, 0), 1.0f);
  EXPECT_EQ(CountOfWidth(Lines(rec), 2.0f), 1);
}

// Nothing to draw from a point to itself, a bolt however short; a zigzag that never closes in
// stops at 64 knees.
TEST_F(LightningTest, BoltsThatCannotEnd)
{
  {
    ParticleRecorder rec;
    RenderOneLightningBranch(FLOAT3D(1, 2, 3), FLOAT3D(1, 2, 3), 0.0f, 1.0f, 1.1f, 1.0f, 0);
    EXPECT_TRUE(rec.Calls().empty());
  }
  {
    // however short, a bolt that has a way to go is drawn
    ParticleRecorder rec;
    rec.SetView(1.0f, NULL, 1, 1.1f, 0.0f);
    Particles_Lightning(FLOAT3D(1, 2, 3), FLOAT3D(1, 2.0005f, 3), 1.0f);
    EXPECT_FALSE(Lines(rec).empty());
  }
  FLOAT3D avKept[PARTICLE_TABLE_SIZE];
  std::copy(afStarsPositions, afStarsPositions + PARTICLE_TABLE_SIZE, avKept);
  std::fill(afStarsPositions, afStarsPositions + PARTICLE_TABLE_SIZE, FLOAT3D(100.0f, 0.0f, 0.0f));
  ParticleRecorder rec;
  rec.SetView(1.0f, NULL, 1, 1.1f, 0.0f);
  Particles_Lightning(FLOAT3D(0, 10, 0), FLOAT3D(0, 0, 0), 1.0f);
  std::copy(avKept, avKept + PARTICLE_TABLE_SIZE, afStarsPositions);
  EXPECT_EQ(CountOfWidth(Lines(rec), 2.0f), 64);
  EXPECT_EQ(Lines(rec).size(), 64u);
}

// A lightning standing on its target draws nothing.
TEST_F(LightningTest, NoBoltOnItsTarget)
{
  CEntity *pen = Lightning(Marker(FLOAT3D(0, 10, 0)));
  Property<FLOAT>(pen, ID(4)) = 1.0f;
  ParticleRecorder rec;
  rec.SetView(1.0f, pen, 1, 1.1f, 0.0f);
  pen->RenderParticles();
  EXPECT_TRUE(rec.Calls().empty());
}

}  // namespace
