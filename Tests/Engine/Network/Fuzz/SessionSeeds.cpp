// Seeds of the session fuzz target: what a server sends during a game (game-stream blocks of
// every kind, in order and with a gap, keep-alives, latencies, chat, remote administration
// output, the disconnect order) and remote console requests.
//   SessionSeeds <directory>

#include "SessionFuzzInput.h"

#include <Engine/Base/Stream.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkStream.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace sessionfuzz;

// Builds five inputs out of pieces and saves each to its own file. Game-stream blocks are gathered
// and packed into one message by AppendBlocks, which hands it to Append; other messages go to
// Append directly, and console text goes in as broadcast datagrams. Each piece carries PK_PASS, so
// the target runs its main loop before it takes the next. Block numbers and slots fit the session
// the target resets to: players in slots 0 and 3, sequence 1 processed last.
static void Append(std::vector<UBYTE> &aub, UBYTE ubKind, const CNetworkMessage &nm)
{
  AppendPiece(aub, ubKind | PK_PASS, nm.nm_pBuffer, nm.nm_slUsed);
}

static void AppendText(std::vector<UBYTE> &aub, const std::string &str)
{
  // The type byte comes first and a zero ends the text, so "status" makes a payload of 8 bytes.
  std::vector<UBYTE> aubDatagram = {MSG_INF_CONSOLELOG};
  aubDatagram.insert(aubDatagram.end(), str.begin(), str.end());
  aubDatagram.push_back(0);
  AppendPiece(aub, PK_BROADCAST | PK_PASS, aubDatagram.data(), SLONG(aubDatagram.size()));
}

// The blocks as one packed game-stream message.
static void AppendBlocks(std::vector<UBYTE> &aub, const std::vector<CNetworkStreamBlock *> &apnsb)
{
  CNetworkMessage nmBlocks(MSG_GAMESTREAMBLOCKS);
  for (CNetworkStreamBlock *pnsb : apnsb) {
    pnsb->WriteToMessage(nmBlocks);
    // The blocks belong to this function, so callers must pass heap blocks and not use them
    // afterwards.
    delete pnsb;
  }
  CNetworkMessage nmPacked(MSG_GAMESTREAMBLOCKS);
  nmBlocks.PackDefault(nmPacked);
  Append(aub, PK_UNRELIABLE, nmPacked);
}

static CNetworkStreamBlock *Ticks(INDEX iSeq)
{
  // The time follows from the sequence at 0.05 seconds a step: sequence 2 gives 0.1 and 7 gives
  // 0.35.
  CNetworkStreamBlock *pnsb = new CNetworkStreamBlock(MSG_SEQ_ALLACTIONS, iSeq);
  *pnsb << FLOAT(iSeq * 0.05f);
  return pnsb;
}

static void WriteSeed(const std::string &strDir, const char *strName, const std::vector<UBYTE> &aub)
{
  FILE *f = fopen((strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName);
    exit(1);
  }
  fwrite(aub.data(), 1, aub.size(), f);
  fclose(f);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: SessionSeeds <directory>\n");
    return 2;
  }
  const std::string strDir = argv[1];
  CTStream::EnableStreamHandling();
  const CPlayerCharacter pcC("C");

  std::vector<UBYTE> aubBlocks;
  {
    CNetworkStreamBlock *pnsbPause = new CNetworkStreamBlock(MSG_SEQ_SETPAUSE, 3);
    *pnsbPause << SLONG(1) << CTString("Admin");
    CNetworkStreamBlock *pnsbCharacter = new CNetworkStreamBlock(MSG_SEQ_NEWCHARACTER, 4);
    *pnsbCharacter << SLONG(3) << pcC;
    CNetworkStreamBlock *pnsbLeave = new CNetworkStreamBlock(MSG_SEQ_REMPLAYER, 5);
    *pnsbLeave << SLONG(0);
    CNetworkStreamBlock *pnsbJoin = new CNetworkStreamBlock(MSG_SEQ_ADDPLAYER, 6);
    *pnsbJoin << SLONG(5) << pcC;
    // Sequences 2 to 7 have no hole and continue from the target's 1, so none has to wait for a
    // missing block.
    AppendBlocks(aubBlocks, {Ticks(2), pnsbPause, pnsbCharacter, pnsbLeave, pnsbJoin, Ticks(7)});
  }
  WriteSeed(strDir, "blocks", aubBlocks);

  // a player comes and goes twice in one slot, and predictors, if any, go before each block
  std::vector<UBYTE> aubComesAndGoes;
  {
    std::vector<CNetworkStreamBlock *> apnsb = {Ticks(2)};
    for (INDEX i = 0; i < 4; i++) {
      // Even i adds and odd i removes, which makes sequences 3 to 6 add, remove, add, remove; only
      // an add carries a character after the slot.
      CNetworkStreamBlock *pnsb = new CNetworkStreamBlock(i % 2 == 0 ? MSG_SEQ_ADDPLAYER : MSG_SEQ_REMPLAYER, 3 + i);
      *pnsb << SLONG(1);
      if (i % 2 == 0) *pnsb << pcC;
      apnsb.push_back(pnsb);
    }
    apnsb.push_back(Ticks(7));
    AppendBlocks(aubComesAndGoes, apnsb);
  }
  WriteSeed(strDir, "comes-and-goes", aubComesAndGoes);

  std::vector<UBYTE> aubGap;
  // Blocks 4 and 5 arrive while 2 is still awaited; 2 then comes alone, and 3 comes with 2
  // repeated, which closes the gap and adds a duplicate.
  AppendBlocks(aubGap, {Ticks(4), Ticks(5)});
  AppendBlocks(aubGap, {Ticks(2)});
  AppendBlocks(aubGap, {Ticks(3), Ticks(2)});
  WriteSeed(strDir, "gap", aubGap);

  std::vector<UBYTE> aubMessages;
  Append(aubMessages, PK_UNRELIABLE, CNetworkMessage(MSG_INF_HEARTBEAT));
  {
    CNetworkMessage nmLatencies(MSG_INF_LATENCIES);
    // Each of the 16 slots has a presence bit, and a 10-bit ping follows only where it is set.
    // Slots 0, 3 and 9 give 0, 120 and 360, so this part takes 16 + 3 * 10 = 46 bits.
    for (INDEX iPlayer = 0; iPlayer < 16; iPlayer++) {
      UBYTE ubPresent = iPlayer == 0 || iPlayer == 3 || iPlayer == 9;
      nmLatencies.WriteBits(&ubPresent, 1);
      UWORD uwPing = UWORD(iPlayer * 40);
      if (ubPresent) nmLatencies.WriteBits(&uwPing, 10);
    }
    Append(aubMessages, PK_UNRELIABLE, nmLatencies);
    CNetworkMessage nmChat(MSG_INF_CHATLINE);
    nmChat << ULONG(0x9) << CTString("hello");
    Append(aubMessages, PK_UNRELIABLE, nmChat);
    CNetworkMessage nmServerChat(MSG_INF_CHATLINE);
    // With a sender mask of zero, a name stands before the text.
    nmServerChat << ULONG(0) << CTString("Server") << CTString("welcome");
    Append(aubMessages, PK_UNRELIABLE, nmServerChat);
    CNetworkMessage nmAdmin(MSG_REP_REMOTEADMIN);
    nmAdmin << CTString("line");
    Append(aubMessages, PK_RELIABLE, nmAdmin);
    CNetworkMessage nmOrder(MSG_INF_DISCONNECTED);
    nmOrder << CTString("Kicked");
    // The order to disconnect goes last, so that the messages before it meet a session still in
    // play.
    Append(aubMessages, PK_RELIABLE, nmOrder);
  }
  WriteSeed(strDir, "messages", aubMessages);

  std::vector<UBYTE> aubConsole;
  AppendText(aubConsole, "rcmd 7 \"guess\"Echo(\"x\")");
  AppendText(aubConsole, "RCMD 8 \"\"");
  AppendText(aubConsole, "status");
  WriteSeed(strDir, "console", aubConsole);
  return 0;
}
