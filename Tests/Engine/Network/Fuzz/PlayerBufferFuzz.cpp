// libFuzzer target: what a client's action message and a saved player slot bring in. The first
// byte is the server's limit of queued actions (low two bits plus one) and, in its top bit,
// whether the rest is a stored player target instead. A message is read by a player buffer,
// whose queue must keep to the limit, and the differences it hands out must rebuild, on the
// owning client and on another, exactly the actions it handed out.

#include "../PlayerBufferTestSupport.h"

#include <Engine/Base/Stream.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/PlayerTarget.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
  CTStream::EnableStreamHandling();
  // a memory stream takes its whole capacity at once, which the sanitizers poison and clear:
  // the inputs fit in far less than the default 128 MiB
  _ulMaxLenghtOfSavingFile = 256 << 10;
  _pNetwork = new CNetworkLibrary;
  return 0;
}

static BOOL SameRecord(const CPlayerAction &pa0, const CPlayerAction &pa1, BOOL bWithStamp)
{
  return memcmp(&pa0, &pa1, offsetof(CPlayerAction, pa_llTimeStamp)) == 0 &&
         (!bWithStamp || pa0.pa_llTimeStamp == pa1.pa_llTimeStamp);
}

static void FuzzActions(INDEX ctLimit, const uint8_t *data, size_t size)
{
  CNetworkMessage nm(MSG_ACTION);
  nm.Write(data, SLONG(size > 2000 ? 2000 : size));
  nm.Rewind();

  CPlayerBuffer pbf;
  pbf.Activate(1);
  CPlayerTarget ptOwner, ptOther;
  ptOwner.Activate();
  ptOther.Activate();
  for (INDEX iMessage = 0; iMessage < 4 && !nm.EndOfMessage(); iMessage++) {
    pbf.ReceiveActionPacket(nm, ctLimit);
    if (pbf.pbf_abActions.GetCount() > ctLimit) {
      abort();
    }
    playerbuffertest::ShipOneTick(pbf, ptOwner, ptOther);
    if (!SameRecord(ptOwner.pt_paLastAction, pbf.pbf_paLastAction, TRUE) ||
        !SameRecord(ptOther.pt_paLastAction, pbf.pbf_paLastAction, FALSE) ||
        ptOther.pt_paLastAction.pa_llTimeStamp != 0) {
      abort();
    }
  }
}

static void FuzzTarget(const uint8_t *data, size_t size)
{
  CTMemoryStream strm((void *)data, SLONG(size), CTStream::OPENMODE_READ);
  CPlayerTarget pt;
  try {
    pt.Read_t(strm);
  } catch (const char *) {
  }
  // the empty world has no entity an index could name
  if (pt.pt_penPlayerEntity != NULL) {
    abort();
  }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size < 1) {
    return 0;
  }
  if (data[0] & 0x80) {
    FuzzTarget(data + 1, size - 1);
  } else {
    FuzzActions((data[0] & 3) + 1, data + 1, size - 1);
  }
  return 0;
}
