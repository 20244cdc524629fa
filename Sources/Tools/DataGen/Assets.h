#pragma once
// The assets step: one placeholder for every line of the manifest, written below an output
// directory by the writers of Placeholders.h, then every file but the loose class files packed
// into the group archive. It starts the engine, whose writers need its streams and stocks.

#include "Manifest.h"

#include <string>
#include <vector>

namespace datagen {

class ModelSizes;

struct AssetsOptions {
  std::string ao_strManifest;   // manifest.tsv
  std::string ao_strSizes;      // model-sizes.tsv
  std::string ao_strOutDir;     // where the files are written, as an installation holds them
  std::string ao_strArchive;    // the group archive, "ZData.gro"
};

int RunAssets(const char *strExe, const AssetsOptions &ao);   // 0, or 1 after printing "FILE: message"

// With the engine running: the files below strOutDir; 0, or 1 after printing "FILE: message".
int WriteAssets(const std::vector<ManifestEntry> &ame, const ModelSizes &ms, const std::string &strOutDir);
void PackAssets(const std::vector<ManifestEntry> &ame, const std::string &strOutDir, const std::string &strArchive);

}  // namespace datagen
