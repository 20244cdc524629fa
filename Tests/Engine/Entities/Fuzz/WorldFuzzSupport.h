#pragma once
// The engine as the world reader's fuzz target and its seed program start it: an application
// directory in /tmp with libZTest.so in its Bin/ and a class file for each class a world of the
// test library names, stream handling with memory streams of 256 KiB, a frozen timer, the
// stocks, a network library, the textures of terrain layers and the skeletal tree's assets.

#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Network/Network.h>
#include <Engine/Sound/SoundLibrary.h>

#include "../../Base/Fuzz/FuzzStocks.h"
#include "../../Ska/InstanceTreeSupport.h"
#include "../../Terrain/TerrainTextures.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace worldfuzz {

inline SQUAD FrozenCounter(void) { return 0; }

inline void WriteText(const std::string &strPath, const std::string &strText)
{
  FILE *f = fopen(strPath.c_str(), "wb");
  if (f == NULL) {
    abort();
  }
  fwrite(strText.data(), 1, strText.size(), f);
  fclose(f);
}

// Starts once; returns the application directory, ending in '/'.
inline const std::string &StartEngine(void)
{
  static std::string strDir;
  if (!strDir.empty()) {
    return strDir;
  }
  char strTemplate[] = "/tmp/ze_worldfuzz_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    abort();
  }
  strDir = std::string(strTemplate) + "/";
  const std::string strCommand = "mkdir -p '" + strDir + "Bin' '" + strDir + "Classes' && cp '" ZE_ZTEST_LIB "' '" +
                                 strDir + "Bin/'";
  if (system(strCommand.c_str()) != 0) {
    abort();
  }
  for (const char *strClass : {"RoomBase", "Room", "Holder", "Machine", "Lamp", "Light", "Base", "Field", "Mover", "Player", "PlayerStart", "Everything"}) {
    WriteText(strDir + "Classes/" + strClass + ".ecl",
              std::string("Package: TFNM Bin\\ZTest.dll\nClass: CZ") + strClass + "\n");
  }
  _fnmApplicationPath = CTString(strDir.c_str());
  CTStream::EnableStreamHandling();
  // Every memory stream takes its whole capacity at once, and the sanitizers poison and clear
  // it on every allocation and release: the default 128 MiB cost most of an input's time. The
  // inputs (at most 64 KiB) and what is written back from them fit in 256 KiB.
  _ulMaxLenghtOfSavingFile = 256 << 10;
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  fuzz::MakeStocks();
  _pNetwork = new CNetworkLibrary;
  // as the engine's start-up makes it: level changes, loads and demos mute it
  _pSound = new CSoundLibrary;
  // the layer textures a world's terrains name, and the assets of skeletal models
  terraintex::WriteTextures(strDir);
  if (!skatest::WriteTreeAssets(strDir)) {
    abort();
  }
  return strDir;
}

// The settings, for the programs that read whole worlds: a world's missing texture asks them
// whether the editor's default stands in.
inline void StartShell(void)
{
  if (_pShell == NULL) {
    _pShell = new CShell;
    _pShell->Initialize();
  }
}

}  // namespace worldfuzz
