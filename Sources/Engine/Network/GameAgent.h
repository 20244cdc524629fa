#pragma once
// The master-server agent. On a server it announces the game to a master server and answers
// the status queries of masters and server browsers on the query port (the game port plus one);
// on a machine looking for games it fills the network library's list of found sessions from a
// master's list or from this machine's own addresses. Two protocols: the legacy one of
// backslash-separated keys and values (master on UDP 27900, lists over TCP 28900), and the
// GameAgent one of command bytes and ';'-separated replies (master on UDP 9005).
//
// Everything runs on the host's thread except the two probe threads of a legacy enumeration.
// They share with it the found-session list, its status text and flag, the pending queries and
// the agent's flags, all guarded by GameAgent_Lock(); only the host's thread closes the
// agent's socket.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Templates/DynamicStackArray.h>

#include <mutex>

struct sockaddr_in;

// A status query that waits for its answer.
class ENGINE_API CServerRequest {
public:
  ULONG sr_ulAddress;                    // the queried server, network byte order
  UWORD sr_uwPort;                       // the UDP port the query went to, network byte order
  SQUAD sr_llRequestTime;                // when it was sent, in milliseconds

  CServerRequest(void);                  // all fields 0
  ~CServerRequest(void);
  void Clear(void);                      // all fields 0
};

// the server side
ENGINE_API void GameAgent_ServerInit(void);          // a server starts: bind the query port, announce it
ENGINE_API void GameAgent_ServerStateChanged(void);  // a player joined: announce the change
ENGINE_API void GameAgent_ServerEnd(void);           // the server stops: say goodbye, close the socket
ENGINE_API void GameAgent_ServerUpdate(void);        // once a main loop: the waiting queries, the heartbeat

// the server lists
ENGINE_API void GameAgent_EnumTrigger(BOOL bInternet); // starts an enumeration
ENGINE_API void GameAgent_EnumUpdate(void);          // once a frame without a game: threads or one datagram
ENGINE_API void GameAgent_EnumCancel(void);          // drops pending queries and the agent's socket
ENGINE_API std::mutex &GameAgent_Lock(void);         // guards the found sessions and the search state

// the steps the sockets feed, on their own for the tests and the fuzz target
ENGINE_API BOOL GameAgent_HandleQuery(const UBYTE *pubData, INDEX ctBytes); // one datagram from _sinFrom; FALSE: not a query
ENGINE_API void GameAgent_HandleEnumPacket(const UBYTE *pubData, INDEX ctBytes); // one GameAgent list datagram from _sinFrom
ENGINE_API BOOL GameAgent_HandleProbeAnswer(const UBYTE *pubData, INDEX ctBytes, const sockaddr_in &sinFrom,
                                            SQUAD llNow, BOOL bLocal); // one legacy answer; FALSE ends the walk

// parts of the agent nothing in the engine calls on its own
ENGINE_API void _initializeWinsock(void);            // the agent's socket and the master's address
ENGINE_API void _uninitWinsock(void);                // closes the agent's socket
ENGINE_API void _sendHeartbeat(INDEX iChallenge);    // one heartbeat to the master
ENGINE_API CTString _getGameModeName(INDEX iGameMode); // the host's name of a game mode, or ""
ENGINE_API INDEX _sendPacketTo(const char *strData, sockaddr_in *psin); // the text, no terminator
ENGINE_API INDEX _sendPacket(const char *strData);   // the same, to the master
ENGINE_API INDEX _sendPacketB(const char *strData);  // socket set-up first, then to the master
ENGINE_API INDEX _recvPacket(void);                  // one datagram into _szBuffer, its sender into _sinFrom
ENGINE_API void *_getSP(void);                       // the session properties block
ENGINE_API ULONG resolv(char *strHost);              // dotted address or first looked-up address; 0
ENGINE_API void DateTime(char *strBuffer);           // local time "%Y-%m-%d %H:%M:%S" and a zero
ENGINE_API INDEX timeout(INDEX hSocket, INDEX iSeconds); // 0 when readable in time, else -1
ENGINE_API void *_MS_Thread(void *pvEnumeration);    // probes the downloaded list
ENGINE_API void *_LocalNet_Thread(void *pvEnumeration); // probes the local probe list
ENGINE_API char *gsseckey(const UBYTE *pubChallenge, const UBYTE *pubKey, INDEX iEncType); // 8 Base64 characters
ENGINE_API UBYTE gsvalfunc(UBYTE ubValue);           // a 6-bit value's Base64 character; 0 above 63

// module state
ENGINE_API extern INDEX _socket;                     // the agent's UDP socket; -1 while closed
ENGINE_API extern sockaddr_in *_sin;                 // the master's address, once set up
ENGINE_API extern sockaddr_in *_sinLocal;            // the query port a server binds
ENGINE_API extern sockaddr_in _sinFrom;              // sender of the last datagram
ENGINE_API extern char *_szBuffer;                   // 2048 bytes of datagram and a terminator
ENGINE_API extern BOOL _bServer;                     // a server: the set-up binds the query port
ENGINE_API extern BOOL _bInitialized;                // announcing, or an enumeration runs
ENGINE_API extern FLOAT _tmLastHeartbeat;            // real-time tick of the last heartbeat
ENGINE_API extern char _datetime[128];               // the time stamp of the latest log line
ENGINE_API extern CDynamicStackArray<CServerRequest> ga_asrRequests; // pending status queries
ENGINE_API extern UBYTE *_szIPPortBuffer;            // the downloaded master list, or NULL
ENGINE_API extern INDEX _iIPPortBufferLen;           //   its bytes not yet probed
ENGINE_API extern UBYTE *_szIPPortBufferLocal;       // the local probe list, or NULL
ENGINE_API extern INDEX _iIPPortBufferLocalLen;      //   its bytes not yet probed
ENGINE_API extern BOOL _bActivated;                  // the downloaded list waits for its thread
ENGINE_API extern BOOL _bActivatedLocal;             // the local list waits for its thread
ENGINE_API extern BOOL _bProbeFinished;              // a probe thread ended: the host closes _socket
// How long a master list download waits for more data before it ends with what came: a second.
// Tests that stream a long list from a thread of their own lengthen it, so that a loaded machine
// that leaves the sending thread unscheduled for a moment does not cut the list short.
ENGINE_API extern INDEX ga_iListIdleMs;

// Where the agent's datagrams go out; tests and the fuzz target record them instead.
typedef INDEX (*GameAgentSendFunction)(INDEX hSocket, const void *pvData, INDEX ctBytes, const sockaddr_in *psin);
ENGINE_API extern GameAgentSendFunction ga_pfnSend;
// This machine's addresses for the local probe list, network byte order; the count, 0 when
// the host name cannot be read or looked up. Tests point it at loopback addresses.
typedef INDEX (*GameAgentLocalHostFunction)(ULONG *aulAddresses, INDEX ctMax);
ENGINE_API extern GameAgentLocalHostFunction ga_pfnLocalAddresses;

// Limits against whoever sends the agent datagrams.
#define GA_MAXPENDING     1000           // pending status queries; the oldest gives way to a new one
#define GA_MAXLISTSIZE    (1024 * 1024)  // bytes of a downloaded master list
#define GA_MAXLOCALHOSTS  8              // addresses in the local probe list
