#pragma once
// The files a game uses, with their CRC-32s. Before a client may join, server and client
// combine the CRCs of the same list of files: a differing installation shows as a differing
// value. Resources add their files as they load while a gathering is on.

#include <Engine/Base/Types.h>
#include <Engine/Base/FileName.h>

class CTStream;

class ENGINE_API CCRCEntry {
public:
  CTFileName crce_fnmFile;        // the file's engine name
  ULONG crce_ulCRC;               // its CRC-32, the fixed no-CRC value or the value given
  BOOL crce_bActive;              // belongs to the current gathering

  CCRCEntry(void) : crce_ulCRC(0), crce_bActive(FALSE) {}
};

// The value that stands for the content of every file on the no-CRC list: installations
// that must play together agree on it, whatever their copies of such files hold.
#define CRCT_NOCRC_VALUE 0x4E4F4352UL

ENGINE_API extern BOOL CRCT_bGatherCRCs;                     // resources add their files only while on

ENGINE_API void CRCT_Init(void);                              // empty table, ready for entries
ENGINE_API void CRCT_Clear(void);                             // forget every entry
ENGINE_API BOOL CRCT_IsFileAdded(const CTFileName &fnm);      // the table holds the file
ENGINE_API void CRCT_AddFile_t(const CTFileName &fnm, ULONG ulCRC = 0); // add or re-activate (0: compute)
ENGINE_API void CRCT_ResetActiveList(void);                   // every entry inactive: a new gathering
ENGINE_API void CRCT_MakeFileList_t(CTStream &strmFiles);     // count and names of the active files
ENGINE_API ULONG CRCT_MakeCRCForFiles_t(CTStream &strmFiles); // combined CRC of a list read from a stream
