#pragma once
// This machine's copy of the game session, as far as the entities reach into it so far: the
// synchronised random generator, the player slots, whether predicted ticks or a tick run,
// the firing of due entity timers and the moving of the movers. The rest of the tick comes with the game session.

#include <Engine/Base/Types.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Math/Geometry.h>

class CEntity;

// A player slot on every machine.
class ENGINE_API CPlayerTarget {
public:
  BOOL pt_bActive;                      // the slot holds a player
  CEntity *pt_penPlayerEntity;          // its entity; no reference held

  BOOL pt_bLocal;                       // a player of this machine controls it
  FLOAT3D pt_vPredictorPosition;        // where its entity's predictor was when predictors went

  CPlayerTarget(void) : pt_bActive(FALSE), pt_penPlayerEntity(NULL), pt_bLocal(FALSE) {}
};

// An event of a prediction chain registered at a tick, so that predicted runs of the tick do it once.
class ENGINE_API CPredictedEvent {
public:
  FLOAT pe_tmTick;                      // the tick it was registered at
  ULONG pe_ulEntityID;                  // the chain's real entity
  ULONG pe_ulTypeID;                    // the caller's two values
  ULONG pe_ulEventID;
};

class ENGINE_API CSessionState {
public:
  CStaticArray<CPlayerTarget> sst_aptTargets; // the 16 player slots
  ULONG sst_ulRandomSeed;                     // seed of the synchronised generator
  BOOL sst_bPredicting;                       // predicted ticks are running
  BOOL sst_bInTick;                           // a tick runs, or no session does
  FLOAT sst_tmLastProcessedTick;              // the latest tick processed, real or predicted; -2 before any
  CStaticStackArray<CPredictedEvent> sst_apePredictedEvents; // events registered by CheckEventPrediction

  CSessionState(void);                        // 16 empty slots, the start seed, in a tick
  ULONG Rnd(void);                            // next synchronised random number
  void HandleTimers(FLOAT tmCurrentTick);     // ETimer to every due timer of the game world, delivered
  void HandleMovers(void);                    // every mover of the game world moved one tick

  // prediction
  void RememberPlayerPredictorPositions(void); // where each active player's predictor, or entity, is
  FLOAT3D *GetPlayerPredictorPosition(INDEX iPlayer); // the remembered position of a player slot
  BOOL CheckEventPrediction(CEntity *pen, ULONG ulTypeID, ULONG ulEventID); // TRUE: done at this tick already
};
