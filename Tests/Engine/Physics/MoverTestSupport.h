#pragma once
// Shared set-up of the mover tests: movable boxes of the test library in the game world (the
// one the session's tick moves), rooms with contents and forces around them, and the logs the
// test library writes.

#include "../Brushes/RoomTestSupport.h"
#include "PhysicsTestSupport.h"

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/Timer.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Physics/Movable.h>

#include <string>
#include <vector>

namespace movertest {

using enttest::Create;
using enttest::Property;

// A symbol of the test library, found through one of its classes.
template<class Type>
Type *ZTestSymbol(CEntity *pen, const char *strName)
{
  return (Type *)pen->en_pecClass->ecl_pdlLibrary->FindSymbol(strName);
}

// The world the session's tick moves, once the engine parts run.
inline CWorld &GameWorld(void)
{
  enttest::StartEntityParts();
  return _pNetwork->nl_wldGame;
}

class MoverTest : public ::testing::Test {
protected:
  CWorld &m_wo = GameWorld();
  void SetUp() override
  {
    restest::WriteInstallFile("Models/Body.mdl", restest::ModelBytes({}));
    _pTimer->SetCurrentTick(10.0f);
  }
  void TearDown() override
  {
    m_wo.Clear();
    _pNetwork->nl_iGameVersion = 10;
    _pNetwork->nl_psesState->sst_bPredicting = FALSE;
    _bPredictionActive = FALSE;
    _pTimer->SetCurrentTick(0.0f);
  }

  // A started movable box labelled iLabel; with bCollides its model has the collision box.
  CMovableEntity *Mover(INDEX iLabel, const FLOAT3D &vPosition = FLOAT3D(2, 1, 2), BOOL bCollides = TRUE,
                        const FLOATaabbox3D &box = FLOATaabbox3D(FLOAT3D(-0.5f, 0, -0.5f), FLOAT3D(0.5f, 2, 0.5f)))
  {
    CEntity *pen = Create(m_wo, "Mover");
    Property<INDEX>(pen, "Label") = iLabel;
    pen->SetPlacement(CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    if (bCollides) {
      physicstest::SetModelBox(pen, streamtest::Fnm("Models/Body.mdl"), box);
    } else {
      pen->SetCollisionFlags(0);
    }
    pen->FindSectorsAroundEntity();
    return (CMovableEntity *)pen;
  }

  // A started room entity holding box sectors, each with its content and force index.
  struct Sector {
    FLOATaabbox3D box;
    INDEX iContent;
    INDEX iForce;
  };
  CEntity *Rooms(const std::vector<Sector> &asSectors)
  {
    CEntity *pen = Create(m_wo, "Room");
    pen->Initialize(EVoid());
    for (const Sector &s : asSectors) {
      CBrushSector &bsc = roomtest::AddBox(pen->en_pbrBrush, s.box.Min(), s.box.Max());
      bsc.bsc_ulFlags |= (ULONG(s.iContent) << BSCB_CONTENTTYPE) | (ULONG(s.iForce) << BSCB_FORCE);
    }
    pen->en_pbrBrush->CalculateBoundingBoxes();
    return pen;
  }

  // What movers did in the session's ticks since the last call.
  std::string TakeMoverLog(CEntity *pen)
  {
    CTString *pstr = ZTestSymbol<CTString *(void)>(pen, "ZTest_MoverLog")();
    const std::string str = pstr->str_String;
    *pstr = "";
    return str;
  }

  // The labels of the movers in the world's list, in order.
  std::string MoversList(void)
  {
    std::string str;
    FOREACHINLIST(CMovableEntity, en_lnInMovers, m_wo.wo_lhMovers, iten) {
      str += std::to_string(Property<INDEX>(&*iten, "Label")) + " ";
    }
    return str;
  }
};

}  // namespace movertest
