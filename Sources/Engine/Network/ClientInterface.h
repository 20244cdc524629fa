#pragma once
// One end of a connection: messages become packets for one peer, reliable packets are resent
// until acknowledged, received packets are acknowledged, put in order, rid of duplicates and
// handed out as whole messages. An interface never touches the socket: the communication
// interface moves its packets between these buffers and the wire, or straight to the paired
// interface when both ends live in this process.
//
// Reliable messages to a remote peer go one at a time: the next one leaves only once every
// packet of the one before is acknowledged. A receiver cannot tell a lost reliable packet from
// a gap left by unreliable packets and acknowledgements, which share the sequence numbers, so
// without this a message lost once while the next got through would be given up as old.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Network/Packet.h>
#include <Engine/Network/PacketBuffer.h>

class CTStream;

class ENGINE_API CClientInterface {
public:
  BOOL ci_bUsed;                           // connected
  CTString ci_strAddress;                  // the peer's printable address, filled on demand
  CAddress ci_adrAddress;                  // the peer, and the client id on the wire
  BOOL ci_bClientLocal;                    // the peer is in this process; kept by Clear
  ULONG ci_ulSequence;                     // sequence of the last packet this interface made
  CPacketBuffer ci_pbOutputBuffer;         // to be sent: new packets in order, resends behind
  CPacketBuffer ci_pbWaitAckBuffer;        // copies of reliable packets sent and not acknowledged
  CPacketBuffer ci_pbInputBuffer;          // the unreliable packets filed in order, then those received since
  CPacketBuffer ci_pbReliableInputBuffer;  // received reliable packets in order
  CClientInterface *ci_pciOther;           // the paired interface in this process, not owned
  ULONG ci_ctInputFiled;                   // packets at the head of the input filed in order
  CPacketBuffer ci_pbHeldOutputBuffer;     // reliable messages waiting for the one before
  INDEX ci_ctHeldMessages;                 // messages in it
  BOOL ci_bHeldOverflow;                   // a reliable message found it full and was not sent
  CTimerValue ci_tvOpened;                 // a server's slot: when the server gave it its connection; 0 never

  static const ULONG MAX_QUEUED_PACKETS = 4096; // received packets kept; later ones are resent, or wait in the pair
  // unreliable packets of a remote peer kept unread, behind a reliable message that is not
  // whole among them: they may be lost, and a peer that floods must not make every filing
  // search through thousands
  static const ULONG MAX_WAITING_UNRELIABLE = 256;
  static const INDEX MAX_ACKNOWLEDGES = MAX_PACKET_SIZE / 4; // sequences one acknowledgement carries
  // what may wait behind a reliable message, in the memory its packets take: a peer that
  // acknowledges nothing must not make the held messages grow for ever, while honest output of
  // many short messages (an admin command's lines) is held whole; a first message is always
  // held, whatever its size
  static const SLONG MAX_HELD_BYTES = 1024 * 1024;

  CClientInterface(void);                  // free, not local
  ~CClientInterface(void);
  void Clear(void);                        // free: packets deleted, counter 0; the local flag stays
  void SetLocal(CClientInterface *pciOther); // used, local, paired with another (or none)

  BOOL Send(const void *pv, SLONG slSize, BOOL bReliable);   // one message to the peer; FALSE: held ones full
  BOOL SendTo(const void *pv, SLONG slSize, const CAddress &adrAddress, BOOL bReliable); // to another address
  BOOL Receive(void *pv, SLONG &slSize, BOOL bReliable);     // one whole message, if it fits slSize
  BOOL ReceiveFrom(void *pv, SLONG &slSize, CAddress *padrAddress, BOOL bReliable); // and where it came from
  BOOL Receive(CTStream &strmMessage, UBYTE bReliable);      // one whole reliable message into a stream
  SLONG GetCurrentReliableSize(void);      // bytes of the next reliable message received so far
  SLONG GetExpectedReliableSize(void);     // bytes it will have, 0 when nothing came
  BOOL IsOutputPending(void);              // something still to send, to release or to be acknowledged
  BOOL IsSequenceOutstanding(ULONG ulSequence); // that packet of ours is still to send, release or be acknowledged
  void DropHeldMessages(void);             // the held messages go unsent; no overflow any more
  void DropReliableInput(void);            // the reliable packets received go unread

  BOOL UpdateOutputBuffers(void);          // resend what is due; FALSE: the peer was given up
  BOOL UpdateInputBuffers(void);           // acknowledge, order and de-duplicate what a peer sent
  BOOL UpdateInputBuffersBroadcast(void);  // the same for traffic from anyone
  void ExchangeBuffers(void);              // move due packets to and from the paired interface
  CPacket *GetPendingPacket(void);         // head of the output once due, unlinked, or NULL

private:
  BOOL IsReliableInFlight(void);                   // a reliable packet not yet acknowledged
  void ReleaseHeldMessage(void);                   // the next held message into the output
  BOOL IsInputFull(void);                          // no room for another received packet
  void TakeArrivals(CListHead &lh);                // what came since the last filing, in arrival order
  void DropOldFiled(void);                         // filed unreliable packets not above the last sequence out
  void TakeDuePackets(CPacketBuffer &pbFrom, const CTimerValue &tvNow); // the pair's due output, while there is room
  void SendAcknowledge(const ULONG *aulSequences, INDEX ctSequences, const CAddress &adrTo, ULONG ulSequence);
  void ReceiveAcknowledge(CPacket &pkt, const char *strReport, BOOL bFromAnyone); // cancel what it acknowledges (of its sender's, when from anyone)
  void KeepUnreliable(CPacket *ppkt, BOOL bDropOld);          // into the input in order, or deleted
  void DropUnusableUnreliableHeads(SLONG slCapacity);         // delete heads no caller can take
  BOOL FileAcknowledgeOrUnreliable(CPacket *ppkt, const char *strReport, BOOL bOneSender); // FALSE: reliable, not filed

  CClientInterface(const CClientInterface &);      // owns its packets: never copied
  CClientInterface &operator=(const CClientInterface &);
};
