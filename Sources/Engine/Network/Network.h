#pragma once
// The network library: the owner of every game session of this machine, through which the
// host drives it. Once a frame the host calls MainLoop while a game runs (GameInactive while
// none does); the engine's timer runs TimerLoop through the library's timer handler.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Synchronization.h>
#include <Engine/Base/Timer.h>
#include <Engine/Templates/StaticArray.h>
#include <Engine/Network/MessageDispatcher.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/NetworkProfile.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/PlayerSource.h>
#include <Engine/World/World.h>

class CServer;
class CSessionState;
class CNetworkMessage;
class CNetworkSession;
class CPlayerCharacter;

// Runs the network's timer pass at every pass of the engine's timer.
class ENGINE_API CNetworkTimerHandler : public CTimerHandler {
public:
  void HandleTimer(void) override;        // TimerLoop of _pNetwork, unless a temporary library exists
};

class ENGINE_API CNetworkLibrary : public CMessageDispatcher {
public:
  BOOL nl_bServing;                       // this machine runs the game server
  CServer *nl_psrvServer;                 // the server, used while serving
  CTCriticalSection nl_csLock;            // the network lock
  CSessionState *nl_psesState;            // this machine's session state
  CStaticArray<CPlayerSource> nl_aplsLocal; // the 4 local player sources
  CTString nl_strSessionTitle;            // session name; "Demo: " and the file while one plays
  CTString nl_strJoinAddress;             // the server this machine joins
  INDEX nl_iGameVersion;                  // movement version: 10 in a live game
  CTFileName nl_fnmLevel;                 // world file of the current level
  UBYTE *nl_pubStateImage;                // the default state, or NULL
  SLONG nl_slStateImageSize;              //   its size
  UBYTE nl_aubStateImageProperties[2048]; // the session properties it was made with
  UBYTE *nl_pubFileList;                  // the gathered file list, or NULL
  SLONG nl_slFileListSize;                //   its size
  ULONG nl_ulFilesCRC;                    // CRC over the gathered files
  BOOL nl_bPausedLocally;                 // paused on this machine only
  BOOL nl_bRecording;                     // a demo is being recorded
  CTFileStream nl_strmRecording;          //   into this file
  BOOL nl_bPlaying;                       // a demo is being played
  BOOL nl_bPlaybackDone;                  //   and has reached its end
  BOOL nl_bPlaybackBroken;                //   which was an error in the file, not its end
  CTFileStream nl_strmPlayback;           //   from this file
  CTimerValue nl_tvLastLoop;              // when the last main loop ran; -1 before the first
  CNetworkTimerHandler nl_nthHandler;     // the library's timer handler
  INDEX nl_ctPendingPasses;               // timer passes owed; -1: no session runs
  CTFileName nl_fnmPendingLevel;          // world file of a requested level change
  BOOL nl_bRememberLevel;                 // the change keeps the current level for a return
  INDEX nl_iPendingLevelFlags;            // user flags of the requested change
  CListHead nl_lhFoundSessions;           // sessions found by enumeration
  CTString nl_strSearchStatus;            // status text of the enumeration
  BOOL nl_bSearchUpdated;                 // the found sessions changed
  CTString nl_strServerMod;               // mod of a server that refused to be joined
  UBYTE nl_aubSessionProperties[2048];    // the session properties, defined by the game
  CWorld nl_wldGame;                      // the world of the game session
  FLOAT nl_tmDemoClock;                   // demo clock in seconds
  FLOAT nl_fDemoSpeed;                    // demo playback speed
  FLOAT nl_fGameSpeed;                    // game speed factor
  FLOAT nl_fDemoSyncRate;                 // 0 real time, -1 still, else passes per demo second
  CStaticArray<NetGraphEntry> nl_angeGraph; // the net graph, newest first

  CNetworkLibrary(void);                  // no session: no file, socket or shell access
  ~CNetworkLibrary(void);
  void Init(const CTString &strGameID);   // the dispatcher's game id, then every network setting
  void AddNetGraphValue(NetGraphEntryType nget, FLOAT fLatency); // pushes one net graph entry

  // starting, joining and stopping games
  void StartPeerToPeer_t(const CTString &strSessionName, const CTFileName &fnmWorld, ULONG ulSpawnFlags,
                         INDEX ctMaxPlayers, BOOL bWaitAllPlayers, void *pvSessionProperties); // a session served here
  void EnumSessions(INDEX bInternet);     // forgets the found sessions and looks for new ones
  void JoinSession_t(const CNetworkSession &nsSession, INDEX ctLocalPlayers); // joins a found session
  CPlayerSource *AddPlayer_t(CPlayerCharacter &pcCharacter); // the first free local source, started
  void StopGame(void);                    // ends whatever runs
  void MakeDefaultState(const CTFileName &fnmWorld, ULONG ulSpawnFlags, void *pvSessionProperties); // the default state image
  static void InitCRCGather(void);        // files loaded from now on are listed for the CRC check
  void FinishCRCGather(void);             // the file list image and its CRC

  // the host's frame and the engine's timer
  void MainLoop(void);                    // one frame of a running game
  void GameInactive(void);                // one frame while no game runs
  void TimerLoop(void);                   // sends the local actions and serves
  void AddTimerHandler(void);             // TimerLoop runs from the engine's timer
  void RemoveTimerHandler(void);          // and no longer does
  void SendActionsToServer(void);         // one action message of the 4 local sources
  void SendChat(ULONG ulFrom, ULONG ulTo, const CTString &strMessage); // a chat line to the server

  // saved games, demos and level changes
  void Save_t(const CTFileName &fnmGame); // the served game into a file, replaced whole or not at all
  void Load_t(const CTFileName &fnmGame); // a server session from a saved game
  void DebugSave(void);                   // "Save\\Debug.sav"; a failure is fatal
  void StartDemoRec_t(const CTFileName &fnDemo); // records the processed game stream
  void StopDemoRec(void);                 // ends the recording; nothing when none runs
  void StartDemoPlay_t(const CTFileName &fnDemo); // plays a demo as the running game
  void ChangeLevel(const CTFileName &fnmNextLevel, BOOL bRemember, INDEX iUserData); // asks for a level change
  void ChangeLevel_internal(void);        // carries out the requested level change

  // queries
  static BOOL IsNetworkEnabled(void);     // a network provider is prepared
  BOOL IsPlayingDemo(void);
  BOOL IsRecordingDemo(void);
  BOOL IsDemoPlayFinished(void);          // playing, and the end was reached
  void TogglePause(void);                 // ask for the other pause state
  BOOL IsPaused(void);                    // paused by the game stream
  void SetLocalPause(BOOL bPauseLocally);
  BOOL GetLocalPause(void);
  BOOL IsConnectionStable(void);          // the server was heard lately
  BOOL IsDisconnected(void);              // the session was left
  const CTString &WhyDisconnected(void);  // and why
  void GetHostName(CTString &strName, CTString &strAddress);
  void SetGameFinished(void);
  BOOL IsGameFinished(void);
  void SetRealTimeFactor(FLOAT fSpeed);
  FLOAT GetRealTimeFactor(void);
  BOOL IsWaitingForPlayers(void);         // fewer players than the session waits for
  BOOL IsWaitingForServer(void);          // a client waits after a level change
  BOOL IsPredicting(void);                // predicted ticks are running
  FLOAT GetGameTime(void);                // time of the last processed tick
  void *GetSessionProperties(void);       // the 2048-byte session properties

  // entities and players
  CEntity *GetLocalPlayerEntity(CPlayerSource *ppls); // the entity a source plays, or NULL
  CPlayerSource *GetPlayerSource(CEntity *pen);       // the source that plays an entity, or NULL
  BOOL IsPlayerLocal(CEntity *pen);                   // a player of this machine controls the entity
  CEntity *GetPlayerEntityByName(const CTString &strName); // an active player by character name
  INDEX GetNumberOfEntitiesWithName(const CTString &strName); // live entities of that name
  CEntity *GetEntityWithName(const CTString &strName, INDEX iEntityWithThatName); // the n-th, else the last

  static void WriteVersion_t(CTStream &strm);  // "BUIV" and this build's version
  static void CheckVersion_t(CTStream &strm, BOOL bAllowOlder, BOOL &bNeedsReSave); // newer throws; older maybe

  // Remote administration: the password travels in clear, so it belongs on trusted networks.
  void HandleRemoteConsole(CNetworkMessage &nmRequest, ULONG ulFrom, UWORD uwPort); // a type-47 datagram
};

ENGINE_API extern CNetworkLibrary *_pNetwork;  // the one network library of the engine
ENGINE_API extern BOOL _bTempNetwork;          // a temporary library builds a default state
ENGINE_API extern BOOL _bMultiPlayer;          // the session has more than one player
ENGINE_API extern INDEX _lphCurrent;           // level change: 0 none, 1 asked, 2 events sent, 3 changed
ENGINE_API extern BOOL _bPredictionActive;     // predictions run in this frame
ENGINE_API extern BOOL _bPlayDemoActive;       // a demo plays as the running game

ENGINE_API extern BOOL _bStartDemoRecordingNextTime; // the next main loop starts recording a demo
ENGINE_API extern BOOL _bStopDemoRecordingNextTime;  // the next main loop stops recording

CTString RunAdminCommand(const CTString &strCommand); // runs it in the shell; its console output
ENGINE_API void NET_MakeDefaultState_t(const CTFileName &fnmWorld, ULONG ulSpawnFlags, void *pvSessionProperties,
                                       CTStream &strmState); // the state of a freshly loaded world, by a temporary library
ENGINE_API void FreeUnusedStock(void);         // frees what no one uses from the resource stocks
