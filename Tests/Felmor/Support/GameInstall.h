#pragma once
// The game's part of an installation a test lays out: Bin/libFelmor.so and the class files the
// build wrote into Classes/, with the tests' own classes beside them (Bin/libFelmorTest.so and
// Classes/Test/). The libraries are linked, not copied: a program linked with one and the
// engine's loader then share it, and the hosts of a test program share one file.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace felmortest {

// Into strDir (ending with '/'); FALSE when it cannot be laid out.
inline bool LayOutGame(const std::string &strDir)
{
  const std::string strCommand =
    "mkdir -p '" + strDir + "Bin' '" + strDir + "Classes/Test' && ln -sf '" ZE_FELMOR_LIB "' '" + strDir +
    "Bin/libFelmor.so' && cp '" ZE_GAME_DIR "/Classes/'*.ecl '" + strDir + "Classes/' && ln -sf '" ZE_FELMOR_TEST_LIB
    "' '" + strDir + "Bin/libFelmorTest.so' && cp '" ZE_FELMOR_TEST_CLASSES "/'*.ecl '" + strDir + "Classes/Test/'";
  return system(strCommand.c_str()) == 0;
}

// A file or a folder as the data generator made it (named with "\\" or "/"), copied to the same
// name below strDir (ending with '/'); FALSE when the generator made no such file.
inline bool CopyGameData(const std::string &strFile, const std::string &strDir)
{
  std::string strName = strFile;
  for (char &ch : strName) {
    ch = ch == '\\' ? '/' : ch;
  }
  const std::filesystem::path pathFrom(ZE_GAME_DATA "/" + strName), pathTo(strDir + strName);
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::is_directory(pathFrom) ? pathTo : pathTo.parent_path(), ec);
  std::filesystem::copy(pathFrom, pathTo,
                        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive, ec);
  return !ec && std::filesystem::exists(pathFrom);
}

}  // namespace felmortest
