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
  return 0;
}
