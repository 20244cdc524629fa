// The touch field: its collision, the enter event on each pass or once until all have left, the
// exit event at the first check that finds nobody inside, switching it off and on, and the wall it
// makes for the creatures' projectiles.

#include "PassageTestSupport.h"

#include <Felmor/Level/TouchField.h>
#include <Felmor/Weapons/Projectile.h>

using namespace felmortest;

namespace {

static_assert(STATE_CTouchField_WaitingEntry == 0x00ce0000, "state ids are stored in saved games");
static_assert(STATE_CTouchField_WaitingExit == 0x00ce0003, "");
static_assert(STATE_CTouchField_Frozen == 0x00ce0008, "");

ULONG TF(INDEX n) { return (206UL << 8) + n; }
const ULONG PROJECTILE_LAUNCHER = 0x1F501;

// A projectile that keeps its events and does not fly.
class CProjectilePasser : public TProbe<CProjectile> {};
CDLLEntityClass _decProjectilePasser = {NULL, 0, NULL, 0, NULL, 0, "Projectile", "", 32063, &CProjectile_DLLClass,
                                        [](void) -> CEntity * { return new CProjectilePasser; }, NULL, NULL, NULL,
                                        NULL, NULL, NULL, NULL};

const FLOATaabbox3D BOX_FIELD(FLOAT3D(-2, 0, -2), FLOAT3D(2, 3, 2));

class TouchFieldTest : public PassageTest {
protected:
  CProbe *m_penEnter = NULL, *m_penExit = NULL;

  // A field with an enter and an exit target, with the exit check time and the switches given.
  CEntity *Field(FLOAT tmExitCheck, BOOL bPlayersOnly = TRUE, BOOL bActive = TRUE, BOOL bBlock = FALSE)
  {
    m_penEnter = Probe();
    m_penExit = Probe();
    CEntity *pen = PassageTest::Field(BOX_FIELD, [&](CEntity *penField) {
      Property<CEntityPointer>(penField, TF(2)) = m_penEnter;
      Property<CEntityPointer>(penField, TF(7)) = m_penExit;
      Property<FLOAT>(penField, TF(6)) = tmExitCheck;
      Property<BOOL>(penField, TF(5)) = bPlayersOnly;
      Property<BOOL>(penField, TF(4)) = bActive;
      Property<BOOL>(penField, TF(9)) = bBlock;
    });
    Tick();
    return pen;
  }
  INDEX Entered(void) { return m_penEnter->Count(EVENTCODE_ETrigger); }
  INDEX Exited(void) { return m_penExit->Count(EVENTCODE_ETrigger); }
};

TEST_F(TouchFieldTest, CollisionAndSettings)
{
  CEntity *pen = Field(0.0f);
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_FIELDBRUSH);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x00200801UL);
  EXPECT_EQ(pen->GetPhysicsFlags() & ~EPF_ISMOVABLE, 0UL);
  EXPECT_EQ(Field(0.0f, TRUE, TRUE, TRUE)->GetCollisionFlags(), 0x10C43801UL);
  EXPECT_EQ(pen->GetName(), "Touch Field");
  EXPECT_TRUE(pen->IsTargetable());

  // the settings are made when first asked for: the editor's collision box texture, white
  CFieldSettings *pfs = pen->GetFieldSettings();
  ASSERT_NE(pfs, nullptr);
  ASSERT_NE(pfs->fs_toTexture.GetData(), nullptr);
  EXPECT_EQ(pfs->fs_colColor, 0xFFFFFFFFUL);
  EXPECT_EQ(pen->GetFieldSettings(), pfs);
}

TEST_F(TouchFieldTest, EnterOnEveryPassWithoutExitCheck)
{
  CEntity *pen = Field(0.0f);
  CPlayerPasser *penPlayer = Player();
  for (INDEX i = 1; i <= 3; i++) {
    Pass(pen, penPlayer);
    Ticks(12);
    EXPECT_EQ(Entered(), i);
  }
  EXPECT_EQ(m_penEnter->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, penPlayer);
  MoveTo(penPlayer, FLOAT3D(10, 0, 10));
  Ticks(20);
  EXPECT_EQ(Exited(), 0);
}

// One enter event while anybody stays; the exit event at the first check after the last has left,
// caused by the one the field found inside last.
TEST_F(TouchFieldTest, ExitAfterAllHaveLeft)
{
  CEntity *pen = Field(0.5f);
  CPlayerPasser *penA = Player(FLOAT3D(-1, 0, 0));
  CPlayerPasser *penB = Player(FLOAT3D(1, 0, 0));
  Pass(pen, penA);
  Tick();
  Pass(pen, penB);
  Ticks(12);
  EXPECT_EQ(Entered(), 1);
  EXPECT_EQ(Property<CEntityPointer>(pen, TF(100)), penA);

  MoveTo(penA, FLOAT3D(10, 0, 10));
  Ticks(10);
  EXPECT_EQ(Exited(), 0);
  EXPECT_EQ(Property<CEntityPointer>(pen, TF(100)), penB);   // the hint is outside: the other one found

  MoveTo(penB, FLOAT3D(10, 0, -10));
  Ticks(10);
  EXPECT_EQ(Exited(), 1);
  EXPECT_EQ(m_penExit->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, penB);

  // waiting for entry again
  Pass(pen, penA);
  Tick();
  EXPECT_EQ(Entered(), 2);
}

TEST_F(TouchFieldTest, SwitchedOffAndOn)
{
  // off during the exit wait: no exit event
  CEntity *pen = Field(0.5f);
  CPlayerPasser *penPlayer = Player();
  Pass(pen, penPlayer);
  Tick();
  Send(pen, EDeactivate());
  MoveTo(penPlayer, FLOAT3D(10, 0, 10));
  Ticks(30);
  EXPECT_EQ(Exited(), 0);
  EXPECT_FALSE(Property<BOOL>(pen, TF(4)));

  // off at the start: it reacts only after EActivate
  CEntity *penOff = Field(0.0f, TRUE, FALSE);
  MoveTo(penPlayer, FLOAT3D(0, 0, 0));
  Pass(penOff, penPlayer);
  Tick();
  EXPECT_EQ(Entered(), 0);
  Send(penOff, EActivate());
  Tick();
  EXPECT_TRUE(Property<BOOL>(penOff, TF(4)));
  Pass(penOff, penPlayer);
  Tick();
  EXPECT_EQ(Entered(), 1);
}

// Each state takes only its own events; the rest are left unhandled, nothing changing.
TEST_F(TouchFieldTest, OtherEventsAreNotHandled)
{
  const struct {
    const char *strState;
    BOOL bActive;
    bool bInside;   // a player has entered, and the field waits for the exit
  } aStates[] = {{"WaitingEntry", TRUE, false}, {"WaitingExit", TRUE, true}, {"Frozen", FALSE, false}};
  for (const auto &s : aStates) {
    CEntity *pen = Field(0.5f, TRUE, s.bActive);
    CPlayerPasser *penPlayer = Player();
    if (s.bInside) {
      Pass(pen, penPlayer);
      Tick();
    }
    EPass ePass;
    ePass.penOther = penPlayer;
    // what the state takes, and what it leaves (an entry goes on to wait for the exit)
    EXPECT_FALSE(pen->HandleEvent(ETrigger())) << s.strState;
    EXPECT_EQ(pen->HandleEvent(ePass), s.bActive && !s.bInside) << s.strState;
    EXPECT_EQ(pen->HandleEvent(EActivate()), !s.bActive) << s.strState;
    EXPECT_TRUE(pen->HandleEvent(EDeactivate())) << s.strState;
    EXPECT_FALSE(pen->HandleEvent(EDeactivate())) << s.strState;
    EXPECT_EQ(Exited(), 0) << s.strState;
  }
}

TEST_F(TouchFieldTest, WhoCounts)
{
  const struct {
    BOOL bPlayersOnly;
    INDEX ctEntered;
  } aCases[] = {{TRUE, 0}, {FALSE, 1}};
  for (const auto &c : aCases) {
    CEntity *pen = Field(0.0f, c.bPlayersOnly);
    Pass(pen, Creature());
    Tick();
    EXPECT_EQ(Entered(), c.ctEntered) << c.bPlayersOnly;
  }
}

// With "Block non-players" a creature's projectile is told it met the field; the player's is not,
// and a projectile counts as no player either way.
TEST_F(TouchFieldTest, CreatureProjectilesMeetTheWall)
{
  CEntity *pen = Field(0.0f, TRUE, TRUE, TRUE);
  CPlayerPasser *penPlayer = Player();
  CCreaturePasser *penCreature = Creature();
  CProjectilePasser *penCreatures = (CProjectilePasser *)CreateOfRecord(_decProjectilePasser);
  CProjectilePasser *penPlayers = (CProjectilePasser *)CreateOfRecord(_decProjectilePasser);
  Property<CEntityPointer>(penCreatures, PROJECTILE_LAUNCHER) = penCreature;
  Property<CEntityPointer>(penPlayers, PROJECTILE_LAUNCHER) = penPlayer;
  Pass(pen, penCreatures);
  Pass(pen, penPlayers);
  Tick();
  EXPECT_EQ(penCreatures->Count(EVENTCODE_EPass), 1);
  EXPECT_EQ(penCreatures->Last<EPass>(EVENTCODE_EPass)->penOther, pen);
  EXPECT_EQ(penPlayers->Count(EVENTCODE_EPass), 0);
  EXPECT_EQ(Entered(), 0);

  // without blocking nobody's projectile is told
  CEntity *penOpen = Field(0.0f, FALSE);
  Pass(penOpen, penCreatures);
  Tick();
  EXPECT_EQ(penCreatures->Count(EVENTCODE_EPass), 1);
  EXPECT_EQ(Entered(), 1);
}

}  // namespace

namespace {

// Real rockets through a blocking field: the creature's bursts on it, the player's flies on.
TEST_F(TouchFieldTest, ACreaturesRocketBurstsOnTheField)
{
  CEntity *penField = PassageTest::Field(FLOATaabbox3D(FLOAT3D(-2, 0, -1), FLOAT3D(2, 3, 1)), [this](CEntity *pen) {
    Property<BOOL>(pen, TF(9)) = TRUE;
  });
  Tick();
  const struct {
    const char *strCase;
    bool bPlayers;
  } aCases[] = {{"creature's", false}, {"player's", true}};
  for (const auto &c : aCases) {
    CEntity *penLauncher = c.bPlayers ? (CEntity *)Player(FLOAT3D(5, 0, 8)) : (CEntity *)Creature(FLOAT3D(5, 0, 8));
    CEntityPointer pen = Create("Projectile", CPlacement3D(FLOAT3D(0, 1, 4), ANGLE3D(0, 0, 0)));
    ELaunchProjectile elp;
    elp.penLauncher = penLauncher;
    elp.prtType = PT_ROCKET;
    pen->Initialize(elp);
    Ticks(10);
    if (c.bPlayers) {
      EXPECT_LT(Pos(pen)(3), -2.0f) << c.strCase;
      EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL) << c.strCase;
    } else {
      EXPECT_GT(Pos(pen)(3), -1.0f) << c.strCase;
      EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL) << c.strCase;   // burst, lingering
    }
  }
  (void)penField;
}

}  // namespace
