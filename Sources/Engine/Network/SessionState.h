#pragma once
// This machine's copy of the game session, as far as the entities reach into it so far: the
// synchronised random generator, the player slots, whether predicted ticks or a tick run,
// the firing of due entity timers and the moving of the movers. The rest of the tick comes with the game session.

#include <Engine/Base/Types.h>
#include <Engine/Templates/StaticArray.h>

class CEntity;

// One synchronisation check: the CRC of the synchronised state at one tick. Sent to the
// server as these 16 raw bytes.
class CSyncCheck {
public:
  FLOAT sc_tmTick;        // game time of the check
  INDEX sc_iSequence;     // sequence of the last processed block
  ULONG sc_ulCRC;         // CRC of the synchronised state
  INDEX sc_iLevel;        // level count of the session
};
static_assert(sizeof(CSyncCheck) == 16, "the check travels as 16 bytes");

// A player slot on every machine.
class ENGINE_API CPlayerTarget {
public:
  BOOL pt_bActive;                      // the slot holds a player
  CEntity *pt_penPlayerEntity;          // its entity; no reference held

  CPlayerTarget(void) : pt_bActive(FALSE), pt_penPlayerEntity(NULL) {}
};

class ENGINE_API CSessionState {
public:
  CStaticArray<CPlayerTarget> sst_aptTargets; // the 16 player slots
  ULONG sst_ulRandomSeed;                     // seed of the synchronised generator
  BOOL sst_bPredicting;                       // predicted ticks are running
  BOOL sst_bInTick;                           // a tick runs, or no session does

  CSessionState(void);                        // 16 empty slots, the start seed, in a tick
  ULONG Rnd(void);                            // next synchronised random number
  void HandleTimers(FLOAT tmCurrentTick);     // ETimer to every due timer of the game world, delivered
  void HandleMovers(void);                    // every mover of the game world moved one tick
};
