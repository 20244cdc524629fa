// A server and a client in two processes on 127.0.0.1, on the real clock: the client joins
// by the hand-shake, reliable messages and a large stream cross in both directions whole and
// in order, and once the server process is gone the client gives it up.

#include "NetworkTestSupport.h"

#include <Engine/Network/MessageDispatcher.h>

#include <sys/wait.h>
#include <time.h>

// This file's names, apart from those of the files compiled with it.
namespace transportprocessestests {

using namespace nettest;

namespace {

SQUAD ReadMicroseconds(void)
{
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return SQUAD(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// A message of a type and some bytes that depend on their position.
CNetworkMessage *MakeMessage(SLONG slSize)
{
  CNetworkMessage *pnm = new CNetworkMessage(MSG_INF_CHATLINE);
  for (SLONG i = 1; i < slSize; i++) {
    const UBYTE ub = UBYTE(i * 7 + slSize);
    pnm->Write(&ub, 1);
  }
  return pnm;
}

bool SameMessage(CNetworkMessage &nmReceived, SLONG slSize)
{
  CNetworkMessage *pnm = MakeMessage(slSize);
  const bool bSame = Content(nmReceived) == Content(*pnm);
  delete pnm;
  return bSame;
}

const SLONG slStreamSize = 100000;

UBYTE StreamByte(SLONG i) { return UBYTE((i * 131) >> 3); }

// How long a step may take: every wait ends on what it waits for, and a loaded machine may
// keep either process from running for a long while.
const SQUAD llBoundMicroseconds = 120000000;

// Runs passes until the condition holds or the bound passes.
template <class Condition>
bool PumpUntil(BOOL bServer, Condition cond)
{
  const SQUAD llDeadline = ReadMicroseconds() + llBoundMicroseconds;
  while (ReadMicroseconds() < llDeadline) {
    if (bServer) {
      _cmiComm.Server_Update();
    } else if (!_cmiComm.Client_Update()) {
      return false;
    }
    if (cond()) {
      return true;
    }
    usleep(1000);
  }
  return false;
}

// The client process: its steps, each failure its own exit code.
int RunClient(UWORD uwServerPort)
{
  ResetTransport();
  net_iPort = uwServerPort;
  CMessageDispatcher md;     // first: it makes the transport ready
  try {
    _cmiComm.PrepareForUse_t(TRUE, TRUE);
  } catch (char *) {
    return 10;
  }
  // a first attempt waits only 0.3 s for the answer, as a host's does: asked again, as a host
  // asks, until the server answers
  for (const SQUAD llDeadline = ReadMicroseconds() + llBoundMicroseconds;;) {
    try {
      _cmiComm.Client_Init_t(LOOPBACK);
      break;
    } catch (char *) {
      if (ReadMicroseconds() >= llDeadline) {
        return 10;
      }
    }
  }
  CNetworkMessage *pnm1 = MakeMessage(1), *pnm2048 = MakeMessage(2048);
  md.SendToServerReliable(*pnm1);
  md.SendToServerReliable(*pnm2048);

  CNetworkMessage nm;
  if (!PumpUntil(FALSE, [&]() { return md.ReceiveFromServerReliable(nm); }) || !SameMessage(nm, 1)) return 11;
  if (!PumpUntil(FALSE, [&]() { return md.ReceiveFromServerReliable(nm); }) || !SameMessage(nm, 2048)) return 12;
  CTMemoryStream strm;
  if (!PumpUntil(FALSE, [&]() { return md.ReceiveFromServerReliable(strm); })) return 13;
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  bool bStreamWhole = slSize == slStreamSize;
  for (SLONG i = 0; bStreamWhole && i < slSize; i++) bStreamWhole = ((UBYTE *)pv)[i] == StreamByte(i);
  strm.UnlockBuffer();
  if (!bStreamWhole) return 14;

  // all came: the server may go
  md.SendToServerReliable(*pnm1);
  delete pnm1;
  delete pnm2048;
  // with the server gone, a reliable message is given up after the retry limit; until it goes
  // each one is acknowledged, and the next follows
  net_iMaxSendRetries = 3;
  net_fSendRetryWait = 0.1f;
  CNetworkMessage nmLast(MSG_INF_CLIENTLEAVES);
  const SQUAD llDeadline = ReadMicroseconds() + llBoundMicroseconds;
  while (ReadMicroseconds() < llDeadline) {
    if (!cm_ciLocalClient.IsOutputPending()) {
      md.SendToServerReliable(nmLast);
    }
    if (!_cmiComm.Client_Update()) {
      return _cmiComm.Client_IsConnected() ? 16 : 0;
    }
    usleep(1000);
  }
  return 15;
}

TEST(TransportProcesses, AServerAndAClientExchangeMessagesAndAStreamUntilTheServerGoes)
{
  CTimer *ptm = new CTimer(CTimerCounter{&ReadMicroseconds, 1000000});
  EnableStreamsOnce();
  ResetTransport();
  CMessageDispatcher md;     // first: it makes the transport ready
  const UWORD uwPort = FreePort();
  net_iPort = uwPort;
  _cmiComm.PrepareForUse_t(TRUE, FALSE);
  _cmiComm.Server_Init_t();
  fflush(NULL);

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    _exit(RunClient(uwPort));
  }

  // the client's first message is its session request: the test, as the server, gives it slot 1
  CNetworkMessage nmAsked;
  CAddress adrAsked;
  ULONG ulAsked = 0;
  ASSERT_TRUE(PumpUntil(TRUE, [&]() { return md.ReceiveSessionRequest(adrAsked, ulAsked, nmAsked); }));
  EXPECT_TRUE(SameMessage(nmAsked, 1));
  _cmiComm.Server_OpenSlot(1, adrAsked, ulAsked);
  CNetworkMessage *pnm1 = MakeMessage(1), *pnm2048 = MakeMessage(2048);
  md.SendToClientReliable(1, *pnm1);
  md.SendToClientReliable(1, *pnm2048);
  CTMemoryStream strm;
  for (SLONG i = 0; i < slStreamSize; i++) {
    const UBYTE ub = StreamByte(i);
    strm.Write_t(&ub, 1);
  }
  md.SendToClientReliable(1, strm);
  delete pnm1;
  delete pnm2048;

  CNetworkMessage nm;
  ASSERT_TRUE(PumpUntil(TRUE, [&]() { return md.ReceiveFromClientReliable(1, nm); }));
  EXPECT_TRUE(SameMessage(nm, 2048));
  // the client says it has everything
  EXPECT_TRUE(PumpUntil(TRUE, [&]() { return md.ReceiveFromClientReliable(1, nm); }));

  // the server goes
  _cmiComm.Server_Close();
  _cmiComm.Unprepare();
  int iStatus = 0;
  ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
  ASSERT_TRUE(WIFEXITED(iStatus));
  EXPECT_EQ(WEXITSTATUS(iStatus), 0) << "the client's failed step";
  ResetTransport();
  delete ptm;
}

}  // namespace

}  // namespace transportprocessestests
