// The markers a world base's slots hold for fog, haze, gradients and mirrors: their classes,
// the settings their start makes valid, and the records they fill.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Light/Gradient.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Rendering/MirrorParameters.h>
#include <Felmor/World/FogMarker.h>
#include <Felmor/World/GradientMarker.h>
#include <Felmor/World/HazeMarker.h>
#include <Felmor/World/MirrorMarker.h>

#include <cmath>
#include <functional>

using namespace felmortest;

namespace {

// Ids of the properties the marker itself declares; the classes tested here derive from it, so the
// same ids reach Name and Target in them.
const ULONG ID_MARKER_NAME = 0xCA01, ID_MARKER_TARGET = 0xCA02;

// Fixture for markers whose properties a test sets between creation and start, because the start
// is what corrects and computes them.
class SectorMarkerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  // An entity of the class at a placement, not started.
  CEntity *At(const char *strClass, const FLOAT3D &vPosition = FLOAT3D(0, 0, 0), const ANGLE3D &a = ANGLE3D(0, 0, 0))
  {
    return Create(strClass, CPlacement3D(vPosition, a));
  }
};

// The six classes the world base's slots take, with their tables' heads: a marker each, of
// its id, name, thumbnail and editor files, important, and named after its kind when its Name
// is still the marker's, in any case.
TEST_F(SectorMarkerTest, ClassesAreMarkersThatNameThemselvesAfterTheirKind)
{
  // strRenamed is not simply strName: the fog, haze, gradient and mirror markers write "marker" in
  // lower case in the name they take, while the two gravity classes use their class name
  // unchanged.
  const struct {
    const char *strClass;
    INDEX iID;
    const char *strName;
    const char *strThumbnail;
    std::vector<std::string> astrComponents;
    const char *strRenamed;
  } aCases[] = {
    {"FogMarker", 215, "Fog Marker", "Thumbnails\\FogMarker.tbn", {"Models/Editor/Fog.mdl", "Models/Editor/Fog.tex"}, "Fog marker"},
    {"HazeMarker", 216, "Haze Marker", "Thumbnails\\HazeMarker.tbn", {"Models/Editor/Haze.mdl", "Models/Editor/Haze.tex"}, "Haze marker"},
    {"GradientMarker", 230, "Gradient Marker", "Thumbnails\\GradientMarker.tbn",
     {"Models/Editor/GradientMarker.mdl", "Models/Editor/GradientMarker.tex"}, "Gradient marker"},
    {"MirrorMarker", 218, "Mirror Marker", "Thumbnails\\WarpMarker.tbn",
     {"Models/Editor/WarpEntrance.mdl", "Models/Editor/Warp.tex", "Models/Editor/WarpExit.mdl", "Models/Editor/Warp.tex"},
     "Mirror marker"},
    {"GravityMarker", 212, "Gravity Marker", "Thumbnails\\GravityMarker.tbn",
     {"Models/Editor/GravityMarker.mdl", "Models/Editor/GravityMarker.tex"}, "Gravity Marker"},
    {"GravityRouter", 227, "Gravity Router", "Thumbnails\\GravityRouter.tbn",
     {"Models/Editor/GravityRouter.mdl", "Models/Editor/GravityRouter.tex"}, "Gravity Router"},
  };
  for (const auto &c : aCases) {
    CEntity *pen = At(c.strClass);
    const CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
    EXPECT_EQ(dec.dec_iID, c.iID);
    EXPECT_STREQ(dec.dec_strName, c.strName);
    EXPECT_STREQ(dec.dec_strThumbnail, c.strThumbnail);
    EXPECT_STREQ(dec.dec_pdecBase->dec_strName, "Marker") << c.strClass;
    std::vector<std::string> astrComponents;
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      astrComponents.push_back(dec.dec_aecComponents[i].ec_fnmComponent.str_String);
    }
    // Compared as whole vectors, so the order and the number of components count too. The mirror
    // marker lists Warp.tex twice, once after each of its two models.
    EXPECT_EQ(astrComponents, c.astrComponents) << c.strClass;
    EXPECT_TRUE(pen->IsImportant()) << c.strClass;
    // Each spelling needs an entity of its own, since the start overwrites the name it compares.
    for (const char *strName : {"Marker", "mARKER"}) {
      CEntity *penNamed = At(c.strClass);
      Property<CTString>(penNamed, ID_MARKER_NAME) = strName;
      penNamed->Initialize(EVoid());
      EXPECT_STREQ(penNamed->GetName().str_String, c.strRenamed) << strName;
      EXPECT_EQ(penNamed->GetRenderType(), CEntity::RT_EDITORMODEL) << c.strClass;
      // The two flag words are joined with OR, so one comparison with zero fails if a bit is set
      // in either.
      EXPECT_EQ(penNamed->GetPhysicsFlags() | penNamed->GetCollisionFlags(), 0u) << c.strClass;
    }
    CEntity *penNamed = At(c.strClass);
    // One letter longer than the default: the name is compared whole, so a name that merely begins
    // with "Marker" is kept.
    Property<CTString>(penNamed, ID_MARKER_NAME) = "Markers";
    penNamed->Initialize(EVoid());
    EXPECT_STREQ(penNamed->GetName().str_String, "Markers");
  }
}

/*--------------------------------------------------------------------------------------- Fog */

// Fog marker ids: Depth 0xD701 .. Color 0xD718.
enum : ULONG {
  FOG_DEPTH = 0xD701, FOG_ABOVE = 0xD702, FOG_BELOW = 0xD703, FOG_FAR = 0xD704, FOG_ATTENUATION = 0xD70A,
  FOG_DENSITY = 0xD70B, FOG_GRADUATIONTYPE = 0xD70C, FOG_GRADUATION = 0xD70D, FOG_DENSITYDIRECT = 0xD70E,
  FOG_DENSITYPERCENTAGE = 0xD70F, FOG_DENSITYDISTANCE = 0xD710, FOG_GRADUATIONDIRECT = 0xD711,
  FOG_GRADUATIONPERCENTAGE = 0xD712, FOG_GRADUATIONDISTANCE = 0xD713, FOG_SIZEDISTANCE = 0xD716, FOG_SIZEDEPTH = 0xD717,
  FOG_COLOR = 0xD718,
};

TEST_F(SectorMarkerTest, FogPropertiesAreTheTable)
{
  // Not started, so the values at the end of the test are the table's defaults, untouched by the
  // corrections a start makes.
  CEntity *pen = At("FogMarker");
  const struct {
    ULONG ulID;
    const char *strName;
    char chShortcut;
  } aRows[] = {
    {FOG_DEPTH, "Depth", 'E'}, {FOG_ABOVE, "Above", 'O'}, {FOG_BELOW, "Below", 'B'}, {FOG_FAR, "Far", 'F'},
    {FOG_ATTENUATION, "Attenuation Type", 'A'}, {FOG_DENSITY, "Density", 'D'},
    {FOG_GRADUATIONTYPE, "Graduation Type", 'G'}, {FOG_GRADUATION, "Graduation", 'R'},
    {FOG_DENSITYDIRECT, "Density Direct", 0}, {FOG_DENSITYPERCENTAGE, "DensityPercentage", 0},
    {FOG_DENSITYDISTANCE, "DensityDistance", 0}, {FOG_GRADUATIONDIRECT, "Graduation Direct", 0},
    {FOG_GRADUATIONPERCENTAGE, "GraduationPercentage", 0}, {FOG_GRADUATIONDISTANCE, "GraduationDistance", 0},
    {FOG_SIZEDISTANCE, "Size Distance", 'S'}, {FOG_SIZEDEPTH, "Size Depth", 'I'}, {FOG_COLOR, "Color", 'C'},
  };
  for (const auto &r : aRows) {
    CEntityProperty *pep = PropertyForID(pen, r.ulID);
    ASSERT_NE(pep, nullptr) << std::hex << r.ulID;
    EXPECT_STREQ(pep->ep_strName, r.strName);
    EXPECT_EQ(pep->ep_chShortcut, r.chShortcut) << r.strName;
  }
  // the attenuation's names are the haze's too
  CEntityPropertyEnumType &epet = *PropertyForID(pen, FOG_ATTENUATION)->ep_pepetEnumType;
  ASSERT_EQ(epet.epet_ctValues, 3);
  EXPECT_STREQ(epet.epet_aepevValues[2].epev_strName, "Exp2");
  // The addresses are compared, not the contents: both classes point to one enum table, and a
  // change to its names shows in both.
  EXPECT_EQ(PropertyForID(At("HazeMarker"), 0xD80A)->ep_pepetEnumType, &epet);
  CEntityPropertyEnumType &epetGraduation = *PropertyForID(pen, FOG_GRADUATIONTYPE)->ep_pepetEnumType;
  // Graduation has a table of its own that begins with Constant, so its numbers must not be mixed
  // with those of the attenuation.
  ASSERT_EQ(epetGraduation.epet_ctValues, 3);
  EXPECT_STREQ(epetGraduation.epet_aepevValues[0].epev_strName, "Constant");
  EXPECT_EQ(Property<INDEX>(pen, FOG_ATTENUATION), (INDEX)FAT_EXP);
  // With this default the start takes Density as entered and leaves the percentage and distance
  // unused; a test that wants a computed density has to switch it off.
  EXPECT_EQ(Property<BOOL>(pen, FOG_DENSITYDIRECT), TRUE);
  EXPECT_EQ(Property<FLOAT>(pen, FOG_DENSITYPERCENTAGE), 0.95f);
  EXPECT_EQ(Property<INDEX>(pen, FOG_SIZEDISTANCE), 32);
  EXPECT_EQ(Property<COLOR>(pen, FOG_COLOR), 0xFFFFFFFFu);
}

// Density and Graduation entered, or computed from a share of the light and a distance; what is
// not a finite number keeps the value entered; the floors apply after.
TEST_F(SectorMarkerTest, FogStartComputesDensityAndGraduation)
{
  // In an exponential fog a share p of the light is taken at distance d when the density is -log(1
  // - p) / d. For 0.95 at 10 that is 2.9957 / 10 = 0.29957.
  const FLOAT fExp = (FLOAT)(-log(0.05) / 10.0);
  // Exp2 takes the root first, 1.7308 / 10 = 0.17308, and a linear graduation is 0.95 / 10 =
  // 0.095. A share of 1 gives log(0) and a distance of 0 divides by zero, both infinite; a share
  // of 1.5 gives the log of a negative number, NaN. In those three rows the entered 0.1 stays. A
  // share of -0.5 gives -log(1.5) / 10, about -0.0405: the density is lifted to its floor, while
  // the graduation keeps the negative value.
  const struct {
    const char *strCase;
    BOOL bDirect;
    INDEX iType;
    FLOAT fPercentage, fDistance;
    FLOAT fDensity, fGraduation;   // expected of the density's and of the graduation's settings
  } aCases[] = {
    {"entered", TRUE, FAT_EXP, 0.95f, 10.0f, 0.1f, 0.1f},
    {"exp", FALSE, FAT_EXP, 0.95f, 10.0f, fExp, fExp},
    {"exp2 or linear", FALSE, FAT_EXP2, 0.95f, 10.0f, (FLOAT)(sqrt(-log(0.05)) / 10.0), 0.095f},
    {"linear, none", FALSE, FAT_LINEAR, 0.0f, 10.0f, 0.000001f, 0.0f},
    {"all the light", FALSE, FAT_EXP, 1.0f, 10.0f, 0.1f, 0.1f},
    {"more than all", FALSE, FAT_EXP, 1.5f, 10.0f, 0.1f, 0.1f},
    {"no distance", FALSE, FAT_EXP, 0.95f, 0.0f, 0.1f, 0.1f},
    {"a negative share", FALSE, FAT_EXP, -0.5f, 10.0f, 0.000001f, (FLOAT)(-log(1.5) / 10.0)},
  };
  for (const auto &c : aCases) {
    CEntity *pen = At("FogMarker");
    // Both settings get the same flag, share and distance, so each row has one set of inputs and
    // two expected results.
    Property<BOOL>(pen, FOG_DENSITYDIRECT) = c.bDirect;
    Property<BOOL>(pen, FOG_GRADUATIONDIRECT) = c.bDirect;
    Property<INDEX>(pen, FOG_ATTENUATION) = c.iType;
    // the graduation's types count Constant, Linear, Exp: Exp2 stands for Linear here
    Property<INDEX>(pen, FOG_GRADUATIONTYPE) = c.iType == FAT_EXP ? FGT_EXP : FGT_LINEAR;
    for (ULONG ulID : {FOG_DENSITYPERCENTAGE, FOG_GRADUATIONPERCENTAGE}) {
      Property<FLOAT>(pen, ulID) = c.fPercentage;
    }
    for (ULONG ulID : {FOG_DENSITYDISTANCE, FOG_GRADUATIONDISTANCE}) {
      Property<FLOAT>(pen, ulID) = c.fDistance;
    }
    // The start does the computing and writes the results over Density and Graduation, which is
    // why they are read back as properties.
    pen->Initialize(EVoid());
    const FLOAT fDensity = Property<FLOAT>(pen, FOG_DENSITY), fGraduation = Property<FLOAT>(pen, FOG_GRADUATION);
    EXPECT_TRUE(std::isfinite(fDensity) && std::isfinite(fGraduation)) << c.strCase;
    EXPECT_NEAR(fDensity, c.fDensity, 1e-6f) << c.strCase;
    EXPECT_NEAR(fGraduation, c.fGraduation, 1e-6f) << c.strCase;
  }
  // A literal checks the formula itself, which the table above uses for its expected values.
  EXPECT_NEAR(fExp, 0.29957f, 1e-5f);
  // a constant graduation is the one entered, computed or not
  CEntity *pen = At("FogMarker");
  // The graduation type stays at its default, so computing is asked for but the entered 0.7 must
  // come through exactly.
  Property<BOOL>(pen, FOG_GRADUATIONDIRECT) = FALSE;
  Property<FLOAT>(pen, FOG_GRADUATION) = 0.7f;
  pen->Initialize(EVoid());
  EXPECT_EQ(Property<FLOAT>(pen, FOG_GRADUATION), 0.7f);
}

TEST_F(SectorMarkerTest, FogStartKeepsDistancesAboveZeroAndSizesPowersOfTwo)
{
  // Sizes are rounded down to a power of two and never below 2: 300 becomes 256 and not 512, 3
  // becomes 2, and 1, 0 and -5 are raised to 2.
  const struct {
    INDEX iSize, iRounded;
  } aSizes[] = {{33, 32}, {300, 256}, {256, 256}, {16, 16}, {3, 2}, {2, 2}, {1, 2}, {0, 2}, {-5, 2}};
  for (const auto &s : aSizes) {
    CEntity *pen = At("FogMarker");
    Property<INDEX>(pen, FOG_SIZEDISTANCE) = s.iSize;
    Property<INDEX>(pen, FOG_SIZEDEPTH) = s.iSize;
    // The four distances arrive at the floor of 0.001 from different sides: negative, zero, NaN
    // and positive but too small. NaN makes every ordered comparison false, so a floor that only
    // asks whether the value is below 0.001 would let it through.
    Property<FLOAT>(pen, FOG_DEPTH) = -1.0f;
    Property<FLOAT>(pen, FOG_ABOVE) = 0.0f;
    Property<FLOAT>(pen, FOG_BELOW) = NAN;
    Property<FLOAT>(pen, FOG_FAR) = 0.0005f;
    Property<FLOAT>(pen, FOG_DENSITY) = -1.0f;
    pen->Initialize(EVoid());
    EXPECT_EQ(Property<INDEX>(pen, FOG_SIZEDISTANCE), s.iRounded) << s.iSize;
    EXPECT_EQ(Property<INDEX>(pen, FOG_SIZEDEPTH), s.iRounded) << s.iSize;
    for (ULONG ulID : {FOG_DEPTH, FOG_ABOVE, FOG_BELOW, FOG_FAR}) {
      EXPECT_EQ(Property<FLOAT>(pen, ulID), 0.001f) << std::hex << ulID;
    }
    // Compared exactly, unlike in the test before, where the tolerance is as large as this floor.
    EXPECT_EQ(Property<FLOAT>(pen, FOG_DENSITY), 0.000001f);
  }
}

// Heights along the marker's up axis, from the placement of this tick.
TEST_F(SectorMarkerTest, FogFillsTheRecordAlongTheMarkersUpAxis)
{
  // A height of 50 makes the four heights below easy to tell apart; x and z are set to show that
  // they have no part in them while the up axis is the world's y.
  CFogMarker *pfm = (CFogMarker *)At("FogMarker", FLOAT3D(7, 50, -3));
  Property<COLOR>(pfm, FOG_COLOR) = 0x80604020;
  Property<INDEX>(pfm, FOG_ATTENUATION) = FAT_EXP2;
  Property<INDEX>(pfm, FOG_GRADUATIONTYPE) = FGT_LINEAR;
  Property<FLOAT>(pfm, FOG_GRADUATION) = 0.25f;
  Property<FLOAT>(pfm, FOG_FAR) = 300.0f;
  pfm->Initialize(EVoid());
  CFogParameters fp = {};
  pfm->GetFog(fp);
  EXPECT_EQ(fp.fp_vHeightDir, FLOAT3D(0, 1, 0));
  // The fog's top lies at the marker, 50, and its bottom 10 lower, at 40. The table reaches 20
  // beyond both ends, from 20 to 70.
  EXPECT_EQ(std::vector<FLOAT>({fp.fp_fTableBottom, fp.fp_fFogBottom, fp.fp_fFogTop, fp.fp_fTableTop}),
            std::vector<FLOAT>({20, 40, 50, 70}));
  EXPECT_EQ(fp.fp_fFar, 300.0f);
  EXPECT_EQ(fp.fp_iSizeDistance, 32);
  EXPECT_EQ(fp.fp_iSizeHeight, 16);
  EXPECT_EQ(fp.fp_colFog, 0x80604020u);
  // The record has constants of its own: the property's FAT_EXP2 must come out as AT_EXP2 and,
  // below, FGT_LINEAR as FG_LINEAR.
  EXPECT_EQ(fp.fp_iAttenuation, AT_EXP2);
  EXPECT_EQ(fp.fp_fDensity, 0.1f);
  EXPECT_EQ(fp.fp_iGraduation, FG_LINEAR);
  EXPECT_EQ(fp.fp_fGraduation, 0.25f);
  // The name was left at the marker's default, so the start has replaced it.
  EXPECT_STREQ(pfm->GetFogName().str_String, "Fog marker");

  // upside down, the heights count along -y
  CFogMarker *pfmDown = (CFogMarker *)At("FogMarker", FLOAT3D(0, 50, 0), ANGLE3D(0, 0, 180));
  pfmDown->Initialize(EVoid());
  // The record is used again; the fields compared below must be written anew by this call.
  pfmDown->GetFog(fp);
  EXPECT_NEAR(fp.fp_vHeightDir(2), -1.0f, 1e-6f);
  // The height is the position measured along the direction: (0, 50, 0) along (0, -1, 0) is -50,
  // and the table's top lies 20 further along it, at -30. Tolerances are needed because the half
  // turn goes through sines and cosines.
  EXPECT_NEAR(fp.fp_fFogTop, -50.0f, 1e-4f);
  EXPECT_NEAR(fp.fp_fTableTop, -30.0f, 1e-4f);
}

/*-------------------------------------------------------------------------------------- Haze */

enum : ULONG {
  HAZE_ATTENUATION = 0xD80A, HAZE_DENSITY = 0xD80B, HAZE_NEAR = 0xD80C, HAZE_FAR = 0xD80D, HAZE_OUTSIDE = 0xD80E,
  HAZE_SIZE = 0xD816, HAZE_BASE = 0xD817, HAZE_UP = 0xD818, HAZE_DOWN = 0xD819, HAZE_NORTH = 0xD81A,
  HAZE_SOUTH = 0xD81B, HAZE_EAST = 0xD81C, HAZE_WEST = 0xD81D,
};

// Far is settled before near, because near's upper limit is taken from it. In the last row far
// rises from -3 to 0.001, and only then does near fall from 5 to 0.001 - 0.0005. Near stays
// strictly below far and is raised to 0 when negative.
TEST_F(SectorMarkerTest, HazeStartKeepsNearWithinFar)
{
  const struct {
    FLOAT fNear, fFar;
    FLOAT fNearAfter, fFarAfter;
  } aCases[] = {
    {100, 1000, 100, 1000}, {2000, 1000, 1000.0f - 0.0005f, 1000}, {-10, 1000, 0, 1000}, {5, -3, 0.001f - 0.0005f, 0.001f},
  };
  for (const auto &c : aCases) {
    CEntity *pen = At("HazeMarker");
    Property<FLOAT>(pen, HAZE_NEAR) = c.fNear;
    Property<FLOAT>(pen, HAZE_FAR) = c.fFar;
    Property<FLOAT>(pen, HAZE_DENSITY) = 0.0f;
    // Not a power of two, so the start must round it down to 64, as it does for the fog's sizes.
    Property<INDEX>(pen, HAZE_SIZE) = 100;
    pen->Initialize(EVoid());
    EXPECT_EQ(Property<FLOAT>(pen, HAZE_NEAR), c.fNearAfter) << c.fNear;
    EXPECT_EQ(Property<FLOAT>(pen, HAZE_FAR), c.fFarAfter) << c.fFar;
    EXPECT_EQ(Property<FLOAT>(pen, HAZE_DENSITY), 0.000001f);
    EXPECT_EQ(Property<INDEX>(pen, HAZE_SIZE), 64);
  }
  // Floats just below 1000 lie about 0.00006 apart, so the gap of 0.0005 isn't lost in rounding
  // and near stays different from far.
  EXPECT_EQ(1000.0f - 0.0005f, 999.9995f);
}

// The colour of a view: each direction's colour by its share of the view, out of 255, then the
// base colour.
TEST_F(SectorMarkerTest, HazeColourFollowsTheViewDirection)
{
  // Looking straight up gives that colour the full weight: 0x40 plus the base's 0x10 is 0x50 in
  // the top byte. On a diagonal both colours weigh 127, so 0xFF becomes 0x7F twice, and the sum is
  // 0xFE. East is +x and north is -z. The colours in colOthers must add nothing, which the 0x01 in
  // each byte would give away.
  const struct {
    FLOAT3D vView;
    COLOR colBase, colOthers;
    ULONG ulAlong;      // the id of the colour the view looks along, set to colAlong
    COLOR colAlong;
    ULONG ulSecond;     // and of a second, set to colAlong too; 0 for none
    COLOR colHaze;
  } aCases[] = {
    {FLOAT3D(0, 1, 0), 0x10203040, 0x01010101, HAZE_UP, 0x40000000, 0, 0x50203040},        // weight 255
    {FLOAT3D(0, -2, 0), 0x10203040, 0x01010101, HAZE_DOWN, 0x40000000, 0, 0x50203040},
    {FLOAT3D(1, 0, -1), 0, 0x01010101, HAZE_EAST, 0xFFFFFFFF, HAZE_NORTH, 0xFEFEFEFE},     // 127 each
    {FLOAT3D(-3, 0, 3), 0, 0x01010101, HAZE_WEST, 0xFFFFFFFF, HAZE_SOUTH, 0xFEFEFEFE},
    {FLOAT3D(0, 0, 0), 0x10203040, 0xFFFFFFFF, HAZE_UP, 0xFFFFFFFF, 0, 0x10203040},        // the base alone
  };
  for (const auto &c : aCases) {
    CHazeMarker *phm = (CHazeMarker *)At("HazeMarker");
    Property<COLOR>(phm, HAZE_BASE) = c.colBase;
    // Counts through the ids from Up to West, which works because the six are consecutive, 0xD818
    // to 0xD81D.
    for (ULONG ulID = HAZE_UP; ulID <= HAZE_WEST; ulID++) {
      Property<COLOR>(phm, ulID) = c.colOthers;
    }
    Property<COLOR>(phm, c.ulAlong) = c.colAlong;
    // Set after the loop, which would otherwise overwrite it with colOthers.
    if (c.ulSecond != 0) {
      Property<COLOR>(phm, c.ulSecond) = c.colAlong;
    }
    phm->Initialize(EVoid());
    CHazeParameters hp = {};
    FLOAT3D vView = c.vView;
    phm->GetHaze(hp, vView);
    EXPECT_EQ(hp.hp_colHaze, c.colHaze) << std::hex << c.ulAlong;
  }

  CHazeMarker *phm = (CHazeMarker *)At("HazeMarker");
  Property<BOOL>(phm, HAZE_OUTSIDE) = TRUE;
  Property<INDEX>(phm, HAZE_ATTENUATION) = FAT_LINEAR;
  Property<FLOAT>(phm, HAZE_DENSITY) = 0.5f;
  phm->Initialize(EVoid());
  CHazeParameters hp = {};
  FLOAT3D vView(0, 0, 1);
  phm->GetHaze(hp, vView);
  // Equality, not a bit test: switching on HAZE_OUTSIDE must give this flag and no other.
  EXPECT_EQ(hp.hp_ulFlags, HPF_VISIBLEFROMOUTSIDE);
  EXPECT_EQ(hp.hp_fNear, 100.0f);
  EXPECT_EQ(hp.hp_fFar, 1000.0f);
  EXPECT_EQ(hp.hp_iSize, 32);
  EXPECT_EQ(hp.hp_iAttenuation, AT_LINEAR);
  EXPECT_EQ(hp.hp_fDensity, 0.5f);
  // The colours are left at their defaults here, and for this view to the south they add up to
  // 0xFFFFFFFF.
  EXPECT_EQ(hp.hp_colHaze, 0xFFFFFFFFu);
  EXPECT_STREQ(phm->GetHazeName().str_String, "Haze marker");
}

/*---------------------------------------------------------------------------------- Gradient */

const ULONG GRADIENT_HEIGHT = 0xE601, GRADIENT_DARK = 0xE602, GRADIENT_COLOR0 = 0xE603, GRADIENT_COLOR1 = 0xE604;

TEST_F(SectorMarkerTest, GradientHeightStaysAwayFromZero)
{
  // The size of the height is at least 0.001 and its sign is kept: -0.0005 becomes -0.001, while
  // zero goes to the positive side.
  const struct {
    FLOAT fHeight, fAfter;
  } aCases[] = {{0.0f, 0.001f}, {0.0005f, 0.001f}, {-0.0005f, -0.001f}, {-10.0f, -10.0f}, {0.001f, 0.001f}, {5.0f, 5.0f}};
  for (const auto &c : aCases) {
    CEntity *pen = At("GradientMarker");
    Property<FLOAT>(pen, GRADIENT_HEIGHT) = c.fHeight;
    pen->Initialize(EVoid());
    CGradientParameters gp = {};
    // Gradient number 7 is answered here and number 0 in the next test: the marker answers with
    // its one gradient whichever number is asked.
    EXPECT_TRUE(pen->GetGradient(7, gp));
    EXPECT_EQ(Property<FLOAT>(pen, GRADIENT_HEIGHT), c.fAfter) << c.fHeight;
    // The marker stands at the origin, so the first height is 0 and the difference equals the
    // property without rounding.
    EXPECT_EQ(gp.gp_fH1 - gp.gp_fH0, c.fAfter) << c.fHeight;
  }
}

TEST_F(SectorMarkerTest, GradientFillsTheRecordFromItsPlacement)
{
  CGradientMarker *pgm = (CGradientMarker *)At("GradientMarker", FLOAT3D(3, 100, 4));
  pgm->Initialize(EVoid());
  CGradientParameters gp = {};
  EXPECT_TRUE(pgm->GetGradient(0, gp));
  EXPECT_EQ(gp.gp_vGradientDir, FLOAT3D(0, 1, 0));
  EXPECT_EQ(gp.gp_fH0, 100.0f);
  // The second height is the first plus the Height property; 100 to 90 means that the default is
  // -10, pointing down from the marker.
  EXPECT_EQ(gp.gp_fH1, 90.0f);
  EXPECT_TRUE(gp.gp_bDark);
  EXPECT_EQ(gp.gp_col0, 0x7F7F7FFFu);
  EXPECT_EQ(gp.gp_col1, 0xFFFFFFFFu);
  EXPECT_STREQ(pgm->GetGradientName().str_String, "Gradient marker");
  Property<BOOL>(pgm, GRADIENT_DARK) = FALSE;
  Property<COLOR>(pgm, GRADIENT_COLOR0) = 0x11223344;
  Property<COLOR>(pgm, GRADIENT_COLOR1) = 0x55667788;
  // No new start after the changes: the record is filled from the properties as they are at the
  // call.
  pgm->GetGradient(0, gp);
  EXPECT_FALSE(gp.gp_bDark);
  EXPECT_EQ(gp.gp_col0, 0x11223344u);
  EXPECT_EQ(gp.gp_col1, 0x55667788u);
}

// A world base with one room, whose first two faces take gradients 1 and 2.
class GradientShadowTest : public SectorMarkerTest {
protected:
  CEntity *RoomBase(void)
  {
    CEntity *pen = Create("WorldBase");
    // Started first, since the brush and its first mip are used right after.
    pen->Initialize(EVoid());
    CBrushMip *pbm = pen->en_pbrBrush->GetFirstMip();
    CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
    // The sector is linked back to its mip before the room is built in it.
    bsc.bsc_pbmBrushMip = pbm;
    CStaticStackArray<FLOATaabbox3D> aboxNone;
    MakeRoomSector(bsc, FLOATaabbox3D(FLOAT3D(0, 0, 0), FLOAT3D(4, 4, 4)), aboxNone);
    // Gradient numbers on faces count from 1, one more than the slot's number, so this face
    // belongs to the slot "Gradient 0" and the next to "Gradient 1".
    bsc.bsc_abpoPolygons[0].bpo_bppProperties.bpp_ubGradientType = 1;
    bsc.bsc_abpoPolygons[1].bpo_bppProperties.bpp_ubGradientType = 2;
    return pen;
  }
  // The faces' shadow maps as drawn: a frame number that uncaching resets to -1.
  static void Draw(CEntity *penBase)
  {
    CBrushSector &bsc = penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
    for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
      // The 5 has no meaning beyond differing from the -1 that marks an uncached map.
      bsc.bsc_abpoPolygons[i].bpo_smShadowMap.sm_iRenderFrame = 5;
    }
  }
  // Which of the first three faces were uncached, as "yes" and "no".
  static std::string Uncached(CEntity *penBase)
  {
    CBrushSector &bsc = penBase->en_pbrBrush->GetFirstMip()->bm_abscSectors[0];
    std::string str;
    // Two faces with a gradient and a third that was given none, which shows that uncaching stays
    // with the faces concerned.
    for (INDEX i = 0; i < 3; i++) {
      str += bsc.bsc_abpoPolygons[i].bpo_smShadowMap.sm_iRenderFrame == -1 ? "yes " : "no ";
    }
    return str;
  }
};

// Each world base rebuilds the shadow maps of the gradients its slots give the marker, when the
// marker starts, moves and ends.
TEST_F(GradientShadowTest, TheMarkersWorldBasesUncacheItsGradientsShadows)
{
  // without a world base nothing is asked
  CEntity *penAlone = At("GradientMarker");
  // There are no expectations in this part: starting, moving and destroying the marker just have
  // to work while no world base holds it.
  penAlone->Initialize(EVoid());
  penAlone->SetPlacement(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)));
  penAlone->Destroy();

  // The first two bases hold the same marker in different slots, and the third holds another
  // marker in a slot of the same number as the first's, so matching by slot number alone would
  // fail.
  CEntity *penFirst = RoomBase(), *penSecond = RoomBase(), *penOther = RoomBase();
  CEntity *pen = At("GradientMarker");
  Property<CEntityPointer>(penFirst, 0x6432) = pen;    // "Gradient 0": gradient 1
  Property<CEntityPointer>(penSecond, 0x6433) = pen;   // "Gradient 1": gradient 2
  Property<CEntityPointer>(penOther, 0x6432) = At("GradientMarker");
  // The steps act on one marker and depend on their order: it starts, moves and is then destroyed.
  const std::function<void(void)> aSteps[] = {
    [&] { pen->Initialize(EVoid()); },
    [&] { pen->SetPlacement(CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(0, 0, 0))); },
    [&] { pen->Destroy(); },
  };
  for (const auto &fStep : aSteps) {
    for (CEntity *penBase : {penFirst, penSecond, penOther}) {
      // All maps are marked as drawn again before each step, otherwise the -1 from an earlier step
      // would pass for the result of this one.
      Draw(penBase);
    }
    fStep();
    EXPECT_EQ(Uncached(penFirst), "yes no no ");
    EXPECT_EQ(Uncached(penSecond), "no yes no ");
    EXPECT_EQ(Uncached(penOther), "no no no ");
  }
  // asked for no marker, a world base uncaches the gradients of its empty slots
  Draw(penFirst);
  ((CWorldBase *)penFirst)->UncacheShadowsForGradient(NULL);
  // Slot 0 still counts as taken after the marker's Destroy, so face 0 keeps its map. Slot 1 was
  // never filled and matches NULL, so the face with gradient 2 is uncached.
  EXPECT_EQ(Uncached(penFirst), "no yes no ");
}

/*------------------------------------------------------------------------------------ Mirror */

const ULONG MIRROR_ROTATION = 0xDA01, MIRROR_SPEED = 0xDA02;

// With a Target the marker is a portal's entrance, viewed from its Target; without one an exit,
// a portal onto itself.
TEST_F(SectorMarkerTest, MirrorIsAnEntranceWithATargetAndAnExitWithout)
{
  CMirrorMarker *penExit = (CMirrorMarker *)At("MirrorMarker", FLOAT3D(10, 0, 0), ANGLE3D(90, 0, 0));
  penExit->Initialize(EVoid());
  CMirrorMarker *penEntrance = (CMirrorMarker *)At("MirrorMarker", FLOAT3D(0, 5, 0));
  // Set before the start, because the model checked below depends on whether there is a Target.
  Property<CEntityPointer>(penEntrance, ID_MARKER_TARGET) = penExit;
  penEntrance->Initialize(EVoid());
  EXPECT_STREQ(penExit->en_pmoModelObject->GetName().str_String, "Models/Editor/WarpExit.mdl");
  EXPECT_STREQ(penEntrance->en_pmoModelObject->GetName().str_String, "Models/Editor/WarpEntrance.mdl");
  EXPECT_STREQ(penEntrance->en_pmoModelObject->mo_toTexture.GetName().str_String, "Models/Editor/Warp.tex");

  CMirrorParameters mp;
  penEntrance->GetMirror(mp);
  EXPECT_EQ(mp.mp_ulFlags, MPF_WARP);
  EXPECT_EQ(mp.mp_plWarpIn.pl_vPosition, FLOAT3D(0, 5, 0));
  EXPECT_EQ(mp.mp_penWarpViewer, penExit);
  // Way in and way out come from different entities: the entrance gives its own placement for the
  // first and its Target's, with the heading of 90, for the second.
  EXPECT_EQ(mp.mp_plWarpOut.pl_vPosition, FLOAT3D(10, 0, 0));
  EXPECT_EQ(mp.mp_plWarpOut.pl_aOrientation, ANGLE3D(90, 0, 0));
  EXPECT_EQ(mp.mp_fWarpFOV, -1.0f);
  // Without a Target the marker is its own viewer, and both placements are its own.
  penExit->GetMirror(mp);
  EXPECT_EQ(mp.mp_penWarpViewer, penExit);
  EXPECT_EQ(mp.mp_plWarpIn.pl_vPosition, FLOAT3D(10, 0, 0));
  EXPECT_EQ(mp.mp_plWarpOut.pl_vPosition, FLOAT3D(10, 0, 0));
  EXPECT_STREQ(penExit->GetMirrorName().str_String, "Mirror marker");
}

// The exit's view turns with the lerped time of the frame: t = 2 s here, one tick of 1.95 s on.
TEST_F(SectorMarkerTest, MirrorViewTurnsWithTheLerpedTime)
{
  // Builds a marker with the given rotation, asks it at the given time and returns the record. The
  // clock is set after the start and put back to zero at the end, so that one call doesn't shift
  // the time of the next.
  auto Mirror = [&](INDEX iRotation, FLOAT tmTick, FLOAT fLerp) {
    CMirrorMarker *pmm = (CMirrorMarker *)At("MirrorMarker");
    Property<INDEX>(pmm, MIRROR_ROTATION) = iRotation;
    pmm->Initialize(EVoid());
    _pTimer->SetCurrentTick(tmTick);
    _pTimer->SetLerp(fLerp);
    CMirrorParameters mp;
    pmm->GetMirror(mp);
    _pTimer->SetCurrentTick(0.0f);
    _pTimer->SetLerp(0.0f);
    return mp;
  };
  // banked half a turn: the up axis points down, the view still forward
  CMirrorParameters mp = Mirror(WR_BANKING, 1.95f, 1.0f);
  FLOATmatrix3D m;
  MakeRotationMatrix(m, mp.mp_plWarpOut.pl_aOrientation);
  // The second column is the up axis and the third the z axis. The axes are compared, not the
  // angle, because 180 and -180 degrees are the same turn. Half a turn in 2 s means a default
  // speed of 90 degrees per second.
  EXPECT_NEAR(m.GetColumn(2)(2), -1.0f, 1e-5f);
  EXPECT_NEAR(m.GetColumn(3)(3), 1.0f, 1e-5f);
  EXPECT_EQ(mp.mp_fWarpFOV, -1.0f);
  // at another speed, a quarter turn at 2 s
  CMirrorMarker *pmm = (CMirrorMarker *)At("MirrorMarker");
  Property<INDEX>(pmm, MIRROR_ROTATION) = WR_BANKING;
  Property<FLOAT>(pmm, MIRROR_SPEED) = 45.0f;
  pmm->Initialize(EVoid());
  // The lerp is still zero from the helper, so the time is exactly 2 s and the bank 45 * 2 = 90
  // degrees.
  _pTimer->SetCurrentTick(2.0f);
  pmm->GetMirror(mp);
  _pTimer->SetCurrentTick(0.0f);
  EXPECT_NEAR(mp.mp_plWarpOut.pl_aOrientation(3), 90.0f, 1e-3f);

  mp = Mirror(WR_TWIRLING, 0.0f, 0.0f);
  EXPECT_EQ(mp.mp_plWarpOut.pl_aOrientation, ANGLE3D(0, 0, 0));
  // Twirling sets a field of view, whereas the other rotations checked give -1; at time zero it is
  // the middle value, 90.
  EXPECT_EQ(mp.mp_fWarpFOV, 90.0f);
  mp = Mirror(WR_TWIRLING, 1.0f, 0.0f);
  // The field of view swings by up to 5 degrees around 90: after 1 s it is 90 + 5 * sin(7.79),
  // about 94.99.
  EXPECT_NEAR(mp.mp_fWarpFOV, 90.0f + 5.0f * sin(7.79), 1e-4f);
  mp = Mirror(WR_NONE, 2.0f, 0.0f);
  EXPECT_EQ(mp.mp_plWarpOut.pl_aOrientation, ANGLE3D(0, 0, 0));
  // The property is a plain number and can hold one that no rotation used here has; the view then
  // stays still, as with WR_NONE, and the field of view is -1.
  mp = Mirror(7, 2.0f, 0.0f);
  EXPECT_EQ(mp.mp_plWarpOut.pl_aOrientation, ANGLE3D(0, 0, 0));
  EXPECT_EQ(mp.mp_fWarpFOV, -1.0f);
}

}  // namespace
