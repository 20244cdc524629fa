// Writes the seed corpus of the server's fuzz target with the engine's own writers: the
// differences DIFF_Diff_t makes of the seed state and its changes, pairs of states, and the
// messages of a scripted client from its connect request to leaving.
// Usage: ServerSeeds <dir>

#include "ServerFuzzInput.h"

#include <Engine/Base/Stream.h>

#include <cstdio>
#include <string>

using namespace difftest;

static std::string _strDir;

static void WriteSeed(const std::string &strName, UBYTE ubMode, const Bytes &aub)
{
  FILE *f = fopen((_strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName.c_str());
    exit(1);
  }
  fputc(ubMode, f);
  fwrite(aub.data(), 1, aub.size(), f);
  fclose(f);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: %s <dir>\n", argv[0]);
    return 1;
  }
  _strDir = argv[1];
  CTStream::EnableStreamHandling();

  const Bytes aubSeed = ServerFuzzSeedState();
  const Bytes aubChanged = State("SESSION2", {{1, {1, 2, 3}}, {2, {4, 5, 6}}, {8, {9, 8, 9, 9}}, {5, {7}}}, "");
  std::string strError;
  WriteSeed("undiff-same", SFM_UNDIFF, Diff(aubSeed, aubSeed, strError));
  WriteSeed("undiff-changed", SFM_UNDIFF, Diff(aubSeed, aubChanged, strError));

  Bytes aubPair = {UBYTE(aubSeed.size()), UBYTE(aubSeed.size() >> 8)};
  aubPair.insert(aubPair.end(), aubSeed.begin(), aubSeed.end());
  aubPair.insert(aubPair.end(), aubChanged.begin(), aubChanged.end());
  WriteSeed("diff-pair", SFM_DIFF, aubPair);
  WriteSeed("messages", SFM_MESSAGES, ServerFuzzSeedMessages());

  // what the server refuses: costly requests asked again and again, file checks naming blocks
  // it never made, and replies piling up behind one never acknowledged
  Bytes aubFloods;
  CNetworkMessage nmConnect(MSG_REQ_CONNECTREMOTESESSIONSTATE);
  nmConnect << ULONG(0x56544147) << INDEX(10000) << INDEX(10) << CTString("") << CTString("") << INDEX(0);
  nmConnect << INDEX(2) << INDEX(4000) << INDEX(1000);
  for (INDEX i = 0; i < 8; i++) {
    AppendMessage(aubFloods, 0, nmConnect);
    AppendMessage(aubFloods, 0, CNetworkMessage(MSG_REQ_STATEDELTA));
    AppendMessage(aubFloods, 0, CNetworkMessage(MSG_REQ_FILELIST));
  }
  WriteSeed("costly-floods", SFM_MESSAGES, aubFloods);
  Bytes aubChecks;
  AppendMessage(aubChecks, 0, nmConnect);
  for (INDEX iSequence : {INDEX(0x7FFFFFFF), INDEX(-2), INDEX(0x80000000), INDEX(1000)}) {
    CNetworkMessage nmCRC(MSG_INF_FILECRC);
    nmCRC << ULONG(0) << iSequence;
    AppendMessage(aubChecks, 0, nmCRC);
  }
  WriteSeed("lying-file-checks", SFM_MESSAGES, aubChecks);
  Bytes aubAdmin;
  AppendMessage(aubAdmin, 0, nmConnect);
  CNetworkMessage nmAdmin(MSG_REQ_REMOTEADMIN);
  nmAdmin << CTString("") << CTString("x");
  for (INDEX i = 0; i < 150; i++) {
    AppendMessage(aubAdmin, 0, nmAdmin);
  }
  WriteSeed("admin-flood", SFM_MESSAGES, aubAdmin);
  return 0;
}
