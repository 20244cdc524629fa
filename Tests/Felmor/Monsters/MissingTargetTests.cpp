// An attack resumed without a target, as only a damaged saved game leaves one: the steps that
// read the target are left out, and the attack runs to its end with its waits, as long as with a
// target that stays.

#include "CreatureRig.h"

#include <Felmor/Monsters/Boneman.h>
#include <Felmor/Monsters/ChainsawFreak.h>
#include <Felmor/Monsters/Dragonman.h>
#include <Felmor/Monsters/Elemental.h>
#include <Felmor/Monsters/Gizmo.h>
#include <Felmor/Monsters/Guffy.h>
#include <Felmor/Monsters/Headman.h>
#include <Felmor/Monsters/Scorpman.h>
#include <Felmor/Monsters/Werebull.h>

using namespace felmortest;

namespace {

class MissingTargetTest : public UnwatchedCreatureTest {};

TEST_F(MissingTargetTest, AnAttackWithoutATargetRunsToItsEnd)
{
  const struct {
    const char *strClass;
    std::function<void(CEnemyBase *)> fnBefore;
    SLONG slState;
    INDEX ctContinuations;
    FLOAT fDistance;     // of the target, straight ahead
    INDEX ctBeforeDrop;  // ticks into the attack when the target is dropped
    bool bSameLength;    // as long as with a target that stays (from the same random seed)
  } aRows[] = {
      // the burst: no bullet, no turn to the target
      {"Scorpman", nullptr, STATE_CScorpman_Fire, 8, 20.0f, 30, true},
      // the flame stream: no turn to the target
      {"Dragonman", [](CEnemyBase *pen) { ((CDragonman *)pen)->m_dmtCharacter = DGT_MONSTER; },
       STATE_CDragonman_BurnEnemy, 20, 10.0f, 4, true},
      // the Big one's lava bomb: not thrown
      {"Elemental",
       [](CEnemyBase *pen) {
         ((CElemental *)pen)->m_eecCharacter = ELC_BIG;
         pen->m_bTemplate = TRUE;   // only the test starts its throw
       },
       STATE_CElemental_LavamanFire, 26, 40.0f, 1, true},
      // the side test: the guns fire as at a target on the right
      {"Guffy", nullptr, STATE_CGuffy_Fire, 6, 90.0f, 0, true},
      // the blow after a look that found the target in reach: not dealt
      {"Werebull", nullptr, STATE_CWerebull_Hit, 10, 3.0f, 9, true},
      {"ChainsawFreak", nullptr, STATE_CChainsawFreak_Hit, 9, 3.0f, 9, true},
      {"Boneman", nullptr, STATE_CBoneman_HitWithBones, 15, 2.0f, 8, true},
      // the bomb: not lobbed; the closing wait is drawn after it, so a bomb that flies (and
      // draws for its flight) changes that wait's length
      {"Headman", [](CEnemyBase *pen) { ((CHeadman *)pen)->m_htType = HDT_BOMBERMAN; }, STATE_CHeadman_Fire, 12, 20.0f,
       1, false},
      // the leap: taken from where it was aimed last; how long it flies depends on the aim
      {"Gizmo", nullptr, STATE_CGizmo_JumpOnce, 15, 5.0f, 0, false},
  };
  for (const auto &r : aRows) {
    AttackRun arun[2];
    for (bool bDropped : {false, true}) {
      SCOPED_TRACE(testing::Message() << r.strClass << (bDropped ? " without a target" : " with one"));
      CEnemyBase *pen = Creature(r.strClass, FLOAT3D(0, 0.05f, 0), r.fnBefore);
      CEntity *penTarget = Target(FLOAT3D(0, 0.05f, -r.fDistance));
      Ticks(2);
      pen->m_penEnemy = penTarget;
      INDEX ctTicks = 0;
      if (bDropped && r.ctBeforeDrop == 0) {
        pen->m_penEnemy = NULL;
      }
      arun[bDropped] = RunAttack(pen, r.slState, r.ctContinuations, [&](INDEX) {
        if (bDropped && ++ctTicks == r.ctBeforeDrop) {
          pen->m_penEnemy = NULL;
        }
      });
      EXPECT_TRUE(!bDropped || pen->m_penEnemy == NULL);
      for (CEntity *penLeft : Alive("Reminder")) {
        penLeft->Destroy();
      }
      pen->Destroy();
      penTarget->Destroy();
      Tick();
    }
    if (r.bSameLength) {
      EXPECT_EQ(arun[1].ctTicks, arun[0].ctTicks) << r.strClass;
    }
  }
}

}  // namespace
