#pragma once
// Shared helpers of the network tests: captured console warnings, message bytes, streams.

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/NetworkMessage.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nettest {

// Console output is captured from here on, starting empty.
inline void CaptureConsole(void)
{
  if (_pConsole == NULL) {
    _pConsole = new CConsole;
  }
  con_bCapture = 1;
  con_strCapture = "";
}

// Memory streams need the engine's stream handling, switched on once per process.
inline void EnableStreamsOnce(void)
{
  static bool bEnabled = false;
  if (!bEnabled) {
    CTStream::EnableStreamHandling();
    bEnabled = true;
  }
}

// How often a text was printed since the capture started.
inline int CountPrinted(const std::string &strWhat)
{
  std::string strAll = con_strCapture.str_String;
  int ct = 0;
  for (size_t i = strAll.find(strWhat); i != std::string::npos; i = strAll.find(strWhat, i + 1)) {
    ct++;
  }
  return ct;
}

inline int OverReadings(void) { return CountPrinted("Warning: Message over-reading!\n"); }
inline int OverWritings(void) { return CountPrinted("Warning: Message over-writing!\n"); }

// The content of a message, type byte included.
inline std::vector<UBYTE> Content(const CNetworkMessage &nm)
{
  return std::vector<UBYTE>(nm.nm_pBuffer, nm.nm_pBuffer + (nm.nm_slUsed > 0 ? nm.nm_slUsed : 0));
}

// A received message: the given bytes as its content, read from after the type byte.
inline void Receive(CNetworkMessage &nm, const std::vector<UBYTE> &aub)
{
  ASSERT_LE(aub.size(), (size_t)nm.nm_slCapacity);
  std::copy(aub.begin(), aub.end(), nm.nm_pBuffer);
  nm.SetContent((SLONG)aub.size());
}

}  // namespace nettest
