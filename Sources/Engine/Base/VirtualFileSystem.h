#pragma once
// Resolution of engine file names to files on disk or entries of mounted group archives.
// The active mod's directory and archives lie over the installation's, a second installation
// (the CD path) is searched last, and the user's own files go to the per-user directory.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Templates/DynamicStackArray.h>

// ExpandFilePath flags
#define EXPAND_READ        1UL
#define EXPAND_WRITE       2UL
#define EXPAND_NOARCHIVES  0x80000000UL
// ExpandFilePath results
#define EXPANDED_NONE       0
#define EXPANDED_FILE       1
#define EXPANDED_ARCHIVE    2
#define EXPANDED_MODARCHIVE 3
// The most that a file of the user's settings (controls, the persistent settings, a player's
// character) may hold: each is read whole, and takes a few kilobytes.
#define USER_SETTINGS_FILE_MAX_SIZE (1024 * 1024)

ENGINE_API extern CTFileName _fnmApplicationPath;     // the installation, ending in a separator
ENGINE_API extern CTFileName _fnmApplicationPathTMP;  // base directory of the last resolution
ENGINE_API extern BOOL _bPortableVersion;             // the user's files stay in the installation
ENGINE_API extern CTFileName _fnmMod;                 // active mod directory ("Mods/<name>/"), or empty
ENGINE_API extern CTFileName _fnmCDPath;              // second installation, or empty
ENGINE_API extern CTString _strModName;               // last component of _fnmMod
ENGINE_API extern CTString _strModURL;                // set by the host only
ENGINE_API extern CTString _strModExt;                // the mod's extension from its ModEXT.txt
ENGINE_API extern CDynamicStackArray<CTFileName> _afnmBaseWriteInc;  // with a mod: written to the base after all
ENGINE_API extern CDynamicStackArray<CTFileName> _afnmBaseWriteExc;  // exceptions from that
ENGINE_API extern CDynamicStackArray<CTFileName> _afnmBaseBrowseInc; // with a mod: base directories that lists show
ENGINE_API extern CDynamicStackArray<CTFileName> _afnmBaseBrowseExc; // exceptions from that
ENGINE_API extern CDynamicStackArray<CTFileName> _afnmNoCRC;         // files outside the CRC checks
ENGINE_API extern INDEX fil_bPreferZips;              // archives before loose files
ENGINE_API extern ULONG _ulPageSize;                  // 4096 after InitStreams; read by nothing

ENGINE_API void InitStreams(void);                    // selects the mod, loads its lists, mounts the archives
ENGINE_API void EndStreams(void);                     // nothing: everything lives to the end of the process
ENGINE_API INDEX ExpandFilePath(ULONG ulType, const CTFileName &fnmFile, CTFileName &fnmExpanded); // name to path or entry
ENGINE_API INDEX ExpandFilePath_read(ULONG ulType, const CTFileName &fnmFile, CTFileName &fnmExpanded); // the search of the layers
ENGINE_API CTFileName convertWindow1251ToUtf8(const CTFileName &fnm);  // UTF-8 with the platform's separators
ENGINE_API BOOL LoadFileList(CDynamicStackArray<CTFileName> &afnm, const CTFileName &fnmList); // FALSE when unreadable
ENGINE_API BOOL FileMatchesList(CDynamicStackArray<CTFileName> &afnm, const CTFileName &fnm);  // wildcard or prefix match
ENGINE_API void VerifyDirsExist(const CTFileName &fnmPath);  // creates the missing directories of a path
ENGINE_API void UseApplicationPath(void);             // restores the installation path InitStreams saw
ENGINE_API void IgnoreApplicationPath(void);          // names resolve against the working directory

ENGINE_API BOOL FileExists(const CTFileName &fnmFile);            // opens for reading
ENGINE_API BOOL FileExistsForWriting(const CTFileName &fnmFile);  // the file writing would go to exists
ENGINE_API INDEX GetFileTimeStamp_t(const CTFileName &fnmFile);   // modification time of a disk file, else 0
ENGINE_API ULONG GetFileCRC32_t(const CTFileName &fnmFile);       // CRC-32 of the content
ENGINE_API BOOL IsFileReadOnly(const CTFileName &fnmFile);        // a disk file without the owner's write bit
ENGINE_API BOOL RemoveFile(const CTFileName &fnmFile);            // removes the file writing would go to
