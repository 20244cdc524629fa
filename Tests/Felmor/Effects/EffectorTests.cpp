// The effector: its tables, its life timed tick by tick, the triggered fades, the moving ring,
// the flares' light (R2), and what it draws: the bursts, the beam and the portal lightnings (R3).

#include "ParticleTestSupport.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Felmor/Effects/Effector.h>

#include <cstdio>
#include <functional>
#include <map>

extern CStaticStackArray<FLOAT3D> avModelFXVertices;

// This file's names, apart from those of the files compiled with it.
namespace effectortests {

using namespace felmortest;

namespace {

ULONG ID(INDEX n)
{
  return (608UL << 8) + n;
}

class EffectorTest : public DrawerTest {
protected:
  void SetUp(void) override
  {
    DrawerTest::SetUp();
    LayOutGameFiles({"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex", "Models/CutSequences/SpaceShip",
                     "Animations/Effector.ani", "Textures/Effects/Flares"});
    WriteEditorModel("Models/EffectorTest/Box.mdl");
    WriteEditorModel("Models/EffectorTest/RightSide.mdl");
  }
  FLOAT Now(void)
  {
    return TickTime(m_ctTicks);
  }
  CEntity *Effector(INDEX eetType, FLOAT tmLife, const FLOAT3D &vPos = FLOAT3D(0, 0, 0),
                    const std::function<void(ESpawnEffector &)> &more = nullptr)
  {
    _pTimer->SetCurrentTick(Now());   // as for an entity created in the last tick
    CEntity *pen = Create("Effector", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    ESpawnEffector ese;
    ese.eetType = (EffectorEffectType)eetType;
    ese.tmLifeTime = tmLife;
    if (more) {
      more(ese);
    }
    pen->Initialize(ese);
    return pen;
  }
  static bool Gone(CEntity *pen)
  {
    return (pen->GetFlags() & ENF_DELETED) != 0;
  }
  // Seconds from now until the effector is gone, ticking; -1 when it lives through ct ticks.
  FLOAT Life(CEntity *pen, INDEX ct = 400)
  {
    const FLOAT tmStart = Now();
    for (INDEX i = 0; i < ct && !Gone(pen); i++) {
      Tick();
    }
    return Gone(pen) ? Now() - tmStart : -1.0f;
  }
  // A model entity of the test's box, 1 wide and 2 high on its origin, stretched; its model on
  // the positive x side alone when asked.
  CEntity *ModelEntity(const FLOAT3D &vPos, const FLOAT3D &vStretch = FLOAT3D(1, 1, 1), bool bRightSide = false)
  {
    CEntity *pen = Probe(CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    pen->InitAsModel();
    pen->SetModel(CTString(bRightSide ? "Models/EffectorTest/RightSide.mdl" : "Models/EffectorTest/Box.mdl"));
    if (bRightSide) {
      // the data moved 2 units along +x, once for the data loaded
      CStaticStackArray<FLOAT3D> av;
      pen->GetModelVerticesAbsolute(av, 0.0f, 0.0f);
      bool bLeft = false;
      for (INDEX i = 0; i < av.Count(); i++) {
        bLeft = bLeft || av[i](1) < vPos(1);
      }
      CModelData *pmd = pen->en_pmoModelObject->GetData();
      if (bLeft) {
        pmd->md_vCompressedCenter(1) -= 2.0f / pmd->md_Stretch(1);
      }
    }
    pen->en_pmoModelObject->StretchModel(vStretch);
    return pen;
  }
  static UBYTE Alpha(CEntity *pen)
  {
    return (UBYTE)(pen->en_pmoModelObject->GetModelColor() & 0xFF);
  }
  static void ViewAt(FLOAT tmNow)
  {
    _pTimer->SetCurrentTick(tmNow);
    _pTimer->SetLerp(0.0f);
  }
  CEffector &Of(CEntity *pen)
  {
    return (CEffector &)*pen;
  }
};

TEST_F(EffectorTest, TablesAndSpawnEvent)
{
  CEntity *pen = Create("Effector");
  typedef CEntityProperty P;
  ExpectPropertyTable(pen, {
    {1, P::EPT_ENUM, "", 0}, {2, P::EPT_FLOAT, "", 0}, {3, P::EPT_FLOAT3D, "", 0}, {4, P::EPT_FLOAT3D, "", 0},
    {5, P::EPT_FLOAT, "", 0}, {6, P::EPT_FLOAT, "", 0}, {8, P::EPT_INDEX, "", 0}, {10, P::EPT_BOOL, "", 0},
    {11, P::EPT_ANIMOBJECT, "", 0}, {12, P::EPT_INDEX, "", 0}, {13, P::EPT_BOOL, "", 0},
    {14, P::EPT_ENTITYPTR, "", 0}, {15, P::EPT_ENTITYPTR, "", 0}, {16, P::EPT_BOOL, "", 0},
  });
  EXPECT_EQ(Property<FLOAT>(pen, ID(5)), 5.0f);
  EXPECT_EQ(Property<FLOAT>(pen, ID(6)), 1.0f);
  EXPECT_EQ(Property<INDEX>(pen, ID(12)), -1);
  EXPECT_EQ(Property<BOOL>(pen, ID(13)), TRUE);
  EXPECT_EQ(Property<FLOAT3D>(pen, ID(4)), FLOAT3D(0, 0, 0));
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  EXPECT_EQ(dec.dec_iID, 608);
  EXPECT_STREQ(dec.dec_strName, "Effector");
  EXPECT_STREQ(dec.dec_strThumbnail, "");
  EXPECT_EQ(dec.dec_pdecBase, &CMovableModelEntity_DLLClass);
  const char *astrComponents[] = {"Models/Editor/Axis.mdl", "Models/Editor/Vector.tex",
                                  "Models/CutSequences/SpaceShip/PowerRing.mdl",
                                  "Models/CutSequences/SpaceShip/PowerRing.tex"};
  ASSERT_EQ(dec.dec_ctComponents, 4);
  for (INDEX i = 0; i < 4; i++) {
    EXPECT_STREQ(dec.dec_aecComponents[i].ec_fnmComponent.str_String, astrComponents[i]);
  }
  EXPECT_FALSE(pen->IsTargetable());
  EXPECT_EQ(EVENTCODE_ESpawnEffector, 0x2600000);
  const ESpawnEffector ese;
  EXPECT_EQ(ese.eetType, EET_NONE);
  EXPECT_EQ(ese.vDamageDir, FLOAT3D(0, 1, 0));
  EXPECT_EQ(ese.vDestination, FLOAT3D(0, 1, 0));
  EXPECT_EQ(ese.tmLifeTime, 0.0f);
  EXPECT_EQ(ese.fSize, 0.0f);
  EXPECT_EQ(ese.ctCount, 0);
  EXPECT_TRUE(ese.penModel == NULL && ese.penModel2 == NULL);
  EXPECT_STREQ(EffectorEffectType_enum.NameForValue(EET_APPEAR_MODEL_NOW), "Appear model now");
  EXPECT_STREQ(EffectorEffectType_enum.NameForValue(EET_PORTAL_LIGHTNINGS), "Portal lightnings");
}

// The class precaches the ring's model and texture for the moving ring only.
TEST_F(EffectorTest, PrecachesTheRingForTheMovingRing)
{
  CEntity *pen = Create("Effector");
  CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
  CEntityComponent &ecModel = dec.dec_aecComponents[2], &ecTexture = dec.dec_aecComponents[3];
  ecModel.Release();
  ecTexture.Release();
  dec.dec_OnPrecache(&dec, EET_DESTROY_OBELISK);
  EXPECT_EQ(ecModel.ec_pvData, nullptr);
  EXPECT_EQ(ecTexture.ec_pvData, nullptr);
  dec.dec_OnPrecache(&dec, EET_MOVING_RING);
  EXPECT_NE(ecModel.ec_pvData, nullptr);
  EXPECT_NE(ecTexture.ec_pvData, nullptr);
}

// Idle 0.1 s, then its life checked every 0.25 s; the "now" variants start their clock at 0.1 s.
TEST_F(EffectorTest, LivesItsLifeTimeTickByTick)
{
  CEntity *pen = Effector(EET_HIT_GROUND, 1.0f, FLOAT3D(0, 0, 0), [](ESpawnEffector &ese) {
    ese.vDamageDir = FLOAT3D(1, 0, 0);
    ese.fSize = 2.0f;
    ese.ctCount = 5;
  });
  CEntityPointer penKept = pen;
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x200u);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x200810u);
  EXPECT_NE(pen->GetFlags() & 0x40, 0u);
  EXPECT_EQ(Property<FLOAT3D>(pen, ID(3)), FLOAT3D(1, 0, 0));
  EXPECT_EQ(Property<FLOAT>(pen, ID(6)), 2.0f);
  EXPECT_EQ(Property<INDEX>(pen, ID(8)), 5);
  EXPECT_NEAR(Life(pen), 1.1f, 0.001f);

  const struct {
    INDEX eetType;
    FLOAT tmLife;
    FLOAT tmGone;
    FLOAT tmStarted;   // from creation, after the set-up; -1 waiting
  } aCases[] = {
    {EET_NONE, 0.0f, 0.1f, 0.0f},        {EET_LIGHTNING, 1.0f, 1.1f, 0.0f},
    {EET_LIGHTNING, 0.3f, 0.35f, 0.0f},  {EET_DISAPPEAR_MODEL_NOW, 1.0f, 1.1f, 0.1f},
    {EET_APPEAR_MODEL_NOW, 0.0f, 0.1f, 0.1f}, {EET_APPEAR_MODEL_NOW, 1.05f, 1.35f, 0.1f},
    {EET_DISAPPEAR_MODEL, 0.0f, -1.0f, -1.0f},   // waits for its trigger
  };
  for (const auto &c : aCases) {
    const FLOAT tmCreated = Now();
    CEntityPointer penCase = Effector(c.eetType, c.tmLife);
    Ticks(2);
    if (!Gone(penCase)) {   // a destroyed entity's properties are its defaults again
      const FLOAT tmStarted = Property<FLOAT>(penCase, ID(2));
      EXPECT_NEAR(c.tmStarted < 0.0f ? tmStarted : tmStarted - tmCreated, c.tmStarted, 0.001f) << c.eetType;
    }
    const FLOAT tmLife = Life(penCase);
    EXPECT_NEAR(tmLife < 0.0f ? -1.0f : tmLife + 0.1f, c.tmGone, 0.001f) << c.eetType << " " << c.tmLife;
  }
}

// The triggered fades: without a trigger the model stays as it was and the effector lives on;
// each trigger starts the fade over its life; morphing fades one model into the other.
TEST_F(EffectorTest, TriggeredFades)
{
  const struct {
    INDEX eetType;
    UBYTE ubBefore, ubHalf, ubAfter;       // the first model's alpha
  } aCases[] = {
    {EET_DISAPPEAR_MODEL, 255, 127, 0},
    {EET_APPEAR_MODEL, 0, 127, 255},
    {EET_MORPH_TWO_MODELS, 255, 127, 0},
  };
  for (const auto &c : aCases) {
    CEntity *penModel = ModelEntity(FLOAT3D(0, 0, 0));
    CEntity *penModel2 = ModelEntity(FLOAT3D(5, 0, 0));
    CEntityPointer pen = Effector(c.eetType, 2.0f, FLOAT3D(0, 0, 0), [&](ESpawnEffector &ese) {
      ese.penModel = penModel;
      ese.penModel2 = penModel2;
    });
    Ticks(1200);   // a minute
    ASSERT_FALSE(Gone(pen)) << c.eetType;
    EXPECT_EQ(Property<FLOAT>(pen, ID(2)), -1.0f);
    FLOAT fMipBefore = 1.0f;
    pen->AdjustMipFactor(fMipBefore);
    EXPECT_EQ(Alpha(penModel), c.ubBefore) << c.eetType;
    EXPECT_EQ(penModel->en_pmoModelObject->GetModelColor() & 0xFFFFFF00, 0xFFFFFF00u);
    for (INDEX iTrigger = 0; iTrigger < 2; iTrigger++) {
      Send(pen, ETrigger());
      Tick();
      const FLOAT tmStarted = Property<FLOAT>(pen, ID(2));
      EXPECT_EQ(tmStarted, Now()) << c.eetType;
      FLOAT fMip = 1.0f;
      ViewAt(tmStarted + 1.0f);
      pen->AdjustMipFactor(fMip);
      EXPECT_EQ(fMip, 1.0f);
      EXPECT_EQ(Alpha(penModel), c.ubHalf) << c.eetType << " trigger " << iTrigger;
      if (c.eetType == EET_MORPH_TWO_MODELS) {
        EXPECT_EQ(Alpha(penModel2), 255 - c.ubHalf);
      }
      ViewAt(tmStarted + 2.0f);
      pen->AdjustMipFactor(fMip);
      EXPECT_EQ(Alpha(penModel), c.ubAfter) << c.eetType;
      if (c.eetType == EET_MORPH_TWO_MODELS) {
        EXPECT_EQ(Alpha(penModel2), 255 - c.ubAfter);
      }
      Ticks(10);   // the second trigger restarts the fade half-way through
    }
    EXPECT_NEAR(Life(pen), 1.625f, 0.13f) << c.eetType;   // 2 s after the second, at a check
  }
  // a model type without its model entity fades nothing
  for (INDEX eetType : {EET_DISAPPEAR_MODEL_NOW, EET_APPEAR_MODEL_NOW, EET_MORPH_TWO_MODELS}) {
    CEntity *penModel = ModelEntity(FLOAT3D(0, 0, 0));
    penModel->en_pmoModelObject->SetModelColor(0x12345678);
    CEntityPointer pen = Effector(eetType, 2.0f, FLOAT3D(0, 0, 0), [&](ESpawnEffector &ese) {
      ese.penModel = eetType == EET_MORPH_TWO_MODELS ? penModel : NULL;
    });
    Ticks(3);
    Send(pen, ETrigger());
    Tick();
    FLOAT fMip = 1.0f;
    ViewAt(Now() + 0.5f);
    pen->AdjustMipFactor(fMip);
    EXPECT_EQ(penModel->en_pmoModelObject->GetModelColor(), 0x12345678u) << eetType;
  }
  // one naming an entity that has no model object fades nothing
  CEntity *penProbe = Probe();
  ASSERT_EQ(penProbe->en_pmoModelObject, nullptr);
  CEntityPointer pen = Effector(EET_DISAPPEAR_MODEL_NOW, 2.0f, FLOAT3D(0, 0, 0),
                                [&](ESpawnEffector &ese) { ese.penModel = penProbe; });
  Ticks(3);
  FLOAT fMip = 1.0f;
  ViewAt(Now() + 0.5f);
  pen->AdjustMipFactor(fMip);
  EXPECT_EQ(penProbe->en_pmoModelObject, nullptr);
}

// The ring: its model, sinking at 550 units a second for as long as it is above its destination,
// faded in over a fifth of its life and out over the last tenth.
TEST_F(EffectorTest, MovingRing)
{
  CEntityPointer pen = Effector(EET_MOVING_RING, 0.0f, FLOAT3D(0, 1000, 0), [](ESpawnEffector &ese) {
    ese.vDestination = FLOAT3D(0, 450, 0);
  });
  Ticks(2);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  CModelObject &mo = *pen->en_pmoModelObject;
  EXPECT_EQ(mo.mo_Stretch, FLOAT3D(36, 72, 36));
  ASSERT_NE(mo.GetData(), nullptr);
  EXPECT_NE(std::string(mo.GetData()->GetName().str_String).find("PowerRing.mdl"), std::string::npos);
  ASSERT_NE(mo.mo_toTexture.GetData(), nullptr);
  EXPECT_NE(std::string(mo.mo_toTexture.GetData()->GetName().str_String).find("PowerRing.tex"), std::string::npos);
  EXPECT_EQ(((CMovableEntity &)*pen).en_vDesiredTranslation, FLOAT3D(0, -550, 0));
  const FLOAT tmLife = Property<FLOAT>(pen, ID(5));
  EXPECT_FLOAT_EQ(tmLife, 1.0f);
  Ticks(2);
  EXPECT_LT(pen->GetPlacement().pl_vPosition(2), 1000.0f);   // sinking
  const FLOAT tmStarted = Property<FLOAT>(pen, ID(2));
  const struct {
    FLOAT r;
    ULONG ulColor;
  } aFades[] = {{0.0f, 0}, {0.1f, 0x7F7F7F7F}, {0.5f, 0xFFFFFFFF}, {0.95f, 0x7F7F7F7F}, {1.0f, 0}};
  for (const auto &f : aFades) {
    ViewAt(tmStarted + f.r * tmLife);
    FLOAT3D vLight(0, -1, 0);
    COLOR colLight = 0, colAmbient = 0;
    EXPECT_FALSE(pen->AdjustShadingParameters(vLight, colLight, colAmbient));
    EXPECT_NEAR((INDEX)(mo.GetModelColor() >> 24), (INDEX)(f.ulColor >> 24), 1) << f.r;
    EXPECT_EQ(mo.GetModelColor(), (mo.GetModelColor() >> 24) * 0x01010101u) << f.r;
  }
  // a destination above it: a negative life, gone at the first check
  const FLOAT tmCreated = Now();
  CEntityPointer penAbove = Effector(EET_MOVING_RING, 0.0f, FLOAT3D(0, 100, 0), [](ESpawnEffector &ese) {
    ese.vDestination = FLOAT3D(0, 200, 0);
  });
  EXPECT_NEAR(Life(penAbove), 0.1f, 0.001f);
  EXPECT_NEAR(tmCreated + 0.1f, Now(), 0.001f);
}

// The flares' light: a lens flare of its kind, sized by the effect, the effector's animation
// played once; none for a predictor; rebuilt after a save and a load.
TEST_F(EffectorTest, FlaresLight)
{
  const struct {
    INDEX eetType;
    FLOAT fHotSpot, fFallOff;
    CLensFlareType *plft;
    INDEX iAnim;
  } aCases[] = {
    {EET_SIZING_BIG_BLUE_FLARE, 1000.0f, 2000.0f, &_lftBlueStarBlueReflections, 1},
    {EET_SIZING_RING_FLARE, 100.0f, 300.0f, &_lftWhiteGlowStarNG, 0},
  };
  for (const auto &c : aCases) {
    CEntityPointer pen = Effector(c.eetType, 10.0f, FLOAT3D(0, 0, 0), [](ESpawnEffector &ese) { ese.fSize = 2.0f; });
    EXPECT_EQ(pen->GetLightSource(), nullptr);
    Ticks(2);
    CLightSource *pls = pen->GetLightSource();
    ASSERT_NE(pls, nullptr);
    EXPECT_EQ(pls->ls_ulFlags, 0x40u);
    EXPECT_EQ(pls->ls_rHotSpot, c.fHotSpot);
    EXPECT_EQ(pls->ls_rFallOff, c.fFallOff);
    EXPECT_EQ(pls->ls_colColor, 0xFFFFFF00u);   // white; a light's low byte is 0
    EXPECT_EQ(pls->ls_ubPolygonIllumination, 0);
    EXPECT_EQ(pls->ls_plftLensFlare, c.plft);
    EXPECT_EQ(pls->ls_penEntity, (CEntity *)pen);
    CAnimObject &ao = Property<CAnimObject>(pen, ID(11));
    EXPECT_EQ(pls->ls_paoAnimation, &ao);
    EXPECT_EQ(ao.ao_iAnim, c.iAnim);
    EXPECT_EQ(ao.ao_ulPlayFlags & APF_LOOPING, 0u);
    pen->SetFlags(pen->GetFlags() | ENF_PREDICTOR);
    EXPECT_EQ(pen->GetLightSource(), nullptr);
    pen->SetFlags(pen->GetFlags() & ~ENF_PREDICTOR);

    // saved and loaded: the light as it was
    CTMemoryStream strm;
    pen->Write_t(&strm);
    strm.SetPos_t(0);
    CEntity *penLoaded = Create("Effector");
    penLoaded->Read_t(&strm);
    CLightSource *plsLoaded = penLoaded->GetLightSource();
    ASSERT_NE(plsLoaded, nullptr);
    EXPECT_EQ(plsLoaded->ls_rHotSpot, c.fHotSpot);
    EXPECT_EQ(plsLoaded->ls_plftLensFlare, c.plft);
    EXPECT_EQ(plsLoaded->ls_penEntity, penLoaded);
    EXPECT_EQ(plsLoaded->ls_paoAnimation, &Property<CAnimObject>(penLoaded, ID(11)));
  }
  // without the animation file: a warning, and a light without an animation
  m_wo.Clear();
  _pAnimStock->FreeUnused();
  const std::string strFile = InstallDir() + "Animations/Effector.ani";
  ASSERT_EQ(std::rename(strFile.c_str(), (strFile + ".kept").c_str()), 0);
  Console();
  CEntityPointer pen = Effector(EET_SIZING_RING_FLARE, 10.0f);
  Ticks(2);
  const std::string strConsole = Console();
  ASSERT_EQ(std::rename((strFile + ".kept").c_str(), strFile.c_str()), 0);
  EXPECT_NE(strConsole.find("Cannot load Animations\\Effector.ani: "), std::string::npos) << strConsole;
  ASSERT_NE(pen->GetLightSource(), nullptr);
  EXPECT_EQ(pen->GetLightSource()->ls_paoAnimation, nullptr);
  EXPECT_EQ(pen->GetLightSource()->ls_plftLensFlare, &_lftWhiteGlowStarNG);
}

// R3: what each type draws, as the drawers draw it with the effector's values.
TEST_F(EffectorTest, RenderTable)
{
  CEntity *pen = Effector(EET_NONE, 4.0f, FLOAT3D(3, 4, 5), [](ESpawnEffector &ese) {
    ese.vDamageDir = FLOAT3D(0, 0, 1);
    ese.vDestination = FLOAT3D(30, 4, 5);
    ese.fSize = 2.0f;
    ese.ctCount = 12;
  });
  CEffector &eff = Of(pen);
  eff.m_tmStarted = 10.0f;
  // the beam's power: 0.5 an eighth into the life, 1 half-way, 0 without a life, also at its start
  const struct {
    const char *strCase;
    INDEX eetType;
    FLOAT tmLife, tmNow;
    std::function<void(void)> draw;
  } aCases[] = {
    {"obelisk", EET_DESTROY_OBELISK, 4.0f, 11.0f, [&] { Particles_DestroyingObelisk(pen, 10.0f); }},
    {"pylon", EET_DESTROY_PYLON, 4.0f, 11.0f, [&] { Particles_DestroyingPylon(pen, FLOAT3D(0, 0, 1), 10.0f); }},
    {"hit ground", EET_HIT_GROUND, 4.0f, 11.0f, [&] { Particles_HitGround(pen, 10.0f, 2.0f); }},
    {"beam, r 0.125", EET_LIGHTNING, 4.0f, 10.5f,
     [&] { Particles_Ghostbuster(FLOAT3D(3, 4, 5), FLOAT3D(30, 4, 5), 12, 2.0f, 0.5f, 33.333332f); }},
    {"beam, r 0.5", EET_LIGHTNING, 4.0f, 12.0f,
     [&] { Particles_Ghostbuster(FLOAT3D(3, 4, 5), FLOAT3D(30, 4, 5), 12, 2.0f, 1.0f, 33.333332f); }},
    {"beam, no life", EET_LIGHTNING, 0.0f, 12.0f,
     [&] { Particles_Ghostbuster(FLOAT3D(3, 4, 5), FLOAT3D(30, 4, 5), 12, 2.0f, 0.0f, 33.333332f); }},
    {"beam, no life, at its start", EET_LIGHTNING, 0.0f, 10.0f,
     [&] { Particles_Ghostbuster(FLOAT3D(3, 4, 5), FLOAT3D(30, 4, 5), 12, 2.0f, 0.0f, 33.333332f); }},
    {"flare", EET_SIZING_RING_FLARE, 4.0f, 12.0f, [] {}},
    {"fade", EET_DISAPPEAR_MODEL, 4.0f, 12.0f, [] {}},
  };
  for (const auto &c : aCases) {
    eff.m_eetType = (EffectorEffectType)c.eetType;
    eff.m_tmLifeTime = c.tmLife;
    ParticleRecorder recExpected;
    recExpected.SetView(0.0f, NULL, 0, c.tmNow, 0.0f);
    c.draw();
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, c.tmNow, 0.0f);
    pen->RenderParticles();
    ExpectPattern(rec, c.strCase);
    EXPECT_EQ(rec.Calls(), recExpected.Calls()) << c.strCase;
    ASSERT_EQ(rec.Batches().size(), recExpected.Batches().size()) << c.strCase;
    for (size_t i = 0; i < rec.Batches().size(); i++) {
      EXPECT_EQ(rec.Batches()[i].astrParticles, recExpected.Batches()[i].astrParticles) << c.strCase;
    }
  }
}

// The portal lightnings 1.6 s after the start: beams at heights 3.2, 1.7 and 0.2 across the
// model's negative-x side, the last at a third of the strength; none past 6; none without such
// vertices or without a model.
TEST_F(EffectorTest, PortalLightnings)
{
  const FLOAT3D vModel(10, 0, 0);
  CEntity *penBox = ModelEntity(vModel, FLOAT3D(1, 4, 1));   // 8 high
  CEntity *pen = Effector(EET_PORTAL_LIGHTNINGS, 10.0f);
  CEffector &eff = Of(pen);
  eff.m_tmStarted = 10.0f;
  eff.m_penModel = penBox;
  struct Beam {
    FLOAT fHeight;
    UBYTE ubFirst;     // the first ray's brightness
  };
  auto beams = [&](FLOAT tmNow) {
    ParticleRecorder rec;
    rec.SetView(0.0f, NULL, 0, tmNow, 0.0f);
    pen->RenderParticles();
    ExpectPattern(rec, "portal");
    EXPECT_EQ(avModelFXVertices.Count(), 0);
    std::vector<Beam> abm;
    for (const ParticleBatch &bat : rec.Batches()) {
      EXPECT_EQ(bat.pto, &_toGhostbusterBeam);
      const std::vector<Recorded> ar = Particles(bat);
      EXPECT_EQ(ar.size() % 5, 0u);   // five knees a ray
      if (ar.empty()) {
        continue;
      }
      // a ray from the model's left side across to its right at the beam's height
      EXPECT_FLOAT_EQ(ar[0].r_fSize, AsRecorded(0.325f * 0.125f));
      EXPECT_LT(ar[0].r_vPos(1), vModel(1) - 0.5f);
      EXPECT_GT(ar[0].r_vPos(1), vModel(1) - 0.56f);
      abm.push_back({ar[0].r_vPos(2), (UBYTE)(ar[0].r_col >> 24)});
    }
    return abm;
  };
  const std::vector<Beam> abm = beams(11.6f);
  ASSERT_EQ(abm.size(), 3u);
  const FLOAT afHeights[] = {3.2f, 1.7f, 0.2f};
  for (size_t i = 0; i < 3; i++) {
    EXPECT_NEAR(abm[i].fHeight, afHeights[i], 1e-4f);
  }
  EXPECT_NEAR(abm[2].ubFirst, abm[0].ubFirst / 3.0f, 1.0f);
  // at 3.2 s the first has passed 6: four beams, from 4.9 down
  const std::vector<Beam> abmLater = beams(13.2f);
  ASSERT_EQ(abmLater.size(), 4u);
  EXPECT_NEAR(abmLater[0].fHeight, 4.9f, 1e-4f);
  // a long life draws only the beams below 6, a clock however far off no more
  EXPECT_EQ(beams(10.0f + 1.0e5f).size(), 4u);
  EXPECT_LE(beams(1.0e9f).size(), 4u);

  // a model on the move: drawn 1 lower than where it is (at lerp 0, where it was), the beams
  // still at their heights above where it is
  CEntity *penMover = Create("Effector", CPlacement3D(vModel, ANGLE3D(0, 0, 0)));
  penMover->InitAsModel();
  penMover->SetModel(CTString("Models/EffectorTest/Box.mdl"));
  penMover->en_pmoModelObject->StretchModel(FLOAT3D(1, 4, 1));
  ((CMovableEntity *)penMover)->en_plLastPlacement = CPlacement3D(vModel - FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0));
  eff.m_penModel = penMover;
  const std::vector<Beam> abmMoving = beams(11.6f);
  ASSERT_EQ(abmMoving.size(), 3u);
  for (size_t i = 0; i < 3; i++) {
    EXPECT_NEAR(abmMoving[i].fHeight, afHeights[i], 1e-4f);
  }

  // nothing across a model on the positive side only, nor without a model rendered as one
  eff.m_penModel = ModelEntity(vModel, FLOAT3D(1, 4, 1), true);
  EXPECT_TRUE(beams(11.6f).empty());
  eff.m_penModel = NULL;
  EXPECT_TRUE(beams(11.6f).empty());
  CEntity *penVoid = Probe(CPlacement3D(vModel, ANGLE3D(0, 0, 0)));
  penVoid->InitAsVoid();
  eff.m_penModel = penVoid;
  EXPECT_TRUE(beams(11.6f).empty());
}

}  // namespace

}  // namespace effectortests
