// The shell language driven through CShell::Execute and CShell::DeclareSymbol, checked by
// what it prints to the console.

#include <Engine/Base/Shell.h>
#include <Engine/Base/Shell_internal.h>
#include <Engine/Base/ShellCode.h>
#include <Engine/Base/ShellTypes.h>
#include <Engine/Base/Console.h>

#include "VfsTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

class ShellTest : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    if (_pConsole != NULL) return;
    _pConsole = new CConsole;
    _pConsole->Initialize((vfstest::MakeTempDir() + "ShellTests.log").c_str(), 90, 512);
  }

  void SetUp() override
  {
    _pShell = new CShell;
    _pShell->Initialize();
    con_bCapture = 1;
    con_strCapture = "";
  }

  void TearDown() override
  {
    con_bCapture = 0;
    delete _pShell;
    _pShell = NULL;
  }

  // Runs one text and returns what it printed.
  static std::string Run(const std::string &strText)
  {
    con_strCapture = "";
    _pShell->Execute(CTString(strText.c_str()));
    return con_strCapture.str_String;
  }

  static std::string Declare(const std::string &strText, void *pvValue)
  {
    con_strCapture = "";
    _pShell->DeclareSymbol(strText.c_str(), pvValue);
    return con_strCapture.str_String;
  }
};

// How an error in a command text is reported: the text, then its buffer, line and message.
std::string Err(const std::string &strText, const std::string &strMessage, int iLine = 1)
{
  return strText + "\n<command>(" + std::to_string(iLine) + "): " + strMessage + "\n";
}

std::string Idx(int i)
{
  char str[64];
  snprintf(str, sizeof(str), "%d(0x%08X)\n", i, (unsigned)i);
  return str;
}

// Functions the tests declare to the shell.
INDEX _ctProbeCalls = 0;
INDEX _iProbeResult = 0;
INDEX Probe(void) { _ctProbeCalls++; return _iProbeResult; }
INDEX Add5(INDEX a, INDEX b, INDEX c, INDEX d, INDEX e) { return a + 10 * b + 100 * c + 1000 * d + 10000 * e; }
INDEX Six(INDEX, INDEX, INDEX, INDEX, INDEX, INDEX) { _ctProbeCalls++; return 6; }
FLOAT Half(FLOAT f) { return f / 2; }
CTString Join(const CTString &a, const CTString &b) { return a + CTString("|") + b; }
INDEX Mixed(INDEX i, FLOAT f, const CTString &s) { return i + (INDEX)f + (INDEX)strlen(s.str_String); }
CTString Spell(FLOAT a, const CTString &b, INDEX c, const CTString &d, FLOAT e)
{
  CTString str;
  str.PrintF("%g|%s|%d|%s|%g", a, b.str_String, c, d.str_String, e);
  return str;
}
FLOAT Quad(FLOAT a, FLOAT b, FLOAT c, INDEX d) { return 1000 * a + 100 * b + 10 * c + d; }
void Nothing(void) { _ctProbeCalls++; }
void Nested(const CTString &strText) { _pShell->Execute(strText); }

INDEX _bAllowChange = 1;
void *_pvPreAddress = NULL;
void *_pvPostAddress = NULL;
INDEX _ctPostCalls = 0;
BOOL PreHook(void *pv) { _pvPreAddress = pv; return _bAllowChange; }
void PostHook(void *pv) { _pvPostAddress = pv; _ctPostCalls++; }

// Declares a change hook and returns what the declaration printed.
template<class Hook>
std::string DeclareHook(const std::string &strText, Hook pHook)
{
  con_strCapture = "";
  _pShell->DeclareSymbol(strText.c_str(), pHook);
  return con_strCapture.str_String;
}

// ---------------------------------------------------------------------------------------

struct ExpressionCase {
  const char *strText;
  std::string strExpected;
};

TEST_F(ShellTest, OperatorsCastsAndTheirEdges)
{
  const ExpressionCase acases[] = {
    {"7/2;", Idx(3)},
    {"-7/2;", Idx(-3)},
    {"-7%2;", Idx(-1)},
    {"7/0;", Err("7/0;", "Division by zero!\n") + Idx(0)},
    {"7%0;", Err("7%0;", "Division by zero!\n") + Idx(0)},
    {"-2147483648/-1;", Idx(INT32_MIN)},
    {"-2147483648%-1;", Idx(0)},
    {"2147483647+1;", Idx(INT32_MIN)},
    {"65536*65536+3;", Idx(3)},
    {"7.0/0.0;", "inf\n"},
    {"1<<33;", Idx(2)},
    {"-8>>1;", Idx(-4)},
    {"1<<2>>1;", Idx(2)},
    {"8>>1<<2;", Idx(16)},
    {"1.0<<1.0;", Err("1.0<<1.0;", "Wrong arguments for '<<'") + Idx(-666)},
    {"1>>1.0;", Err("1>>1.0;", "Type mismatch") + Err("1>>1.0;", "Wrong arguments for '>>'") + Idx(-666)},
    {"1+2.0;", Err("1+2.0;", "Type mismatch") + "-666\n"},
    {"1<2.0;", Err("1<2.0;", "Type mismatch") + Idx(0)},
    {"\"ab\"+\"cd\";", "\"abcd\"\n"},
    {"\"ab\"-\"cd\";", "-666\n"},
    {"\"abc\"==\"ABC\";", Idx(1)},
    {"\"abc\"<\"ABD\";", Idx(1)},
    {"2.5&1.5;", Err("2.5&1.5;", "'&' is illegal for FLOAT values") + "2.5\n"},
    {"2.5%1.5;", Err("2.5%1.5;", "'%' is illegal for FLOAT values") + "2.5\n"},
    {"2.5||1.5;", Err("2.5||1.5;", "'||' is illegal for FLOAT values") + "2.5\n"},
    {"6&3;", Idx(2)},
    {"6^3;", Idx(5)},
    {"6|3;", Idx(7)},
    {"1&2==2;", Idx(1)},
    {"0&&1|2;", Idx(0)},
    {"2&&3;", Idx(1)},
    {"0||0;", Idx(0)},
    {"!0;", Idx(1)},
    {"!7;", Idx(0)},
    {"!1.5;", Err("!1.5;", "'!' is illegal for FLOAT values") + "1.5\n"},
    {"-\"x\";", "-666\n"},
    {"+\"x\";", "-666\n"},
    {"-(2147483647+1);", Idx(INT32_MIN)},
    {"(INDEX)-2.7;", Idx(-2)},
    {"(INDEX)\"42\";", Idx(42)},
    {"(INDEX)(0.0/0.0);", Idx(INT32_MIN)},
    {"(INDEX)3e10;", Idx(INT32_MIN)},
    {"(FLOAT)3;", "3\n"},
    {"(FLOAT)\"2.5\";", "2.5\n"},
    {"(CTString)5;", "\"5\"\n"},
    {"(CTString)0.25;", "\"0.25\"\n"},
    {"0x1f;", Idx(31)},
    {"0xFFFFFFFF;", Idx(-1)},
    {"1.;", "1\n"},
    {"1.5e2;", "150\n"},
    {"2E-1f;", "0.2\n"},
    {"\"a\\\"b\\\\c\\n\";", "\"a\"b\\c\n\"\n"},
    {"5 == 5.0;", Err("5 == 5.0;", "Type mismatch") + Idx(0)},
    {"(0.0/0.0) != (0.0/0.0);", Idx(1)},
    {"(0.0/0.0) == (0.0/0.0);", Idx(0)},
  };
  for (const ExpressionCase &c : acases) {
    EXPECT_EQ(Run(c.strText), c.strExpected) << c.strText;
  }
}

TEST_F(ShellTest, ScannerTokens)
{
  // 0X (upper-case X) is 0 followed by an identifier; 1.5e is a float and an identifier
  EXPECT_EQ(Run("0X1F;"), Err("0X1F;", "syntax error, unexpected identifier"));
  EXPECT_EQ(Run("1.5e;"), Err("1.5e;", "syntax error, unexpected identifier"));
  // characters no rule takes
  EXPECT_EQ(Run("1 ? 2;"), Err("1 ? 2;", "syntax error, unexpected $undefined"));
  EXPECT_EQ(Run("@ 3;"), Err("@ 3;", "Unrecognized character '@' (ASCII 0x40)") + Idx(3));
  EXPECT_EQ(Run("\xE9 3;"), Err("\xE9 3;", "Unrecognized character '\xE9' (ASCII 0xe9)") + Idx(3));
  // two letters in single quotes: a report for each quote around an identifier
  std::string str = Run("'ab';");
  EXPECT_NE(str.find("Unrecognized character ''' (ASCII 0x27)"), std::string::npos) << str;
  // an unclosed string: its quote is reported and scanning goes on; errors found after
  // the end of the text was read name the text too
  EXPECT_EQ(Run("4; \"abc"), Idx(4) + Err("4; \"abc", "Unrecognized character '\"' (ASCII 0x22)")
            + Err("4; \"abc", "Identifier 'abc' is not declared") + Err("4; \"abc", "syntax error, unexpected $end"));
  // comments; a // comment without a line end is two divisions
  EXPECT_EQ(Run("/* 1; */ 2; // 3;\n 4;"), Idx(2) + Idx(4));
  EXPECT_EQ(Run("6 //2"), Err("6 //2", "syntax error, unexpected '/'"));
  // a keyword names a symbol only with a dollar sign
  INDEX iPre = 9;
  EXPECT_EQ(Declare("INDEX $pre;", &iPre), "");
  EXPECT_EQ(Run("$pre;"), Idx(9));
  // a string literal whose closing quote follows a backslash runs on to the next quote
  EXPECT_EQ(Run("\"a\\\" ;\";"), "\"a\" ;\"\n");
}

TEST_F(ShellTest, TranscriptEscKeepsATrailingBackslash)
{
  const struct { const char *strIn; const char *strOut; } acases[] = {
    {"\"ab\"", "ab"},
    {"\"a\\nb\\r\\\\\\\"\"", "a\nb\r\\\""},
    {"\"ab\\\"", "ab\\"},   // quoted text whose last quote was escaped: the backslash stays
    {"x\\", "x\\"},         // a parameter ending in a backslash
    {"\"", ""},
    {"plain\\q", "plainq"},
  };
  for (const auto &c : acases) {
    CTString str(c.strIn);
    TranscriptEsc(str);
    EXPECT_STREQ(str.str_String, c.strOut) << c.strIn;
  }
}

TEST_F(ShellTest, PrintingFormats)
{
  EXPECT_EQ(Run("-1;"), "-1(0xFFFFFFFF)\n");
  EXPECT_EQ(Run("0.5;"), "0.5\n");
  EXPECT_EQ(Run("\"hi\";"), "\"hi\"\n");
  EXPECT_EQ(Run("Nothing();"), Err("Nothing();", "Identifier 'Nothing' is not declared"));
  Declare("void Nothing(void);", (void *)&Nothing);
  EXPECT_EQ(Run("Nothing();"), "");
}

TEST_F(ShellTest, UserTextIsNeverAFormat)
{
  EXPECT_EQ(Run("\"%s%n%d\" + 1;"), Err("\"%s%n%d\" + 1;", "Type mismatch") + "-666\n");
  con_strCapture = "";
  _pShell->ErrorF("%s", "alone %d");
  EXPECT_EQ(std::string(con_strCapture.str_String), "alone %d\n");  // no buffer: the message alone
}

TEST_F(ShellTest, IfElseChainsAndSkippedBlocks)
{
  INDEX r = 0;
  Declare("INDEX r;", &r);
  Declare("INDEX Probe(void);", (void *)&Probe);
  std::string strText;

  struct { INDEX iProbe; const char *strText; INDEX iResult; INDEX ctCalls; } acases[] = {
    {1, "if (0) { r=1; } else if (Probe()) { r=2; } else { r=3; }", 2, 1},
    {0, "if (0) { r=1; } else if (Probe()) { r=2; } else { r=3; }", 3, 1},
    {1, "if (1) { r=1; } else if (Probe()) { r=2; } else { r=3; }", 1, 1},
    {0, "if (1.5) { r=4; } else { r=5; }", 4, 0},
    {0, "if (0) { r=4; } else { r=5; }", 5, 0},
    {0, "if (0) { r=1; } else if (0) { r=2; } else if (1) { r=6; } else { r=3; }", 6, 0},
    {0, "if (1) { if (0) { r=7; } else { r=8; } } else { r=9; }", 8, 0},
    {0, "if (0) { if (1) { r=7; } else { r=8; } } else { r=9; }", 9, 0},
    {0, "r = 0 && Probe();", 0, 1},  // both operands are evaluated
  };
  for (const auto &c : acases) {
    r = -1;
    _ctProbeCalls = 0;
    _iProbeResult = c.iProbe;
    EXPECT_EQ(Run(c.strText), "") << c.strText;
    EXPECT_EQ(r, c.iResult) << c.strText;
    EXPECT_EQ(_ctProbeCalls, c.ctCalls) << c.strText;
  }

  // a skipped block is never scanned: no errors, no calls, no symbols mentioned
  _ctProbeCalls = 0;
  EXPECT_EQ(Run("if (0) { NeverSeen = Probe(); @ \"unclosed /* { } } r = 10;"), "");
  EXPECT_EQ(_pShell->GetSymbol("NeverSeen", TRUE), (CShellSymbol *)NULL);
  EXPECT_EQ(_ctProbeCalls, 0);
  EXPECT_EQ(r, 10);
  // a brace inside a string of a skipped block ends it
  strText = "if (0) { \"}\"; r = 11; }";
  EXPECT_EQ(Run(strText), Err(strText, "Unrecognized character '\"' (ASCII 0x22)") + Err(strText, "Mismatched '}'")
            + Err(strText, "syntax error, unexpected block_end, expecting $end"));
  EXPECT_EQ(r, 11);

  strText = "if (\"s\") { r = 1; } else { r = 2; }";
  EXPECT_EQ(Run(strText), Err(strText, "If expression is not integral"));
  EXPECT_EQ(r, 2);
  // an if needs a block; its condition is evaluated before the error
  _ctProbeCalls = 0;
  EXPECT_EQ(Run("if (Probe()) r = 3;"),
            Err("if (Probe()) r = 3;", "syntax error, unexpected identifier, expecting block_beg"));
  EXPECT_EQ(_ctProbeCalls, 1);
  // else and if with blanks are one token; a tab separates them
  EXPECT_EQ(Run("if (0) { r=1; } elseif (1) { r=12; }"), "");
  EXPECT_EQ(r, 12);
  EXPECT_EQ(Run("if (0) { r=1; } else   if (1) { r=13; }"), "");
  EXPECT_EQ(r, 13);
  EXPECT_EQ(Run("if (0) { r=1; } else\tif (1) { r=14; }"),
            Err("if (0) { r=1; } else\tif (1) { r=14; }", "syntax error, unexpected k_if, expecting block_beg"));
}

TEST_F(ShellTest, DeclarationsAndInitializers)
{
  std::string strText = "INDEX x;";
  EXPECT_EQ(Run(strText), Err(strText, "Only external declarations are supported"));
  EXPECT_FALSE(_pShell->GetSymbol("x", TRUE)->IsDeclared());
  strText = "extern INDEX a = 1; INDEX b = 2;";
  EXPECT_EQ(Run(strText), Err(strText, "Only external declarations are supported"));
  EXPECT_EQ(_pShell->GetINDEX("a"), 1);
  EXPECT_FALSE(_pShell->GetSymbol("b", TRUE)->IsDeclared());

  strText = "extern FLOAT xf = 2;";
  EXPECT_EQ(Run(strText), Err(strText, "Warning: assigning INDEX to FLOAT!"));
  EXPECT_EQ(_pShell->GetFLOAT("xf"), 2.0f);
  EXPECT_EQ(Run("xf = 3;"), "");     // an assignment converts without a report
  EXPECT_EQ(_pShell->GetFLOAT("xf"), 3.0f);
  strText = "extern CTString xs = 5;";
  EXPECT_EQ(Run(strText), Err(strText, "Symbol 'xs' and its initializer have different types"));
  strText = "xf = \"s\";";
  EXPECT_EQ(Run(strText), Err(strText, "Cannot assign: different types"));

  // redeclaration must agree on type and constness
  INDEX iv = 4;
  Declare("INDEX v;", &iv);
  strText = "extern FLOAT v = 1.0;";
  EXPECT_EQ(Run(strText), Err(strText, "Symbol 'v' is already declared diferrently"));
  EXPECT_EQ(iv, 4);
  strText = "const extern INDEX v = 1;";
  EXPECT_EQ(Run(strText), Err(strText, "Symbol 'v' is already declared diferrently"));

  // only variables have extern storage: the engine's arrays and functions stay as declared
  INDEX ai[3] = {1, 2, 3};
  Declare("user INDEX varr[3];", ai);
  Declare("user FLOAT Half(FLOAT);", (void *)&Half);
  for (const char *str : {"persistent extern INDEX varr[3];", "persistent extern user FLOAT Half(FLOAT);"}) {
    EXPECT_EQ(Run(str), Err(str, "Only external declarations are supported"));
  }
  EXPECT_EQ(_pShell->GetSymbol("varr", TRUE)->ss_ulFlags, (ULONG)SSF_USER);
  EXPECT_EQ(_pShell->GetSymbol("varr", TRUE)->ss_pvValue, (void *)ai);
  EXPECT_EQ(_pShell->GetSymbol("Half", TRUE)->ss_ulFlags, (ULONG)SSF_USER);

  // an extern declared twice keeps its first storage
  Run("extern INDEX e = 1;");
  CShellSymbol *pss = _pShell->GetSymbol("e", TRUE);
  void *pvFirst = pss->ss_pvValue;
  Run("extern INDEX e = 2;");
  EXPECT_EQ(pss->ss_pvValue, pvFirst);
  EXPECT_EQ(_pShell->GetINDEX("e"), 2);

  // extern storage never moves while it grows: earlier symbols keep their values
  Run("extern INDEX first = 11; extern CTString firstS = \"kept\";");
  for (int i = 0; i < 600; i++) {
    Run("extern INDEX n" + std::to_string(i) + " = " + std::to_string(i) + "; extern CTString s"
        + std::to_string(i) + " = \"" + std::string(40, 'z') + "\";");
  }
  EXPECT_EQ(_pShell->GetINDEX("first"), 11);
  EXPECT_STREQ(_pShell->GetString("firstS").str_String, "kept");
  EXPECT_EQ(_pShell->GetINDEX("n599"), 599);

  // a script value comes before the program's declaration and is taken over
  EXPECT_EQ(Run("persistent extern user INDEX saved=(INDEX)5;"), "");
  EXPECT_EQ(Run("persistent extern user CTString savedS=\"x\\ny\";"), "");
  INDEX iSaved = 0;
  CTString strSaved;
  EXPECT_EQ(Declare("persistent user INDEX saved;", &iSaved), "");
  EXPECT_EQ(Declare("persistent user CTString savedS;", &strSaved), "");
  EXPECT_EQ(iSaved, 5);
  EXPECT_STREQ(strSaved.str_String, "x\ny");
  Run("saved = 7;");
  EXPECT_EQ(iSaved, 7);
  EXPECT_EQ(_pShell->GetSymbol("saved", TRUE)->ss_ulFlags, SSF_PERSISTENT | SSF_USER | SSF_EXTERN);

  // constants
  strText = "TRUE = 2;";
  EXPECT_EQ(Run(strText), Err(strText, "Symbol 'TRUE' is a constant"));
  EXPECT_EQ(Run("TRUE;"), Idx(1));
  strText = "const extern INDEX k = 3;";
  EXPECT_EQ(Run(strText), Err(strText, "Symbol 'k' is a constant"));
  EXPECT_EQ(_pShell->GetINDEX("k"), 3);

  // a declaration without initializer is a whole text
  strText = "extern INDEX q; q;";
  EXPECT_EQ(Run(strText), Err(strText, "syntax error, unexpected identifier, expecting $end"));
  EXPECT_TRUE(_pShell->GetSymbol("q", TRUE)->IsDeclared());
}

TEST_F(ShellTest, ArraysAndElements)
{
  INDEX ai[3] = {1, 2, 3};
  FLOAT af[2] = {0.5f, 1.5f};
  Declare("user INDEX arr[3];", ai);
  Declare("user FLOAT farr[1+1];", af);
  EXPECT_EQ(Run("arr[2] = 5; arr[2];"), Idx(5));
  EXPECT_EQ(ai[2], 5);
  EXPECT_EQ(Run("farr[1];"), "1.5\n");
  std::string strText = "arr[3];";
  EXPECT_EQ(Run(strText), Err(strText, "Array member out of range"));
  strText = "arr[-1] = 4;";
  EXPECT_EQ(Run(strText), Err(strText, "Array member out of range") + Err(strText, "Cannot assign: different types"));
  strText = "arr[1.0];";
  EXPECT_EQ(Run(strText), Err(strText, "Array subscript is not integral") + Idx(1));
  strText = "TRUE[0];";
  EXPECT_EQ(Run(strText), Err(strText, "'TRUE[]' doesn't have a value"));
  strText = "arr;";
  EXPECT_EQ(Run(strText), Err(strText, "'arr' doesn't have a value"));
  strText = "extern INDEX bad[1.5];";
  EXPECT_EQ(Run(strText), Err(strText, "Array size is not integral"));
  EXPECT_FALSE(_pShell->GetSymbol("bad", TRUE)->IsDeclared());
}

TEST_F(ShellTest, PreHooksVetoAndPostHooksFollow)
{
  INDEX iv = 1;
  DeclareHook("INDEX PreHook(INDEX);", &PreHook);
  DeclareHook("void PostHook(INDEX);", &PostHook);
  EXPECT_EQ(Declare("INDEX hv pre:PreHook post:PostHook;", &iv), "");

  _bAllowChange = 0;
  _ctPostCalls = 0;
  Run("hv = 3;");
  EXPECT_EQ(iv, 1);
  EXPECT_EQ(_ctPostCalls, 0);
  EXPECT_EQ(_pvPreAddress, (void *)&iv);

  _bAllowChange = 1;
  Run("hv = 3;");
  EXPECT_EQ(iv, 3);
  EXPECT_EQ(_ctPostCalls, 1);
  EXPECT_EQ(_pvPostAddress, (void *)&iv);
  // the post hook runs also after a failed store
  Run("hv = 1.5;");
  EXPECT_EQ(_ctPostCalls, 2);

  INDEX iw = 0;
  EXPECT_EQ(Declare("INDEX hw pre:PostHook post:PreHook;", &iw),
            "INDEX hw pre:PostHook post:PreHook;\n<declaration>(1): 'PostHook' must return 'INDEX' and take 'INDEX' as input\n"
            "INDEX hw pre:PostHook post:PreHook;\n<declaration>(1): 'PreHook' must return 'void' and take 'INDEX' as input\n");
  CShellSymbol *pss = _pShell->GetSymbol("hw", TRUE);
  EXPECT_TRUE(pss->IsDeclared());
  EXPECT_EQ(pss->ss_pPreFunc, (ShellPreFunction)NULL);
  EXPECT_EQ(pss->ss_pPostFunc, (ShellPostFunction)NULL);
}

TEST_F(ShellTest, CallsOfEngineFunctions)
{
  INDEX r = 0;
  Declare("INDEX r;", &r);
  EXPECT_EQ(Declare("INDEX Add5(INDEX, INDEX, INDEX, INDEX, INDEX);", (void *)&Add5), "");
  EXPECT_EQ(Declare("INDEX Six(INDEX, INDEX, INDEX, INDEX, INDEX, INDEX);", (void *)&Six), "");
  Declare("FLOAT Half(FLOAT);", (void *)&Half);
  Declare("CTString Join(CTString, CTString);", (void *)&Join);
  Declare("INDEX Mixed(INDEX, FLOAT, CTString);", (void *)&Mixed);
  Declare("void Nothing();", (void *)&Nothing);
  Declare("void Nested(CTString);", (void *)&Nested);

  EXPECT_EQ(Run("Add5(1, 2, 3, 4, 5);"), Idx(54321));
  EXPECT_EQ(Run("Half(3.0);"), "1.5\n");
  EXPECT_EQ(Run("Join(\"a\", \"b\" + \"c\");"), "\"a|bc\"\n");
  EXPECT_EQ(Run("Mixed(1, 2.5, \"abc\");"), Idx(6));
  _ctProbeCalls = 0;
  EXPECT_EQ(Run("Nothing(); Nothing( );"), "");
  EXPECT_EQ(_ctProbeCalls, 2);

  _ctProbeCalls = 0;
  std::string strText = "Six(1, 2, 3, 4, 5, 6);";
  EXPECT_EQ(Run(strText), Err(strText, "Function 'Six' has too many arguments!"));
  EXPECT_EQ(_ctProbeCalls, 0);
  strText = "Add5(1, 2);";
  EXPECT_EQ(Run(strText), Err(strText, "Wrong parameters for 'Add5'"));
  strText = "Half(1);";
  EXPECT_EQ(Run(strText), Err(strText, "Wrong parameters for 'Half'"));
  strText = "r(1);";
  EXPECT_EQ(Run(strText), Err(strText, "Can't call 'r'"));
  strText = "Nobody(1);";
  EXPECT_EQ(Run(strText), Err(strText, "Identifier 'Nobody' is not declared"));
  strText = "(FLOAT)Nothing();";
  EXPECT_EQ(Run(strText), Err(strText, "Cannot convert to FLOAT"));
  // more arguments than a call may take are not pushed at all
  strText = "Add5(1, 2, 3, 4, 5, 6, 7, 8);";
  EXPECT_EQ(Run(strText), Err(strText, "Wrong parameters for 'Add5'"));
  EXPECT_EQ(_iStack, 0);
  // a call's arguments survive a nested parse run by the function it calls
  EXPECT_EQ(Run("Nested(\"Add5(5, 4, 3, 2, 1);\");"), Idx(12345));
  // a nested text that stops hands the scanner back to the text that ran it; one that ends
  // too early is reported under its own text, though its buffer is gone
  EXPECT_EQ(Run("Nested(\"1 + ; 3;\"); 2;"), "1 + ; 3;\n<command>(1): syntax error, unexpected ';'\n" + Idx(2));
  EXPECT_EQ(Run("Nested(\"1 +\"); 2;"), Err("1 +", "syntax error, unexpected $end") + Idx(2));
  EXPECT_EQ(Run("r = Add5(Add5(1,0,0,0,0), Half(4.0) == 2.0, 0, 0, 1); r;"), Idx(10011));

  // any five arguments of the three kinds reach the function in order, whatever it returns
  EXPECT_EQ(Declare("CTString Spell(FLOAT, CTString, INDEX, CTString, FLOAT);", (void *)&Spell), "");
  EXPECT_EQ(Run("Spell(1.5, \"a\", 7, \"b\" + \"c\", -2.0);"), "\"1.5|a|7|bc|-2\"\n");
  EXPECT_EQ(Declare("FLOAT Quad(FLOAT, FLOAT, FLOAT, INDEX);", (void *)&Quad), "");
  EXPECT_EQ(Run("Quad(1.0, 2.0, 3.0, 4);"), "1234\n");
}

TEST_F(ShellTest, HelpFormsPrintTheSame)
{
  // no help file here: each form reports the same failure for the same name
  const std::string strNone = Run("help TRUE");
  EXPECT_NE(strNone.find("'TRUE'"), std::string::npos) << strNone;
  EXPECT_EQ(Run("help TRUE()"), strNone);
  EXPECT_EQ(Run("help TRUE[];"), strNone);
}

TEST_F(ShellTest, SyntaxErrorsNameTheExpectedTokens)
{
  // Errors found at the end of the text name it like any other, though its buffer is gone.
  const struct { const char *strText; const char *strMessage; } acases[] = {
    {"TRUE = 1", "syntax error, unexpected $end"},
    {"help", "syntax error, unexpected $end, expecting identifier"},
    {"extern INDEX q pre", "syntax error, unexpected $end, expecting ':'"},
    {"extern void f(INDEX", "syntax error, unexpected $end, expecting ')'"},
    {"extern INDEX q pre 1;", "syntax error, unexpected c_int, expecting ':'"},
    {"extern INDEX q[1] post: 2;", "syntax error, unexpected c_int, expecting identifier"},
    {"if 1", "syntax error, unexpected c_int, expecting '('"},
    {"(INDEX;", "syntax error, unexpected ';', expecting ')'"},
    {"extern INDEX q INDEX", "syntax error, unexpected k_INDEX, expecting ';'"},
    {"3 x", "syntax error, unexpected identifier"},
  };
  for (const auto &c : acases) {
    EXPECT_EQ(Run(c.strText), Err(c.strText, c.strMessage)) << c.strText;
  }
  EXPECT_EQ(Run("}"), Err("}", "Mismatched '}'") + Err("}", "syntax error, unexpected block_end"));
}

TEST_F(ShellTest, ParserStackLimit)
{
  EXPECT_EQ(Run(std::string(9997, ';')), "");
  EXPECT_EQ(Run(std::string(9998, ';')), Err(std::string(9998, ';'), "memory exhausted"));
  // inside the text the limit is reported with the text, and the text's buffer goes
  const std::string strDeep = std::string(10000, '(') + "1";
  EXPECT_EQ(Run(strDeep), Err(strDeep, "memory exhausted"));
  EXPECT_EQ(ShellGetBufferStackDepth(), -1);
  EXPECT_EQ(Run("1;"), Idx(1));
}

TEST_F(ShellTest, AStoppedParseLeavesNothingBehind)
{
  // stray openers and closers of one text do not disable later ones
  const char *astrStray[] = {"/*", "{", "{ {", "}", "if (0) {", "include", "1 +"};
  for (const char *str : astrStray) {
    Run(str);
    EXPECT_EQ(Run("2;"), Idx(2)) << str;
    EXPECT_EQ(ShellGetBufferStackDepth(), -1) << str;
  }
  // a stray "}" does not make later blocks report mismatches
  Run("}");
  EXPECT_EQ(Run("{ 3; }"), Idx(3));
}

// Random texts made of the language's pieces: whatever they hold, each run leaves no buffer
// and no argument behind, and the next text runs normally.
TEST_F(ShellTest, RandomTextsLeaveTheShellUsable)
{
  INDEX ai[4] = {0};
  Declare("INDEX arr[4];", ai);
  Declare("void Nested(CTString);", (void *)&Nested);
  Run("extern CTString Cmd = \"!command %1 + %2;\"; extern INDEX x = 1; extern CTString s = \"t\";");
  const char *astrPieces[] = {
    "{", "}", "if", "else", "else if", "(", ")", "[", "]", "1", "0", "2.5", "0x10", "\"s\"", "\"",
    "'", "\\", "include", "\"Missing.ini\"", "/*", "*/", "//", "\n", " ", "\t", "x", "s", "arr",
    "Cmd", "$Cmd", "%1", ";", "=", "+", "-", "*", "/", "%", "<<", ">>", "&&", "||", "==", "!", "?",
    "extern", "INDEX", "FLOAT", "CTString", "const", "pre", "post", ":", ",", "help", "TRUE",
    "Nested(\"1;\")", "(INDEX)", "\xC8",
  };
  unsigned uSeed = 12345;
  for (int iText = 0; iText < 20000; iText++) {
    std::string strText;
    int ctPieces = 1 + iText % 24;
    for (int i = 0; i < ctPieces; i++) {
      uSeed = uSeed * 1103515245u + 12345u;
      strText += astrPieces[(uSeed >> 16) % ARRAYCOUNT(astrPieces)];
      strText += (uSeed & 0x100) ? " " : "";
    }
    Run(strText);
    ASSERT_EQ(ShellGetBufferStackDepth(), -1) << strText;
    ASSERT_EQ(_iStack, 0) << strText;
    ASSERT_EQ(Run("7;"), Idx(7)) << strText;
  }
}

TEST_F(ShellTest, CommandExpansion)
{
  EXPECT_EQ(Run("extern CTString Twice = \"!command %1 * 2;\";"), "");
  EXPECT_EQ(Run("Twice 21;"), Idx(42));
  EXPECT_EQ(Run("Twice \"4 + 1\"\n"), Idx(6));
  EXPECT_EQ(Run("$Twice;"), "\"!command %1 * 2;\"\n");
  // the expanded text is reported under the invoking buffer's name, from line 1
  std::string str = Run("Twice 1 2;");
  EXPECT_EQ(str, "Twice 1 2;\n<command>(1): Too many parameters for command expansion\n" + Idx(2));
  str = Run("Twice %1;");
  EXPECT_NE(str.find("<command>(1): Parameter substitution recursion detected!\n"), std::string::npos) << str;
  // a marker %1 also matches the start of %10; missing parameters keep their markers
  EXPECT_EQ(Run("extern CTString Ten = \"!command %10 + %2;\";"), "");
  str = Run("Ten 5;");
  EXPECT_EQ(str, "50 + %2;\n<command>(1): syntax error, unexpected '%'\n") << str;

  // a command that invokes itself stops at the buffer stack's depth
  Run("extern CTString Loop = \"!command Loop;\";");
  str = Run("Loop;");
  size_t iAt = str.find("Script files nested too deeply");
  EXPECT_NE(iAt, std::string::npos) << str;
  EXPECT_EQ(str.find("Script files nested too deeply", iAt + 1), std::string::npos);
  EXPECT_EQ(ShellGetBufferStackDepth(), -1);
  EXPECT_EQ(Run("4;"), Idx(4));

  // the line end that ends a parameter list is not counted
  str = Run("Twice 1\n\n2 + 1.0;");
  EXPECT_EQ(str, Idx(2) + "Twice 1\n\n2 + 1.0;\n<command>(2): Type mismatch\n-666\n");

  // nested runs of shell text are limited by the same stack
  Declare("void Nested(CTString);", (void *)&Nested);
  Run("extern CTString Deep = \"!command Nested(\\\"Deep;\\\");\";");
  str = Run("Deep;");
  EXPECT_NE(str.find("Script files nested too deeply"), std::string::npos) << str;
  EXPECT_EQ(ShellGetBufferStackDepth(), -1);
  EXPECT_EQ(Run("6;"), Idx(6));

  // an expansion cannot grow without bound
  Run("extern CTString Big = \"!command %1%1%1%1%1%1%1%1%1%1%1%1%1%1%1%1 0;\";");
  str = Run("Big " + std::string(5000, '1') + ";");
  EXPECT_NE(str.find("Command expansion too long"), std::string::npos);
  EXPECT_EQ(Run("5;"), Idx(5));
}

TEST_F(ShellTest, Includes)
{
  // script files are found through the file system, in an installation tree of their own
  const std::string strRoot = vfstest::MakeTempDir();
  vfstest::UseTree(strRoot + "Install/", strRoot + "User/");
  vfstest::WriteFile(strRoot + "Install/Scripts/Good.ini", "extern INDEX inc = 7;\r\n\r\n1 + 2.0;\n");
  vfstest::WriteFile(strRoot + "Install/Scripts/Self.ini", "include \"Scripts\\Self.ini\"");
  vfstest::WriteFile(strRoot + "Install/Scripts/Broken.ini", "1 +");

  EXPECT_EQ(Run("include \"Scripts\\Good.ini\" inc;"), "Scripts\\Good.ini(3): Type mismatch\n-666\n" + Idx(7));
  std::string str = Run("include \"Missing.ini\" 5;");
  std::string strPrefix = Err("include \"Missing.ini\" 5;", "Cannot load script file 'Missing.ini': ");
  strPrefix.pop_back();
  EXPECT_EQ(str.substr(0, strPrefix.size()), strPrefix) << str;
  EXPECT_EQ(str.substr(str.size() - Idx(5).size()), Idx(5));

  str = Run("include \"Scripts\\Self.ini\"");
  size_t iAt = str.find("Scripts\\Self.ini(1): Script files nested too deeply");
  EXPECT_NE(iAt, std::string::npos) << str;
  EXPECT_EQ(str.find("nested", iAt + 50), std::string::npos);

  EXPECT_EQ(Run("include;6;"), Err("include;6;", "Wrong syntax for include statement") + Idx(6));

  const std::string astrRefused[] = {"..\\Install\\Scripts\\Good.ini", "/etc/hostname", "Scripts/../Scripts/Good.ini",
                                     std::string(300, 'n')};
  for (const std::string &strName : astrRefused) {
    std::string strText = "include \"" + strName + "\"";
    EXPECT_EQ(Run(strText), Err(strText, "Cannot load script file '" + strName + "': Invalid file name"));
  }
  // relative names of every other form stay below the installation
  vfstest::WriteFile(strRoot + "Install/C:/Drive.ini", "11;");
  vfstest::WriteFile(strRoot + "Install/C:Drive.ini", "12;");
  EXPECT_EQ(Run("include \"C:\\Drive.ini\""), Idx(11));
  EXPECT_EQ(Run("include \"C:Drive.ini\""), Idx(12));
  EXPECT_EQ(Run("include \"Scripts\\\\Good.ini\" inc;"), "Scripts\\\\Good.ini(3): Type mismatch\n-666\n" + Idx(7));

  // a syntax error inside an included file pops it with the text that included it
  Run("include \"Scripts\\Broken.ini\" 8;");
  EXPECT_EQ(ShellGetBufferStackDepth(), -1);
  EXPECT_EQ(Run("9;"), Idx(9));
}

// The user's own scripts (controls, player and persistent settings) are read whole: one grown huge
// is refused at its size before any of it is read; the installation's scripts and the user's
// other files have no such bound.
TEST_F(ShellTest, UserScriptsLargerThanTheirBoundAreRefusedUnread)
{
  const std::string strRoot = vfstest::MakeTempDir();
  vfstest::UseTree(strRoot + "Install/", strRoot + "User/");
  struct Case { const char *strName; const char *strPath; long long llSize; bool bRefused; } acases[] = {
    {"Scripts\\Controls.ini", "User/Scripts/Controls.ini", 1048576, false},
    {"Scripts\\Controls.ini", "User/Scripts/Controls.ini", 1048577, true},
    {"Scripts\\Controls.ini", "User/Scripts/Controls.ini", 1677721600, true},
    {"Scripts\\PersistentSymbols.ini", "User/Scripts/PersistentSymbols.ini", 1048577, true},
    {"Players\\Player0.ini", "User/Players/Player0.ini", 1048577, true},
    {"Scripts\\Other.ini", "Install/Scripts/Other.ini", 1048577, false},
    // the user's other files load whole
    {"SaveGame\\Big.ini", "User/SaveGame/Big.ini", 1048577, false},
    {"Demos\\Demo0001.ini", "User/Demos/Demo0001.ini", 1048577, false},
    {"ScreenShots\\Shot.ini", "User/ScreenShots/Shot.ini", 1048577, false},
    {"Levels\\Big.vis", "User/Levels/Big.vis", 1048577, false},
  };
  for (const Case &c : acases) {
    const std::string strPath = strRoot + c.strPath;
    vfstest::WriteFile(strPath, "");
    // sparse: no block of it is on the disk, and reading it would take its size in memory
    ASSERT_EQ(system(("truncate -s " + std::to_string(c.llSize) + " '" + strPath + "'").c_str()), 0);
    struct rusage ruBefore, ruAfter;
    getrusage(RUSAGE_SELF, &ruBefore);
    const std::string strText = std::string("include \"") + c.strName + "\"";
    const std::string strOutput = Run(strText);
    getrusage(RUSAGE_SELF, &ruAfter);
    if (c.bRefused) {
      EXPECT_EQ(strOutput, Err(strText, std::string("Cannot load script file '") + c.strName + "': File too large: " +
                               std::to_string(c.llSize) + " bytes, at most 1048576 (" + strPath + ")")) << c.llSize;
      EXPECT_LT(ruAfter.ru_maxrss - ruBefore.ru_maxrss, 64 * 1024) << "kB more at the peak";
    } else {
      EXPECT_EQ(strOutput, "") << c.strPath << " " << c.llSize;
    }
  }
}

TEST_F(ShellTest, TypedAccessByName)
{
  INDEX i = 7;
  FLOAT f = 0.5f;
  CTString s = "text";
  INDEX ai[10] = {0};
  Declare("INDEX ti;", &i);
  Declare("FLOAT tf;", &f);
  Declare("CTString ts;", &s);
  Declare("INDEX tmp_ai[10];", ai);
  Declare("void Nothing(void);", (void *)&Nothing);

  EXPECT_EQ(_pShell->GetINDEX("ti"), 7);
  EXPECT_EQ(_pShell->GetINDEX("tf"), -666);
  EXPECT_EQ(_pShell->GetFLOAT("ti"), -666.0f);
  EXPECT_STREQ(_pShell->GetString("nobody").str_String, "<invalid>");
  EXPECT_STREQ(_pShell->GetValue("Nothing").str_String, "");
  EXPECT_STREQ(_pShell->GetValue("neverMentioned").str_String, "<invalid>");
  EXPECT_STREQ(_pShell->GetValue("TI").str_String, "7");
  EXPECT_STREQ(_pShell->GetValue("tf").str_String, "0.5");
  EXPECT_STREQ(_pShell->GetValue("ts").str_String, "text");

  _pShell->SetINDEX("TRUE", 5);    // setters do not look at const
  EXPECT_EQ(_pShell->GetINDEX("TRUE"), 5);
  _pShell->SetINDEX("TRUE", 1);
  _pShell->SetFLOAT("ti", 2.0f);   // wrong kind: ignored
  EXPECT_EQ(i, 7);
  _pShell->SetValue("ti", "12");
  _pShell->SetValue("tf", "2.25");
  _pShell->SetValue("ts", "other");
  EXPECT_EQ(i, 12);
  EXPECT_EQ(f, 2.25f);
  EXPECT_STREQ(s.str_String, "other");
  _pShell->SetString("ts", "third");
  EXPECT_STREQ(s.str_String, "third");

  // names ignore case and keep their first spelling; mentioning a name creates it undeclared
  CShellSymbol *pss = _pShell->GetSymbol("MiXed", FALSE);
  EXPECT_EQ(_pShell->GetSymbol("MIXED", TRUE), pss);
  EXPECT_STREQ(pss->ss_strName.str_String, "MiXed");
  Run("mentioned;");
  ASSERT_NE(_pShell->GetSymbol("mentioned", TRUE), (CShellSymbol *)NULL);
  EXPECT_FALSE(_pShell->GetSymbol("mentioned", TRUE)->IsDeclared());

  EXPECT_STREQ(_pShell->GetSymbol("Nothing", TRUE)->GetCompletionString().str_String, "Nothing()");
  EXPECT_STREQ(_pShell->GetSymbol("tmp_ai", TRUE)->GetCompletionString().str_String, "tmp_ai[]");
  EXPECT_STREQ(_pShell->GetSymbol("ti", TRUE)->GetCompletionString().str_String, "ti");
}

TEST_F(ShellTest, TypeRecords)
{
  auto Function = [](std::initializer_list<INDEX (*)(void)> aNew) {
    INDEX ist = ShellTypeNewFunction(ShellTypeNewVoid());
    for (auto pNew : aNew) ShellTypeAddFunctionArgument(ist, pNew());
    return ist;
  };
  INDEX istIF = Function({ShellTypeNewIndex, ShellTypeNewFloat});
  INDEX istFI = Function({ShellTypeNewFloat, ShellTypeNewIndex});
  INDEX istI = Function({ShellTypeNewIndex});
  INDEX istIF2 = ShellTypeMakeDuplicate(istIF);
  EXPECT_FALSE(ShellTypeIsSame(istIF, istFI));
  EXPECT_FALSE(ShellTypeIsSame(istIF, istI));
  EXPECT_TRUE(ShellTypeIsSame(istIF, istIF2));
  ShellTypeDelete(istIF2);
  EXPECT_EQ(_shell_ast[istIF].st_sttType, STT_FUNCTION);
  EXPECT_EQ(_shell_ast[_shell_ast[istIF].st_istFirstArgument].st_sttType, STT_INDEX);
  EXPECT_EQ(_shell_ast[_shell_ast[istIF].st_istLastArgument].st_sttType, STT_FLOAT);
  // records freed by a deletion are handed out again, last freed first
  ShellTypeDelete(istFI);
  EXPECT_EQ(ShellTypeNew(), istFI);
  INDEX istArray = ShellTypeNewArray(ShellTypeNewIndex(), 4);
  EXPECT_TRUE(ShellTypeIsArray(istArray));
  EXPECT_TRUE(ShellTypeIsIntegral(_shell_ast[istArray].st_istBaseType));
  EXPECT_FALSE(ShellTypeIsSame(istArray, ShellTypeNewArray(ShellTypeNewIndex(), 5)));
  ShellTypeDelete(istIF);
  ShellTypeDelete(istI);
}

// Index 0 is an ordinary record: a type whose parts sit there frees them too. The table hands
// out its first block from the top, so index 0 comes last; earlier tests of this process may
// hold it, so the checks run in a fresh process that runs this test alone.
TEST_F(ShellTest, TypeRecordsAtIndexZero)
{
  const std::string strStyle = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");   // the child starts the program afresh
  EXPECT_EXIT({
    std::vector<INDEX> aistTaken;
    INDEX ist;
    while ((ist = ShellTypeNew()) != 0 && ist < 256) aistTaken.push_back(ist);
    if (ist != 0) aistTaken.push_back(ist);
    for (INDEX istTaken : aistTaken) _shell_ast.FreeIndex(istTaken);
    EXPECT_EQ(ist, 0) << "type record 0 is held in a fresh process";

    _shell_ast[0].st_sttType = STT_INDEX;
    INDEX istPointer = ShellTypeNewPointer(0);
    INDEX istCopy = ShellTypeMakeDuplicate(istPointer);
    EXPECT_NE(_shell_ast[istCopy].st_istBaseType, 0);
    ShellTypeDelete(istCopy);
    EXPECT_EQ(_shell_ast[_shell_ast[istPointer].st_istBaseType].st_sttType, STT_INDEX);
    ShellTypeDelete(istPointer);
    // freed last first: the pointer, then its base at index 0
    EXPECT_EQ(ShellTypeNew(), istPointer);
    EXPECT_EQ(ShellTypeNew(), 0);
    exit(::testing::Test::HasFailure() ? 1 : 0);
  }, ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, strStyle);
}

TEST_F(ShellTest, ErrorReportShowsTextBufferAndLine)
{
  EXPECT_EQ(Run("1;\n2 + \"x\";"), Idx(1) + "1;\n2 + \"x\";\n<command>(2): Type mismatch\n-666\n");
}

// What a function called by the parser sees of the buffer it was called from.
std::string _strWhere;
void Where(void)
{
  _strWhere = std::string(ShellGetBufferName()) + "|" + ShellGetBufferContents() + "|" +
              std::to_string(ShellGetBufferLineNumber()) + "|" + std::to_string(ShellGetBufferStackDepth());
}

TEST_F(ShellTest, TheTopBufferTellsItsNameTextAndLine)
{
  Declare("void Where(void);", (void *)&Where);
  const std::string strRoot = vfstest::MakeTempDir();
  vfstest::UseTree(strRoot + "Install/", strRoot + "User/");
  vfstest::WriteFile(strRoot + "Install/Scripts/Where.ini", "\nWhere();\n");
  Run("extern CTString Here = \"!command \n\nWhere();\";");
  struct Case { const char *strText; std::string strExpected; } acases[] = {
    {"\n\nWhere();", "<command>|\n\nWhere();|3|0"},
    {"include \"Scripts\\Where.ini\"", "Scripts\\Where.ini|\nWhere();\n|2|1"},
    // an expanded command carries the name of the buffer that invoked it, its lines from 1
    {"\nHere;", "<command>|\n\nWhere();|3|1"},
  };
  for (const Case &c : acases) {
    _strWhere = "";
    Run(c.strText);
    EXPECT_EQ(_strWhere, c.strExpected) << c.strText;
  }
}

// Every declaration text that the engine's start-up, console, input, file system and shell
// built-ins give, declared as written and read back by name.
TEST_F(ShellTest, EveryEngineDeclarationTextIsAccepted)
{
  // a shell without the built-ins, so that every name of the list is declared here first
  delete _pShell;
  _pShell = new CShell;
  const char *astrDeclarations[] = {
    "const INDEX NO;", "const INDEX OFF;", "const INDEX ON;", "const INDEX YES;",
    "const user INDEX sys_bIFeelEnabled;",
    "persistent user FLOAT inp_f2ndMousePrecisionFactor;",
    "persistent user FLOAT inp_f2ndMousePrecisionThreshold;",
    "persistent user FLOAT inp_f2ndMousePrecisionTimeout;",
    "persistent user FLOAT inp_f2ndMouseSensitivity;",
    "persistent user FLOAT inp_fMousePrecisionFactor;",
    "persistent user FLOAT inp_fMousePrecisionThreshold;",
    "persistent user FLOAT inp_fMousePrecisionTimeout;",
    "persistent user FLOAT inp_fMouseSensitivity;",
    "persistent user FLOAT net_fSendRetryWait;",
    "persistent user FLOAT tmp_af[10];",
    "persistent user FLOAT tmp_fAdd;",
    "persistent user INDEX con_iLastLines;",
    "persistent user INDEX fil_bPreferZips;",
    "persistent user INDEX inp_b2ndMousePrecision;",
    "persistent user INDEX inp_bAllowMouseAcceleration;",
    "persistent user INDEX inp_bAllowPrescan;",
    "persistent user INDEX inp_bAutoDisableJoysticks;",
    "persistent user INDEX inp_bFilter2ndMouse;",
    "persistent user INDEX inp_bFilterMouse;",
    "persistent user INDEX inp_bForceJoystickPolling;",
    "persistent user INDEX inp_bInvert2ndMouse;",
    "persistent user INDEX inp_bInvertMouse;",
    "persistent user INDEX inp_bMousePrecision;",
    "persistent user INDEX inp_bMsgDebugger;",
    "persistent user INDEX inp_bSDLGrabInput;",
    "persistent user INDEX inp_bSDLPermitCtrlG;",
    "persistent user INDEX inp_ctJoysticksAllowed;",
    "persistent user INDEX inp_i2ndMousePort;",
    "persistent user INDEX inp_iKeyboardReadingMethod;",
    "persistent user INDEX inp_iMButton4Dn;",
    "persistent user INDEX inp_iMButton4Up;",
    "persistent user INDEX inp_iMButton5Dn;",
    "persistent user INDEX inp_iMButton5Up;",
    "persistent user INDEX tmp_ai[10];",
    "persistent user INDEX tmp_i;",
    "persistent user INDEX wed_bUseBaseForReplacement;",
    "persistent user INDEX wed_bUseGenericTextureReplacement;",
    "user FLOAT mth_fCSGEpsilon;",
    "user INDEX con_bNoWarnings;",
    "user INDEX net_bReportCRC;",
    "user INDEX wld_bFastObjectOptimization;",
    "user const CTString sys_strCPUVendor;",
    "user const CTString sys_strModExt;",
    "user const CTString sys_strModName;",
    "user const CTString sys_strOS    ;",
    "user const CTString sys_strOSMisc;",
    "user const FLOAT fTickQuantum;",
    "user const INDEX sys_bCPUHasCMOV    ;",
    "user const INDEX sys_bCPUHasMMX     ;",
    "user const INDEX sys_iCPUFamily     ;",
    "user const INDEX sys_iCPUMHz        ;",
    "user const INDEX sys_iCPUModel      ;",
    "user const INDEX sys_iCPUStepping   ;",
    "user const INDEX sys_iCPUType       ;",
    "user const INDEX sys_iGameBits    ;",
    "user const INDEX sys_iHDDFree;",
    "user const INDEX sys_iHDDSize;",
    "user const INDEX sys_iOSBuild    ;",
    "user const INDEX sys_iOSMajor    ;",
    "user const INDEX sys_iOSMinor    ;",
    "user const INDEX sys_iRAMPhys;",
    "user const INDEX sys_iRAMSwap;",
    "user const INDEX sys_iSysPath    ;",
    "user CTString LoadString(CTString);",
    "user CTString RemoveSubstring(CTString, CTString);",
    "user CTString ToLower(CTString);",
    "user CTString ToUpper(CTString);",
    "user CTString UndecorateString(CTString);",
    "user INDEX Matches(CTString, CTString);",
    "user void Echo(CTString);",
    "user void FreeUnusedStock(void);",
    "user void ListSymbols(void);",
    "user void LoadCommands(void);",
    "user void MakeAccessViolation(INDEX);",
    "user void MakeFatalError(INDEX);",
    "user void MakeStackOverflow(INDEX);",
    "user void MemoryInfo(void);",
    "user void SaveString(CTString, CTString);",
    "void inp_IFeelGainChange(INDEX);",
    "persistent user FLOAT inp_fIFeelGain post:inp_IFeelGainChange;",
  };

  // storage big enough for any of them: values are distinct per symbol
  static INDEX aiStorage[100][10];
  static CTString astrStorage[100];
  for (size_t i = 0; i < ARRAYCOUNT(astrDeclarations); i++) {
    const std::string strDecl = astrDeclarations[i];
    const BOOL bString = strDecl.find("CTString") != std::string::npos && strDecl.find('(') == std::string::npos;
    const BOOL bFunction = strDecl.find('(') != std::string::npos;
    const BOOL bHook = strDecl.find("inp_IFeelGainChange(") != std::string::npos;
    void *pvValue = bHook ? (void *)&PostHook : bString ? (void *)&astrStorage[i] : bFunction ? (void *)&Nothing : (void *)aiStorage[i];
    if (bString) astrStorage[i] = CTString(0, "value %d", (int)i);
    else if (!bFunction) {
      if (strDecl.find("FLOAT") != std::string::npos) {
        FLOAT f = (FLOAT)i + 0.5f;
        memcpy(aiStorage[i], &f, 4);
      } else {
        aiStorage[i][0] = (INDEX)i;
      }
    }
    EXPECT_EQ(bHook ? DeclareHook(strDecl, &PostHook) : Declare(strDecl, pvValue), "") << strDecl;

    // the name is the last word before '(', '[', a post clause or ';'
    std::string strName;
    {
      std::string str = strDecl.substr(0, strDecl.find_first_of("([;"));
      size_t iPost = str.find(" post:");
      if (iPost != std::string::npos) str = str.substr(0, iPost);
      while (!str.empty() && str.back() == ' ') str.pop_back();
      strName = str.substr(str.rfind(' ') + 1);
    }
    CShellSymbol *pss = _pShell->GetSymbol(strName.c_str(), TRUE);
    ASSERT_NE(pss, (CShellSymbol *)NULL) << strDecl;
    EXPECT_TRUE(pss->IsDeclared()) << strDecl;
    EXPECT_EQ(pss->ss_pvValue, pvValue) << strDecl;
    EXPECT_EQ(!!(pss->ss_ulFlags & SSF_USER), strDecl.find("user ") != std::string::npos) << strDecl;
    EXPECT_EQ(!!(pss->ss_ulFlags & SSF_CONSTANT), strDecl.find("const ") != std::string::npos) << strDecl;
    EXPECT_EQ(!!(pss->ss_ulFlags & SSF_PERSISTENT), strDecl.find("persistent ") != std::string::npos) << strDecl;

    CTString strExpected;
    if (bFunction || strDecl.find('[') != std::string::npos) strExpected = "";
    else if (bString) strExpected = astrStorage[i];
    else if (strDecl.find("FLOAT") != std::string::npos) strExpected.PrintF("%g", (double)((FLOAT)i + 0.5f));
    else strExpected.PrintF("%d", (int)i);
    EXPECT_STREQ(_pShell->GetValue(strName.c_str()).str_String, strExpected.str_String) << strDecl;
  }
  EXPECT_EQ(_pShell->GetSymbol("inp_fIFeelGain", TRUE)->ss_pPostFunc,
            (ShellPostFunction)_pShell->GetSymbol("inp_IFeelGainChange", TRUE)->ss_pvValue);
  EXPECT_EQ(Run("tmp_ai[9] = 3; tmp_ai[9];"), Idx(3));
}

// A call's arguments form a chain of type records as long as the call: comparing and freeing
// it must not take a stack frame per argument (this runs under the sanitizers too).
// No function can be called with more than five arguments: a call with a huge list is refused
// before its arguments past the 256th take type records, so it costs the type table nothing.
// A function declared with that many is still told from one with another count.
TEST_F(ShellTest, CallsWithHugeArgumentListsAreRefused)
{
  Declare("void Nothing(void);", (void *)&Nothing);
  auto Call = [](const char *strName, int ctArguments) {
    std::string strCall = std::string(strName) + "(0";
    for (int i = 1; i < ctArguments; i++) strCall += ",0";
    return strCall + ");";
  };
  std::string strDeclaration = "void Wide(INDEX";
  for (int i = 1; i < 300; i++) strDeclaration += ", INDEX";
  Declare(strDeclaration + ");", (void *)&Nothing);
  // free records for what a refused call may take: 256 arguments, a function and its result
  std::vector<INDEX> aistRoom;
  for (INDEX i = 0; i < 300; i++) aistRoom.push_back(ShellTypeNew());
  for (INDEX ist : aistRoom) ShellTypeDelete(ist);
  struct Case { std::string strCall; const char *strMessage; } acases[] = {
    {Call("Nothing", 200000), "Wrong parameters for 'Nothing'"},
    {Call("Wide", 300), "Function 'Wide' has too many arguments!"},
    {Call("Wide", 301), "Wrong parameters for 'Wide'"},
    {Call("Wide", 299), "Wrong parameters for 'Wide'"},
  };
  for (const Case &c : acases) {
    const INDEX ctTypes = _shell_ast.Count();
    _ctProbeCalls = 0;
    const std::string strOutput = Run(c.strCall);
    EXPECT_NE(strOutput.find(std::string("<command>(1): ") + c.strMessage + "\n"), std::string::npos) << strOutput.substr(0, 80);
    EXPECT_EQ(_ctProbeCalls, 0);
    EXPECT_EQ(_iStack, 0);
    EXPECT_EQ(_shell_ast.Count(), ctTypes) << c.strMessage;
  }
}

// The type table grows by 256 records each time its free records run out, however large it is.
TEST_F(ShellTest, TheTypeTableGrowsBy256Records)
{
  std::vector<INDEX> aistTaken;
  const INDEX ctFree = _shell_ast.aa_aiFree.Count();
  const INDEX ctRecords = _shell_ast.Count();
  for (INDEX i = 0; i <= ctFree; i++) aistTaken.push_back(ShellTypeNew());
  EXPECT_EQ(_shell_ast.Count(), ctRecords + 256);
  for (INDEX i = 0; i < 4 * 256; i++) aistTaken.push_back(ShellTypeNew());
  EXPECT_EQ(_shell_ast.Count(), ctRecords + 5 * 256);
  EXPECT_EQ(_shell_ast.aa_aiFree.Count(), 255);
  for (INDEX ist : aistTaken) ShellTypeDelete(ist);
}

// Calls nested inside the last argument of calls keep their earlier arguments on the 1024-byte
// argument stack: past its end a call reports too many arguments and nothing is written.
TEST_F(ShellTest, NestedCallsStopAtTheArgumentStackEnd)
{
  Declare("INDEX Add5(INDEX, INDEX, INDEX, INDEX, INDEX);", (void *)&Add5);
  auto Nest = [](int ctDepth) {
    std::string str;
    for (int i = 0; i < ctDepth; i++) str += "Add5(0,0,0,0,";
    return str + "0" + std::string(ctDepth, ')') + ";";
  };
  // 16 bytes stay pushed per level: 63 levels fit, 64 do not
  EXPECT_EQ(Run(Nest(63)), Idx(0));
  const std::string strOutput = Run(Nest(64));
  EXPECT_NE(strOutput.find("Function 'Add5' has too many arguments!\n"), std::string::npos) << strOutput;
  EXPECT_EQ(_iStack, 0);
  EXPECT_EQ(Run("Add5(1,2,3,4,5);"), Idx(54321));
}

TEST_F(ShellTest, ExternDeclarationsRunAgainKeepTheirStorage)
{
  Run("extern INDEX ext_i = 5; extern CTString ext_str = \"kept\";");
  const INDEX ctFloats = _shell_afExtFloats.Count();
  const INDEX ctStrings = _shell_astrExtStrings.Count();
  for (int i = 0; i < 100; i++) {
    Run("extern INDEX ext_i; extern CTString ext_str;");
  }
  EXPECT_EQ(_shell_afExtFloats.Count(), ctFloats);
  EXPECT_EQ(_shell_astrExtStrings.Count(), ctStrings);
  EXPECT_EQ(Run("ext_i; ext_str;"), Idx(5) + "\"kept\"\n");
}

// Hooks are called through their own C++ types: a function declared for scripts is never bound
// as a hook, and a hook is never called by a script with a number for an address.
TEST_F(ShellTest, OnlyFunctionsDeclaredAsHooksBecomeHooks)
{
  INDEX iv = 0;
  Declare("user void MakeFatalError(INDEX);", (void *)&PostHook);
  DeclareHook("void PostHook(INDEX);", &PostHook);
  struct Case { const char *strText; std::string strExpected; } acases[] = {
    {"extern INDEX hx post:MakeFatalError;",
     Err("extern INDEX hx post:MakeFatalError;", "'MakeFatalError' is not declared as a change hook")},
    {"PostHook(5);", Err("PostHook(5);", "Can't call 'PostHook'")},
  };
  for (const Case &c : acases) {
    EXPECT_EQ(Run(c.strText), c.strExpected) << c.strText;
  }
  EXPECT_EQ(_pShell->GetSymbol("hx", TRUE)->ss_pPostFunc, (ShellPostFunction)NULL);
  // a hook declared again as a plain function would be called through the wrong type
  EXPECT_EQ(Declare("void PostHook(INDEX);", (void *)&Nothing),
            "void PostHook(INDEX);\n<declaration>(1): Symbol 'PostHook' is already declared diferrently\n");
  EXPECT_EQ(Declare("INDEX hy post:PostHook;", &iv), "");
  _ctPostCalls = 0;
  Run("hy = 2;");
  EXPECT_EQ(_ctPostCalls, 1);

  // a hook's text must declare the signature of its C++ type, or it is not declared at all
  const char *const strPost = "must return 'void' and take 'INDEX' as input";
  const char *const strPre = "must return 'INDEX' and take 'INDEX' as input";
  struct HookCase { const char *strText; bool bPre; const char *strName; const char *strMessage; } ahc[] = {
    {"void WrongArgument(CTString);", false, "WrongArgument", strPost},
    {"INDEX PostAsPre(INDEX);", false, "PostAsPre", strPost},
    {"void PreAsPost(INDEX);", true, "PreAsPost", strPre},
    {"INDEX hz;", false, "hz", strPost},
    {"INDEX PreHook(INDEX);", true, "PreHook", nullptr},
  };
  for (const HookCase &c : ahc) {
    const std::string strPrinted = c.bPre ? DeclareHook(c.strText, &PreHook) : DeclareHook(c.strText, &PostHook);
    const std::string strExpected = c.strMessage == nullptr ? "" :
      std::string(c.strText) + "\n<declaration>(1): '" + c.strName + "' " + c.strMessage + "\n";
    EXPECT_EQ(strPrinted, strExpected) << c.strText;
    const CShellSymbol *pss = _pShell->GetSymbol(c.strName, TRUE);
    EXPECT_EQ(pss != NULL && pss->IsDeclared(), c.strMessage == nullptr) << c.strText;
  }
}

TEST_F(ShellTest, AnErrorAtTheEndOfTheTextNamesItsBuffer)
{
  EXPECT_EQ(Run("tmp_i = 7"), Err("tmp_i = 7", "syntax error, unexpected $end"));
  EXPECT_EQ(Run("1;\n2"), Idx(1) + Err("1;\n2", "syntax error, unexpected $end", 2));
}

} // namespace

// '>>' binds tighter than '<<': only mixed shifts whose grouping changes the value show it.
// The temporaries alive where the function is called, in bytes of text.
size_t _ctTempBytes = 0;
CTString TempBytes(void)
{
  _ctTempBytes = 0;
  for (INDEX i = 0; i < _shell_astrTempStrings.Count(); i++) {
    _ctTempBytes += strlen(_shell_astrTempStrings[i].str_String);
  }
  return "";
}

// A chain of joins keeps one growing temporary, not a copy of every step, and a statement's
// value goes once it is stored: the memory held is linear in the text, where keeping every
// step's copy to the end of the text was quadratic.
TEST_F(ShellTest, AChainOfJoinsHoldsMemoryLinearInItsLength)
{
  CTString s;
  Declare("CTString s;", &s);
  Declare("CTString TempBytes(void);", (void *)&TempBytes);
  Declare("CTString Join(CTString, CTString);", (void *)&Join);
  std::string strText = "s = \"ab\"";
  for (INDEX i = 0; i < 20000; i++) {
    strText += i % 2 == 0 ? " + \"ab\"" : " + (\"a\" + \"b\")";
  }
  EXPECT_TRUE(Run(strText + " + TempBytes(); s = s + \"!\";") == "");
  EXPECT_EQ(strlen(s.str_String), 40003u);
  EXPECT_EQ(std::string(s.str_String, 8), "abababab");
  EXPECT_LT(_ctTempBytes, 3 * 40002u);
  // and so does a script of many statements, each of which stores what it joined
  const std::string strPiece(100, 'p');
  strText = "s = \"\";";
  for (INDEX i = 0; i < 1000; i++) {
    strText += " s = s + \"" + strPiece + "\";";
  }
  EXPECT_TRUE(Run(strText + " TempBytes(); s = s + \"!\";") == "\"\"\n");
  EXPECT_EQ(strlen(s.str_String), 100001u);
  EXPECT_LT(_ctTempBytes, 3 * 100001u);
  // the operands of a call and of a join inside it stay whole
  EXPECT_EQ(Run("s = \"x\" + Join(\"a\" + \"b\", \"c\" + \"d\") + \"y\"; s;"), "\"xab|cdy\"\n");
}

TEST_F(ShellTest, RightShiftBindsTighterThanLeftShift)
{
  struct { const char *strText; int iValue; } acases[] = {
    {"1<<3>>1;", 2},     // 1<<(3>>1); left to right on one level would give 4
    {"16>>2<<1;", 8},    // (16>>2)<<1; '<<' binding tighter would give 1
  };
  for (const auto &c : acases) {
    EXPECT_EQ(Run(c.strText), Idx(c.iValue)) << c.strText;
  }
}
