2
%{
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/ClipTest.h>
#include <Engine/Base/CRC.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
%}
uses "Engine/Physics/MovableEntity";

// A movable entity with a model, which can switch between the collision boxes of its model
// (a creature that crouches, swims or flies) when the new box fits where it stands.
class export CMovableModelEntity : CMovableEntity {
name      "MovableModelEntity";
thumbnail "";

properties:
  1 INDEX en_iCollisionBox = 0,           // the model's collision box in use
  2 INDEX en_iWantedCollisionBox = 0,     // the box it switches to once that fits

components:

functions:
  INDEX GetCollisionBoxIndex(void) {
    return en_iCollisionBox;
  }

  // The switch waits for a pre-move at which the new box fits.
  void ChangeCollisionBoxIndexWhenPossible(INDEX iNewBox) {
    en_iWantedCollisionBox = iNewBox;
  }

  // TRUE when the entity now uses the box; the obstacle names the brush in the way.
  BOOL ChangeCollisionBoxIndexNow(INDEX iNewBox, CEntity **ppenObstacle) {
    if (iNewBox == en_iCollisionBox) {
      return TRUE;
    }
    if (!CanEntityChangeCollisionBox(this, iNewBox, ppenObstacle)) {
      return FALSE;
    }
    ForceCollisionBoxIndexChange(iNewBox);
    return TRUE;
  }
  BOOL ChangeCollisionBoxIndexNow(INDEX iNewBox) {
    CEntity *penObstacle;
    return ChangeCollisionBoxIndexNow(iNewBox, &penObstacle);
  }

  // A skeletal model's instance follows the entity's box; the body is made anew from it.
  void ForceCollisionBoxIndexChange(INDEX iNewBox) {
    if (IsSkaModelRenderType(en_RenderType) && en_pmiModelInstance != NULL) {
      en_pmiModelInstance->mi_iCurrentBox = iNewBox;
    }
    en_iCollisionBox = iNewBox;
    en_iWantedCollisionBox = iNewBox;
    ModelChangeNotify();
  }

  // TRUE when the current box collides with a brush where the entity stands; iBox is not used.
  BOOL CheckForCollisionNow(INDEX iBox, CEntity **ppenObstacle) {
    return !CanEntityChangeCollisionBox(this, en_iCollisionBox, ppenObstacle);
  }

  void PreMoving(void) {
    if (en_iWantedCollisionBox != en_iCollisionBox) {
      CEntity *penObstacle;
      if (CanEntityChangeCollisionBox(this, en_iWantedCollisionBox, &penObstacle)) {
        ForceCollisionBoxIndexChange(en_iWantedCollisionBox);
      }
    }
    CMovableEntity::PreMoving();
  }

  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck) {
    CMovableEntity::ChecksumForSync(ulCRC, iExtensiveSyncCheck);
    if (iExtensiveSyncCheck >= 1) {
      CRC_AddLONG(ulCRC, en_iCollisionBox);
      CRC_AddLONG(ulCRC, en_iWantedCollisionBox);
    }
  }

  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck) {
    CMovableEntity::DumpSync_t(strm, iExtensiveSyncCheck);
    if (iExtensiveSyncCheck >= 1) {
      strm.FPrintF_t("collision box: %d(%d)\n", en_iCollisionBox, en_iWantedCollisionBox);
    }
  }

  SLONG GetUsedMemory(void) {
    return CMovableEntity::GetUsedMemory() + 8;
  }

procedures:
  Dummy() {};

  // Returns to the caller once the model has reached the start of its scheduled animation.
  WaitUntilScheduledAnimStarts() {
    FLOAT tmToWait = en_pmoModelObject->ao_tmStart - _pTimer->CurrentTick();
    if (tmToWait > 0.0f) {
      autowait(tmToWait + _pTimer->TickQuantum);
    }
    return EReturn();
  }
};
