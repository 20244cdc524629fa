#pragma once
// Runs the built Morphel program on entity sources written into a fresh temporary directory.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <climits>

struct MorphelResult {
  int iExitCode;
  std::string strOut;
  std::string strErr;
};

class MorphelDir {
public:
  MorphelDir()
  {
    char achTemplate[] = "/tmp/morphel-test-XXXXXX";
    char *str = mkdtemp(achTemplate);
    EXPECT_NE(str, nullptr);
    char achReal[PATH_MAX];
    m_strRoot = realpath(str, achReal);
    m_strWork = m_strRoot + "/work";
    mkdir(m_strWork.c_str(), 0755);
  }
  ~MorphelDir()
  {
    std::string strCmd = "rm -rf '" + m_strRoot + "'";
    if (system(strCmd.c_str()) != 0) {
      ADD_FAILURE() << "could not remove " << m_strRoot;
    }
  }

  // Absolute path of a file given relative to the working directory.
  std::string Path(const std::string &strRel) const { return m_strWork + "/" + strRel; }

  void Write(const std::string &strRel, const std::string &strContent) const
  {
    std::string strPath = Path(strRel);
    size_t iSlash = strPath.rfind('/');
    std::string strCmd = "mkdir -p '" + strPath.substr(0, iSlash) + "'";
    EXPECT_EQ(system(strCmd.c_str()), 0);
    std::ofstream f(strPath, std::ios::binary);
    f << strContent;
  }

  std::string Read(const std::string &strRel) const { return ReadAbs(Path(strRel)); }

  bool Exists(const std::string &strRel) const
  {
    struct stat st;
    return lstat(Path(strRel).c_str(), &st) == 0;
  }

  // Every entry of the working directory tree, sorted, one a line.
  std::string List() const
  {
    std::string strCmd = "cd '" + m_strWork + "' && find . -mindepth 1 | sort > ../list";
    EXPECT_EQ(system(strCmd.c_str()), 0);
    return ReadAbs(m_strRoot + "/list");
  }

  // Runs Morphel in the working directory with the arguments as they are (no quoting needed
  // for the simple names the tests use).
  MorphelResult Run(const std::string &strArgs) const
  {
    std::string strCmd = "cd '" + m_strWork + "' && '" MORPHEL_PATH "' " + strArgs + " >'" +
                         m_strRoot + "/out' 2>'" + m_strRoot + "/err'";
    int iStatus = system(strCmd.c_str());
    MorphelResult res;
    res.iExitCode = WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
    res.strOut = ReadAbs(m_strRoot + "/out");
    res.strErr = ReadAbs(m_strRoot + "/err");
    return res;
  }

  // Translates one source that must succeed.
  void Translate(const std::string &strRel, const std::string &strSource,
                 const std::string &strOption = "") const
  {
    Write(strRel, strSource);
    MorphelResult res = Run(strRel + " " + strOption);
    ASSERT_EQ(res.iExitCode, 0) << res.strErr;
  }

  // Translates one source that must fail; the messages are the caller's to check.
  MorphelResult Reject(const std::string &strRel, const std::string &strSource) const
  {
    Write(strRel, strSource);
    MorphelResult res = Run(strRel);
    EXPECT_EQ(res.iExitCode, 1) << res.strErr;
    return res;
  }

  // Copies a source kept with the tests (Tests/Morphel/Sources) into the working directory.
  void CopySource(const std::string &strName) const
  {
    Write(strName, ReadAbs(std::string(MORPHEL_TEST_DIR) + "/Sources/" + strName));
  }

  // Compiles a generated implementation against the stub entity header and against the
  // engine's own entity headers; returns the compiler's messages, empty when both compiled.
  std::string CompileCheck(const std::string &strRel, const std::string &strFlags = "") const
  {
    std::string strStub = Compile(strRel, "-I. -I'" MORPHEL_TEST_DIR "' " + strFlags);
    // for the engine, the stub and the test copy of the engine events lead to the engine's
    Write("../engine/EntityStub.h", "#include <Engine/Entities/Entity.h>\n#include <Engine/World/World.h>\n"
                                    "#ifndef C_RED\n#define C_RED 0xFF000000UL\n#endif\n");
    Write("../engine/EngineEvents.h", "#include <Engine/Entities/Entity.h>\n");
    std::string strEngine = Compile(strRel, "-I'" + m_strRoot + "/engine' -I. -I'" MORPHEL_TEST_DIR "' "
                                    "-I'" MORPHEL_ENGINE_SOURCES "' -I'" MORPHEL_ENGINE_GENERATED "' " + strFlags);
    return strStub + (strEngine.empty() ? "" : "against the engine: " + strEngine);
  }

  std::string m_strRoot;
  std::string m_strWork;

private:
  std::string Compile(const std::string &strRel, const std::string &strIncludes) const
  {
    std::string strCmd = "cd '" + m_strWork + "' && g++ -std=c++17 -fsyntax-only "
                         "-Wno-invalid-offsetof " + strIncludes + " " +
                         strRel + " >'" + m_strRoot + "/cc' 2>&1";
    int iStatus = system(strCmd.c_str());
    std::string strOut = ReadAbs(m_strRoot + "/cc");
    return iStatus == 0 ? "" : "compile failed:\n" + strOut;
  }

  static std::string ReadAbs(const std::string &strPath)
  {
    std::ifstream f(strPath, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

// The error line that Morphel prints for a source in the working directory.
inline std::string ErrorLine(const MorphelDir &dir, const std::string &strRel, int iLine,
                             const std::string &strMessage)
{
  return dir.Path(strRel) + "(" + std::to_string(iLine) + "): Error: " + strMessage + "\n";
}

// The text with every occurrence of one string replaced by another.
inline std::string ReplaceAll(std::string str, const std::string &strFrom, const std::string &strTo)
{
  for (size_t i = str.find(strFrom); i != std::string::npos; i = str.find(strFrom, i + strTo.size())) {
    str.replace(i, strFrom.size(), strTo);
  }
  return str;
}

inline const char *const BANNER =
  "/*\n * Generated by Morphel from an entity source - edit the source, not this file.\n */\n\n";
