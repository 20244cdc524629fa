// The ship and its markers: the links it refuses, how it sets out, the markers it passes with the
// values they give, harbours, a closed loop of close markers, what blocks it, and its rocking.

#include "../Level/ModelHolder2TestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Physics/Movable.h>
#include <Felmor/Cinematics/Ship.h>
#include <Felmor/Cinematics/ShipMarker.h>
#include <Felmor/Player/Player.h>

#include <functional>

// This file's names, apart from those of the files compiled with it.
namespace shiptests {

using namespace felmortest;

namespace {

ULONG SHIP(INDEX n) { return (103UL << 8) + n; }
ULONG SM(INDEX n) { return (104UL << 8) + n; }
const ULONG MARKER_NAME = 0xCA01, MARKER_TARGET = 0xCA02;
// the sail model's animations: "Idle" 0.2 s and "Open" 0.4 s
const INDEX ANIM_IDLE = 0, ANIM_OPEN = 1;

// A player to touch the ship: a probe of the player's class.
class CPlayerProbe : public TProbe<CPlayer> {};
CDLLEntityClass _decShipPlayer = {NULL, 0, NULL, 0, NULL, 0, "ShipPlayer", "", 32061, &CPlayer_DLLClass,
                                  [](void) -> CEntity * { return new CPlayerProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class ShipTest : public HolderTest {
protected:
  // A started ship marker at v, set by fSet.
  CShipMarker *Marker(const FLOAT3D &v, const std::function<void(CShipMarker *)> &fSet = nullptr)
  {
    CShipMarker *pen = (CShipMarker *)Create("ShipMarker", CPlacement3D(v, ANGLE3D(0, 0, 0)));
    if (fSet) {
      fSet(pen);
    }
    pen->Initialize(EVoid());
    return pen;
  }
  void Link(CEntity *penFrom, CEntity *penTo) { Property<CEntityPointer>(penFrom, MARKER_TARGET) = penTo; }
  // The sail: a holder of the box model.
  CEntity *Sail(void) { return Holder({}); }
  // A ship of a box brush at the origin heading along -z, set by fSet, through its first 0.1 s.
  CShip *Ship(CEntity *penTarget, CEntity *penSail, const std::function<void(CShip *)> &fSet = nullptr)
  {
    CShip *pen = (CShip *)Create("Ship");
    Property<CEntityPointer>(pen, SHIP(3)) = penTarget;
    Property<CEntityPointer>(pen, SHIP(20)) = penSail;
    if (fSet) {
      fSet(pen);
    }
    m_apenHeld.push_back(pen);
    pen->Initialize(EVoid());
    AddBrushBox(pen, FLOAT3D(-2, 0, -4), FLOAT3D(2, 2, 4), FALSE);
    Ticks(3);
    return pen;
  }
  // The ship started and through its sail's roll-down and first tick out.
  void SetOut(CShip *pen)
  {
    Ticks(4);
    Send(pen, EStart());
    Tick();
  }
  CModelObject *SailModel(CShip *pen) { return pen->m_penSail->en_pmoModelObject; }
};

// Links of the wrong kind are reported and dropped; without a sail the ship never sets out.
TEST_F(ShipTest, LinksItRefuses)
{
  CEntity *penWrong = Create("Marker");
  Property<CTString>(penWrong, MARKER_NAME) = "Rock";
  penWrong->Initialize(EVoid());
  CEntity *penProbe = Probe();
  struct Case {
    CEntity *penTarget;
    bool bWrongTarget, bSail, bNotModel;
    std::vector<std::string> astrWarnings;
  } aCases[] = {
      {penWrong, true, true, false, {"Target 'Rock' is not of ShipMarker class!"}},
      {NULL, false, true, true, {"Sail '' is not a model!", "Ship will not work without a valid sail!"}},
      {NULL, false, false, false, {"Ship will not work without a valid sail!"}},
  };
  for (const Case &c : aCases) {
    CShipMarker *penMarker = Marker(FLOAT3D(0, 0, -100));
    Console();
    CShip *pen = Ship(c.bWrongTarget ? penWrong : (CEntity *)penMarker, c.bNotModel ? penProbe : c.bSail ? Sail() : NULL);
    const std::string strConsole = Console();
    for (const std::string &str : c.astrWarnings) {
      EXPECT_NE(strConsole.find(str), std::string::npos) << str << "\n" << strConsole;
    }
    EXPECT_EQ(strConsole.find("without a valid sail") != std::string::npos, !c.bSail || c.bNotModel) << strConsole;
    EXPECT_EQ((CEntity *)pen->m_penTarget, c.bWrongTarget ? NULL : (CEntity *)penMarker);
    EXPECT_EQ(pen->m_penSail != NULL, c.bSail && !c.bNotModel);
    SetOut(pen);
    Ticks(10);
    // only a ship with a sail and a marker to go to moves
    EXPECT_EQ(pen->GetPlacement().pl_vPosition(3) < -0.1f, !c.bWrongTarget && c.bSail && !c.bNotModel);
  }
}

// It sets out on EStart or a player's touch, after its sail came down; other touches do nothing.
TEST_F(ShipTest, SetsOutOnAStartOrAPlayersTouch)
{
  for (INDEX iHow : {0, 1, 2}) {
    CShip *pen = Ship(Marker(FLOAT3D(0, 0, -100)), Sail(), [](CShip *pen) {
      pen->m_iSailDownAnim = ANIM_OPEN;
      pen->m_iSailWaveingAnim = ANIM_IDLE;
      pen->m_iSailSailAnim = ANIM_OPEN;
    });
    EXPECT_EQ(SailModel(pen)->GetAnim(), ANIM_OPEN) << "rolling down";
    Ticks(8);
    EXPECT_EQ(SailModel(pen)->GetAnim(), ANIM_IDLE) << "waving";
    EXPECT_FALSE(pen->en_lnInMovers.IsLinked()) << "a mover only once it sets out";
    ETouch eTouch;
    eTouch.penOther = iHow == 1 ? CreateOfRecord(_decShipPlayer) : (CEntity *)Probe();
    if (iHow == 0) {
      Send(pen, EStart());
    } else {
      Send(pen, eTouch);
    }
    Ticks(10);
    const bool bOut = iHow != 2;
    EXPECT_EQ(SailModel(pen)->GetAnim(), bOut ? ANIM_OPEN : ANIM_IDLE) << iHow;
    EXPECT_EQ(pen->GetPlacement().pl_vPosition(3) < -0.1f, bOut) << iHow;
    EXPECT_EQ(pen->en_lnInMovers.IsLinked(), bOut) << iHow;
    if (bOut) {
      EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -10));
      EXPECT_FLOAT_EQ(pen->en_fAcceleration, 10.0f);
    }
  }
}

// A marker closer than five ticks of travel is passed in the tick the ship sets out, its values
// taken where they are not negative; the ship steers to the one after it.
TEST_F(ShipTest, CloseMarkersArePassedWithTheirValues)
{
  struct Case {
    const char *strName;
    FLOAT fSpeed, fRotation, fAcceleration, fRockingV, fRockingA, tmChange;
    FLOAT fSpeedAfter, fRotationAfter, fAccelerationAfter, fRockingVEnd, fRockingAEnd;
  } aCases[] = {
      {"its own", 20.0f, 45.0f, 5.0f, 4.0f, 6.0f, 2.0f, 20.0f, 45.0f, 5.0f, 4.0f, 6.0f},
      {"negative", -1.0f, -1.0f, -1.0f, -1.0f, -1.0f, 3.0f, 10.0f, 30.0f, 10.0f, 10.0f, 10.0f},
  };
  for (const Case &c : aCases) {
    CShipMarker *penFar = Marker(FLOAT3D(-100, 0, -2));
    // 2 units ahead: closer than 5 ticks at 10 m/s
    CShipMarker *penNear = Marker(FLOAT3D(0, 0, -2), [&](CShipMarker *pen) {
      pen->m_fSpeed = c.fSpeed;
      pen->m_fRotation = c.fRotation;
      pen->m_fAcceleration = c.fAcceleration;
      pen->m_fRockingV = c.fRockingV;
      pen->m_fRockingA = c.fRockingA;
      pen->m_tmRockingChange = c.tmChange;
    });
    Link(penNear, penFar);
    CShip *pen = Ship(penNear, Sail());
    SetOut(pen);
    EXPECT_EQ((CEntity *)pen->m_penTarget, penFar) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_fSpeed, c.fSpeedAfter) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_fRotation, c.fRotationAfter) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_fAcceleration, c.fAccelerationAfter) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_fRockingVStart, 10.0f) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_fRockingVEnd, c.fRockingVEnd) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_fRockingAEnd, c.fRockingAEnd) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_tmRockingChange, c.tmChange) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_tmRockingChangeStart, _pTimer->CurrentTick()) << c.strName;
    // the far marker lies to the left: it turns that way at its greatest turning speed
    EXPECT_FLOAT_EQ(pen->GetDesiredRotation()(1), c.fRotationAfter) << c.strName;
    EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -c.fSpeedAfter)) << c.strName;
  }
}

// A ship of no speed lying on its marker has no direction to it: it keeps its heading.
TEST_F(ShipTest, OnItsMarkerWithoutSpeed)
{
  CShipMarker *penHere = Marker(FLOAT3D(0, 0, 0));
  CShip *pen = Ship(penHere, Sail(), [](CShip *pen) { pen->m_fSpeed = 0.0f; });
  SetOut(pen);
  Ticks(5);
  EXPECT_EQ((CEntity *)pen->m_penTarget, penHere);
  EXPECT_TRUE(pen->m_bSailing);
  EXPECT_EQ(pen->GetDesiredRotation()(1), 0.0f);
  EXPECT_EQ(pen->GetPlacement().pl_aOrientation(1), 0.0f);
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
}

// A harbour stops the ship and rolls the sail up until a trigger; started again, it sails on to
// the marker behind the harbour with the harbour's values.
TEST_F(ShipTest, Harbours)
{
  CShipMarker *penFar = Marker(FLOAT3D(0, 0, -100));
  CShipMarker *penHarbor = Marker(FLOAT3D(0, 0, -2), [](CShipMarker *pen) {
    pen->m_bHarbor = TRUE;
    pen->m_fSpeed = 15.0f;
  });
  Link(penHarbor, penFar);
  CShip *pen = Ship(penHarbor, Sail(), [](CShip *pen) {
    pen->m_iSailUpAnim = ANIM_OPEN;
    pen->m_iSailDownAnim = ANIM_IDLE;
    pen->m_iSailWaveingAnim = ANIM_IDLE;
    pen->m_iSailSailAnim = ANIM_IDLE;
  });
  SetOut(pen);
  Tick();
  EXPECT_FALSE(pen->m_bSailing);
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, 0));
  EXPECT_EQ((CEntity *)pen->m_penTarget, penFar);
  EXPECT_EQ(SailModel(pen)->GetAnim(), ANIM_OPEN) << "rolled up";
  const FLOAT3D vHarbored = pen->GetPlacement().pl_vPosition;
  Send(pen, EStart());
  Ticks(20);
  EXPECT_FALSE(pen->m_bSailing) << "a start does nothing in harbour";
  EXPECT_NEAR((pen->GetPlacement().pl_vPosition - vHarbored).Length(), 0.0f, 0.5f);
  Send(pen, ETrigger());
  Ticks(6);
  EXPECT_EQ(SailModel(pen)->GetAnim(), ANIM_IDLE) << "down again";
  Send(pen, EStart());
  Ticks(2);
  EXPECT_TRUE(pen->m_bSailing);
  EXPECT_EQ(pen->en_vDesiredTranslation, FLOAT3D(0, 0, -15));
}

// A closed loop of markers all within five ticks of travel: each is passed at most once a tick
// and the ship steers on; nothing overflows.
TEST_F(ShipTest, AClosedLoopOfCloseMarkers)
{
  CShipMarker *penA = Marker(FLOAT3D(0, 0, -1));
  CShipMarker *penB = Marker(FLOAT3D(0, 0, -1.5f));
  CShipMarker *penC = Marker(FLOAT3D(0.5f, 0, -1));
  Link(penA, penB);
  Link(penB, penC);
  Link(penC, penA);
  CShip *pen = Ship(penA, Sail());
  SetOut(pen);
  for (INDEX i = 0; i < 20; i++) {
    Tick();
    ASSERT_TRUE(pen->m_bSailing);
    CEntity *penTarget = pen->m_penTarget;
    EXPECT_TRUE(penTarget == penA || penTarget == penB || penTarget == penC);
  }
}

// Every block costs the blocker 10 points of "Brush" damage from the ship.
TEST_F(ShipTest, BlockersAreDamaged)
{
  CShip *pen = Ship(Marker(FLOAT3D(0, 0, -100)), Sail());
  CProbe *penBlocker = Probe();
  for (INDEX i = 1; i <= 2; i++) {
    EBlock eBlock;
    eBlock.penOther = penBlocker;
    eBlock.plCollision = FLOATplane3D(FLOAT3D(0, 0, 1), 0.0f);
    Send(pen, eBlock);
    Tick();
    ASSERT_EQ(penBlocker->Count(EVENTCODE_EDamage), i);
    const EDamage *pe = penBlocker->Last<EDamage>(EVENTCODE_EDamage);
    EXPECT_FLOAT_EQ(pe->fAmount, 10.0f);
    EXPECT_EQ(pe->dmtType, DMT_BRUSH);
    EXPECT_EQ((CEntity *)pe->penInflictor, pen);
    EXPECT_EQ(pe->vDirection, FLOAT3D(0, 0, 1));
  }
}

// The banking speed: V × √(A² − b²), its sign the rocking direction; no rocking at V 0; near the
// turning points ±2 back towards upright; a rocking change blends the values over its time.
TEST_F(ShipTest, Rocking)
{
  struct Case {
    const char *strName;
    FLOAT fV, fA, aBanking, fDirection;
    FLOAT fSpeed, fDirectionAfter;
  } aCases[] = {
      {"V 0", 0.0f, 10.0f, 3.0f, 1.0f, 0.0f, 1.0f},
      {"upright", 10.0f, 10.0f, 0.0f, 1.0f, 100.0f, 1.0f},
      {"leaning", 10.0f, 10.0f, 6.0f, -1.0f, -80.0f, -1.0f},
      {"past A, rocking on", 2.0f, 1.0f, 5.0f, 1.0f, -2.0f, -1.0f},
      {"past A, coming back", 2.0f, 1.0f, -5.0f, 1.0f, 2.0f, 1.0f},
  };
  for (const Case &c : aCases) {
    CShip *pen = Ship(NULL, Sail());
    pen->m_fRockingV = c.fV;
    pen->m_fRockingA = c.fA;
    pen->m_fRockDirection = c.fDirection;
    pen->SetPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, c.aBanking)));
    EXPECT_NEAR(pen->GetRockingSpeed(), c.fSpeed, 1e-3f) << c.strName;
    EXPECT_FLOAT_EQ(pen->m_fRockDirection, c.fDirectionAfter) << c.strName;
  }

  CShip *pen = Ship(NULL, Sail());
  pen->m_fRockingVStart = 10.0f;
  pen->m_fRockingVEnd = 20.0f;
  pen->m_fRockingAStart = 10.0f;
  pen->m_fRockingAEnd = 4.0f;
  pen->m_tmRockingChange = 3.0f;
  // the start plus f of the way, to the bit: where (1 - f) start + f end rounds otherwise
  for (FLOAT tmAgo : {0.0f, 0.05f, 0.2f, 1.5f}) {
    pen->m_tmRockingChangeStart = _pTimer->CurrentTick() - tmAgo;
    const FLOAT f = (_pTimer->CurrentTick() - pen->m_tmRockingChangeStart) / 3.0f;
    pen->GetRockingSpeed();
    EXPECT_EQ(pen->m_fRockingV, 10.0f + f * (20.0f - 10.0f)) << tmAgo;
    EXPECT_EQ(pen->m_fRockingA, 10.0f + f * (4.0f - 10.0f)) << tmAgo;
  }
  // once the change is over the values stay as they are
  pen->m_fRockingV = 7.0f;
  pen->m_tmRockingChangeStart = _pTimer->CurrentTick() - 5.0f;
  pen->GetRockingSpeed();
  EXPECT_FLOAT_EQ(pen->m_fRockingV, 7.0f);
}

}  // namespace

}  // namespace shiptests
