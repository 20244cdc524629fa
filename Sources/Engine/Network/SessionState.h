#pragma once
// This machine's copy of the game session: the 16 player slots, the game stream waiting to
// be processed, the synchronised random seed, the pause and finish flags, the prediction
// state and the bookkeeping of the connection to the server. Every machine runs the same
// ticks on it, each from one all-actions block, in the same order.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/PlayerTarget.h>
#include <Engine/Math/Geometry.h>

class CEntity;
class CEntityEvent;
class CTStream;
class CTMemoryStream;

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

// An event that predicted ticks already caused, so that the real tick does not repeat it.
class CPredictedEvent {
public:
  FLOAT pe_tmTick;        // tick when it was registered
  ULONG pe_ulEntityID;    // the entity, or the one a predictor stands for
  ULONG pe_ulTypeID;      // the caller's first key
  ULONG pe_ulEventID;     // the caller's second key
};
static_assert(sizeof(CPredictedEvent) == 16, "four 32-bit fields");

// A level kept in memory for a return to it: its world and state record, under the world
// file name it was remembered under.
class RememberedLevel {
public:
  CListNode rl_lnInSessionState;    // in the session state's remembered levels
  CTString rl_strFileName;          // name it was remembered under
  CTMemoryStream rl_strmState;      // its world and state record
};

class ENGINE_API CSessionState {
public:
  CStaticArray<CPlayerTarget> sst_aptTargets; // the 16 player slots
  CStaticStackArray<CPredictedEvent> sst_apeEvents; // events predicted ticks caused
  CTString sst_strServerMOTD;                 // the server's message of the day
  INDEX sst_iLevel;                           // raised at each session start and level change
  INDEX sst_iLastProcessedSequence;           // sequence of the last processed block
  CNetworkStream sst_nsGameStream;            // received blocks not yet processed
  CTimerValue sst_tvLerpBase;                 // reference point of the first lerp factor
  FLOAT sst_tmLerpBase;                       //   and its tick; negative when none
  CTimerValue sst_tvLerpBase2;                // reference point of the second lerp factor
  FLOAT sst_tmLerpBase2;
  FLOAT sst_tmLastProcessedTick;              // game time of the last processed all-actions block
  FLOAT sst_tmLastSimulatedTick;              // highest game time run to, predictions included
  FLOAT sst_tmLastSyncCheck;                  // game time of the last synchronisation check
  FLOAT sst_tmPredictedUntil;                 // predicted ticks run up to here; -1 after a real tick
  INDEX sst_iMissingSequence;                 // first sequence found missing
  CTimerValue sst_tvResendTime;               // when resending was last asked for
  FLOAT sst_tmResendTimeout;                  // seconds until it is asked for again
  CTimerValue sst_tvMessageReceived;          // when the server was last heard; 0: never
  FLOAT sst_tmDemoTicks;                      // demo clock reached by a played demo's ticks
  ULONG sst_ulRandomSeed;                     // seed of the synchronised generator
  ULONG sst_ulSpawnFlags;                     // the world's entities are filtered with these
  FLOAT sst_tmSyncCheckFrequency;             // game seconds between synchronisation checks
  INDEX sst_iExtensiveSyncCheck;              // depth of the synchronisation CRC
  BOOL sst_bKeepingUp;                        // the last main loop kept up with real time
  FLOAT sst_tmLastRealTick;                   // real-time tick at the end of the last main loop
  CListHead sst_lhRememberedLevels;           // levels kept for a return
  BOOL sst_bPredicting;                       // predicted ticks are running
  BOOL sst_bPause;                            // paused, as the game stream last said
  BOOL sst_bWantPause;                        // the pause state this machine asks for
  BOOL sst_bGameFinished;                     // the game is finished
  BOOL sst_bWaitingForServer;                 // waiting for the server after a level change
  CTString sst_strDisconnected;               // why the server dropped us; empty while connected
  INDEX sst_ctMaxPlayers;                     // players the session waits for
  BOOL sst_bWaitAllPlayers;                   // it waits until they are in
  FLOAT sst_fRealTimeFactor;                  // game speed of the session
  CSessionSocketParams sst_sspParams;         // this client's connection limits
  BOOL sst_bMistimingTold;                    // a mistimed tick was told in this session

  CSessionState(void);                        // 16 empty slots, the start seed, nothing processed
  ~CSessionState(void);                       // the remembered levels freed
  ULONG Rnd(void);                            // next synchronised random number
  void ResetRND(void);                        // back to the start seed
  INDEX GetPlayersCount(void);                // active player slots

  // the game stream and the server's other messages
  void SessionStateLoop(void);                // this frame's messages from the server
  void ProcessGameStream(void);               // every block that is ready, in sequence
  void ProcessGameStreamBlock(CNetworkMessage &nmMessage); // one block
  void PrintChatMessage(ULONG ulSenderMask, const CTString &strSender, const CTString &strMessage); // one chat line
  BOOL IsDisconnected(void);                  // a disconnection reason is set

  // the game tick
  void ProcessGameTick(CNetworkMessage &nmMessage, FLOAT tmCurrentTick); // one tick from an all-actions block
  void HandleTimers(FLOAT tmCurrentTick);     // ETimer to every due timer of the game world, delivered
  void HandleMovers(void);                    // every mover of the game world moved one tick
  void MakeSynchronisationCheck(void);        // the CRC of this tick to the server, when one is due
  void ChecksumForSync(ULONG &ulCRC, INDEX iExtensiveSyncCheck); // the synchronised state into a CRC
  void SendLevelChangeNotification(CEntityEvent &ee); // to every entity that takes level changes
  void WarmUpWorld(void);                     // the first 20 ticks of a fresh world, without players

  // starting, stopping, saving
  void Start_t(INDEX ctLocalPlayers);         // registers with the server; -1 when serving or loading
  void Start_AtServer_t(void);                // registers with this machine's own server
  void Start_AtClient_t(INDEX ctLocalPlayers); // joins a remote server in its four exchanges
  // One reliable stream of that type (or of the other type, when one is given); returns the type.
  INDEX WaitStream_t(CTMemoryStream &strmMessage, const CTString &strName, INDEX iMsgType, INDEX iOtherType = -1);
  void Stop(void);                            // leaves the session: tells the server, fresh slots
  void ForgetOldLevels(void);                 // frees the remembered levels
  void Write_t(CTStream *pstr);               // "SESV": the session's values, world and state
  void Read_t(CTStream *pstr);                // the same, or a record without "SESV" (version 1)
  void WriteWorldAndState_t(CTStream *pstr);  // world file, world state, timers, movers, 16 targets
  void ReadWorldAndState_t(CTStream *pstr);   // the same: the world loaded and its order restored
  void RememberCurrentLevel(const CTString &strFileName); // keeps the level in memory under the name
  RememberedLevel *FindRememberedLevel(const CTString &strFileName); // first of that name, any case
  void RestoreOldLevel(const CTString &strFileName); // back to a remembered level, which is forgotten
  void DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck); // the synchronised state as text
  void DumpSyncToFile_t(CTStream &strm, INDEX iExtensiveSyncCheck); // the CRC lines, then the dump

  // prediction and render interpolation
  void ProcessPrediction(void);               // predicted ticks ahead of the last processed one
  void ProcessPredictedGameTick(INDEX iStep, FLOAT fFactor, FLOAT tmCurrentTick); // one of them, predictors only
  void FlushProcessedPredictions(void);       // actions the processed ticks have used
  INDEX GetPredictionStepsCount(void);        // most actions buffered for prediction in any slot
  void SetLerpFactor(CTimerValue tvNow);      // the timer's lerp factors for rendering

  // prediction
  void RememberPlayerPredictorPositions(void); // where each active player's predictor, or entity, is
  FLOAT3D &GetPlayerPredictorPosition(INDEX iPlayer); // the remembered position of a player slot
  BOOL CheckEventPrediction(CEntity *pen, ULONG ulTypeID, ULONG ulEventID); // TRUE: done at this tick already
};

// TRUE while the session state waits for a stream from the server, for the host to show.
ENGINE_API extern BOOL _bRunNetUpdates;
