// The animation queue of skeletal model instances: adding with its flags, fading states in,
// dropping the states that can no longer be seen, removing and stopping, and looking
// animations up in the instance's sets. Game time is driven through the test timer.

#include "SkaTestSupport.h"
#include "../Base/ResourceTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/ModelInstance.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using skatest::ID;

namespace {

class AnimQueue : public ::testing::Test {
protected:
  CModelInstance *pmi = NULL;

  void SetUp() override
  {
    restest::StartEngineParts();
    pmi = CreateModelInstance("Queue");
  }
  void TearDown() override
  {
    // the sets of these tests are not stocked
    pmi->mi_aAnimSets.Clear();
    DeleteModelInstance(pmi);
  }

  // Game time at the tick, lerped a fraction of a tick on.
  static void At(FLOAT fTick, FLOAT fLerp = 0.0f)
  {
    _pTimer->SetCurrentTick(fTick);
    _pTimer->SetLerp(fLerp);
  }
  AnimList &State(INDEX i) { return pmi->mi_aAnimQueue[i]; }
  AnimList &Newest(void) { return State(pmi->mi_aAnimQueue.Count() - 1); }
  // The animation IDs of a state's entries, in order.
  std::vector<INDEX> Anims(AnimList &al)
  {
    std::vector<INDEX> aiIDs;
    for (INDEX i = 0; i < al.al_aAnims.Count(); i++) {
      aiIDs.push_back(al.al_aAnims[i].ae_iAnimID);
    }
    return aiIDs;
  }
  // Three states pushed at ticks 1, 2 and 3 with the given fade times, one entry each (1, 2, 3).
  void ThreeStates(FLOAT fOldest, FLOAT fMiddle, FLOAT fNewest)
  {
    const FLOAT afFade[3] = {fOldest, fMiddle, fNewest};
    for (INDEX i = 0; i < 3; i++) {
      AnimList &al = pmi->mi_aAnimQueue.Push();
      al.al_fStartTime = (FLOAT)(i + 1);
      al.al_fFadeTime = afFade[i];
      al.al_aAnims.PopAll();
      AnimEntry &ae = al.al_aAnims.Push();
      ae.ae_iAnimID = i + 1;
      ae.ae_iGroupID = 0;
    }
  }
};

TEST_F(AnimQueue, AddingToAnEmptyQueueStartsAStateAtFullWeight)
{
  At(4.0f);
  pmi->AddAnimation(ID("Walk"), AE_LOOP, 0.75f, 3, 2.0f);
  ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 1);
  EXPECT_EQ(State(0).al_fFadeTime, 0.0f);
  EXPECT_EQ(State(0).al_fStartTime, 4.0f);
  EXPECT_EQ(CalculateFadeFactor(State(0)), 1.0f);
  ASSERT_EQ(State(0).al_aAnims.Count(), 1);
  const AnimEntry &ae = State(0).al_aAnims[0];
  EXPECT_EQ(ae.ae_iAnimID, ID("Walk"));
  EXPECT_EQ(ae.ae_ulFlags, AE_LOOP);
  EXPECT_EQ(ae.ae_fStrength, 0.75f);
  EXPECT_EQ(ae.ae_iGroupID, 3);
  EXPECT_EQ(ae.ae_fSpeedMul, 0.5f);   // speed 2 is stored as its reciprocal
  EXPECT_EQ(ae.ae_fStartTime, 4.0f);
  EXPECT_TRUE(pmi->IsAnimationPlaying(ID("Walk")));
  EXPECT_FALSE(pmi->IsAnimationPlaying(ID("Jump")));
}

TEST_F(AnimQueue, ANewStateFadesInOverItsFadeTime)
{
  At(10.0f);
  pmi->AddAnimation(ID("Walk"), 0, 1, 0, 1);
  pmi->AddAnimation(ID("Jump"), AE_NEWSTATE, 1, 0, 1);
  ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 2);
  EXPECT_EQ(Newest().al_fFadeTime, 0.2f);
  EXPECT_EQ(Anims(Newest()), std::vector<INDEX>{ID("Jump")});
  EXPECT_FALSE(pmi->IsAnimationPlaying(ID("Walk")));
  // the lerped time counts: two ticks of 0.05 s in, then a tick and a lerp of one tick
  const struct { FLOAT fTick, fLerp, fFactor; } aRows[] = {
      {9.0f, 0.0f, 0.0f}, {10.1f, 0.0f, 0.5f}, {10.05f, 1.0f, 0.5f}, {10.15f, 0.0f, 0.75f}, {11.0f, 0.0f, 1.0f}};
  for (const auto &row : aRows) {
    At(row.fTick, row.fLerp);
    EXPECT_NEAR(CalculateFadeFactor(Newest()), row.fFactor, 1e-4f) << row.fTick << " lerp " << row.fLerp;
  }
  AnimList alBroken;
  alBroken.al_fFadeTime = 0.2f;
  alBroken.al_fStartTime = NAN;
  EXPECT_EQ(CalculateFadeFactor(alBroken), 0.0f);
}

TEST_F(AnimQueue, KeepPlayingLeavesAPlayingAnimationAlone)
{
  // flags of the second call; the loop bit and the queue length expected after it
  const struct { ULONG ulFlags; ULONG ulExpected; INDEX ctStates; INDEX ctEntries; } aRows[] = {
      {AE_KEEPPLAYING | AE_LOOP, AE_LOOP, 1, 1},
      {AE_KEEPPLAYING, 0, 1, 1},
      {AE_KEEPPLAYING | AE_LOOP | AE_NEWSTATE, AE_LOOP, 1, 1},   // the game's usual call
      {AE_KEEPPLAYING | AE_CLONESTATE, 0, 1, 1},
      {0, 0, 1, 2},
  };
  for (const auto &row : aRows) {
    pmi->Clear();
    At(1.0f);
    pmi->AddAnimation(ID("Walk"), 0, 1, 0, 1);
    At(2.0f);
    pmi->AddAnimation(ID("Walk"), row.ulFlags, 0.5f, 0, 1);
    ASSERT_EQ(pmi->mi_aAnimQueue.Count(), row.ctStates) << row.ulFlags;
    ASSERT_EQ(State(0).al_aAnims.Count(), row.ctEntries) << row.ulFlags;
    const AnimEntry &ae = State(0).al_aAnims[0];
    EXPECT_EQ(ae.ae_ulFlags, row.ulExpected) << row.ulFlags;
    EXPECT_EQ(ae.ae_fStrength, 1.0f) << row.ulFlags;
    EXPECT_EQ(ae.ae_fStartTime, 1.0f) << row.ulFlags;
  }
  // a new state playing nothing yet does not count as playing the older state's animation
  pmi->AddAnimation(ID("Jump"), AE_NEWSTATE, 1, 0, 1);
  pmi->AddAnimation(ID("Walk"), AE_KEEPPLAYING | AE_NEWSTATE, 1, 0, 1);
  EXPECT_EQ(pmi->mi_aAnimQueue.Count(), 3);
}

TEST_F(AnimQueue, EntriesStandInGroupOrderUnlessUnsorted)
{
  const INDEX aiGroups[4] = {2, 0, 1, 1};
  const INDEX aiAnims[4] = {20, 0, 11, 12};
  for (ULONG ulFlags : {0UL, AE_NOSORT}) {
    pmi->Clear();
    for (INDEX i = 0; i < 4; i++) {
      pmi->AddAnimation(aiAnims[i], ulFlags, 1, aiGroups[i], 1);
    }
    ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 1);
    const std::vector<INDEX> aiExpected =
        ulFlags == 0 ? std::vector<INDEX>{0, 11, 12, 20} : std::vector<INDEX>{20, 0, 11, 12};
    EXPECT_EQ(Anims(State(0)), aiExpected) << ulFlags;
    for (INDEX i = 0; i < 4; i++) {
      EXPECT_EQ(State(0).al_aAnims[i].ae_iGroupID, aiExpected[i] / 10) << ulFlags;
    }
  }
}

TEST_F(AnimQueue, ClonedStatesCopyTheNewestEntries)
{
  At(1.0f);
  pmi->AddAnimation(ID("Walk"), AE_LOOP, 1, 0, 1);
  pmi->AddAnimation(ID("Smile"), 0, 0.5f, 1, 1);
  At(2.0f);
  pmi->AddAnimation(ID("Jump"), AE_CLONESTATE, 1, 0, 1);
  ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 2);
  EXPECT_EQ(Newest().al_fFadeTime, 0.2f);
  EXPECT_EQ(Newest().al_fStartTime, 2.0f);
  EXPECT_EQ(Anims(Newest()), (std::vector<INDEX>{ID("Walk"), ID("Jump"), ID("Smile")}));
  EXPECT_EQ(Newest().al_aAnims[0].ae_fStartTime, 1.0f);   // clones keep their time
  EXPECT_EQ(Newest().al_aAnims[0].ae_ulFlags, AE_LOOP);
  EXPECT_EQ(Newest().al_aAnims[2].ae_fStrength, 0.5f);
  EXPECT_EQ(Anims(State(0)), (std::vector<INDEX>{ID("Walk"), ID("Smile")}));

  // on an empty queue a cleared state comes first, so both are empty
  pmi->Clear();
  pmi->NewClonedState(0.3f);
  ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 2);
  EXPECT_EQ(State(0).al_aAnims.Count(), 0);
  EXPECT_EQ(State(1).al_aAnims.Count(), 0);
  EXPECT_EQ(State(0).al_fFadeTime, 0.3f);
  EXPECT_EQ(State(1).al_fFadeTime, 0.3f);
}

TEST_F(AnimQueue, StatesUnderAFullyFadedInStateAreDropped)
{
  // at tick 3.1 a state of fade 1 pushed at 3 is a tenth in, one of fade 0.05 fully
  const struct { const char *strWhat; FLOAT afFade[3]; std::vector<INDEX> aiLeft; } aRows[] = {
      {"middle at full weight", {0.0f, 0.0f, 1.0f}, {2, 3}},
      {"newest faded in", {0.0f, 0.0f, 0.05f}, {3}},
      {"only the oldest at full weight", {0.0f, 5.0f, 1.0f}, {1, 2, 3}},
      {"none at full weight", {5.0f, 5.0f, 1.0f}, {1, 2, 3}},
  };
  for (const auto &row : aRows) {
    pmi->mi_aAnimQueue.PopAll();
    ThreeStates(row.afFade[0], row.afFade[1], row.afFade[2]);
    At(3.1f);
    pmi->RemovePassedAnimsFromQueue();
    std::vector<INDEX> aiLeft;
    for (INDEX i = 0; i < pmi->mi_aAnimQueue.Count(); i++) {
      ASSERT_EQ(State(i).al_aAnims.Count(), 1) << row.strWhat;
      aiLeft.push_back(State(i).al_aAnims[0].ae_iAnimID);
      EXPECT_EQ(State(i).al_fStartTime, (FLOAT)aiLeft.back()) << row.strWhat;
    }
    EXPECT_EQ(aiLeft, row.aiLeft) << row.strWhat;
  }
  // every state-starting call drops first; a slot freed that way comes back without entries
  pmi->mi_aAnimQueue.PopAll();
  ThreeStates(0.0f, 0.0f, 1.0f);
  At(3.1f);
  pmi->NewClearState(0.5f);
  ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 3);
  EXPECT_EQ(Anims(State(0)), std::vector<INDEX>{2});
  EXPECT_EQ(Newest().al_aAnims.Count(), 0);
  EXPECT_EQ(Newest().al_fFadeTime, 0.5f);
  EXPECT_EQ(Newest().al_fStartTime, 3.1f);
}

TEST_F(AnimQueue, RemovingEntriesFromTheNewestState)
{
  // nothing happens on an empty queue
  pmi->RemAnimation(1);
  pmi->RemAnimsWithID(0);
  EXPECT_FALSE(pmi->IsAnimationPlaying(1));
  EXPECT_FALSE(pmi->AddFlagsToPlayingAnim(1, AE_LOOP));
  EXPECT_EQ(pmi->mi_aAnimQueue.Count(), 0);

  pmi->AddAnimation(1, 0, 1, 0, 1);
  pmi->AddAnimation(2, AE_NEWSTATE, 1, 0, 1);
  pmi->AddAnimation(2, AE_NOSORT, 1, 1, 1);
  pmi->AddAnimation(3, AE_NOSORT, 1, 0, 1);
  pmi->AddAnimation(2, AE_NOSORT, 1, 1, 1);
  pmi->AddAnimation(4, AE_NOSORT, 1, 1, 1);
  EXPECT_EQ(Anims(Newest()), (std::vector<INDEX>{2, 2, 3, 2, 4}));
  EXPECT_TRUE(pmi->AddFlagsToPlayingAnim(2, AE_LOOP | 0x100));
  EXPECT_EQ(Newest().al_aAnims[0].ae_ulFlags, AE_NEWSTATE | AE_LOOP | 0x100);
  EXPECT_EQ(Newest().al_aAnims[1].ae_ulFlags, AE_NOSORT);   // only the first
  EXPECT_FALSE(pmi->AddFlagsToPlayingAnim(1, AE_LOOP));     // the older state does not count

  pmi->RemAnimation(2);
  EXPECT_EQ(Anims(Newest()), (std::vector<INDEX>{3, 4}));
  pmi->RemAnimation(1);
  EXPECT_EQ(Anims(State(0)), std::vector<INDEX>{1});
  pmi->RemAnimsWithID(1);
  EXPECT_EQ(Anims(Newest()), std::vector<INDEX>{3});
  pmi->RemAnimsWithID(0);
  EXPECT_EQ(Newest().al_aAnims.Count(), 0);
}

TEST_F(AnimQueue, OffsettingMovesStatesNotEntries)
{
  At(2.0f);
  pmi->AddAnimation(1, 0, 1, 0, 1);
  pmi->AddAnimation(2, AE_NEWSTATE, 1, 0, 1);
  pmi->OffSetAnimationQueue(1.0f);
  for (INDEX i = 0; i < 2; i++) {
    EXPECT_EQ(State(i).al_fStartTime, 3.0f);
    EXPECT_EQ(State(i).al_aAnims[0].ae_fStartTime, 2.0f);
  }
}

TEST_F(AnimQueue, StoppingReachesTheWholeTree)
{
  CModelInstance *pmiChild = CreateModelInstance("Child");
  CModelInstance *pmiGrandchild = CreateModelInstance("Grandchild");
  pmi->AddChild(pmiChild, -1);
  pmiChild->AddChild(pmiGrandchild, -1);
  for (CModelInstance *p : {pmi, pmiChild, pmiGrandchild}) {
    p->AddAnimation(1, 0, 1, 0, 1);
  }
  At(5.0f);
  pmi->StopAllAnimations(0.25f);
  for (CModelInstance *p : {pmi, pmiChild, pmiGrandchild}) {
    ASSERT_EQ(p->mi_aAnimQueue.Count(), 2) << p->GetName().str_String;
    AnimList &al = p->mi_aAnimQueue[1];
    EXPECT_EQ(al.al_aAnims.Count(), 0);
    EXPECT_EQ(al.al_fFadeTime, 0.25f);
    EXPECT_EQ(al.al_fStartTime, 5.0f);
  }
}

TEST_F(AnimQueue, AnimationsAreFoundInTheSetsLastSetFirst)
{
  EXPECT_EQ(pmi->FindFirstAnimationID(), -1);
  EXPECT_EQ(pmi->GetAnimLength(ID("Walk")), 0.0f);
  CAnimSet asEmpty, asFirst, asSecond;
  skatest::BuildAnimSet(asFirst);   // Walk of 4 frames, Jump of 3, 0.04 s each
  asSecond.as_Anims.New(1);
  skatest::BuildAnimation(asSecond.as_Anims[0], "Jump", 10, FALSE);
  pmi->mi_aAnimSets.Add(&asEmpty);
  EXPECT_EQ(pmi->FindFirstAnimationID(), -1);
  pmi->mi_aAnimSets.Clear();
  pmi->mi_aAnimSets.Add(&asFirst);
  pmi->mi_aAnimSets.Add(&asSecond);
  EXPECT_EQ(pmi->FindFirstAnimationID(), ID("Walk"));

  INDEX iSet = -7, iAnim = -7;
  EXPECT_TRUE(pmi->FindAnimationByID(ID("Jump"), &iSet, &iAnim));
  EXPECT_EQ(iSet, 1);
  EXPECT_EQ(iAnim, 0);
  EXPECT_TRUE(pmi->FindAnimationByID(ID("Walk"), &iSet, &iAnim));
  EXPECT_EQ(iSet, 0);
  EXPECT_EQ(iAnim, 0);
  iSet = iAnim = -7;
  EXPECT_FALSE(pmi->FindAnimationByID(ID("Crawl"), &iSet, &iAnim));
  EXPECT_EQ(iSet, -7);
  EXPECT_EQ(iAnim, -7);

  EXPECT_FLOAT_EQ(pmi->GetAnimLength(ID("Jump")), 0.4f);
  EXPECT_FLOAT_EQ(pmi->GetAnimLength(ID("Walk")), 0.16f);
  EXPECT_EQ(pmi->GetAnimLength(ID("Crawl")), 0.0f);
}

}  // namespace
