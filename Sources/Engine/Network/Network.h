#pragma once
// The network library: the game session of this machine. Until the session layer exists it
// holds only what the rest of the engine reads of it.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/World/World.h>
#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/PlayerSource.h>
#include <Engine/Templates/StaticArray.h>

class CServer;
class CSessionState;
class CTStream;

class ENGINE_API CNetworkLibrary : public CMessageDispatcher {
public:
  INDEX nl_bServing;              // this machine runs the game server
  CServer *nl_psrvServer;         // the server, used while this machine serves
  CSessionState *nl_psesState;    // this machine's session state
  CStaticArray<CPlayerSource> nl_aplsLocal; // the players of this machine, always 4
  INDEX nl_iGameVersion;          // movement version: 10 in a live game
  INDEX nl_iPendingLevelFlags;    // user flags of a requested level change, for its events
  CWorld nl_wldGame;              // the world of the game session
  FLOAT nl_tmDemoClock;           // demo clock in seconds; set when a demo starts
  FLOAT nl_fDemoSpeed;            // demo playback speed
  FLOAT nl_fGameSpeed;            // factor on the session's game speed
  FLOAT nl_fDemoSyncRate;         // demo clock mode
  CStaticArray<NetGraphEntry> nl_angeGraph; // the net graph, newest first

  CNetworkLibrary(void);          // no session: no file, socket or shell access
  ~CNetworkLibrary(void);
  void Init(const CTString &strGameID);  // the dispatcher's game id, then every network setting
  void AddNetGraphValue(NetGraphEntryType nget, FLOAT fLatency); // pushes one net graph entry

  BOOL IsPredicting(void);                // predicted ticks are running
  BOOL IsPlayerLocal(CEntity *pen);       // a player of this machine controls the entity
  static void WriteVersion_t(CTStream &strm);  // "BUIV" and this build's version
  static void CheckVersion_t(CTStream &strm, BOOL bAllowOlder, BOOL &bNeedsReSave); // newer throws; older maybe
};

ENGINE_API extern CNetworkLibrary *_pNetwork;  // the one network library of the engine
ENGINE_API extern BOOL _bTempNetwork;          // a temporary library builds a default state
ENGINE_API extern BOOL _bMultiPlayer;          // the session has more than one player
ENGINE_API extern BOOL _bPredictionActive;     // predictions run in this frame
ENGINE_API extern INDEX _lphCurrent;           // level-change phase: 0 none, 1 asked, 2 pre-events sent, 3 changed
ENGINE_API extern BOOL _bStartDemoRecordingNextTime; // the next main loop starts recording a demo
ENGINE_API extern BOOL _bStopDemoRecordingNextTime;  // the next main loop stops recording

ENGINE_API void FreeUnusedStock(void);         // frees what no one uses from the resource stocks
