// The world base: its class and properties, its start, and its answers to the engine's queries
// of a sector's gravity, fog, haze, mirror and gradient indices.

#include "../Support/GameSession.h"

#include "../../Engine/Base/StreamTestSupport.h"

#include <Engine/Base/Anim.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Light/Gradient.h>
#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Rendering/MirrorParameters.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Felmor/Effects/Particles/Particles.h>
#include <Felmor/World/Common/WorldBase.h>
#include <Felmor/World/WorldBase.h>

#include <cmath>

using namespace felmortest;

namespace {

// Property ids of the world base: Name, the first slot of each family, the masks, the opacity.
const ULONG ID_NAME = 0x6401, ID_ZONING = 0x6402, ID_DESCRIPTION = 0x6403, ID_BACKGROUND = 0x6404,
            ID_ANCHORED = 0x6405, ID_GRAVITY0 = 0x640A, ID_FOG0 = 0x6414, ID_HAZE0 = 0x641E, ID_MIRROR0 = 0x6428,
            ID_GRADIENT0 = 0x6432, ID_CLASSIFICATION = 0x6450, ID_VISIBILITY = 0x6451, ID_OPACITY = 0x6463;

// A force record no query would write: the fields a query leaves show it.
const CForceStrength fsUntouched = {FLOAT3D(7.0f, 8.0f, 9.0f), -1.0f, -2.0f};

std::string Text(const CForceStrength &fs)
{
  // + 0: a direction negated prints no "-0"
  return std::string(CTString(0, "(%g, %g, %g) %g %g", fs.fs_vDirection(1) + 0.0f, fs.fs_vDirection(2) + 0.0f,
                              fs.fs_vDirection(3) + 0.0f, fs.fs_fAcceleration, fs.fs_fVelocity)
                         .str_String);
}

class WorldBaseTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CEntity *StartedWorldBase(void)
  {
    CEntity *pen = Create("WorldBase");
    pen->Initialize(EVoid());
    return pen;
  }
  // A started entity of the class, named, at a placement.
  CEntity *Started(const char *strClass, const char *strName, const FLOAT3D &vPosition = FLOAT3D(0, 0, 0))
  {
    CEntity *pen = Create(strClass, CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    Property<CTString>(pen, 0xCA01) = strName;
    pen->Initialize(EVoid());
    return pen;
  }
  void Put(CEntity *penBase, ULONG ulSlot, CEntity *pen)
  {
    Property<CEntityPointer>(penBase, ulSlot) = pen;
  }
};

TEST_F(WorldBaseTest, ClassRecordAndPropertiesAreTheTables)
{
  CEntity *pen = Create("WorldBase");
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 100);
  EXPECT_STREQ(dec.dec_strName, "WorldBase");
  EXPECT_STREQ(dec.dec_strThumbnail, "Thumbnails\\WorldBase.tbn");
  EXPECT_EQ(dec.dec_pdecBase, &CEntity_DLLClass);
  EXPECT_EQ(dec.dec_ctComponents, 0);
  EXPECT_FALSE(pen->IsTargetable());
  EXPECT_FALSE(pen->IsMarker());
  EXPECT_FALSE(pen->IsImportant());

  // name, description, the three flags, the 50 slots in one run of members, the masks, the opacity
  std::vector<ULONG> aulExpected = {ID_NAME, ID_DESCRIPTION, ID_ZONING, ID_BACKGROUND, ID_ANCHORED};
  const struct {
    ULONG ulFirst;
    INDEX ctSlots;
    const char *strName;
    char chShortcut;
  } aFamilies[] = {{ID_GRAVITY0, 10, "Gravity", 'G'}, {ID_FOG0, 10, "Fog", 'F'}, {ID_HAZE0, 5, "Haze", 'H'},
                   {ID_MIRROR0, 5, "Mirror", 'M'}, {ID_GRADIENT0, 20, "Gradient", 'R'}};
  const SLONG slFirstSlot = PropertyForID(pen, ID_GRAVITY0)->ep_slOffset;
  INDEX iSlot = 0;
  for (const auto &f : aFamilies) {
    for (INDEX i = 0; i < f.ctSlots; i++, iSlot++) {
      aulExpected.push_back(f.ulFirst + i);
      CEntityProperty *pep = PropertyForID(pen, f.ulFirst + i);
      ASSERT_NE(pep, nullptr) << std::hex << f.ulFirst + i;
      EXPECT_EQ(pep->ep_eptType, CEntityProperty::EPT_ENTITYPTR);
      EXPECT_EQ(std::string(pep->ep_strName), std::string(f.strName) + " " + std::to_string(i));
      EXPECT_EQ(pep->ep_chShortcut, i == 0 ? f.chShortcut : 0) << pep->ep_strName;
      EXPECT_EQ(pep->ep_slOffset, slFirstSlot + iSlot * (SLONG)sizeof(CEntityPointer)) << pep->ep_strName;
      EXPECT_EQ(Property<CEntityPointer>(pen, f.ulFirst + i), nullptr);
    }
  }
  aulExpected.insert(aulExpected.end(), {ID_CLASSIFICATION, ID_VISIBILITY, ID_OPACITY});
  std::vector<ULONG> aulTable;
  for (INDEX i = 0; i < dec.dec_ctProperties; i++) {
    aulTable.push_back(dec.dec_aepProperties[i].ep_ulID);
  }
  EXPECT_EQ(aulTable, aulExpected);

  const struct {
    ULONG ulID;
    CEntityProperty::PropertyType eptType;
    const char *strName;
    char chShortcut;
  } aRows[] = {
    {ID_NAME, CEntityProperty::EPT_STRING, "Name", 'N'},
    {ID_DESCRIPTION, CEntityProperty::EPT_STRING, "", 0},
    {ID_ZONING, CEntityProperty::EPT_BOOL, "Zoning", 'Z'},
    {ID_BACKGROUND, CEntityProperty::EPT_BOOL, "Background", 'B'},
    {ID_ANCHORED, CEntityProperty::EPT_BOOL, "Anchored", 'A'},
    {ID_CLASSIFICATION, CEntityProperty::EPT_FLAGS, "Clasification bits", 'C'},
    {ID_VISIBILITY, CEntityProperty::EPT_FLAGS, "Visibility bits", 'V'},
    {ID_OPACITY, CEntityProperty::EPT_FLOAT, "Opacity", 0},
  };
  for (const auto &r : aRows) {
    CEntityProperty *pep = PropertyForID(pen, r.ulID);
    ASSERT_NE(pep, nullptr) << std::hex << r.ulID;
    EXPECT_EQ(pep->ep_eptType, r.eptType) << r.strName;
    EXPECT_STREQ(pep->ep_strName, r.strName);
    EXPECT_EQ(pep->ep_chShortcut, r.chShortcut) << r.strName;
  }
  EXPECT_STREQ(Property<CTString>(pen, ID_NAME).str_String, "World Base");
  EXPECT_STREQ(Property<CTString>(pen, ID_DESCRIPTION).str_String, "");
  EXPECT_EQ(Property<BOOL>(pen, ID_ZONING) | Property<BOOL>(pen, ID_BACKGROUND) | Property<BOOL>(pen, ID_ANCHORED), FALSE);
  EXPECT_EQ(Property<ULONG>(pen, ID_CLASSIFICATION) | Property<ULONG>(pen, ID_VISIBILITY), 0u);
  EXPECT_EQ(Property<FLOAT>(pen, ID_OPACITY), 1.0f);
}

// A passive static brush; the zoning, background and anchored flags follow the properties
// exactly, whatever the entity had before.
TEST_F(WorldBaseTest, MainMakesAPassiveBrushWhoseFlagsFollowItsSettings)
{
  const struct {
    BOOL bZoning, bBackground, bAnchored;
    const char *strDescription;
    ULONG ulFlags;
  } aCases[] = {
    {FALSE, FALSE, FALSE, "non zoning", 0x000},
    {TRUE, FALSE, FALSE, "zoning", 0x002},
    {FALSE, TRUE, FALSE, "non zoning background", 0x200},
    {FALSE, FALSE, TRUE, "non zoning anchored", 0x400},
    {TRUE, TRUE, TRUE, "zoning background anchored", 0x602},
  };
  for (const auto &c : aCases) {
    CEntity *pen = Create("WorldBase");
    Property<BOOL>(pen, ID_ZONING) = c.bZoning;
    Property<BOOL>(pen, ID_BACKGROUND) = c.bBackground;
    Property<BOOL>(pen, ID_ANCHORED) = c.bAnchored;
    pen->SetFlags(pen->GetFlags() | (0x602 & ~c.ulFlags));
    pen->Initialize(EVoid());
    EXPECT_EQ(pen->GetRenderType(), CEntity::RT_BRUSH) << c.strDescription;
    EXPECT_NE(pen->en_pbrBrush, nullptr);
    EXPECT_EQ(pen->GetPhysicsFlags(), 0u);
    EXPECT_EQ(pen->GetCollisionFlags(), 0x2F801u);
    EXPECT_EQ(pen->GetFlags() & 0x602, c.ulFlags) << c.strDescription;
    EXPECT_STREQ(pen->GetDescription().str_String, c.strDescription);
  }
}

// The editor's first world base of a new world is zoning and anchored; nothing else is its.
TEST_F(WorldBaseTest, TheFirstWorldBaseOfAWorldIsZoningAndAnchored)
{
  CEntity *pen = Create("WorldBase");
  EXPECT_TRUE(pen->HandleEvent(EFirstWorldBase()));
  EXPECT_EQ(pen->GetFlags() & 0x602, 0x402u);
  EXPECT_TRUE(Property<BOOL>(pen, ID_ZONING));
  EXPECT_TRUE(Property<BOOL>(pen, ID_ANCHORED));
  EXPECT_FALSE(Property<BOOL>(pen, ID_BACKGROUND));
  EXPECT_FALSE(pen->HandleEvent(ETrigger()));
  pen->Initialize(EVoid());
  EXPECT_STREQ(pen->GetDescription().str_String, "zoning anchored");
  EXPECT_EQ(pen->GetFlags() & 0x602, 0x402u);
}

TEST_F(WorldBaseTest, OpacityAndVisibilityTweaksComeFromTheProperties)
{
  CEntity *pen = Create("WorldBase");
  Property<ULONG>(pen, ID_CLASSIFICATION) = 0x00010000;
  Property<ULONG>(pen, ID_VISIBILITY) = 0x0003;
  Property<FLOAT>(pen, ID_OPACITY) = 0.25f;
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->GetVisTweaks(), 0x00010003u);
  EXPECT_EQ(pen->GetOpacity(), 0.25f);
}

// Forces 0 to 9 fixed, 10 to 19 the gravity slots', anything else the sideways default; the
// field's direction is the caller's but where a marker fills it.
TEST_F(WorldBaseTest, ForceQueriesAnswerFromTheTableTheSlotsOrTheDefault)
{
  CEntity *penBase = StartedWorldBase();
  Put(penBase, ID_GRAVITY0 + 0, Started("GravityMarker", "Pull"));   // parallel, pulling down, at the origin
  const std::string strDefault = "(1, 0, 0) 30 70";
  const struct {
    INDEX iForce;
    const char *strName;
    std::string strGravity;
    std::string strField;
  } aCases[] = {
    {0, "Normal D", "(0, -1, 0) 30 70", "(7, 8, 9) 0 0"},
    {1, "Normal U", "(0, 1, 0) 30 70", "(7, 8, 9) 0 0"},
    {2, "Normal N", "(0, 0, -1) 30 70", "(7, 8, 9) 0 0"},
    {3, "Normal S", "(0, 0, 1) 30 70", "(7, 8, 9) 0 0"},
    {4, "Normal E", "(-1, 0, 0) 30 70", "(7, 8, 9) 0 0"},
    {5, "Normal W", "(1, 0, 0) 30 70", "(7, 8, 9) 0 0"},
    {6, "ZeroG", "(1, 0, 0) 0 0", "(7, 8, 9) 0 0"},
    {9, "Unused", "(1, 0, 0) 0 0", "(7, 8, 9) 0 0"},
    {10, "Pull", "(0, -1, 0) 30 70", "(0, 0, -1) 0 0"},   // the marker's forcefield: heading 0, none
    {12, "Marker not set", strDefault, "(7, 8, 9) 0 0"},
    {19, "Marker not set", strDefault, "(7, 8, 9) 0 0"},
    {20, "", strDefault, "(7, 8, 9) 0 0"},
    {25, "", strDefault, "(7, 8, 9) 0 0"},
    {-1, "", strDefault, "(7, 8, 9) 0 0"},
  };
  for (const auto &c : aCases) {
    EXPECT_STREQ(penBase->GetForceName(c.iForce).str_String, c.strName) << c.iForce;
    CForceStrength fsGravity = fsUntouched, fsField = fsUntouched;
    penBase->GetForce(c.iForce, FLOAT3D(0, 10, 0), fsGravity, fsField);
    EXPECT_EQ(Text(fsGravity), c.strGravity) << c.iForce;
    EXPECT_EQ(Text(fsField), c.strField) << c.iForce;
    EXPECT_EQ(penBase->GetForceController(c.iForce), nullptr) << c.iForce;
  }
  // a router without a gravity marker writes nothing: its slot answers the empty slot's gravity
  Put(penBase, ID_GRAVITY0 + 1, Started("GravityRouter", "Router"));
  CForceStrength fsRouted = fsUntouched, fsRoutedField = fsUntouched;
  penBase->GetForce(11, FLOAT3D(0, 10, 0), fsRouted, fsRoutedField);
  EXPECT_EQ(Text(fsRouted), strDefault);
  EXPECT_EQ(Text(fsRoutedField), "(7, 8, 9) 0 0");

  // moving brushes' fixed forces: the gravity only, nothing past the table
  CForceStrength fsGravity = fsUntouched, fsField = fsUntouched;
  GetDefaultForce(3, FLOAT3D(5, 5, 5), fsGravity, fsField);
  EXPECT_EQ(Text(fsGravity), "(0, 0, 1) 30 70");
  EXPECT_EQ(Text(fsField), Text(fsUntouched));
  fsGravity = fsUntouched;
  GetDefaultForce(10, FLOAT3D(5, 5, 5), fsGravity, fsField);
  EXPECT_EQ(Text(fsGravity), Text(fsUntouched));
}

// A slot answers its marker's values and its marker's name, an empty slot "Marker not set" and
// no record, an index outside the family the empty name.
TEST_F(WorldBaseTest, FogHazeMirrorAndGradientSlotsServeTheirMarkers)
{
  CEntity *penBase = StartedWorldBase();
  Put(penBase, ID_FOG0 + 9, Started("FogMarker", "Mist", FLOAT3D(0, 50, 0)));
  Put(penBase, ID_HAZE0 + 4, Started("HazeMarker", "Dust"));
  Put(penBase, ID_MIRROR0 + 1, Started("MirrorMarker", "Warp"));
  Put(penBase, ID_GRADIENT0 + 0, Started("GradientMarker", "Dawn", FLOAT3D(0, 100, 0)));

  CFogParameters fp = {};
  EXPECT_TRUE(penBase->GetFog(9, fp));
  EXPECT_EQ(fp.fp_fFogTop, 50.0f);
  EXPECT_EQ(fp.fp_fFogBottom, 40.0f);
  EXPECT_FALSE(penBase->GetFog(0, fp));
  EXPECT_FALSE(penBase->GetFog(10, fp));
  EXPECT_FALSE(penBase->GetFog(-1, fp));

  CHazeParameters hp = {};
  FLOAT3D vView(0, 1, 0);
  EXPECT_TRUE(penBase->GetHaze(4, hp, vView));
  EXPECT_EQ(hp.hp_fFar, 1000.0f);
  EXPECT_FALSE(penBase->GetHaze(0, hp, vView));
  EXPECT_FALSE(penBase->GetHaze(5, hp, vView));

  CMirrorParameters mp;
  EXPECT_FALSE(penBase->GetMirror(0, mp));
  mp.mp_ulFlags = MPF_WARP;
  EXPECT_TRUE(penBase->GetMirror(5, mp));   // a standard mirror: no marker needed
  EXPECT_EQ(mp.mp_ulFlags, 0u);
  EXPECT_FALSE(penBase->GetMirror(9, mp));
  EXPECT_TRUE(penBase->GetMirror(10, mp));
  EXPECT_EQ(mp.mp_ulFlags, MPF_WARP);
  EXPECT_FALSE(penBase->GetMirror(14, mp));

  CGradientParameters gp = {};
  EXPECT_FALSE(penBase->GetGradient(0, gp));
  EXPECT_TRUE(penBase->GetGradient(1, gp));
  EXPECT_EQ(gp.gp_fH0, 100.0f);
  EXPECT_FALSE(penBase->GetGradient(2, gp));
  EXPECT_FALSE(penBase->GetGradient(21, gp));

  const struct {
    const CTString &(CEntity::*pName)(INDEX);
    INDEX iIndex;
    const char *strName;
  } aNames[] = {
    {&CEntity::GetFogName, 9, "Mist"},        {&CEntity::GetFogName, 0, "Marker not set"},
    {&CEntity::GetFogName, 10, ""},           {&CEntity::GetHazeName, 4, "Dust"},
    {&CEntity::GetHazeName, 0, "Marker not set"}, {&CEntity::GetHazeName, 5, ""},
    {&CEntity::GetMirrorName, 0, ""},         {&CEntity::GetMirrorName, 1, "std mirror 1"},
    {&CEntity::GetMirrorName, 3, "std mirror 3"}, {&CEntity::GetMirrorName, 8, "std mirror 8"},
    {&CEntity::GetMirrorName, 9, "Marker not set"}, {&CEntity::GetMirrorName, 10, "Warp"},
    {&CEntity::GetMirrorName, 14, ""},        {&CEntity::GetGradientName, 0, "Dawn"},
    {&CEntity::GetGradientName, 1, "Marker not set"}, {&CEntity::GetGradientName, 19, "Marker not set"},
    {&CEntity::GetGradientName, 20, ""},      {&CEntity::GetGradientName, -1, ""},
  };
  for (const auto &n : aNames) {
    EXPECT_STREQ((penBase->*n.pName)(n.iIndex).str_String, n.strName) << n.iIndex;
  }
}

// A world file may put any entity into a slot: one of a class the slot does not take is an empty
// slot; a router with no gravity marker leaves the empty slot's gravity.
TEST_F(WorldBaseTest, AMarkerOfAnotherClassIsAnEmptySlot)
{
  CEntity *penBase = StartedWorldBase();
  CEntity *penFog = Started("FogMarker", "Mist");
  CEntity *penGravity = Started("GravityMarker", "Pull");
  Put(penBase, ID_GRAVITY0 + 0, Started("GravityRouter", "Switch"));
  Put(penBase, ID_GRAVITY0 + 1, penFog);
  Put(penBase, ID_HAZE0 + 0, penFog);
  Put(penBase, ID_FOG0 + 0, penGravity);
  Put(penBase, ID_MIRROR0 + 0, penFog);
  Put(penBase, ID_GRADIENT0 + 0, penGravity);

  CForceStrength fsGravity = fsUntouched, fsField = fsUntouched;
  penBase->GetForce(11, FLOAT3D(0, 0, 0), fsGravity, fsField);
  EXPECT_EQ(Text(fsGravity), "(1, 0, 0) 30 70");
  EXPECT_EQ(Text(fsField), "(7, 8, 9) 0 0");
  EXPECT_STREQ(penBase->GetForceName(11).str_String, "Marker not set");
  EXPECT_EQ(penBase->GetForceController(11), nullptr);
  // the router is asked, writes nothing, and controls its slot
  fsGravity = fsUntouched;
  fsField = fsUntouched;
  penBase->GetForce(10, FLOAT3D(0, 0, 0), fsGravity, fsField);
  EXPECT_EQ(Text(fsGravity), "(1, 0, 0) 30 70");
  EXPECT_EQ(Text(fsField), "(7, 8, 9) 0 0");
  EXPECT_STREQ(penBase->GetForceName(10).str_String, "Switch");
  EXPECT_EQ(penBase->GetForceController(10), &*(CEntity *)Property<CEntityPointer>(penBase, ID_GRAVITY0));

  CFogParameters fp = {};
  CHazeParameters hp = {};
  CMirrorParameters mp;
  CGradientParameters gp = {};
  FLOAT3D vView(0, 1, 0);
  EXPECT_FALSE(penBase->GetFog(0, fp));
  EXPECT_FALSE(penBase->GetHaze(0, hp, vView));
  EXPECT_FALSE(penBase->GetMirror(9, mp));
  EXPECT_FALSE(penBase->GetGradient(1, gp));
  EXPECT_STREQ(penBase->GetFogName(0).str_String, "Marker not set");
  EXPECT_STREQ(penBase->GetHazeName(0).str_String, "Marker not set");
  EXPECT_STREQ(penBase->GetMirrorName(9).str_String, "Marker not set");
  EXPECT_STREQ(penBase->GetGradientName(0).str_String, "Marker not set");
}

// The editor offers each slot only markers of its family, derived classes too.
TEST_F(WorldBaseTest, EachSlotTakesTheMarkersOfItsFamily)
{
  CEntity *penBase = Create("WorldBase");
  CEntity *penOther = Started("Marker", "Other");
  const struct {
    ULONG ulID;
    const char *strClass;
  } aCases[] = {
    {ID_GRAVITY0, "Gravity Marker"}, {ID_GRAVITY0 + 9, "Gravity Router"}, {ID_FOG0 + 3, "Fog Marker"},
    {ID_HAZE0 + 4, "Haze Marker"},   {ID_MIRROR0, "Mirror Marker"},       {ID_GRADIENT0 + 19, "Gradient Marker"},
  };
  for (const auto &c : aCases) {
    const SLONG slOffset = PropertyForID(penBase, c.ulID)->ep_slOffset;
    // of the class, derived from it, another class, NULL
    EXPECT_EQ(TargetAnswers(penBase, slOffset, penOther, c.strClass), std::vector<BOOL>({TRUE, TRUE, FALSE, FALSE}))
        << c.strClass;
  }
  EXPECT_EQ(TargetAnswers(penBase, PropertyForID(penBase, ID_FOG0)->ep_slOffset, penOther, "Haze Marker"),
            std::vector<BOOL>({FALSE, FALSE, FALSE, FALSE}));
}

// Loading the class binds the particles, the simple shadow's texture and the lightning's colours,
// its first animation playing once.
TEST_F(WorldBaseTest, LoadingTheClassBindsTheFilesTheGameNeeds)
{
  Create("WorldBase");
  ASSERT_NE(_toSimpleModelShadow.GetData(), nullptr);
  EXPECT_STREQ(_toSimpleModelShadow.GetData()->GetName().str_String, "Textures/Effects/Shadow/SimpleModelShadow.tex");
  ASSERT_NE(_aoLightningColor.GetData(), nullptr);
  EXPECT_STREQ(_aoLightningColor.GetData()->GetName().str_String, "Animations/Lightning.ani");
  EXPECT_EQ(_aoLightningColor.ao_iAnim, 0);
  EXPECT_EQ(_aoLightningColor.ao_ulPlayFlags & (APF_LOOPING | APF_PAUSED), 0u);
  EXPECT_NE(_toRomboidTrail.GetData(), nullptr);
}

// Without either file the game cannot run: the child looks for them in an installation that
// lacks one, and ends with the loader's message.
TEST_F(WorldBaseTest, LoadingTheClassWithoutItsFilesIsFatal)
{
  Create("WorldBase");
  for (const char *strMissing : {"Textures/Effects/Shadow/SimpleModelShadow.tex", "Animations/Lightning.ani"}) {
    const std::string strDir = InstallDir() + "Lacking/";
    const std::string strCommand = "rm -rf '" + strDir + "' && mkdir -p '" + strDir + "' && cp -r '" ZE_GAME_DATA "/.' '" +
                                   strDir + "' && rm '" + strDir + strMissing + "'";
    ASSERT_EQ(system(strCommand.c_str()), 0) << strCommand;
    EXPECT_EXIT(
      {
        _fnmApplicationPath = CTString(strDir.c_str());
        _toSimpleModelShadow.SetData(NULL);
        _aoLightningColor.SetData(NULL);
        _pTextureStock->FreeUnused();
        _pAnimStock->FreeUnused();
        CWorldBase_DLLClass.dec_OnInitClass();
      },
      ::testing::ExitedWithCode(1), std::string("Cannot load shadow texture: \n.*") + strMissing);
  }
}

}  // namespace
