#pragma once
// The network library: the game session of this machine. Until the session layer exists it
// holds only what the rest of the engine reads of it.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/World/World.h>

class CSessionState;
class CTStream;

class ENGINE_API CNetworkLibrary {
public:
  INDEX nl_bServing;              // this machine runs the game server
  CSessionState *nl_psesState;    // this machine's session state
  CWorld nl_wldGame;              // the world of the game session
  INDEX nl_iGameVersion;          // movement version: 10 in a live game

  CNetworkLibrary(void);          // no session: no file, socket or shell access
  ~CNetworkLibrary(void);
  void Init(const CTString &strGameID);  // declares the network and input settings

  BOOL IsPredicting(void);                // predicted ticks are running
  BOOL IsPlayerLocal(CEntity *pen);       // a player of this machine controls the entity
  static void WriteVersion_t(CTStream &strm);  // "BUIV" and this build's version
  static void CheckVersion_t(CTStream &strm, BOOL bAllowOlder, BOOL &bNeedsReSave); // newer throws; older maybe
};

ENGINE_API extern CNetworkLibrary *_pNetwork;  // the one network library of the engine
ENGINE_API extern BOOL _bMultiPlayer;          // the session has more than one player

ENGINE_API extern INDEX net_bReportCRC;        // print every file that joins a CRC gathering
ENGINE_API extern FLOAT net_fSendRetryWait;    // seconds between retries of a reliable packet
ENGINE_API extern INDEX net_iMaxSendRetries;   // resends of a reliable packet before the peer is given up
ENGINE_API extern INDEX net_bReportPackets;    // print every packet sent, received, resent and acknowledged
ENGINE_API extern INDEX net_iPort;             // the game's UDP port
ENGINE_API extern CTString net_strGameID;      // the game id the message dispatcher answers to
ENGINE_API extern INDEX wed_bUseGenericTextureReplacement; // editors replace missing textures generically
ENGINE_API extern INDEX gam_iPrecachePolicy;   // 0, 1: classes only; 2: all components; 3: their errors stop a load
ENGINE_API extern FLOAT phy_fCollisionCacheAround; // a mover's estimate box grows by this times its size
ENGINE_API extern FLOAT phy_fCollisionCacheAhead;  // and stretches this many ticks along its speed
ENGINE_API extern FLOAT cli_fPredictionFilter;  // per-tick decay of a predicted position's error
ENGINE_API extern INDEX cli_bPredictLocalPlayers;  // this machine's players get predictors
ENGINE_API extern INDEX cli_bPredictRemotePlayers; // the other players too
ENGINE_API extern FLOAT cli_fPredictEntitiesRange; // predictable entities this near a local player
ENGINE_API extern INDEX cli_bReportPredicted;      // print what gets predictors
ENGINE_API extern INDEX dbg_bBreak;            // the next pre-move breaks into the debugger
ENGINE_API extern BOOL _bPredictionActive;     // predictions run in this frame

ENGINE_API void FreeUnusedStock(void);         // frees what no one uses from the resource stocks
ENGINE_API void CacheShadows(void);            // caches the shadow maps of the shell's world
