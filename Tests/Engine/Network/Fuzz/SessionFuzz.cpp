// What the server and anyone else send reaches a connected client's session: its loop, the game
// stream processing of a session with two players, and a serving machine's remote console.
// The server is a client interface paired in memory with the local client.

#include "SessionFuzzInput.h"
#include "../../Entities/Fuzz/WorldFuzzSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/NetworkStream.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/SessionState.h>

#include <cstddef>
#include <cstdint>

static SQUAD _llCounter = 0;
static SQUAD ReadCounter(void) { return _llCounter; }

static CClientInterface *_pciServer = NULL;

static void StartSession(void)
{
  const std::string &strDir = worldfuzz::StartEngine();
  worldfuzz::WriteText(strDir + "Classes/Player.ecl", "Package: TFNM Bin\\ZTest.dll\nClass: CZPlayer\n");
  delete _pTimer;
  new CTimer(CTimerCounter{&ReadCounter, 1000000});
  _pConsole = new CConsole;
  _pShell = new CShell;
  _pShell->Initialize();
  _pNetwork->Init("Fuzz");
  // remote commands are refused: the password is in no seed
  net_strAdminPassword = "a password no seed holds";
  _pciServer = new CClientInterface;
}

// A session with players in slots 0 and 3, the stream at sequence 1, the server paired.
static void ResetSession(void)
{
  CNetworkLibrary &nl = *_pNetwork;
  nl.nl_wldGame.Clear();
  delete nl.nl_psesState;
  nl.nl_psesState = new CSessionState;
  nl.nl_bServing = TRUE;
  nl.nl_psesState->sst_sspParams.Update();
  Defence_Forget();
  _pciServer->Clear();
  cm_ciLocalClient.Clear();
  cm_ciBroadcast.Clear();
  _pciServer->SetLocal(NULL);
  cm_ciLocalClient.SetLocal(_pciServer);
  cm_ciBroadcast.SetLocal(NULL);
  cm_bNetworkInitialized = TRUE;
  _cmiComm.cci_bServer = TRUE;
  _cmiComm.cci_bClientInitialized = TRUE;

  static const CPlayerCharacter pcA("A"), pcB("B");
  const CPlayerCharacter *appc[2] = {&pcA, &pcB};
  const INDEX aiSlots[2] = {0, 3};
  for (INDEX i = 0; i < 2; i++) {
    CNetworkStreamBlock nsb(MSG_SEQ_ADDPLAYER, i);
    nsb << SLONG(aiSlots[i]) << *appc[i];
    nsb.Rewind();
    nl.nl_psesState->ProcessGameStreamBlock(nsb);
  }
  nl.nl_psesState->sst_iLastProcessedSequence = 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pubInput, size_t ctInput)
{
  if (_pNetwork == NULL || _pShell == NULL) {
    StartSession();
  }
  ResetSession();
  con_bCapture = 0;

  size_t iOffset = 0;
  UBYTE ubKind;
  const UBYTE *pub;
  SLONG slSize;
  while (sessionfuzz::NextPiece(pubInput, ctInput, iOffset, ubKind, pub, slSize)) {
    switch (ubKind & 3) {
    case sessionfuzz::PK_UNRELIABLE: _pciServer->Send(pub, slSize, FALSE); break;
    case sessionfuzz::PK_RELIABLE: _pciServer->Send(pub, slSize, TRUE); break;
    default: {
      CPacket *ppkt = new CPacket;
      if (!ppkt->WriteToPacket(pub, slSize, 0, 1, BROADCAST_CLIENT_ID, slSize)) {
        delete ppkt;
        break;
      }
      ppkt->pkt_adrAddress = CAddress{0x7F000001, 4000, BROADCAST_CLIENT_ID};
      cm_ciBroadcast.ci_pbInputBuffer.AppendPacket(*ppkt, FALSE);
      break;
    }
    }
    if (ubKind & sessionfuzz::PK_PASS) {
      _llCounter += 50000;
      cm_ciLocalClient.ExchangeBuffers();
      _pNetwork->MainLoop();
      _pciServer->ExchangeBuffers();
      _pciServer->UpdateInputBuffers();
      // what the client sent back is read and dropped
      UBYTE aub[2048];
      SLONG slReceived = sizeof(aub);
      while (_pciServer->Receive(aub, slReceived, FALSE) || _pciServer->Receive(aub, slReceived, TRUE)) {
        slReceived = sizeof(aub);
      }
      cm_ciBroadcast.ci_pbOutputBuffer.Clear();
    }
  }
  _llCounter += 50000;
  cm_ciLocalClient.ExchangeBuffers();
  _pNetwork->MainLoop();
  return 0;
}
