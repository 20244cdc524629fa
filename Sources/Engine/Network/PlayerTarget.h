#pragma once
// A player slot on every machine: the place where the player's actions arrive from the game
// stream and are applied to the player's entity, tick by tick, identically everywhere.

#include <Engine/Base/Types.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Network/ActionBuffer.h>
#include <Engine/Network/PlayerAction.h>

class CPlayerEntity;
class CTStream;

class ENGINE_API CPlayerTarget {
public:
  BOOL pt_bActive;                      // the slot holds a player
  CPlayerEntity *pt_penPlayerEntity;    // its entity in the game world; no reference held
  CTCriticalSection pt_csLock;          // guards the actions and the buffer
  CPlayerAction pt_paPreLastAction;     // applied in the tick before the last
  CPlayerAction pt_paLastAction;        // applied in the last tick, rebuilt from the differences
  CActionBuffer pt_abPrediction;        // this machine's own actions, kept for prediction
  FLOAT3D pt_vPredictorPosition;        // where the player's predictor was

  CPlayerTarget(void);                           // inactive, no entity, cleared
  void Activate(void);                           // active, empty buffer, cleared actions
  void AttachEntity(CPlayerEntity *penPlayer);   // the entity the actions go to
  void Deactivate(void);                         // inactive, no entity, empty, cleared
  void ApplyActionPacket(const CPlayerAction &paDelta); // one tick's difference applied to the entity
  void Write_t(CTStream &strm);                  // flag; entity index and both actions when active
  void Read_t(CTStream &strm);                   // the same; a stored 0 leaves the slot as it was

  // prediction
  void PrebufferActionPacket(const CPlayerAction &paPredict); // a local action kept until the server answers it
  INDEX GetNumberOfPredictions(void);            // actions kept for prediction
  void FlushProcessedPredictions(void);          // those the server has answered, as the flushing mode says
  void ApplyPredictedAction(INDEX iStep, FLOAT fFactor); // one predicted tick's action to the player's predictor
};
