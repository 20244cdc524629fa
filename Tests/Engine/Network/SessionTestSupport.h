#pragma once
// Shared set-up of the tests that run the game session over the movers' game world: the
// engine parts, a shell and the network library, with the game's player class file naming a
// class of the test library.

#include "../Physics/MoverTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundLibrary.h>

#include <string>

namespace sessiontest {

class SessionTest : public movertest::MoverTest {
protected:
  CSessionState &m_ses = *_pNetwork->nl_psesState;

  // strEclFile names strClass of the test library before the shell and the network start.
  void StartSession(const char *strEclFile, const char *strClass)
  {
    MoverTest::SetUp();
    restest::WriteInstallFile(strEclFile, "Package: TFNM Bin\\ZTest.dll\nClass: " + std::string(strClass) + "\n");
    _pShell = new CShell;
    _pShell->Initialize();
    _pNetwork->Init("ZelkorVrem");
    // the engine's start-up makes it; a level change, a load and a demo mute it
    if (_pSound == NULL) {
      _pSound = new CSoundLibrary;
    }
  }
  // Every player slot of the session freed.
  void DeactivateTargets(void)
  {
    for (INDEX i = 0; i < 16; i++) {
      m_ses.sst_aptTargets[i].Deactivate();
    }
  }
};

}  // namespace sessiontest
