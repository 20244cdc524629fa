// The blood spray: its event, its life, the owner's box and gravity it takes, and what it draws
// by type.

#include "ParticleTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Ska/ModelInstance.h>
#include <Felmor/Effects/BloodSpray.h>

// This file's names, apart from those of the files compiled with it.
namespace bloodspraytests {

using namespace felmortest;

namespace {

ULONG ID(INDEX n) { return (603UL << 8) + n; }
const ULONG TYPE = ID(1), SPAWN = ID(2), BOX_SIZED = ID(8), GRAVITY_DIR = ID(9), GRAVITY_ACC = ID(10),
            BOX_ORIGINAL = ID(13);

class BloodSprayTest : public DrawerTest {
protected:
  void SetUp(void) override
  {
    DrawerTest::SetUp();
    LayOutGameData();
    SetSessionWord(34, 2);
  }

  // A standing owner drawn as a model, stretched.
  CEntity *Owner(const FLOAT3D &vStretch)
  {
    CEntity *pen = Probe(CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
    pen->InitAsModel();
    pen->SetModel(CTFileName("Models\\Editor\\Axis.mdl"));
    pen->en_pmoModelObject->mo_Stretch = vStretch;
    return pen;
  }

  CEntityPointer Spray(CEntity *penOwner, INDEX iType, FLOAT fSizeMultiplier = 1.0f)
  {
    CEntityPointer pen = Create("BloodSpray", CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
    ESpawnSpray ess;
    ess.sptType = (SprayParticlesType)iType;
    ess.fDamagePower = 1.0f;
    ess.fSizeMultiplier = fSizeMultiplier;
    ess.penOwner = penOwner;
    pen->Initialize(ess);
    return pen;
  }

  static bool Gone(CEntity *pen) { return (pen->GetFlags() & ENF_DELETED) != 0; }
};

TEST_F(BloodSprayTest, EventDefaults)
{
  ESpawnSpray ess;
  EXPECT_EQ(ess.ee_slEvent, 0x25B0000);
  EXPECT_EQ(ess.vDirection, FLOAT3D(0, 1, 0));
  EXPECT_EQ(ess.colTintColor, 0xFFFFFFFFu);
  EXPECT_EQ(ess.colSprayColor, 0xFFFFFFFFu);
  EXPECT_EQ((INDEX)ess.sptType, 0);
}

// 80 ticks of life, whatever it draws; none without an owner that has a model.
TEST_F(BloodSprayTest, LivesFourSeconds)
{
  for (INDEX iType : {0, 1}) {
    CEntityPointer pen = Spray(Owner(FLOAT3D(1, 1, 1)), iType);
    INDEX ct = 0;
    while (!Gone(pen) && ct < 200) {
      Tick();
      ct++;
    }
    EXPECT_EQ(ct, 80) << iType;
  }
  EXPECT_TRUE(Gone(Spray(NULL, 1)));
  EXPECT_TRUE(Gone(Spray(Probe(), 1)));   // an owner without a model
}

// The sized box by stretch and multiplier, the original by stretch; a standing owner's gravity.
TEST_F(BloodSprayTest, OwnerBoxAndGravity)
{
  const struct {
    FLOAT3D vStretch;
    FLOAT fMultiplier;
  } aCases[] = {{FLOAT3D(2, 1, 1), 1.5f}, {FLOAT3D(-2, 1, 1), 1.5f}, {FLOAT3D(2, 1, 1), 0.0f}};
  for (const auto &c : aCases) {
    CEntity *penOwner = Owner(c.vStretch);
    FLOATaabbox3D boxFrame;
    penOwner->en_pmoModelObject->GetCurrentFrameBBox(boxFrame);
    CEntityPointer pen = Spray(penOwner, 1, c.fMultiplier);
    ASSERT_FALSE(Gone(pen));
    const FLOATaabbox3D &boxSized = Property<FLOATaabbox3D>(pen, BOX_SIZED);
    const FLOATaabbox3D &boxOriginal = Property<FLOATaabbox3D>(pen, BOX_ORIGINAL);
    for (INDEX i = 1; i <= 3; i++) {
      const FLOAT fStretch = std::fabs(c.vStretch(i));
      EXPECT_FLOAT_EQ(boxSized.Min()(i), boxFrame.Min()(i) * fStretch * c.fMultiplier) << i;
      EXPECT_FLOAT_EQ(boxSized.Max()(i), boxFrame.Max()(i) * fStretch * c.fMultiplier) << i;
      EXPECT_FLOAT_EQ(boxOriginal.Min()(i), boxFrame.Min()(i) * fStretch) << i;
      EXPECT_FLOAT_EQ(boxOriginal.Max()(i), boxFrame.Max()(i) * fStretch) << i;
    }
    EXPECT_EQ(Property<FLOAT3D>(pen, GRAVITY_DIR), FLOAT3D(0, -1, 0));
    EXPECT_EQ(Property<FLOAT>(pen, GRAVITY_ACC), 30.0f);
  }
}

// What each type draws: none nothing, sparks four layers, a tree wood then leaves.
TEST_F(BloodSprayTest, DrawsByType)
{
  const struct {
    INDEX iType;
    std::vector<CTextureObject *> apto;
  } aCases[] = {
    {0, {}},
    {17, {}},
    {2, {&_toBonesSprayTexture}},
    {8, {&_toMetalSprayTexture, &_toBulletSmoke, &_toBloodSprayTexture, &_toElectricitySparks}},
    {12, {&_toMetalSprayTexture, &_toBulletSmoke, &_toElectricitySparks}},
    {13, {&_toLarvaProjectileSpray, &_toBulletSmoke, &_toElectricitySparks}},
    {15, {&_toWoodSprayTexture, &_toTreeSprayTexture}},
  };
  for (const auto &c : aCases) {
    CEntityPointer pen = Spray(Owner(FLOAT3D(1, 1, 1)), 1);
    Property<INDEX>(pen, TYPE) = c.iType;
    ParticleRecorder rec;
    ViewAt(rec, Property<FLOAT>(pen, SPAWN) + 0.15f, 4.0f);
    pen->RenderParticles();
    ExpectPattern(rec, std::to_string(c.iType));
    std::vector<CTextureObject *> apto;
    for (const ParticleBatch &bat : rec.Batches()) {
      apto.push_back(bat.pto);
    }
    EXPECT_EQ(apto, c.apto) << c.iType;
  }
}

// A skeletal owner gives its collision box as it is, neither stretched nor multiplied; one seen
// only in the editor too, since it has no model object to measure.
TEST_F(BloodSprayTest, SkeletalOwnerGivesItsCollisionBox)
{
  for (bool bEditor : {false, true}) {
    CEntity *penOwner = Probe(CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
    if (bEditor) {
      penOwner->InitAsSkaEditorModel();
    } else {
      penOwner->InitAsSkaModel();
    }
    penOwner->en_pmiModelInstance = CreateModelInstance("Owner");
    penOwner->en_pmiModelInstance->AddColisionBox("Body", FLOAT3D(-1, -2, -3), FLOAT3D(1, 2, 3));
    penOwner->en_pmiModelInstance->mi_vStretch = FLOAT3D(2, 2, 2);
    CEntityPointer pen = Spray(penOwner, 1, 1.5f);
    ASSERT_FALSE(Gone(pen)) << bEditor;
    const FLOATaabbox3D &box = Property<FLOATaabbox3D>(pen, BOX_SIZED);
    EXPECT_EQ(box.Min(), FLOAT3D(-1, -2, -3)) << bEditor;
    EXPECT_EQ(box.Max(), FLOAT3D(1, 2, 3)) << bEditor;
  }
}

// The layers a type draws are the drawers' own with the power, gravity and colour of its row:
// sparks with blood at half power in white, without blood the same less the blood, a tree's wood
// at half power and two thirds of the gravity in the spray colour, then the leaves in the
// original box, tinted.
TEST_F(BloodSprayTest, RenderRowsPassPowerGravityAndColour)
{
  const COLOR colTint = 0xFF8040FF, colSpray = 0x80C0FFFF;
  const auto Batches = [](const ParticleRecorder &rec) {
    std::vector<std::vector<std::string>> aastr;
    for (const ParticleBatch &bat : rec.Batches()) {
      aastr.push_back(bat.astrParticles);
    }
    return aastr;
  };
  for (INDEX iType : {8, 12, 15}) {
    CEntity *penOwner = Owner(FLOAT3D(2, 1, 1));
    CEntityPointer pen = Spray(penOwner, iType, 1.5f);
    Property<FLOAT>(pen, ID(6)) = 0.8f;                      // damage power
    Property<FLOAT>(pen, ID(11)) = 2.0f;                     // leaves power
    Property<COLOR>(pen, ID(12)) = colTint;
    Property<COLOR>(pen, ID(14)) = colSpray;
    const FLOAT tmSpawn = Property<FLOAT>(pen, SPAWN), fGravity = Property<FLOAT>(pen, GRAVITY_ACC);
    const FLOAT3D vGravity = Property<FLOAT3D>(pen, GRAVITY_DIR), vDir = Property<FLOAT3D>(pen, ID(3));
    const FLOATaabbox3D boxSized = Property<FLOATaabbox3D>(pen, BOX_SIZED);
    const FLOATaabbox3D boxOriginal = Property<FLOATaabbox3D>(pen, BOX_ORIGINAL);
    const FLOAT tmView = tmSpawn + 0.3f;

    ParticleRecorder rec;
    ViewAt(rec, tmView, 4.0f);
    pen->RenderParticles();
    ParticleRecorder recExpected;
    ViewAt(recExpected, tmView, 4.0f);
    const FLOAT3D vSource = pen->GetLerpedPlacement().pl_vPosition;
    if (iType == 15) {
      Particles_BloodSpray(SPT_WOOD, vSource, vGravity, fGravity / 1.5f, boxSized, vDir, tmSpawn, 0.4f, colSpray);
      Particles_Leaves(penOwner, boxOriginal, vSource, 0.8f, 1.6f, vGravity, fGravity * 0.5f, tmSpawn,
                       MulColors(colTint, colSpray));
    } else {
      Particles_MetalParts(pen, tmSpawn, boxSized, 0.8f);
      Particles_DamageSmoke(pen, tmSpawn, boxSized, 0.8f);
      if (iType == 8) {
        Particles_BloodSpray(SPT_BLOOD, vSource, vGravity, fGravity, boxSized, vDir, tmSpawn, 0.4f, 0xFFFFFFFF);
      }
      Particles_ElectricitySparks(pen, tmSpawn, 5.0f, 0.0f, 32);
    }
    EXPECT_EQ(Batches(rec), Batches(recExpected)) << iType;
    EXPECT_FALSE(rec.Batches().empty()) << iType;
    // the rows tell the powers and colours apart
    ParticleRecorder recFull;
    ViewAt(recFull, tmView, 4.0f);
    Particles_BloodSpray(iType == 15 ? SPT_WOOD : SPT_BLOOD, vSource, vGravity, fGravity, boxSized, vDir, tmSpawn, 0.8f,
                         0xFFFFFFFF);
    ASSERT_GE(rec.Batches().size(), 2u);
    EXPECT_NE(recFull.Batches()[0].astrParticles, rec.Batches()[iType == 15 ? 0 : 2].astrParticles) << iType;
    // a tree's spray stored without its owner draws its wood and no leaves
    if (iType == 15) {
      Property<CEntityPointer>(pen, ID(5)) = NULL;
      ParticleRecorder recNoOwner;
      ViewAt(recNoOwner, tmView, 4.0f);
      pen->RenderParticles();
      ASSERT_EQ(recNoOwner.Batches().size(), 1u);
      EXPECT_EQ(recNoOwner.Batches()[0].astrParticles, rec.Batches()[0].astrParticles);
    }
  }
}

}  // namespace

}  // namespace bloodspraytests
