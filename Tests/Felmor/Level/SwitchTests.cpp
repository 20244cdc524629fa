// The switch: uses and their rules, EStart and EStop, the events it sends, and its states. The
// use is the ETrigger a player sends with itself as caused-by; a living probe sends it here.

#include "ModelHolder2TestSupport.h"

#include <Felmor/Level/ModelHolder2.h>
#include <Felmor/Level/Switch.h>

using namespace felmortest;

namespace {

static_assert(STATE_CSwitch_SwitchON == 0x00d10000, "state ids are stored in saved games");
static_assert(STATE_CSwitch_SwitchOFF == 0x00d10003, "");
static_assert(STATE_CSwitch_MainLoop_Once == 0x00d10006, "");
static_assert(STATE_CSwitch_MainLoop_OnOff == 0x00d10009, "");
static_assert(STATE_CModelHolder2_Die == 0x00d20000, "");

// What a test does to the switch, then how many ticks pass.
enum Action { USE, USE_DEAD, USE_NOBODY, START, STOP, WAIT };

struct Step {
  Action act;
  INDEX ctTicks;
  INDEX ctOnEvents, ctOffEvents;   // what the target has taken so far
  BOOL bOn, bUseable;
};

class SwitchTest : public HolderTest {
protected:
  CProbe *m_penUser = NULL;
  CProbe *m_penTarget = NULL;

  // "Model ON animation" the 0.4 s one, "Model OFF animation" the 0.2 s one.
  CEntity *Switch(INDEX iType, INDEX iOffEvent, CProbe *penOffTarget = NULL)
  {
    m_penUser = Probe();
    m_penUser->SetFlags(m_penUser->GetFlags() | ENF_ALIVE);
    m_penTarget = Probe();
    CEntity *pen = Create("Switch");
    Property<CTFileName>(pen, MH2(1)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.mdl"));
    Property<CTFileName>(pen, MH2(2)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.tex"));
    Property<INDEX>(pen, SW(4)) = 1;
    Property<INDEX>(pen, SW(6)) = 0;
    Property<INDEX>(pen, SW(18)) = iType;
    Property<INDEX>(pen, SW(12)) = iOffEvent;
    Property<CEntityPointer>(pen, SW(10)) = m_penTarget;
    Property<CEntityPointer>(pen, SW(13)) = penOffTarget;
    m_apenHeld.push_back(pen);
    pen->Initialize(EVoid());
    Tick();
    return pen;
  }

  void Run(CEntity *pen, const std::vector<Step> &aSteps, const char *strCase)
  {
    CProbe *penDead = Probe();
    for (size_t i = 0; i < aSteps.size(); i++) {
      const Step &s = aSteps[i];
      ETrigger eTrigger;
      switch (s.act) {
        case USE: eTrigger.penCaused = m_penUser; Send(pen, eTrigger); break;
        case USE_DEAD: eTrigger.penCaused = penDead; Send(pen, eTrigger); break;
        case USE_NOBODY: eTrigger.penCaused = NULL; Send(pen, eTrigger); break;
        case START: Send(pen, EStart()); break;
        case STOP: Send(pen, EStop()); break;
        case WAIT: break;
      }
      Ticks(s.ctTicks);
      EXPECT_EQ(m_penTarget->Count(EVENTCODE_EStart), s.ctOnEvents) << strCase << " step " << i;
      EXPECT_EQ(m_penTarget->Count(EVENTCODE_EStop), s.ctOffEvents) << strCase << " step " << i;
      EXPECT_EQ(Property<BOOL>(pen, SW(20)), s.bOn) << strCase << " step " << i;
      EXPECT_EQ(Property<BOOL>(pen, SW(22)), s.bUseable) << strCase << " step " << i;
    }
  }
};

TEST_F(SwitchTest, Once)
{
  CEntity *pen = Switch(0, 3);
  EXPECT_TRUE(Property<BOOL>(pen, SW(22)));
  Run(pen,
      {{USE, 1, 1, 0, TRUE, FALSE},        // on, the event sent at once
       {WAIT, 10, 1, 0, TRUE, FALSE},      // after the animation: a "Once" switch that is on stays unusable
       {USE, 2, 1, 0, TRUE, FALSE},
       {STOP, 1, 1, 0, FALSE, FALSE},      // off, no event by default
       {WAIT, 6, 1, 0, FALSE, TRUE},       // usable once more
       {USE, 12, 2, 0, TRUE, FALSE}},
      "once");
  EXPECT_EQ(m_penTarget->Last<EStart>(EVENTCODE_EStart)->penCaused, m_penUser);
  EXPECT_EQ(Property<CEntityPointer>(pen, SW(21)), m_penUser);
  EXPECT_EQ(pen->GetTarget(), m_penTarget);
  EXPECT_TRUE(pen->IsTargetable());
}

TEST_F(SwitchTest, OnOff)
{
  CEntity *pen = Switch(1, 1);
  Run(pen,
      {{USE, 2, 1, 0, TRUE, FALSE},
       {USE, 9, 1, 0, TRUE, TRUE},         // a use during the animation is lost
       {USE_DEAD, 1, 1, 0, TRUE, TRUE},    // the dead and nobody do not use it
       {USE_NOBODY, 1, 1, 0, TRUE, TRUE},
       {USE, 6, 1, 1, FALSE, TRUE},        // off: the off event to the on-off target
       {USE, 10, 2, 1, TRUE, TRUE},
       {START, 2, 2, 1, TRUE, FALSE},      // already on: nothing, and unusable
       {USE, 2, 2, 1, TRUE, FALSE},
       {STOP, 6, 2, 2, FALSE, TRUE}},
      "on/off");

  // an off target of its own takes the off event
  CProbe *penOff = Probe();
  CEntity *penOwnOff = Switch(1, 1, penOff);
  Run(penOwnOff, {{START, 10, 1, 0, TRUE, TRUE}, {STOP, 6, 1, 0, FALSE, TRUE}}, "off target");
  EXPECT_EQ(penOff->Count(EVENTCODE_EStop), 1);
}

// Only an "On/Off" switch with a destruction breaks on EDeath.
TEST_F(SwitchTest, DeathAndInvisibility)
{
  CEntity *penOnce = Switch(0, 3);
  CEntity *penOnOff = Switch(1, 3);
  CEntity *penDest = Destruction({});
  Property<CEntityPointer>(penOnce, MH2(60)) = penDest;
  Property<CEntityPointer>(penOnOff, MH2(60)) = penDest;
  Send(penOnce, EDeath());
  Send(penOnOff, EDeath());
  Ticks(2);
  EXPECT_FALSE(penOnce->GetFlags() & ENF_DELETED);
  EXPECT_TRUE(penOnOff->GetFlags() & ENF_DELETED);

  CEntity *penInvisible = Create("Switch");
  Property<BOOL>(penInvisible, SW(23)) = TRUE;
  penInvisible->Initialize(EVoid());
  EXPECT_EQ(penInvisible->GetRenderType(), CEntity::RT_EDITORMODEL);
}

}  // namespace
