// Animation objects against a game clock the test sets: binding, playing with the looping,
// no-restart and smooth-change flags, frame queries, pausing and the "ANOB" chunk.

#include "ResourceTestSupport.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/Changeable.h>

#include <gtest/gtest.h>

// This file's names, apart from those of the files compiled with it.
namespace animobjecttests {

using namespace restest;
using streamtest::Fnm;
using streamtest::Thrown;

namespace {

// Data with animations of the given frame counts and frame times; animation a has the frame
// indices 10a, 10a+1, ...
void MakeAnims(CAnimData &ad, std::vector<std::pair<INDEX, FLOAT> > aAnims)
{
  // All the animations are created first, each with one frame 0, because SetFrames and SetSpeed
  // work on an index that exists. The pair {3, 0.1f} at index 1 becomes frames 10, 11, 12 of 0.1 s
  // each.
  ad.CreateAnimations((INDEX)aAnims.size(), "None", 0, 0.02f);
  for (INDEX a = 0; a < (INDEX)aAnims.size(); a++) {
    // For a frame count of 0 this stays empty and data() may be null; SetFrames is then told to
    // take 0 frames.
    std::vector<INDEX> ai;
    for (INDEX f = 0; f < aAnims[a].first; f++) {
      ai.push_back(10 * a + f);
    }
    ad.SetFrames(a, aAnims[a].first, ai.data());
    ad.SetSpeed(a, aAnims[a].second);
  }
}

// The clock is global and stays where it was last set, also from one test to the next, so a test
// that depends on the time has to set it first.
void At(FLOAT tm)
{
  _pTimer->SetCurrentTick(tm);
}

// Each test starts with data of two animations: 0 has frames 0 to 3 and lasts 0.4 s, 1 has frames
// 10 to 12 and lasts 0.3 s. A frame number therefore tells both the animation and the position in
// it: 12 is position 2 of animation 1.
class AnimObjectTest : public ::testing::Test {
protected:
  CAnimData aot_ad;
  void SetUp() override {
    StartEngineParts();
    MakeAnims(aot_ad, {{4, 0.1f}, {3, 0.1f}});
    aot_ad.MarkUsed();      // the test's own reference: objects never release it to zero
  }
};

// What GetFrame hands out: two frames and how far the picture is from the first to the second.
// After 2.5 frames of animation 0 that is 2, 3 and 0.5.
struct Blend { INDEX i0, i1; FLOAT f; };
Blend GetBlend(const CAnimObject &ao)
{
  Blend b;
  ao.GetFrame(b.i0, b.i1, b.f);
  return b;
}

}  // namespace

TEST_F(AnimObjectTest, FreshObjectIsUnboundAndPaused)
{
  CAnimObject ao;
  // Without data the object answers as if it had a single animation of one second, so callers need
  // not test for a binding.
  EXPECT_EQ(ao.GetAnimsCt(), 1);
  EXPECT_EQ(ao.GetAnimLength(0), 1.0f);
  EXPECT_TRUE(ao.IsPaused());
  EXPECT_EQ(ao.GetAnim(), -1);
  const Blend b = GetBlend(ao);
  EXPECT_EQ(b.i0, 0);
  EXPECT_EQ(b.i1, 0);
  EXPECT_EQ(b.f, 0.0f);
  ao.PlayAnim(1, APF_LOOPING);    // unbound: nothing happens
  EXPECT_EQ(ao.GetAnim(), -1);
}

TEST_F(AnimObjectTest, BindingRestartsLoopingAndHoldsOneReference)
{
  At(2.0f);
  {
    // The block ends the lives of both objects before the last check. The count goes from the
    // fixture's 1 to 2 with ao and 3 with its copy, and must return to 1.
    CAnimObject ao;
    ao.SetData(&aot_ad);
    EXPECT_EQ(aot_ad.GetUsedCount(), 2);
    EXPECT_EQ(ao.GetAnim(), 0);
    EXPECT_FALSE(ao.IsPaused());
    EXPECT_EQ(ao.ao_ulPlayFlags, APF_LOOPING);
    EXPECT_EQ(ao.ao_tmStart, 2.0f);
    ao.SetData(&aot_ad);            // again: still one reference
    EXPECT_EQ(aot_ad.GetUsedCount(), 2);
    CAnimObject aoCopy;
    aoCopy.Copy(ao);
    EXPECT_EQ(aot_ad.GetUsedCount(), 3);
  }
  EXPECT_EQ(aot_ad.GetUsedCount(), 1);
}

TEST_F(AnimObjectTest, PlayAnimFlags)
{
  struct Case { const char *strWhat; INDEX iFirst; INDEX iNew; ULONG ulFlags;
                INDEX iAnim; FLOAT tmStart; ULONG ulStored; };
  // Every case plays iFirst at 0 s and iNew at 1 s, so a start of 0 means the animation went on
  // and 1 that it restarted. The flags are replaced even when it goes on: APF_NORESTART alone
  // leaves 0 stored, which also ends the looping.
  const Case acases[] = {
    {"restart", 1, 1, APF_LOOPING, 1, 1.0f, APF_LOOPING},
    {"index at the count plays 0", 1, 2, APF_LOOPING, 0, 1.0f, APF_LOOPING},
    {"no restart of the current one", 1, 1, APF_NORESTART, 1, 0.0f, 0},
    {"no restart of another one", 1, 0, APF_NORESTART | APF_LOOPING, 0, 1.0f, APF_LOOPING},
    {"other bits are not stored", 0, 1, 0x20 | APF_PAUSED | APF_LOOPING, 1, 1.0f, APF_PAUSED | APF_LOOPING},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    CAnimObject ao;
    ao.SetData(&aot_ad);
    At(0.0f);
    // SetData has already stamped the time left over from the case before; playing again at 0 s
    // gives a known start.
    ao.PlayAnim(c.iFirst, APF_LOOPING);
    At(1.0f);
    ao.PlayAnim(c.iNew, c.ulFlags);
    EXPECT_EQ(ao.GetAnim(), c.iAnim);
    // Without a smooth change there is nothing to blend from, so the previous animation is the new
    // one too.
    EXPECT_EQ(ao.ao_iPreviousAnim, c.iAnim);
    EXPECT_EQ(ao.ao_tmStart, c.tmStart);
    EXPECT_EQ(ao.ao_ulPlayFlags, c.ulStored);
    EXPECT_EQ(ao.ao_Changeable.ch_tmLastChangeTime, 1.0f);
  }
}

TEST_F(AnimObjectTest, SmoothChangeBlendsOutOfTheOldAnimation)
{
  CAnimObject ao;
  ao.SetData(&aot_ad);
  At(0.0f);
  ao.PlayAnim(0, APF_LOOPING);
  At(0.25f);
  ao.PlayAnim(1, APF_SMOOTHCHANGE | APF_LOOPING);
  // At 0.25 s the old animation has 0.4 - 0.25 = 0.15 s left, and the new one starts when it is
  // over, at 0.4 s. Until then the start time lies in the future.
  EXPECT_FLOAT_EQ(ao.ao_tmStart, 0.4f);
  EXPECT_EQ(ao.GetAnim(), 1);
  EXPECT_EQ(ao.ao_iPreviousAnim, 0);

  At(0.3f);
  Blend b = GetBlend(ao);
  EXPECT_EQ(b.i0, 3);             // old animation, position 3
  EXPECT_EQ(b.i1, 10);            // new animation's first frame
  EXPECT_NEAR(b.f, 0.0f, 1e-5f);

  // From the start time on, both frames belong to the new animation.
  At(0.4f);
  b = GetBlend(ao);
  EXPECT_EQ(b.i0, 10);
  EXPECT_EQ(b.i1, 11);
  At(0.55f);
  // 0.15 s into the new animation is 1.5 frames, which rounds to position 2.
  EXPECT_EQ(ao.GetFrame(), 12);
}

TEST_F(AnimObjectTest, ClipFramePositions)
{
  CAnimData ad3, adNone;
  MakeAnims(ad3, {{3, 0.1f}});
  MakeAnims(adNone, {{0, 0.1f}});
  // Each case's object lets go of its data at the end of its turn; with this reference the count
  // falls to 1 and not to 0.
  ad3.MarkUsed();
  adNone.MarkUsed();
  struct Case { CAnimData *pad; ULONG ulFlags; INDEX iFrame; INDEX iPos; };
  // Looping takes the index as unsigned and wraps it, so -1 is the last position only if the count
  // divides 4294967296: it is with 4 frames, not with 3. Without looping the index is held between
  // 0 and the last position. The negative test comes first, which is why -1 gives 0 even without
  // frames while 0 gives -1.
  const Case acases[] = {
    {&ad3, APF_LOOPING, -1, 0},     // 4294967295 mod 3
    {&aot_ad, APF_LOOPING, -1, 3},  // 4294967295 mod 4
    {&aot_ad, APF_LOOPING, 9, 1},
    {&aot_ad, 0, -1, 0},
    {&aot_ad, 0, 4, 3},
    {&aot_ad, 0, 2, 2},
    {&adNone, APF_LOOPING, 5, 0},
    {&adNone, 0, -1, 0},
    {&adNone, 0, 0, -1},            // no frames: the last position is the count less one
    {&adNone, 0, 5, -1},
  };
  for (const Case &c : acases) {
    CAnimObject ao;
    ao.SetData(c.pad);
    ao.PlayAnim(0, c.ulFlags);
    EXPECT_EQ(ao.ClipFrame(c.iFrame), c.iPos) << c.iFrame << " flags " << c.ulFlags;
  }
}

TEST_F(AnimObjectTest, HalfAFrameRoundsToEvenAndBlendsHalfway)
{
  CAnimObject ao;
  ao.SetData(&aot_ad);
  At(0.0f);
  ao.PlayAnim(0, APF_LOOPING);
  // 0.25 s is not exact in binary; the quarter frames of 0.25 s frames are
  aot_ad.SetSpeed(0, 0.25f);
  At(0.625f);                      // 2.5 frames
  // A tie goes to the even neighbour: 2.5 gives 2, where rounding up would give 3. The times are
  // exact in binary, so these really are ties.
  EXPECT_EQ(ao.FrameInTime(0.625f), 2);
  const Blend b = GetBlend(ao);
  EXPECT_EQ(b.i0, 2);
  EXPECT_EQ(b.i1, 3);
  EXPECT_EQ(b.f, 0.5f);
  EXPECT_EQ(ao.FrameInTime(0.875f), 0);   // 3.5 rounds to 4, which wraps
}

TEST_F(AnimObjectTest, PausedObjectsAndContinuing)
{
  CAnimObject ao;
  ao.SetData(&aot_ad);
  At(0.0f);
  ao.PlayAnim(0, 0);              // not looping
  At(0.27f);                      // 2.7 frames
  ao.PauseAnim();
  EXPECT_TRUE(ao.IsPaused());
  // While paused, ao_tmStart holds the time already played and not a point on the clock, so moving
  // the clock to 10 s does not change it.
  EXPECT_FLOAT_EQ(ao.ao_tmStart, 0.27f);
  At(10.0f);
  EXPECT_EQ(ao.FrameInTime(10.0f), 3);   // a paused non-looping object shows its last frame
  const Blend b = GetBlend(ao);
  EXPECT_EQ(b.i0, 2);                    // the blend shows the frame of the paused time
  EXPECT_EQ(b.i1, 2);
  EXPECT_EQ(b.f, 0.0f);
  // Passed time counts whole frames: 2.7 frames played make 2 * 0.1 s.
  EXPECT_FLOAT_EQ(ao.GetPassedTime(), 0.2f);

  ao.ContinueAnim();                     // from the start of frame 2
  EXPECT_FALSE(ao.IsPaused());
  // The start is set back by the two whole frames, 10.0 - 0.2; the 0.07 s played of frame 2 are
  // dropped.
  EXPECT_FLOAT_EQ(ao.ao_tmStart, 9.8f);
  EXPECT_EQ(ao.GetFrame(), 2);
}

TEST_F(AnimObjectTest, PassedTimeAndFinishing)
{
  struct Case { ULONG ulFlags; FLOAT tm; FLOAT tmPassed; BOOL bFinished; };
  // An animation played once counts as finished as soon as its last position is reached: at 0.35 s
  // that is position 3, although the frame would last until 0.4 s. A looping one is not finished
  // even there, and at 0.45 s it has wrapped to position 0.
  const Case acases[] = {
    {0, 0.25f, 0.2f, FALSE},
    {0, 0.35f, 0.3f, TRUE},
    {0, 5.0f, 0.3f, TRUE},
    {APF_LOOPING, 0.45f, 0.0f, FALSE},
    {APF_LOOPING, 0.35f, 0.3f, FALSE},
  };
  for (const Case &c : acases) {
    CAnimObject ao;
    ao.SetData(&aot_ad);
    At(0.0f);
    ao.PlayAnim(0, c.ulFlags);
    At(c.tm);
    EXPECT_NEAR(ao.GetPassedTime(), c.tmPassed, 1e-5f) << c.tm;
    EXPECT_EQ(ao.IsAnimFinished(), c.bFinished) << c.tm;
  }
}

TEST_F(AnimObjectTest, DegenerateAnimationsShowFrameZero)
{
  // no frames, and a frame time of 0 or less
  CAnimData ad;
  // A frame time of 0 cannot be divided by and a negative one would run backwards; both have to
  // stay at position 0, which shows frames 10 and 20 here.
  MakeAnims(ad, {{0, 0.1f}, {3, 0.0f}, {3, -1.0f}});
  ad.MarkUsed();
  for (INDEX iAnim = 0; iAnim < 3; iAnim++) {
    for (ULONG ulFlags : {(ULONG)0, (ULONG)APF_LOOPING}) {
      CAnimObject ao;
      ao.SetData(&ad);
      At(0.0f);
      ao.PlayAnim(iAnim, ulFlags);
      At(7.3f);
      const INDEX iFirst = iAnim == 0 ? 0 : 10 * iAnim;
      EXPECT_EQ(ao.GetFrame(), iFirst) << iAnim;
      const Blend b = GetBlend(ao);
      EXPECT_EQ(b.i0, iFirst) << iAnim;
      // played once, an animation without frames stands at position -1: it has ended
      const BOOL bEnded = iAnim == 0 && ulFlags == 0;
      // Position -1 times 0.1 s gives -0.1 s, and -1 is also the count less one, the position at
      // which an animation is finished.
      EXPECT_EQ(ao.GetPassedTime(), bEnded ? -0.1f : 0.0f) << iAnim;
      EXPECT_EQ(ao.IsAnimFinished(), bEnded) << iAnim;
      ao.PauseAnim();
      ao.ContinueAnim();
      EXPECT_EQ(ao.GetFrame(), iFirst) << iAnim;
    }
  }
  // a smooth change out of it counts from that position: at 72.5 frames played the new
  // animation starts (0 - 0.1 * (-1 + 0.5)) s, half a frame, later
  CAnimObject ao;
  ao.SetData(&ad);
  At(0.0f);
  ao.PlayAnim(0, 0);
  At(7.25f);
  ao.PlayAnim(1, APF_SMOOTHCHANGE);
  EXPECT_NEAR(ao.ao_tmStart, 7.3f, 1e-5f);
}

TEST_F(AnimObjectTest, SwitchingAndStepping)
{
  CAnimObject ao;
  ao.SetData(&aot_ad);
  At(1.0f);
  // With two animations the second NextAnim wraps from 1 to 0, and PrevAnim wraps back from 0 to
  // 1.
  ao.NextAnim();
  EXPECT_EQ(ao.GetAnim(), 1);
  ao.NextAnim();
  EXPECT_EQ(ao.GetAnim(), 0);
  ao.PrevAnim();
  EXPECT_EQ(ao.GetAnim(), 1);
  EXPECT_EQ(ao.ao_tmStart, 1.0f);
  At(2.0f);
  // SwitchToAnim keeps the start time, so the new animation goes on from the time already played;
  // StartAnim below stamps the clock's 2 s.
  ao.SwitchToAnim(0);
  EXPECT_EQ(ao.ao_tmStart, 1.0f);
  ao.StartAnim(1);
  EXPECT_EQ(ao.ao_tmStart, 2.0f);
  ao.PauseAnim();
  // The object is paused, so these calls move the stored played time. Animation 1 has three
  // frames: the last starts at 2 * 0.1 s, and the one before it at 0.1 s.
  ao.SelectFrameInTime(0.0f);
  ao.LastFrame();
  EXPECT_FLOAT_EQ(ao.ao_tmStart, 0.2f);
  ao.PrevFrame();
  EXPECT_FLOAT_EQ(ao.ao_tmStart, 0.1f);

  CAnimData adOne;
  MakeAnims(adOne, {{2, 0.1f}});
  adOne.MarkUsed();
  CAnimObject aoSync;
  aoSync.SetData(&adOne);
  aoSync.Synchronize(ao);           // animation 1 does not exist there
  EXPECT_EQ(aoSync.GetAnim(), 0);
  EXPECT_EQ(aoSync.ao_ulPlayFlags, ao.ao_ulPlayFlags);
}

TEST_F(AnimObjectTest, UpToDateNeedsBothStampsOlderThanTheUpdate)
{
  CAnimObject ao;
  At(1.0f);
  ao.SetData(&aot_ad);
  aot_ad.MarkChanged();
  CUpdateable ud;
  At(2.0f);
  ud.MarkUpdated();
  EXPECT_TRUE(ao.IsUpToDate(ud));
  At(3.0f);
  // Only the data changes here, not the object, and that alone makes the update out of date.
  aot_ad.Clear();
  EXPECT_FALSE(ao.IsUpToDate(ud));
  ud.MarkUpdated();
  At(4.0f);
  ud.MarkUpdated();
  // The reset falls on the same tick as the update. Equal times count as out of date, since the
  // change may have come after the update.
  ao.ResetAnim();
  EXPECT_FALSE(ao.IsUpToDate(ud));
}

TEST_F(AnimObjectTest, ChunkRoundTripAndStoredIndicesOutsideTheData)
{
  CAnimObject ao;
  ao.SetData(&aot_ad);
  At(1.5f);
  ao.PlayAnim(1, APF_LOOPING);
  CTMemoryStream strm;
  ao.Write_t(&strm);
  std::string strData = MemoryStreamData(strm);
  // The chunk is the ID and four 4-byte values: start time at 4, animation at 8, previous
  // animation at 12, flags at 16.
  ASSERT_EQ(strData.size(), 20u);
  EXPECT_EQ(strData.substr(0, 4), "ANOB");

  auto read = [](CAnimData *pad, const std::string &str, CAnimObject &aoRead) {
    if (pad != NULL) {
      // Binding comes before reading: SetData goes back to animation 0 and would undo what was
      // read, and the stored indices are held against the bound data's count.
      aoRead.SetData(pad);
    }
    CTMemoryStream strmIn((void *)str.data(), (SLONG)str.size(), CTStream::OPENMODE_READ);
    aoRead.Read_t(&strmIn);
  };
  {
    CAnimObject aoRead;
    read(&aot_ad, strData, aoRead);
    EXPECT_EQ(aoRead.ao_tmStart, 1.5f);
    EXPECT_EQ(aoRead.GetAnim(), 1);
    EXPECT_EQ(aoRead.ao_ulPlayFlags, APF_LOOPING);
  }

  struct Case { const char *strWhat; INDEX iAnim; INDEX iPrev; BOOL bBound; INDEX iAnimRead; INDEX iPrevRead; };
  // The two indices are checked separately: -3 becomes 0 while the valid 1 beside it stays.
  // Without data only 0 is accepted, so a stored -1 also comes back as 0.
  const Case acases[] = {
    {"past the count", 5, 2, TRUE, 0, 0},
    {"negative", -3, 1, TRUE, 0, 1},
    {"unbound", 1, 1, FALSE, 0, 0},
    {"never bound", -1, -1, FALSE, 0, 0},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strWhat);
    std::string str = strData;
    memcpy(&str[8], &c.iAnim, 4);
    memcpy(&str[12], &c.iPrev, 4);
    CAnimObject aoRead;
    read(c.bBound ? &aot_ad : NULL, str, aoRead);
    EXPECT_EQ(aoRead.GetAnim(), c.iAnimRead);
    EXPECT_EQ(aoRead.ao_iPreviousAnim, c.iPrevRead);
  }

  // the older form: start time and animation only
  std::string strOld = strData.substr(4, 8);
  CAnimObject aoOld;
  read(&aot_ad, strOld, aoOld);
  EXPECT_EQ(aoOld.GetAnim(), 1);
  EXPECT_EQ(aoOld.ao_iPreviousAnim, 1);
  EXPECT_EQ(aoOld.ao_ulPlayFlags, 0u);
}

TEST_F(AnimObjectTest, DataByFileNameFromTheStock)
{
  WriteInstallFile("Anims/Door.ani", AdatBytes({{"OPEN", 0.1f, {0, 1}}, {"CLOSE", 0.1f, {1, 0}}}));
  CAnimObject ao;
  ao.SetData_t(Fnm("Anims/Door.ani"));
  CAnimData *pad = ao.GetData();
  ASSERT_NE(pad, nullptr);
  // The object holds the only reference; the stock's own entry is not counted.
  EXPECT_EQ(pad->GetUsedCount(), 1);
  EXPECT_EQ(ao.GetAnimsCt(), 2);

  // a missing file keeps the binding
  EXPECT_NE(Thrown([&] { ao.SetData_t(Fnm("Anims/Missing.ani")); }), "");
  EXPECT_EQ(ao.GetData(), pad);

  ao.PlayAnim(1, APF_LOOPING);
  ao.SetData_t(Fnm(""));
  EXPECT_EQ(ao.GetData(), nullptr);
  // Letting go of the data leaves the animation index as it was.
  EXPECT_EQ(ao.GetAnim(), 1);
  // plain animation data stays stocked until unused data is freed
  EXPECT_EQ(_pAnimStock->st_ntObjects.Find(Fnm("Anims/Door.ani")), pad);
  // A count of 0 does not delete the data, so pad can still be read here. After FreeUnused it may
  // no longer be followed, and the last check only asks the stock.
  EXPECT_EQ(pad->GetUsedCount(), 0);
  _pAnimStock->FreeUnused();
  EXPECT_EQ(_pAnimStock->st_ntObjects.Find(Fnm("Anims/Door.ani")), nullptr);
}

}  // namespace animobjecttests
