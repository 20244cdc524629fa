#pragma once
// This machine's copy of the game session: the player slots, the game stream waiting to be
// processed, the synchronised random generator, the pause and finish flags, the prediction
// state and the bookkeeping of the connection to the server. Every machine, the server's own
// included, processes the same blocks of the game stream in sequence order on its copy.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Timer.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkStream.h>

class CEntity;
class CTStream;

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
  CTString sst_strServerMOTD;                 // the server's message of the day
  INDEX sst_iLevel;                           // raised at each session start and level change
  INDEX sst_iLastProcessedSequence;           // the last processed game-stream block
  CNetworkStream sst_nsGameStream;            // received blocks not yet processed
  CTimerValue sst_tvLerpBase;                 // reference point of the first lerp factor
  FLOAT sst_tmLerpBase;                       //   its tick; negative: none
  CTimerValue sst_tvLerpBase2;                // reference point of the second lerp factor
  FLOAT sst_tmLerpBase2;                      //   its tick
  FLOAT sst_tmLastProcessedTick;              // game time of the last all-actions block
  FLOAT sst_tmLastSimulatedTick;              // highest time run to, predictions included
  FLOAT sst_tmLastSyncCheck;                  // game time of the last synchronisation check
  FLOAT sst_tmPredictedUntil;                 // time predicted ticks have run to
  INDEX sst_iMissingSequence;                 // first sequence found missing
  CTimerValue sst_tvResendTime;               // when the last resend request went out
  FLOAT sst_tmResendTimeout;                  // seconds until the next one
  CTimerValue sst_tvMessageReceived;          // when the server was last heard; 0: never
  FLOAT sst_tmDemoTicks;                      // demo clock reached by a played demo; < 0: not synced
  ULONG sst_ulRandomSeed;                     // seed of the synchronised generator
  ULONG sst_ulSpawnFlags;                     // spawn flags of the session
  FLOAT sst_tmSyncCheckFrequency;             // game seconds between synchronisation checks
  INDEX sst_iExtensiveSyncCheck;              // depth of the synchronisation CRC and dumps
  BOOL sst_bKeepingUp;                        // the last main loop kept up with real time
  FLOAT sst_tmLastRealTick;                   // real-time tick at the end of the last main loop
  CListHead sst_lhRememberedLevels;           // levels kept for a later return
  BOOL sst_bPredicting;                       // predicted ticks are running
  BOOL sst_bPause;                            // paused, as the game stream last said
  BOOL sst_bWantPause;                        // the pause state this machine asks for
  BOOL sst_bGameFinished;                     // the game is finished
  BOOL sst_bWaitingForServer;                 // a client waits after a level change
  CTString sst_strDisconnected;               // why the session was left; empty while connected
  INDEX sst_ctMaxPlayers;                     // players the session waits for
  BOOL sst_bWaitAllPlayers;                   // waits for them until the first all-actions block
  FLOAT sst_fRealTimeFactor;                  // game speed factor
  CSessionSocketParams sst_sspParams;         // this client's socket parameters
  BOOL sst_bInTick;                           // a tick runs, or no session does

  CSessionState(void);                        // 16 empty slots, the start seed, in a tick
  ULONG Rnd(void);                            // next synchronised random number
  INDEX GetPlayersCount(void);                // active player slots

  // the game tick
  void ProcessGameTick(CNetworkMessage &nmMessage, FLOAT tmCurrentTick); // one tick of the world
  void HandleTimers(FLOAT tmCurrentTick);     // ETimer to every due timer of the game world, delivered
  void HandleMovers(void);                    // every mover of the game world moved one tick
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck); // the synchronised state into a CRC

  // the game stream and the server's other messages
  void SessionStateLoop(void);                // this frame's messages from the server
  void ProcessGameStream(void);               // every block that is ready, in sequence
  void ProcessGameStreamBlock(CNetworkMessage &nmMessage); // one block
  void PrintChatMessage(ULONG ulSenderMask, const CTString &strSender, const CTString &strMessage); // one chat line
  BOOL IsDisconnected(void);                  // a disconnection reason is set

  // starting, stopping, saving
  void Stop(void);                            // leaves the session: tells the server, fresh slots
  void ForgetOldLevels(void);                 // frees the remembered levels
  void Write_t(CTStream *pstr);               // the session's state, for saves and demos
  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck); // the synchronised state as text

  // prediction and render interpolation
  void ProcessPrediction(void);               // predicted ticks ahead of the last processed one
  void FlushProcessedPredictions(void);       // actions the processed ticks have used
  void SetLerpFactor(CTimerValue tvNow);      // the timer's lerp factors for rendering
};
