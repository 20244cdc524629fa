// Seeds of the session state fuzz target, written by the engine itself: the default state of a
// small world, the state of the same world later in a game, a connect reply and a file list.
//   SessionStateSeeds <directory>

#include "../../Entities/Fuzz/WorldFuzzSupport.h"

#include <Engine/Base/CRCTable.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/SessionState.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Has the engine save a small world, then derives the seeds from it and puts before each the kind
// byte by which the fuzz target picks its reader. The world file must exist first, since the
// default state is made from it and the file list includes it. The later state is the default one
// read into the session, altered and written again. The reply reuses the properties buffer that
// went into the default state.
static void WriteSeed(const std::string &strDir, const char *strName, UBYTE ubKind, CTMemoryStream &strm)
{
  std::vector<UBYTE> aub(strm.GetStreamSize());
  // Writing left the position at the end of the stream, so it is rewound before the whole content
  // is read.
  strm.SetPos_t(0);
  strm.Read_t(aub.data(), SLONG(aub.size()));
  FILE *f = fopen((strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) return;
  fputc(ubKind, f);
  fwrite(aub.data(), 1, aub.size(), f);
  fclose(f);
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "usage: SessionStateSeeds <directory>\n");
    return 2;
  }
  const std::string strDir = argv[1];
  const std::string &strApp = worldfuzz::StartEngine();
  if (system(("mkdir -p '" + strApp + "Data' '" + strApp + "Levels'").c_str()) != 0) return 1;
  worldfuzz::WriteText(strApp + "Data/Listed.txt", "a file a list may name");
  _pShell = new CShell;
  _pShell->Initialize();
  try {
    {
      // The inner scope destroys this world once it is saved; what follows works from the file.
      CWorld wo;
      for (const char *strClass : {"Machine", "Holder", "Lamp"}) {
        CEntity *pen = wo.CreateEntity_t(CPlacement3D(), CTString((std::string("Classes/") + strClass + ".ecl").c_str()));
        pen->Initialize(EVoid());
      }
      wo.Save_t(CTString("Levels/Seed.wld"));
    }
    UBYTE aubProperties[2048] = {};
    CTMemoryStream strmDefault;
    NET_MakeDefaultState_t(CTString("Levels/Seed.wld"), 0xFFFFFFFF, aubProperties, strmDefault);
    WriteSeed(strDir, "default-state", 0, strmDefault);

    // the same state read back and moved on, as a server would send it later
    strmDefault.SetPos_t(0);
    CSessionState &ses = *_pNetwork->nl_psesState;
    ses.Read_t(&strmDefault);
    // Tick and sequence agree at 0.05 seconds a tick: 250 * 0.05 = 12.5.
    ses.sst_tmLastProcessedTick = 12.5f;
    ses.sst_iLastProcessedSequence = 250;
    ses.sst_aptTargets[2].Activate();
    CTMemoryStream strmLater;
    ses.Write_t(&strmLater);
    WriteSeed(strDir, "later-state", 0, strmLater);

    CTMemoryStream strmReply;
    strmReply << INDEX(MSG_REP_CONNECTREMOTESESSIONSTATE) << CTString("Welcome") << CTFileName(CTString("Levels/Seed.wld"))
              << ULONG(0xFFFFFFFF);
    // The properties go in raw, without a size, so the buffer must keep the 2048 bytes that the
    // target's ReadReply_t reads.
    strmReply.Write_t(aubProperties, sizeof(aubProperties));
    WriteSeed(strDir, "reply", 1, strmReply);

    CRCT_Init();
    CRCT_bGatherCRCs = TRUE;
    CRCT_AddFile_t(CTString("Data/Listed.txt"), 0);
    CRCT_AddFile_t(CTString("Levels/Seed.wld"), 0);
    CTMemoryStream strmList;
    // The target takes this type off the stream before it hands the rest to the CRC code, so it
    // must precede the list.
    strmList << INDEX(MSG_REP_FILELIST);
    CRCT_MakeFileList_t(strmList);
    WriteSeed(strDir, "file-list", 2, strmList);
  } catch (char *strError) {
    // Seeds written before the failure stay in the directory.
    fprintf(stderr, "SessionStateSeeds: %s\n", strError);
    return 1;
  }
  return 0;
}
