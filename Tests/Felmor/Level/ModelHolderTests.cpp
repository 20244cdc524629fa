// The older model holders: the simple one's set-up and custom light, and the skeletal one.

#include "../Support/GameSession.h"

#include <Felmor/Level/ModelHolder.h>
#include <Felmor/Level/ModelHolder3.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Ska/ModelInstance.h>

#include <cmath>

using namespace felmortest;

namespace {

// Sets up two kinds of model holder inside a game session and checks what their set-up leaves
// behind. A test writes the model and texture files it needs, creates a holder, changes its
// properties by numeric id, and only then initializes it, because set-up is what clamps values,
// loads files and picks render and collision flags. Results are read back from the same
// properties, the model object or instance, the console text and the shading call. A property
// changed after set-up is followed by another set-up where it names a file, while the shading
// properties are read at the next shading call.
ULONG MH(INDEX n) { return (203UL << 8) + n; }
// The class number sits above the low byte and the property number in it, so MH3(3) is 242 * 256 +
// 3 = 0xF203, while MH(3) is 0xCB03.
ULONG MH3(INDEX n) { return (242UL << 8) + n; }

// Supplies the Axis model and Vector texture that a holder falls back on when no file is named,
// plus a Lamp pair that differs from them.
class ModelHolderTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteEditorModel("Models\\Editor\\Axis.mdl");
    WriteTexture("Models\\Editor\\Vector.tex");
    WriteEditorModel("Models\\Misc\\Lamp.mdl");
    WriteTexture("Models\\Misc\\Lamp.tex");
  }
  // Both stretches are written before Initialize, since the clamping happens there; the other
  // properties keep their defaults.
  CEntity *Holder(FLOAT fAll, FLOAT fX)
  {
    CEntity *pen = Create("ModelHolder");
    Property<FLOAT>(pen, MH(3)) = fAll;
    Property<FLOAT>(pen, MH(4)) = fX;
    pen->Initialize(EVoid());
    return pen;
  }
};

TEST_F(ModelHolderTest, StretchesAreClamped)
{
  // Both values are held to 0.01..100, and negative ones rise to 0.01 instead of keeping their
  // sign.
  struct Case {
    FLOAT fAll, fX, fAllAfter, fXAfter;
  } aCases[] = {{1.0f, 150.0f, 1.0f, 100.0f}, {0.0f, 2.0f, 0.01f, 2.0f}, {-2.0f, -3.0f, 0.01f, 0.01f}, {200.0f, 0.5f, 100.0f, 0.5f}};
  for (const Case &c : aCases) {
    CEntity *pen = Holder(c.fAll, c.fX);
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, MH(3)), c.fAllAfter) << c.fAll;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, MH(4)), c.fXAfter) << c.fX;
    // The product is taken from the clamped values: the last case gives 0.5 * 100 = 50, not 0.5 *
    // 200 = 100.
    EXPECT_FLOAT_EQ(pen->en_pmoModelObject->mo_Stretch(1), c.fXAfter * c.fAllAfter);
    EXPECT_FLOAT_EQ(pen->en_pmoModelObject->mo_Stretch(2), c.fAllAfter);
  }
}

// A new model renames the texture at the next set-up; the first set-up, a world's load, keeps it.
TEST_F(ModelHolderTest, NewModelTakesTheTextureBesideIt)
{
  CEntity *penLoaded = Create("ModelHolder");
  Property<CTFileName>(penLoaded, MH(1)) = CTString(CTFileName::convertFromWin32("Models\\Misc\\Lamp.mdl"));
  penLoaded->Initialize(EVoid());
  EXPECT_STREQ(Property<CTFileName>(penLoaded, MH(2)).str_String, CTFileName::convertFromWin32("Models\\Editor\\Vector.tex"));

  CEntity *pen = Holder(1.0f, 1.0f);
  EXPECT_STREQ(pen->GetDescription().str_String, "Axis,Vector");
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  Property<CTFileName>(pen, MH(1)) = CTString(CTFileName::convertFromWin32("Models\\Misc\\Lamp.mdl"));
  // This is the second set-up of the same entity, so the changed model name now replaces
  // Vector.tex with Lamp.tex.
  pen->Reinitialize();
  EXPECT_STREQ(Property<CTFileName>(pen, MH(2)).str_String, CTFileName::convertFromWin32("Models\\Misc\\Lamp.tex"));
  EXPECT_STREQ(pen->GetDescription().str_String, "Lamp,Lamp");
}

TEST_F(ModelHolderTest, CustomShadingAndItsLightAnimation)
{
  CEntity *pen = Create("ModelHolder");
  Property<CTFileName>(pen, MH(18)) = CTString("Animations/Missing.ani");
  Property<BOOL>(pen, MH(8)) = TRUE;
  Property<BOOL>(pen, MH(11)) = TRUE;
  // Takes the output gathered so far, so that the search below concerns what the set-up prints.
  Console();
  pen->Initialize(EVoid());
  EXPECT_NE(Console().find("Cannot load 'Animations/Missing.ani': "), std::string::npos);
  // A failed load empties the file name, and set-up still completes with its flags in place.
  EXPECT_STREQ(Property<CTFileName>(pen, MH(18)).str_String, "");
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3F840u);
  EXPECT_TRUE(pen->GetFlags() & 0x100);
  EXPECT_FALSE(pen->GetFlags() & 0x200);

  FLOAT3D vLight(1, 2, 3);
  COLOR colLight = 0x01010100, colAmbient = 0x02020200;
  // The custom light is still switched off here, so the caller's direction and colours must come
  // back untouched.
  EXPECT_TRUE(pen->AdjustShadingParameters(vLight, colLight, colAmbient));
  EXPECT_EQ(colLight, 0x01010100u);
  EXPECT_EQ(vLight, FLOAT3D(1, 2, 3));

  Property<BOOL>(pen, MH(14)) = TRUE;
  Property<ANGLE3D>(pen, MH(15)) = ANGLE3D(0, -90, 0);   // straight down
  Property<COLOR>(pen, MH(16)) = 0x80808000;
  Property<COLOR>(pen, MH(17)) = 0x10203000;
  EXPECT_TRUE(pen->AdjustShadingParameters(vLight, colLight, colAmbient));
  EXPECT_EQ(colLight, 0x80808000u);
  EXPECT_EQ(colAmbient, 0x10203000u);
  // The direction returned points back toward the light: a light shining straight down gives (0,
  // 1, 0).
  EXPECT_NEAR(vLight(1), 0.0f, 1e-5f);
  EXPECT_NEAR(vLight(2), 1.0f, 1e-5f);
  EXPECT_NEAR(vLight(3), 0.0f, 1e-5f);

  // a light animation of one colour frame, 0x80FF0000, tints both colours by it
  CAnimData ad;
  ad.CreateAnimations(1, "Shade", 0, 0.1f);
  // Both frames hold the same colour, so the result does not depend on when the animation is
  // sampled.
  INDEX aiFrames[2] = {(INDEX)0x80FF0000, (INDEX)0x80FF0000};
  ad.SetFrames(0, 2, aiFrames);
  ad.Save_t(CTString("Animations/HolderShade.ani"));
  Property<CTFileName>(pen, MH(18)) = CTString("Animations/HolderShade.ani");
  // The animation file is loaded by set-up, so it must be saved and named before this call.
  pen->Reinitialize();
  EXPECT_TRUE(pen->AdjustShadingParameters(vLight, colLight, colAmbient));
  // Each channel is scaled by the tint's over 255: red 0x80 * 0x80 / 0xFF gives 0x40, green 0x80 *
  // 0xFF / 0xFF stays 0x80, and blue is multiplied by 0.
  EXPECT_EQ(colLight, 0x40800000u);
  EXPECT_EQ(colAmbient, 0x08200000u);
}

// Axis is the fallback model and Crate a second one with its own name, so the instance's name
// tells which was loaded; neither needs any mesh.
class ModelHolder3Test : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    WriteData("Models\\Editor\\Ska\\Axis.smc", "NAME \"Axis\"; { }");
    WriteData("Models\\Test\\Crate.smc", "NAME \"Crate\"; { }");
  }
  CEntity *Holder3(const char *strFile)
  {
    CEntity *pen = Create("ModelHolder3");
    Property<CTFileName>(pen, MH3(1)) = CTString(CTFileName::convertFromWin32(strFile));
    pen->Initialize(EVoid());
    return pen;
  }
};

TEST_F(ModelHolder3Test, SetUpStretchAndMissingModel)
{
  CEntity *pen = Create("ModelHolder3");
  Property<ANGLE3D>(pen, MH3(4)) = ANGLE3D(-0.001f, 2000.0f, -5.0f);
  Property<FLOAT>(pen, MH3(3)) = 2.0f;
  Property<BOOL>(pen, MH3(8)) = TRUE;
  pen->Initialize(EVoid());
  // Each axis is limited by size to 0.01..1000. The sign survives for -5, but -0.001 is too small
  // and becomes +0.01.
  EXPECT_EQ(Property<ANGLE3D>(pen, MH3(4)), ANGLE3D(0.01f, 1000.0f, -5.0f));
  // The overall stretch of 2 is applied after the limits and the product is not limited again, so
  // the second axis reaches 2000.
  EXPECT_EQ(pen->en_pmiModelInstance->mi_vStretch, FLOAT3D(0.02f, 2000.0f, -10.0f));
  EXPECT_STREQ(Property<CTFileName>(pen, MH3(1)).str_String, CTFileName::convertFromWin32("Models\\Editor\\Ska\\Axis.smc"));
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_SKAMODEL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3F840u);
  EXPECT_TRUE(pen->GetFlags() & 0x100);
  EXPECT_STREQ(pen->GetDescription().str_String, "Axis");

  Console();
  CEntity *penMissing = Holder3("Models\\Test\\Missing.smc");
  EXPECT_NE(Console().find("Cannot load ska model '" + std::string(CTFileName::convertFromWin32("Models\\Test\\Missing.smc")) + "':\n"),
            std::string::npos);
  // The instance falls back to Axis while the property below keeps the name that could not be
  // loaded.
  EXPECT_STREQ(penMissing->en_pmiModelInstance->GetName().str_String, "Axis");
  EXPECT_STREQ(Property<CTFileName>(penMissing, MH3(1)).str_String,
               CTFileName::convertFromWin32("Models\\Test\\Missing.smc"));

  EntityStats es;
  EXPECT_TRUE(Holder3("Models\\Test\\Crate.smc")->FillEntityStatistics(&es));
  EXPECT_STREQ(es.es_strName.str_String, "Crate");
  EXPECT_EQ(es.es_ctCount, 1);
}

TEST_F(ModelHolder3Test, ShadingModes)
{
  CEntity *pen = Holder3("Models\\Test\\Crate.smc");
  struct Case {
    INDEX iMode, iShadows;
    COLOR colLight, colAmbient;
    BOOL bResult;
  } aCases[] = {
      {0, 1, 0x80402000, 0x10101000, TRUE},     // automatic: unchanged
      {1, 0, 0x00000000, 0x90FF3000, FALSE},    // constant: the sum, light off; no shadows
      {2, 2, 0x11223300, 0x44556600, TRUE},     // customized: its own
  };
  for (const Case &c : aCases) {
    Property<INDEX>(pen, MH3(14)) = c.iMode;
    Property<INDEX>(pen, MH3(11)) = c.iShadows;
    // The custom colours and direction are set in every case, which shows that the first two modes
    // ignore them.
    Property<COLOR>(pen, MH3(16)) = 0x11223300;
    Property<COLOR>(pen, MH3(17)) = 0x44556600;
    Property<ANGLE3D>(pen, MH3(15)) = ANGLE3D(0, -90, 0);
    FLOAT3D vLight(1, 0, 0);
    // The ambient green is high on purpose: in constant mode 0x40 + 0xF0 exceeds a byte and must
    // stop at 0xFF without carrying into red, which is 0x80 + 0x10 = 0x90.
    COLOR colLight = 0x80402000, colAmbient = 0x10F01000;
    if (c.iMode == 0) {
      colAmbient = 0x10101000;
    }
    EXPECT_EQ(pen->AdjustShadingParameters(vLight, colLight, colAmbient), c.bResult) << c.iMode;
    EXPECT_EQ(colLight, c.colLight) << c.iMode;
    EXPECT_EQ(colAmbient, c.colAmbient) << c.iMode;
    EXPECT_NEAR(vLight(2), c.iMode == 2 ? 1.0f : 0.0f, 1e-5f);
  }
}

// Damage and death change nothing; activation switches the model; its parent's destruction
// removes it and reaches its children.
TEST_F(ModelHolder3Test, ReactsOnlyToActivationAndRangeDestruction)
{
  CEntity *pen = Create("ModelHolder3");
  // Starts switched off: the editor-only render type and no collision, even though the collision
  // property is on.
  Property<BOOL>(pen, MH3(26)) = FALSE;
  Property<BOOL>(pen, MH3(8)) = TRUE;
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_SKAEDITORMODEL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  pen->InflictDirectDamage(pen, pen, DMT_EXPLOSION, 1000.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 1, 0));
  Send(pen, EDeath());
  // Sent after the damage and the death event, so the switch to the visible model also proves that
  // neither of them ended the entity's event handling.
  Send(pen, EActivate());
  Ticks(2);
  EXPECT_FALSE(pen->en_ulFlags & ENF_DELETED);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_SKAMODEL);
  EXPECT_TRUE(Property<BOOL>(pen, MH3(26)));
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3F840u);
  Send(pen, EDeactivate());
  Ticks(2);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_SKAEDITORMODEL);
  EXPECT_FALSE(Property<BOOL>(pen, MH3(26)));
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);

  CProbe *penChild = Probe();
  penChild->SetParent(pen);
  // Keeps a reference to the holder, so its flags can still be read after it has been deleted.
  CEntityPointer penHeld = pen;
  Send(pen, ERangeModelDestruction());
  Ticks(2);
  EXPECT_TRUE(penHeld->en_ulFlags & ENF_DELETED);
  EXPECT_EQ(penChild->Count(EVENTCODE_ERangeModelDestruction), 1);
}

}  // namespace
