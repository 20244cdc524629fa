#pragma once
// One datagram of the game protocol: an 11-byte header and up to 1400 bytes of payload, and the
// address of the peer it goes to or came from.
//
// The header, all numbers little-endian (peers built on other machines rely on it):
//   0  flags            1 byte
//   1  sequence         4 bytes, counted per sending client interface
//   5  client id        2 bytes, handed out by the server; 0 and 0x2F2F are broadcast
//   7  transfer size    4 bytes, the payload size of the whole message the packet belongs to

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Timer.h>

#define MAX_HEADER_SIZE      11      // bytes of the header
#define MAX_PACKET_SIZE      1400    // largest payload of one packet
#define MAX_UDP_BLOCK_SIZE   (MAX_HEADER_SIZE + MAX_PACKET_SIZE) // largest datagram

#define PKT_RELIABLE         0x01    // acknowledged by the receiver, resent until then
#define PKT_RELIABLE_HEAD    0x02    // first packet of a reliable message
#define PKT_RELIABLE_TAIL    0x04    // last packet of a reliable message
#define PKT_ACKNOWLEDGE      0x08    // payload: acknowledged sequences, 4 bytes each
#define PKT_CONNECT_REQUEST  0x10    // a client asks for a connection
#define PKT_CONNECT_RESPONSE 0x20    // the server's answer; payload: the new client id

#define BROADCAST_CLIENT_ID  0x2F2F  // client id of traffic not bound to a connection ("//")

// A peer: where a packet goes or came from, and the client id it uses on the wire.
class ENGINE_API CAddress {
public:
  ULONG adr_ulAddress;           // IPv4 address, host byte order
  UWORD adr_uwPort;              // UDP port, host byte order
  UWORD adr_uwID;                // client id

  void MakeBroadcast(void);      // the game port, client id 0; the address stays
};
static_assert(sizeof(CAddress) == 8, "CAddress is a plain 8-byte record");

class ENGINE_API CPacket {
public:
  ULONG pkt_ulSequence;                     // sequence number (header bytes 1-4)
  UBYTE pkt_ubFlags;                        // PKT_ flags (header byte 0)
  SLONG pkt_slSize;                         // bytes used in pkt_aubData, header included
  SLONG pkt_slTransferSize;                 // size of the whole message (header bytes 7-10)
  UBYTE pkt_ubRetries;                      // times put back for resending
  CTimerValue pkt_tvSendTime;               // when it may leave its output buffer, or was queued
  UBYTE pkt_aubData[MAX_UDP_BLOCK_SIZE];    // the datagram as it goes on the wire
  CListNode pkt_lnNode;                     // link in the one packet buffer holding it
  CAddress pkt_adrAddress;                  // the peer; its id mirrors header bytes 5-6

  CPacket(void);                            // empty, unlinked
  CPacket(const CPacket &pkt);              // a copy, unlinked
  ~CPacket(void);                           // unlinks
  CPacket &operator=(const CPacket &pkt);   // copies everything but the link
  void Clear(void);                         // empty and unlinked; sequence and address stay

  BOOL WriteToPacket(const void *pv, SLONG slSize, UBYTE ubFlags, ULONG ulSequence,
                     UWORD uwClientID, SLONG slTransferSize); // header and payload (<= 1400)
  BOOL WriteToPacketRaw(const void *pv, SLONG slSize);         // a received datagram; callers pass 12..1411 bytes
  BOOL ReadFromPacket(void *pv, SLONG &slExpectedSize);        // payload out if it fits; size set

  inline UBYTE IsReliable(void) const { return pkt_ubFlags; }  // non-zero when any flag is set
  inline UBYTE IsReliableHead(void) const { return pkt_ubFlags & PKT_RELIABLE_HEAD; }
  inline UBYTE IsReliableTail(void) const { return pkt_ubFlags & PKT_RELIABLE_TAIL; }
  inline ULONG GetSequence(void) const { return pkt_ulSequence; }
  inline SLONG GetTransferSize(void) const { return pkt_slTransferSize; }
  inline SLONG GetPayloadSize(void) const { return pkt_slSize - MAX_HEADER_SIZE; }
  inline const UBYTE *GetPayload(void) const { return pkt_aubData + MAX_HEADER_SIZE; }
  BOOL IsBroadcast(void) const;             // client id 0 or 0x2F2F
  INDEX CanRetry(void);                     // 0 resend now, 1 not yet, 2 give up
  void Drop(void);                          // unlink, no delete
};

// The packet whose pkt_lnNode this is.
inline CPacket &PacketOfNode(CListNode &ln)
{
  return *(CPacket *)((UBYTE *)&ln - offsetof(CPacket, pkt_lnNode));
}
