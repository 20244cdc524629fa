#pragma once
// The settings of the network and game session, declared to the shell by
// CNetworkLibrary::Init. Each is a plain global whose load-time value is its default; the
// demo clock, the speeds and the simulated links keep theirs in the objects they steer.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

// Values of gam_iPrecachePolicy.
#define PRECACHE_NONE     0
#define PRECACHE_SMART    1
#define PRECACHE_ALL      2
#define PRECACHE_PARANOIA 3

// Debugging and demos.
ENGINE_API extern INDEX dbg_bBreak;               // the next pre-move breaks into the debugger
ENGINE_API extern INDEX dem_iRecordedNumber;      // number of the next automatic demo file

// The tick's and the chat's script hooks.
ENGINE_API extern FLOAT net_tmLatency;            // last measured latency of a local action, seconds
ENGINE_API extern FLOAT cmd_tmTick;               // time of the tick whose cmd_cmdOnTick runs
ENGINE_API extern CTString cmd_cmdOnTick;         // shell text run at the end of every tick
ENGINE_API extern CTString cmd_strChatSender;     // sender of the chat line being handled
ENGINE_API extern CTString cmd_strChatMessage;    // text of the chat line being handled
ENGINE_API extern CTString cmd_cmdOnChat;         // shell text run for each chat line
ENGINE_API extern INDEX net_ctChatMessages;       // chat lines received

// Synchronisation checks.
ENGINE_API extern INDEX ser_bReportSyncOK;
ENGINE_API extern INDEX ser_bReportSyncBad;
ENGINE_API extern INDEX ser_bReportSyncLate;
ENGINE_API extern INDEX ser_bReportSyncEarly;
ENGINE_API extern INDEX ser_bPauseOnSyncBad;      // a bad check pauses the game
ENGINE_API extern INDEX ser_iKickOnSyncBad;       // bad checks before a client is kicked
ENGINE_API extern INDEX ser_bKickOnSyncLate;      // a late check kicks the client
ENGINE_API extern FLOAT ser_tmSyncCheckFrequency; // seconds of game time between checks
ENGINE_API extern INDEX ser_iSyncCheckBuffer;     // checks the server keeps
ENGINE_API extern INDEX cli_bLerpActions;         // predicted actions lerp between the last two
ENGINE_API extern INDEX cli_bReportPredicted;     // report predicted entities
ENGINE_API extern INDEX net_iExactTimer;          // lock mode of the timer pass
ENGINE_API extern INDEX net_bDumpConnectionInfo;  // write the default state and connection data

// Connections and admission.
ENGINE_API extern INDEX net_iPort;                // the game's UDP port
ENGINE_API extern CTString net_strLocalHost;      // local host name or address to bind
ENGINE_API extern CTString net_strVIPPassword;
ENGINE_API extern CTString net_strObserverPassword;
ENGINE_API extern INDEX net_iVIPReserve;          // client slots kept for VIP players
ENGINE_API extern INDEX net_iMaxObservers;
ENGINE_API extern INDEX net_iMaxClients;          // 0: as many as the session allows
ENGINE_API extern CTString net_strConnectPassword;
ENGINE_API extern CTString net_strAdminPassword;  // remote administration; empty refuses it
ENGINE_API extern FLOAT net_tmConnectionTimeout;  // seconds to wait for the server while joining
ENGINE_API extern FLOAT net_tmProblemsTimeout;    // silence after which the link counts as unstable
ENGINE_API extern FLOAT net_tmDisconnectTimeout;  // silence after which a peer is dropped
ENGINE_API extern INDEX net_bReportCRC;           // print every file that joins a CRC gathering
ENGINE_API extern INDEX ser_iRememberBehind;      // game-stream blocks the server keeps
ENGINE_API extern INDEX cli_bEmulateDesync;       // the next tick spoils every player's health
ENGINE_API extern INDEX cli_bDumpSync;            // write a sync dump on a bad check
ENGINE_API extern INDEX ser_iExtensiveSyncCheck;  // depth of the synchronisation CRC
ENGINE_API extern INDEX net_bLookupHostNames;     // addresses print as host names

// Transport.
ENGINE_API extern INDEX net_iCompression;         // 1 LZRW1, 2 zlib, else messages go unpacked
ENGINE_API extern INDEX net_bReportPackets;       // print every packet sent, received, resent and acknowledged
ENGINE_API extern INDEX net_iMaxSendRetries;      // resends of a reliable packet before the peer is given up
ENGINE_API extern FLOAT net_fSendRetryWait;       // seconds between retries of a reliable packet
ENGINE_API extern INDEX net_bReportTraffic;       // print every message sent and received
ENGINE_API extern INDEX net_bReportICMPErrors;
ENGINE_API extern INDEX net_bReportMiscErrors;
ENGINE_API extern INDEX net_bLerping;             // rendering interpolates between ticks

// The server.
ENGINE_API extern INDEX ser_bClientsMayPause;
ENGINE_API extern FLOAT ser_tmKeepAlive;          // seconds between keep-alive messages
ENGINE_API extern FLOAT ser_tmPingUpdate;         // seconds between latency reports
ENGINE_API extern INDEX ser_bWaitFirstPlayer;     // the game waits for the first player
ENGINE_API extern INDEX ser_iMaxAllowedBPS;       // bytes per second sent to any one client
ENGINE_API extern CTString ser_strIPMask;         // address masks, one a line
ENGINE_API extern CTString ser_strNameMask;       // player name masks, one a line
ENGINE_API extern INDEX ser_bInverseBanning;      // the masks admit instead of ban
ENGINE_API extern CTString ser_strMOTD;           // text for joining clients

// The client: prediction and the connection's limits.
ENGINE_API extern INDEX cli_bPrediction;
ENGINE_API extern INDEX cli_iMaxPredictionSteps;
ENGINE_API extern INDEX cli_bPredictIfServer;
ENGINE_API extern INDEX cli_bPredictLocalPlayers;
ENGINE_API extern INDEX cli_bPredictRemotePlayers;
ENGINE_API extern FLOAT cli_fPredictEntitiesRange;
ENGINE_API extern FLOAT cli_fPredictionFilter;    // per-tick decay of a predicted position's error
ENGINE_API extern INDEX cli_iSendBehind;          // earlier actions resent with each action
ENGINE_API extern INDEX cli_iPredictionFlushing;  // 2, 3: each applied action drops one prediction
ENGINE_API extern INDEX cli_iBufferActions;       // actions the server may hold back for this client
ENGINE_API extern INDEX cli_iMaxBPS;              // bytes per second the server may send us
ENGINE_API extern INDEX cli_iMinBPS;              // bytes per second filled with resent blocks
ENGINE_API extern FLOAT net_fDropPackets;         // share of packets the transport drops on purpose
ENGINE_API extern INDEX net_iGraphBuffer;         // entries of the net graph, 20..1000

// Settings of other subsystems that have no declaration step of their own.
ENGINE_API extern INDEX gam_iPrecachePolicy;      // PRECACHE_ value
ENGINE_API extern FLOAT phy_fCollisionCacheAhead; // a mover's estimate box stretches this many ticks along its speed
ENGINE_API extern FLOAT phy_fCollisionCacheAround; // and grows by this times its size
ENGINE_API extern CTString ga_strServer;          // master server
ENGINE_API extern CTString ga_strMSLegacy;        // legacy master server
ENGINE_API extern INDEX ga_bMSLegacy;             // speak the legacy master-server protocol
