#pragma once
// What the data generator's tests share: running a program as the build runs it, its output
// and exit code kept.

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace datagentest {

struct Ran {
  int iExit;
  std::string strOut;   // standard output and standard error
};

inline Ran RunCommand(const std::string &strCommand)
{
  FILE *pf = popen((strCommand + " 2>&1").c_str(), "r");
  Ran ran = {-1, ""};
  char ach[256];
  while (pf != NULL && fgets(ach, sizeof(ach), pf) != NULL) {
    ran.strOut += ach;
  }
  if (pf != NULL) {
    const int iStatus = pclose(pf);
    ran.iExit = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  }
  return ran;
}

}  // namespace datagentest
