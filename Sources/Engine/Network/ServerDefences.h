#pragma once
// The serving machine's defences against what remote machines send, in one place. Two rules
// shape them all:
// - What a stranger sends costs nobody else anything. A datagram that did not come through a
//   completed hand-shake (a hand-shake request, an "rcmd" datagram, a query, a packet under no
//   connection) may come from a forged address: it is answered at most once, holds nothing up,
//   and a count it causes refuses only more of the same from that address, never a join.
// - Places go by priority, not by shared budgets, and slots with them. A client with players takes
//   the place of a connection without one (an observer at once; a join or a registration waiting
//   its turn once it has held its place longer than an honest join needs), and the slot too when
//   none is free; a request that finds every place held by such connections waits its turn for
//   the first to come free, holding no slot, however many wait and however fast others ask: those
//   of an address whose join held its place without a player until a player took it, lately,
//   come after. A client with players silent for seconds gives its place and characters to its
//   address's next connection: its game crashed and came back.
//
// A hand-shake proves its address: its response gives an id drawn at random over 16 bits, the
// session request is the first reliable message under it from the address and port that shook
// hands, and three reliable packets under other ids end the hand-shake. Until the server decides
// the request, neither holds a slot: both wait in the table of pending hand-shakes.
//
// Addresses are IPv4 addresses in host order. Every count kept for an address lives in a table of
// thousands (DEFENCE_ADDRESSES): an address has a record of its own, a new address takes the
// record used longest ago, and nobody inherits another address's count. Addresses that came
// through a hand-shake, senders of "rcmd" and stray datagrams, senders of queries and pending
// hand-shakes and requests have tables of their own, so that forged datagrams never push out the
// record of a real client. The server's own code of the place and slot rules, the costly requests
// and the lines about a client's connection is in ServerDefences.cpp too, as CServer's (Server.h
// names them).
//
// | bound                                  | setting (default)                                  | protects                |
// |----------------------------------------|----------------------------------------------------|-------------------------|
// | pending hand-shakes and requests       | 4096, one of the oldest making room (a waiting     | the 15 client slots,    |
// |   without a slot                       |   request only for another); a hand-shake 10 s;    |   forged addresses      |
// |                                        |   3 reliable packets under other ids end it; the   |                         |
// |                                        |   request acknowledged once the client             |                         |
// |                                        |   acknowledges the answer or asks                  |                         |
// | requests read in a pass; what a client | 1024; 256 packets of all (Connections.cpp)         | the server's memory     |
// |   sends after its request              |                                                    |                         |
// | a join without a player holds its      | net_tmConnectionTimeout / 2 (15 s)                 | places, for players     |
// |   place; a request waits for one       |                                                    |                         |
// | an address's requests wait behind      | 60 s after its join held its place without a       | places, for newcomers   |
// |   others'                              |   player until a player took it                    |                         |
// | a client with players silent           | 3 s: its characters and place go to its address's  | a crashed game's player |
// |                                        |   next connection; a quarter second: that waits    |                         |
// | what goes to a client before its       | ser_iMaxAllowedBPS / 2 (4000 bytes a second)       | joins on slow links     |
// |   stream is on goes at least at        |                                                    |                         |
// | an address's join answers (reply,      | ser_iMaxAllowedBPS (8000 bytes a second; 2048 at   | the server's link       |
// |   state, file list)                    |   least), 16 s of it at once                       |                         |
// | costly requests of a connection        | 4 a second, resends 20 (ServerDefences.cpp)        | the server's link       |
// | wrong passwords                        | 5 a minute an address: "rcmd" datagrams,           | the passwords           |
// |                                        |   connection requests, Admin() counted apart       |                         |
// | chat lines                             | 5 in a row, then 2 a second an address             | every console and link  |
// | character changes                      | 3 in a row, then 1 each 5 s an address             | every client's stream   |
// | new players                            | 4 in a row, then 1 each 5 s an address             | every console           |
// | pauses                                 | one address: a change a second, a pause a minute;  | the others' game        |
// |                                        |   all remote pauses a minute apart, 10 s each      |                         |
// | malformed messages                     | told once a second; more than 4: ordered out       | the log                 |
// | lines about admitted connections       | 4 kB, then 256 B/s an address; 64 kB, then 8 kB/s | the log                 |
// |                                        |   in all                                           |                         |
// | lines about other connections          | 2 kB, then 64 B/s an address; 16 kB, then 1 kB/s   | the log                 |
// | lines about "rcmd" datagrams, queries, | 1 kB, then 32 B/s an address; 8 kB, then 1 kB/s    | the log                 |
// |   stray datagrams                      |   in all, for each                                 |                         |
// | query answers                          | one each 100 ms and 8 kB/s an address; addresses   | the server's link, its  |
// |                                        |   asking faster: half of 32 and of 64 kB a second  |   place in server lists |
// |                                        |   at most; the others while any of the 64 kB left; |                         |
// |                                        |   each one datagram of 1 kB at most (GameAgent.cpp)|                         |
// | GameAgent challenges                   | only from the master's address; a heartbeat a      | the master's list       |
// |                                        |   second at most (GameAgent.cpp)                   |                         |
//
// Bounds of one connection, kept where the connection's data is:
// | a client's reliable input              | 32 packets, a message's size (ServerMessages.cpp)  | every later message     |
// | what waits for a client's link         | a quarter second of its rate, two packets at least | the server's memory     |
// |                                        |   (Server.cpp HasRoomFor)                          |                         |
// | the game stream and its resends        | ser_iMaxAllowedBPS (8000) a client; resends a      | the server's link       |
// |                                        |   quarter second of it at once (Server.cpp)        |                         |
// | blocks kept for a client               | ser_iRememberBehind (3000) (Server.cpp)            | the server's memory     |
// | held reliable output, queued packets,  | 1 MB; 4096 packets; 256 (ClientInterface.h)        | the server's memory     |
// |   unreliable packets waiting           |                                                    |                         |
// | queries read in a pass; a query's line | 128; its first 64 bytes (GameAgent.cpp)            | the heartbeat, the log  |
// | an "rcmd" command                      | 256 characters, else refused whole                 | what it runs            |
// |                                        |   (RemoteConsole.cpp)                              |                         |
//
// Lines (chat, "joined" and "left", new characters) that the consoles print of what a client
// sends are charged to its address's log budget alone before they are made, in the length they
// print: they wait for no other address, and take nothing from the budget of all addresses.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Network/LineRate.h>
#include <Engine/Network/NetworkMessage.h>

// What a connection request asks for: the players it brings, and what its password opens.
struct SessionRequest {
  INDEX sr_ctWanted;
  BOOL sr_bVIP;
  BOOL sr_bPasswordOK;
  BOOL sr_bObserverOK;
  BOOL sr_bPasswordGiven;
};

// Records of addresses in one table.
static const INDEX DEFENCE_ADDRESSES = 4096;

// An amount that refills with time up to its most: lines, bytes, requests.
struct Allowance {
  DOUBLE al_dLeft;      // what may be taken now
  SQUAD al_llWhen;      // milliseconds of the last refill; -1 never taken from (full)
};
// Refills to now and tells what is left.
DOUBLE RefillAllowance(Allowance &al, DOUBLE dPerSecond, DOUBLE dMost, SQUAD llNow);

// The kinds of lines the log takes about remote machines, each with budgets of its own.
enum LogKind {
  LK_ADMITTED,     // connections admitted to the session: joins, file checks, leaving, synchronisation
  LK_CONNECTION,   // connections through a hand-shake that were not admitted: refused, never asking
  LK_ADMIN,        // "rcmd" datagrams
  LK_QUERY,        // queries of the master-server agent's port
  LK_DATAGRAM,     // datagrams nobody expects, answers that cannot be sent
  LK_COUNT
};

// Milliseconds of the high-precision clock: the time every bound here counts in.
SQUAD Defence_Now(void);

// The log. A line about a remote machine is printed when it fits its address's budget and the
// budget of all addresses for its kind; one that does not is held back and counted, and the
// count goes before the next line of that kind printed, charged with it to the budget of all (a
// line that does not fit with it is held back too). A line longer than a budget ever holds
// fits a full one and leaves a debt, as does a name looked up longer than the address it was
// measured with.
ENGINE_API void Defence_PrintF(ULONG ulAddress, LogKind lk, const char *strFormat, ...); // formatted, then bounded
void Defence_PrintAbout(ULONG ulAddress, LogKind lk, const char *strFormat); // its one %s the address's name, looked up only if printed
BOOL Defence_MayPrint(ULONG ulAddress, LogKind lk, SLONG slBytes);  // charged when it fits, else held back

// Wrong passwords. "rcmd" datagrams come without a hand-shake: their count refuses only more
// "rcmd" datagrams from that address. A connection request's passwords and a connected client's
// administration commands come through one: each kind refuses only more of its own kind.
enum GuessKind { GK_RCMD, GK_CONNECT, GK_ADMIN, GK_COUNT };
BOOL Defence_GuessesUsedUp(ULONG ulAddress, GuessKind gk);  // five wrong ones this minute (told once)
void Defence_WrongGuess(ULONG ulAddress, GuessKind gk);     // one more wrong one
void Defence_RightGuess(ULONG ulAddress, GuessKind gk);    // told when wrong ones came before

// What one address may do at a person's pace, whichever of its connections asks.
BOOL Defence_TakeChatLine(ULONG ulAddress, SLONG slPrinted);    // FALSE: the line is dropped
BOOL Defence_TakeCharacterChange(ULONG ulAddress, SLONG slPrinted); // FALSE: the change is dropped
SLONG Defence_PrintedOfPlayer(const class CPlayerCharacter &pc); // the bytes its "joined" and "left" lines print
BOOL Defence_MayAddPlayer(ULONG ulAddress, SLONG slPrinted);    // FALSE: the registration waits its turn
void Defence_TakeNewPlayer(ULONG ulAddress, SLONG slPrinted);   // a player of the address was added
BOOL Defence_MayPause(ULONG ulAddress, BOOL bPause);           // FALSE: the request is ignored
void Defence_Paused(ULONG ulAddress, BOOL bPause);              // the address changed the pause

// Joins. A join without a player holds its place, and a request waits for one, this long at most:
// an honest join needs a few seconds. Its answers go at least at the floor rate, in bytes a second.
FLOAT Defence_JoinSeconds(void);
INDEX Defence_JoinAnswerFloor(void);

// The answers a join costs (the connection reply, the session's state, the file list).
BOOL Defence_MayAnswerJoin(ULONG ulAddress);                    // FALSE: it waits until the address's share refills
void Defence_ChargeAnswer(ULONG ulAddress, SLONG slBytes);      // bytes of such an answer just sent

// Connections that have shaken hands and hold no slot, by the requester's address and port: a
// hand-shake waiting for its session request, then that request until the server decides it. The
// response gives a client id drawn at random over all 16 bits, which only a client that reads what
// goes to its address learns: its first reliable message under that id, its session request, is
// kept for the server to read (AS_ASKED), and a request that must wait for a place waits here
// (AS_WAITING), holding no slot, however many wait. Reliable packets from the address and port
// under other ids count against the hand-shake, which goes after a few: a forger who never reads
// the answers shakes hands again for every few guesses. The hand-shake's request is acknowledged once its
// client shows that it reads at its address: by acknowledging the response, or by its session
// request.
enum AskState {
  AS_SHAKEN,    // answered; its session request has not come
  AS_ASKED,     // its session request came, and waits for the server to read it
  AS_WAITING,   // the server read it: it waits for a place to come free
};
struct ConnectionAsk {
  ULONG ca_ulAddress;            // where its client is, host order
  UWORD ca_uwPort;
  UWORD ca_uwID;                 // the client id its response gave
  AskState ca_as;
  SQUAD ca_llShaken;             // when it shook hands (ms): a hand-shake that never asks goes
  ULONG ca_ulRequest;            // the sequence of its hand-shake request
  ULONG ca_ulResponse;           // the sequence of the response
  BOOL ca_bAcknowledged;         // the request was acknowledged
  INDEX ca_ctWrongIDs;           // packets from its address and port under other ids
  ULONG ca_ulAskedFirst;         // the sequence of its session request's first packet
  ULONG ca_ulAsked;              // and of its last
  SessionRequest ca_sr;          // what the request asks for, once read
  CSessionSocketParams ca_ssp;   // the client's limits, once read
  SQUAD ca_llSince;              // when it began to wait for a place (ms)
  ULONG ca_ulTurn;               // the order it began to wait in, among the server's
  void Fresh(void);
};
UWORD Defence_HandShake(ULONG ulAddress, UWORD uwPort, ULONG ulRequest, ULONG ulResponse); // the id its response gives; the oldest gives way when full
BOOL Defence_ConfirmHandShake(ULONG ulAddress, UWORD uwPort, BOOL bByResponse, ULONG ulResponse, ULONG &ulRequest); // TRUE once: its request's sequence to acknowledge now
ConnectionAsk *Defence_FindAsk(ULONG ulAddress, UWORD uwPort); // NULL none, or a hand-shake past its life
void Defence_WrongID(ConnectionAsk &ca);                       // a packet under another id: the third ends the hand-shake
void Defence_RemoveAsk(ULONG ulAddress, UWORD uwPort);
void Defence_AskWaits(ConnectionAsk &ca);                      // it waits for a place from now on, after those waiting already
INDEX Defence_CountWaiting(void);                              // the requests that wait for a place now
ConnectionAsk *Defence_WaitingAsk(INDEX i);                    // the i-th of them, in no order (NULL: it no longer waits)

// Joins of an address that held their place without a player until a player took it: the
// address's requests wait behind others' for a while.
void Defence_GhostJoin(ULONG ulAddress);
BOOL Defence_HadGhostJoin(ULONG ulAddress);

// The master-server agent's answers to queries, by the sender's address.
BOOL Defence_MayAnswerQuery(ULONG ulAddress);                   // FALSE: the query goes unanswered
void Defence_ChargeQuery(ULONG ulAddress, SLONG slBytes);       // bytes of the answers just sent

ENGINE_API void Defence_Forget(void);   // every table and budget as new: a new server
