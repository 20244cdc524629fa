// The player watcher: close and far events as players walk up to it and away, dead and
// invisible players, activation and deactivation, and the owner it measures from.

#include "../Support/GameSession.h"

#include <Felmor/Level/WatchPlayers.h>

// This file's names, apart from those of the files compiled with it.
namespace watchplayerstests {

using namespace felmortest;

namespace {

ULONG WP(INDEX n) { return (702UL << 8) + n; }
const ULONG PLAYER_INVISIBLE = 0x1000;

CPlacement3D At(const FLOAT3D &v) { return CPlacement3D(v, ANGLE3D(0, 0, 0)); }

CEntity *CausedBy(const CEntityEvent &ee)
{
  return ee.ee_slEvent == EVENTCODE_ETrigger ? (CEntity *)((const ETrigger &)ee).penCaused : NULL;
}

class WatchPlayersTest : public GameTest {
protected:
  CProbe *m_penOwner = NULL;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // the player class precaches its sounds and models when it loads
    WriteEditorModel("Models\\Editor\\WatchPlayers.mdl");
    WriteTexture("Models\\Editor\\WatchPlayers.tex");
    m_penOwner = Probe(At(FLOAT3D(500, 0, 0)));
  }
  // A living player in that slot, at a distance along x from the origin.
  CEntity *Player(INDEX iSlot, FLOAT fDistance)
  {
    CEntity *pen = Create("Player", At(FLOAT3D(fDistance, 0, 0)));
    pen->SetFlags(pen->GetFlags() | ENF_ALIVE);
    PlacePlayer(iSlot, pen);
    return pen;
  }
  static void Walk(CEntity *pen, FLOAT fDistance) { pen->SetPlacement(At(FLOAT3D(fDistance, 0, 0))); }
  CEntity *Watcher(FLOAT tmDelay = 0.1f, BOOL bActive = TRUE)
  {
    CEntity *pen = Create("WatchPlayers");
    Property<CEntityPointer>(pen, WP(1)) = m_penOwner;
    Property<FLOAT>(pen, WP(2)) = tmDelay;
    Property<BOOL>(pen, WP(8)) = bActive;
    pen->Initialize(EVoid());
    return pen;
  }
  // Ticks until the owner has heard something, at most ct; how many it took, or -1.
  INDEX TicksUntilHeard(CProbe *pen, INDEX ct)
  {
    for (INDEX i = 1; i <= ct; i++) {
      Tick();
      if (!pen->pr_apeeEvents.empty()) {
        return i;
      }
    }
    return -1;
  }
};

TEST_F(WatchPlayersTest, StatesAndProperties)
{
  EXPECT_EQ(STATE_CWatchPlayers_Main, 1);
  EXPECT_EQ(STATE_CWatchPlayers_Active, 0x02be0000);
  EXPECT_EQ(STATE_CWatchPlayers_Inactive, 0x02be0003);
  EXPECT_EQ(STATE_CWatchPlayers_CloseWatch, 0x02be0006);
  EXPECT_EQ(STATE_CWatchPlayers_FarWatch, 0x02be000b);
  CEntity *pen = Create("WatchPlayers");
  ExpectPropertyTable(pen, {{1, CEntityProperty::EPT_ENTITYPTR, "Owner/Target", 'O'},
                            {10, CEntityProperty::EPT_ENTITYPTR, "Far Target", 'F'},
                            {2, CEntityProperty::EPT_FLOAT, "Wait time", 'W'},
                            {3, CEntityProperty::EPT_RANGE, "Watch distance", 'D'},
                            {4, CEntityProperty::EPT_BOOL, "Range watcher", 'R'},
                            {5, CEntityProperty::EPT_ENUM, "Close Event type", 'T'},
                            {6, CEntityProperty::EPT_ENUM, "Far Event type", 'Y'},
                            {7, CEntityProperty::EPT_ENTITYPTR, "", 0},
                            {8, CEntityProperty::EPT_BOOL, "Active", 'A'},
                            {9, CEntityProperty::EPT_STRING, "Name", 'N'}});
  EXPECT_EQ(PropertyForID(pen, WP(1))->ep_colColor, 0x5F3F0FFFUL);
  EXPECT_EQ(PropertyForID(pen, WP(10))->ep_colColor, 0x000000FFUL);
  EXPECT_EQ(PropertyForID(pen, WP(2))->ep_colColor, 0x7F0000FFUL);
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, WP(3)), 100.0f);
  // a wait below 0.1 s is raised to it
  CEntity *penQuick = Watcher(0.02f);
  EXPECT_FLOAT_EQ(Property<FLOAT>(penQuick, WP(2)), 0.1f);
}

// With the defaults: the close event with the player as cause at the first check, the far event
// without a cause at the first check after the player left.
TEST_F(WatchPlayersTest, ClosesAndFarsAsAPlayerWalks)
{
  CEntity *penPlayer = Player(0, 150);
  Watcher();
  EXPECT_EQ(TicksUntilHeard(m_penOwner, 10), -1);
  Walk(penPlayer, 99);
  const INDEX ctClose = TicksUntilHeard(m_penOwner, 4);
  ASSERT_GT(ctClose, 0);
  EXPECT_LE(ctClose, 3);   // the check at most 0.1 s later, its event at the next delivery
  ASSERT_EQ(m_penOwner->pr_apeeEvents.size(), 1u);
  EXPECT_EQ(m_penOwner->pr_apeeEvents[0]->ee_slEvent, EVENTCODE_ETrigger);
  EXPECT_EQ(CausedBy(*m_penOwner->pr_apeeEvents[0]), penPlayer);
  m_penOwner->Forget();
  Ticks(10);
  EXPECT_TRUE(m_penOwner->pr_apeeEvents.empty());
  Walk(penPlayer, 100.5f);
  const INDEX ctFar = TicksUntilHeard(m_penOwner, 4);
  ASSERT_GT(ctFar, 0);
  EXPECT_LE(ctFar, 3);
  ASSERT_EQ(m_penOwner->pr_apeeEvents.size(), 1u);
  EXPECT_EQ(m_penOwner->pr_apeeEvents[0]->ee_slEvent, EVENTCODE_EEnvironmentStop);
  Ticks(10);
  EXPECT_EQ(m_penOwner->pr_apeeEvents.size(), 1u);
}

// Two players: one close event, and the far event only when both have gone.
TEST_F(WatchPlayersTest, FarOnlyWhenEveryPlayerHasGone)
{
  CEntity *penNear = Player(0, 30);
  CEntity *penFar = Player(1, 150);
  Watcher();
  Ticks(5);
  ASSERT_EQ(m_penOwner->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(CausedBy(*m_penOwner->pr_apeeEvents[0]), penNear);
  Walk(penFar, 20);   // now the nearer one: the watch goes on, nothing sent
  Ticks(5);
  Walk(penNear, 200);
  Ticks(5);
  EXPECT_EQ(m_penOwner->pr_apeeEvents.size(), 1u);
  Walk(penFar, 101);
  Ticks(5);
  EXPECT_EQ(m_penOwner->Count(EVENTCODE_EEnvironmentStop), 1);
  EXPECT_EQ(m_penOwner->pr_apeeEvents.size(), 2u);
}

// Dead, or invisible to watchers, a player standing close counts as far.
TEST_F(WatchPlayersTest, DeadAndInvisiblePlayersCountAsFar)
{
  struct Case {
    ULONG ulSet, ulClear;
  } aCases[] = {{0, ENF_ALIVE}, {PLAYER_INVISIBLE, 0}};
  for (const Case &c : aCases) {
    m_penOwner->Forget();
    CEntity *penPlayer = Player(0, 10);
    penPlayer->SetFlags((penPlayer->GetFlags() | c.ulSet) & ~c.ulClear);
    CEntity *pen = Watcher();
    Ticks(5);
    EXPECT_TRUE(m_penOwner->pr_apeeEvents.empty()) << c.ulSet;
    // the same player alive and seen: close at once
    penPlayer->SetFlags((penPlayer->GetFlags() | ENF_ALIVE) & ~PLAYER_INVISIBLE);
    Ticks(5);
    EXPECT_EQ(m_penOwner->Count(EVENTCODE_ETrigger), 1) << c.ulSet;
    pen->Destroy();
  }
}

// Deactivated while a player is close, then activated again: it starts over from far, so the
// player gets a second close event; nothing is sent on deactivation. Inactive at start, it
// waits for an activation.
TEST_F(WatchPlayersTest, ReactivatedItStartsOverFromFar)
{
  Player(0, 10);
  CEntity *pen = Watcher();
  Ticks(3);
  ASSERT_EQ(m_penOwner->Count(EVENTCODE_ETrigger), 1);
  Send(pen, EDeactivate());
  Ticks(10);
  EXPECT_EQ(m_penOwner->pr_apeeEvents.size(), 1u);
  Send(pen, EActivate());
  Ticks(3);
  EXPECT_EQ(m_penOwner->Count(EVENTCODE_ETrigger), 2);
  // activating an active watcher changes nothing
  Send(pen, EActivate());
  Ticks(5);
  EXPECT_EQ(m_penOwner->Count(EVENTCODE_ETrigger), 2);
  EXPECT_TRUE(Property<BOOL>(pen, WP(8)));

  m_penOwner->Forget();
  CEntity *penInactive = Watcher(0.1f, FALSE);
  Ticks(10);
  EXPECT_TRUE(m_penOwner->pr_apeeEvents.empty());
  Send(penInactive, EActivate());
  Ticks(3);
  EXPECT_EQ(m_penOwner->Count(EVENTCODE_ETrigger), 1);
}

// Where the events go and what the distance is measured from.
TEST_F(WatchPlayersTest, TargetsAndTheWatchedEntity)
{
  CProbe *penFarTarget = Probe();
  CEntity *penPlayer = Player(0, 10);
  // a range watcher without an owner sends nothing, not even to a far target
  CEntity *pen = Create("WatchPlayers");
  Property<CEntityPointer>(pen, WP(10)) = penFarTarget;
  pen->Initialize(EVoid());
  Ticks(3);
  Walk(penPlayer, 300);
  Ticks(3);
  EXPECT_TRUE(penFarTarget->pr_apeeEvents.empty());
  EXPECT_TRUE(m_penOwner->pr_apeeEvents.empty());
  pen->Destroy();

  // the far event goes to the far target when one is set; without "Range watcher" the
  // distance is the player's from the owner, 500 along x
  pen = Create("WatchPlayers");
  Property<CEntityPointer>(pen, WP(1)) = m_penOwner;
  Property<CEntityPointer>(pen, WP(10)) = penFarTarget;
  Property<BOOL>(pen, WP(4)) = FALSE;
  Property<INDEX>(pen, WP(5)) = EET_START_EVENT;
  pen->Initialize(EVoid());
  Walk(penPlayer, 10);   // beside the watcher, far from its owner
  Ticks(3);
  EXPECT_TRUE(m_penOwner->pr_apeeEvents.empty());
  Walk(penPlayer, 450);
  Ticks(3);
  ASSERT_EQ(m_penOwner->Count(EVENTCODE_EStart), 1);
  EXPECT_EQ(((const EStart *)m_penOwner->pr_apeeEvents[0])->penCaused, penPlayer);
  Walk(penPlayer, 10);
  Ticks(3);
  EXPECT_EQ(penFarTarget->Count(EVENTCODE_EEnvironmentStop), 1);
  EXPECT_EQ(m_penOwner->pr_apeeEvents.size(), 1u);
  pen->Destroy();

  // neither "Range watcher" nor an owner: never close
  penFarTarget->Forget();
  pen = Create("WatchPlayers");
  Property<BOOL>(pen, WP(4)) = FALSE;
  Property<CEntityPointer>(pen, WP(10)) = penFarTarget;
  pen->Initialize(EVoid());
  Walk(penPlayer, 0);
  Ticks(5);
  EXPECT_TRUE(penFarTarget->pr_apeeEvents.empty());
}

}  // namespace

}  // namespace watchplayerstests
