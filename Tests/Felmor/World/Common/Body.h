#pragma once
// A test's hittable body: a movable entity whose information record the test sets (or takes
// away), for the helpers that kick it and read its eye and aiming points. It is created, never
// started, and its class record is the test's own.

#include "../../Support/GameSession.h"

#include <Engine/Physics/Movable.h>
#include <Felmor/World/Common/Common.h>

namespace felmortest {

class CBody : public CMovableEntity {
public:
  EntityInfo bo_ei = {EIBT_FLESH, 50.0f, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 0)};
  BOOL bo_bHasInfo = TRUE;   // FALSE: GetEntityInfo answers NULL
  void *GetEntityInfo(void) override { return bo_bHasInfo ? &bo_ei : NULL; }
};

class BodyTest : public GameTest {
protected:
  // At the placement (its cached rotation left as it was made), movable, with no speed.
  CBody *Body(const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)))
  {
    static CDLLEntityClass _decBody = {NULL, 0, NULL, 0, NULL, 0, "Body", "", 32001, &CMovableEntity_DLLClass,
                                       [](void) -> CEntity * { return new CBody; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};
    CBody *pen = (CBody *)CreateOfRecord(_decBody);
    pen->en_plPlacement = pl;
    pen->en_ulPhysicsFlags = EPF_ISMOVABLE;
    return pen;
  }
};

}  // namespace felmortest
