// Seeds of the master-server agent's fuzz target: the legacy and GameAgent queries, the agent's
// own replies to them, a GameAgent master list and server answer, and a legacy probe answer.
//   GameAgentSeeds <directory>

#include "GameAgentFuzzInput.h"
#include "../../FuzzSeedSupport.h"

using namespace gameagentfuzz;

static std::vector<UBYTE> Bytes(const std::string &str)
{
  return std::vector<UBYTE>(str.begin(), str.end());
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: %s <directory>\n", argv[0]);
    return 2;
  }
  const std::string strDir = argv[1];
  SetUpOnce();
  const std::vector<std::string> astrQueries = {
    "\\status\\", "\\info\\", "\\basic\\", "\\players\\", "\\rules\\", "\\secure\\ABCDEF", "\\info\\\\status\\",
    std::string("\x01\x10\x27\x00\x00", 5), "\x02", "\x03", "\x04",
  };
  INDEX iSeed = 0;
  for (const std::string &strQuery : astrQueries) {
    SaveSeed(strDir, CTString(0, "query%02d", iSeed), Bytes(strQuery));
    // the agent's reply to it
    Recorded().clear();
    Defence_Forget();
    ga_bMSLegacy = strQuery[0] == '\\';
    _sinFrom = Address(QUERIER, 40000);
    GameAgent_HandleQuery((const UBYTE *)strQuery.data(), INDEX(strQuery.size()));
    for (const Sent &s : Recorded()) {
      SaveSeed(strDir, CTString(0, "reply%02d", iSeed), Bytes(s.s_strData));
    }
    iSeed++;
  }
  SaveSeed(strDir, "list", Bytes(std::string("s\x7f\x00\x00\x02\x40\x9c\x7f\x00\x00\x03\x00\x64x", 14)));
  SaveSeed(strDir, "answer", Bytes("0;players;3;maxplayers;8;level;Arena;gametype;Coop;version;1.10;gamename;zelkorvremse;"
                                   "sessionname;Box One"));
  return 0;
}
