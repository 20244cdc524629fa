// The time controller: the session's real-time factor faded in real seconds, tick by tick, the
// automatic fade back, and what starts and stops do while a fade runs.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Network/Network.h>
#include <Felmor/Level/TimeController.h>

#include <algorithm>
#include <cmath>

using namespace felmortest;

namespace {

ULONG TC(INDEX n) { return (613UL << 8) + n; }

class TimeControllerTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    _pNetwork->SetRealTimeFactor(1.0f);
    WriteEditorModel("ModelsMP\\Editor\\TimeControler.mdl");
    WriteTexture("ModelsMP\\Editor\\TimeController.tex");
  }
  void TearDown(void) override
  {
    _pNetwork->SetRealTimeFactor(1.0f);
    GameTest::TearDown();
  }
  // Started and past its first wait, in which events are lost.
  CEntity *Controller(FLOAT fSpeed, FLOAT tmFade, FLOAT tmAutoClear = -1.0f)
  {
    CEntity *pen = Create("TimeController");
    Property<FLOAT>(pen, TC(1)) = fSpeed;
    Property<FLOAT>(pen, TC(2)) = tmFade;
    Property<FLOAT>(pen, TC(3)) = tmAutoClear;
    pen->Initialize(EVoid());
    Ticks(3);
    return pen;
  }
  static FLOAT Factor(void) { return _pNetwork->GetRealTimeFactor(); }
  // The factor after each tick, until it has stayed the same for a few ticks.
  std::vector<FLOAT> Record(INDEX ctMax = 200)
  {
    std::vector<FLOAT> afFactors;
    for (INDEX i = 0; i < ctMax; i++) {
      Tick();
      afFactors.push_back(Factor());
      const size_t ct = afFactors.size();
      if (ct > 4 && afFactors[ct - 1] == afFactors[ct - 5] && afFactors[ct - 1] != afFactors[0]) {
        break;
      }
    }
    return afFactors;
  }
};

// The factors a fade sets, one a tick: the elapsed real time grows by a tick over the factor
// of that tick, and the factor goes linearly from the start to the target over the fade.
std::vector<FLOAT> ReferenceFade(FLOAT fStart, FLOAT fTarget, FLOAT tmFade)
{
  std::vector<FLOAT> afFactors;
  FLOAT fFactor = fStart;
  FLOAT tmElapsed = 0.0f;
  while (tmElapsed < tmFade - 0.5f * CTimer::TickQuantum) {
    tmElapsed += CTimer::TickQuantum / fFactor;
    const FLOAT fRatio = std::min(std::max(tmElapsed / tmFade, 0.0f), 1.0f);
    fFactor = fRatio == 1.0f ? fTarget : fStart + (fTarget - fStart) * fRatio;
    if (!(tmElapsed < tmFade - 0.5f * CTimer::TickQuantum)) {
      fFactor = fTarget;
    }
    afFactors.push_back(fFactor);
  }
  return afFactors;
}

// The recorded factors from the first that left the start, and as many as the reference has.
void ExpectFade(const std::vector<FLOAT> &afRecorded, FLOAT fStart, const std::vector<FLOAT> &afReference)
{
  auto it = std::find_if(afRecorded.begin(), afRecorded.end(), [&](FLOAT f) { return f != fStart; });
  ASSERT_GE(afRecorded.end() - it, (ptrdiff_t)afReference.size());
  for (size_t i = 0; i < afReference.size(); i++) {
    EXPECT_FLOAT_EQ(it[i], afReference[i]) << i;
  }
}

TEST_F(TimeControllerTest, StatesAndDefaults)
{
  EXPECT_EQ(STATE_CTimeController_ChangeTimeStretch, 0x02650000);
  EXPECT_EQ(STATE_CTimeController_ApplyTimeStretch, 0x02650005);
  EXPECT_EQ(STATE_CTimeController_ResetTimeStretch, 0x0265000d);
  EXPECT_EQ(STATE_CTimeController_Main, 1);
  CEntity *pen = Create("TimeController");
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, TC(1)), 1.0f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, TC(2)), 0.25f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, TC(3)), -1.0f);
  EXPECT_EQ(Property<CTString>(pen, TC(7)), CTString("Time controller"));
  EXPECT_TRUE(pen->IsImportant());
  // with the defaults a start changes nothing, and nothing is cleared
  pen->Initialize(EVoid());
  Ticks(3);
  Send(pen, EStart());
  Ticks(100);
  EXPECT_EQ(Factor(), 1.0f);
}

// Half speed over one real second: the fewer game ticks the slower it gets, and it ends
// exactly at the target; a fade of 0 jumps there in its first step.
TEST_F(TimeControllerTest, FadesLinearlyInRealTime)
{
  CEntity *pen = Controller(0.5f, 1.0f);
  Send(pen, EStart());
  const std::vector<FLOAT> afReference = ReferenceFade(1.0f, 0.5f, 1.0f);
  ASSERT_LT(afReference.size(), 20u);   // fewer than the 20 ticks of a second at normal speed
  const std::vector<FLOAT> afRecorded = Record();
  ExpectFade(afRecorded, 1.0f, afReference);
  EXPECT_EQ(afRecorded.back(), 0.5f);
  EXPECT_EQ(Factor(), 0.5f);

  _pNetwork->SetRealTimeFactor(1.0f);
  pen = Controller(0.5f, 0.0f);
  Send(pen, EStart());
  Tick();
  EXPECT_EQ(Factor(), 0.5f);
}

// Cleared 3 s of game time after the fade, over the fade time again.
TEST_F(TimeControllerTest, ClearsAutomaticallyAfterTheWait)
{
  CEntity *pen = Controller(0.5f, 0.0f, 3.0f);
  Send(pen, EStart());
  Tick();
  ASSERT_EQ(Factor(), 0.5f);
  Ticks(58);
  EXPECT_EQ(Factor(), 0.5f);
  Ticks(3);
  EXPECT_EQ(Factor(), 1.0f);

  // with a fade time the way back is a fade from the factor reached
  _pNetwork->SetRealTimeFactor(1.0f);
  pen = Controller(0.5f, 0.3f, 3.0f);
  Send(pen, EStart());
  std::vector<FLOAT> afRecorded = Record();
  ASSERT_EQ(afRecorded.back(), 0.5f);
  Ticks(55);
  EXPECT_EQ(Factor(), 0.5f);
  afRecorded = Record();
  ExpectFade(afRecorded, 0.5f, ReferenceFade(0.5f, 1.0f, 0.3f));
  EXPECT_EQ(Factor(), 1.0f);
}

// A stop after the fade is at once; one during the fade lasts until the next step, and the
// fade ends at its target.
TEST_F(TimeControllerTest, StopSetsNormalSpeedUnlessAFadeRuns)
{
  CEntity *pen = Controller(0.5f, 1.0f);
  Send(pen, EStart());
  Ticks(5);
  const FLOAT fMidway = Factor();
  ASSERT_LT(fMidway, 1.0f);
  ASSERT_GT(fMidway, 0.5f);
  Send(pen, EStop());
  Ticks(2);
  EXPECT_LT(Factor(), fMidway);   // overwritten by the next step
  Record();
  EXPECT_EQ(Factor(), 0.5f);
  Send(pen, EStop());
  Tick();
  EXPECT_EQ(Factor(), 1.0f);
  Ticks(40);
  EXPECT_EQ(Factor(), 1.0f);
}

// A start while the automatic clear waits fades anew from the factor reached.
TEST_F(TimeControllerTest, StartDuringTheWaitFadesFromTheFactorReached)
{
  CEntity *pen = Controller(0.5f, 0.0f, 3.0f);
  Send(pen, EStart());
  Ticks(10);
  ASSERT_EQ(Factor(), 0.5f);
  Property<FLOAT>(pen, TC(1)) = 0.2f;
  Property<FLOAT>(pen, TC(2)) = 0.5f;
  Send(pen, EStart());
  const std::vector<FLOAT> afRecorded = Record();
  ExpectFade(afRecorded, 0.5f, ReferenceFade(0.5f, 0.2f, 0.5f));
  EXPECT_EQ(Factor(), 0.2f);
  // the first wait was abandoned: the new one clears 3 s after the new fade
  Ticks(40);
  EXPECT_EQ(Factor(), 0.2f);
}

// A speed of 0, or one that is no number, would stop game time for good: the controller keeps it
// at 0.01, and a factor of 0 read back counts as normal speed when it measures real time.
TEST_F(TimeControllerTest, NeverStopsGameTime)
{
  for (FLOAT fSpeed : {0.0f, NAN}) {
    SCOPED_TRACE(fSpeed);
    CEntity *pen = Controller(fSpeed, 0.0f);
    Send(pen, EStart());
    Tick();
    EXPECT_FLOAT_EQ(Factor(), 0.01f);
    const FLOAT tmBefore = _pTimer->CurrentTick();
    Ticks(2);
    EXPECT_GT(_pTimer->CurrentTick(), tmBefore);
    pen->Destroy();
    _pNetwork->SetRealTimeFactor(1.0f);
  }

  _pNetwork->SetRealTimeFactor(0.0f);
  CEntity *pen = Controller(0.5f, 1.0f);
  Send(pen, EStart());
  Tick();
  Tick();
  const FLOAT tmElapsed = Property<FLOAT>(pen, TC(5));
  EXPECT_TRUE(std::isfinite(tmElapsed));
  EXPECT_GT(tmElapsed, 0.0f);
  EXPECT_GE(Factor(), 0.01f);
  Record();
  EXPECT_EQ(Factor(), 0.5f);
}

}  // namespace
