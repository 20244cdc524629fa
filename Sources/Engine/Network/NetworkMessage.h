#pragma once
// Network messages: the unit in which every byte of the game protocol is written and read. A
// message is a buffer of fixed capacity whose first byte names its type (bits 0-5) and how it
// was packed (bits 6-7), followed by numbers, zero-terminated strings, bit fields and nested
// sub-messages. Received bytes are outside input: no operation here ever reads or writes
// outside the buffer, whatever sizes the content states.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Network/NetworkSettings.h>   // the settings the messages read: net_iCompression, cli_i*BPS, cli_iBufferActions

// Numbers travel as the raw bytes of their little-endian form, and player actions are XORed
// and streamed as the bytes of their record: both need a little-endian machine.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the game protocol is little-endian");

class CCompressor;

enum NetworkMessageType : INDEX {
  MSG_REQ_ENUMSERVERS = 0,                // named in the table only
  MSG_SERVERINFO = 1,                     // named in the table only
  MSG_INF_HEARTBEAT = 2,                  // keeps a connection alive
  MSG_INF_DISCONNECTED = 3,               // the server dropped this client: reason text
  MSG_INF_LATENCIES = 4,                  // ping of every player
  MSG_REQ_CONNECTLOCALSESSIONSTATE = 5,   // the local client's socket parameters
  MSG_REP_CONNECTLOCALSESSIONSTATE = 6,   // tick time, sequence
  MSG_REQ_CONNECTREMOTESESSIONSTATE = 7,  // version, mod, password, players
  MSG_REP_CONNECTREMOTESESSIONSTATE = 8,  // session description (as a stream)
  MSG_REQ_STATEDELTA = 9,                 // ask for the session state
  MSG_REP_STATEDELTA = 10,                // packed state difference (as a stream)
  MSG_REQ_FILELIST = 11,                  // ask for the file list
  MSG_REP_FILELIST = 12,                  // file CRC list (as a stream)
  MSG_INF_FILECRC = 13,                   // CRC and sequence
  MSG_REQ_CONNECTPLAYER = 14,             // player character
  MSG_REP_CONNECTPLAYER = 15,             // player index
  MSG_REQ_SETPAUSE = 16,                  // wanted pause state
  MSG_REQ_NEWCHARACTER = 17,              // player index, character
  MSG_ACTION = 18,                        // actions of the client's players
  MSG_INF_SYNCSTATE = 19,                 // synchronisation check
  MSG_ACTIONPREDICT = 20,                 // named in the table only
  MSG_SEQ_ALLACTIONS = 21,                // game-stream block: all actions of one tick
  MSG_SEQ_ADDPLAYER = 22,                 // game-stream block: player index, character
  MSG_SEQ_REMPLAYER = 23,                 // game-stream block: player index
  MSG_SEQ_SETPAUSE = 24,                  // game-stream block: pause state, who
  MSG_SEQ_NEWCHARACTER = 25,              // game-stream block: player index, character
  MSG_GAMESTREAMBLOCKS = 26,              // packed game-stream blocks
  MSG_REQUESTGAMESTREAMRESEND = 27,       // first sequence, count
  MSG_REQ_CHATLINE = 28,                  // sender and recipient masks, text
  MSG_INF_CHATLINE = 29,                  // sender mask, sender name, text
  MSG_INF_CLIENTLIMITS = 30,              // socket parameters
  MSG_REQ_REMOTEADMIN = 31,               // password, command
  MSG_REP_REMOTEADMIN = 32,               // one line of output
  MSG_INF_CONSOLELOG = 47,                // one line of remote console output (datagram)
  MSG_INF_CLIENTLEAVES = 48,              // the client is leaving
};

// Names of the message types for console lines: ErrorDescription(&MessageTypes, type).
ENGINE_API extern const struct ErrorTable MessageTypes;

// While set, reads past a message's end are counted here instead of printed: the server sets it
// while it reads a client's message, and tells the client's faults itself.
ENGINE_API extern INDEX *_pctQuietOverReadings;

class ENGINE_API CNetworkMessage {
public:
  NetworkMessageType nm_iType;  // given type; for received content the whole first byte
  UBYTE *nm_pBuffer;            // the content, type byte first
  SLONG nm_slCapacity;          // size of the buffer
  UBYTE *nm_pCursor;            // next byte to read or write
  SLONG nm_slUsed;              // bytes of content, type byte included (-1: no content yet)
  INDEX nm_iBitPos;             // bit of the current bit-field byte; 0 starts a new byte

  enum { MAX_NETWORKMESSAGE_SIZE = 2048 };

  CNetworkMessage(void);                              // empty target for receiving: no content
  CNetworkMessage(NetworkMessageType type);           // just the type byte, cursor after it
  CNetworkMessage(const CNetworkMessage &nmOriginal); // same content, cursor and bit position
  CNetworkMessage &operator=(const CNetworkMessage &nmOther); // content; cursor after the type
  ~CNetworkMessage(void);                             // frees the buffer
  void Reinit(void);                                  // back to just the type byte
  void Shrink(void);                                  // buffer cut to the content, cursor kept

  // byte operations: each closes the current bit-field byte
  void Write(const void *pvData, SLONG slSize);       // append at the cursor, or warn and skip
  void Read(void *pvData, SLONG slSize);              // copy out, or zeros and a warning
  CNetworkMessage &operator<<(const CTString &str);   // characters and a zero byte
  CNetworkMessage &operator>>(CTString &str);         // characters up to a zero or the end
  void InsertSubMessage(const CNetworkMessage &nmSub); // its used size, then its content
  void ExtractSubMessage(CNetworkMessage &nmSub);     // a size and that much content into nmSub

  // numbers: the raw little-endian bytes of their value
  CNetworkMessage &operator<<(const SLONG &sl) { WriteNumber(ULONG(sl), 4); return *this; }
  CNetworkMessage &operator<<(const ULONG &ul) { WriteNumber(ul, 4); return *this; }
  CNetworkMessage &operator<<(const SQUAD &sq) { WriteNumber(UQUAD(sq), 8); return *this; }
  CNetworkMessage &operator<<(const UQUAD &uq) { WriteNumber(uq, 8); return *this; }
  CNetworkMessage &operator<<(const FLOAT &f);
  CNetworkMessage &operator>>(SLONG &sl) { sl = SLONG(ReadNumber(4)); return *this; }
  CNetworkMessage &operator>>(ULONG &ul) { ul = ULONG(ReadNumber(4)); return *this; }
  CNetworkMessage &operator>>(SQUAD &sq) { sq = SQUAD(ReadNumber(8)); return *this; }
  CNetworkMessage &operator>>(UQUAD &uq) { uq = ReadNumber(8); return *this; }
  CNetworkMessage &operator>>(FLOAT &f);

  // position
  void Rewind(void);                                  // cursor after the type byte
  BOOL EndOfMessage(void) const;                      // cursor at or past the content's end
  void IgnoreContents(void) {}                        // nothing

  // bit fields, least significant bit first
  void WriteBits(const void *pvSrc, INDEX ctBits);    // append bits; stops at the capacity
  void ReadBits(void *pvDst, INDEX ctBits);           // set or clear bits; zeros past the content

  // packing the content after the type byte into another message
  BOOL Pack(CNetworkMessage &nmPacked, CCompressor &comp);     // other's size = produced + 1
  BOOL Unpack(CNetworkMessage &nmUnpacked, CCompressor &comp); // same; empty target on failure
  void PackDefault(CNetworkMessage &nmPacked);        // as net_iCompression says, flags in byte 0
  void UnpackDefault(CNetworkMessage &nmUnpacked);    // as byte 0's flags say

  void Dump(void);                                    // size and content bytes to the console

private:
  // received content is taken in by the dispatcher and by the blocks of a game stream
  friend class CMessageDispatcher;
  friend class CNetworkStreamBlock;
  void WriteNumber(UQUAD uq, INDEX ctBytes);          // low ctBytes bytes, low first
  UQUAD ReadNumber(INDEX ctBytes);                    // ctBytes bytes, low first (zeros past the end)
  SLONG GetBytesLeft(void) const;                     // content bytes from the cursor on
  void MakeEmpty(void);                               // no content, type 0, cursor at the start
  void SetContent(SLONG slUsed);                      // content size; type from byte 0, cursor after it
};

// A client's limits for its connection, kept by the server per client.
class ENGINE_API CSessionSocketParams {
public:
  INDEX ssp_ctActions;  // actions of each player the server may hold back
  INDEX ssp_iMaxRate;   // bytes per second the server may send
  INDEX ssp_iMinRate;   // bytes per second filled with already sent blocks

  CSessionSocketParams(void);   // 2, 4000, 1000
  void Clear(void);             // 2, 4000, 1000
  BOOL IsUpToDate(void);        // clamps the settings; TRUE when they equal the fields
  void Update(void);            // clamps the settings and takes them over
};
static_assert(sizeof(CSessionSocketParams) == 12, "three INDEX values");

ENGINE_API CNetworkMessage &operator<<(CNetworkMessage &nm, const CSessionSocketParams &ssp);
ENGINE_API CNetworkMessage &operator>>(CNetworkMessage &nm, CSessionSocketParams &ssp);
