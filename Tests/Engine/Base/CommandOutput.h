#pragma once
// Running the real tools tests compare against (ImageMagick, sox) and reading what they print.

#include <cstdio>
#include <string>

// What a shell command prints on its standard output.
inline std::string CommandOutput(const std::string &strCommand)
{
  FILE *pf = popen(strCommand.c_str(), "r");
  std::string strOutput;
  char ach[256];
  while (pf != NULL && fgets(ach, sizeof(ach), pf) != NULL) {
    strOutput += ach;
  }
  if (pf != NULL) {
    pclose(pf);
  }
  return strOutput;
}
