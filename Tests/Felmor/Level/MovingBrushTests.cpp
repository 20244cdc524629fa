// The moving brush: a box brush that travels along two to four markers, followed tick by tick;
// its set-up, its legs, how it is started and stopped, what it does to what blocks, touches and
// damages it, its destruction, and a leg that goes on from a saved game.

#include "../Support/GameSession.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Rendering/MirrorParameters.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Level/MovingBrush.h>
#include <Felmor/Player/Player.h>

#include <cmath>
#include <functional>

// This file's names, apart from those of the files compiled with it.
namespace movingbrushtests {

using namespace felmortest;

namespace {

ULONG MB(INDEX n) { return (101UL << 8) + n; }    // the brush's properties
ULONG MK(INDEX n) { return (102UL << 8) + n; }    // the markers'
const ULONG MARKER_TARGET = 0xCA02;
const ULONG SH_SOUND = (204UL << 8) + 1;

// What touches, blocks and damages the brush: a live mover that keeps its events. "Werebull" is
// the charging bull the brush tells by its class name.
class CMoverProbe : public TProbe<CMovableEntity> {};
class CPlayerProbe : public TProbe<CPlayer> {};
CDLLEntityClass _decToucher = {NULL, 0, NULL, 0, NULL, 0, "Toucher", "", 32041, &CMovableEntity_DLLClass,
                               [](void) -> CEntity * { return new CMoverProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
CDLLEntityClass _decBull = {NULL, 0, NULL, 0, NULL, 0, "Werebull", "", 32042, &CMovableEntity_DLLClass,
                            [](void) -> CEntity * { return new CMoverProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
CDLLEntityClass _decPlayerProbe = {NULL, 0, NULL, 0, NULL, 0, "PlayerProbe", "", 32043, &CPlayer_DLLClass,
                                   [](void) -> CEntity * { return new CPlayerProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

// A property of the entity by its id, where the fixture's own accessor is out of reach.
template<class Type>
Type &P(CEntity *pen, ULONG ulID)
{
  return *(Type *)((UBYTE *)pen + PropertyForID(pen, ulID)->ep_slOffset);
}

CPlacement3D At(const FLOAT3D &v, ANGLE aHeading = 0.0f)
{
  return CPlacement3D(v, ANGLE3D(aHeading, 0.0f, 0.0f));
}

// The difference of two angles in [-180, 180).
FLOAT Turn(FLOAT aFrom, FLOAT aTo)
{
  DOUBLE d = fmod((DOUBLE)aTo - aFrom + 180.0, 360.0);
  return (FLOAT)(fmod(d + 360.0, 360.0) - 180.0);
}

class MovingBrushTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }

  // A started marker; pass penNext to link it on.
  CEntity *Marker(const CPlacement3D &pl, CEntity *penNext = NULL, const std::function<void(CEntity *)> &fSet = nullptr)
  {
    CEntity *pen = Create("MovingBrushMarker", pl);
    Property<CEntityPointer>(pen, MARKER_TARGET) = penNext;
    if (fSet) {
      fSet(pen);
    }
    pen->Initialize(EVoid());
    return pen;
  }
  void Link(CEntity *penFrom, CEntity *penTo) { Property<CEntityPointer>(penFrom, MARKER_TARGET) = penTo; }

  // A moving brush of a box 2 units wide, set up by fSet before it starts, and through its first
  // 0.1 s: its start marker loaded.
  CMovingBrush *Brush(const CPlacement3D &pl, CEntity *penTarget, const std::function<void(CEntity *)> &fSet = nullptr,
                      BOOL bSettle = TRUE)
  {
    CMovingBrush *pen = (CMovingBrush *)Create("MovingBrush", pl);
    Property<CEntityPointer>(pen, MB(3)) = penTarget;
    if (fSet) {
      fSet(pen);
    }
    pen->Initialize(EVoid());
    CBrushMip *pbm = pen->en_pbrBrush->GetFirstMip();
    CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
    bsc.bsc_pbmBrushMip = pbm;
    MakeBoxSector(bsc, FLOAT3D(-1, -1, -1), FLOAT3D(1, 1, 1), FALSE);
    bsc.MakePlanesFromVertices();
    bsc.UpdateSector();
    pen->en_pbrBrush->CalculateBoundingBoxes();
    pen->UpdateSpatialRange();
    pen->SetPlacement(pen->GetPlacement());
    if (bSettle) {
      Ticks(3);
    }
    return pen;
  }
  CMoverProbe *Mover(CDLLEntityClass &dec, const FLOAT3D &v)
  {
    CMoverProbe *pen = (CMoverProbe *)CreateOfRecord(dec, At(v));
    pen->en_ulFlags |= ENF_ALIVE;
    pen->en_fHealth = 100.0f;
    return pen;
  }
  CPlayerProbe *PlayerProbe(const FLOAT3D &v)
  {
    CPlayerProbe *pen = (CPlayerProbe *)CreateOfRecord(_decPlayerProbe, At(v));
    pen->en_ulFlags |= ENF_ALIVE;
    return pen;
  }
  // A marker event to the probe: "Trigger event" when the brush loads the marker.
  static std::function<void(CEntity *)> Reports(CEntity *penProbe, const std::function<void(CEntity *)> &fMore = nullptr)
  {
    return [penProbe, fMore](CEntity *pen) {
      P<INDEX>(pen, MK(10)) = EET_TRIGGER_EVENT;
      P<CEntityPointer>(pen, MK(11)) = penProbe;
      if (fMore) {
        fMore(pen);
      }
    };
  }
  static FLOAT3D Pos(CEntity *pen) { return pen->GetPlacement().pl_vPosition; }
  static ANGLE3D Angles(CEntity *pen) { return pen->GetPlacement().pl_aOrientation; }
  BOOL Running(CEntity *pen) { return Property<BOOL>(pen, MB(20)); }

  // Ticks until the brush stands still at vAt (at most ctMax); the ticks it took.
  INDEX TicksTo(CEntity *pen, const FLOAT3D &vAt, INDEX ctMax = 400)
  {
    for (INDEX i = 1; i <= ctMax; i++) {
      Tick();
      if ((Pos(pen) - vAt).Length() < 1e-4f) {
        return i;
      }
    }
    return -1;
  }
  void Damage(CEntity *pen, CEntity *penInflictor, DamageType dmt, FLOAT fAmount)
  {
    pen->ReceiveDamage(penInflictor, dmt, fAmount, Pos(pen), FLOAT3D(0, 0, 1));
  }
};

// Two markers 10 units apart along x, the second named "M2" and reporting to a probe.
class LegTest : public MovingBrushTest {
protected:
  CProbe *m_penProbe = nullptr;
  CEntity *m_penM1 = nullptr, *m_penM2 = nullptr, *m_penM3 = nullptr;
  void Route(FLOAT fMarkerSpeed, BOOL bStopAtM2 = TRUE)
  {
    m_penProbe = Probe();
    m_penM3 = Marker(At(FLOAT3D(10, 0, 10)));
    m_penM2 = Marker(At(FLOAT3D(10, 0, 0)), m_penM3, Reports(m_penProbe, [this, bStopAtM2](CEntity *pen) {
      Property<BOOL>(pen, MK(4)) = bStopAtM2;
      Property<CTString>(pen, 0xCA01) = "M2";
    }));
    m_penM1 = Marker(At(FLOAT3D(0, 0, 0)), m_penM2, [this, fMarkerSpeed](CEntity *pen) { Property<FLOAT>(pen, MK(2)) = fMarkerSpeed; });
  }
};

/*------------------------------------------------------------------------------------- set-up */

TEST_F(MovingBrushTest, ClassTableFlagsAndWhatTheEditorAsks)
{
  EXPECT_EQ(EVENTCODE_EHit, 0x650000);
  EXPECT_EQ(EVENTCODE_EBrushDestroyed, 0x650001);
  EXPECT_EQ(STATE_CMovingBrush_MoveToMarker, 0x650002);
  EXPECT_EQ(STATE_CMovingBrush_BounceObstructed, 0x650005);
  EXPECT_EQ(STATE_CMovingBrush_MoveBrush, 0x650008);
  EXPECT_EQ(STATE_CMovingBrush_TeleportToStopMarker, 0x650013);
  EXPECT_EQ(CMovingBrush_DLLClass.dec_ctHandlers, 23);

  CEntity *penM1 = Marker(At(FLOAT3D(0, 0, 0)));
  Property<CTString>(penM1, 0xCA01) = "M1";
  CEntity *penMirror = Create("MirrorMarker");
  Property<CTString>(penMirror, 0xCA01) = "Portal";
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), NULL, [&](CEntity *pen) { Property<CEntityPointer>(pen, MB(64)) = penMirror; });
  EXPECT_EQ(pen->GetPhysicsFlags(), 0x80000270u);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0002F801u);
  EXPECT_EQ(pen->GetDescription(), "-><none>");
  Property<CEntityPointer>(pen, MB(3)) = penM1;
  EXPECT_EQ(pen->GetDescription(), "->M1");

  CTString strTarget;
  CTFileName fnmMarker;
  EXPECT_TRUE(pen->MovesByTargetedRoute(strTarget));
  EXPECT_TRUE(pen->DropsMarker(fnmMarker, strTarget));
  EXPECT_EQ(strTarget, "Target");
  EXPECT_EQ(fnmMarker, CTString(CTFileName::convertFromWin32("Classes\\MovingBrushMarker.ecl")));
  EXPECT_TRUE(penM1->DropsMarker(fnmMarker, strTarget));
  EXPECT_EQ(fnmMarker, CTString(CTFileName::convertFromWin32("Classes\\MovingBrushMarker.ecl")));

  // mirrors: none, eight plain ones, the markers' slots
  CMirrorParameters mp;
  EXPECT_EQ(pen->GetMirrorName(0), "");
  EXPECT_FALSE(pen->GetMirror(0, mp));
  EXPECT_EQ(pen->GetMirrorName(3), "std mirror 3");
  EXPECT_EQ(&pen->GetMirrorName(3), &pen->GetMirrorName(3));
  EXPECT_TRUE(pen->GetMirror(8, mp));
  EXPECT_EQ(pen->GetMirrorName(9), "Marker not set");
  EXPECT_FALSE(pen->GetMirror(9, mp));
  EXPECT_EQ(pen->GetMirrorName(13), "Portal");
  EXPECT_TRUE(pen->GetMirror(13, mp));
  EXPECT_EQ(pen->GetMirrorName(14), "");
  EXPECT_FALSE(pen->GetMirror(14, mp));

  // the fixed forces of the world base
  CForceStrength fsGravity, fsField;
  pen->GetForce(0, FLOAT3D(0, 0, 0), fsGravity, fsField);
  EXPECT_EQ(fsGravity.fs_vDirection, FLOAT3D(0, -1, 0));
  EXPECT_EQ(fsGravity.fs_fAcceleration, 30.0f);
}

// Sound entities of another class go, each with its own warning in this order; a "Target" of
// another class warns and the brush never moves.
TEST_F(MovingBrushTest, WrongClassesAreReportedAndDropped)
{
  CProbe *penNotSound = Probe();
  CEntity *penHolder = Create("SoundHolder");
  Console();
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), penNotSound, [&](CEntity *pen) {
    Property<CEntityPointer>(pen, MB(50)) = penNotSound;
    Property<CEntityPointer>(pen, MB(51)) = penHolder;
    Property<CEntityPointer>(pen, MB(52)) = penNotSound;
  });
  const std::string strConsole = Console();
  const size_t iFollow = strConsole.find("Only SoundHolder can be selected as Follow sound for MovingBrush!");
  const size_t iStart = strConsole.find("Only SoundHolder can be selected as Start sound for MovingBrush!");
  const size_t iTarget = strConsole.find("Entity 'Probe' is not of Moving Brush Marker class!");
  ASSERT_NE(iFollow, std::string::npos) << strConsole;
  ASSERT_NE(iStart, std::string::npos) << strConsole;
  EXPECT_LT(iFollow, iStart);
  EXPECT_LT(iStart, iTarget);
  EXPECT_EQ(strConsole.find("as Stop sound"), std::string::npos);
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(50)), nullptr);
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(51)), penHolder);
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(52)), nullptr);
  EXPECT_FALSE(Property<BOOL>(pen, MB(27)));
  Send(pen, EStart());
  Ticks(10);
  EXPECT_EQ(Pos(pen), FLOAT3D(0, 0, 0));
  EXPECT_FALSE(Running(pen));
}

// The start marker configures the first leg and sends its event once the first 0.1 s are over.
TEST_F(LegTest, TheStartMarkerIsLoadedAfterATenthOfASecond)
{
  CProbe *penProbe = Probe();
  CEntity *penM2 = Marker(At(FLOAT3D(10, 0, 0)), Marker(At(FLOAT3D(0, 0, 0))));
  CEntity *penM1 = Marker(At(FLOAT3D(0, 0, 0)), penM2, Reports(penProbe, [](CEntity *pen) { P<FLOAT>(pen, MK(2)) = 4.0f; }));
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), penM1, nullptr, FALSE);
  Tick();
  EXPECT_EQ(Property<FLOAT>(pen, MB(5)), 1.0f);
  Ticks(3);
  EXPECT_EQ(Property<FLOAT>(pen, MB(5)), 4.0f);
  EXPECT_TRUE(Property<BOOL>(pen, MB(27)));
  EXPECT_EQ(penProbe->Count(EVENTCODE_ETrigger), 1);
}

/*---------------------------------------------------------------------------------------- legs */

// "Speed" 2 over 10 units: 5 units a second, on the marker at the 40th tick, the last tick
// covering the rest; then the marker's event.
TEST_F(LegTest, ALegMovesAtItsSpeedAndLandsOnTheMarker)
{
  Route(2.0f);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1);
  EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 0);
  Send(pen, EStart());
  std::vector<FLOAT> afX;
  for (INDEX i = 0; i < 50; i++) {
    Tick();
    if (Pos(pen)(1) > 0.0f || !afX.empty()) {
      afX.push_back(Pos(pen)(1));
    }
  }
  ASSERT_GE(afX.size(), 41u);
  for (INDEX i = 0; i < 39; i++) {
    EXPECT_NEAR(afX[i], 0.25f * (i + 1), 1e-4f) << i;
  }
  EXPECT_FLOAT_EQ(afX[39], 10.0f);
  EXPECT_FLOAT_EQ(afX.back(), 10.0f);
  EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 1);
  EXPECT_FALSE(Running(pen));
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(3)), m_penM2);
}

// From heading 170 to -170: +20 degrees, or -340 through the larger angle, in the same 2 s.
TEST_F(MovingBrushTest, ALegTurnsTheShortWayOrTheLongWay)
{
  for (BOOL bInverse : {FALSE, TRUE}) {
    CEntity *penM2 = Marker(At(FLOAT3D(0, 0, 0), -170.0f), Marker(At(FLOAT3D(0, 0, 0))),
                            [](CEntity *pen) { P<BOOL>(pen, MK(4)) = TRUE; });
    CEntity *penM1 = Marker(At(FLOAT3D(0, 0, 0), 170.0f), penM2, [bInverse](CEntity *pen) {
      P<BOOL>(pen, MK(1)) = bInverse;
    });
    CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0), 170.0f), penM1, [](CEntity *pen) {
      P<FLOAT>(pen, MB(5)) = 2.0f;
    });
    Send(pen, EStart());
    FLOAT fTurned = 0.0f;
    INDEX ctTurning = 0;
    for (INDEX i = 0; i < 60; i++) {
      const FLOAT aBefore = Angles(pen)(1);
      Tick();
      const FLOAT fStep = Turn(aBefore, Angles(pen)(1));
      fTurned += fStep;
      ctTurning += fabs(fStep) > 0.01f;
    }
    EXPECT_NEAR(fTurned, bInverse ? -340.0f : 20.0f, 1e-2f) << bInverse;
    EXPECT_EQ(ctTurning, 40) << bInverse;
    EXPECT_NEAR(Turn(Angles(pen)(1), -170.0f), 0.0f, 1e-2f);
    EXPECT_FALSE(Running(pen));
    pen->Destroy();
  }
}

// A banking spin of 4 s a turn: 90 degrees a second; the leg ends when the position is reached,
// whatever the orientation.
TEST_F(LegTest, ASpinningBrushArrivesByItsPositionAlone)
{
  Route(1.0f);
  Link(m_penM2, m_penM3);
  Property<CEntityPointer>(m_penM2, MARKER_TARGET) = m_penM3;
  m_penM2->SetPlacement(At(FLOAT3D(10, 0, 0), 90.0f));
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [](CEntity *pen) {
    P<FLOAT>(pen, MB(18)) = 4.0f;
  });
  Send(pen, EStart());
  Tick();
  const FLOAT aBanking = Angles(pen)(3);
  Tick();
  EXPECT_NEAR(Turn(aBanking, Angles(pen)(3)), 4.5f, 1e-3f);
  EXPECT_TRUE(Property<BOOL>(pen, MB(78)));
  EXPECT_GT(TicksTo(pen, FLOAT3D(10, 0, 0)), 0);
  Ticks(2);
  EXPECT_FALSE(Running(pen));
  EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 1);
  EXPECT_FLOAT_EQ(Angles(pen)(1), 0.0f);
}

// A brush whose "Speed" is 0 (no marker gives one) lands in one tick.
TEST_F(LegTest, ALegOfNoTimeTakesOneTick)
{
  Route(-1.0f);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [](CEntity *pen) {
    P<FLOAT>(pen, MB(5)) = 0.0f;
  });
  Send(pen, EStart());
  Tick();
  EXPECT_FLOAT_EQ(Pos(pen)(1), 10.0f);
  EXPECT_TRUE(IsValidFloat(Pos(pen)(1)));
  Ticks(3);
  EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 1);
}

/*------------------------------------------------------------------------------- route control */

// EStop halts the brush on the spot; the next EStart waits "Wait time" and repeats the leg
// without loading a marker in between.
TEST_F(LegTest, AStopHaltsTheLegAndTheNextStartRepeatsIt)
{
  Route(2.0f);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [](CEntity *pen) {
    P<FLOAT>(pen, MB(6)) = 0.5f;
  });
  Send(pen, EStart());
  Ticks(20);
  EXPECT_GT(Pos(pen)(1), 0.0f);
  Send(pen, EStop());
  Tick();
  const FLOAT fHalted = Pos(pen)(1);
  Ticks(10);
  EXPECT_EQ(Pos(pen)(1), fHalted);
  EXPECT_FALSE(Running(pen));
  EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 0);

  Send(pen, EStart());
  Ticks(9);
  EXPECT_EQ(Pos(pen)(1), fHalted);   // the wait of 0.5 s
  EXPECT_GT(TicksTo(pen, FLOAT3D(10, 0, 0)), 0);
  Ticks(2);
  EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(3)), m_penM2);
}

// "Stop moving" ends the route at that marker; the next start goes on to the following one.
// An open chain's last marker is never loaded.
TEST_F(LegTest, StopMarkersAndTheEndOfAnOpenChain)
{
  Route(1.0f);
  CProbe *penEndProbe = Probe();
  m_penM3->SetPlacement(At(FLOAT3D(10, 0, 10)));
  Property<INDEX>(m_penM3, MK(10)) = EET_TRIGGER_EVENT;
  Property<CEntityPointer>(m_penM3, MK(11)) = penEndProbe;
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1);
  Send(pen, EStart());
  EXPECT_GT(TicksTo(pen, FLOAT3D(10, 0, 0)), 0);
  Ticks(10);
  EXPECT_EQ(Pos(pen), FLOAT3D(10, 0, 0));
  EXPECT_FALSE(Running(pen));
  Send(pen, EStart());
  EXPECT_GT(TicksTo(pen, FLOAT3D(10, 0, 10)), 0);
  Ticks(5);
  EXPECT_FALSE(Running(pen));
  EXPECT_EQ(penEndProbe->Count(EVENTCODE_ETrigger), 0);
  EXPECT_FALSE(Property<BOOL>(pen, MB(27)));
  // nothing more to start
  Send(pen, EStart());
  Ticks(5);
  EXPECT_EQ(Pos(pen), FLOAT3D(10, 0, 10));
}

// A loop of markers is circled until a stop; an EStart while it runs changes nothing.
TEST_F(LegTest, ALoopIsCircledUntilAStop)
{
  Route(0.5f, FALSE);
  Link(m_penM2, m_penM1);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1);
  Send(pen, EStart());
  INDEX ctAtM1 = 0;
  for (INDEX i = 0; i < 80; i++) {
    if (i == 15) {
      Send(pen, EStart());
    }
    Tick();
    ctAtM1 += Pos(pen) == FLOAT3D(0, 0, 0) && Running(pen);
  }
  EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 4);   // M2 passed on each round
  EXPECT_GE(ctAtM1, 3);
  EXPECT_TRUE(Running(pen));
  Send(pen, EStop());
  Tick();
  const FLOAT3D vHalted = Pos(pen);
  Ticks(20);
  EXPECT_EQ(Pos(pen), vHalted);
  EXPECT_FALSE(Running(pen));
}

// EHit starts even without a valid chain, where EStart does not: the route ends at once.
TEST_F(MovingBrushTest, AHitStartsWithoutAValidMarker)
{
  CEntity *penM1 = Marker(At(FLOAT3D(0, 0, 0)));
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), penM1);
  EXPECT_FALSE(Property<BOOL>(pen, MB(27)));
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(3)), penM1);
  Send(pen, EHit());
  Ticks(2);
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(3)), nullptr);
  EXPECT_FALSE(Running(pen));
}

// ETeleportMovingBrush: on the first stop marker at once, silenced, "Target" as it was.
TEST_F(MovingBrushTest, TeleportToTheStopMarker)
{
  CEntity *penM4 = Marker(At(FLOAT3D(30, 0, 0)));
  CEntity *penM3 = Marker(At(FLOAT3D(20, 5, 0), 45.0f), penM4, [](CEntity *pen) {
    P<BOOL>(pen, MK(4)) = TRUE;
  });
  CEntity *penM2 = Marker(At(FLOAT3D(10, 0, 0)), penM3);
  CEntity *penM1 = Marker(At(FLOAT3D(0, 0, 0)), penM2);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), penM1);
  pen->m_soFollow.so_slFlags |= SPF_PLAYING;
  Send(pen, ETeleportMovingBrush());
  Tick();
  EXPECT_EQ(Pos(pen), FLOAT3D(20, 5, 0));
  EXPECT_EQ(Angles(pen)(1), 45.0f);
  EXPECT_EQ(pen->GetLerpedPlacement().pl_vPosition, FLOAT3D(20, 5, 0));
  EXPECT_EQ(Property<CEntityPointer>(pen, MB(3)), penM1);
  EXPECT_FALSE(pen->m_soFollow.IsPlaying());
  EXPECT_FALSE(Running(pen));
}

/*--------------------------------------------------------------------------------- reactions */

// What a block does: Brush damage always; then the brush pushes on, or bounces (its route
// waits 0.2 s in the bounce while pre-moving keeps steering it to the marker), or gives the
// marker up and heads for the next one without waiting there.
TEST_F(LegTest, BlockActions)
{
  const struct {
    INDEX iAction;
    const char *strWhat;
  } aCases[] = {{0, "keeps pushing"}, {1, "bounces"}, {2, "takes the marker as reached"}};
  for (const auto &c : aCases) {
    Route(2.0f, FALSE);
    Property<FLOAT>(m_penM2, MK(3)) = 5.0f;   // a long wait at M2, but not after a skip
    CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [&c](CEntity *pen) { P<INDEX>(pen, MB(8)) = c.iAction; });
    CMoverProbe *penBlocker = Mover(_decToucher, FLOAT3D(5, 0, 0));
    Send(pen, EStart());
    Ticks(11);
    EBlock eBlock;
    eBlock.penOther = penBlocker;
    eBlock.plCollision = FLOATplane3D(FLOAT3D(1, 0, 0), 0.0f);
    Send(pen, eBlock);
    Tick();
    const SLONG slTop = pen->en_stslStateStack[pen->en_stslStateStack.Count() - 1];
    Tick();
    ASSERT_EQ(penBlocker->Count(EVENTCODE_EDamage), 1) << c.strWhat;
    const EDamage *peDamage = penBlocker->Last<EDamage>(EVENTCODE_EDamage);
    EXPECT_EQ(peDamage->dmtType, DMT_BRUSH);
    EXPECT_EQ(peDamage->fAmount, 10.0f);
    if (c.iAction == 2) {
      EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 1) << c.strWhat;
      EXPECT_EQ(Property<CEntityPointer>(pen, MB(3)), m_penM3) << c.strWhat;
      EXPECT_GT(Pos(pen)(3), 0.0f) << c.strWhat;   // on toward M3 at once
      EXPECT_LT(Pos(pen)(1), 10.0f) << c.strWhat;
    } else {
      EXPECT_EQ(slTop, c.iAction == 1 ? 0x650006 : 0x650003) << c.strWhat;
      Ticks(4);
      EXPECT_EQ(pen->en_stslStateStack[pen->en_stslStateStack.Count() - 1], 0x650003) << c.strWhat;
      // on the marker 40 ticks after the start, as without the block
      EXPECT_EQ(TicksTo(pen, FLOAT3D(10, 0, 0)), 40 - 17) << c.strWhat;
      EXPECT_EQ(m_penProbe->Count(EVENTCODE_ETrigger), 0) << c.strWhat;
    }
    pen->Destroy();
    penBlocker->Destroy();
  }
}

// A spinning brush that bounces back from a block on its leg keeps its spin, a full turn in 4 s:
// 90 degrees a second about the banking axis, until pre-moving steers it again; one blocked at
// rest turns its spin around.
TEST_F(LegTest, ABouncingSpinnerKeepsTurningItsWay)
{
  Route(2.0f, FALSE);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [](CEntity *pen) {
    P<FLOAT>(pen, MB(18)) = 4.0f;
    P<INDEX>(pen, MB(8)) = 1;   // "Bounce"
  });
  CMoverProbe *penBlocker = Mover(_decToucher, FLOAT3D(5, 0, 0));
  EBlock eBlock;
  eBlock.penOther = penBlocker;
  eBlock.plCollision = FLOATplane3D(FLOAT3D(1, 0, 0), 0.0f);
  const struct {
    const char *strWhere;
    bool bOnLeg;
    FLOAT aBanking;
  } aCases[] = {{"on its leg", true, 90.0f}, {"at rest", false, -90.0f}};
  for (const auto &c : aCases) {
    if (c.bOnLeg) {
      Send(pen, EStart());
      Ticks(11);
    } else {
      ASSERT_TRUE(TickUntil([&] { return !Running(pen); }, 400));
    }
    ASSERT_TRUE(Property<BOOL>(pen, MB(78))) << c.strWhere;
    const FLOAT3D vLeg = Property<FLOAT3D>(pen, MB(21));
    Send(pen, eBlock);
    CEntity::HandleSentEvents();
    EXPECT_EQ(pen->GetDesiredRotation(), ANGLE3D(0, 0, c.aBanking)) << c.strWhere;
    EXPECT_EQ(pen->GetDesiredTranslation(), -vLeg) << c.strWhere;
  }
}

// A spinner stopped at a marker that set its spin's speed to 0 rests still spinning: a block then
// ends the spin, as a leg's set-up does, instead of turning around a spin of no speed (360 / 0
// degrees a second), and the bounce that follows turns it by its leg's turn.
TEST_F(LegTest, ASpinStoppedByItsMarkerEndsAtABlock)
{
  Route(2.0f, FALSE);
  Link(m_penM3, m_penM1);
  Property<BOOL>(m_penM3, MK(4)) = TRUE;   // "Stop moving"
  Property<FLOAT>(m_penM3, MK(8)) = 0.0f;
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [](CEntity *pen) {
    P<FLOAT>(pen, MB(18)) = 4.0f;
    P<INDEX>(pen, MB(8)) = 1;   // "Bounce"
  });
  CMoverProbe *penBlocker = Mover(_decToucher, FLOAT3D(5, 0, 0));
  Send(pen, EStart());
  Tick();
  ASSERT_TRUE(Running(pen));
  ASSERT_TRUE(TickUntil([&] { return !Running(pen); }, 400));
  ASSERT_TRUE(Property<BOOL>(pen, MB(78)));
  ASSERT_EQ(Property<FLOAT>(pen, MB(18)), 0.0f);
  EBlock eBlock;
  eBlock.penOther = penBlocker;
  eBlock.plCollision = FLOATplane3D(FLOAT3D(1, 0, 0), 0.0f);
  Send(pen, eBlock);
  CEntity::HandleSentEvents();
  EXPECT_FALSE(Property<BOOL>(pen, MB(78)));
  const ANGLE3D aBlocked = pen->GetDesiredRotation();
  EXPECT_TRUE(std::isfinite(aBlocked(1)) && std::isfinite(aBlocked(2)) && std::isfinite(aBlocked(3))) << aBlocked(3);
  Ticks(6);
  const ANGLE3D aBounced = pen->GetDesiredRotation();
  EXPECT_EQ(aBounced, Property<ANGLE3D>(pen, MB(22)));
  const ANGLE3D aAt = Angles(pen);
  EXPECT_TRUE(std::isfinite(aAt(1)) && std::isfinite(aAt(2)) && std::isfinite(aAt(3))) << aAt(3);
}

// Touches: the touch damage, the touch event by "Send touch event on damage", and the start of
// the route for a player only while "Players Only".
TEST_F(LegTest, TouchesDamageReportAndStart)
{
  Route(1.0f);
  CProbe *penTouchProbe = Probe();
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [&](CEntity *pen) {
    P<FLOAT>(pen, MB(71)) = 14.0f;
    P<BOOL>(pen, MB(7)) = TRUE;
    P<INDEX>(pen, MB(13)) = EET_TRIGGER_EVENT;
    P<CEntityPointer>(pen, MB(14)) = penTouchProbe;
  });
  CMoverProbe *penMonster = Mover(_decToucher, FLOAT3D(0, 2, 0));
  CPlayerProbe *penPlayer = PlayerProbe(FLOAT3D(0, -2, 0));
  auto Touch = [&](CEntity *penOther) {
    ETouch eTouch;
    eTouch.penOther = penOther;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(0, 1, 0), 0.0f);
    Send(pen, eTouch);
    Tick();
    Tick();
  };
  Touch(penMonster);
  ASSERT_EQ(penMonster->Count(EVENTCODE_EDamage), 1);
  EXPECT_EQ(penMonster->Last<EDamage>(EVENTCODE_EDamage)->dmtType, DMT_SPIKESTAB);
  EXPECT_EQ(penMonster->Last<EDamage>(EVENTCODE_EDamage)->fAmount, 14.0f);
  EXPECT_EQ(penTouchProbe->Count(EVENTCODE_ETrigger), 0);
  Ticks(3);
  EXPECT_EQ(Pos(pen), FLOAT3D(0, 0, 0));
  Touch(penPlayer);
  EXPECT_EQ(penTouchProbe->Count(EVENTCODE_ETrigger), 1);
  EXPECT_TRUE(Running(pen));
  EXPECT_GT(Pos(pen)(1), 0.0f);

  // damage only: a touch sends nothing, damage from a player does
  Property<INDEX>(pen, MB(19)) = 1;
  Touch(penPlayer);
  EXPECT_EQ(penTouchProbe->Count(EVENTCODE_ETrigger), 1);
  Damage(pen, penPlayer, DMT_BULLET, 5.0f);
  Tick();
  EXPECT_EQ(penTouchProbe->Count(EVENTCODE_ETrigger), 2);
}

// Damage: which types a destructible brush takes, what "Health" -1 and "Move on damage" do.
TEST_F(MovingBrushTest, DamageByType)
{
  const struct {
    BOOL bByDamager;
    FLOAT fHealth;
    DamageType dmt;
    FLOAT fHealthAfter;
  } aCases[] = {
      {FALSE, 100.0f, DMT_EXPLOSION, 70.0f}, {FALSE, 100.0f, DMT_PROJECTILE, 70.0f},
      {FALSE, 100.0f, DMT_CANNONBALL, 70.0f}, {FALSE, 100.0f, DMT_BULLET, 100.0f},
      {TRUE, 100.0f, DMT_EXPLOSION, 100.0f},  {TRUE, 100.0f, DMT_DAMAGER, 70.0f},
      {FALSE, -1.0f, DMT_EXPLOSION, -1.0f},
  };
  for (const auto &c : aCases) {
    CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), NULL, [&c](CEntity *pen) {
      P<FLOAT>(pen, MB(65)) = c.fHealth;
      P<BOOL>(pen, MB(77)) = c.bByDamager;
    });
    Damage(pen, NULL, c.dmt, 30.0f);
    EXPECT_EQ(pen->en_fHealth, c.fHealthAfter) << c.dmt << " " << c.bByDamager;
    pen->Destroy();
  }
  // "Health" -1 never dies, however much it takes
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), NULL);
  Damage(pen, NULL, DMT_EXPLOSION, 1000.0f);
  Ticks(2);
  EXPECT_FALSE(pen->GetFlags() & ENF_HIDDEN);
}

TEST_F(LegTest, DamageStartsTheRouteWithMoveOnDamage)
{
  Route(1.0f);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [](CEntity *pen) {
    P<BOOL>(pen, MB(70)) = TRUE;
    P<FLOAT>(pen, MB(65)) = 100.0f;
  });
  Damage(pen, NULL, DMT_EXPLOSION, 30.0f);
  EXPECT_EQ(pen->en_fHealth, 100.0f);
  EXPECT_GT(TicksTo(pen, FLOAT3D(10, 0, 0)), 0);
}

// Destroyed: stone pieces, each child told twice, the blow-up event caused by the inflictor,
// the settings back to their defaults, hidden and immaterial; with no pieces the same events.
TEST_F(MovingBrushTest, DestructionBurstsAndTellsChildren)
{
  for (INDEX ctDebris : {12, 0}) {
    CProbe *penBlowupProbe = Probe();
    CMoverProbe *penShooter = Mover(_decToucher, FLOAT3D(0, 10, 0));
    CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), NULL, [&](CEntity *pen) {
      P<FLOAT>(pen, MB(65)) = 100.0f;
      P<INDEX>(pen, MB(74)) = ctDebris;
      P<INDEX>(pen, MB(67)) = EET_TRIGGER_EVENT;
      P<CEntityPointer>(pen, MB(68)) = penBlowupProbe;
      P<FLOAT>(pen, MB(5)) = 3.0f;
    });
    CProbe *penChild = Probe();
    penChild->SetParent(pen);
    Damage(pen, penShooter, DMT_EXPLOSION, 150.0f);
    Ticks(2);
    INDEX ctPieces = 0;
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      CEntity *penPiece = m_wo.wo_cenEntities.Pointer(i);
      ctPieces += IsOfClass(penPiece, "Debris") && !(penPiece->GetFlags() & ENF_DELETED);
    }
    EXPECT_EQ(ctPieces, ctDebris);
    ASSERT_EQ(penChild->pr_apeeEvents.size(), 2u) << ctDebris;
    EXPECT_EQ(penChild->pr_apeeEvents[0]->ee_slEvent, EVENTCODE_EBrushDestroyed);
    EXPECT_EQ(penChild->pr_apeeEvents[1]->ee_slEvent, EVENTCODE_ERangeModelDestruction);
    ASSERT_EQ(penBlowupProbe->Count(EVENTCODE_ETrigger), 1);
    EXPECT_EQ(penBlowupProbe->Last<ETrigger>(EVENTCODE_ETrigger)->penCaused, penShooter);
    EXPECT_TRUE(pen->GetFlags() & ENF_HIDDEN);
    EXPECT_EQ(pen->GetCollisionFlags(), 0u);
    EXPECT_EQ(Property<FLOAT>(pen, MB(5)), 1.0f);
    EXPECT_EQ(Property<FLOAT>(pen, MB(65)), -1.0f);
    // it reacts to nothing any more
    Damage(pen, penShooter, DMT_EXPLOSION, 150.0f);
    Ticks(2);
    EXPECT_EQ(penChild->pr_apeeEvents.size(), 2u);
    std::vector<CEntity *> apenPieces;
    for (INDEX i = 0; i < m_wo.wo_cenEntities.Count(); i++) {
      if (IsOfClass(m_wo.wo_cenEntities.Pointer(i), "Debris")) {
        apenPieces.push_back(m_wo.wo_cenEntities.Pointer(i));
      }
    }
    for (CEntity *penPiece : apenPieces) {
      penPiece->Destroy();
    }
  }
}

// A brush of no sectors bursts into pieces of no size where it stands; a count above the ceiling
// makes the ceiling's pieces, with one line.
TEST_F(MovingBrushTest, NoSectorsOrAHugeCountStillBurstsInPlace)
{
  const struct {
    const char *strCase;
    bool bSectors;
    INDEX ctDebris, ctPieces;
    const char *strLine;   // "" none
  } aCases[] = {
      {"no sectors", false, 12, 12, ""},
      {"a huge count", true, 100000000, 100,
       "Moving Brush 'Moving Brush': \"Debris count\" 100000000 is more than 100, 100 are made\n"},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    SetUp();
    CMovingBrush *pen = NULL;
    if (c.bSectors) {
      pen = Brush(At(FLOAT3D(0, 0, 0)), NULL, [&](CEntity *pen) {
        P<FLOAT>(pen, MB(65)) = 100.0f;
        P<INDEX>(pen, MB(74)) = c.ctDebris;
      });
    } else {
      pen = (CMovingBrush *)Create("MovingBrush", At(FLOAT3D(0, 0, 0)));
      Property<FLOAT>(pen, MB(65)) = 100.0f;
      Property<INDEX>(pen, MB(74)) = c.ctDebris;
      pen->Initialize(EVoid());
      Ticks(3);
    }
    Console();
    Damage(pen, NULL, DMT_EXPLOSION, 150.0f);
    Ticks(2);
    const std::vector<CEntity *> apenPieces = Alive("Debris");
    EXPECT_EQ((INDEX)apenPieces.size(), c.ctPieces);
    for (CEntity *penPiece : apenPieces) {
      const FLOAT3D v = Pos(penPiece);
      EXPECT_TRUE(std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3)));
    }
    const std::string strConsole = Console();
    if (c.strLine[0] != 0) {
      EXPECT_NE(strConsole.find(c.strLine), std::string::npos) << strConsole;
    } else {
      EXPECT_EQ(strConsole.find(" are made"), std::string::npos) << strConsole;
    }
  }
}

// A charging bull into a "Blowup by Bull" brush: faster than its health into the plane breaks
// the brush and kills the bull; slower, or rockets, do nothing.
TEST_F(MovingBrushTest, ACharingBullBreaksABullBrush)
{
  for (FLOAT fSpeed : {50.0f, 150.0f}) {
    CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), NULL, [](CEntity *pen) {
      P<FLOAT>(pen, MB(65)) = 100.0f;
      P<BOOL>(pen, MB(66)) = TRUE;
    });
    CMoverProbe *penBull = Mover(_decBull, FLOAT3D(-3, 0, 0));
    penBull->SetPhysicsFlags(EPF_ISMOVABLE);
    penBull->en_vCurrentTranslation = FLOAT3D(fSpeed, 0, 0);
    Damage(pen, penBull, DMT_PROJECTILE, 500.0f);   // a rocket's
    EXPECT_EQ(pen->en_fHealth, 100.0f);
    ETouch eTouch;
    eTouch.penOther = penBull;
    eTouch.plCollision = FLOATplane3D(FLOAT3D(-1, 0, 0), 1.0f);
    Send(pen, eTouch);
    Ticks(3);
    const BOOL bBroken = fSpeed > 100.0f;
    EXPECT_EQ((pen->GetFlags() & ENF_HIDDEN) != 0, bBroken) << fSpeed;
    EXPECT_EQ(penBull->en_fHealth <= 0.0f, bBroken) << fSpeed;
    EXPECT_EQ(penBull->Count(EVENTCODE_EDamage), bBroken ? 1 : 0) << fSpeed;
    penBull->Destroy();
    pen->Destroy();
  }
}

/*------------------------------------------------------------------------------ "Very Big Brush" */

TEST_F(LegTest, AVeryBigBrushTestsMoreWhileItTravels)
{
  Route(1.0f);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [](CEntity *pen) {
    P<BOOL>(pen, MB(12)) = TRUE;
  });
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0002F801u);
  Send(pen, EStart());
  Ticks(5);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x8002F801u);
  EXPECT_GT(TicksTo(pen, FLOAT3D(10, 0, 0)), 0);
  Ticks(2);
  EXPECT_EQ(pen->GetCollisionFlags(), 0x0002F801u);
}

/*-------------------------------------------------------------------------------------- sounds */

// Each leg plays the start and follow sounds of its sound holders with their parameters, and on
// arrival stops the follow sound and plays the stop sound.
TEST_F(LegTest, LegsPlayTheHoldersSounds)
{
  Route(1.0f);
  auto Holder = [&](FLOAT fFallOff, FLOAT fVolume, BOOL bLoop) {
    CEntity *penHolder = Create("SoundHolder");
    Property<FLOAT>(penHolder, (204UL << 8) + 2) = fFallOff;
    Property<FLOAT>(penHolder, (204UL << 8) + 3) = 5.0f;
    Property<FLOAT>(penHolder, (204UL << 8) + 4) = fVolume;
    Property<BOOL>(penHolder, (204UL << 8) + 6) = bLoop;
    Property<CTFileName>(penHolder, SH_SOUND) = CTString(CTFileName::convertFromWin32("Sounds\\Default.wav"));
    penHolder->Initialize(EVoid());
    return penHolder;
  };
  CEntity *penStart = Holder(30.0f, 2.0f, FALSE);
  CEntity *penStop = Holder(40.0f, 1.0f, FALSE);
  CEntity *penFollow = Holder(50.0f, 3.0f, TRUE);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1, [&](CEntity *pen) {
    P<CEntityPointer>(pen, MB(50)) = penStart;
    P<CEntityPointer>(pen, MB(51)) = penStop;
    P<CEntityPointer>(pen, MB(52)) = penFollow;
  });
  EXPECT_FALSE(pen->m_soStart.IsPlaying());
  Send(pen, EStart());
  Tick();
  EXPECT_TRUE(pen->m_soStart.IsPlaying());
  EXPECT_EQ(pen->m_soStart.so_fFalloff, 30.0f);
  EXPECT_EQ(pen->m_soStart.so_fMaxVolume, 2.0f);
  EXPECT_TRUE(pen->m_soFollow.IsPlaying());
  EXPECT_EQ(pen->m_soFollow.so_fFalloff, 50.0f);
  EXPECT_EQ(pen->m_soFollow.so_slFlags & (SPF_LOOP | SPF_3D | SPF_VOLUMETRIC), SPF_LOOP | SPF_3D | SPF_VOLUMETRIC);
  EXPECT_FALSE(pen->m_soStop.IsPlaying());
  EXPECT_GT(TicksTo(pen, FLOAT3D(10, 0, 0)), 0);
  Ticks(2);
  EXPECT_FALSE(pen->m_soFollow.IsPlaying());
  EXPECT_TRUE(pen->m_soStop.IsPlaying());
  EXPECT_EQ(pen->m_soStop.so_fFalloff, 40.0f);
}

/*---------------------------------------------------------------------------------- saved game */

// A brush written in the middle of a leg and read back, as a saved game is, goes on with the leg
// and lands at the same tick as the one that was not saved.
TEST_F(LegTest, ASavedLegGoesOnFromWhereItWas)
{
  Route(2.0f);
  CMovingBrush *pen = Brush(At(FLOAT3D(0, 0, 0)), m_penM1);
  Send(pen, EStart());
  Ticks(15);
  ASSERT_TRUE(Property<BOOL>(pen, MB(25)));
  // the world keeps an entity's placement beside what the entity writes
  const CPlacement3D plSaved = pen->GetPlacement();
  CTMemoryStream strm;
  pen->Write_t(&strm);
  const INDEX ctUnsaved = TicksTo(pen, FLOAT3D(10, 0, 0));
  ASSERT_GT(ctUnsaved, 0);
  // back to the tick it was saved at, from the stream alone
  strm.SetPos_t(0);
  pen->DiscardCollisionInfo();   // read as a fresh entity is, which has none yet
  _bReadEntitiesByID = TRUE;     // a saved game names entities by their ids
  pen->Read_t(&strm);
  _bReadEntitiesByID = FALSE;
  pen->SetPlacement(plSaved);
  m_wo.LinkEntitiesToSectors();   // as a loaded world does
  EXPECT_TRUE(Property<BOOL>(pen, MB(25)));
  EXPECT_EQ(TicksTo(pen, FLOAT3D(10, 0, 0)), ctUnsaved);
}

}  // namespace

}  // namespace movingbrushtests
