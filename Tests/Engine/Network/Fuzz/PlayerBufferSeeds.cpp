// Writes the seed corpus of the player buffer fuzz target with the engine's own writers: a
// client's action messages with and without resends, and stored player targets.
// Usage: PlayerBufferSeeds <dir>

#include <Engine/Base/Stream.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/PlayerTarget.h>

#include <cstdio>
#include <string>
#include <vector>

static std::string _strDir;

static void WriteSeed(const std::string &strName, UBYTE ubFirst, const UBYTE *pub, SLONG slSize)
{
  FILE *f = fopen((_strDir + "/" + strName).c_str(), "wb");
  if (f == NULL) {
    perror(strName.c_str());
    exit(1);
  }
  fwrite(&ubFirst, 1, 1, f);
  fwrite(pub, 1, slSize, f);
  fclose(f);
}

static CPlayerAction Action(SQUAD llStamp)
{
  CPlayerAction pa;
  pa.pa_vTranslation = FLOAT3D(0, 0, -10.0f);
  pa.pa_aRotation = ANGLE3D(FLOAT(llStamp % 360), 0, 0);
  pa.pa_ulButtons = ULONG(llStamp / 50) & 7;
  pa.pa_llTimeStamp = llStamp;
  return pa;
}

int main(int argc, char **argv)
{
  if (argc != 2) {
    fprintf(stderr, "Usage: PlayerBufferSeeds <dir>\n");
    return 2;
  }
  _strDir = argv[1];
  CTStream::EnableStreamHandling();
  _pNetwork = new CNetworkLibrary;

  // three messages of a client, each with the earlier actions resent
  CNetworkMessage nm(MSG_ACTION);
  for (INDEX iMessage = 0; iMessage < 3; iMessage++) {
    const SQUAD llNewest = 1000 + 50 * iMessage;
    nm << Action(llNewest);
    INDEX ctResent = iMessage;
    nm.WriteBits(&ctResent, 2);
    for (INDEX i = 1; i <= ctResent; i++) {
      nm << Action(llNewest - 50 * i);
    }
  }
  WriteSeed("actions", 2, nm.nm_pBuffer + 1, nm.nm_slUsed - 1);

  CPlayerTarget pt;
  pt.Activate();
  pt.ApplyActionPacket(Action(1000));
  CTMemoryStream strm;
  pt.Write_t(strm);
  CPlayerTarget ptInactive;
  ptInactive.Write_t(strm);
  WriteSeed("target", 0x80, strm.ms_pubBuffer, strm.GetStreamSize());
  return 0;
}
