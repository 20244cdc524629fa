#pragma once
// R1, the scripted host: the host program as a dedicated server of the game, on a level it
// builds itself (--mkworld) from the game's classes, with a shell script run on every tick
// (cmd_cmdOnTick) that checks the game through the host's functions:
//
//   ZV_Expect(INDEX, CTString)   an expectation: "ZV t=<tick> passed: <text>" or "... FAILED: ..."
//   ZV_CountAlive(CTString)      the live entities of a class of that name
//   ZV_Quit(INDEX)               ends the run
//
// The run ends with "N passed, N failed" and fails when one expectation did.
//
//   felmortest::ScriptedHost host;
//   felmortest::ScriptRun run = host.Run("entity Marker at 0 0 0 0 0 0\n",
//       "if (cmd_tmTick >= 0.5) { ZV_Expect(ZV_CountAlive(\"Marker\") == 1, \"one marker\"); ZV_Quit(0); }");
//   EXPECT_EQ(run.iExit, 0) << run.strOut;
//
// Each host lays out an installation of its own in /tmp: the host program, the game's library,
// class files and data (ZData.gro), the test library beside them, and the files a test writes.
// Its game runs on the stepped clock (--stepped), as fast as the machine steps it; the bound of
// a run is real time.
// The level's world base is the game's, with one room around the origin, unless a test gives
// the whole level.

#include <Engine/Base/Types.h>

#include <string>
#include <utility>
#include <vector>

namespace felmortest {

struct ScriptRun {
  int iExit;            // the host's exit code
  std::string strOut;   // its standard output and standard error
};

class ScriptedHost {
public:
  ScriptedHost(void);
  ~ScriptedHost(void);
  const std::string &Dir(void) const { return sh_strDir; }    // the installation, ending with '/'
  void WriteFile(const std::string &strFile, const std::string &strBytes);  // below the installation
  void WriteTestClass(const std::string &strClass);   // "Classes/ZTest/<strClass>.ecl" of the test library's CZ<strClass>
  // Builds the level of these entity lines (LevelBuilder's form) and serves it with the tick
  // script until the script quits or the bound in seconds of real time passes.
  ScriptRun Run(const std::string &strEntities, const std::string &strTickScript, double dBound = 60.0);
  // The same on a level of that text, its world and rooms included.
  ScriptRun RunLevel(const std::string &strLevel, const std::string &strTickScript, double dBound = 60.0);
  // The same on "Levels/Rig.wld" as it stands, built before (and changed, say, on disk).
  ScriptRun Serve(const std::string &strTickScript, double dBound = 60.0);
  // Builds each level of the texts given by their names ("Levels/One" is built from
  // "Levels/One.zlv" into "Levels/One.wld"), then plays the first as a single-player game of
  // this machine (--play) with the script (read once, as the host's --script) until it quits.
  ScriptRun PlayLevels(const std::vector<std::pair<std::string, std::string>> &aLevels, const std::string &strScript,
                       double dBound = 60.0);
  // A single-player game in one room, the player starting at the origin, that reports its
  // players at 1.5 s ("ZV on: ...") and quits.
  ScriptRun PlayOneRoom(void);

  // The host run with these arguments after --dedicated (a tool: --mkworld, --mkmodel; or a server).
  ScriptRun Host(const std::string &strArguments, double dBound = 60.0);

private:
  std::string sh_strDir;
  ScriptRun Play(const std::string &strArguments, double dBound);   // the host as the arguments say
};

// The world file with the one stored value of that file-name property pointed at another name
// of its names block: a world damaged on disk that still loads.
void RenameInWorldFile(const std::string &strPath, ULONG ulPropertyID, const std::string &strName);

// Levels/Rig.wld built in the host's directory from a hall, an environment base "bird" and the
// further entity lines given, then damaged on disk: the bird's "Texture" names a file that is
// there, so the world loads, but is no texture, while the skin it wears is one. A copy of the bird
// fails at its start.
void BuildWorldWithABirdThatCannotStart(ScriptedHost &host, const std::string &strEntities);

}  // namespace felmortest
