#pragma once
// Group archives (".gro"): single-volume zip files with stored or deflated entries, mounted
// into one entry table. The first entry with a name wins, so the mounting order decides
// which archive overrides which.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Synchronization.h>

ENGINE_API extern CTCriticalSection zip_csLock;  // marks the zlib calls

ENGINE_API void UNZIPAddArchive(const CTFileName &fnm);       // an archive to mount (full path)
ENGINE_API void UNZIPReadDirectoriesReverse_t(void);          // sort and mount every added archive
ENGINE_API void ReadZIPDirectory_t(CTFileName *pfnmZip);      // one central directory into the table
ENGINE_API void ReadOneArchiveDir_t(CTFileName &fnm);         // the same, its entries dropped on failure
ENGINE_API BOOL UNZIPFileExists(const CTFileName &fnm);       // an entry has the name (case ignored)
ENGINE_API INDEX UNZIPGetFileIndex(const CTFileName &fnm);    // first entry with the name, or -1
ENGINE_API INDEX UNZIPGetFileCount(void);                     // number of mounted entries
ENGINE_API CTFileName UNZIPGetFileAtIndex(INDEX i);           // name of entry i, empty outside the table
ENGINE_API BOOL UNZIPIsFileAtIndexMod(INDEX i);               // entry i comes from a mod, FALSE outside
ENGINE_API INDEX UNZIPOpen_t(const CTFileName &fnm);          // handle on the first entry with the name
ENGINE_API INDEX UNZIPGetSize(INDEX iHandle);                 // uncompressed size, 0 for a bad handle
ENGINE_API ULONG UNZIPGetCRC(INDEX iHandle);                  // stored CRC-32, 0 for a bad handle
ENGINE_API void UNZIPGetFileInfo(INDEX iHandle, CTFileName &fnmZip, SLONG &slOffset,
  SLONG &slSizeCompressed, SLONG &slSizeUncompressed, BOOL &bCompressed); // where the data lies
ENGINE_API void UNZIPReadBlock_t(INDEX iHandle, UBYTE *pub, SLONG slStart, SLONG slLen); // uncompressed bytes
ENGINE_API void UNZIPClose(INDEX iHandle);                    // nothing for a bad handle
ENGINE_API CTString GetZlibError(int ierr);                   // name of a zlib status
ENGINE_API void ConvertSlashes(char *p);                      // '/' to '\' in place
