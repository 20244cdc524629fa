#pragma once
// Shared set-up of the stream tests: a fresh installation directory in /tmp, stream handling
// on, and a console whose output is captured.

#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace streamtest {

// Makes the installation directory and turns the engine's stream machinery on, once per process.
inline const std::string &InstallDir(void)
{
  static std::string strDir;
  if (strDir.empty()) {
    char strTemplate[] = "/tmp/ze_streams_XXXXXX";
    const char *strMade = mkdtemp(strTemplate);
    if (strMade == NULL) {
      abort();
    }
    strDir = std::string(strMade) + "/";
    _fnmApplicationPath = CTString(strDir.c_str());
    CTStream::EnableStreamHandling();
    if (_pConsole == NULL) {
      _pConsole = new CConsole;
    }
    con_bCapture = 1;
  }
  return strDir;
}

inline void WriteFile(const std::string &strPath, const std::string &strData)
{
  std::ofstream f(strPath, std::ios::binary);
  f << strData;
}

inline std::string ReadFile(const std::string &strPath)
{
  std::ifstream f(strPath, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Runs a Python script (given as text) in the installation directory.
inline void RunPython(const std::string &strScript)
{
  std::string strFile = InstallDir() + "script.py";
  WriteFile(strFile, strScript);
  std::string strCommand = "cd '" + InstallDir() + "' && python3 script.py";
  ASSERT_EQ(system(strCommand.c_str()), 0) << strScript;
}

inline CTFileName Fnm(const char *strName)
{
  return CTFileName(CTString(strName));
}

// The message of a char* exception thrown by the call, or "" when nothing was thrown.
template<class F>
std::string Thrown(F f)
{
  try {
    f();
  } catch (char *strError) {
    return strError;
  }
  return "";
}

}  // namespace streamtest
