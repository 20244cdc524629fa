// The effect marker: the effectors and basic effects it makes, the entities it moves and hides,
// and the shake and glare it writes on the world settings controller.

#include "../Support/GameSession.h"

#include <Felmor/Level/EffectMarker.h>

// This file's names, apart from those of the files compiled with it.
namespace effectmarkertests {

using namespace felmortest;

namespace {

// A property id is the class number shifted up eight bits plus the property's index, so EM(1) is
// 611 x 256 + 1 = 156417. An index above 255 would run into the next class number.
ULONG EM(INDEX n) { return (611UL << 8) + n; }
ULONG EFF(INDEX n) { return (608UL << 8) + n; }
ULONG WSC(INDEX n) { return (605UL << 8) + n; }
// Its upper part is 0xCA rather than 611, so EM() cannot form this id.
const ULONG MARKER_TARGET = 0xCA02;

// A probe of the model holder's class name, with a model object when asked.
CDLLEntityClass _decHolderProbe = {NULL, 0, NULL, 0, NULL, 0, "ModelHolder2", "", 32021, &CEntity_DLLClass,
                                   [](void) -> CEntity * { return new CProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// The tests share one pattern: Model() or Probe() makes the entities, Marker() points a marker of
// the wanted type at them, and an event sets it off. The outcome is then read back through
// property ids or by listing a class with OfClass().
class EffectMarkerTest : public GameTest {
protected:
  // The box model is written here because Model() loads it by name in each test.
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // what the effectors and basic effects load
    WriteEditorModel("Models/MarkerTest/Box.mdl");
  }
  // Made from the probe record above, so it passes for a "ModelHolder2" by class name. With
  // bWithModel false it has the right class but no model object, a case the marker must refuse.
  CEntity *Model(bool bWithModel = true, const FLOAT3D &vPos = FLOAT3D(0, 0, 0))
  {
    CEntity *pen = CreateOfRecord(_decHolderProbe, CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    if (bWithModel) {
      pen->InitAsModel();
      pen->SetModel(CTString("Models/MarkerTest/Box.mdl"));
    }
    return pen;
  }
  // Type, models and EM(3) are in place before Initialize. The 7 in EM(3) is a recognisable value,
  // which the morph test finds again in the effector's EFF(5). Tests that need further properties
  // write them afterwards, before the trigger.
  CEntity *Marker(INDEX iType, CEntity *penModel = NULL, CEntity *penModel2 = NULL,
                  const FLOAT3D &vPos = FLOAT3D(0, 0, 0))
  {
    CEntity *pen = Create("EffectMarker", CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
    Property<INDEX>(pen, EM(1)) = iType;
    Property<CEntityPointer>(pen, EM(2)) = penModel;
    Property<CEntityPointer>(pen, EM(4)) = penModel2;
    Property<FLOAT>(pen, EM(3)) = 7.0f;
    pen->Initialize(EVoid());
    return pen;
  }
};

// The slow model effects: the first trigger makes a waiting effector, the second starts it, the
// third makes nothing more.
TEST_F(EffectMarkerTest, MorphsAndFadesTakeTwoTriggers)
{
  struct Case {
    INDEX iType, eetType;
    bool bSecondModel;
  } aCases[] = {{4, EET_DISAPPEAR_MODEL, false}, {5, EET_APPEAR_MODEL, false}, {3, EET_MORPH_TWO_MODELS, true}};
  for (const Case &c : aCases) {
    CEntity *penModel = Model();
    CEntity *penModel2 = c.bSecondModel ? Model() : NULL;
    // Effectors of earlier cases stay in the world, so each case counts from what it finds instead
    // of from zero.
    const size_t ctBefore = OfClass("Effector").size();
    CEntity *pen = Marker(c.iType, penModel, penModel2);
    // HandleEvent is called directly, so the new effector can be examined before any tick has run.
    // The marker answers FALSE although it has acted on the event.
    EXPECT_FALSE(pen->HandleEvent(ETrigger())) << c.iType;
    std::vector<CEntity *> apen = OfClass("Effector");
    ASSERT_EQ(apen.size(), ctBefore + 1) << c.iType;
    CEntity *penEffector = apen.back();
    EXPECT_EQ(Property<INDEX>(penEffector, EFF(1)), c.eetType);
    EXPECT_FLOAT_EQ(Property<FLOAT>(penEffector, EFF(5)), 7.0f);
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(penEffector, EFF(14)), penModel);
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(penEffector, EFF(15)), penModel2);
    EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, EM(5)), penEffector);
    Ticks(3);   // past the effector's first wait
    // EFF(2) tells the two states apart: negative while the effector waits, zero or more once the
    // second trigger has started it.
    EXPECT_LT(Property<FLOAT>(penEffector, EFF(2)), 0.0f) << "waits for its trigger";
    Send(pen, ETrigger());
    Ticks(2);
    EXPECT_GE(Property<FLOAT>(penEffector, EFF(2)), 0.0f) << c.iType;
    Send(pen, ETrigger());
    Ticks(2);
    EXPECT_EQ(OfClass("Effector").size(), ctBefore + 1) << c.iType;
  }
}

// One event is enough for these types, and the effectors are counted without a tick in between.
// The expected indices rely on OfClass listing entities in the order they were made.
TEST_F(EffectMarkerTest, ImmediateEffectors)
{
  // the portal lightnings on the model, the flare at the marker
  CEntity *penModel = Model(true, FLOAT3D(5, 0, 0));
  // The marker itself stands at the origin, so finding the effector at (5, 0, 0) shows that the
  // place comes from the model.
  Marker(1, penModel)->HandleEvent(ETrigger());
  Marker(2, NULL, NULL, FLOAT3D(0, 9, 0))->HandleEvent(ETrigger());
  std::vector<CEntity *> apen = OfClass("Effector");
  ASSERT_EQ(apen.size(), 2u);
  EXPECT_EQ(Property<INDEX>(apen[0], EFF(1)), EET_PORTAL_LIGHTNINGS);
  EXPECT_EQ(apen[0]->GetPlacement().pl_vPosition, FLOAT3D(5, 0, 0));
  EXPECT_EQ(Property<INDEX>(apen[1], EFF(1)), EET_SIZING_BIG_BLUE_FLARE);
  EXPECT_EQ(apen[1]->GetPlacement().pl_vPosition, FLOAT3D(0, 9, 0));
  EXPECT_FLOAT_EQ(Property<FLOAT>(apen[1], EFF(6)), 1.0f);

  // appear or disappear: triggers do nothing, activation makes the model appear or go at once
  CEntity *pen = Marker(9, penModel);
  pen->HandleEvent(ETrigger());
  EXPECT_EQ(OfClass("Effector").size(), 2u);
  EXPECT_FALSE(pen->HandleEvent(EActivate()));
  EXPECT_FALSE(pen->HandleEvent(EDeactivate()));
  apen = OfClass("Effector");
  ASSERT_EQ(apen.size(), 4u);
  EXPECT_EQ(Property<INDEX>(apen[2], EFF(1)), EET_APPEAR_MODEL_NOW);
  EXPECT_EQ(Property<INDEX>(apen[3], EFF(1)), EET_DISAPPEAR_MODEL_NOW);
  // EM(5) holds the latest effector: the one from the deactivation has replaced the one from the
  // activation.
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(pen, EM(5)), apen[3]);

  // no model, one without a model object, or one of another class: nothing
  Marker(4, NULL)->HandleEvent(ETrigger());
  Marker(4, Model(false))->HandleEvent(ETrigger());
  Marker(1, Probe())->HandleEvent(ETrigger());
  Marker(3, penModel, Probe())->HandleEvent(ETrigger());
  Marker(9, Model(false))->HandleEvent(EActivate());
  // Still the four from above, so none of the five refused markers added one.
  EXPECT_EQ(OfClass("Effector").size(), 4u);
}

// The steps build on each other: type 12 has a parent to remove only because type 11 has just set
// it, and type 7 has a flag to clear only because type 6 has raised it.
TEST_F(EffectMarkerTest, MovesHidesAndParents)
{
  CEntity *penMoved = Probe(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)));
  CEntity *penPlace = Probe(CPlacement3D(FLOAT3D(10, 20, 30), ANGLE3D(90, 0, 0)));
  Marker(10, penMoved, penPlace)->HandleEvent(ETrigger());
  EXPECT_EQ(penMoved->GetPlacement().pl_vPosition, FLOAT3D(10, 20, 30));
  Marker(11, penMoved, penPlace)->HandleEvent(ETrigger());
  EXPECT_EQ(penMoved->GetParent(), penPlace);
  Marker(12, penMoved)->HandleEvent(ETrigger());
  EXPECT_EQ(penMoved->GetParent(), nullptr);

  // Types 6 and 7 act on the entity in MARKER_TARGET, not on the model pointer in EM(2).
  CEntity *penHide = Marker(6);
  penHide->HandleEvent(ETrigger());   // no target: nothing
  Property<CEntityPointer>(penHide, MARKER_TARGET) = penMoved;
  penHide->HandleEvent(ETrigger());
  EXPECT_TRUE(penMoved->GetFlags() & 0x200000);
  CEntity *penShow = Marker(7);
  Property<CEntityPointer>(penShow, MARKER_TARGET) = penMoved;
  penShow->HandleEvent(ETrigger());
  EXPECT_FALSE(penMoved->GetFlags() & 0x200000);
}

TEST_F(EffectMarkerTest, BasicEffectIsWhiteAndStretched)
{
  CEntity *pen = Marker(13, NULL, NULL, FLOAT3D(0, 4, 0));
  Property<INDEX>(pen, EM(20)) = BET_TELEPORT;
  Property<FLOAT>(pen, EM(21)) = 2.0f;
  // Called once the effect type is set, so that it runs with the type the trigger will use.
  pen->Precache();
  pen->HandleEvent(ETrigger());
  std::vector<CEntity *> apen = OfClass("BasicEffect");
  ASSERT_EQ(apen.size(), 1u);
  CEntity *penEffect = apen[0];
  EXPECT_EQ(penEffect->GetPlacement().pl_vPosition, FLOAT3D(0, 4, 0));
  EXPECT_EQ(Property<INDEX>(penEffect, (601UL << 8) + 1), BET_TELEPORT);
  // The single stretch of 2 is spread over all three axes.
  EXPECT_EQ(Property<FLOAT3D>(penEffect, (601UL << 8) + 7), FLOAT3D(2, 2, 2));
  EXPECT_EQ(Property<COLOR>(penEffect, (601UL << 8) + 23), 0xFFFFFFFFu);
}

TEST_F(EffectMarkerTest, ShakeAndGlareOnTheController)
{
  // without a controller nothing happens
  Marker(8)->HandleEvent(ETrigger());
  Marker(14)->HandleEvent(ETrigger());

  CEntity *penController = StartController();
  // Set to TRUE beforehand, so that the check for FALSE after the shake proves the marker wrote
  // it.
  Property<BOOL>(penController, WSC(33)) = TRUE;
  Ticks(3);
  CEntity *pen = Marker(8, NULL, NULL, FLOAT3D(7, 8, 9));
  // Each property gets its own index as its value, so two swapped properties would show up.
  for (INDEX n = 6; n <= 13; n++) {
    Property<FLOAT>(pen, EM(n)) = (FLOAT)n;
  }
  pen->HandleEvent(ETrigger());
  EXPECT_FLOAT_EQ(Property<FLOAT>(penController, WSC(20)), _pTimer->CurrentTick());
  EXPECT_EQ(Property<FLOAT3D>(penController, WSC(21)), FLOAT3D(7, 8, 9));
  // The controller's ids in the order of EM(6) to EM(13). They are not contiguous: EM(11) goes to
  // WSC(27), but EM(12) goes to WSC(31).
  const ULONG aulShake[] = {22, 23, 24, 25, 26, 27, 31, 32};
  for (INDEX i = 0; i < 8; i++) {
    EXPECT_FLOAT_EQ(Property<FLOAT>(penController, WSC(aulShake[i])), (FLOAT)(6 + i)) << aulShake[i];
  }
  EXPECT_FALSE(Property<BOOL>(penController, WSC(33)));

  // The life replaces the 7 that Marker() set. With 2.5 the glare ends 2.5 after the current tick;
  // with 0 its end equals its start. The values in WSC(43) and WSC(44) stay 0.2 and 0.7 for both.
  for (FLOAT tmLife : {2.5f, 0.0f}) {
    CEntity *penGlare = Marker(14);
    Property<FLOAT>(penGlare, EM(3)) = tmLife;
    Property<COLOR>(penGlare, EM(22)) = 0x10203040;
    penGlare->HandleEvent(ETrigger());
    EXPECT_EQ(Property<COLOR>(penController, WSC(45)), 0x10203040u);
    EXPECT_FLOAT_EQ(Property<FLOAT>(penController, WSC(41)), _pTimer->CurrentTick());
    EXPECT_FLOAT_EQ(Property<FLOAT>(penController, WSC(42)), _pTimer->CurrentTick() + tmLife);
    EXPECT_FLOAT_EQ(Property<FLOAT>(penController, WSC(43)), 0.2f);
    EXPECT_FLOAT_EQ(Property<FLOAT>(penController, WSC(44)), 0.7f);
  }
}

TEST_F(EffectMarkerTest, OnlyModelHoldersAreModels)
{
  CEntity *pen = Marker(0);
  // TargetAnswers takes a property's offset, hence the lookup by id. Both model pointers must give
  // the same answers, while MARKER_TARGET also says TRUE to the second and third.
  EXPECT_EQ(TargetAnswers(pen, PropertyForID(pen, EM(2))->ep_slOffset, Probe(), "ModelHolder2"),
            (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, PropertyForID(pen, EM(4))->ep_slOffset, Probe(), "ModelHolder2"),
            (std::vector<BOOL>{TRUE, FALSE, FALSE, FALSE}));
  EXPECT_EQ(TargetAnswers(pen, PropertyForID(pen, MARKER_TARGET)->ep_slOffset, Probe(), "ModelHolder2"),
            (std::vector<BOOL>{TRUE, TRUE, TRUE, FALSE}));
}

}  // namespace

}  // namespace effectmarkertests
