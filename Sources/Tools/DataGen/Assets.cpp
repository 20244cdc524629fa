/*
 * Turns a manifest into data files on disk and then into one archive. RunAssets reads its two
 * inputs first, starts SDL and the engine, has WriteAssets make the files, shuts the engine down
 * and lets PackAssets read the files back into the archive. WriteAssets picks the writer by the
 * entry's kind, and the writers' bytes reach the disk through WriteInstalled or SaveSerial_t. They
 * share the global _fnmApplicationPath, which WriteAssets sets before it calls a writer, as
 * WriteInstalled resolves its paths against it.
 */
#include "Assets.h"
#include "Archive.h"
#include "Manifest.h"
#include "Placeholders.h"

#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Serial.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Engine.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

namespace fs = std::filesystem;

namespace datagen {

void WriteInstalled(const std::string &strPath, const std::string &strBytes)
{
  const fs::path pathFile = fs::path(_fnmApplicationPath.str_String) / strPath;
  // A writer may be the first to put a file into its folder; folders that exist already are left
  // as they are.
  fs::create_directories(pathFile.parent_path());
  std::ofstream f(pathFile, std::ios::binary | std::ios::trunc);
  f << strBytes;
  // The stream buffers, so a full disk may show only when the bytes are flushed. The message
  // leaves the path out because WriteAssets prints it in front.
  if (!f.flush()) {
    throw std::runtime_error("cannot be written");
  }
}

void SaveSerial_t(CSerial &ser, const std::string &strPath)
{
  // The object is serialized into memory first, so nothing is created on disk when Write_t throws.
  // The bytes are copied while the buffer is locked, since pv belongs to the stream.
  CTMemoryStream strm;
  ser.Write_t(&strm);
  void *pv;
  SLONG slSize;
  strm.LockBuffer(&pv, &slSize);
  const std::string strBytes((const char *)pv, (size_t)slSize);
  strm.UnlockBuffer();
  WriteInstalled(strPath, strBytes);
}

std::string BaseName(const std::string &strPath)
{
  // "Models/Box.mdl" gives "Box": both the folder and the last extension go.
  return fs::path(strPath).stem().string();
}

std::string Backslashed(std::string strPath)
{
  std::replace(strPath.begin(), strPath.end(), '/', '\\');
  return strPath;
}

namespace {

// Writes the placeholder of one line; the files a font or a skeletal script brings are written
// with it.
void WriteEntry_t(const ManifestEntry &me, const ModelSizes &ms, const std::set<std::string> &setWrittenWithOwner)
{
  const std::string &strPath = me.me_strPath;
  const std::string &strKind = me.me_strKind;
  if (IsLoose(strKind) || setWrittenWithOwner.count(strPath) != 0) {
    return;
  }
  if (strKind == "texture") {
    WriteTexture_t(strPath);
  } else if (strKind == "model") {
    WriteModel_t(strPath, ms);
  } else if (strKind == "sound") {
    WriteSound(strPath);
  } else if (strKind == "animation") {
    WriteAnimation_t(strPath);
  } else if (strKind == "font") {
    WriteFont_t(strPath);
  } else if (strKind == "skeletal") {
    WriteSkeletal_t(strPath, ms);
  } else if (strKind == "appearance") {
    WriteAppearance(strPath);
  } else if (strKind == "text") {
    WriteText(strPath);
  } else {
    // A "mesh", "skeleton" or "animset" entry ends up here unless a skeletal script in the same
    // manifest brings it, for these kinds have no writer of their own.
    throw std::runtime_error("no placeholder for the kind '" + strKind + "'");
  }
}

// The files a font or a skeletal script brings, which its own writer makes.
std::set<std::string> WrittenWithOwner(const std::vector<ManifestEntry> &ame)
{
  std::set<std::string> set;
  for (const ManifestEntry &me : ame) {
    // An appearance is left out on purpose: its models and skins are ordinary entries, which the
    // model and texture writers make.
    if (me.me_strKind == "font" || me.me_strKind == "skeletal") {
      for (const std::string &strPart : FilesBroughtBy(me.me_strPath)) {
        set.insert(strPart);
      }
    }
  }
  return set;
}

}  // namespace

int WriteAssets(const std::vector<ManifestEntry> &ame, const ModelSizes &ms, const std::string &strOutDir)
{
  // every file is named relative to the output directory from here on
  _fnmApplicationPath = CTString((fs::absolute(strOutDir).string() + "/").c_str());
  const std::set<std::string> setWrittenWithOwner = WrittenWithOwner(ame);
  for (const ManifestEntry &me : ame) {
    // Failures come in two types, a char * message or a std::exception. Either one ends the run at
    // the first file that fails; the files written before it stay.
    try {
      WriteEntry_t(me, ms, setWrittenWithOwner);
    } catch (char *strError) {
      fprintf(stderr, "%s: %s\n", me.me_strPath.c_str(), strError);
      return 1;
    } catch (const std::exception &e) {
      fprintf(stderr, "%s: %s\n", me.me_strPath.c_str(), e.what());
      return 1;
    }
  }
  return 0;
}

void PackAssets(const std::vector<ManifestEntry> &ame, const std::string &strOutDir, const std::string &strArchive)
{
  // The entries go in manifest order, and each file's bytes are held in memory until WriteArchive
  // is done. A file that cannot be read throws.
  std::vector<ArchiveEntry> aae;
  for (const ManifestEntry &me : ame) {
    if (!IsLoose(me.me_strKind)) {
      aae.push_back({me.me_strPath, ReadText((fs::path(strOutDir) / me.me_strPath).string())});
    }
  }
  WriteArchive(strArchive, aae);
}

int RunAssets(const char *strExe, const AssetsOptions &ao)
{
  std::vector<ManifestEntry> ame;
  ModelSizes ms;
  try {
    ame = ReadManifest(ao.ao_strManifest);
    ms.Load(ao.ao_strSizes);
  } catch (const std::exception &e) {
    fprintf(stderr, "DataGen: %s\n", e.what());
    return 1;
  }
  // the engine's writers need the engine: its streams, stocks and string tables
  _bPortableVersion = TRUE;
  _strLogFile = "DataGen";
  if (SDL_Init(SDL_INIT_EVENTS) != 0) {
    fprintf(stderr, "DataGen: SDL cannot start: %s\n", SDL_GetError());
    return 1;
  }
  CTStream::EnableStreamHandling();
  ZE_InitEngine(strExe, "");
  int iResult = WriteAssets(ame, ms, ao.ao_strOutDir);
  ZE_EndEngine();
  SDL_Quit();
  // Packing is skipped after a failure, so an archive from an earlier run is not replaced by an
  // incomplete one.
  if (iResult != 0) {
    return iResult;
  }
  try {
    PackAssets(ame, ao.ao_strOutDir, ao.ao_strArchive);
  } catch (const std::exception &e) {
    fprintf(stderr, "DataGen: %s\n", e.what());
    return 1;
  }
  const size_t ctPacked = std::count_if(ame.begin(), ame.end(), [](const ManifestEntry &me) { return !IsLoose(me.me_strKind); });
  printf("%zu files written and packed into %s\n", ctPacked, ao.ao_strArchive.c_str());
  return 0;
}

}  // namespace datagen
