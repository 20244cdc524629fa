#pragma once
// The game's part of an installation a test lays out: Bin/libFelmor.so and the class files the
// build wrote into Classes/. The library is linked, not copied: a program linked with it and the
// engine's loader then share the one library, and the hosts of a test program share one file.

#include <cstdlib>
#include <string>

namespace felmortest {

// Into strDir (ending with '/'); FALSE when it cannot be laid out.
inline bool LayOutGame(const std::string &strDir)
{
  const std::string strCommand = "mkdir -p '" + strDir + "Bin' '" + strDir + "Classes' && ln -sf '" ZE_FELMOR_LIB "' '" +
                                 strDir + "Bin/libFelmor.so' && cp '" ZE_GAME_DIR "/Classes/'*.ecl '" + strDir +
                                 "Classes/'";
  return system(strCommand.c_str()) == 0;
}

}  // namespace felmortest
