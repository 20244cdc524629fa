// The lens-flare types and the light entity whose class builds them: the tables of pieces and
// glares, their building and releasing with the class, and the light's set-up, light source and
// events.

#include "../Support/GameInstall.h"
#include "../Support/GameSession.h"

#include "../../Engine/Base/StreamTestSupport.h"

#include <Engine/Base/Anim.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Felmor/World/Common/Common.h>
#include <Felmor/World/Light.h>

#include <cstdio>
#include <set>

// This file's names, apart from those of the files compiled with it.
namespace lighttests {

using namespace felmortest;

namespace {

// Builds a full property id from the class id 200 in the upper bits and the property's own number
// in the low byte, so ID(8) is 0xC800 + 8 = 0xC808. A number above 255 would run into the class
// part and name another class's property.
ULONG ID(INDEX n)
{
  return (200UL << 8) + n;
}

// One row for each lens-flare type. The tests walk it to check the building and that closing
// empties each type, so a new type needs a row here or it goes unchecked.
const struct {
  const char *strName;
  CLensFlareType *plft;
  // Counts the star at index 0 together with the reflections after it: 15 is one star and 14
  // reflections.
  INDEX ctPieces;
  // FALSE means that all four glare values of the type must be zero, not merely its intensity.
  BOOL bGlare;
} _aTypes[] = {
  {"Standard", &_lftStandard, 1, TRUE},
  {"StandardReflections", &_lftStandardReflections, 15, TRUE},
  {"YellowStarRedRing", &_lftYellowStarRedRing, 1, TRUE},
  {"YellowStarRedRingFar", &_lftYellowStarRedRingFar, 1, TRUE},
  {"WhiteGlowStarRedRing", &_lftWhiteGlowStarRedRing, 1, TRUE},
  {"WhiteGlowStar", &_lftWhiteGlowStar, 1, TRUE},
  {"WhiteGlowStarNG", &_lftWhiteGlowStarNG, 1, FALSE},
  {"WhiteStarRedRingStreaks", &_lftWhiteStarRedRingStreaks, 1, TRUE},
  {"WhiteStarRedReflections", &_lftWhiteStarRedReflections, 12, TRUE},
  {"BlueStarBlueReflections", &_lftBlueStarBlueReflections, 21, TRUE},
  {"ProjectileStarGlow", &_lftProjectileStarGlow, 1, TRUE},
  {"ProjectileWhiteBubbleGlow", &_lftProjectileWhiteBubbleGlow, 1, TRUE},
  {"ProjectileYellowBubbleGlow", &_lftProjectileYellowBubbleGlow, 1, TRUE},
  {"PVSpaceShipWindowFlare", &_lftPVSpaceShipWindowFlare, 1, FALSE},
  {"CatmanFireGlow", &_lftCatmanFireGlow, 1, FALSE},
  {"WhiteGlowFar", &_lftWhiteGlowFar, 1, FALSE},
};

// The flares, the light's editor models and textures as the data generator made them, laid out
// once; each test starts with the light class unloaded and so no lens-flare type built.
class LightTest : public GameTest {
protected:
  // The base set-up comes first because the copying and unloading below work on what it prepares.
  // A failed copy leaves this method at once, before the flag is set, so the next test tries the
  // copying again.
  void SetUp(void) override
  {
    GameTest::SetUp();
    // Static, so the files are copied once for the run and shared by the tests that follow. A test
    // that moves one of them must put it back.
    static bool bLaidOut = false;
    if (!bLaidOut) {
      for (const char *strFile : {"Textures/Effects/Flares", "Models/Editor/LightSource.mdl", "Models/Editor/SpotLight.mdl",
                                  "Models/Editor/PointLight.tex", "Models/Editor/AmbientLight.tex",
                                  "Models/Editor/RealAmbientLight.tex", "Models/Editor/SpotLight.tex"}) {
        ASSERT_TRUE(CopyGameData(strFile, InstallDir())) << "the data generator made no " << strFile;
      }
      bLaidOut = true;
    }
    // Drops what an earlier test may have left loaded; without it the checks that no flares are
    // built yet would depend on the order of the tests.
    Unload();
  }
  // Unloads once more after the base has finished, so that a light class loaded by the test does
  // not stay behind with its flares built.
  void TearDown(void) override
  {
    GameTest::TearDown();
    Unload();
  }
  // the light class out of the stock, which ends it with its hook
  void Unload(void)
  {
    // The order matters, as each step removes the users of the next. The entities hold their
    // class, so the world is emptied first; the class then counts as unused and is freed, which
    // releases the flare types; after that their textures are unused too and can go. Freeing the
    // classes first would leave the light class in place.
    m_wo.Clear();
    _pEntityClassStock->FreeUnused();
    _pTextureStock->FreeUnused();
  }
  // A light of those settings, started.
  CEntity *Started(INDEX iType, FLOAT fFallOff = 8.0f, FLOAT fHotSpot = 0.0f)
  {
    CEntity *pen = Create("Light");
    // The settings go in before Initialize, because the start is what clamps them and sets up the
    // model and light source from them. The property numbers are 8 for the type, 1 for the
    // fall-off and 4 for the hot spot.
    Property<INDEX>(pen, ID(8)) = iType;
    Property<FLOAT>(pen, ID(1)) = fFallOff;
    Property<FLOAT>(pen, ID(4)) = fHotSpot;
    pen->Initialize(EVoid());
    return pen;
  }
  // A file of four light animations of two frames, named from the installation.
  void WriteAnimation(const char *strFile)
  {
    // Each animation has two frames at 0.1 s, so it lasts 0.2 s. The phase check in the animation
    // test rests on that length.
    CAnimData ad;
    ad.CreateAnimations(4, "Light", 0, 0.1f);
    // The cast is needed because 0xFFFFFF00 does not fit a signed 32-bit INDEX, and a braced list
    // refuses such a narrowing.
    INDEX aiFrames[2] = {(INDEX)0xFFFFFF00, 0};
    for (INDEX i = 0; i < 4; i++) {
      // The four animations share the same frames; what the tests need is that the indices 0 to 3
      // exist, since they select 1, 2 and 3.
      ad.SetFrames(i, 2, aiFrames);
    }
    ad.Save_t(CTString(strFile));
  }
  // Must not be used on a light that gives no source, such as a predictor, since the pointer is
  // dereferenced unchecked. It asks the entity anew at each call, so a call made after an event
  // sees the light's current answer.
  static const CLightSource &LightSource(CEntity *pen)
  {
    return *pen->GetLightSource();
  }
};

// Builds the types by hand, without loading the light class, then checks them in two passes: rules
// that hold for each piece of each type, and exact values for a selection of pieces.
TEST_F(LightTest, LensFlaresBindThirtyTwoTexturesIntoSixteenTypes)
{
  EXPECT_FALSE(_bLensFlaresLoaded);
  InitLensFlares();
  EXPECT_TRUE(_bLensFlaresLoaded);
  // Collects the texture data by address, so a texture bound by several pieces counts once. The
  // table adds up to 61 pieces, which must share 32 textures.
  std::set<CTextureData *> setTextures;
  for (const auto &t : _aTypes) {
    CLensFlareType &lft = *t.plft;
    // An ASSERT, because the loop below indexes the array up to the expected count and would run
    // past the end of a shorter one.
    ASSERT_EQ(lft.lft_alfeElements.Count(), t.ctPieces) << t.strName;
    for (INDEX i = 0; i < t.ctPieces; i++) {
      CLensFlareElement &lfe = lft.lft_alfeElements[i];
      ASSERT_NE(lfe.lfe_toTexture.GetData(), nullptr) << t.strName << " " << i;
      // With the start position 0, rfind can match at the beginning of the string and nowhere
      // else, so the result 0 means that the name has this prefix.
      EXPECT_EQ(std::string(lfe.lfe_toTexture.GetName().str_String).rfind("Textures/Effects/Flares/", 0), 0u);
      setTextures.insert(lfe.lfe_toTexture.GetData());
      EXPECT_EQ(lfe.lfe_fSizeI, lfe.lfe_fSizeJ) << t.strName << " " << i;
      // the star turns with the view and fades in size; the reflections fade in strength
      EXPECT_EQ(lfe.lfe_ulFlags, i == 0 ? LFEF_SIZE_FADES : LFEF_INTENSITY_FADES | LFEF_EDGE_FADES) << t.strName;
      // The star at index 0 is left out because its rotation differs between types, 180 for the
      // standard star and 0 for the blue one; the pieces below check those values.
      if (i > 0) {
        EXPECT_EQ(lfe.lfe_fRotationFactor, 0.0f) << t.strName << " " << i;
      }
    }
    EXPECT_EQ(lft.lft_fGlareCompression, t.bGlare ? 20.0f : 0.0f) << t.strName;
    EXPECT_EQ(lft.lft_fGlareIntensity, t.bGlare ? 0.3f : 0.0f) << t.strName;
    EXPECT_EQ(lft.lft_fGlareFallOffFactor, t.bGlare ? 1.0f : 0.0f) << t.strName;
    EXPECT_EQ(lft.lft_fGlareDesaturation, t.bGlare ? 0.8f : 0.0f) << t.strName;
  }
  EXPECT_EQ(setTextures.size(), 32u);

  // the pieces' values: the defaults, and the exceptions of the table
  const struct {
    const char *strName;
    // A reference into the built array, so this table can be set up only after InitLensFlares and
    // must not be used once the flares are closed.
    CLensFlareElement &lfe;
    const char *strTexture;
    FLOAT fPosition, fSize, fIntensity, fDesaturation, fFallOff, fRotation;
  } aPieces[] = {
    {"standard star", _lftStandard.lft_alfeElements[0], "01/WhiteRedRing2.tex", 0, 0.2f, 7, 0.5f, 5, 180},
    {"reflections star", _lftStandardReflections.lft_alfeElements[0], "01/WhiteRedRing2.tex", 0, 1.36f, 7, 0.5f, 5, 180},
    {"reflection 1", _lftStandardReflections.lft_alfeElements[1], "01/WhiteRing.tex", -0.3f, 0.1f, 7, 0.5f, 5, 0},
    {"last reflection", _lftStandardReflections.lft_alfeElements[14], "01/RainbowRing.tex", 2.35f, 0.53f, 7, 0.5f, 5, 0},
    {"far star", _lftYellowStarRedRingFar.lft_alfeElements[0], "02/Flare05.tex", 0, 0.0833333f, 0.25f, 0.5f, 128, 180},
    {"red reflections star", _lftWhiteStarRedReflections.lft_alfeElements[0], "06/WhiteStarManyStreaks.tex", 0,
     0.20625f, 7, 0.5f, 5, 0},
    {"red reflections last", _lftWhiteStarRedReflections.lft_alfeElements[11], "06/BrownPentagram.tex", 0.030303f,
     0.021875f, 7, 0.5f, 5, 0},
    {"blue star", _lftBlueStarBlueReflections.lft_alfeElements[0], "07/BlueStarManyStreaks.tex", 0, 0.4f, 7, 0.5f, 5, 0},
    {"blue last", _lftBlueStarBlueReflections.lft_alfeElements[20], "07/DarkBluePentagram.tex", 2.8f, 0.03f, 7, 0.5f, 5, 0},
    {"projectile", _lftProjectileYellowBubbleGlow.lft_alfeElements[0], "10/FlareYellowBubble.tex", 0, 0.1f, 7, 0.5f, 10, 180},
    {"window", _lftPVSpaceShipWindowFlare.lft_alfeElements[0], "05/Flare09.tex", 0, 0.1f, 1, 0, 10, 180},
    {"catman", _lftCatmanFireGlow.lft_alfeElements[0], "12/Flare12.tex", 0, 0.0833333f, 7, 0.5f, 128, 180},
    {"glow far", _lftWhiteGlowFar.lft_alfeElements[0], "13/Flare13.tex", 0, 0.0625f, 7, 0.5f, 128, 180},
  };
  for (const auto &p : aPieces) {
    EXPECT_EQ(std::string(p.lfe.lfe_toTexture.GetName().str_String), std::string("Textures/Effects/Flares/") + p.strTexture)
        << p.strName;
    EXPECT_FLOAT_EQ(p.lfe.lfe_fAxisPosition, p.fPosition) << p.strName;
    // Sizes are compared with a tolerance of 1e-6 because the table gives some as rounded
    // decimals, such as 0.0833333. The axis positions above must agree within a few units in the
    // last place.
    EXPECT_NEAR(p.lfe.lfe_fSizeI, p.fSize, 1e-6f) << p.strName;
    EXPECT_EQ(p.lfe.lfe_fIntensity, p.fIntensity) << p.strName;
    EXPECT_EQ(p.lfe.lfe_fDesaturation, p.fDesaturation) << p.strName;
    EXPECT_EQ(p.lfe.lfe_fFallOffFactor, p.fFallOff) << p.strName;
    EXPECT_EQ(p.lfe.lfe_fRotationFactor, p.fRotation) << p.strName;
  }
  // the star without glare is the glowing star's
  EXPECT_EQ(_lftWhiteGlowStarNG.lft_alfeElements[0].lfe_toTexture.GetData(),
            _lftWhiteGlowStar.lft_alfeElements[0].lfe_toTexture.GetData());
  // No light class was loaded here, so unloading one at the end of the test would not release
  // these types; what was built by hand is closed by hand.
  CloseLensFlares();
}

// Covers the guard against building twice, then a full cycle of closing and building again.
TEST_F(LightTest, LensFlaresBuildOnceAndCloseToNothing)
{
  InitLensFlares();
  const INDEX ctTextures = _pTextureStock->GetTotalCount();
  // The address shows whether the second call rebuilt the array: had it added pieces or allocated
  // anew, the count or this address could change, while the texture count alone might not.
  const CLensFlareElement *plfeFirst = &_lftStandard.lft_alfeElements[0];
  InitLensFlares();
  EXPECT_EQ(_pTextureStock->GetTotalCount(), ctTextures);
  EXPECT_EQ(&_lftStandard.lft_alfeElements[0], plfeFirst);

  CloseLensFlares();
  EXPECT_FALSE(_bLensFlaresLoaded);
  for (const auto &t : _aTypes) {
    EXPECT_EQ(t.plft->lft_alfeElements.Count(), 0) << t.strName;
  }
  // Building after a close must give the full counts again, neither empty types nor doubled ones.
  InitLensFlares();
  for (const auto &t : _aTypes) {
    EXPECT_EQ(t.plft->lft_alfeElements.Count(), t.ctPieces) << t.strName;
  }
  CloseLensFlares();
}

// The light class builds the types when it loads and releases them when it goes.
TEST_F(LightTest, TheLightClassBuildsAndReleasesTheLensFlares)
{
  // Creating the entity is what loads the class here; nothing in this test calls InitLensFlares
  // itself.
  CEntity *pen = Create("Light");
  ASSERT_NE(pen, nullptr);
  EXPECT_TRUE(_bLensFlaresLoaded);
  EXPECT_EQ(_lftBlueStarBlueReflections.lft_alfeElements.Count(), 21);
  // Clears the world first, so the light made above no longer keeps its class in use.
  Unload();
  EXPECT_FALSE(_bLensFlaresLoaded);
  EXPECT_EQ(_lftBlueStarBlueReflections.lft_alfeElements.Count(), 0);
}

// The last texture built fails: the class does not load, with the loader's message, and the
// types built before it are released; with the file back the class loads.
TEST_F(LightTest, AMissingFlareTextureFailsTheLightClass)
{
  // This texture belongs to the type built last, so when it is missing the other fifteen types are
  // already complete and the clean-up has the most to undo.
  const std::string strFile = InstallDir() + "Textures/Effects/Flares/13/Flare13.tex";
  // Renaming hides the file without losing it. The test stops if this fails, since the building
  // below would then succeed and prove nothing.
  ASSERT_EQ(rename(strFile.c_str(), (strFile + ".kept").c_str()), 0);
  // built by hand, the types before it are released too
  EXPECT_NE(streamtest::Thrown([] { InitLensFlares(); }).find("Textures/Effects/Flares/13/Flare13.tex"), std::string::npos);
  // The flag must stay FALSE after a failure; were it set, the next InitLensFlares would take the
  // types for built and leave them empty.
  EXPECT_FALSE(_bLensFlaresLoaded);
  EXPECT_EQ(_lftStandard.lft_alfeElements.Count(), 0);
  EXPECT_EQ(_lftCatmanFireGlow.lft_alfeElements.Count(), 0);
  // The message is kept in a string and judged later, so that the file can be put back before any
  // check on it. The entity is created straight through the world, whose exception Thrown turns
  // into text.
  const std::string strError = streamtest::Thrown([&] {
    m_wo.CreateEntity_t(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), CTString("Classes/Light.ecl"));
  });
  // The files are laid out once for the run, so without this the later tests that load the light
  // class would fail as well.
  ASSERT_EQ(rename((strFile + ".kept").c_str(), strFile.c_str()), 0);
  EXPECT_NE(strError.find("Textures/Effects/Flares/13/Flare13.tex"), std::string::npos) << strError;
  EXPECT_FALSE(_bLensFlaresLoaded);
  for (const auto &t : _aTypes) {
    EXPECT_EQ(t.plft->lft_alfeElements.Count(), 0) << t.strName;
  }
  // The failed attempt must leave nothing that blocks a second one: with the file back, the same
  // class loads and builds its flares.
  EXPECT_NE(Create("Light"), nullptr);
  EXPECT_TRUE(_bLensFlaresLoaded);
  EXPECT_EQ(_lftWhiteGlowFar.lft_alfeElements.Count(), 1);
}

TEST_F(LightTest, PropertiesAndComponentsAreTheTables)
{
  CEntity *pen = Create("Light");
  typedef CEntityProperty P;
  // Each row gives the property's number, type, editor name and shortcut key, where 0 means no
  // key. The numbers have gaps, and three rows have an empty name; the spelling of the names is
  // part of what is checked.
  ExpectPropertyTable(pen, {
    {1, P::EPT_RANGE, "Fall-off", 'F'}, {2, P::EPT_COLOR, "Color", 'C'}, {4, P::EPT_RANGE, "Hot-spot", 'H'},
    {7, P::EPT_ILLUMINATIONTYPE, "Polygon illumination", 'I'}, {8, P::EPT_ENUM, "Type", 'Y'},
    {9, P::EPT_COLOR, "Directional ambient", 'E'}, {10, P::EPT_STRING, "", 0}, {11, P::EPT_STRING, "Name", 'N'},
    {12, P::EPT_BOOL, "Dark light", 'A'}, {13, P::EPT_FLOAT, "Clip near", 0}, {14, P::EPT_FLOAT, "Clip far", 0},
    {15, P::EPT_BOOL, "Substract sector ambient", 'S'}, {16, P::EPT_BOOL, "Render as small", 'R'},
    {17, P::EPT_ENUM, "Lens flare", 'L'}, {18, P::EPT_BOOL, "Background", 'B'},
    {19, P::EPT_BOOL, "Lens flare only", 'O'}, {20, P::EPT_FILENAME, "Light animation file", 0},
    {21, P::EPT_ANIMATION, "Light animation", 0}, {22, P::EPT_ANIMOBJECT, "", 0},
    {24, P::EPT_BOOL, "Targetable", 0}, {25, P::EPT_FLOAT, "Light animation offset", 0},
    {26, P::EPT_BOOL, "Dynamic", 0}, {27, P::EPT_BOOL, "Diffusion", 'D'},
    {30, P::EPT_FILENAME, "Ambient light animation file", 0},
    {31, P::EPT_ANIMATION, "Ambient light animation", 0}, {32, P::EPT_ANIMOBJECT, "", 0},
  });
  // the radii carry the property flag 1
  for (INDEX n : {1, 2, 4}) {
    EXPECT_EQ(PropertyForID(pen, ID(n))->ep_ulFlags, n == 2 ? 0u : 1u) << n;
  }
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(PropertyForID(pen, ID(8))->ep_pepetEnumType, &LightType_enum);
  EXPECT_EQ(PropertyForID(pen, ID(17))->ep_pepetEnumType, &LensFlareType_enum);
  EXPECT_STREQ(LightType_enum.NameForValue(LT_STRONG_POINT_LIGHT), "Strong point light");
  EXPECT_EQ(LightType_enum.epet_ctValues, 5);
  EXPECT_STREQ(LensFlareType_enum.NameForValue(LFT_PYRAMID_VALLEY_SPACE_SHIP_WINDOW_FLARE),
               "Pyramid valley space ship window flare");
  EXPECT_STREQ(LensFlareType_enum.NameForValue(LFT_WHITE_GLOW_STAR_NO_GLARE), "White glow star no glare");
  // Thirteen values with "none" among them leave at most twelve types to choose from, fewer than
  // the sixteen that are built.
  EXPECT_EQ(LensFlareType_enum.epet_ctValues, 13);
  EXPECT_EQ(dec.dec_iID, 200);
  EXPECT_STREQ(dec.dec_strName, "Light");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\Light.tbn");
  EXPECT_EQ(dec.dec_pdecBase, &CEntity_DLLClass);
  const char *astrComponents[] = {"Models/Editor/LightSource.mdl", "Models/Editor/PointLight.tex",
                                  "Models/Editor/AmbientLight.tex", "Models/Editor/RealAmbientLight.tex",
                                  "Models/Editor/SpotLight.mdl", "Models/Editor/SpotLight.tex"};
  // Stops here on a wrong count, because the loop below reads six components from the raw array.
  ASSERT_EQ(dec.dec_ctComponents, 6);
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_STREQ(dec.dec_aecComponents[i].ec_fnmComponent.str_String, astrComponents[i]);
  }
  // the defaults
  EXPECT_EQ(Property<FLOAT>(pen, ID(1)), 8.0f);
  // Read before Initialize, so these are the values the entity is created with, not ones that the
  // start has already put into range.
  EXPECT_EQ(Property<COLOR>(pen, ID(2)), 0x7F7F7F00u);
  EXPECT_STREQ(Property<CTString>(pen, ID(11)).str_String, "Light");
  EXPECT_EQ(Property<FLOAT>(pen, ID(13)), 0.1f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(14)), 0.01f);
  EXPECT_TRUE(Property<BOOL>(pen, ID(27)));
  EXPECT_EQ(Property<INDEX>(pen, ID(17)), LFT_NONE);
}

// Main puts the values into their ranges and sizes the editor model by the reach.
TEST_F(LightTest, MainClampsAndSizes)
{
  // The first five columns go in, the "After" columns come out. The fall-off and the far clip
  // distance are held at 0 or more, the near one at 0.01 or more, and the hot spot to the
  // corrected fall-off: -1 and 3 become 0 and 0. The model's stretch agrees with half the base-2
  // logarithm of the fall-off, not below 0.5: 8 gives 3 / 2 = 1.5 and 16 gives 4 / 2 = 2. Small
  // lights take 0.25 and directional ones 1, whatever their reach.
  const struct {
    const char *strCase;
    INDEX iType;
    FLOAT fFallOff, fHotSpot, fNear, fFar;
    BOOL bSmall;
    FLOAT fFallOffAfter, fHotSpotAfter, fNearAfter, fFarAfter, fStretch;
    COLOR colAmbientAfter;   // of "Directional ambient" 0x40506000
  } aCases[] = {
    {"hot spot beyond fall-off", LT_POINT_LIGHT, 8, 10, 0.1f, 0.01f, FALSE, 8, 8, 0.1f, 0.01f, 1.5f, 0},
    {"negative fall-off", LT_POINT_LIGHT, -1, 3, 0.1f, 0.01f, FALSE, 0, 0, 0.1f, 0.01f, 0.5f, 0},
    {"clip distances", LT_POINT_LIGHT, 8, 2, 0.005f, -1, FALSE, 8, 2, 0.01f, 0, 1.5f, 0},
    {"clip near at its limit", LT_POINT_LIGHT, 8, 2, 0.01f, 0, FALSE, 8, 2, 0.01f, 0, 1.5f, 0},
    {"fall-off 16", LT_STRONG_POINT_LIGHT, 16, 0, 0.1f, 0.01f, FALSE, 16, 0, 0.1f, 0.01f, 2, 0},
    {"fall-off 2", LT_AMBIENT_LIGHT, 2, 0, 0.1f, 0.01f, FALSE, 2, 0, 0.1f, 0.01f, 0.5f, 0},
    {"render as small", LT_POINT_LIGHT, 16, 0, 0.1f, 0.01f, TRUE, 16, 0, 0.1f, 0.01f, 0.25f, 0},
    {"directional", LT_DIRECTIONAL_LIGHT, 16, 0, 0.1f, 0.01f, FALSE, 16, 0, 0.1f, 0.01f, 1, 0x40506000},
  };
  for (const auto &c : aCases) {
    // A new light for each row, since starting one overwrites the properties that the next row
    // would need.
    CEntity *pen = Create("Light");
    Property<INDEX>(pen, ID(8)) = c.iType;
    Property<FLOAT>(pen, ID(1)) = c.fFallOff;
    Property<FLOAT>(pen, ID(4)) = c.fHotSpot;
    Property<FLOAT>(pen, ID(13)) = c.fNear;
    Property<FLOAT>(pen, ID(14)) = c.fFar;
    Property<BOOL>(pen, ID(16)) = c.bSmall;
    // Set for each kind, so the rows show that the start clears it to 0 unless the light is
    // directional.
    Property<COLOR>(pen, ID(9)) = 0x40506000;
    pen->Initialize(EVoid());
    EXPECT_EQ(Property<FLOAT>(pen, ID(1)), c.fFallOffAfter) << c.strCase;
    EXPECT_EQ(Property<FLOAT>(pen, ID(4)), c.fHotSpotAfter) << c.strCase;
    EXPECT_EQ(Property<FLOAT>(pen, ID(13)), c.fNearAfter) << c.strCase;
    EXPECT_EQ(Property<FLOAT>(pen, ID(14)), c.fFarAfter) << c.strCase;
    EXPECT_EQ(Property<COLOR>(pen, ID(9)), c.colAmbientAfter) << c.strCase;
    // An exact comparison works because the stretches in the table, such as 0.25 and 1.5, have
    // exact binary values.
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(c.fStretch, c.fStretch, c.fStretch)) << c.strCase;
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0u);
    EXPECT_EQ(pen->GetCollisionFlags(), 0u);
    // The directional kind is the one that differs in two answers: it has its own editor model and
    // counts as important.
    const bool bDirectional = c.iType == LT_DIRECTIONAL_LIGHT;
    EXPECT_STREQ(pen->en_pmoModelObject->GetData()->GetName().str_String,
                 bDirectional ? "Models/Editor/SpotLight.mdl" : "Models/Editor/LightSource.mdl") << c.strCase;
    EXPECT_EQ(pen->IsImportant(), bDirectional) << c.strCase;
  }
}

TEST_F(LightTest, DescribesItsKindAndReach)
{
  // The description is the kind, then ", dark" if set, then hot spot and fall-off joined by a
  // dash, without trailing zeros: 1.5 and 5 give "1.5-5". The strong kinds are worded like the
  // plain ones; the strong ambient light can still be told by its texture.
  const struct {
    INDEX iType;
    BOOL bDark;
    FLOAT fHotSpot, fFallOff;
    const char *strTexture;
    const char *strDescription;
  } aCases[] = {
    {LT_POINT_LIGHT, FALSE, 0, 8, "Models/Editor/PointLight.tex", "point:0-8"},
    {LT_AMBIENT_LIGHT, TRUE, 2, 5, "Models/Editor/AmbientLight.tex", "ambient, dark:2-5"},
    {LT_STRONG_AMBIENT_LIGHT, FALSE, 1.5f, 5, "Models/Editor/RealAmbientLight.tex", "ambient:1.5-5"},
    {LT_DIRECTIONAL_LIGHT, FALSE, 0, 100, "Models/Editor/SpotLight.tex", "directional:0-100"},
    {LT_STRONG_POINT_LIGHT, FALSE, 0, 8, "Models/Editor/PointLight.tex", "point:0-8"},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("Light");
    Property<INDEX>(pen, ID(8)) = c.iType;
    Property<BOOL>(pen, ID(12)) = c.bDark;
    Property<FLOAT>(pen, ID(1)) = c.fFallOff;
    Property<FLOAT>(pen, ID(4)) = c.fHotSpot;
    Property<CTString>(pen, ID(11)) = "Lamp";
    pen->Initialize(EVoid());
    EXPECT_STREQ(pen->GetDescription().str_String, c.strDescription);
    EXPECT_STREQ(pen->en_pmoModelObject->mo_toTexture.GetName().str_String, c.strTexture) << c.strDescription;
    EXPECT_STREQ(pen->GetName().str_String, "Lamp");
  }
}

// A file that does not load is warned about and forgotten; one that loads plays looping, its
// phase shifted by the offset.
TEST_F(LightTest, AnimationFilesThatDoNotLoadAreForgotten)
{
  // Property 20 names a file that does not exist and property 30 this one, so a single start shows
  // both outcomes and that the failure of one does not stop the other.
  WriteAnimation("Animations/LightTest.ani");
  CEntity *pen = Create("Light");
  Property<CTFileName>(pen, ID(20)) = CTString("Animations/Missing.ani");
  Property<CTFileName>(pen, ID(30)) = CTString("Animations/LightTest.ani");
  Property<INDEX>(pen, ID(31)) = 2;
  Property<FLOAT>(pen, ID(25)) = 0.5f;
  Console();
  pen->Initialize(EVoid());
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("Cannot load 'Animations/Missing.ani': "), std::string::npos) << strConsole;
  EXPECT_STREQ(Property<CTFileName>(pen, ID(20)).str_String, "");
  // The failed file leaves its animation object without data, and the light source below then gets
  // no pointer to it.
  EXPECT_EQ(Property<CAnimObject>(pen, ID(22)).GetData(), nullptr);
  CAnimObject &aoAmbient = Property<CAnimObject>(pen, ID(32));
  ASSERT_NE(aoAmbient.GetData(), nullptr);
  EXPECT_EQ(aoAmbient.GetAnim(), 2);
  EXPECT_TRUE(aoAmbient.ao_ulPlayFlags & APF_LOOPING);
  // half of the 0.2 s animation: its start moved by 0.1 s
  EXPECT_FLOAT_EQ(aoAmbient.ao_tmStart, 0.1f);
  EXPECT_EQ(LightSource(pen).ls_paoAnimation, nullptr);
  // The light source points at the animation object inside the entity's own property, not at a
  // copy, so the pointer is good only as long as the entity lives.
  EXPECT_EQ(LightSource(pen).ls_paoAmbientAnimation, &aoAmbient);
  // the editor lists each file's animations
  const SLONG slLight = PropertyForID(pen, ID(21))->ep_slOffset;
  // GetAnimData identifies a property by its offset in the entity, not by its id. A property that
  // is no animation, such as the fall-off, gives NULL.
  const SLONG slAmbient = PropertyForID(pen, ID(31))->ep_slOffset;
  EXPECT_EQ(pen->GetAnimData(slLight), nullptr);
  EXPECT_EQ(pen->GetAnimData(slAmbient), aoAmbient.GetData());
  EXPECT_EQ(pen->GetAnimData(PropertyForID(pen, ID(1))->ep_slOffset), nullptr);
}

// The light source's flags by kind and settings, and the settings that contradict each other
// switched off.
TEST_F(LightTest, LightSourceFlags)
{
  // The expected flags can be read by comparing rows. Point lights have 0x06; directional adds
  // 0x01, dark 0x08, subtracting the sector ambient 0x10 and flare only 0x40. The bit 0x04 goes
  // with diffusion, so a dynamic light, which loses diffusion, has 0x80 + 0x02 = 0x82. Ambient
  // kinds have none of these bits. A dark directional light is a contradiction: the dark setting
  // is switched off and the flags stay 0x07.
  const struct {
    const char *strCase;
    INDEX iType;
    BOOL bDark, bDynamic, bSubstract, bFlareOnly;
    ULONG ulFlags;
    BOOL bDarkAfter, bDiffusionAfter;
  } aCases[] = {
    {"point", LT_POINT_LIGHT, FALSE, FALSE, FALSE, FALSE, 0x06, FALSE, TRUE},
    {"directional", LT_DIRECTIONAL_LIGHT, FALSE, FALSE, FALSE, FALSE, 0x07, FALSE, TRUE},
    {"ambient", LT_AMBIENT_LIGHT, FALSE, FALSE, FALSE, FALSE, 0x00, FALSE, FALSE},
    {"strong ambient", LT_STRONG_AMBIENT_LIGHT, FALSE, FALSE, FALSE, FALSE, 0x00, FALSE, FALSE},
    {"strong point", LT_STRONG_POINT_LIGHT, FALSE, FALSE, FALSE, FALSE, 0x06, FALSE, TRUE},
    {"dynamic point", LT_POINT_LIGHT, FALSE, TRUE, FALSE, FALSE, 0x82, FALSE, FALSE},
    {"dark point", LT_POINT_LIGHT, TRUE, FALSE, FALSE, FALSE, 0x0E, TRUE, TRUE},
    {"dark directional", LT_DIRECTIONAL_LIGHT, TRUE, FALSE, FALSE, FALSE, 0x07, FALSE, TRUE},
    {"substract sector ambient", LT_POINT_LIGHT, FALSE, FALSE, TRUE, FALSE, 0x16, FALSE, TRUE},
    {"lens flare only", LT_POINT_LIGHT, FALSE, FALSE, FALSE, TRUE, 0x46, FALSE, TRUE},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("Light");
    Property<INDEX>(pen, ID(8)) = c.iType;
    Property<BOOL>(pen, ID(12)) = c.bDark;
    Property<BOOL>(pen, ID(26)) = c.bDynamic;
    Property<BOOL>(pen, ID(15)) = c.bSubstract;
    Property<BOOL>(pen, ID(19)) = c.bFlareOnly;
    Property<COLOR>(pen, ID(2)) = 0x10203000;
    Property<COLOR>(pen, ID(9)) = 0x40506000;
    Property<FLOAT>(pen, ID(1)) = 8.0f;
    Property<FLOAT>(pen, ID(4)) = 3.0f;
    // Wider than the byte it ends up in: 0x105 is 261, and 261 - 256 leaves the 5 expected of the
    // light source below.
    Property<INDEX>(pen, ID(7)) = 0x105;
    pen->Initialize(EVoid());
    const CLightSource &ls = LightSource(pen);
    EXPECT_EQ(ls.ls_ulFlags, c.ulFlags) << c.strCase;
    EXPECT_EQ(Property<BOOL>(pen, ID(12)), c.bDarkAfter) << c.strCase;
    EXPECT_EQ(Property<BOOL>(pen, ID(27)), c.bDiffusionAfter) << c.strCase;
    EXPECT_EQ(ls.ls_penEntity, pen) << c.strCase;
    EXPECT_EQ(ls.ls_colColor, 0x10203000u) << c.strCase;
    EXPECT_EQ(ls.ls_colAmbient, c.iType == LT_DIRECTIONAL_LIGHT ? 0x40506000u : 0u) << c.strCase;
    EXPECT_EQ(ls.ls_rFallOff, 8.0f) << c.strCase;
    // the strong kinds light fully nearly to their fall-off, whatever their hot spot
    const bool bStrong = c.iType == LT_STRONG_POINT_LIGHT || c.iType == LT_STRONG_AMBIENT_LIGHT;
    // Nine tenths of the fall-off, 0.9 * 8 = 7.2, replaces the hot spot of 3 for the strong kinds.
    EXPECT_FLOAT_EQ(ls.ls_rHotSpot, bStrong ? 7.2f : 3.0f) << c.strCase;
    EXPECT_EQ(ls.ls_fNearClipDistance, 0.1f) << c.strCase;
    EXPECT_EQ(ls.ls_fFarClipDistance, 0.01f) << c.strCase;
    EXPECT_EQ(ls.ls_ubPolygonIllumination, 5) << c.strCase;
    EXPECT_EQ(ls.ls_plftLensFlare, nullptr) << c.strCase;
  }
}

TEST_F(LightTest, LensFlareTypesByValue)
{
  // Includes the values on either side of the valid range, -1 and 13; both must give no flare
  // rather than fail.
  const struct {
    INDEX iLensFlare;
    CLensFlareType *plft;
  } aCases[] = {
    {LFT_NONE, NULL},
    {LFT_STANDARD, &_lftStandard},
    {LFT_BLUE_STAR_WITH_BLUE_REFLECTIONS, &_lftBlueStarBlueReflections},
    {LFT_PYRAMID_VALLEY_SPACE_SHIP_WINDOW_FLARE, &_lftPVSpaceShipWindowFlare},
    {LFT_YELLOW_STAR_WITH_RED_RING_FAR, &_lftYellowStarRedRingFar},
    {LFT_WHITE_GLOW_FAR, &_lftWhiteGlowFar},
    {LFT_WHITE_GLOW_STAR_NO_GLARE, &_lftWhiteGlowStarNG},
    {13, NULL},
    {-1, NULL},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("Light");
    Property<INDEX>(pen, ID(17)) = c.iLensFlare;
    pen->Initialize(EVoid());
    EXPECT_EQ(LightSource(pen).ls_plftLensFlare, c.plft) << c.iLensFlare;
  }
  // the window's flare has no glare
  EXPECT_EQ(_lftPVSpaceShipWindowFlare.lft_fGlareIntensity, 0.0f);
}

TEST_F(LightTest, AnswersTheEnginesQuestions)
{
  CEntity *pen = Started(LT_POINT_LIGHT, 8.0f, 2.0f);
  // a predictor has no light of its own
  pen->en_ulFlags |= ENF_PREDICTOR;
  EXPECT_EQ(pen->GetLightSource(), nullptr);
  pen->en_ulFlags &= ~ENF_PREDICTOR;
  EXPECT_NE(pen->GetLightSource(), nullptr);
  // The factor applies to all four distances, the clip distances included: 8, 2, 0.1 and 0.01
  // become 16, 4, 0.2 and 0.02.
  pen->MirrorAndStretch(2.0f, TRUE);
  EXPECT_EQ(Property<FLOAT>(pen, ID(1)), 16.0f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(4)), 4.0f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(13)), 0.2f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(14)), 0.02f);
  EXPECT_FALSE(pen->IsTargetable());
  Property<BOOL>(pen, ID(24)) = TRUE;
  EXPECT_TRUE(pen->IsTargetable());
  EXPECT_FALSE(pen->IsImportant());
  EXPECT_FALSE(pen->GetFlags() & ENF_BACKGROUND);
  // the strings count with the entity
  const SLONG slBefore = pen->GetUsedMemory();
  // The name was empty before and has 20 characters now, so the memory used must grow by exactly
  // 20.
  Property<CTFileName>(pen, ID(30)) = CTString("Animations/Ten45.ani");
  EXPECT_EQ(pen->GetUsedMemory(), slBefore + 20);
  EXPECT_GT(slBefore, (SLONG)sizeof(CLight));

  CEntity *penBackground = Create("Light");
  Property<BOOL>(penBackground, ID(18)) = TRUE;
  // The background property reaches the entity's flags at the start, so it has to be set before
  // this call.
  penBackground->Initialize(EVoid());
  EXPECT_TRUE(penBackground->GetFlags() & ENF_BACKGROUND);
}

// Asked for its light before it started, as the world's reader asks, the light takes its
// parameters as they are.
TEST_F(LightTest, GivesItsLightBeforeItStarts)
{
  // Initialize is left out on purpose of the test: the light source must be filled on request.
  // With the default fall-off of 8, the strong kind gives 0.9 * 8 = 7.2.
  CEntity *pen = Create("Light");
  Property<INDEX>(pen, ID(8)) = LT_STRONG_POINT_LIGHT;
  const CLightSource &ls = LightSource(pen);
  EXPECT_EQ(ls.ls_ulFlags, 0x06u);
  EXPECT_FLOAT_EQ(ls.ls_rHotSpot, 7.2f);
  EXPECT_EQ(ls.ls_penEntity, pen);
}

// EChangeAnim: an animated light plays the new animations and keeps its colours, unhandled; an
// unanimated one takes the colours. ERangeModelDestruction blacks it out; nothing else is taken.
TEST_F(LightTest, AnswersLevelLogic)
{
  WriteAnimation("Animations/LightTest.ani");
  CEntity *penAnimated = Create("Light");
  Property<CTFileName>(penAnimated, ID(20)) = CTString("Animations/LightTest.ani");
  penAnimated->Initialize(EVoid());
  // Directional, because the other kinds have their directional ambient colour cleared at the
  // start and the test needs to see both colours arrive.
  CEntity *penPlain = Started(LT_DIRECTIONAL_LIGHT);

  // Carries animations and colours at once, so the same event shows which half each of the two
  // lights takes.
  EChangeAnim eChange;
  eChange.iDiffuseLightAnim = 3;
  eChange.bDiffuseLightLoop = FALSE;
  eChange.iAmbientLightAnim = 1;
  eChange.colDiffuseLight = 0x11223300;
  eChange.colAmbientLight = 0x44556600;
  // FALSE although the light has acted on the event: the return value tells the two paths apart,
  // not whether anything changed.
  EXPECT_FALSE(penAnimated->HandleEvent(eChange));
  CAnimObject &ao = Property<CAnimObject>(penAnimated, ID(22));
  EXPECT_EQ(ao.GetAnim(), 3);
  EXPECT_FALSE(ao.ao_ulPlayFlags & APF_LOOPING);
  EXPECT_EQ(Property<INDEX>(penAnimated, ID(21)), 3);
  // The ambient animation number is stored even though this light has no ambient animation file.
  EXPECT_EQ(Property<INDEX>(penAnimated, ID(31)), 1);
  EXPECT_EQ(Property<COLOR>(penAnimated, ID(2)), 0x7F7F7F00u);

  EXPECT_TRUE(penPlain->HandleEvent(eChange));
  EXPECT_EQ(Property<COLOR>(penPlain, ID(2)), 0x11223300u);
  EXPECT_EQ(Property<COLOR>(penPlain, ID(9)), 0x44556600u);
  // The light source must follow the properties at once, without another start.
  EXPECT_EQ(LightSource(penPlain).ls_colColor, 0x11223300u);
  EXPECT_EQ(LightSource(penPlain).ls_colAmbient, 0x44556600u);

  EXPECT_TRUE(penPlain->HandleEvent(ERangeModelDestruction()));
  EXPECT_EQ(Property<COLOR>(penPlain, ID(2)), 0u);
  EXPECT_EQ(Property<COLOR>(penPlain, ID(9)), 0u);
  EXPECT_EQ(LightSource(penPlain).ls_colColor, 0u);
  EXPECT_EQ(LightSource(penPlain).ls_colAmbient, 0u);

  // An event the light has no answer for is reported as not handled.
  EXPECT_FALSE(penPlain->HandleEvent(ETrigger()));
  // the events come through the queue too
  Property<COLOR>(penPlain, ID(2)) = 0x10101000;
  // Send only queues the event and Tick delivers it. The light was black before this, so the
  // colour found afterwards shows that the event arrived.
  Send(penPlain, eChange);
  Tick();
  EXPECT_EQ(LightSource(penPlain).ls_colColor, 0x11223300u);
}

}  // namespace

}  // namespace lighttests
