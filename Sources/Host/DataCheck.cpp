/*
 * Reads the whole manifest into memory and goes over it twice: first each class is loaded, counted
 * and released, then the other files are looked for by name without being opened here. A load that
 * throws is reported and counted, and the run goes on with the next class. A load that ends the
 * program is reported by an exit handler, through a pointer to the manifest line in hand.
 */
#include "DataCheck.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Templates/Stock_CEntityClass.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct ManifestLine {
  std::string strPath, strKind, strOrigin;
};

// The class being loaded, for the report when a class hook ends the program.
const ManifestLine *_pmlLoading = NULL;

// Silent after a normal run, when the pointer is NULL again. An exit from within a load does not
// destroy CheckData's locals, so the line pointed to still exists.
void ReportClassAtExit(void)
{
  if (_pmlLoading != NULL) {
    fprintf(stdout, "%s (named by %s): the program ended while its class loaded\n", _pmlLoading->strPath.c_str(),
            _pmlLoading->strOrigin.c_str());
    fflush(stdout);
  }
}

// False when the file cannot be opened or a line lacks a field. The origin takes the rest of the
// line and may not be empty.
bool ReadManifest(const char *strManifest, std::vector<ManifestLine> &aml)
{
  std::ifstream f(strManifest);
  if (!f) {
    return false;
  }
  for (std::string strLine; std::getline(f, strLine);) {
    if (strLine.empty() || strLine[0] == '#') {
      continue;
    }
    std::istringstream ss(strLine);
    ManifestLine ml;
    if (!std::getline(ss, ml.strPath, '\t') || !std::getline(ss, ml.strKind, '\t') || !std::getline(ss, ml.strOrigin)) {
      return false;
    }
    aml.push_back(ml);
  }
  return true;
}

CTFileName EngineName(const std::string &strPath)
{
  return CTString(strPath.c_str());
}

// Who names the files a load's message names: a class file's failure is most often a component
// of a class it brings along. The message names a file by its engine name or by its full path.
void ReportNamers(const std::string &strMessage, const std::vector<ManifestLine> &aml)
{
  for (const ManifestLine &ml : aml) {
    // A rejected match may be followed by a whole one, so the search goes on one character
    // further: "Body.mdl" is passed over in "OldBody.mdl" but found after a slash.
    for (size_t i = strMessage.find(ml.strPath); i != std::string::npos; i = strMessage.find(ml.strPath, i + 1)) {
      const size_t iEnd = i + ml.strPath.size();
      // the whole name, not a name it ends with or begins
      if ((i == 0 || strchr("`'/", strMessage[i - 1]) != NULL) && (iEnd == strMessage.size() || strMessage[iEnd] == '\'')) {
        printf("  '%s' is named by %s\n", ml.strPath.c_str(), ml.strOrigin.c_str());
        break;
      }
    }
  }
}

}  // namespace

int CheckData(const char *strManifest)
{
  std::vector<ManifestLine> aml;
  if (!ReadManifest(strManifest, aml)) {
    fprintf(stderr, "%s: not a manifest of path, kind and origin lines\n", strManifest);
    return 1;
  }
  atexit(ReportClassAtExit);
  // Must be set before the first class is obtained, as it decides what that load brings in.
  gam_iPrecachePolicy = PRECACHE_PARANOIA;

  INDEX ctClasses = 0, ctComponents = 0, ctFailed = 0, ctMissing = 0;
  for (const ManifestLine &ml : aml) {
    if (ml.strKind != "class") {
      continue;
    }
    _pmlLoading = &ml;
    try {
      CEntityClass *pec = _pEntityClassStock->Obtain_t(EngineName(ml.strPath));
      ctClasses++;
      ctComponents += pec->ecl_pdecDLLClass->dec_ctComponents;
      _pEntityClassStock->Release(pec);
    } catch (char *strError) {
      printf("%s: %s\n", ml.strPath.c_str(), strError);
      ReportNamers(strError, aml);
      ctFailed++;
    }
    // Reached after a caught failure too, so a later exit does not blame this class.
    _pmlLoading = NULL;
  }
  for (const ManifestLine &ml : aml) {
    if (ml.strKind != "class" && !FileExists(EngineName(ml.strPath))) {
      printf("Missing '%s' (%s), named by %s\n", ml.strPath.c_str(), ml.strKind.c_str(), ml.strOrigin.c_str());
      ctMissing++;
    }
  }
  printf("%d classes, %d components, %d missing", ctClasses, ctComponents, ctMissing);
  // With no failures the format uses no argument, and printf ignores the extra one.
  printf(ctFailed == 0 ? "\n" : ", %d failed to load\n", ctFailed);
  return ctMissing == 0 && ctFailed == 0 ? 0 : 1;
}
