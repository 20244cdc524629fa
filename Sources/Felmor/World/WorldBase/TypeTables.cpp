// The game's vocabulary for the small indices a world's polygons and sectors carry: written into
// every world when its first world base is made, with the console commands that check the level.

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>
#include <Felmor/World/Common/WorldBase.h>

// The world base's console commands, declared with the first world base of every world.
static CShellDeclarations _sdsWorldBase;
// These three commands are defined with the maintenance code. The macro only ties each name and
// signature to the list, and the console learns of them when CWorldBase_OnWorldInit declares that
// list.
SHELL_FUNCTION(_sdsWorldBase, "user ", void, MakeWorldStatistics, (void));
SHELL_FUNCTION(_sdsWorldBase, "user ", void, ReoptimizeAllBrushes, (void));
SHELL_FUNCTION(_sdsWorldBase, "user ", void, DoLevelSafetyChecks, (void));

// Cosines of the slopes the surfaces name.
static const FLOAT COS45 = 0.70710677f, COS5 = 0.9961947f, COS10 = 0.9848077f, COS15 = 0.9659258f,
                   COS60 = 0.49999997f;

namespace {

// A row carries its own slot in the world's array, so the order of the rows does not matter and a
// slot without a row is left as the world has it. Rows are filled by position, so a field added in
// the middle of a row type must be added at the same place in each row of its table.
struct TransformationRow {
  INDEX tr_i;
  const char *tr_strName;
};

struct BlendingRow {
  INDEX br_i;
  const char *br_strName;
  UBYTE br_ubType;
  COLOR br_col;
};

// Damage that an empty cell leaves out: none, first at once, every 100 seconds.
struct DamageCells {
  INDEX dc_iType;
  FLOAT dc_fAmount;
  FLOAT dc_tmDelay;
  // Seconds between two hits, not hits per second, so a smaller number hurts more: 2.0 every 0.5
  // seconds is 4 a second.
  FLOAT dc_tmInterval;
};
// The interval has no effect on the harm done, since the amount is 0. The tables below copy this
// value, so it has to stand above them.
const DamageCells dcNone = {0, 0.0f, 0.0f, 100.0f};

// Slopes are held as cosines, which fall as the ground gets steeper: COS5 (0.996) admits only
// nearly flat ground, COS45 (0.707) much more. To allow a steeper slope, lower the number.
struct SurfaceRow {
  INDEX sr_i;
  const char *sr_strName;
  FLOAT sr_fFriction;
  FLOAT sr_fStairsHeight;
  FLOAT sr_fStandSlopeCos;   // the steepest ground that holds an entity
  FLOAT sr_fJumpSlopeCos;    // the steepest ground to jump from
  DamageCells sr_dcWalk;
  // Copied bit for bit. The rows named "no impact" have the bit of value 2 set; "Roller coaster no
  // impact" has 3, which is that bit together with the 1 of "Roller coaster".
  ULONG sr_ulFlags;
};

struct ContentRow {
  INDEX cr_i;
  const char *cr_strName;
  ULONG cr_ulFlags;
  FLOAT cr_fDensity;
  FLOAT cr_fFluidFriction;
  FLOAT cr_fControlMultiplier;
  FLOAT cr_fSpeedMultiplier;
  DamageCells cr_dcSwim;
  // Separate from the swim damage, which has its own cells: both lava rows set this to 0 and do
  // their harm through cr_dcSwim alone.
  FLOAT cr_fDrowningAmount;
  FLOAT cr_tmDrowningInterval;
  // Goes together with cr_iKillDamageType. Only "Spikes" fills the pair, with 0.5 and
  // DMT_SPIKESTAB; the other rows leave both at 0.
  FLOAT cr_fKillImmersion;
  INDEX cr_iKillDamageType;
};

struct EnvironmentRow {
  INDEX er_i;
  const char *er_strName;
  INDEX er_iType;
  FLOAT er_fSize;
};

// Polygons carry these indices, so renumbering a row would change levels that already use it; a
// new row needs an index not yet taken.
const TransformationRow _atrTransformations[] = {
  {0, "None"},
  {1, "R Extremly Slow"}, {2, "R Very Slow"}, {3, "R Slow"}, {4, "R Medium"}, {5, "R Fast"}, {6, "R Very Fast"},
  {7, "R Extremly Fast"},
  {8, "Dummy 1"}, {9, "Dummy 2"}, {10, "Dummy 3"},
  {11, "Water movement extremly slow"}, {12, "Water movement very slow"}, {13, "Water movement slow"},
  {14, "Water movement normal"}, {15, "Water movement fast"},
  {16, "Stormy sky appearing"},
  {17, "Rotation Left 1"}, {18, "Rotation Left 2"}, {19, "Rotation Left 3"}, {20, "Rotation Left 4"},
  {21, "Rotation Left 5"}, {22, "Rotation Left 6"}, {23, "Rotation Left 7"}, {24, "Rotation Left 8"},
  {25, "Rotation Left 9"}, {26, "Rotation Left 10"},
  {27, "Rotation Right 1"}, {28, "Rotation Right 2"}, {29, "Rotation Right 3"}, {30, "Rotation Right 4"},
  {31, "Rotation Right 5"}, {32, "Rotation Right 6"}, {33, "Rotation Right 7"}, {34, "Rotation Right 8"},
  {35, "Rotation Right 9"}, {36, "Rotation Right 10"},
  {37, "D Extremly Slow"}, {38, "D Very Slow"}, {39, "D Slow"}, {40, "D Medium"}, {41, "D Fast"},
  {42, "D Very Fast"}, {43, "D Extremly Fast"}, {44, "D Super Fast"}, {45, "D Abnormaly Fast"},
};

// Rows 8, 10 and 15 are equal but for index and name, and so are 11 to 14; merging them would lose
// the index that tells them apart. Others share a type and differ by colour: "Blend" and "Blend
// pulsating half" are both 0x10, with 0xFFFFFFFF and 0xFFFFFFC0.
const BlendingRow _abrBlendings[] = {
  {0, "Opaque", 0x00, 0xFFFFFFFF},
  {1, "Shade", 0x30, 0xFFFFFFFF},
  {2, "Blend", 0x10, 0xFFFFFFFF},
  {3, "Add", 0x20, 0xFFFFFFFF},
  {4, "Shade pulsating", 0x30, 0x808080FF},
  {5, "Blend pulsating full", 0x10, 0xFFFFFF80},
  {6, "Add pulsating", 0x20, 0x808080FF},
  {7, "Blend pulsating half", 0x10, 0xFFFFFFC0},
  {8, "Wsc blend", 0x10, 0xFFFFFF00},
  {9, "Wsc shade", 0x30, 0xFFFFFFFF},
  {10, "Pyramid plate appearing", 0x10, 0xFFFFFF00},
  {11, "Activated plate 1", 0x20, 0x000000FF},
  {12, "Activated plate 2", 0x20, 0x000000FF},
  {13, "Activated plate 3", 0x20, 0x000000FF},
  {14, "Activated plate 4", 0x20, 0x000000FF},
  {15, "Activate pyramid morph room", 0x10, 0xFFFFFF00},
};

// Here the position is the index ("Lava 1" is 4), so new names belong at the end: one put in the
// middle would shift all that follow.
const char *const _astrIlluminations[] = {
  "None", "Vitraj 1", "Vitraj 2", "Vitraj 3", "Lava 1", "Lava 2", "Lava 3", "Misc 1", "Misc 2", "Misc 3",
};

// Standing and jumping have their own limits: "Roller coaster" holds an entity on slopes up to 45
// degrees but lets it jump only from ground of up to 5.
const SurfaceRow _asrSurfaces[] = {
  {0, "Standard", 1.0f, 1.0f, COS45, COS45, dcNone, 0},
  {1, "Ice", 0.045f, 1.0f, COS5, COS5, dcNone, 0},
  {2, "Standard - no step", 1.0f, -0.2f, COS10, COS10, dcNone, 0},
  {3, "Standard - high stairs", 1.0f, 2.0f, COS45, COS45, dcNone, 0},
  {4, "Ice climbable slope", 0.05f, 1.0f, COS15, COS15, dcNone, 0},
  {5, "Ice sliding slope", 0.001f, 0.0f, COS5, COS5, dcNone, 0},
  {6, "Ice less sliding", 0.06f, 1.0f, COS5, COS5, dcNone, 0},
  {7, "Roller coaster", 0.1f, 0.0f, COS45, COS5, dcNone, 1},
  {8, "Lava", 1.0f, 1.0f, COS45, COS45, {DMT_BURNING, 2.0f, 0.0f, 0.5f}, 0},
  {9, "Sand", 1.0f, 1.0f, COS45, COS45, dcNone, 0},
  {10, "Clibamble Slope", 2.0f, 1.0f, COS60, COS60, dcNone, 0},
  {11, "Standard - no impact", 1.0f, 1.0f, COS45, COS45, dcNone, 2},
  {12, "Water", 1.0f, 1.0f, COS45, COS45, dcNone, 0},
  {13, "Red sand", 1.0f, 1.0f, COS45, COS45, dcNone, 0},
  {14, "Ice sliding slope no impact", 0.001f, 0.0f, COS5, COS5, dcNone, 2},
  {15, "Roller coaster no impact", 0.1f, 0.0f, COS45, COS5, dcNone, 3},
  {16, "Standard - high stairs no impact", 1.0f, 2.0f, COS45, COS45, dcNone, 2},
  {17, "Grass", 1.0f, 1.0f, COS45, COS45, dcNone, 0},
  {18, "Wood", 1.0f, 1.0f, COS45, COS45, dcNone, 0},
  {19, "Grass sliding", 0.1f, 0.0f, COS45, COS5, dcNone, 1},
  {20, "Grass no impact", 1.0f, 1.0f, COS45, COS45, dcNone, 2},
  {21, "Snow", 1.0f, 1.0f, COS45, COS45, dcNone, 0},
};

// Damage per second is the amount divided by the interval: "Lava" does 50 / 0.25 = 200, and "Lava
// (-10HP/SEC)" does 5 / 0.5 = 10, as its name tells the designer. Keep that name in step with its
// cells.
const ContentRow _acrContents[] = {
  {0, "Air", 5, 0.0f, 0.0f, 1.0f, 1.0f, dcNone, 10.0f, 1.0f, 0.0f, 0},
  {1, "Water", 26, 1000.0f, 0.0f, 2.0f, 0.75f, dcNone, 10.0f, 1.0f, 0.0f, 0},
  {2, "Lava", 16, 800.0f, 1.0f, 2.0f, 0.5f, {DMT_BURNING, 50.0f, 0.0f, 0.25f}, 0.0f, 1.0f, 0.0f, 0},
  {3, "Cold Water", 26, 1000.0f, 0.0f, 2.0f, 0.75f, {DMT_FREEZING, 1.0f, 5.0f, 1.0f}, 10.0f, 1.0f, 0.0f, 0},
  {4, "Spikes", 17, 500.0f, 0.5f, 1.0f, 0.75f, dcNone, 10.0f, 1.0f, 0.5f, DMT_SPIKESTAB},
  {5, "Desert heat", 5, 0.0f, 0.0f, 1.0f, 1.0f, {DMT_HEAT, 10.0f, 10.0f, 2.0f}, 10.0f, 1.0f, 0.0f, 0},
  {6, "Lava (-10HP/SEC)", 24, 1000.0f, 0.0f, 2.0f, 0.75f, {DMT_BURNING, 5.0f, 0.0f, 0.5f}, 0.0f, 1.0f, 0.0f, 0},
};

// "Corridor" and "Underwater" have the same type and size, so only index and name keep them apart.
const EnvironmentRow _aerEnvironments[] = {
  {0, "Normal", 1, 1.4f},        {1, "Generic", 0, 7.5f},       {2, "Small room", 0, 2.5f},
  {3, "Medium room", 0, 11.6f},  {4, "Big room", 0, 21.6f},     {5, "Corridor", 0, 1.8f},
  {6, "Arena", 0, 36.2f},        {7, "Long corridor", 0, 13.5f}, {8, "Small canyon", 0, 17.5f},
  {9, "Big canyon", 0, 100.0f},  {10, "Open space", 0, 42.5f},  {11, "Cave", 0, 14.6f},
  {12, "Sewers", 0, 1.7f},       {13, "Underwater", 0, 1.8f},
};

}  // namespace

// Copies each table into the world's own arrays, then declares the console commands. The indices
// are used as they stand, so each must lie within the world's array, and pwo must not be NULL.
// Running it again for the same world writes the same values.
void CWorldBase_OnWorldInit(CWorld *pwo)
{
  for (const TransformationRow &tr : _atrTransformations) {
    pwo->wo_attTextureTransformations[tr.tr_i].tt_strName = tr.tr_strName;
  }
  for (const BlendingRow &br : _abrBlendings) {
    CTextureBlending &tb = pwo->wo_atbTextureBlendings[br.br_i];
    tb.tb_strName = br.br_strName;
    tb.tb_ubBlendingType = br.br_ubType;
    tb.tb_colMultiply = br.br_col;
  }
  // The table has no index column, so the loop counter is the slot; the cast keeps the comparison
  // between two INDEX values.
  for (INDEX i = 0; i < (INDEX)ARRAYCOUNT(_astrIlluminations); i++) {
    pwo->wo_aitIlluminationTypes[i].it_strName = _astrIlluminations[i];
  }
  for (const SurfaceRow &sr : _asrSurfaces) {
    CSurfaceType &st = pwo->wo_astSurfaceTypes[sr.sr_i];
    st.st_strName = sr.sr_strName;
    st.st_fFriction = sr.sr_fFriction;
    st.st_fStairsHeight = sr.sr_fStairsHeight;
    // The standing limit goes into the field the engine calls climb slope.
    st.st_fClimbSlopeCos = sr.sr_fStandSlopeCos;
    st.st_fJumpSlopeCos = sr.sr_fJumpSlopeCos;
    st.st_iWalkDamageType = sr.sr_dcWalk.dc_iType;
    st.st_fWalkDamageAmount = sr.sr_dcWalk.dc_fAmount;
    st.st_tmWalkDamageDelay = sr.sr_dcWalk.dc_tmDelay;
    // Despite the field's name this is the interval in seconds; a rate put here would turn fast
    // damage into slow.
    st.st_tmWalkDamageFrequency = sr.sr_dcWalk.dc_tmInterval;
    st.st_ulFlags = sr.sr_ulFlags;
  }
  for (const ContentRow &cr : _acrContents) {
    CContentType &ct = pwo->wo_actContentTypes[cr.cr_i];
    ct.ct_strName = cr.cr_strName;
    ct.ct_ulFlags = cr.cr_ulFlags;
    ct.ct_fDensity = cr.cr_fDensity;
    ct.ct_fFluidFriction = cr.cr_fFluidFriction;
    ct.ct_fControlMultiplier = cr.cr_fControlMultiplier;
    ct.ct_fSpeedMultiplier = cr.cr_fSpeedMultiplier;
    ct.ct_iSwimDamageType = cr.cr_dcSwim.dc_iType;
    ct.ct_fSwimDamageAmount = cr.cr_dcSwim.dc_fAmount;
    ct.ct_tmSwimDamageDelay = cr.cr_dcSwim.dc_tmDelay;
    ct.ct_tmSwimDamageFrequency = cr.cr_dcSwim.dc_tmInterval;
    ct.ct_fDrowningDamageAmount = cr.cr_fDrowningAmount;
    // The row's interval fills the engine's delay field; drowning has no separate wait before the
    // first hit in this table.
    ct.ct_tmDrowningDamageDelay = cr.cr_tmDrowningInterval;
    ct.ct_fKillImmersion = cr.cr_fKillImmersion;
    ct.ct_iKillDamageType = cr.cr_iKillDamageType;
  }
  for (const EnvironmentRow &er : _aerEnvironments) {
    CEnvironmentType &et = pwo->wo_aetEnvironmentTypes[er.er_i];
    et.et_strName = er.er_strName;
    et.et_iType = er.er_iType;
    et.et_fSize = er.er_fSize;
  }
  // The commands look up the current world when they run, so declaring them here does not bind
  // them to pwo.
  _pShell->DeclareSymbols(_sdsWorldBase);
}
