#pragma once
// The authority of a game session. It exists on every machine but runs only on the one that
// started the session: each tick it collects the actions the clients sent, makes one
// all-actions block of the game stream and sends every client the blocks it has not
// acknowledged, within that client's rate. The serving machine's own session is its client in
// slot 0 and gets the same stream. The session's state is never changed here: every change
// becomes a game-stream block that each machine processes in sequence order.
//
// Server.cpp: the server's life, the game stream and the synchronisation checks.
// ServerConnections.cpp: clients arriving (admission, the session's state) and leaving.
// ServerMessages.cpp: what a client's messages ask for.
// ServerDefences.cpp: what remote clients may cost: who takes whose place and slot, requests that
// wait for one, registrations that wait their turn, pauses, chat, the rates of costly requests and
// join answers, and the lines the log takes about them (ServerDefences.h lists every bound).
//
// Remote administration sends its password in clear and carries out any shell command: it
// belongs on trusted networks only, and is off while net_strAdminPassword is empty.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/LineRate.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Templates/StaticArray.h>

// Unpacked game-stream collections stay below this, so that the packed message fits its 2048
// bytes: a block longer than the rest of an empty collection could never be sent.
static const SLONG SERVER_MAX_COLLECTION_SIZE = 2016;
// What the server sends unreliably fits one packet: the pieces of a longer message would each
// reach the client as a message of its own. Packing grows a collection of that size by at most
// this many bytes, whichever the compressor.
static const SLONG SERVER_MAX_PACKING_GROWTH = 16;

// Requests whose answers cost the server much (a copy of the session, the file list, the
// connection reply): each has at most one answer in flight and a small rate. Resends of the game
// stream go unreliably, so none is ever in flight, and have a rate of their own.
enum CostlyRequest { CR_STATEDELTA, CR_FILELIST, CR_CONNECT, CR_RESEND, CR_COUNT };

// The server's record of one client slot.
class ENGINE_API CSessionSocket {
public:
  BOOL sso_bInUse;                   // a client is connected in this slot
  BOOL sso_bStreamOn;                // the client passed the file check and gets the game stream
  CTimerValue sso_tvLastHeard;       // when the client's last message was handled
  FLOAT sso_tmNewestSync;            // highest tick of the client's checks placed; -1 none
  INDEX sso_iLeaveState;             // 0 connected, 1 ordered to disconnect, 2 dropped now
  INDEX sso_iSentUpTo;               // highest sequence sent; -1 none
  INDEX sso_ctSyncFailures;          // bad synchronisation checks in a row
  CTimerValue sso_tvLastStreamSent;  // when the last stream or keep-alive message went out
  CTimerValue sso_tvLastLatencies;   // when the last ping list went out
  CNetworkStream sso_nsPending;      // blocks made for the client and not acknowledged
  CSessionSocketParams sso_sspLimits; // the client's limits
  INDEX sso_ctWantedPlayers;         // players announced when connecting; 0 observer, -1 slot 0
  BOOL sso_bVIPClient;               // connected with the VIP password
  CTimerValue sso_tvQuietSince;      // admitted or last heard, for the silence time-out; 0 not seen yet
  ULONG sso_aulAnswerTail[CR_COUNT]; // last packet of each costly answer in flight; 0 none
  INDEX sso_actRequests[CR_COUNT];   // costly requests of each kind in the current second
  CTimerValue sso_tvRequestsSince;   // start of that second
  INDEX sso_iLevelOffered;           // the session's level count the last connection reply named; -1 none
  BOOL sso_bReplyDue;                // the connection reply waits for its address's share of answers
  BOOL sso_bStateDue;                // the state asked for waits: a level change, or its address's share
  BOOL sso_bListDue;                 // the file list asked for waits for its address's share
  ULONG sso_ulListCRC;               // CRC of the file list the client was sent last
  SenderLines sso_slMalformed;       // the client's malformed messages, told once a second
  SenderLines sso_slChatDropped;     // words to the client about its chat lines dropped
  BOOL sso_bRefused;                 // its connection was refused: the slot goes once it has the refusal
  BOOL sso_bWasAdmitted;             // this connection was admitted once: lines about it are of admitted ones
  CTimerValue sso_tvAdmitted;        // when it was admitted, for the time a join may hold its place
  BOOL sso_bPlayerWaiting;           // a registration waits for its address to have a new player left
  CPlayerCharacter sso_pcWaiting;    // the character it would add
  INDEX sso_iStateAskedFor;          // the level count of the connection reply it asked for the state after; -1 none
  BOOL sso_bListAsked;               // it asked for the file list
  INDEX sso_iWaitingTurn;            // the order its waiting registration came in, among the server's
  FLOAT sso_fResendBytes;            // bytes of resends it may be sent now: the server's cap for it, less its stream
  CTimerValue sso_tvResendBytes;     // when they were refilled last; 0 not yet

  CSessionSocket(void);              // free, last heard -1, limits 2, 4000, 1000
  ~CSessionSocket(void);             // the stream goes with it
  void Clear(void);                  // as new, last heard 0, newest sync -1
  void Activate(void);               // in use, fresh limits; stream and wanted players stay
  void Deactivate(void);             // free, stream emptied, fresh limits
  BOOL IsActive(void);               // in use
  void ReadLimits(CNetworkMessage &nm); // the client's limits from a message, clamped
  void ClampLimits(void);              // the limits kept in the range the clients' own settings are kept in
};

class ENGINE_API CServer {
public:
  BOOL srv_bRunning;                              // between Start_t and Stop
  CStaticArray<CSessionSocket> srv_aSockets;      // one per client slot; 0 is this machine's
  CStaticArray<CPlayerBuffer> srv_aPlayerBuffers; // the 16 player slots
  CStaticArray<CSyncCheck> srv_aSyncChecks;       // the newest own checks; empty until the first
  FLOAT srv_tmTickTime;                           // game time of the last tick made
  INDEX srv_iSequence;                            // sequence of the last block made
  BOOL srv_bPaused;                               // paused at a client's request
  BOOL srv_bFinished;                             // the game is finished
  FLOAT srv_fTickCredit;                          // part of a tick carried to the next pass
  INDEX srv_iPausedBy;                            // the remote client whose request paused the game; -1 none
  CTString srv_strPausedBy;                       // its name, for the pause's end when it has gone
  CTimerValue srv_tvPausedAt;                     // when that client paused it
  INDEX srv_ctWaitingTurns;                       // registrations that have waited for their address so far

  CServer(void);                                  // 16 fresh sockets and slots, not running
  ~CServer(void);

  // life
  void Start_t(void);                             // opens the server side of the transport
  void Stop(void);                                // orders every client out, closes, forgets all
  void ServerLoop(void);                          // one pass: messages, ticks, sending

  // counting
  INDEX GetPlayersCount(void);                    // active player slots
  INDEX GetVIPPlayersCount(void);                 // of them, those of VIP clients
  INDEX GetClientsCount(void);                    // socket 0 and every socket in use
  INDEX GetVIPClientsCount(void);                 // of them, the VIP clients
  INDEX GetObserversCount(void);                  // of them, those that announced no players
  INDEX GetPlayersCountForClient(INDEX iClient);  // active player slots of one client
  CPlayerBuffer *FirstInactivePlayer(void);       // the first free player slot, or NULL
  BOOL CharacterNameIsUsed(CPlayerCharacter &pcCharacter); // an active slot has this character
  ULONG MaskOfPlayersOnClient(INDEX iClient);     // bit i for each active slot i of the client

  // the game stream
  void MakeAllActions(void);                      // one tick: an all-actions block for every client
  void AddBlockToAllSessions(CNetworkStreamBlock &nsb); // to socket 0 and every socket in use
  void SendGameStreamBlocks(INDEX iClient);       // new blocks within the rate, then old ones
  void ResendGameStreamBlocks(INDEX iClient, INDEX iSequence0, INDEX ctSequences); // a resend request

  // synchronisation checks
  static INDEX SyncChecksKept(void);              // ser_iSyncCheckBuffer, set into 1 to 100000 first
  void AddSyncCheck(const CSyncCheck &sc);        // keeps the ser_iSyncCheckBuffer newest
  INDEX FindSyncCheck(FLOAT tmTick, CSyncCheck &sc); // 0 found; 1 later than some; -1 not

  // clients arriving and leaving
  void ConnectLocalSessionState(INDEX iClient, CNetworkMessage &nm);  // this machine's session
  void ReadSessionRequests(void);                 // every session request that came, decided
  void ConnectRemoteSessionState(ConnectionAsk &ca, CNetworkMessage &nm); // every check, then admitted, refused or waiting
  void SendSessionStateData(INDEX iClient);       // the state as a packed difference
  void SendConnectionReply(INDEX iClient);        // the level running now, its spawn flags and words
  void AnswerStateRequest(INDEX iClient);         // the state, or the level anew, or later
  void SendDisconnectMessage(INDEX iClient, const char *strExplanation, BOOL bStream = FALSE); // orders out
  void HandleClientDisconected(INDEX iClient);    // forgets the client, its players leave

  // client messages
  void HandleAll(void);                           // every client in slot order
  void HandleAllForAClient(INDEX iClient);        // checks, then reliable, then unreliable messages
  void Handle(INDEX iClient, CNetworkMessage &nm); // one message

  // the defences (ServerDefences.cpp)
  LogKind LinesOf(INDEX iClient);                 // the kind of lines about the client's connection
  BOOL FitsTheLog(INDEX iClient, SLONG slBytes);  // that many bytes about the client's connection fit the log's bounds; taken
  void TellOfClient(INDEX iClient, const char *strFormat, ...); // a line about the client's connection, within the log's bounds
  ULONG AddressOf(INDEX iClient);                 // the client's address, host order
  BOOL JoinHeldItsPlace(INDEX iClient);           // no player, and admitted longer ago than an honest join needs
  INDEX SilentPlaceOf(ULONG ulAddress, DOUBLE dSeconds); // a client of the address with players, silent that long; -1 none
  INDEX PlaceForAPlayer(void);                    // a client whose place a joining player may take; -1 none
  BOOL PlaceMayComeFree(void);                    // a client without a player holds a place that may go later
  BOOL ServedBefore(const ConnectionAsk &caWaiting, const ConnectionAsk &caOther); // the waiting request has its turn before the other
  BOOL RequestWaitsBefore(const ConnectionAsk &ca); // a waiting request has its turn before this one
  CTString CapacityRefusal(const ConnectionAsk &ca, const SessionRequest &sr, INDEX iGone, INDEX &iGivesPlace, BOOL &bWaits); // the capacity checks, a client counted as gone
  CTString PlaceRefusal(const ConnectionAsk &ca, const SessionRequest &sr, INDEX &iGivesPlace, BOOL &bWaits); // "" it comes in (or waits)
  BOOL FreeSilentCharacter(INDEX iClient, const CPlayerCharacter &pc, BOOL &bWaits); // a silent client of its address gives the character up
  void DropSilentClient(INDEX iClient);           // gone at once, its players leave
  INDEX SlotForRequest(INDEX iGivesPlace);        // a free slot, one holding nothing, or the giver's, freed; -1 none
  void AdmitAsk(ConnectionAsk &ca, INDEX iGivesPlace); // into a slot and the session, taking that client's place
  void RefuseAsk(ConnectionAsk &ca, const CTString &strRefusal); // through a slot holding no place, or once without one
  void RefuseRequest(INDEX iClient, const CTString &strRefusal); // the refusal; the slot goes once it has it
  void ServeWaitingRequests(void);                // requests that wait for a place, each in its turn
  BOOL MayAnswer(INDEX iClient, CostlyRequest cr); // FALSE: dropped, or the slot asks too often
  void AnswerSent(INDEX iClient, CostlyRequest cr); // the answer just sent is in flight
  BOOL JoinAnswerWaits(INDEX iClient);            // the address's share of join answers is used up for now
  void JoinAnswerSent(INDEX iClient, SLONG slBytes); // counted in its address's share
  void SendDueAnswers(INDEX iClient);             // join answers that waited, once they may go
  void TellMalformed(INDEX iClient, const char *strFault); // at a bounded rate; a flood orders the client out
  BOOL RegistrationWaitsBefore(INDEX iClient, INDEX iTurn); // one of its address waits from before that turn
  BOOL RegistrationWaits(INDEX iClient, const CPlayerCharacter &pcCharacter, INDEX iWaitedTurn); // TRUE: it waits its turn
  void AddWaitingPlayer(INDEX iClient);           // a registration that waited, once its address may add one
  void EndLongPause(void);                        // a remote client's pause past its bound ends
  BOOL MayChat(INDEX iClient, SLONG slPrinted);   // FALSE: the client chats too fast, the line is dropped

private:
  void LimitLink(INDEX iClient);                  // the transport spaces its packets to its rate, a join's at the floor
  void CheckClient(INDEX iClient);                // bandwidth, late syncs, time-outs
  void SendFileList(INDEX iClient);
  void DropClientIfGone(INDEX iClient);           // a lost or twice ordered client is forgotten
  void OrderOutOfItsPlace(INDEX iClient, const char *strReason); // ordered out, holding no place from now on
  void HandleFileCRC(INDEX iClient, CNetworkMessage &nm);
  void HandleConnectPlayer(INDEX iClient, CNetworkMessage &nm);
  void AdmitRequest(INDEX iClient, INDEX ctWanted, BOOL bVIP, const CSessionSocketParams &ssp, INDEX iGivesPlace); // into the session, taking that client's place
  void AddPlayer(INDEX iClient, CPlayerCharacter &pcCharacter); // the registration's checks, then the player
  void HandlePause(INDEX iClient, CNetworkMessage &nm);
  void SetPause(BOOL bPaused, const CTString &strWho); // the pause block for every client
  void HandleNewCharacter(INDEX iClient, CNetworkMessage &nm);
  BOOL HandleActions(INDEX iClient, CNetworkMessage &nm); // FALSE: an entry for another client's player
  BOOL HasRoomFor(INDEX iClient, SLONG slSize);   // what waits for the client's link may grow by that much
  void SendIfRoom(INDEX iClient, const CNetworkMessage &nm); // unreliably, dropped while the client's link is full
  void HandleSyncCheck(INDEX iClient, CNetworkMessage &nm);
  void HandleChat(INDEX iClient, CNetworkMessage &nm);
  void HandleRemoteAdmin(INDEX iClient, CNetworkMessage &nm);
};
