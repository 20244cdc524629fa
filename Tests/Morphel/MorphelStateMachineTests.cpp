// A state machine that Morphel generated at build time, run on a small state-stack run time:
// autowait, wait with its handlers, call and return, stop, an if and a while across states.

#include <EntityStub.h>
#include <EngineEvents.h>
#include <Machine.h>
#include <Passthrough.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern std::vector<std::string> _astrMachineLog;
extern FLOAT _tmNow;

namespace {

// Moves the clock on and fires the entity's timer when it is due.
void AdvanceTo(CRationalEntity &en, FLOAT tm)
{
  _tmNow = tm;
  if (en.en_timeTimer != THINKTIME_NEVER && en.en_timeTimer <= _tmNow + 0.0001f) {
    en.en_timeTimer = THINKTIME_NEVER;
    en.HandleEvent(ETimer());
  }
}

std::vector<std::string> TakeLog(void)
{
  std::vector<std::string> astr;
  astr.swap(_astrMachineLog);
  return astr;
}

typedef std::vector<SLONG> Stack;
typedef std::vector<std::string> Log;

}  // namespace

TEST(MorphelStateMachine, RunsTheExpectedStates)
{
  _tmNow = 0.0f;
  CEntity *pen = CMachine_DLLClass.dec_New();
  CMachine &en = *static_cast<CMachine *>(pen);
  en.Initialize(&CMachine_DLLClass, EVoid());

  // Main waits for its timer in the autowait's waiting handler.
  EXPECT_EQ(TakeLog(), Log({"main"}));
  EXPECT_EQ(en.en_stslStateStack, Stack({0x00c80002}));
  EXPECT_FLOAT_EQ(en.en_timeTimer, 1.0f);
  AdvanceTo(en, 0.5f);
  EXPECT_EQ(TakeLog(), Log());

  // The timer goes on into the wait, which sets no timer of its own.
  AdvanceTo(en, 1.0f);
  EXPECT_EQ(TakeLog(), Log({"timer", "begin"}));
  EXPECT_EQ(en.en_stslStateStack, Stack({0x00c80004}));
  EXPECT_EQ(en.en_timeTimer, THINKTIME_NEVER);

  // Events the wait has no handler for are taken by its otherwise.
  EXPECT_TRUE(en.HandleEvent(ETouch()));
  EXPECT_EQ(TakeLog(), Log());

  // EPing calls Answer, whose returned EPong stops the wait; the if waits again.
  EPing ep;
  ep.iCount = 2;
  EXPECT_TRUE(en.HandleEvent(ep));
  EXPECT_EQ(TakeLog(), Log({"answer", "pong", "after wait"}));
  EXPECT_EQ(en.m_iPings, 2);
  EXPECT_EQ(en.en_stslStateStack, Stack({0x00c80006}));
  EXPECT_FLOAT_EQ(en.en_timeTimer, 1.5f);

  // An autowait passes every other event on to the states below it.
  EXPECT_FALSE(en.HandleEvent(ETouch()));

  AdvanceTo(en, 1.5f);
  EXPECT_EQ(TakeLog(), Log({"if timer"}));
  EXPECT_EQ(en.en_stslStateStack, Stack({0x00c80009}));
  EXPECT_EQ(en.m_iPings, 1);

  AdvanceTo(en, 1.6f);
  EXPECT_EQ(TakeLog(), Log({"loop"}));
  EXPECT_EQ(en.m_iPings, 0);

  // The loop ends and Main jumps to Idle, which waits.
  AdvanceTo(en, 1.7f);
  EXPECT_EQ(TakeLog(), Log({"loop", "idle"}));
  EXPECT_EQ(en.en_stslStateStack, Stack({0x00c8000f}));
  delete pen;
}

// Bodies keep their C++ and reach the tables and helpers of the source's C++ blocks; a switch's
// default label passes as an expression, in functions and procedures alike.
TEST(MorphelStateMachine, BodiesKeepTheirCpp)
{
  _tmNow = 0.0f;
  CEntity *pen = CPassthrough_DLLClass.dec_New();
  CPassthrough &en = *static_cast<CPassthrough *>(pen);
  en.SetDefaultProperties();
  EXPECT_EQ(en.SumOfList(), 10);
  EXPECT_EQ(en.CountToThree(), 3);
  EXPECT_EQ(en.Member(1), 8 + 8);
  EXPECT_EQ(en.Classify(1), 10);
  EXPECT_EQ(en.Classify(2), 20);
  EXPECT_EQ(en.Classify(3), -1);
  en.Initialize(&CPassthrough_DLLClass, EVoid());
  EXPECT_EQ(en.m_iFromSwitch, 12);
  delete pen;
}
