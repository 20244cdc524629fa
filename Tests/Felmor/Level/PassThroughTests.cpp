// Models that really move through a touch field, a door controller and a teleport: the engine's
// collision produces the EPass each of them expects, and a player walking into a door controller
// opens a door of two moving brushes that travel their routes.

#include "PassageTestSupport.h"

#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/RoomBuilder.h>

#include <functional>

using namespace felmortest;

namespace {

const ULONG MB_TARGET = (101UL << 8) + 3;   // the moving brush's first marker
const ULONG MK_TIME = (102UL << 8) + 2;     // a marker's leg time
const ULONG MK_STOP = (102UL << 8) + 4;     // stop at this marker
const ULONG MARKER_TARGET = 0xCA02;

class PassThroughTest : public PassageTest {
protected:
  const FLOATaabbox3D m_boxHall = FLOATaabbox3D(FLOAT3D(-20, -5, -20), FLOAT3D(20, 15, 20));

  // The mover walks along +x at 5 m/s from x = -4 for that many ticks.
  void Walk(CMovableEntity *pen, INDEX ctTicks)
  {
    for (INDEX i = 0; i < ctTicks; i++) {
      pen->SetDesiredTranslation(FLOAT3D(5, 0, 0));
      Tick();
    }
    pen->SetDesiredTranslation(FLOAT3D(0, 0, 0));
  }
  CEntity *Marker(const FLOAT3D &v, CEntity *penNext, BOOL bStop)
  {
    CEntity *pen = Create("MovingBrushMarker", CPlacement3D(v, ANGLE3D(0, 0, 0)));
    Property<CEntityPointer>(pen, MARKER_TARGET) = penNext;
    Property<FLOAT>(pen, MK_TIME) = 1.0f;
    Property<BOOL>(pen, MK_STOP) = bStop;
    pen->Initialize(EVoid());
    return pen;
  }
  // A door wing, a 2 m box at v that slides by vOpen and back.
  CEntity *Wing(const FLOAT3D &v, const FLOAT3D &vOpen)
  {
    CEntity *penShut = Marker(v, NULL, TRUE);
    CEntity *penOpen = Marker(v + vOpen, penShut, TRUE);
    Property<CEntityPointer>(penShut, MARKER_TARGET) = penOpen;
    CEntity *pen = Create("MovingBrush", CPlacement3D(v, ANGLE3D(0, 0, 0)));
    Property<CEntityPointer>(pen, MB_TARGET) = penShut;
    pen->Initialize(EVoid());
    AddBrushBox(pen, FLOAT3D(-1, -1, -1), FLOAT3D(1, 1, 1), FALSE);
    pen->UpdateSpatialRange();
    pen->SetPlacement(pen->GetPlacement());
    return pen;
  }
};

TEST_F(PassThroughTest, AMovingModelPassesEachVolume)
{
  const struct {
    const char *strCase;
    std::function<CEntity *(CProbe *)> fMake;   // the volume at the origin
    BOOL bTeleported;
  } aCases[] = {
      {"touch field",
       [this](CProbe *penProbe) {
         return Field(FLOATaabbox3D(FLOAT3D(-1, 0, -2), FLOAT3D(1, 3, 2)), [&](CEntity *pen) {
           Property<CEntityPointer>(pen, (206UL << 8) + 2) = penProbe;
           Property<BOOL>(pen, (206UL << 8) + 5) = FALSE;
         });
       },
       FALSE},
      {"door controller",
       [this](CProbe *penProbe) {
         CEntity *pen = Create("DoorController");
         Property<CEntityPointer>(pen, (221UL << 8) + 3) = penProbe;
         Property<BOOL>(pen, (221UL << 8) + 7) = FALSE;
         pen->Initialize(EVoid());
         return pen;
       },
       FALSE},
      {"teleport",
       [this](CProbe *penProbe) {
         penProbe->SetPlacement(CPlacement3D(FLOAT3D(10, 0, 10), ANGLE3D(0, 0, 0)));
         CEntity *pen = Create("Teleport");
         Property<CEntityPointer>(pen, (219UL << 8) + 2) = penProbe;
         Property<BOOL>(pen, (219UL << 8) + 7) = FALSE;
         pen->Initialize(EVoid());
         return pen;
       },
       TRUE},
  };
  for (const auto &c : aCases) {
    if (m_penHall == NULL) {
      m_penHall = Hall(m_boxHall);
    }
    CProbe *penProbe = Probe();
    CEntity *pen = c.fMake(penProbe);
    Ticks(3);
    CCreaturePasser *penMover = Creature(FLOAT3D(-4, 0, 0));
    Walk(penMover, 25);
    if (c.bTeleported) {
      EXPECT_EQ(penMover->Count(EVENTCODE_ETeleport), 1) << c.strCase;   // once, then on from the target
      EXPECT_NEAR(Pos(penMover)(3), 10.0f, 1e-3f) << c.strCase;
    } else {
      EXPECT_GE(penProbe->Count(EVENTCODE_ETrigger), 1) << c.strCase;
      const ETrigger *pe = penProbe->Last<ETrigger>(EVENTCODE_ETrigger);
      EXPECT_EQ(pe == nullptr ? nullptr : (CEntity *)pe->penCaused, penMover) << c.strCase;
    }
    EXPECT_GE(Pos(penMover)(1), 2.0f) << c.strCase;   // it went on through
    pen->Destroy();
    penMover->Destroy();
    Tick();
  }
}

TEST_F(PassThroughTest, APlayerOpensADoorOfTwoMovingBrushes)
{
  m_penHall = Hall(m_boxHall);
  CEntity *penLeft = Wing(FLOAT3D(10, 1, -1), FLOAT3D(0, 0, -2));
  CEntity *penRight = Wing(FLOAT3D(10, 1, 1), FLOAT3D(0, 0, 2));
  CEntity *penController = Create("DoorController");
  Property<CEntityPointer>(penController, (221UL << 8) + 3) = penLeft;
  Property<CEntityPointer>(penController, (221UL << 8) + 4) = penRight;
  penController->Initialize(EVoid());
  Ticks(4);
  EXPECT_EQ(Pos(penLeft), FLOAT3D(10, 1, -1));

  CPlayerPasser *penPlayer = Player(FLOAT3D(-4, 0, 0));
  Walk(penPlayer, 24);   // through the volume, and stopped short of the door
  Ticks(30);
  EXPECT_LT((Pos(penLeft) - FLOAT3D(10, 1, -3)).Length(), 1e-3f);
  EXPECT_LT((Pos(penRight) - FLOAT3D(10, 1, 3)).Length(), 1e-3f);
}

}  // namespace
