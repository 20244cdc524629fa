#pragma once
// The manifest: every file the game names, one line each, as "path<TAB>kind<TAB>origin" in
// manifest.tsv. The path is the engine's name of the file relative to the installation, with
// '/' as separator and its letters as the code writes them; the kind says which placeholder the
// assets step writes for it; the origin says who names it (a class of the library, a source
// file, a level text, the extra list, or another file of the manifest it belongs to).
//
// Where the names come from:
//   the class files of the library's installation, so that every class is loaded and checked
//   the component rows of the class tables Morphel generates (kind from the component type)
//   file-name literals of sources: the entity sources and the hand-written game and engine ones
//   the file tokens of level texts (textures and models the rooms and entities name)
//   manifest.extra, for names only data refers to (appearance includes, skins, level textures)
//   files a named file brings with it: a font's atlas, a skeletal script's mesh, skeleton and
//   animation set, an appearance's models and skins
//
// Names that differ only in letter case are one file once packed, since the archive is read
// without regard to case; a class file stays loose, so two such names of one are an error.

#include <map>
#include <string>
#include <vector>

namespace datagen {

struct ManifestEntry {
  std::string me_strPath;     // "Models/Player/Body.mdl"
  std::string me_strKind;     // "model"
  std::string me_strOrigin;   // "CPlayer", "HUD.cpp", "Levels/ZT_Room.zlv", "manifest.extra"
};

// Everything the manifest step reads.
struct ManifestSources {
  std::vector<std::string> ms_astrTableDirs;  // directories searched for "*_tables.h" and "*.es"
  std::vector<std::string> ms_astrSources;    // further source files whose literals count
  std::vector<std::string> ms_astrLevels;     // level texts
  std::string ms_strInstall;                  // the installation whose "Classes/" the library's build wrote, "" for none
  std::string ms_strExtra;                    // the extra list, "" for none
};

const char *KindOfExtension(const std::string &strPath);    // "texture" for ".tex", NULL when not a data file
bool IsLoose(const std::string &strKind);                   // class files stay loose files beside the archive

// Throws std::runtime_error naming the first unreadable input or bad line; lists merged case
// variants in astrNotes.
std::vector<ManifestEntry> BuildManifest(const ManifestSources &ms, std::vector<std::string> &astrNotes);

std::vector<ManifestEntry> ClassFilesOf(const std::string &strInstall);   // origin: the class each names
std::vector<ManifestEntry> ComponentsOfTables(const std::string &strTables, const std::string &strFile); // one table file
std::vector<ManifestEntry> LiteralsOfSource(const std::string &strSource, const std::string &strOrigin);
std::vector<ManifestEntry> FilesOfLevel(const std::string &strLevel, const std::string &strOrigin);
std::vector<ManifestEntry> Normalize(std::vector<ManifestEntry> ame, std::vector<std::string> &astrNotes); // dedupe, case, derive, sort

// The files a named file brings with it, in the manifest and in the archive beside it.
std::vector<std::string> FilesBroughtBy(const std::string &strPath);
std::string FontAtlas(const std::string &strFont);                  // "Fonts/X.fnt" -> "Fonts/X.tex"
std::vector<std::string> SkeletalParts(const std::string &strSmc);  // mesh ".bm", skeleton ".bs", animation set ".ba"
std::vector<std::string> AppearanceParts(const std::string &strAmc); // legs, body, head models in a folder of its name
std::string SkinOf(const std::string &strModel);                    // the texture of the same name

// The class names (record names, "CPlayer") that the generated tables define.
std::vector<std::string> ClassesOfTables(const std::vector<std::string> &astrTableDirs);
// What is wrong with the class files the manifest names, one line each: a class file missing
// from the installation, or naming a class the library does not define.
std::vector<std::string> CheckClassFiles(const std::vector<ManifestEntry> &ame, const std::string &strInstallDir,
                                         const std::vector<std::string> &astrClasses);

void WriteManifest(const std::string &strFile, const std::vector<ManifestEntry> &ame);
std::vector<ManifestEntry> ReadManifest(const std::string &strFile);

std::string ReadText(const std::string &strFile);                   // throws when unreadable

// The lines of a table file that are neither empty nor comments ('#' first), with their numbers.
struct TableRow {
  std::string tr_strFile;
  int tr_iLine;
  std::string tr_strLine;
  std::string Where(void) const;                                    // "FILE(LINE): "
};
std::vector<TableRow> TableRows(const std::string &strFile);        // throws when unreadable
std::string ToLower(std::string str);

}  // namespace datagen
