// The world base's world hooks: the type tables a world gets when it is made, and the texture
// animation, storm, lightning and pyramid blendings of every rendering.

#include "../Support/GameSession.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Color.h>
#include <Felmor/World/Common/WorldBase.h>
#include <Felmor/World/WorldBase.h>

#include <cmath>
#include <limits>

using namespace felmortest;

namespace {

// Property ids of the world settings controller.
ULONG WSC(INDEX n)
{
  // The upper bits hold the class number and the low byte the property: WSC(1) is 605 x 256 + 1 =
  // 154881. An n of 256 or more would spill into the class number.
  return (605UL << 8) + n;
}
// These are the low bytes for WSC(), not ids that Property() can take as they are.
const INDEX WSC_STORM_START = 1, WSC_LIGHTNING_START = 3, WSC_LIGHTNING_POWER = 4, WSC_STORM_END = 5,
            WSC_PLATES_START = 6, WSC_PLATE1_ACTIVATED = 7, WSC_PLATE1_DEACTIVATED = 8, WSC_MORPH_ROOM = 15,
            WSC_SHADE_START = 52, WSC_SHADE_STOP = 53, WSC_STORM_APPEAR = 62;
// A whole id, unlike the numbers above: 0xD3 in the upper bits, property 2 in the low byte. It
// goes to Property() without WSC().
const ULONG VIEWER_CONTROLLER = 0xD302;

// A colour no animation writes: what a blending keeps shows it.
const COLOR colUntouched = 0x12345678;

// Compares all six factors exactly, without a tolerance. That works where both mappings come out
// of the same conversion with the same angle; a mapping computed another way could differ in its
// last bits and fail.
bool SameMapping(const CMappingDefinition &md0, const CMappingDefinition &md1)
{
  return md0.md_fUFromS == md1.md_fUFromS && md0.md_fUFromT == md1.md_fUFromT && md0.md_fVFromS == md1.md_fVFromS &&
         md0.md_fVFromT == md1.md_fVFromT && md0.md_fUShift == md1.md_fUShift && md0.md_fVShift == md1.md_fVShift;
}

// Both axes get the same angle, with stretch 1 and no shift, so the result is a pure rotation. It
// is built through FromUI() so that SameMapping() can ask for exact equality.
CMappingDefinition Rotation(FLOAT aDegrees)
{
  CMappingDefinitionUI mdui;
  mdui.mdui_aURotation = mdui.mdui_aVRotation = aDegrees;
  mdui.mdui_fUStretch = mdui.mdui_fVStretch = 1.0f;
  mdui.mdui_fUShift = mdui.mdui_fVShift = 0.0f;
  CMappingDefinition md;
  md.FromUI(mdui);
  return md;
}

class WorldTypeTablesTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    Create("WorldBase");   // the class loaded: the lightning's colours bound
    // The hook is called by hand, after the class is loaded, so each test starts with its tables
    // already filled. A test that clears m_wo has to call it again.
    CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);
  }
  // The render hook at game tick t, lerped by the factor.
  void RenderAt(FLOAT tmTick, FLOAT fLerp = 0.0f)
  {
    // The tick and the factor must be set before the hook runs, as the hook takes no time
    // argument. A factor of 1 adds a whole tick of 0.05 seconds; the default of 0 renders at
    // exactly tmTick.
    _pTimer->SetCurrentTick(tmTick);
    _pTimer->SetLerp(fLerp);
    CWorldBase_DLLClass.dec_OnWorldRender(&m_wo);
  }
  CTextureTransformation &Transformation(INDEX i)
  {
    // Handed out by reference, so that tests can plant a mapping as well as read what a rendering
    // left.
    return m_wo.wo_attTextureTransformations[i];
  }
  CTextureBlending &Blending(INDEX i)
  {
    return m_wo.wo_atbTextureBlendings[i];
  }
  COLOR Colour(INDEX i)
  {
    return m_wo.wo_atbTextureBlendings[i].tb_colMultiply;
  }
  // A controller of a storm from 100 to 200 that builds up over 10 seconds, the world's own.
  CEntity *StormController(void)
  {
    CEntity *pen = StartController();
    // With these times a rendering at 105 is (105 - 100) / 10 = 0.5 of the way into the storm.
    Property<FLOAT>(pen, WSC(WSC_STORM_START)) = 100.0f;
    Property<FLOAT>(pen, WSC(WSC_STORM_END)) = 200.0f;
    Property<FLOAT>(pen, WSC(WSC_STORM_APPEAR)) = 10.0f;
    return pen;
  }
  void MarkControlledBlendings(void)
  {
    // 8 to 15 are the blendings that a controller drives. The pulsating ones, 4 to 7, are left out
    // because they animate without one.
    for (INDEX i = 8; i <= 15; i++) {
      Blending(i).tb_colMultiply = colUntouched;
    }
  }
};

TEST_F(WorldTypeTablesTest, WorldInitWritesTheTables)
{
  const struct {
    INDEX i;
    const char *strName;
  } aTransformations[] = {{0, "None"},         {7, "R Extremly Fast"},  {10, "Dummy 3"},
                          {16, "Stormy sky appearing"}, {26, "Rotation Left 10"}, {45, "D Abnormaly Fast"}};
  for (const auto &c : aTransformations) {
    EXPECT_STREQ(Transformation(c.i).tt_strName.str_String, c.strName) << c.i;
  }
  // The named transformations end at 45, which is why the repeat test below loops to 46.
  EXPECT_STREQ(Transformation(46).tt_strName.str_String, "");

  const struct {
    INDEX i;
    const char *strName;
    UBYTE ubType;
    // The blendings that wait for a controller start with nothing to show: alpha 0 where the type
    // is blended (0x10, as 8 and 15), black where it is added (0x20, as 11).
    COLOR col;
  } aBlendings[] = {{4, "Shade pulsating", 0x30, 0x808080FF},   {5, "Blend pulsating full", 0x10, 0xFFFFFF80},
                    {8, "Wsc blend", 0x10, 0xFFFFFF00},         {9, "Wsc shade", 0x30, 0xFFFFFFFF},
                    {11, "Activated plate 1", 0x20, 0x000000FF}, {15, "Activate pyramid morph room", 0x10, 0xFFFFFF00}};
  for (const auto &c : aBlendings) {
    EXPECT_STREQ(Blending(c.i).tb_strName.str_String, c.strName) << c.i;
    EXPECT_EQ(Blending(c.i).tb_ubBlendingType, c.ubType) << c.i;
    EXPECT_EQ(Blending(c.i).tb_colMultiply, c.col) << c.i;
  }

  // friction, stairs, the two slopes, walk damage (type, amount, delay, interval), flags
  const struct {
    INDEX i;
    const char *strName;
    // The slopes are cosines, so a steeper limit is a smaller number: 5 degrees is 0.9961947, 10
    // is 0.9848077, 45 is 0.70710677. The 60 degrees of the last slope type is written 0.49999997,
    // not 0.5, since the checks below compare exactly.
    FLOAT fFriction, fStairs, fStandSlope, fJumpSlope;
    INDEX iDamage;
    FLOAT fAmount, tmDelay, tmInterval;
    ULONG ulFlags;
  } aSurfaces[] = {
    {1, "Ice", 0.045f, 1, 0.9961947f, 0.9961947f, 0, 0, 0, 100, 0},
    {2, "Standard - no step", 1, -0.2f, 0.9848077f, 0.9848077f, 0, 0, 0, 100, 0},
    {7, "Roller coaster", 0.1f, 0, 0.70710677f, 0.9961947f, 0, 0, 0, 100, 1},
    {8, "Lava", 1, 1, 0.70710677f, 0.70710677f, 8, 2, 0, 0.5f, 0},
    {10, "Clibamble Slope", 2, 1, 0.49999997f, 0.49999997f, 0, 0, 0, 100, 0},
    {15, "Roller coaster no impact", 0.1f, 0, 0.70710677f, 0.9961947f, 0, 0, 0, 100, 3},
    {21, "Snow", 1, 1, 0.70710677f, 0.70710677f, 0, 0, 0, 100, 0},
    {22, "", 1, 1, 0.70710677f, 0.70710677f, 0, 0, 0, 100, 0},   // untouched
  };
  for (const auto &c : aSurfaces) {
    const CSurfaceType &st = m_wo.wo_astSurfaceTypes[c.i];
    EXPECT_STREQ(st.st_strName.str_String, c.strName) << c.i;
    EXPECT_EQ(st.st_fFriction, c.fFriction) << c.i;
    EXPECT_EQ(st.st_fStairsHeight, c.fStairs) << c.i;
    EXPECT_EQ(st.st_fClimbSlopeCos, c.fStandSlope) << c.i;
    EXPECT_EQ(st.st_fJumpSlopeCos, c.fJumpSlope) << c.i;
    EXPECT_EQ(st.st_iWalkDamageType, c.iDamage) << c.i;
    EXPECT_EQ(st.st_fWalkDamageAmount, c.fAmount) << c.i;
    EXPECT_EQ(st.st_tmWalkDamageDelay, c.tmDelay) << c.i;
    EXPECT_EQ(st.st_tmWalkDamageFrequency, c.tmInterval) << c.i;
    EXPECT_EQ(st.st_ulFlags, c.ulFlags) << c.i;
  }

  const struct {
    INDEX i;
    const char *strName;
    ULONG ulFlags;
    FLOAT fDensity, fFriction, fControl, fSpeed;
    // Lava's damage type 8 is the same number the lava surface has above; the two tables have to
    // agree on it.
    INDEX iDamage;
    FLOAT fAmount, tmDelay, tmInterval, fDrowning, tmDrowning, fKill;
    // Of the rows here, only the spikes kill by immersion: at 0.5, with damage type 14. The others
    // hold 0 in both fields.
    INDEX iKill;
  } aContents[] = {
    {1, "Water", 26, 1000, 0, 2, 0.75f, 0, 0, 0, 100, 10, 1, 0, 0},
    {2, "Lava", 16, 800, 1, 2, 0.5f, 8, 50, 0, 0.25f, 0, 1, 0, 0},
    {3, "Cold Water", 26, 1000, 0, 2, 0.75f, 11, 1, 5, 1, 10, 1, 0, 0},
    {4, "Spikes", 17, 500, 0.5f, 1, 0.75f, 0, 0, 0, 100, 10, 1, 0.5f, 14},
    {6, "Lava (-10HP/SEC)", 24, 1000, 0, 2, 0.75f, 8, 5, 0, 0.5f, 0, 1, 0, 0},
  };
  for (const auto &c : aContents) {
    const CContentType &ct = m_wo.wo_actContentTypes[c.i];
    EXPECT_STREQ(ct.ct_strName.str_String, c.strName) << c.i;
    EXPECT_EQ(ct.ct_ulFlags, c.ulFlags) << c.i;
    EXPECT_EQ(ct.ct_fDensity, c.fDensity) << c.i;
    EXPECT_EQ(ct.ct_fFluidFriction, c.fFriction) << c.i;
    EXPECT_EQ(ct.ct_fControlMultiplier, c.fControl) << c.i;
    EXPECT_EQ(ct.ct_fSpeedMultiplier, c.fSpeed) << c.i;
    EXPECT_EQ(ct.ct_iSwimDamageType, c.iDamage) << c.i;
    EXPECT_EQ(ct.ct_fSwimDamageAmount, c.fAmount) << c.i;
    EXPECT_EQ(ct.ct_tmSwimDamageDelay, c.tmDelay) << c.i;
    EXPECT_EQ(ct.ct_tmSwimDamageFrequency, c.tmInterval) << c.i;
    EXPECT_EQ(ct.ct_fDrowningDamageAmount, c.fDrowning) << c.i;
    EXPECT_EQ(ct.ct_tmDrowningDamageDelay, c.tmDrowning) << c.i;
    EXPECT_EQ(ct.ct_fKillImmersion, c.fKill) << c.i;
    EXPECT_EQ(ct.ct_iKillDamageType, c.iKill) << c.i;
  }

  const struct {
    INDEX i;
    const char *strName;
    INDEX iType;
    FLOAT fSize;
  } aEnvironments[] = {{0, "Normal", 1, 1.4f}, {9, "Big canyon", 0, 100}, {13, "Underwater", 0, 1.8f}};
  for (const auto &c : aEnvironments) {
    const CEnvironmentType &et = m_wo.wo_aetEnvironmentTypes[c.i];
    EXPECT_STREQ(et.et_strName.str_String, c.strName) << c.i;
    EXPECT_EQ(et.et_iType, c.iType) << c.i;
    EXPECT_EQ(et.et_fSize, c.fSize) << c.i;
  }
  EXPECT_STREQ(m_wo.wo_aitIlluminationTypes[4].it_strName.str_String, "Lava 1");
  EXPECT_STREQ(m_wo.wo_aitIlluminationTypes[9].it_strName.str_String, "Misc 3");
}

// The three commands are the user's, bound to the functions of their names.
TEST_F(WorldTypeTablesTest, WorldInitDeclaresTheCommands)
{
  const struct {
    const char *strName;
    void (*pfn)(void);
  } aCommands[] = {{"MakeWorldStatistics", &MakeWorldStatistics},
                   {"ReoptimizeAllBrushes", &ReoptimizeAllBrushes},
                   {"DoLevelSafetyChecks", &DoLevelSafetyChecks}};
  for (const auto &c : aCommands) {
    // The pointer is asserted, not just expected, because the next checks read through it.
    CShellSymbol *pss = _pShell->GetSymbol(c.strName, TRUE);
    ASSERT_NE(pss, nullptr) << c.strName;
    // Comparing addresses catches a name that is declared but bound to one of the other functions.
    EXPECT_EQ(pss->ss_pvValue, (void *)c.pfn) << c.strName;
    EXPECT_TRUE(pss->ss_ulFlags & SSF_USER) << c.strName;
  }
  // as a user lists them
  Console();
  _pShell->Execute("ListSymbols();");
  const std::string strListed = Console();
  for (const auto &c : aCommands) {
    // The listing must show the full declaration, such as "void MakeWorldStatistics(void)"; a bare
    // name elsewhere in the console text does not pass.
    EXPECT_NE(strListed.find(std::string("void ") + c.strName + "(void)"), std::string::npos) << c.strName;
  }
}

TEST_F(WorldTypeTablesTest, TexturesScrollRotateAndWave)
{
  // 26 and 36 get angles that no animation here would produce. Finding 33 and -33 again after the
  // rendering shows that the hook leaves these two mappings alone.
  Transformation(26).tt_mdTransformation = Rotation(33.0f);
  Transformation(36).tt_mdTransformation = Rotation(-33.0f);
  RenderAt(2.45f, 1.0f);   // lerped: 2.5
  const struct {
    INDEX i;
    // Shift is speed times 2.5 seconds, and the speed doubles from one index to the next: 1 moves
    // 0.125 a second (0.3125), 4 moves 1 (2.5), 7 moves 8 (20). The V scrolls start again at 37
    // with 0.125 and reach 32 at 45 (80).
    FLOAT fU, fV;
  } aScrolls[] = {{1, 0.3125f, 0}, {4, 2.5f, 0}, {7, 20, 0}, {37, 0, 0.3125f}, {45, 0, 80}};
  for (const auto &c : aScrolls) {
    const CMappingDefinition &md = Transformation(c.i).tt_mdTransformation;
    EXPECT_FLOAT_EQ(md.md_fUShift, c.fU) << c.i;
    EXPECT_FLOAT_EQ(md.md_fVShift, c.fV) << c.i;
  }
  const struct {
    INDEX i;
    // The rotations double too: 17 turns 8 degrees a second, 20 after 2.5 seconds, and 25 turns
    // 2048, giving 5120. The angle is not reduced to one turn before the comparison, since another
    // angle for the same direction could differ in its last bits.
    FLOAT aDegrees;
  } aRotations[] = {{17, 20}, {27, -20}, {25, 5120}, {35, -5120}, {26, 33}, {36, -33}};
  for (const auto &c : aRotations) {
    EXPECT_TRUE(SameMapping(Transformation(c.i).tt_mdTransformation, Rotation(c.aDegrees))) << c.i;
  }
  const CMappingDefinition &mdWater = Transformation(15).tt_mdTransformation;
  // 37.5 and 62.5 degrees are 2.5 seconds at 15 and 25 degrees a second. The expected values are
  // computed in double, hence the tolerance.
  EXPECT_NEAR(mdWater.md_fUShift, std::sin(37.5 * M_PI / 180), 1e-6);
  EXPECT_NEAR(mdWater.md_fVShift, std::cos(62.5 * M_PI / 180), 1e-6);
}

// Everything repeats every 10 minutes; the pulse is at its peak every 2 seconds from 0.5 on.
TEST_F(WorldTypeTablesTest, BlendingsPulsateAndRepeatAfterTenMinutes)
{
  const struct {
    FLOAT tm;
    // At 0.25 the pulse is 0.7071: 255 times that is 180.3, cut to 0xB4. The half pulse runs
    // between 0.5 and 1, so there it is 0.8536, and 217.7 is cut to 0xD9. At 0 the full one is 0
    // and the half one 127.
    COLOR colShade, colBlendFull, colBlendHalf;
  } aCases[] = {{0.25f, 0xB4B4B4FF, 0xFFFFFFB4, 0xFFFFFFD9},
                {600.25f, 0xB4B4B4FF, 0xFFFFFFB4, 0xFFFFFFD9},
                {0.0f, 0x000000FF, 0xFFFFFF00, 0xFFFFFF7F},
                {1.5f, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}};
  for (const auto &c : aCases) {
    RenderAt(c.tm);
    EXPECT_EQ(Colour(4), c.colShade) << c.tm;
    EXPECT_EQ(Colour(6), c.colShade) << c.tm;
    EXPECT_EQ(Colour(5), c.colBlendFull) << c.tm;
    EXPECT_EQ(Colour(7), c.colBlendHalf) << c.tm;
  }
  std::vector<CMappingDefinition> amdEarly;
  RenderAt(3.7f);
  for (INDEX i = 0; i < 46; i++) {
    amdEarly.push_back(Transformation(i).tt_mdTransformation);
  }
  RenderAt(603.7f);
  for (INDEX i = 0; i < 46; i++) {
    const CMappingDefinition &md = Transformation(i).tt_mdTransformation;
    // A float near 603.7 can only step by about 0.00006, and the fast scrolls and rotations
    // multiply that error, so the two renderings agree closely but not exactly.
    EXPECT_NEAR(md.md_fUShift, amdEarly[i].md_fUShift, 1e-3) << i;
    EXPECT_NEAR(md.md_fVShift, amdEarly[i].md_fVShift, 1e-3) << i;
    EXPECT_NEAR(md.md_fUFromS, amdEarly[i].md_fUFromS, 1e-3) << i;
    EXPECT_NEAR(md.md_fUFromT, amdEarly[i].md_fUFromT, 1e-3) << i;
  }
}

TEST_F(WorldTypeTablesTest, TheStormAndLightningColourTheControllersBlendings)
{
  CEntity *penController = StormController();
  RenderAt(105.0f);   // half way into the storm
  // Blending 8 fades in through its alpha while 9 darkens its colour. The expected values use
  // LerpColor() so that its rounding is part of both sides.
  EXPECT_EQ(Colour(8), LerpColor(0xFFFFFF00, 0xFFFFFFFF, 0.5f));
  EXPECT_EQ(Colour(9), LerpColor(0xFFFFFFFF, 0x7F7F7FFF, 0.5f));

  // on a black shade, the flash a lightning's start and power add: its frames are white, grey and
  // dark, a tick each
  Property<COLOR>(penController, WSC(WSC_SHADE_START)) = 0x000000FF;
  // With start and stop the same colour, the storm's progress no longer changes blending 9, and
  // whatever it shows above black is the flash.
  Property<COLOR>(penController, WSC(WSC_SHADE_STOP)) = 0x000000FF;
  const FLOAT fNaN = std::numeric_limits<FLOAT>::quiet_NaN();
  const struct {
    // The strike's age in ticks of 0.05 seconds picks the frame: 105 - 104.95 is one tick, the
    // second frame.
    FLOAT tmStart;
    FLOAT fPower;
    // The power scales the frame's brightness and the fraction is cut: 255 x 0.5 = 127.5 gives
    // 0x7F. Alpha stays 0xFF in every row.
    COLOR colShade;
  } aCases[] = {
    {-1.0f, 1.0f, 0x000000FF},     // no lightning
    {105.0f, 1.0f, 0xFFFFFFFF},    // a strike now: the first frame
    {105.0f, 0.5f, 0x7F7F7FFF},    // half as bright
    {104.95f, 1.0f, 0x808080FF},   // a tick ago: the second frame
    {104.9f, 1.0f, 0x000000FF},    // two ticks ago: dark
    {105.0f, 2.0f, 0xFEFEFEFF},    // 510 wraps to its low byte
    {105.0f, -1.0f, 0x010101FF},   // -255 keeps its low byte, 1
    {105.0f, fNaN, 0x000000FF},    // no integer holds it: no flash
  };
  for (const auto &c : aCases) {
    // Both properties are written on every pass, since the controller is shared and would
    // otherwise carry the last row's strike over.
    Property<FLOAT>(penController, WSC(WSC_LIGHTNING_START)) = c.tmStart;
    Property<FLOAT>(penController, WSC(WSC_LIGHTNING_POWER)) = c.fPower;
    RenderAt(105.0f);
    EXPECT_EQ(Colour(9), c.colShade) << c.tmStart << " " << c.fPower;
  }
}

// Without a controller the viewer names, the controller's blendings keep their colours; the others
// animate.
TEST_F(WorldTypeTablesTest, WithoutAControllerItsBlendingsStayAsTheyAre)
{
  WriteEditorModel("Models\\Editor\\Axis.mdl");
  WriteTexture("Models\\Editor\\Vector.tex");
  const struct {
    const char *strCase;
    bool bViewer;
    bool bOtherClass;
  } aCases[] = {{"no viewer", false, false}, {"a viewer without a controller", true, false},
                {"a controller of another class", true, true}};
  for (const auto &c : aCases) {
    // Clearing keeps the viewer of the case before from serving this one. The tables have to be
    // filled again afterwards, before the blendings are marked.
    m_wo.Clear();
    CWorldBase_DLLClass.dec_OnWorldInit(&m_wo);
    if (c.bViewer) {
      CEntity *penViewer = Create("BackgroundViewer");
      if (c.bOtherClass) {
        // The pointer is set but leads to an entity of another class, so the hook has to check the
        // class and not just for null: the storm and plate properties do not belong to this
        // entity.
        Property<CEntityPointer>(penViewer, VIEWER_CONTROLLER) = Probe();
      }
      penViewer->Initialize(EVoid());
    }
    MarkControlledBlendings();
    Blending(4).tb_colMultiply = colUntouched;
    RenderAt(0.25f);
    for (INDEX i = 8; i <= 15; i++) {
      EXPECT_EQ(Colour(i), colUntouched) << c.strCase << " " << i;
    }
    // Blending 4 was marked too and must have changed. Without this check, a hook that did nothing
    // at all would pass the loop above.
    EXPECT_EQ(Colour(4), 0xB4B4B4FFu) << c.strCase;
  }
}

TEST_F(WorldTypeTablesTest, PlatesAndTheMorphRoomLightUpOverTime)
{
  CEntity *penController = StartController();
  Property<FLOAT>(penController, WSC(WSC_PLATES_START)) = 10.0f;
  Property<FLOAT>(penController, WSC(WSC_PLATE1_ACTIVATED)) = 10.0f;
  Property<FLOAT>(penController, WSC(WSC_PLATE1_DEACTIVATED)) = 20.0f;
  Property<FLOAT>(penController, WSC(WSC_MORPH_ROOM)) = 30.0f;
  // the morph room's colour before it is activated is whatever the blending had
  Blending(15).tb_colMultiply = colUntouched;
  const struct {
    FLOAT tm;
    // Fade times pulse: the plate takes 2 seconds to fade in, and the pulse is 0.5 at whole
    // seconds. At 11 that is 255 x 0.5 x 0.5 = 63.75, cut to 0x3F; at 21, one second after the
    // deactivation, the same on the way down.
    COLOR colPlate1;       // added, pulsating
    // The same 2 seconds but without the pulse, and in the alpha: 127 at 11, 255 from 12 on.
    COLOR colAppearing;    // blended, steady
    COLOR colMorphRoom;
  } aCases[] = {
    {5.0f, 0x000000FF, 0xFFFFFF00, colUntouched},
    {10.0f, 0x000000FF, 0xFFFFFF00, colUntouched},
    {11.0f, 0x3F3F3FFF, 0xFFFFFF7F, colUntouched},    // half way, at half pulse
    {12.0f, 0x7F7F7FFF, 0xFFFFFFFF, colUntouched},    // full, at half pulse
    {12.125f, 0xFFFFFFFF, 0xFFFFFFFF, colUntouched},  // full, at the pulse's peak
    {21.0f, 0x3F3F3FFF, 0xFFFFFFFF, colUntouched},    // fading out
    {22.0f, 0x000000FF, 0xFFFFFFFF, colUntouched},
    {30.0f, 0x000000FF, 0xFFFFFFFF, colUntouched},
    {35.0f, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFBF},      // half lit, pulse at its middle
    {40.0f, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF},
    {99.0f, 0x000000FF, 0xFFFFFFFF, 0xFFFFFFFF},
  };
  // The rows have to stay in rising time: the rendering at 35 overwrites the planted colour of
  // blending 15, so a row expecting it untouched would fail after that.
  for (const auto &c : aCases) {
    RenderAt(c.tm);
    EXPECT_EQ(Colour(11), c.colPlate1) << c.tm;
    EXPECT_EQ(Colour(10), c.colAppearing) << c.tm;
    EXPECT_EQ(Colour(15), c.colMorphRoom) << c.tm;
  }

  // an opaque or shaded blending is never recoloured; an added morph room is grey
  for (UBYTE ubType : {0x30, 0x00}) {
    // 12.125 is the moment at which this blending came out fully white above. If it stays
    // untouched now, the type is what stopped it.
    Blending(11).tb_ubBlendingType = ubType;
    Blending(11).tb_colMultiply = colUntouched;
    RenderAt(12.125f);
    EXPECT_EQ(Colour(11), colUntouched) << (int)ubType;
    // Called directly, without the controller, to show that this function refuses these types as
    // well.
    SetPyramidMorphRoomAlpha(&m_wo, 11, 1.0f);
    EXPECT_EQ(Colour(11), colUntouched) << (int)ubType;
  }
  // Back to the added type, where the light goes into the colour channels; a blended one stays
  // white and changes its alpha, as 15 did above.
  Blending(11).tb_ubBlendingType = 0x20;
  SetPyramidMorphRoomAlpha(&m_wo, 11, 1.0f);
  EXPECT_EQ(Colour(11), 0xFFFFFFFFu);
  // times no level should hold: dark
  SetPyramidPlateActivateAlpha(&m_wo, 11, std::numeric_limits<FLOAT>::quiet_NaN(), 1e30f, TRUE);
  // The blending was white just before, so black shows that the colour was written and not merely
  // kept.
  EXPECT_EQ(Colour(11), 0x000000FFu);
}

}  // namespace
