#pragma once
// A creature before a target in a hall: the creature of a monster class started with the
// properties a test sets, a standing "Player" to aim at, the projectiles and effects it made
// counted by kind, and the creature's states called directly.
//
//   class HeadmanTest : public CreatureTest {};
//   TEST_F(HeadmanTest, ...) {
//     CEnemyBase *pen = Creature("Headman", FLOAT3D(0, 0, 0), [&](CEntity *pen) { ... });
//     pen->m_penEnemy = Target(FLOAT3D(0, 0, -10));
//     Call(pen, STATE_CHeadman_RocketmanAttack);
//     Ticks(40);
//     EXPECT_EQ(Projectiles(PT_ROCKETMAN).size(), 1u);
//   }

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Effects/BasicEffects.h>
#include <Felmor/Enemies/EnemyBase.h>
#include <Felmor/Weapons/Projectile.h>

#include <functional>
#include <string>
#include <vector>

namespace felmortest {

// A class record as a test reads it: counts, and its own states' ids in declaration order (the
// continuations between them left out).
struct ClassRecordRow {
  const CDLLEntityClass *pdec;
  INDEX iID;
  INDEX ctProperties, ctComponents, ctHandlers;
  std::vector<SLONG> aslStates;   // the named states, Main as 1
  const char *strBase = "Enemy Base";
};

inline void ExpectClassRecord(const ClassRecordRow &r)
{
  SCOPED_TRACE(r.pdec->dec_strName);
  EXPECT_EQ(r.pdec->dec_iID, r.iID);
  EXPECT_STREQ(r.pdec->dec_pdecBase->dec_strName, r.strBase);
  EXPECT_EQ(r.pdec->dec_ctProperties, r.ctProperties);
  EXPECT_EQ(r.pdec->dec_ctComponents, r.ctComponents);
  EXPECT_EQ(r.pdec->dec_ctHandlers, r.ctHandlers);
  // the named states are those that name the state they replace, the new ones and Main
  std::vector<SLONG> aslNamed;
  for (INDEX i = 0; i < r.pdec->dec_ctHandlers; i++) {
    const CEventHandlerEntry &ehe = r.pdec->dec_aeheHandlers[i];
    for (SLONG sl : r.aslStates) {
      if (ehe.ehe_slState == sl) {
        aslNamed.push_back(sl);
      }
    }
  }
  EXPECT_EQ(aslNamed, r.aslStates);
}

class CreatureTest : public GameTest {
protected:
  static constexpr const char *BODY_MODEL = "Models\\Editor\\Axis.mdl";   // the target's body
  CEntity *m_penHall = nullptr;

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();   // the creatures' models and sounds, and the player class's precache
    SetSessionWord(6, 0);
    SetSessionFloat(23, 1.0f);
    WriteEditorModel(BODY_MODEL);
    m_penHall = Hall(FLOATaabbox3D(FLOAT3D(-100, 0, -100), FLOAT3D(100, 30, 100)));
    Console();
  }
  void TearDown(void) override
  {
    // the events a test's damage queued are delivered, not left behind
    Tick();
    SetSessionWord(35, 0);
    GameTest::TearDown();
  }
  static CPlacement3D At(const FLOAT3D &v, FLOAT fHeading = 0.0f) { return CPlacement3D(v, ANGLE3D(fHeading, 0, 0)); }
  FLOAT Now(void) { return _pTimer->CurrentTick(); }

  // A creature of that class started where it stands, facing -z at heading 0; fnBefore sets its
  // properties before the start.
  CEnemyBase *Creature(const char *strClass, const FLOAT3D &v, const std::function<void(CEnemyBase *)> &fnBefore = nullptr,
                       FLOAT fHeading = 0.0f)
  {
    CEnemyBase *pen = (CEnemyBase *)Create(strClass, At(v, fHeading));
    if (fnBefore) {
      fnBefore(pen);
    }
    pen->Initialize(EVoid());
    return pen;
  }
  // A living player that stands where it is put: a body that rays and models meet.
  CEntity *Target(const FLOAT3D &v)
  {
    CEntity *pen = StandingPlayer(v, BODY_MODEL, -1);
    ((CLiveEntity *)pen)->en_fHealth = 100.0f;
    return pen;
  }
  // A real player joined in slot 0 as "Victim", put at v.
  CEntity *Victim(const FLOAT3D &v)
  {
    CEntity *pen = JoinPlayer(0, "Victim");
    pen->Teleport(At(v), FALSE);
    return pen;
  }
  // Whether the player loses health within ct ticks from now.
  bool HurtWithin(CEntity *penPlayer, INDEX ct)
  {
    const FLOAT fHealth = ((CLiveEntity *)penPlayer)->en_fHealth;
    return TickUntil([&] { return ((CLiveEntity *)penPlayer)->en_fHealth < fHealth; }, ct);
  }
  // A body that lives, weighs fMass and is moved by kicks: a test enemy that only waits.
  CEnemyBase *Dummy(const FLOAT3D &v, FLOAT fMass = 100.0f)
  {
    CEnemyBase *pen = (CEnemyBase *)Create("Test\\TestEnemy", At(v));
    Property<FLOAT>(pen, 0x753003) = fMass;   // "Mass"
    Property<CTFileName>(pen, 0x753014) = CTString(CTFileName::convertFromWin32(BODY_MODEL));   // "Model"
    pen->Initialize(EVoid());
    pen->SetFlags(pen->GetFlags() | ENF_ALIVE);
    pen->SetPhysicsFlags(pen->GetPhysicsFlags() | EPF_ISMOVABLE);
    return pen;
  }
  // A living probe: it keeps the damage it takes.
  CProbe *LivingProbe(const FLOAT3D &v)
  {
    CProbe *pen = Probe(At(v));
    pen->SetFlags(pen->GetFlags() | ENF_ALIVE);
    return pen;
  }
  // A touch of the entity as the physics sends it, the face's normal pointing at the toucher.
  static ETouch Touch(CEntity *penOther, const FLOAT3D &vNormal)
  {
    ETouch eTouch;
    eTouch.penOther = penOther;
    eTouch.bOtherMoving = FALSE;
    eTouch.plCollision = FLOATplane3D(vNormal, 0.0f);
    return eTouch;
  }
  // The state or one of its ct continuations is on the stack.
  static bool InStack(CEntity *pen, SLONG slState, INDEX ct) { return StateOnStack(pen, slState, slState + ct + 1); }
  // The creature enters the state as if its attack called it.
  void Call(CEntity *pen, SLONG slState)
  {
    ((CRationalEntity *)pen)->Call(0, slState, TRUE, EVoid());
  }
  // One run of an attack state from a fixed random seed: the projectiles it launched (destroyed
  // as they come, so that no flight of theirs draws a number), the ticks until the state and its
  // ct continuations left the stack, and the numbers drawn from the synchronised generator
  // before the tick it left in. fnAfterTick sees the shots so far after every tick: a test takes the target away
  // there.
  struct AttackRun {
    INDEX ctShots = 0;
    INDEX ctTicks = 0;
    INDEX ctDraws = 0;
  };
  AttackRun RunAttack(CEntity *pen, SLONG slState, INDEX ct, const std::function<void(INDEX)> &fnAfterTick,
                      INDEX ctMax = 400)
  {
    AttackRun run;
    ULONG &ulSeed = _pNetwork->nl_psesState->sst_ulRandomSeed;
    ulSeed = 0x2468ACE1UL;
    ULONG ulBefore = ulSeed;
    Call(pen, slState);
    for (; run.ctTicks < ctMax && InStack(pen, slState, ct); run.ctTicks++) {
      Tick();
      for (CEntity *penShot : Alive("Projectile")) {
        run.ctShots++;
        penShot->Destroy();
      }
      // the generator multiplies its seed by 0x40003 a draw; the tick the state ends in is left
      // out, as what the creature goes on to after it draws on its own
      for (; InStack(pen, slState, ct) && ulBefore != ulSeed && run.ctDraws < 100000; run.ctDraws++) {
        ulBefore *= 0x40003UL;
      }
      ulBefore = ulSeed;
      fnAfterTick(run.ctShots);
    }
    EXPECT_FALSE(InStack(pen, slState, ct)) << "still in the state";
    return run;
  }
  // The projectiles of that kind alive now.
  std::vector<CProjectile *> Projectiles(ProjectileType ept)
  {
    std::vector<CProjectile *> apen;
    for (CEntity *pen : Alive("Projectile")) {
      if (((CProjectile *)pen)->m_prtType == ept) {
        apen.push_back((CProjectile *)pen);
      }
    }
    return apen;
  }
  // The basic effects of that type made so far and not yet ended.
  INDEX Effects(BasicEffectType bet)
  {
    INDEX ct = 0;
    for (CEntity *pen : Alive("BasicEffect")) {
      ct += ((CBasicEffect *)pen)->m_betType == bet;
    }
    return ct;
  }
};

// Creatures under dummy watchers: nothing but the test wakes them or starts their attacks.
class UnwatchedCreatureTest : public CreatureTest {
protected:
  void SetUp(void) override
  {
    CreatureTest::SetUp();
    SetSessionWord(6, -1);
  }
  void TearDown(void) override
  {
    SetSessionWord(6, 0);
    SetSessionFloat(23, 1.0f);
    CreatureTest::TearDown();
  }
};

}  // namespace felmortest
