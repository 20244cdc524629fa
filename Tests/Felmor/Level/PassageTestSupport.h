#pragma once
// What the tests of the door controller, the touch field, the teleport and the bouncer share:
// passers that keep their events (a player of the class "Player" and a creature, both movable
// models of the editor's axis model), and the EPass, ETrigger and switches those classes take.

#include "../Support/GameSession.h"

#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/MovableModelEntity.h>
#include <Felmor/Player/Player.h>

namespace felmortest {

// A player and a creature that are passed, telefragged and thrown; a player that is told by a
// centre message. Neither runs its class's procedures.
class CPlayerPasser : public TProbe<CPlayer> {};
class CCreaturePasser : public TProbe<CMovableModelEntity> {};
inline CDLLEntityClass _decPlayerPasser = {NULL, 0, NULL, 0, NULL, 0, "Player", "", 32061, &CPlayer_DLLClass,
                                           [](void) -> CEntity * { return new CPlayerPasser; }, NULL, NULL, NULL,
                                           NULL, NULL, NULL, NULL};
inline CDLLEntityClass _decCreaturePasser = {NULL, 0, NULL, 0, NULL, 0, "Creature", "", 32062,
                                             &CMovableModelEntity_DLLClass,
                                             [](void) -> CEntity * { return new CCreaturePasser; }, NULL, NULL, NULL,
                                             NULL, NULL, NULL, NULL};

const ULONG PLAYER_KEYS = 0x19105;
const ULONG PASSER_PHYSICS = EPF_ISMOVABLE | EPF_ABSOLUTEDESIREDTRANSLATION | EPF_INSTANTSPEED;   // flies as told
const ULONG PASSER_COLLISION = 0x37C02;             // a model: tests brushes, models, projectiles and items
const ULONG PLAYER_COLLISION = 0x37D02;             // the same, also a player

class PassageTest : public GameTest {
protected:
  CEntity *m_penHall = NULL;   // the room the fields lie in

  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    WriteEditorModel("Models\\Editor\\Axis.mdl");
  }

  // A live movable model of a 1 m box standing at v.
  template<class Passer>
  Passer *Passer_(CDLLEntityClass &dec, const FLOAT3D &v, ULONG ulCollision)
  {
    Passer *pen = (Passer *)CreateOfRecord(dec, CPlacement3D(v, ANGLE3D(0, 0, 0)));
    pen->InitAsModel();
    pen->SetModel(CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")));
    pen->SetPhysicsFlags(PASSER_PHYSICS);
    pen->SetCollisionFlags(ulCollision);
    pen->en_ulFlags |= ENF_ALIVE;
    pen->en_fHealth = 100.0f;
    pen->FindSectorsAroundEntity();
    return pen;
  }
  CPlayerPasser *Player(const FLOAT3D &v = FLOAT3D(0, 0, 0))
  {
    return Passer_<CPlayerPasser>(_decPlayerPasser, v, PLAYER_COLLISION);
  }
  CCreaturePasser *Creature(const FLOAT3D &v = FLOAT3D(0, 0, 0))
  {
    return Passer_<CCreaturePasser>(_decCreaturePasser, v, PASSER_COLLISION);
  }

  // A started touch field of one box, in a hall round it; fSet sets it up before its start.
  template<class Setter>
  CEntity *Field(const FLOATaabbox3D &box, Setter fSet)
  {
    if (m_penHall == NULL) {
      m_penHall = Hall(FLOATaabbox3D(FLOAT3D(-20, -5, -20), FLOAT3D(20, 15, 20)));
    }
    CEntity *pen = Create("TouchField");
    fSet(pen);
    pen->Initialize(EVoid());
    AddBrushBox(pen, box.Min(), box.Max(), FALSE);
    pen->UpdateSpatialRange();
    pen->SetCollisionFlags(pen->GetCollisionFlags());   // the collision box of the brush it has now
    pen->FindSectorsAroundEntity();
    return pen;
  }
  // Placed at v, in the sectors there.
  static void MoveTo(CEntity *pen, const FLOAT3D &v)
  {
    pen->SetPlacement(CPlacement3D(v, ANGLE3D(0, 0, 0)));
    pen->FindSectorsAroundEntity();
  }

  void Pass(CEntity *pen, CEntity *penOther)
  {
    EPass ePass;
    ePass.penOther = penOther;
    Send(pen, ePass);
  }
  void Trigger(CEntity *pen, CEntity *penCaused)
  {
    ETrigger eTrigger;
    eTrigger.penCaused = penCaused;
    Send(pen, eTrigger);
  }
  static FLOAT3D Pos(CEntity *pen) { return pen->GetPlacement().pl_vPosition; }
  static SLONG Procedure(CEntity *pen) { return ((CRationalEntity *)pen)->en_stslStateStack[0]; }
};

}  // namespace felmortest
