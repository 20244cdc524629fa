// Times the data generator's assets step, as the build runs it, on a manifest of the size the
// game names: 450 textures (a third of them particles, gradients and interface pictures), 340
// models, 300 sounds, 20 skeletal scripts, 10 animation files, 4 fonts, the player appearance,
// 40 texts. The step writes every placeholder and packs them into an archive; the figure is the
// wall time of the whole program, engine start-up included, best of the repeats.
// Usage: DataGenBenchmark [repeats]  (best of the repeats is reported)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"

#include <Manifest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace datagen;

static std::vector<ManifestEntry> GameSizedManifest(void)
{
  std::vector<ManifestEntry> ame;
  char ach[128];
  auto add = [&](const char *strFormat, int i, const char *strKind) {
    snprintf(ach, sizeof(ach), strFormat, i, i);
    ame.push_back({ach, strKind, "DataGenBenchmark"});
  };
  const char *const astrTextures[] = {"Textures/Effects/Particles/Spark%03d.tex", "Models/Effects/Heatmaps/Ramp%03d.tex",
                                      "TexturesMP/Interface/Icon%03d.tex", "Models/Enemies/Beast%03d/Beast%03d.tex",
                                      "Textures/Walls/Wall%03d.tex", "Models/Items/Item%03d.tex"};
  for (int i = 0; i < 450; i++) {
    add(astrTextures[i % 6], i, "texture");
  }
  const char *const astrModels[] = {"Models/Enemies/Beast%03d/Beast%03d.mdl", "Models/Weapons/Gun%03d/Gun%03d.mdl",
                                    "Models/Items/Item%03d.mdl", "Models/Effects/Debris%03d.mdl"};
  for (int i = 0; i < 340; i++) {
    add(astrModels[i % 4], i, "model");
  }
  const char *const astrSounds[] = {"Sounds/Enemies/Beast%03d.wav", "Sounds/Player/Voice%03d.wav", "Music/Music%03d.wav"};
  for (int i = 0; i < 300; i++) {
    add(astrSounds[i % 3], i, "sound");
  }
  for (int i = 0; i < 20; i++) {
    add("ModelsSKA/Enemies/Grunt%03d/Grunt%03d.smc", i, "skeletal");
  }
  for (int i = 0; i < 10; i++) {
    add("Animations/Lights%03d.ani", i, "animation");
  }
  for (const char *strFont : {"Fonts/Console1.fnt", "Fonts/Display3-narrow.fnt", "Fonts/Display3-normal.fnt", "Fonts/Numbers3.fnt"}) {
    ame.push_back({strFont, "font", "DataGenBenchmark"});
  }
  ame.push_back({"ModelsMP/Player/ZelkorVrem.amc", "appearance", "DataGenBenchmark"});
  for (int i = 0; i < 40; i++) {
    add("Data/Messages/Message%03d.txt", i, "text");
  }
  std::vector<std::string> astrNotes;
  return Normalize(ame, astrNotes);
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: DataGenBenchmark [repeats]   (default 3; the best is reported)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  const int ctRepeats = argc > 1 ? CountArgument(argv[1], strUsage) : 3;
  PrintReportHead("DataGenBenchmark", 1);

  char strTemplate[] = "/tmp/ze_datagen_bench_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    fprintf(stderr, "no temporary directory\n");
    return 1;
  }
  const std::string strDir = std::string(strTemplate) + "/";
  const std::vector<ManifestEntry> ame = GameSizedManifest();
  WriteManifest(strDir + "manifest.tsv", ame);
  const std::string strCommand = "'" ZE_DATAGEN_EXE "' assets --manifest '" + strDir + "manifest.tsv' --sizes '" ZE_DATAGEN_SIZES
                                 "' --out '" + strDir + "Data' --archive '" + strDir + "ZData.gro' >/dev/null 2>&1";
  bool bFailed = false;
  const double dSeconds = BestTime(ctRepeats, [&] { bFailed = bFailed || system(strCommand.c_str()) != 0; });
  system(("rm -rf '" + strDir + "'").c_str());
  if (bFailed) {
    fprintf(stderr, "the assets step failed\n");
    return 1;
  }
  PrintFigure("files of the manifest", (double)ame.size(), "files", 0);
  PrintFigure("assets step, written and packed", dSeconds, "s", 2);
  PrintFigure("files a second", ame.size() / dSeconds, "files/s", 0);
  return 0;
}
