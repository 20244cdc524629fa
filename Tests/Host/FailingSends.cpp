// Preloaded (LD_PRELOAD) into a server that a host test wants to fail its sends to some addresses,
// on a machine that refuses the test the raw socket that would make the kernel fail them: sendto
// fails for datagrams to the IPv4 addresses that ZE_FAILING_SENDS names, each with its error
// ("127.0.0.5=22,127.0.0.6=13"), and lets every other datagram go.

#include <arpa/inet.h>
#include <dlfcn.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>

// The error a send to the address fails with, 0 when it goes.
static int FailingError(in_addr iaTo)
{
  const char *strFailing = getenv("ZE_FAILING_SENDS");
  for (const char *pch = strFailing != nullptr ? strFailing : ""; *pch != 0;) {
    char strAddress[16];
    int iError = 0, ctRead = 0;
    in_addr ia;
    if (sscanf(pch, "%15[0-9.]=%d%n", strAddress, &iError, &ctRead) != 2) {
      break;
    }
    if (inet_pton(AF_INET, strAddress, &ia) == 1 && ia.s_addr == iaTo.s_addr) {
      return iError;
    }
    pch += ctRead;
    pch += *pch == ',';
  }
  return 0;
}

extern "C" ssize_t sendto(int hSocket, const void *pvData, size_t ctBytes, int iFlags, const sockaddr *psaTo,
                          socklen_t slTo)
{
  typedef ssize_t (*SendTo)(int, const void *, size_t, int, const sockaddr *, socklen_t);
  static const SendTo pfnSendTo = (SendTo)dlsym(RTLD_NEXT, "sendto");
  if (psaTo != nullptr && psaTo->sa_family == AF_INET && slTo >= socklen_t(sizeof(sockaddr_in))) {
    const int iError = FailingError(((const sockaddr_in *)psaTo)->sin_addr);
    if (iError != 0) {
      errno = iError;
      return -1;
    }
  }
  return pfnSendTo(hSocket, pvData, ctBytes, iFlags, psaTo, slTo);
}
