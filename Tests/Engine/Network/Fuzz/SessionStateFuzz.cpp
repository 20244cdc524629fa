// What a joining client reads from a server: by the first byte of the input, the session state
// record (read from memory into the game, as after the state delta), the connect reply, or the
// file list whose files' CRCs the client combines.

#include "../../Entities/Fuzz/WorldFuzzSupport.h"

#include <Engine/Base/CRCTable.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/SessionState.h>

#include <cstddef>
#include <cstdlib>
#include <cstdint>

enum InputKind { IK_STATE = 0, IK_REPLY = 1, IK_FILELIST = 2 };

static void ReadState_t(CTMemoryStream &strm)
{
  _pNetwork->nl_psesState->Read_t(&strm);
}

// The reply's fields in the order the join reads them.
static void ReadReply_t(CTMemoryStream &strm)
{
  INDEX iType;
  CTString strMOTD;
  CTFileName fnmWorld;
  ULONG ulSpawnFlags;
  UBYTE aubProperties[2048];
  strm >> iType >> strMOTD >> fnmWorld >> ulSpawnFlags;
  strm.Read_t(aubProperties, sizeof(aubProperties));
}

static void ReadFileList_t(CTMemoryStream &strm)
{
  INDEX iType;
  strm >> iType;
  CRCT_MakeCRCForFiles_t(strm);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubInput, size_t ctInput)
{
  if (_pShell == NULL) {
    const std::string &strDir = worldfuzz::StartEngine();
    if (system(("mkdir -p '" + strDir + "Data' '" + strDir + "Levels'").c_str()) != 0) return 0;
    worldfuzz::WriteText(strDir + "Data/Listed.txt", "a file a list may name");
    _pShell = new CShell;
    _pShell->Initialize();
    CRCT_Init();
  }
  if (ctInput < 1) {
    return 0;
  }
  CTMemoryStream strm;
  try {
    strm.Write_t(pubInput + 1, SLONG(ctInput - 1));
    strm.SetPos_t(0);
    switch (pubInput[0] % 3) {
    case IK_STATE: ReadState_t(strm); break;
    case IK_REPLY: ReadReply_t(strm); break;
    default: ReadFileList_t(strm); break;
    }
  } catch (char *) {
    // refused: what the join reports
  }
  _pNetwork->nl_wldGame.Clear();
  return 0;
}
