// Model destruction: the damage a destroyable holder takes, its sprays, and its death with debris,
// dust, the next phase and the destruction target.

#include "ModelHolder2TestSupport.h"

#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>

#include <algorithm>

using namespace felmortest;

namespace {

// Drives holders through ReceiveDamage and asks afterwards whether they are gone. Holders come
// from Holder(), which keeps a reference to each, so flags, health and properties can still be
// read after a holder has been deleted.
class ModelDestructionTest : public HolderTest {
protected:
  // Takes the direction before the hit point, while ReceiveDamage wants the point first; keep the
  // swap in mind when changing either. The point is absolute: the default lies beside the vertical
  // axis of a holder at the origin, not of one placed elsewhere.
  void Hit(CEntity *pen, DamageType dmt, FLOAT fAmount, const FLOAT3D &vDir, CEntity *penInflictor = NULL,
           const FLOAT3D &vHit = FLOAT3D(0.5f, 1.0f, 0.0f))
  {
    pen->ReceiveDamage(penInflictor, dmt, fAmount, vHit, vDir);
  }
  // Reads the entity itself, so it needs a holder that something still references.
  bool Gone(CEntity *pen) { return pen->GetFlags() & ENF_DELETED; }
};

// One hit of a sequence; the ticks are counted from the hit before it, or for the first step from
// the holder's first tick.
struct HitStep {
  INDEX ctTicksBefore;
  DamageType dmt;
  FLOAT fAmount;
  FLOAT3D vDir;
};

// Each case breaks a fresh holder or fails to. Damage is summed as a vector, direction times
// amount, and compared with the health of 50: two hits of 30 along x give 60 when two ticks apart,
// but are not added when four apart, and 40 against 40 the other way cancels out.
TEST_F(ModelDestructionTest, HitsAddUpWithinThreeTicks)
{
  const FLOAT3D vX(1, 0, 0), vZero(0, 0, 0);
  // An explosion counts one and a half times, so 40 becomes 60 and breaks the holder alone.
  // Bullets count for nothing at 500, a zero direction still adds its amount, and the chain saw
  // goes by the number of cuts, not by the sum.
  struct Case {
    const char *strName;
    BOOL bRequiresExplosion;
    std::vector<HitStep> aSteps;
    bool bBroken;
  } aCases[] = {
      {"0.1 s apart", FALSE, {{0, DMT_PROJECTILE, 30, vX}, {2, DMT_PROJECTILE, 30, vX}}, true},
      {"0.2 s apart", FALSE, {{0, DMT_PROJECTILE, 30, vX}, {4, DMT_PROJECTILE, 30, vX}}, false},
      {"opposite", FALSE, {{0, DMT_PROJECTILE, 40, vX}, {1, DMT_PROJECTILE, 40, -vX}}, false},
      {"rocket", FALSE, {{0, DMT_EXPLOSION, 40, vX}}, true},
      {"bullets on rock", FALSE, {{0, DMT_BULLET, 500, vX}}, false},
      {"upwards", FALSE, {{0, DMT_PROJECTILE, 60, vZero}}, true},
      {"projectile needs explosion", TRUE, {{0, DMT_PROJECTILE, 500, vX}}, false},
      {"explosion as needed", TRUE, {{0, DMT_EXPLOSION, 40, vX}}, true},
      {"chain saw", FALSE, {{0, DMT_CHAINSAW, 100, vX}, {1, DMT_CHAINSAW, 100, vX}}, false},
      {"chain saw, third cut", FALSE, {{0, DMT_CHAINSAW, 100, vX}, {1, DMT_CHAINSAW, 100, vX}, {1, DMT_CHAINSAW, 100, vX}}, true},
  };
  for (const Case &c : aCases) {
    // The flag travels as a FLOAT because the table holds only that; SetNumber turns it back into
    // an integer for the BOOL property.
    CEntity *penDest = Destruction({{28, (FLOAT)c.bRequiresExplosion}});
    CEntity *pen = Holder({}, penDest);
    Tick();
    EXPECT_FLOAT_EQ(((CLiveEntity *)pen)->en_fHealth, 50.0f);
    for (const HitStep &s : c.aSteps) {
      Ticks(s.ctTicksBefore);
      Hit(pen, s.dmt, s.fAmount, s.vDir);
    }
    // A broken holder needs these ticks to carry out its death before the deleted flag is read.
    Ticks(2);
    EXPECT_EQ(Gone(pen), c.bBroken) << c.strName;
    // The damage is kept apart from the health: even a broken holder still shows its full 50.
    EXPECT_FLOAT_EQ(((CLiveEntity *)pen)->en_fHealth, 50.0f) << c.strName;
  }
}

// Looks at the summed vector itself, property 61, after each hit. The hits come in one tick, so
// the sum is not started anew between them.
TEST_F(ModelDestructionTest, ImpulseAndBurning)
{
  CEntity *pen = Holder({}, Destruction({}));
  Tick();
  // A direction as short as 0.1 is replaced by straight up, so 20 lands on y.
  Hit(pen, DMT_PROJECTILE, 20, FLOAT3D(0, 0, 0.1f));
  EXPECT_EQ(Property<FLOAT3D>(pen, MH2(61)), FLOAT3D(0, 20, 0));
  // The explosion adds 20 * 1.5 = 30 downwards to the 20 upwards, which leaves -10.
  Hit(pen, DMT_EXPLOSION, 20, FLOAT3D(0, -1, 0));
  EXPECT_EQ(Property<FLOAT3D>(pen, MH2(61)), FLOAT3D(0, -10, 0));
  EXPECT_EQ(Property<INDEX>(pen, MH2(90)), (INDEX)DMT_CHAINSAW);

  // burning does no damage to rock, yet greys the model down to 32
  Hit(pen, DMT_BURNING, 10, FLOAT3D(1, 0, 0));
  // One burning hit takes 4 off each colour channel, 0xFF to 0xFB, and leaves alpha alone.
  EXPECT_EQ(Property<COLOR>(pen, MH2(80)), 0xFBFBFBFFu);
  // The amount of 0 shows that the greying goes by the hit and not by its damage. At 4 a hit, 100
  // hits would take 251 far below zero, so the result rests on the floor of 0x20.
  for (INDEX i = 0; i < 100; i++) {
    Hit(pen, DMT_BURNING, 0, FLOAT3D(1, 0, 0));
  }
  EXPECT_EQ(Property<COLOR>(pen, MH2(80)), 0x202020FFu);
  // The sum is still that of the explosion: burning has added nothing to it.
  EXPECT_EQ(Property<FLOAT3D>(pen, MH2(61)), FLOAT3D(0, -10, 0));
  Ticks(2);
  EXPECT_FALSE(Gone(pen));

  // a holder without destruction takes nothing
  CEntity *penPlain = Holder({});
  Hit(penPlain, DMT_BURNING, 10, FLOAT3D(1, 0, 0));
  Hit(penPlain, DMT_EXPLOSION, 1000, FLOAT3D(1, 0, 0));
  // Without a destruction even the greying is left out, so the tint stays white.
  EXPECT_EQ(Property<COLOR>(penPlain, MH2(80)), 0xFFFFFFFFu);
  Ticks(2);
  EXPECT_FALSE(Gone(penPlain));
}

// A burst of hits within 0.4 s gives one spray, unless the damage since the last passes 50.
TEST_F(ModelDestructionTest, Sprays)
{
  // The health of 1000 keeps the holder standing through every hit below, so the sprays are
  // counted on one and the same holder.
  CEntity *penDest = Destruction({{20, 1000}, {26, 8}, {27, 2.0f}});
  // Written directly because the number table goes through FLOAT and INDEX, and 0x80808080 has too
  // many significant bits for the first and is too large for the second.
  Property<COLOR>(penDest, MD(37)) = 0x80808080;
  CEntity *pen = Holder({}, penDest);
  Ticks(10);
  Hit(pen, DMT_PROJECTILE, 10, FLOAT3D(-1, 0, 0), NULL, FLOAT3D(1, 1, 0));
  ASSERT_EQ(OfClass("Blood Spray").size(), 1u);
  CEntity *penSpray = OfClass("Blood Spray")[0];
  EXPECT_EQ(penSpray->GetParent(), pen);
  EXPECT_EQ(Property<INDEX>(penSpray, 0x25B01), 8);
  EXPECT_EQ(Property<COLOR>(penSpray, 0x25B0C), 0x80808080u);
  // mirrored at the vertical plane through the hit point, and up
  EXPECT_EQ(Property<FLOAT3D>(penSpray, 0x25B03), FLOAT3D(1, 0.5f, 0));

  Tick();
  // These two bring 10 + 20 = 30 since the spray, which is too little for a new one; the 25 that
  // follows makes 55 and passes 50 within the same burst.
  Hit(pen, DMT_PROJECTILE, 10, FLOAT3D(1, 0, 0));
  Hit(pen, DMT_PROJECTILE, 20, FLOAT3D(1, 0, 0));
  EXPECT_EQ(OfClass("Blood Spray").size(), 1u);
  Hit(pen, DMT_PROJECTILE, 25, FLOAT3D(1, 0, 0));
  EXPECT_EQ(OfClass("Blood Spray").size(), 2u);
  // Neither type sprays, though each hit carries 100: the third spray found below has the
  // direction of the last hit.
  Hit(pen, DMT_CHAINSAW, 100, FLOAT3D(1, 0, 0));
  Hit(pen, DMT_BURNING, 100, FLOAT3D(1, 0, 0));
  Ticks(8);
  // After 8 ticks, 0.4 s, a damage of 1 is enough for a spray. The point lies on the axis, so
  // there is no side to mirror at, and the zero direction gets just the 0.5 upwards.
  Hit(pen, DMT_PROJECTILE, 1, FLOAT3D(0, 0, 0), NULL, FLOAT3D(0, 1.5f, 0));
  ASSERT_EQ(OfClass("Blood Spray").size(), 3u);
  // on the holder's axis the hit direction is kept
  EXPECT_EQ(Property<FLOAT3D>(OfClass("Blood Spray")[2], 0x25B03), FLOAT3D(0, 0.5f, 0));
}

TEST_F(ModelDestructionTest, DeathSpawnsDebrisDustAndNotifies)
{
  // Kinds 1 and 2 give as many pieces as the count says. Kind 3 gives 7 with a count of 0, and
  // kind 4 gives none with a count of 3, since it goes by the destruction's children and there are
  // none here.
  struct Case {
    INDEX iDebris, ctDebris, ctDusts;
    size_t ctPieces;
  } aCases[] = {{1, 3, 0, 3}, {2, 2, 0, 2}, {3, 0, 2, 7}, {4, 3, 0, 0}};
  for (const Case &c : aCases) {
    // The probes record the events sent to them; the inflictor is one too, so that the target's
    // trigger can be checked against it.
    CProbe *penTarget = Probe(), *penInflictor = Probe(), *penChild = Probe();
    CEntity *penDest = Destruction({{22, (FLOAT)c.iDebris}, {23, (FLOAT)c.ctDebris}, {50, (FLOAT)c.ctDusts}, {53, 2.0f}});
    CEntity *pen = Holder({}, penDest, CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(0, 0, 0)));
    Property<CEntityPointer>(pen, MH2(63)) = penTarget;
    penChild->SetParent(pen);
    // Pieces of earlier cases are still in the world, so the case counts the difference.
    const size_t ctDebrisBefore = OfClass("Debris").size();
    Tick();
    Hit(pen, DMT_EXPLOSION, 100, FLOAT3D(1, 0, 0), penInflictor);
    Ticks(2);
    EXPECT_TRUE(Gone(pen)) << c.iDebris;
    EXPECT_EQ(OfClass("Debris").size() - ctDebrisBefore, c.ctPieces) << c.iDebris;
    // The child hears of the death once, through the range destruction event, and not as a
    // trigger.
    EXPECT_EQ(penChild->Count(EVENTCODE_ERangeModelDestruction), 1);
    ASSERT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
    EXPECT_EQ(penTarget->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, penInflictor);

    std::vector<CEntity *> apenDust = OfClass("BasicEffect");
    // Sorted by height so that the check of the steps does not depend on the order in which the
    // dusts were made.
    std::sort(apenDust.begin(), apenDust.end(), [](CEntity *pen0, CEntity *pen1) {
      return pen0->GetPlacement().pl_vPosition(2) < pen1->GetPlacement().pl_vPosition(2);
    });
    ASSERT_EQ(apenDust.size(), (size_t)c.ctDusts);
    for (size_t i = 0; i < apenDust.size(); i++) {
      EXPECT_EQ(Property<INDEX>(apenDust[i], 0x25901), 53);
      // the box is 2 high: from 0.2 up in steps of (1.2 - 0.2) / 2
      EXPECT_NEAR(apenDust[i]->GetPlacement().pl_vPosition(2), 10.2f + 0.5f * i, 1e-4f);
      // Removes the dust so that the next case can compare its number of effects outright, without
      // a count taken before.
      apenDust[i]->Destroy();
    }
  }
}

// Custom debris: one template piece for each model holder child of the destruction; children of
// other classes are skipped.
TEST_F(ModelDestructionTest, CustomChildrenDebris)
{
  // The children are attached after the destruction was started, so they are looked up when the
  // holder dies.
  CEntity *penDest = Destruction({{22, 4}});
  CEntity *penPiece = Holder({}, NULL, CPlacement3D(FLOAT3D(0, 1, 0), ANGLE3D(0, 0, 0)));
  penPiece->SetParent(penDest);
  CProbe *penOther = Probe();
  penOther->SetParent(penDest);

  CEntity *pen = Holder({}, penDest, CPlacement3D(FLOAT3D(20, 0, 0), ANGLE3D(0, 0, 0)));
  Tick();
  // The death event alone breaks a holder that has a destruction; no damage has to come first.
  Send(pen, EDeath());
  Ticks(2);
  EXPECT_TRUE(Gone(pen));
  EXPECT_EQ(OfClass("Debris").size(), 1u);
  EXPECT_EQ(penOther->pr_apeeEvents.size(), 0u);
}

// The next phase takes the holder's place and looks; a chain-saw kill breaks every destroyable
// phase at once, a cycle of phases no more than 16 times.
TEST_F(ModelDestructionTest, NextPhases)
{
  // The template is a holder of its own in the world, set far below, and stays there: the next
  // phase is a copy of it.
  CEntity *penTemplate = Holder({}, NULL, CPlacement3D(FLOAT3D(0, -50, 0), ANGLE3D(0, 0, 0)));
  Property<CTString>(penTemplate, MH2(7)) = "Broken";
  CEntity *penDest = Destruction({{40, 1}}, {penTemplate});
  EXPECT_STREQ(penDest->GetDescription().str_String, "(50): Broken");
  // The odd values are there to be found again on the copy, whose template has its defaults. The
  // colour 0x10203000 survives the way through FLOAT because its set bits span fewer than 24.
  CEntity *pen = Holder({{3, 2}, {14, 1}, {16, (FLOAT)0x10203000}, {31, 0.5f}, {32, 2}, {35, 10}, {91, 77}}, penDest,
                        CPlacement3D(FLOAT3D(5, 0, 0), ANGLE3D(90, 0, 0)));
  Property<COLOR>(pen, MH2(80)) = 0x808080FF;
  Tick();
  Hit(pen, DMT_EXPLOSION, 100, FLOAT3D(1, 0, 0));
  Ticks(2);
  std::vector<CEntity *> apenHolders = OfClass("ModelHolder2");
  // The template and the copy; the broken holder no longer counts.
  ASSERT_EQ(apenHolders.size(), 2u);
  CEntity *penCopy = apenHolders[0] == penTemplate ? apenHolders[1] : apenHolders[0];
  EXPECT_EQ(penCopy->GetPlacement().pl_vPosition, FLOAT3D(5, 0, 0));
  EXPECT_EQ(penCopy->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 2, 2));
  // The start animation comes from the destruction, property 40, and is played once, not looped.
  EXPECT_EQ(penCopy->en_pmoModelObject->GetAnim(), 1);
  EXPECT_FALSE(penCopy->en_pmoModelObject->ao_ulPlayFlags & APF_LOOPING);
  EXPECT_EQ(Property<COLOR>(penCopy, MH2(80)), 0x808080FFu);
  EXPECT_FLOAT_EQ(Property<FLOAT>(penCopy, MH2(91)), 77.0f);
  EXPECT_EQ(Property<INDEX>(penCopy, MH2(14)), 1);
  EXPECT_EQ(Property<COLOR>(penCopy, MH2(16)), 0x10203000u);
  EXPECT_NEAR(Property<FLOAT>(penCopy, MH2(33)), 5.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(penCopy, MH2(31)), 0.5f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(penCopy, MH2(32)), 2.0f);

  // a phase that breaks into itself: sixteen copies break, the seventeenth stays
  CEntity *penCycleDest = Destruction({{22, 1}, {23, 1}});
  CEntity *penCycle = Holder({}, penCycleDest, CPlacement3D(FLOAT3D(0, -90, 0), ANGLE3D(0, 0, 0)));
  // Closes the circle afterwards, because the destruction has to exist before the holder that
  // points to it.
  Property<CEntityPointer>(penCycleDest, MD(10)) = penCycle;
  CEntity *penSawn = Holder({}, penCycleDest, CPlacement3D(FLOAT3D(0, 40, 0), ANGLE3D(0, 0, 0)));
  const size_t ctHolders = OfClass("ModelHolder2").size(), ctDebris = OfClass("Debris").size();
  Tick();
  // Three cuts, as one or two do not break a holder.
  for (INDEX i = 0; i < 3; i++) {
    Hit(penSawn, DMT_CHAINSAW, 100, FLOAT3D(1, 0, 0));
  }
  Ticks(3);
  EXPECT_TRUE(Gone(penSawn));
  // The sawn holder has gone and the last copy has come, so the number is the same as before.
  EXPECT_EQ(OfClass("ModelHolder2").size(), ctHolders);
  // One piece from the sawn holder and one from each of the sixteen copies that broke.
  EXPECT_EQ(OfClass("Debris").size() - ctDebris, 17u);
}

TEST_F(ModelDestructionTest, TemplatesAndPhaseCount)
{
  CProbe *penWrong = Probe();
  CEntity *penA = Holder({}), *penB = Holder({});
  Property<CTString>(penA, MH2(7)) = "A";
  // Takes out what the console holds so far, so that the search below sees the destruction's own
  // warning.
  Console();
  CEntity *penDest = Destruction({}, {penWrong, penA});
  EXPECT_NE(Console().find("Model '' is not ModelHolder2!"), std::string::npos);
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penDest, MD(10)), nullptr);
  // The first slot was cleared for its wrong class, and an empty first slot ends the list: the
  // valid model in the second is neither described nor chosen.
  EXPECT_STREQ(penDest->GetDescription().str_String, "(50): no more");
  EXPECT_EQ(((CModelDestruction *)penDest)->GetNextPhase(), nullptr);

  Property<CEntityPointer>(penDest, MD(10)) = penA;
  Property<CEntityPointer>(penDest, MD(11)) = penB;
  EXPECT_STREQ(penDest->GetDescription().str_String, "(50): A,...(2)");
  // The phase is drawn at random. Each draw must be one of the two, and over 40 draws both must
  // turn up; with equal odds, missing one has a chance of 2 in 2^40.
  bool bSeen[2] = {false, false};
  for (INDEX i = 0; i < 40; i++) {
    CEntity *penNext = ((CModelDestruction *)penDest)->GetNextPhase();
    ASSERT_TRUE(penNext == penA || penNext == penB);
    bSeen[penNext == penB] = true;
  }
  EXPECT_TRUE(bSeen[0] && bSeen[1]);
  EXPECT_TRUE(penDest->IsTargetable());
  EXPECT_TRUE(penDest->IsImportant());
  EXPECT_EQ(penDest->GetRenderType(), CEntity::RT_EDITORMODEL);

  // the holder without next phase just goes
  CEntity *pen = Holder({}, Destruction({}, {NULL, penA}));
  Send(pen, EDeath());
  Ticks(2);
  EXPECT_TRUE(Gone(pen));
  // Only the two templates are left: the empty first slot gave no next phase, although the second
  // was set.
  EXPECT_EQ(OfClass("ModelHolder2").size(), 2u);
}

}  // namespace
