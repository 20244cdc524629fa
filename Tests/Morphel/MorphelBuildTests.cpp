// Entity sources in a real build: a small CMake project translates two sources with
// ze_entity_sources, and later builds redo only what an edit touches.

#include "MorphelRunner.h"

#include <algorithm>
#include <vector>

namespace {

std::string Replace(std::string str, const std::string &strFrom, const std::string &strTo)
{
  size_t i = str.find(strFrom);
  EXPECT_NE(i, std::string::npos) << strFrom;
  return i == std::string::npos ? str : str.replace(i, strFrom.size(), strTo);
}

const char *const THING_SOURCE =
  "11\n"
  "%{\n#include <EntityStub.h>\n%}\n"
  "uses \"Events\";\n"
  "class CThing : CEntity {\n"
  "name \"Thing\";\n"
  "thumbnail \"\";\n"
  "properties:\n"
  "  1 INDEX m_i = 0,\n"
  "components:\n"
  "functions:\n"
  "  INDEX Twice(INDEX i) { return i + i; }\n"
  "procedures:\n"
  "};\n";

struct BuildResult {
  int iExitCode;
  std::string strActions;  // what the build did, sorted, one a line
  std::string strOutput;
};

class EntityBuild {
public:
  EntityBuild()
  {
    m_dir.Write("src/CMakeLists.txt",
                "cmake_minimum_required(VERSION 3.16)\n"
                "project(EntitySourcesBuild CXX)\n"
                "list(APPEND CMAKE_MODULE_PATH \"" ZE_CMAKE_DIR "\")\n"
                "include(EntitySources)\n"
                "add_executable(Morphel IMPORTED)\n"
                "set_target_properties(Morphel PROPERTIES IMPORTED_LOCATION \"" MORPHEL_PATH "\")\n"
                "add_library(Classes STATIC Use.cpp)\n"
                "target_include_directories(Classes PRIVATE \"" MORPHEL_TEST_DIR "\")\n"
                "target_compile_options(Classes PRIVATE -Wno-invalid-offsetof)\n"
                "ze_entity_sources(Classes BASE_DIR es SOURCES es/Events.es es/Things/Thing.es)\n");
    // Includes the generated headers the way game code does: by their path below the base.
    m_dir.Write("src/Use.cpp",
                "#include <EntityStub.h>\n#include <Events.h>\n#include <Things/Thing.h>\n"
                "INDEX UseThing(CThing &th) { return th.Twice(2); }\n");
    m_dir.Write("src/es/Events.es", "10\n%{\n#include <EntityStub.h>\n%}\nevent EGo {\n  INDEX iCount,\n};\n");
    m_dir.Write("src/es/Things/Thing.es", THING_SOURCE);
  }

  int Configure() const
  {
    return Shell("'" ZE_CMAKE_COMMAND "' -S src -B build -G Ninja -DCMAKE_MAKE_PROGRAM='" ZE_MAKE_PROGRAM
                 "' -DCMAKE_CXX_COMPILER='" ZE_CXX_COMPILER "' >cmake.log 2>&1");
  }

  BuildResult Build() const
  {
    BuildResult res;
    res.iExitCode = Shell("'" ZE_MAKE_PROGRAM "' -C build >ninja.log 2>&1");
    res.strOutput = m_dir.Read("ninja.log");
    std::vector<std::string> astr;
    std::istringstream ss(res.strOutput);
    for (std::string strLine; std::getline(ss, strLine);) {
      size_t i;
      if ((i = strLine.find("Translating entity source ")) != std::string::npos) {
        astr.push_back("translate " + strLine.substr(i + 26));
      } else if ((i = strLine.find("Building CXX object CMakeFiles/Classes.dir/")) != std::string::npos) {
        astr.push_back("compile " + strLine.substr(i + 43));
      }
    }
    std::sort(astr.begin(), astr.end());
    for (const std::string &str : astr) {
      res.strActions += str + "\n";
    }
    return res;
  }

  MorphelDir m_dir;

private:
  int Shell(const std::string &strCommand) const
  {
    std::string strCmd = "cd '" + m_dir.m_strWork + "' && " + strCommand;
    int iStatus = system(strCmd.c_str());
    return WIFEXITED(iStatus) ? WEXITSTATUS(iStatus) : -1;
  }
};

}  // namespace

TEST(MorphelBuild, EntitySourcesRebuildOnlyWhatAnEditTouches)
{
  if (std::string(ZE_CMAKE_GENERATOR) != "Ninja") {
    GTEST_SKIP() << "the build check reads Ninja's output; this tree is built with " ZE_CMAKE_GENERATOR;
  }
  EntityBuild b;
  ASSERT_EQ(b.Configure(), 0) << b.m_dir.Read("cmake.log");

  BuildResult res = b.Build();
  ASSERT_EQ(res.iExitCode, 0) << res.strOutput;
  EXPECT_EQ(res.strActions,
            "compile Classes.es/Events.cpp.o\n"
            "compile Classes.es/Things/Thing.cpp.o\n"
            "compile Use.cpp.o\n"
            "translate Events.es\n"
            "translate Things/Thing.es\n");
  // The outputs live in the build tree only.
  EXPECT_TRUE(b.m_dir.Exists("build/Classes.es/Things/Thing_tables.h"));
  EXPECT_FALSE(b.m_dir.Exists("src/es/Things/Thing.cpp"));
  EXPECT_EQ(b.Build().strActions, "");

  // An edit that only shifts lines leaves the headers as they were: only the implementation
  // is compiled again, not the code that includes the header.
  b.m_dir.Write("src/es/Things/Thing.es", Replace(THING_SOURCE, "functions:\n", "\n\nfunctions:\n"));
  res = b.Build();
  ASSERT_EQ(res.iExitCode, 0) << res.strOutput;
  EXPECT_EQ(res.strActions, "compile Classes.es/Things/Thing.cpp.o\ntranslate Things/Thing.es\n");

  // A real change to the class reaches the code that includes its header.
  b.m_dir.Write("src/es/Things/Thing.es", Replace(THING_SOURCE, "  1 INDEX m_i = 0,\n",
                                                   "  1 INDEX m_i = 0,\n  2 INDEX m_j = 1,\n"));
  res = b.Build();
  ASSERT_EQ(res.iExitCode, 0) << res.strOutput;
  EXPECT_EQ(res.strActions,
            "compile Classes.es/Things/Thing.cpp.o\ncompile Use.cpp.o\ntranslate Things/Thing.es\n");

  // A source error fails the build with the message naming the real source, and is retried
  // once the source is mended.
  const std::string strEvents = b.m_dir.Read("src/es/Events.es");
  b.m_dir.Write("src/es/Events.es", strEvents + "@\n");
  res = b.Build();
  EXPECT_NE(res.iExitCode, 0);
  EXPECT_NE(res.strOutput.find(b.m_dir.Path("src/es/Events.es") +
                               "(8): Error: Unrecognized character '@' (ASCII 0x40)\n"),
            std::string::npos)
      << res.strOutput;
  b.m_dir.Write("src/es/Events.es", strEvents);
  res = b.Build();
  ASSERT_EQ(res.iExitCode, 0) << res.strOutput;
  EXPECT_EQ(res.strActions, "compile Classes.es/Events.cpp.o\ntranslate Events.es\n");
}
