#pragma once
// The game-file fuzz target's input and the levels it plays on: the first byte chooses how the
// rest is taken (a saved game to load, or a demo to play), the rest is the file. The target and
// its seed program build the same levels in their application directories, so that a seed's
// level names are found where the target runs.

#include "../../Entities/Fuzz/WorldFuzzSupport.h"
#include "SessionFuzzSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/Shell.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/RoomBuilder.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>

#include <string>

namespace gamefilefuzz {

using namespace sessionfuzz;

// A level of one room; with a changer, that asks at 0.1 s for the plain room and a traveller
// that goes along.
inline void MakeLevel(const char *strFile, BOOL bChanger)
{
  CWorld wo;
  CEntity *penRoom = wo.CreateEntity_t(CPlacement3D(), Fnm("Classes/Room.ecl"));
  penRoom->Initialize(EVoid());
  CBrushMip *pbm = penRoom->en_pbrBrush->GetFirstMip();
  CBrushSector &bsc = *pbm->bm_abscSectors.New(1);
  bsc.bsc_pbmBrushMip = pbm;
  MakeBoxSector(bsc, FLOAT3D(-20, 0, -20), FLOAT3D(20, 6, 20), TRUE);
  bsc.MakePlanesFromVertices();
  bsc.UpdateSector();
  penRoom->en_pbrBrush->CalculateBoundingBoxes();
  if (bChanger) {
    CEntity *penChanger = wo.CreateEntity_t(CPlacement3D(), Fnm("Classes/LevelChanger.ecl"));
    *(CTFileName *)((UBYTE *)penChanger + penChanger->PropertyForName("Level")->ep_slOffset) = Fnm("Levels/Room.wld");
    *(FLOAT *)((UBYTE *)penChanger + penChanger->PropertyForName("Change time")->ep_slOffset) = 0.1f;
    penChanger->Initialize(EVoid());
    CEntity *penTraveller = wo.CreateEntity_t(CPlacement3D(FLOAT3D(2, 1, 2), ANGLE3D(0, 0, 0)),
                                              Fnm("Classes/Traveller.ecl"));
    penTraveller->Initialize(EVoid());
  }
  wo.Save_t(Fnm(strFile));
}

// The engine with a shell, a console and the network library's settings, and the levels
// "Levels/Room.wld" and "Levels/Change.wld". Once.
inline const std::string &StartEngine(void)
{
  static std::string strDir;
  if (!strDir.empty()) {
    return strDir;
  }
  strDir = worldfuzz::StartEngine();
  delete _pTimer;
  new CTimer(CTimerCounter{&ReadMovingClock, 1000000, &SleepOnMovingClock});
  for (const char *strClass : {"LevelChanger", "Traveller"}) {
    worldfuzz::WriteText(strDir + "Classes/" + strClass + ".ecl",
                         std::string("Package: TFNM Bin\\ZTest.dll\nClass: CZ") + strClass + "\n");
  }
  if (system(("mkdir -p '" + strDir + "Levels' '" + strDir + "Temp' '" + strDir + "Save'").c_str()) != 0) {
    abort();
  }
  _pConsole = new CConsole;
  _pShell = new CShell;
  _pShell->Initialize();
  _pNetwork->Init("Fuzz");
  // games on this machine only
  _cmiComm.PrepareForUse(FALSE, FALSE);
  try {
    MakeLevel("Levels/Room.wld", FALSE);
    MakeLevel("Levels/Change.wld", TRUE);
  } catch (char *strError) {
    fprintf(stderr, "%s\n", strError);
    abort();
  }
  return strDir;
}

}  // namespace gamefilefuzz
