#pragma once
// Where the game is installed: the application, executable and user directories (found before
// the console opens), and, after the banner, the library directory and, for a system-wide
// installation, the data directory, found by probing known places and searching the home.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>

#define GAMEDIR_PATHSIZE 1024         // strExePath, strDirPath and the user directory buffer
#define GAMEDIR_DATAPATHSIZE 2048     // _path, and the size of the data directory cache file

ENGINE_API extern char strExePath[GAMEDIR_PATHSIZE];  // the executable's directory, ending in a separator
ENGINE_API extern char strDirPath[GAMEDIR_PATHSIZE];  // the application directory derived from it
ENGINE_API extern CTFileName _fnmApplicationExe;      // strExePath relative to the application path
ENGINE_API extern CTFileName _fnmUserDir;             // the per-user directory, ending in a separator
ENGINE_API extern INDEX sys_iGameBits;                // pointer width of the build in bits
ENGINE_API extern INDEX sys_iSysPath;                 // 1 for a system installation (under /usr/bin/)
ENGINE_API extern CTFileName _fnmModLibPath;          // the game and mod libraries, ending in a separator
ENGINE_API extern char _path[GAMEDIR_DATAPATHSIZE];   // data directory of the home search or the cache
ENGINE_API extern UBYTE _testfiledone;                // the home search found the test file

ENGINE_API char *StrRev(char *str);                   // reverses a C text in place

ENGINE_API void SetupApplicationDirectories(void);                   // stage one: application, executable, user
ENGINE_API void SetupGameDirectories(const CTString &strGameID);     // stage two: libraries, then data (may end the process)
ENGINE_API void FindGameLibraries(const CTString &strGameID);        // sys_iSysPath and _fnmModLibPath
ENGINE_API void FindGameDataDirectory(const CTString &strGameID);    // cache, system, local, then home search
ENGINE_API BOOL SearchHomeForGameData(const char *strHome, const CTString &strGameID); // walk, cache on success
ENGINE_API void _list_dir(const char *strPath, INDEX iDepth, const CTString &strGameID); // depth-first home walk
ENGINE_API CTString GameDataTestFile(const CTString &strGameID);     // the archive that marks the data directory
ENGINE_API CTFileName DataDirectoryCacheFile(void);                  // user directory + log name + ".cfg"
