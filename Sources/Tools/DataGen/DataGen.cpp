// DataGen: makes the game's data. The build runs its three steps once the game library is
// translated and linked:
//
//   manifest  every file the game names, from the generated class tables, the sources, the
//             level texts and the extra list, into manifest.tsv (Manifest.h)
//   classes   every class file the manifest names is in the installation and names a class of
//             the library
//   assets    a placeholder for every file of the manifest, packed into the group archive
//             (Assets.h, Placeholders.h, Archive.h)

#include "Assets.h"
#include "Manifest.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace datagen;

namespace {

// An option of a step: a single value or a list of them.
struct Option {
  const char *strStep;
  const char *strName;
  const char *strValue;
  const char *strHelp;
  bool bList;
};
const Option _aoOptions[] = {
  {"manifest", "--out", "FILE", "the manifest to write", false},
  {"manifest", "--tables", "DIR", "a directory of generated class tables and entity sources", true},
  {"manifest", "--source", "FILE", "a source file whose file-name literals count", true},
  {"manifest", "--level", "FILE", "a level text", true},
  {"manifest", "--extra", "FILE", "the list of names only data refers to", false},
  {"manifest", "--install", "DIR", "the installation whose class files the library's build wrote", false},
  {"classes", "--manifest", "FILE", "the manifest", false},
  {"classes", "--install", "DIR", "the installation holding the class files", false},
  {"classes", "--tables", "DIR", "a directory of the library's generated class tables", true},
  {"assets", "--manifest", "FILE", "the manifest", false},
  {"assets", "--sizes", "FILE", "the model sizes by path", false},
  {"assets", "--out", "DIR", "where the files are written", false},
  {"assets", "--archive", "FILE", "the group archive to pack them into", false},
};

void Usage(FILE *f)
{
  fprintf(f, "Usage: DataGen STEP OPTIONS...\n");
  const char *strStep = "";
  for (const Option &o : _aoOptions) {
    if (strcmp(strStep, o.strStep) != 0) {
      strStep = o.strStep;
      fprintf(f, "  %s\n", strStep);
    }
    const std::string strOption = std::string(o.strName) + " " + o.strValue;
    fprintf(f, "    %-16s %s%s\n", strOption.c_str(), o.strHelp, o.bList ? " (again for more)" : "");
  }
}

// The values given to each option of the step, by name; empty when the command line is wrong.
bool ParseOptions(int argc, char *argv[], std::map<std::string, std::vector<std::string>> &mapValues)
{
  const std::string strStep = argv[1];
  for (int iArg = 2; iArg < argc; iArg += 2) {
    const Option *po = NULL;
    for (const Option &o : _aoOptions) {
      if (strStep == o.strStep && strcmp(argv[iArg], o.strName) == 0) {
        po = &o;
      }
    }
    if (po == NULL || iArg + 1 >= argc || (!po->bList && mapValues.count(po->strName) != 0)) {
      fprintf(stderr, "DataGen: unexpected '%s'\n", argv[iArg]);
      return false;
    }
    mapValues[po->strName].push_back(argv[iArg + 1]);
  }
  for (const Option &o : _aoOptions) {
    const bool bOptional = o.bList || (strcmp(o.strStep, "manifest") == 0 && strcmp(o.strName, "--out") != 0);
    if (strStep == o.strStep && !bOptional && mapValues.count(o.strName) == 0) {
      fprintf(stderr, "DataGen: %s needs %s\n", o.strStep, o.strName);
      return false;
    }
  }
  return true;
}

std::string One(std::map<std::string, std::vector<std::string>> &mapValues, const char *strName)
{
  return mapValues.count(strName) != 0 ? mapValues[strName][0] : "";
}

int RunManifest(std::map<std::string, std::vector<std::string>> &mapValues)
{
  ManifestSources ms;
  ms.ms_astrTableDirs = mapValues["--tables"];
  ms.ms_astrSources = mapValues["--source"];
  ms.ms_astrLevels = mapValues["--level"];
  ms.ms_strExtra = One(mapValues, "--extra");
  ms.ms_strInstall = One(mapValues, "--install");
  std::vector<std::string> astrNotes;
  const std::vector<ManifestEntry> ame = BuildManifest(ms, astrNotes);
  for (const std::string &strNote : astrNotes) {
    printf("%s\n", strNote.c_str());
  }
  WriteManifest(One(mapValues, "--out"), ame);
  printf("%zu files named\n", ame.size());
  return 0;
}

int RunClasses(std::map<std::string, std::vector<std::string>> &mapValues)
{
  const std::vector<ManifestEntry> ame = ReadManifest(One(mapValues, "--manifest"));
  const std::vector<std::string> astrErrors =
      CheckClassFiles(ame, One(mapValues, "--install"), ClassesOfTables(mapValues["--tables"]));
  for (const std::string &strError : astrErrors) {
    fprintf(stderr, "%s\n", strError.c_str());
  }
  return astrErrors.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char *argv[])
{
  std::map<std::string, std::vector<std::string>> mapValues;
  if (argc < 2 || strcmp(argv[1], "--help") == 0) {
    Usage(argc < 2 ? stderr : stdout);
    return argc < 2 ? 2 : 0;
  }
  const std::string strStep = argv[1];
  if ((strStep != "manifest" && strStep != "classes" && strStep != "assets") || !ParseOptions(argc, argv, mapValues)) {
    Usage(stderr);
    return 2;
  }
  try {
    if (strStep == "manifest") {
      return RunManifest(mapValues);
    }
    if (strStep == "classes") {
      return RunClasses(mapValues);
    }
  } catch (const std::exception &e) {
    fprintf(stderr, "DataGen: %s\n", e.what());
    return 1;
  }
  AssetsOptions ao;
  ao.ao_strManifest = One(mapValues, "--manifest");
  ao.ao_strSizes = One(mapValues, "--sizes");
  ao.ao_strOutDir = One(mapValues, "--out");
  ao.ao_strArchive = One(mapValues, "--archive");
  return RunAssets(argv[0], ao);
}
