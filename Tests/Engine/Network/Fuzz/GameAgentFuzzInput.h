#pragma once
// What the master-server agent's fuzz target and its seed program share: a network library
// with a served session of no players, the host's settings, a master and a querying address,
// and a recorder in place of the agent's sends.

#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Network/GameAgent.h>
#include <Engine/Network/GameAgentInternal.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/ServerDefences.h>
#include <Engine/Network/SessionState.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <string>
#include <vector>

namespace gameagentfuzz {

// One datagram the agent sent.
struct Sent {
  sockaddr_in s_sinTo;
  std::string s_strData;
};

inline std::vector<Sent> &Recorded(void) { static std::vector<Sent> as; return as; }

inline INDEX Record(INDEX, const void *pvData, INDEX ctBytes, const sockaddr_in *psin)
{
  // as sendto: no address, no datagram
  if (psin == NULL) {
    return -1;
  }
  Recorded().push_back({*psin, std::string((const char *)pvData, size_t(ctBytes))});
  return ctBytes;
}

inline SQUAD &Counter(void) { static SQUAD ll = 1000000; return ll; }
inline SQUAD ReadCounter(void) { return Counter(); }

inline sockaddr_in Address(ULONG ulHost, UWORD uwPort)
{
  sockaddr_in sin = {};
  sin.sin_family = AF_INET;
  sin.sin_addr.s_addr = htonl(ulHost);
  sin.sin_port = htons(uwPort);
  return sin;
}

const ULONG MASTER = 0x7F000001;      // 127.0.0.1:9005
const ULONG QUERIER = 0x7F000002;     // 127.0.0.2:40000, also the probed server

inline CTString _strSessionName = "Fuzzed session";
inline CTString _strGameName = "zelkorvremse";
inline CTString _strExtras = "\\mode\\test";
inline INDEX _iDifficulty = 3;
inline CTString GameTypeName(INDEX iMode) { return CTString(0, "Mode%d", iMode); }

// The engine's parts once, the agent's socket open to nowhere and its sends recorded.
inline void SetUpOnce(void)
{
  if (_pTimer != NULL) {
    return;
  }
  new CTimer(CTimerCounter{&ReadCounter, 1000000});
  CTStream::EnableStreamHandling();
  _pShell = new CShell;
  _pShell->Initialize();
  _pShell->DeclareSymbol("INDEX net_iPort;", &net_iPort);
  _pShell->DeclareSymbol("CTString net_strLocalHost;", &net_strLocalHost);
  _pShell->DeclareSymbol("CTString gam_strSessionName;", &_strSessionName);
  _pShell->DeclareSymbol("INDEX gam_iStartDifficulty;", &_iDifficulty);
  _pShell->DeclareSymbol("CTString gam_strGameAgentExtras;", &_strExtras);
  _pShell->DeclareSymbol("CTString vrem_strGameName;", &_strGameName);
  _pShell->DeclareSymbol("CTString GetGameTypeNameZV(INDEX);", (void *)&GameTypeName);
  _pNetwork = new CNetworkLibrary;
  _pNetwork->nl_psesState->sst_ctMaxPlayers = 16;
  _pNetwork->nl_wldGame.SetName("Arena");
  ga_pfnSend = &Record;
  static sockaddr_in sinMaster = Address(MASTER, 9005);
  _sin = &sinMaster;
  _socket = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
  _bInitialized = TRUE;
}

}  // namespace gameagentfuzz
