#pragma once
// The game stream: numbered blocks in which the server publishes every change of the shared
// simulation, one all-actions block per tick among them. A stream keeps its blocks newest
// first, each sequence number once, each block's buffer cut to its content.

#include <Engine/Base/Types.h>
#include <Engine/Base/Lists.h>
#include <Engine/Network/NetworkMessage.h>

class CTStream;

// One block: a message (type and content) with its place in the stream.
class ENGINE_API CNetworkStreamBlock : public CNetworkMessage {
public:
  CListNode nsb_lnStreamLink;   // link in a stream; unlinked while free
  INDEX nsb_iSeq;               // sequence number, -1 when none

  CNetworkStreamBlock(void);                                // no content, sequence -1
  CNetworkStreamBlock(NetworkMessageType type, INDEX iSeq); // just the type byte
  void WriteToMessage(CNetworkMessage &nm);     // entry: sequence, size, content
  BOOL ReadFromMessage(CNetworkMessage &nm);    // one entry; FALSE (cursor at the end) if cut
  void RemoveFromStream(void);                  // unlink from its stream
  void Write_t(CTStream &strm);                 // record: sequence, size, content
  void Read_t(CTStream &strm);                  // one record; empty below size 1, throws above 2048
};

class ENGINE_API CNetworkStream {
public:
  CListHead ns_lhBlocks;        // owned blocks, newest (highest sequence) first

  CNetworkStream(void);                                   // empty
  ~CNetworkStream(void);                                  // frees every block
  void Clear(void);                                       // frees every block
  void AddBlock(CNetworkStreamBlock &nsb);                // a shrunk copy, unless its sequence is present
  void AddAllocatedBlock(CNetworkStreamBlock *pnsb);      // takes ownership; a duplicate is freed
  void Copy(CNetworkStream &nsOther);                     // AddBlock of every block of the other
  void ReadBlock(CNetworkMessage &nm);                    // one entry of a message, added when whole
  INDEX GetBlockBySequence(INDEX iSeq, CNetworkStreamBlock *&pnsbBlock); // 1 found, 2 missing, 3 not yet
  INDEX GetOldestSequenceAfter(INDEX iSeq);               // lowest sequence >= iSeq, or iSeq
  INDEX GetNewestSequence(void);                          // highest sequence, -1 when empty
  CNetworkStreamBlock *GetOldestBlockFrom(INDEX iSeq);    // the lowest sequence >= iSeq, or NULL
  CNetworkStreamBlock *GetNextNewerBlock(CNetworkStreamBlock &nsb); // the one after it, or NULL
  void RemoveOlderBlocksBySequence(INDEX iSeq);           // frees blocks below the sequence
  void RemoveOlderBlocks(INDEX ctKeep);                   // keeps the newest ctKeep blocks
  INDEX WriteBlocksToMessage(CNetworkMessage &nm, INDEX ctBlocks); // newest entries; how many
  INDEX GetUsedBlocks(void);                              // number of blocks
  SLONG GetUsedMemory(void);                              // buffers and block objects, in bytes
};

