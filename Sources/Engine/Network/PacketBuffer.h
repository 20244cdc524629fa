#pragma once
// Ordered queues of packets with running counts, and the simulated link that stamps the
// moment each packet may leave.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/Packet.h>

// A link of fixed latency, random extra latency and limited bandwidth, for send times.
class ENGINE_API CPacketBufferStats {
public:
  FLOAT pbs_fLatencyLimit;       // fixed latency, seconds
  FLOAT pbs_fLatencyVariation;   // upper bound of a random extra latency, seconds
  FLOAT pbs_fBandwidthLimit;     // bits per second; 0 or less is unlimited
  CTimerValue pbs_tvLastTime;    // the last send time handed out

  void Clear(void);                                   // limits 0, last time now
  CTimerValue GetPacketSendTime(SLONG slSize);        // when slSize bytes get through after the last
};

// Shared links of the client interfaces talking to peers: the output buffers' and the input
// buffers'. The shell's net_fLimit... settings are their limits.
ENGINE_API extern CPacketBufferStats _pbsSend;
ENGINE_API extern CPacketBufferStats _pbsRecv;

// Packets in a list the buffer owns: appended in order, or inserted by sequence.
class ENGINE_API CPacketBuffer {
public:
  SLONG pb_slSize;                       // payload bytes of all packets
  ULONG pb_ulLastSequenceOut;            // highest sequence taken from the head so far
  CListHead pb_lhPacketStorage;          // the packets, through pkt_lnNode
  ULONG pb_ulNumOfPackets;               // packets listed
  ULONG pb_ulNumOfReliablePackets;       // of those, with PKT_RELIABLE
  CPacketBufferStats *pb_ppbsStats;      // shared link, not owned, or NULL
  CPacketBufferStats pb_pbsLimits;       // this buffer's own link

  CPacketBuffer(void);
  ~CPacketBuffer(void);                  // deletes the packets
  void Clear(void);                      // deletes the packets; counts 0; shared link kept
  BOOL IsEmpty(void) const;              // no packet
  CTimerValue GetPacketSendTime(SLONG slSize); // stamp through the own or the shared link

  BOOL AppendPacket(CPacket &pkt, BOOL bDelay);  // at the tail, stamped now or by the link
  BOOL InsertPacket(CPacket &pkt, BOOL bDelay);  // by sequence; FALSE for a duplicate (not linked)
  BOOL Retry(CPacket &pkt);                      // count a resend and append it by the link

  CPacket *PeekFirstPacket(void);                // head, left in place (buffer not empty)
  CPacket *GetFirstPacket(void);                 // head, unlinked; raises the last sequence out
  BOOL RemoveFirstPacket(BOOL bDelete);          // the same, deleting it when asked
  ULONG GetFirstSequence(void);                  // sequence of the head (buffer not empty)
  ULONG GetLastSequence(void);                   // sequence of the tail (buffer not empty)

  CPacket *PeekPacket(ULONG ulSequence);         // first with that sequence, or NULL
  CPacket *GetPacket(ULONG ulSequence);          // the same, unlinked
  void RemovePacket(ULONG ulSequence, BOOL bDelete); // every one with that sequence
  BOOL IsSequenceInBuffer(ULONG ulSequence);     // one with that sequence is listed

  CPacket *GetConnectRequestPacket(void);        // first connection request, unlinked, or NULL
  void RemoveConnectResponsePackets(void);       // delete every connection response
  BOOL CheckSequence(SLONG &slSize);             // a whole reliable message at the head; its size

  void Unlink(CPacket &pkt);                     // take a listed packet out; last sequence out kept

private:
  void Link(CPacket &pkt, CListNode &lnBefore);  // count it in, in front of a node of this list
  CPacketBuffer(const CPacketBuffer &);          // owns its packets: never copied
  CPacketBuffer &operator=(const CPacketBuffer &);
};
