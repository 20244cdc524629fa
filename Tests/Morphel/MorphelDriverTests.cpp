// The translator's command line and output files, its scanner and its grammar.

#include "MorphelRunner.h"

#include <regex>
#include <utime.h>
#include <vector>

namespace {

// A small class whose sections give the scanner and the grammar something to show.
std::string ClassSource(const std::string &strDefault, const std::string &strFunctions = "")
{
  return "7\n"
         "class CThing : CEntity {\n"
         "name \"Thing\";\n"
         "thumbnail \"\";\n"
         "properties:\n"
         "  1 FLOAT m_fValue = " + strDefault + ",\n"
         "components:\n"
         "functions:\n" + strFunctions +
         "procedures:\n"
         "};\n";
}

// The statement the defaults function gets for m_fValue.
std::string DefaultCode(const MorphelDir &dir)
{
  std::string strImpl = dir.Read("Thing.cpp");
  size_t iBegin = strImpl.find("  m_fValue = ");
  EXPECT_NE(iBegin, std::string::npos) << strImpl;
  iBegin += 13;
  return strImpl.substr(iBegin, strImpl.find(";\n", iBegin) - iBegin);
}

time_t MTime(const MorphelDir &dir, const std::string &strRel)
{
  struct stat st;
  EXPECT_EQ(stat(dir.Path(strRel).c_str(), &st), 0);
  return st.st_mtime;
}

void SetOldMTime(const MorphelDir &dir, const std::string &strRel)
{
  struct utimbuf ut = {1000, 1000};
  ASSERT_EQ(utime(dir.Path(strRel).c_str(), &ut), 0);
}

// The source is refused with that one message at that line, and leaves nothing behind.
void ExpectSyntaxError(const std::string &strSource, int iLine, const char *strMessage)
{
  SCOPED_TRACE(strSource);
  MorphelDir dir;
  MorphelResult res = dir.Reject("Thing.es", strSource);
  EXPECT_EQ(res.strErr, ErrorLine(dir, "Thing.es", iLine, strMessage));
  EXPECT_EQ(dir.List(), "./Thing.es\n");
}

}  // namespace

TEST(MorphelDriver, CommandLineErrors)
{
  MorphelDir dir;
  MorphelResult res = dir.Run("");
  EXPECT_EQ(res.iExitCode, 1);
  EXPECT_EQ(res.strOut, "Usage: Morphel <es_file_name>\n       -line\n");
  EXPECT_EQ(dir.List(), "");

  res = dir.Run("Missing.es");
  EXPECT_EQ(res.iExitCode, 1);
  EXPECT_EQ(res.strErr, "Can't open file 'Missing.es': No such file or directory\n");

  // The option is only recognised after the file name.
  dir.Write("Thing.es", "7\n");
  res = dir.Run("-line Thing.es");
  EXPECT_EQ(res.iExitCode, 1);
  EXPECT_EQ(res.strErr, "Can't open file '-line': No such file or directory\n");
  EXPECT_EQ(dir.List(), "./Thing.es\n");
}

TEST(MorphelDriver, OutputNamesGuardsAndIncludes)
{
  struct Case {
    const char *strInput;
    const char *strBase;
    const char *strGuard;
  } aCases[] = {
    {"Player.es", "Player", "Player"},
    {"Entities/Player.es", "Entities/Player", "Entities_Player"},
    {"Foo", "Foo", "Foo"},
    {"lib.d/Foo", "lib", "lib"},  // the last dot of the whole path counts
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strInput);
    MorphelDir dir;
    dir.Translate(c.strInput, "7\n");
    std::string strBase = c.strBase;
    std::string strGuard = c.strGuard;
    EXPECT_EQ(dir.Read(strBase + ".h"), std::string(BANNER) + "#ifndef _" + strGuard +
              "_INCLUDED\n#define _" + strGuard + "_INCLUDED 1\n#endif // _" + strGuard +
              "_INCLUDED\n");
    EXPECT_EQ(dir.Read(strBase + ".cpp"), std::string(BANNER) + "#include <" + strBase +
              ".h>\n#include <" + strBase + "_tables.h>\n");
    EXPECT_EQ(dir.Read(strBase + "_tables.h"), BANNER);
  }
}

TEST(MorphelDriver, EmptySourceGivesBannersOnly)
{
  MorphelDir dir;
  dir.Translate("Empty.es", "");
  EXPECT_EQ(dir.List(), "./Empty.cpp\n./Empty.es\n./Empty.h\n./Empty_tables.h\n");
  for (const char *strFile : {"Empty.cpp", "Empty.h", "Empty_tables.h"}) {
    EXPECT_EQ(dir.Read(strFile), BANNER) << strFile;
  }
}

TEST(MorphelDriver, HeadersAreReplacedOnlyWhenChanged)
{
  MorphelDir dir;
  const std::string strFunction = "  INDEX Get(void) { return 1; }\n";
  dir.Translate("Thing.es", ClassSource("0", strFunction));
  for (const char *strFile : {"Thing.cpp", "Thing.h", "Thing_tables.h"}) {
    SetOldMTime(dir, strFile);
  }

  // A rerun on the unchanged source writes the implementation again, not the headers.
  dir.Translate("Thing.es", ClassSource("0", strFunction));
  EXPECT_NE(MTime(dir, "Thing.cpp"), 1000);
  EXPECT_EQ(MTime(dir, "Thing.h"), 1000);
  EXPECT_EQ(MTime(dir, "Thing_tables.h"), 1000);

  // An edit that only shifts lines changes only the header's "#line" lines.
  const std::string strHeader = dir.Read("Thing.h");
  dir.Translate("Thing.es", ClassSource("0", "\n\n" + strFunction));
  EXPECT_EQ(MTime(dir, "Thing.h"), 1000);
  EXPECT_EQ(dir.Read("Thing.h"), strHeader);

  // A real change replaces the header, and only the header that changed.
  dir.Translate("Thing.es", ClassSource("0", "  INDEX Got(void) { return 1; }\n"));
  EXPECT_NE(MTime(dir, "Thing.h"), 1000);
  EXPECT_NE(dir.Read("Thing.h").find("INDEX Got(void)"), std::string::npos);
  EXPECT_EQ(MTime(dir, "Thing_tables.h"), 1000);
  EXPECT_EQ(dir.List(), "./Thing.cpp\n./Thing.es\n./Thing.h\n./Thing_tables.h\n");
}

TEST(MorphelDriver, FailedRunLeavesOutputsAsTheyWere)
{
  MorphelDir dir;
  dir.Translate("Thing.es", ClassSource("0"));
  const std::string aOld[] = {dir.Read("Thing.cpp"), dir.Read("Thing.h"), dir.Read("Thing_tables.h")};

  MorphelResult res = dir.Reject("Thing.es", ClassSource("0") + "@\n");
  EXPECT_EQ(res.strErr, ErrorLine(dir, "Thing.es", 11, "Unrecognized character '@' (ASCII 0x40)\n"));
  EXPECT_EQ(dir.Read("Thing.cpp"), aOld[0]);
  EXPECT_EQ(dir.Read("Thing.h"), aOld[1]);
  EXPECT_EQ(dir.Read("Thing_tables.h"), aOld[2]);
  EXPECT_EQ(dir.List(), "./Thing.cpp\n./Thing.es\n./Thing.h\n./Thing_tables.h\n");
}

TEST(MorphelDriver, OutputsNeverFollowSymbolicLinks)
{
  for (const char *strOption : {"", "-line"}) {
    SCOPED_TRACE(strOption);
    MorphelDir dir;
    dir.Write("victim", "keep me");
    ASSERT_EQ(symlink(dir.Path("victim").c_str(), dir.Path("Thing.cpp").c_str()), 0);
    dir.Translate("Thing.es", "7\n", strOption);
    EXPECT_EQ(dir.Read("victim"), "keep me");
    EXPECT_EQ(dir.Read("Thing.cpp").rfind(BANNER, 0), 0u);
    struct stat st;
    ASSERT_EQ(lstat(dir.Path("Thing.cpp").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));

    // A link planted where a temporary goes fails the run; the temporary created before it
    // stays, and the link is not the run's to remove.
    ASSERT_EQ(symlink(dir.Path("victim").c_str(), dir.Path("Thing.h_tmp").c_str()), 0);
    MorphelResult res = dir.Run("Thing.es");
    EXPECT_EQ(res.iExitCode, 1);
    EXPECT_NE(res.strErr.find("Can't open file 'Thing.h_tmp': "), std::string::npos) << res.strErr;
    EXPECT_EQ(dir.Read("victim"), "keep me");
    EXPECT_TRUE(dir.Exists("Thing.cpp_tmp"));
    struct stat stLink;
    EXPECT_EQ(lstat(dir.Path("Thing.h_tmp").c_str(), &stLink), 0);
    EXPECT_TRUE(S_ISLNK(stLink.st_mode));
  }
}

// A temporary that can't be created ends the run with its name; the ones created before stay,
// and nothing the run did not create is removed.
TEST(MorphelDriver, ATemporaryThatCannotBeCreatedKeepsTheOnesBefore)
{
  struct Case { const char *strBlocked; std::vector<const char *> astrKept; } acases[] = {
    {"Thing.cpp_tmp", {}},
    {"Thing.h_tmp", {"Thing.cpp_tmp"}},
    {"Thing_tables.h_tmp", {"Thing.cpp_tmp", "Thing.h_tmp"}},
  };
  for (const Case &c : acases) {
    SCOPED_TRACE(c.strBlocked);
    MorphelDir dir;
    dir.Write("Thing.es", ClassSource("0"));
    ASSERT_EQ(mkdir(dir.Path(c.strBlocked).c_str(), 0755), 0);
    MorphelResult res = dir.Run("Thing.es");
    EXPECT_EQ(res.iExitCode, 1);
    EXPECT_EQ(res.strErr, std::string("Can't open file '") + c.strBlocked + "': Is a directory\n");
    struct stat st;
    ASSERT_EQ(stat(dir.Path(c.strBlocked).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    for (const char *strKept : c.astrKept) {
      EXPECT_TRUE(dir.Exists(strKept)) << strKept;
    }
    EXPECT_FALSE(dir.Exists("Thing.cpp"));
  }
}

TEST(MorphelDriver, LineOptionSplitsStatementsAndDropsDirectives)
{
  MorphelDir dir;
  dir.Translate("Thing.es",
                "7\n"
                "%{\n"
                "a=1;b=2;\n"
                "const char *s = \"x;{y}\\\";z\"; // c;d\n"
                "char c = ';'; char d = '\\'';int e;\n"
                "f(\"a//b\"); g();\n"           // "//" ends the line's breaks, in a string too
                "/* it's */ a; b;\n"            // an apostrophe opens no literal
                "%}\n",
                "-line");
  EXPECT_EQ(dir.Read("Thing.cpp"), std::string(BANNER) +
            "\na=1;\r\nb=2;\n"
            "const char *s = \"x;{y}\\\";z\";\r\n // c;d\n"
            "char c = ';';\r\n char d = '\\'';\r\nint e;\n"
            "f(\"a//b\"); g();\n"
            "/* it's */ a;\r\n b;\n"
            "\n"
            "#include <Thing.h>\n"
            "#include <Thing_tables.h>\n");
}

TEST(MorphelDriver, LineOptionCountsBackslashRuns)
{
  MorphelDir dir;
  dir.Translate("Thing.es", "7\n%{\nf(\"\\\\\");g('\\\\');h(\"\\\\\\\";\");\n%}\n", "-line");
  EXPECT_NE(dir.Read("Thing.cpp").find("\nf(\"\\\\\");\r\ng('\\\\');\r\nh(\"\\\\\\\";\");\n"),
            std::string::npos)
      << dir.Read("Thing.cpp");
}

TEST(MorphelDriver, LongLinesSurviveTheLineOption)
{
  MorphelDir dir;
  std::string strLong;
  for (int i = 0; i < 2000; i++) {
    strLong += "x;";
  }
  dir.Translate("Thing.es", "7\n%{\n" + strLong + "\n%}\n", "-line");
  std::string strExpected;
  for (int i = 0; i < 1999; i++) {
    strExpected += "x;\r\n";
  }
  strExpected += "x;\n";
  EXPECT_NE(dir.Read("Thing.cpp").find(strExpected), std::string::npos);
}

TEST(MorphelDriver, LongInputPathsAreKeptWhole)
{
  MorphelDir dir;
  std::string strRel;
  for (int i = 0; i < 8; i++) {
    strRel += std::string(200, 'a' + i) + "/";
  }
  strRel += "Thing.es";
  MorphelResult res = dir.Reject(strRel, "7\n%{\n%}\n@");
  EXPECT_EQ(res.strErr, ErrorLine(dir, strRel, 4, "Unrecognized character '@' (ASCII 0x40)\n"));

  dir.Translate(strRel, "7\n%{\n%}\n");
  const std::string strBase = strRel.substr(0, strRel.size() - 3);
  EXPECT_EQ(dir.Read(strBase + ".cpp"), std::string(BANNER) + "#line 2 \"" + dir.Path(strRel) +
            "\"\n\n\n#include <" + strBase + ".h>\n#include <" + strBase + "_tables.h>\n");
}

// An output that can't be written in full (here: past the file size limit) fails the run and
// leaves the earlier outputs as they were, rather than putting a truncated file in their place.
TEST(MorphelDriver, AnOutputThatCannotBeWrittenFailsTheRun)
{
  MorphelDir dir;
  dir.Translate("Thing.es", "7\n%{\n%}\n");
  const std::string strOld = dir.Read("Thing.cpp");
  std::string strBlock;
  for (int i = 0; i < 200; i++) {
    strBlock += "int aiFiller" + std::to_string(i) + "[] = {1, 2, 3, 4, 5, 6, 7, 8};\n";
  }
  dir.Write("Thing.es", "7\n%{\n" + strBlock + "%}\n");
  const std::string strCmd = "cd '" + dir.m_strWork + "' && trap '' XFSZ && ulimit -f 4 && '" MORPHEL_PATH
                             "' Thing.es 2>'" + dir.m_strRoot + "/err'";
  const int iStatus = system(strCmd.c_str());
  ASSERT_TRUE(WIFEXITED(iStatus));
  EXPECT_EQ(WEXITSTATUS(iStatus), 1);
  std::ifstream fErr(dir.m_strRoot + "/err");
  std::string strErr((std::istreambuf_iterator<char>(fErr)), std::istreambuf_iterator<char>());
  EXPECT_EQ(strErr.rfind("Can't write the outputs of 'Thing.es': ", 0), 0u) << strErr;
  EXPECT_EQ(dir.Read("Thing.cpp"), strOld);
  EXPECT_EQ(dir.List(), "./Thing.cpp\n./Thing.es\n./Thing.h\n./Thing_tables.h\n");
}

TEST(MorphelDriver, ReadErrorIsFatalAndLeavesNothingBehind)
{
  MorphelDir dir;
  ASSERT_EQ(mkdir(dir.Path("Dir.es").c_str(), 0755), 0);
  MorphelResult res = dir.Run("Dir.es");
  EXPECT_EQ(res.iExitCode, 2);
  EXPECT_EQ(res.strErr, "input in flex scanner failed\n");
  EXPECT_EQ(dir.List(), "./Dir.es\n");
}

TEST(MorphelScanner, UnrecognizedCharacters)
{
  struct Case {
    const char *strSource;
    int iLine;
    const char *strMessage;  // empty: no error
  } aCases[] = {
    {"7\r\n", 1, "Unrecognized character '\r' (ASCII 0x0d)\n"},
    {"7\n\x80\n", 2, "Unrecognized character '\x80' (ASCII 0xffffff80)\n"},
    {"7\n\xff", 2, "Unrecognized character '\xff' (ASCII 0xffffffff)\n"},
    {"7 /* \r\n \x80 */\n", 0, ""},
    {"7 // \r\x80\n", 0, ""},
    {"7\n%{\r\n%}\n", 0, ""},
    {"7\n\n\"open\n", 3, "Unrecognized character '\"' (ASCII 0x22)\n"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strSource);
    MorphelDir dir;
    dir.Write("Thing.es", c.strSource);
    MorphelResult res = dir.Run("Thing.es");
    if (c.strMessage[0] == 0) {
      EXPECT_EQ(res.iExitCode, 0);
      EXPECT_EQ(res.strErr, "");
    } else {
      EXPECT_EQ(res.iExitCode, 1);
      EXPECT_EQ(res.strErr.rfind(ErrorLine(dir, "Thing.es", c.iLine, c.strMessage), 0), 0u)
          << res.strErr;
      EXPECT_EQ(dir.List(), "./Thing.es\n");
    }
  }
}

TEST(MorphelScanner, TokensKeepTheirExactText)
{
  // Each row's tokens go into a default value, whose text shows how they were split:
  // an expression joins its parts with a blank and an identifier brings one of its own.
  struct Case {
    const char *strTokens;
    const char *strText;
  } aCases[] = {
    {"1.5f 2.5E-3f 0x1F 1e5 007 1.", "1.5f 2.5E-3f 0x1F 1e5 007 1."},
    {"0X1F", "0 X1F "},
    {".5", ". 5"},
    {"whilex FLAGS TRUE", "whilex  FLAGS  TRUE "},
    {"'' 'ab' \"\"", "'' 'ab' \"\""},
    {"a/*x;\n*/b", "a  b "},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strTokens);
    MorphelDir dir;
    dir.Translate("Thing.es", ClassSource(std::string("(") + c.strTokens + ")"));
    EXPECT_EQ(DefaultCode(dir), std::string("(") + c.strText + ")");
  }
}

TEST(MorphelScanner, KeywordsBlocksAndCommentEdges)
{
  struct Case {
    const char *strSource;
    const char *strError;
  } aCases[] = {
    {"7 while", "syntax error, unexpected k_while"},
    {"7 flags", "syntax error, unexpected k_FLAGS"},
    {"7 //x", "syntax error, unexpected '/'"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strSource);
    MorphelDir dir;
    MorphelResult res = dir.Reject("Thing.es", c.strSource);
    EXPECT_NE(res.strErr.find(std::string("Error: ") + c.strError), std::string::npos) << res.strErr;
  }

  // A backslash does not protect a quote: the literal ends there and its last quote is alone.
  {
    MorphelDir dir;
    MorphelResult res = dir.Reject("Thing.es", ClassSource("(\"a\\\"b\")"));
    EXPECT_EQ(res.strErr, ErrorLine(dir, "Thing.es", 6, "Unrecognized character '\"' (ASCII 0x22)\n"));
  }

  // "%}" closes a block only alone on its line; the block starts with its own line directive
  // and keeps carriage returns.
  MorphelDir dir;
  dir.Translate("Thing.es", "7\n%{int a;\r\n%} \nint b;\n%}\n");
  EXPECT_EQ(dir.Read("Thing.cpp"), std::string(BANNER) + "#line 2 \"" + dir.Path("Thing.es") +
            "\"\nint a;\r\n%} \nint b;\n\n#include <Thing.h>\n#include <Thing_tables.h>\n");
}

TEST(MorphelScanner, LineDirectivesOnceTheFunctionsBegin)
{
  MorphelDir dir;
  dir.Translate("Thing.es", ClassSource("0", "  void F(void) {x y\n\nz;}\n"));
  const std::string strFile = "\"" + dir.Path("Thing.es") + "\"";
  EXPECT_NE(dir.Read("Thing.cpp").find("  \n#line 9 " + strFile + "\nvoid CThing::F(void) {x  y  \n"
                                       "#line 11 " + strFile + "\nz ;}\n"),
            std::string::npos)
      << dir.Read("Thing.cpp");
}

TEST(MorphelParser, SyntaxErrorsNameTheExpectedTokens)
{
  struct Case {
    const char *strSource;
    int iLine;
    const char *strMessage;
  } aCases[] = {
    {"7\nclass C : B {\n", 3, "syntax error, unexpected $end, expecting k_name"},
    {"7\nevent E {}\nclass", 3, "syntax error, unexpected k_class, expecting ';'"},
    {"7\nclass C : B {\nname \"x\";\n", 4, "syntax error, unexpected $end, expecting k_thumbnail"},
    {"7\nuses x;", 2, "syntax error, unexpected identifier, expecting c_string"},
    {"%{\n%}\n", 2, "syntax error, unexpected cppblock, expecting $end"},
    {"7 enum E {};", 1, "syntax error, unexpected '}', expecting c_int"},
    {"7 class C : B { name \"\"; thumbnail \"\"; properties: 1 INDEX i = 0; };", 1,
     "syntax error, unexpected ';', expecting k_components"},
    // Five or more possible tokens are not listed.
    {"7 class C : B { name \"\"; thumbnail \"\"; properties: 1 ;", 1,
     "syntax error, unexpected ';'"},
  };
  for (const Case &c : aCases) {
    ExpectSyntaxError(c.strSource, c.iLine, c.strMessage);
  }
}

TEST(MorphelParser, DeepNestingExhaustsTheStacks)
{
  MorphelDir dir;
  MorphelResult res = dir.Reject("Thing.es", ClassSource(std::string(1200, '(') + "1" + std::string(1200, ')')));
  EXPECT_EQ(res.strErr, ErrorLine(dir, "Thing.es", 6, "memory exhausted"));
  EXPECT_EQ(dir.List(), "./Thing.es\n");
}

TEST(MorphelParser, ValuesJoinAsTheGrammarSays)
{
  struct Case {
    const char *strDefault;
    const char *strText;
  } aCases[] = {
    {"-(1)", "-(1)"},
    {"FOO", "FOO "},
    {"(1+2)", "(1 + 2)"},
    {"FLOAT3D(0,1,0)", "FLOAT3D(0 , 1 , 0)"},
    {"f(a,b)", "f(a  , b )"},
    {"(a>=b&&c)", "(a  >= b  && c )"},
    {"(a<<=b->c::d)", "(a  <<= b  -> c  :: d )"},
    // no operator reaches a member through a pointer to it: its characters stay apart
    {"(a->*b[1])", "(a  -> * b  [ 1 ])"},
    {"(a.*b)", "(a  . * b )"},
  };
  for (const Case &c : aCases) {
    SCOPED_TRACE(c.strDefault);
    MorphelDir dir;
    dir.Translate("Thing.es", ClassSource(c.strDefault));
    EXPECT_EQ(DefaultCode(dir), c.strText);
  }

  MorphelDir dir;
  dir.Translate("Thing.es", ClassSource("0", "  void F(CEntity *pen, INDEX i) {}\n"));
  EXPECT_NE(dir.Read("Thing.h").find("F(CEntity * pen,INDEX i);"), std::string::npos)
      << dir.Read("Thing.h");
}

// The parse tables are built from the grammar's rules as written: bison's report of the build
// counts the LR(0) states and the conflicts, per state and look-ahead token; the one
// reduce/reduce conflict makes the class declaration's empty alternative a rule that is never
// reduced, the empty optional class winning.
TEST(MorphelParser, GrammarHasItsStatesAndConflicts)
{
  std::ifstream f(MORPHEL_PARSER_REPORT);
  ASSERT_TRUE(f.good()) << MORPHEL_PARSER_REPORT;
  const std::regex reState("State \\d+");
  const std::regex reConflicts("State \\d+ conflicts: (.*)");
  const std::regex reRule(" +(\\d+) .*");
  int ctStates = 0, ctShiftReduce = 0, ctReduceReduce = 0, iLastRule = -1;
  std::string strSection, strUseless;
  for (std::string strLine; std::getline(f, strLine);) {
    std::smatch m;
    if (!strLine.empty() && strLine[0] != ' ' && !std::regex_match(strLine, reConflicts)) {
      strSection = strLine;
    }
    if (std::regex_match(strLine, reState)) {
      ctStates++;
    } else if (std::regex_match(strLine, m, reConflicts)) {
      std::smatch mCount;
      const std::string strCounts = m[1];
      if (std::regex_search(strCounts, mCount, std::regex("(\\d+) shift/reduce"))) {
        ctShiftReduce += std::stoi(mCount[1]);
      }
      if (std::regex_search(strCounts, mCount, std::regex("(\\d+) reduce/reduce"))) {
        ctReduceReduce += std::stoi(mCount[1]);
      }
    } else if (strSection == "Grammar" && std::regex_match(strLine, m, reRule)) {
      iLastRule = std::stoi(m[1]);
    } else if (strSection == "Rules useless in parser due to conflicts" && !strLine.empty() &&
               strLine[0] == ' ') {
      strUseless += strLine + "\n";
    }
  }
  EXPECT_EQ(ctStates, 490);
  EXPECT_EQ(ctShiftReduce, 86);
  EXPECT_EQ(ctReduceReduce, 1);
  // bison numbers the start rule 0: 302 rules
  EXPECT_EQ(iLastRule, 301);
  EXPECT_EQ(strUseless, "   32 class_declaration: \xce\xb5\n");
}

// C++ that the grammar has no rule for is refused where the parser meets it; such C++ belongs
// in the source's C++ blocks.
TEST(MorphelParser, RefusesWhatTheGrammarLacks)
{
  auto Thing = [](const std::string &strEvents, const std::string &strProperties,
                  const std::string &strFunctions, const std::string &strProcedures) {
    return "9\n" + strEvents + "class CThing : CRationalEntity {\nname \"Thing\";\nthumbnail \"\";\n"
           "properties:\n" + strProperties + "components:\nfunctions:\n" + strFunctions +
           "procedures:\n" + strProcedures + "};\n";
  };
  struct Case {
    std::string strSource;
    int iLine;
    const char *strMessage;
  } aCases[] = {
    // lambdas and braced lists within parentheses
    {Thing("", "", "  INDEX F(INDEX i) { return G([](INDEX j) { return j; }, i); }\n", ""), 8,
     "syntax error, unexpected '{'"},
    {Thing("", "", "  INDEX F(void) { return SumPair({3, 4}); }\n", ""), 8, "syntax error, unexpected '{'"},
    // initialiser lists, with or without a comma after the last item
    {Thing("", "", "  INDEX F(void) { INDEX ai[2] = {1, 2}; return ai[0]; }\n", ""), 8,
     "syntax error, unexpected '}'"},
    {Thing("", "", "  INDEX F(void) { INDEX ai[2] = {1, 2,}; return ai[0]; }\n", ""), 8,
     "syntax error, unexpected '}'"},
    // "using" and "default" are no keywords: a using declaration is no function, and a return
    // after a default label is no expression
    {Thing("", "", "  using CEntity::IsTargetable;\n", ""), 8, "syntax error, unexpected ':', expecting '('"},
    {Thing("", "", "  INDEX F(INDEX i) {\n    switch (i) {\n      default: return 0;\n    }\n  }\n", ""), 10,
     "syntax error, unexpected k_return"},
    // static functions return a type; void is no expression
    {Thing("", "", "  static void Reset(CThing *pen) {}\n", ""), 8,
     "syntax error, unexpected identifier, expecting '*'"},
    {Thing("", "", "  void F(INDEX i) { (void)i; }\n", ""), 8, "syntax error, unexpected k_void"},
    // functions have bodies, and a name is an identifier
    {Thing("", "", "  void Step(void);\n", ""), 8, "syntax error, unexpected ';', expecting '{'"},
    {Thing("", "", "  CEntity &operator=(CEntity &enOther) { return *this; }\n", ""), 8,
     "syntax error, unexpected '=', expecting '('"},
    // event fields and internal members are a type and a name
    {Thing("event ESpin {\n  FLOAT fTime = -2.5f,\n};\n", "", "", ""), 3, "syntax error, unexpected '=', expecting '}'"},
    {Thing("", "  {\n    INDEX m_ai[4];\n  }\n", "", ""), 7, "syntax error, unexpected '[', expecting ';'"},
    {Thing("", "  {\n    INDEX m_i = 0;\n  }\n", "", ""), 7, "syntax error, unexpected '=', expecting ';'"},
    // a procedure starts with its name: its state id is the next of the class
    {Thing("", "", "", "  0x20 P() {}\n"), 9, "syntax error, unexpected c_int, expecting '}'"},
    // a for loop has all three clauses
    {Thing("", "", "  void F(void) { for (;;) { break; } }\n", ""), 8, "syntax error, unexpected ';'"},
    {Thing("", "", "  void F(INDEX i) { for (i = 0; i < 2;) { i++; } }\n", ""), 8, "syntax error, unexpected ')'"},
  };
  for (const Case &c : aCases) {
    ExpectSyntaxError(c.strSource, c.iLine, c.strMessage);
  }
}
