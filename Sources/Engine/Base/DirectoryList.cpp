/*
 * Merges the files below one directory, taken from several base directories and the archives, into
 * a single list. MakeDirList gathers names from each layer in one local array, using
 * FillDirList_internal for directories on disk and its own loop for archive entries, then sorts
 * them and copies the distinct ones out. Names stay relative to their base, so the same file in
 * two layers yields equal text and can be merged.
 */
#include <Engine/Base/DirectoryList.h>

#include <Engine/Base/FileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <sys/stat.h>
#include <cstdlib>
#include <cstring>

// qsort passes addresses of array slots, and the slots hold pointers to names, hence the double
// indirection.
int qsort_CompareCTFileName(const void *elem1, const void *elem2)
{
  const CTFileName &fnm1 = **(const CTFileName *const *)elem1;
  const CTFileName &fnm2 = **(const CTFileName *const *)elem2;
  return strcmp(fnm1.str_String, fnm2.str_String);
}

// The identity of a directory on disk, so that one reached again through a link is not
// listed twice, nor forever.
struct DirIdentity {
  dev_t di_dev;
  ino_t di_ino;
};

// Walks the tree breadth first with a queue instead of recursion. Entry names are appended
// directly to fnmDir, so it must be empty or end in a separator: "Data/" and "a.tex" give
// "Data/a.tex". When pafnmInclude is set, pafnmExclude must be set too.
void FillDirList_internal(const CTFileName &fnmBasePath, CDynamicStackArray<CTFileName> &afnm,
  const CTFileName &fnmDir, const CTString &strPattern, BOOL bRecursive,
  CDynamicStackArray<CTFileName> *pafnmInclude, CDynamicStackArray<CTFileName> *pafnmExclude)
{
  const char *strSep = CFileSystem::GetDirSeparator();
  CDynamicStackArray<CTFileName> afnmQueue;
  afnmQueue.Push() = fnmDir;
  CDynamicStackArray<DirIdentity> adiVisited;

  for (INDEX iQueue = 0; iQueue < afnmQueue.Count(); iQueue++) {
    // The CTString copy is needed: convertFromWin32 returns a static buffer, which the conversion
    // of each entry below overwrites.
    const CTFileName fnmCurrent = CTString(CTFileName::convertFromWin32(afnmQueue[iQueue].str_String));
    // A directory refused here is not read, so its subdirectories are not queued either.
    if (pafnmInclude != NULL
     && (!FileMatchesList(*pafnmInclude, fnmCurrent) || FileMatchesList(*pafnmExclude, fnmCurrent))) {
      continue;
    }
    const CTString strFullDir = fnmBasePath + fnmCurrent;
    struct stat stDir;
    // stat follows links, so a link has the identity of its target. A base without this directory
    // adds nothing.
    if (stat(strFullDir.str_String, &stDir) != 0) {
      continue;
    }
    BOOL bSeen = FALSE;
    for (INDEX i = 0; i < adiVisited.Count() && !bSeen; i++) {
      bSeen = adiVisited[i].di_dev == stDir.st_dev && adiVisited[i].di_ino == stDir.st_ino;
    }
    if (bSeen) {
      continue;
    }
    DirIdentity &di = adiVisited.Push();
    di.di_dev = stDir.st_dev;
    di.di_ino = stDir.st_ino;

    CDynamicArray<CTString> *pastrFiles = _pFileSystem->FindFiles(strFullDir.str_String, "*");
    for (INDEX iFile = 0; iFile < pastrFiles->Count(); iFile++) {
      const CTString &strEntry = (*pastrFiles)[iFile];
      if (CFileSystem::IsDummyFile(strEntry.str_String)) {
        continue;
      }
      const CTFileName fnmName = CTString(fnmCurrent + CTString(CTFileName::convertFromWin32(strEntry.str_String)));
      if (CFileSystem::IsDirectory((fnmBasePath + fnmName).str_String)) {
        if (bRecursive) {
          afnmQueue.Push() = CTString(fnmName + strSep);
        }
      } else if (strPattern == "" || fnmName.Matches(strPattern)) {
        afnm.Push() = fnmName;
      }
    }
    delete pastrFiles;
  }
}

void MakeDirList(CDynamicStackArray<CTFileName> &afnmDir, const CTFileName &fnmDir,
  const CTString &strPattern, ULONG ulFlags)
{
  afnmDir.PopAll();
  CDynamicStackArray<CTFileName> afnm;
  const BOOL bRecursive = (ulFlags & DIRLIST_RECURSIVE) != 0;
  const BOOL bMod = _fnmMod != "";

  // with a mod, the base directories show only what its browse lists let through
  CDynamicStackArray<CTFileName> *pafnmInclude = bMod ? &_afnmBaseBrowseInc : NULL;
  CDynamicStackArray<CTFileName> *pafnmExclude = bMod ? &_afnmBaseBrowseExc : NULL;
  FillDirList_internal(_fnmUserDir, afnm, fnmDir, strPattern, bRecursive, pafnmInclude, pafnmExclude);
  FillDirList_internal(_fnmApplicationPath, afnm, fnmDir, strPattern, bRecursive, pafnmInclude, pafnmExclude);
  if ((ulFlags & DIRLIST_CDPATH) && _fnmCDPath != "") {
    FillDirList_internal(_fnmCDPath, afnm, fnmDir, strPattern, bRecursive, pafnmInclude, pafnmExclude);
  }
  if (bMod) {
    // The mod's directories are read without browse lists.
    FillDirList_internal(_fnmUserDir + _fnmMod, afnm, fnmDir, strPattern, bRecursive, NULL, NULL);
    FillDirList_internal(_fnmApplicationPath + _fnmMod, afnm, fnmDir, strPattern, bRecursive, NULL, NULL);
  }

  const INDEX ctEntries = UNZIPGetFileCount();
  for (INDEX iEntry = 0; iEntry < ctEntries; iEntry++) {
    const CTFileName fnmEntry = UNZIPGetFileAtIndex(iEntry);
    // With fnmDir "Data/", the entry "Data/Sub/a.tex" passes the recursive test but fails the
    // other, because its FileDir is "Data/Sub/".
    if (bRecursive ? !fnmEntry.HasPrefix(fnmDir) : fnmEntry.FileDir() != fnmDir) {
      continue;
    }
    if (strPattern != "" && !fnmEntry.Matches(strPattern)) {
      continue;
    }
    if (bMod && !UNZIPIsFileAtIndexMod(iEntry)
     && (!FileMatchesList(_afnmBaseBrowseInc, fnmEntry) || FileMatchesList(_afnmBaseBrowseExc, fnmEntry))) {
      continue;
    }
    afnm.Push() = fnmEntry;
  }

  const INDEX ctFiles = afnm.Count();
  if (ctFiles == 0) {
    return;
  }
  // The sort moves pointers only; they point into afnm, which must stay unchanged until the copy
  // below is done.
  CTFileName **apfnm = afnm.GetArrayOfPointers();
  qsort(apfnm, ctFiles, sizeof(CTFileName *), qsort_CompareCTFileName);
  for (INDEX i = 0; i < ctFiles; i++) {
    // Sorting has put byte-equal names side by side, so a look at the predecessor is enough: a, a,
    // b becomes a, b.
    if (i > 0 && *apfnm[i] == *apfnm[i - 1]) {
      continue;
    }
    afnmDir.Push() = *apfnm[i];
  }
}
