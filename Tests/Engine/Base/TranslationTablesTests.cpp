// Translation table files: the format, its error messages, and the lookups they feed.

#include "VfsTestSupport.h"

#include <Engine/Base/Input.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/Translation_internal.h>

// This file's names, apart from those of the files compiled with it.
namespace translationtablestests {

using namespace vfstest;

namespace {

class TranslationTablesTest : public ::testing::Test {
protected:
  std::string strInstall;
  void SetUp(void) override
  {
    std::string strRoot = MakeTempDir();
    strInstall = strRoot + "install/";
    MakeDirs(strRoot + "user/");
    UseTree(strInstall, strRoot + "user/");
    InitTranslation();
  }
  void TearDown(void) override
  {
    InitTranslation();
  }
  std::string Table(const std::string &strName, const std::string &strContent)
  {
    WriteFile(strInstall + strName, strContent);
    return strName;
  }
  // The message AddTranslationTable_t threw, or "" when it read the file.
  std::string Add(const std::string &strName)
  {
    try {
      AddTranslationTable_t(Fnm(strName));
    } catch (char *strError) {
      return strError;
    }
    return "";
  }
};

TEST_F(TranslationTablesTest, PairsBecomeVisibleWhenFinished)
{
  EXPECT_EQ(Add(Table("Empty.txt", "0\\0\\$")), "");
  EXPECT_EQ(Add(Table("De.txt",
    "2\\0\r\n"
    "\\<Hello\\0\\>Hallo\\0\r\n"
    "\\<Line one\\nLine two\\0\\>Zeile\r\n eins\\nZeile\r\n zwei\\0\r\n"
    "\\$")), "");
  EXPECT_STREQ(TRANS("Hello"), "Hello");   // not finished yet
  FinishTranslationTable();
  EXPECT_STREQ(TRANS("Hello"), "Hallo");
  EXPECT_STREQ(TRANS("hello"), "hello");   // source texts compare exactly
  EXPECT_STREQ(TRANS("Line one\nLine two"), "Zeile eins\nZeile zwei");

  // a later table needs another finish
  EXPECT_EQ(Add(Table("More.txt", "1\\0\\<Bye\\0\\>Tschuess\\0\\$")), "");
  EXPECT_STREQ(TRANS("Bye"), "Bye");
  FinishTranslationTable();
  EXPECT_STREQ(TRANS("Bye"), "Tschuess");
  EXPECT_STREQ(TRANS("Hello"), "Hallo");
}

TEST_F(TranslationTablesTest, FinishingRenamesTheKeys)
{
  CaptureConsole();
  _pShell = new CShell;   // the input declares its settings
  _pShell->Initialize();
  _pInput = new CInput;
  _pInput->SetKeyNames();
  EXPECT_STREQ(_pInput->in_astrButtonNamesTra[0].str_String, "None");
  EXPECT_EQ(Add(Table("Keys.txt", "1\\0\\<None\\0\\>Keine\\0\\$")), "");
  FinishTranslationTable();
  EXPECT_STREQ(_pInput->in_astrButtonNamesTra[0].str_String, "Keine");
  EXPECT_STREQ(_pInput->in_astrButtonNames[0].str_String, "None");
  EXPECT_STREQ(_pInput->GetAxisTransName(0).str_String, "Keine");
  delete _pInput;
  _pInput = NULL;
  delete _pShell;
  _pShell = NULL;
}

TEST_F(TranslationTablesTest, TokensInsideTexts)
{
  // structure tokens inside a text become the bytes 0xFD to 0xFF; a zero byte ends a text
  std::string strTable = "1\\0\\<a\\>b\\<c\\$d\\\\e\\0\\>x";
  strTable += '\0';
  strTable += "\\$";
  EXPECT_EQ(Add(Table("Tokens.txt", strTable)), "");
  FinishTranslationTable();
  EXPECT_STREQ(TranslateConst("a\xFD" "b\xFE" "c\xFF" "d\\e", 0), "x");
}

TEST_F(TranslationTablesTest, ErrorsOfTheFormat)
{
  struct {
    const char *strName;
    std::string strContent;
    std::string strError;
  } acases[] = {
    {"Sep.txt", "2\\0\n\\<A\\0\\>1\\0\n\\<B\\0X\\>2\\0\\$",
      "error in file <Sep.txt>, line #2 (pair #1): expected '>' but found 'X'"},
    {"Start.txt", "1\\0\n\n\nQ\\<A\\0\\>1\\0\\$",
      "error in file <Start.txt>, line #3 (pair #0): expected '<' but found 'Q'"},
    {"StartEof.txt", "2\\0\\<A\\0\\>1\\0\n\\$......", "error in file <StartEof.txt>, premature EOF in line #1!"},
    {"SepEof.txt", "1\\0\\<A\\0\\$..", "error in file <SepEof.txt>, premature EOF in line #0!"},
    {"NoEnd.txt", "1\\0\\<A\\0\\>1\\0\n\\<", "error in file <NoEnd.txt>: end of file marker not found in line #1!"},
    {"Token.txt", "1\\0\n\\<A\\q\\0\\>1\\0\\$", "1: unknown token 'q'"},
    {"Ascii.txt", "1\\0\\<A\\\x01\\0\\>1\\0\\$", "0: unknown token ascii: 0x01"},
    {"Short.txt", "1\\0\\<A\\0\\>1", "EOF reached, file " + strInstall + "Short.txt"},
    // counts that cannot be right are refused before anything is made
    {"Negative.txt", "-1\\0\\$", "error in file <Negative.txt>, line #0: invalid number of pairs '-1'"},
    {"Huge.txt", "100000000\\0\\<A\\0\\>1\\0\\$", "error in file <Huge.txt>, line #0: invalid number of pairs '100000000'"},
    {"Word.txt", "two\\0\\$", "error in file <Word.txt>, line #0: invalid number of pairs 'two'"},
    // the count is what "%d" makes of its text
    {"Trailing.txt", "1 pair\\0\\<A\\0\\>1\\0\\$", ""},
    {"Missing.txt", "", ""},
  };
  for (const auto &c : acases) {
    if (c.strContent.empty()) {
      EXPECT_NE(Add(c.strName).find("Cannot open file"), std::string::npos);
      continue;
    }
    EXPECT_EQ(Add(Table(c.strName, c.strContent)), c.strError) << c.strName;
  }

  // the pairs read before an error stay; the rest of that file's block keeps empty texts,
  // the one cut short included
  InitTranslation();
  EXPECT_NE(Add("Sep.txt"), "");
  FinishTranslationTable();
  EXPECT_STREQ(TranslateConst("A", 0), "1");
  EXPECT_STREQ(TranslateConst("B", 0), "B");
}

TEST_F(TranslationTablesTest, WholeDirectoryInListOrder)
{
  Table("Locale/B.txt", "1\\0\\<Key\\0\\>from B\\0\\$");
  Table("Locale/A.txt", "1\\0\\<Key\\0\\>from A\\0\\$");
  Table("Locale/Sub/C.txt", "1\\0\\<Sub\\0\\>not listed\\0\\$");
  Table("Locale/Readme.md", "not a table");
  AddTranslationTablesDir_t(Fnm("Locale/"), CTString("*.txt"));
  FinishTranslationTable();
  // both tables are read, A first: the name table finds the first pair added
  EXPECT_STREQ(TranslateConst("Key", 0), "from A");
  EXPECT_STREQ(TranslateConst("Sub", 0), "Sub");
}

}  // namespace

}  // namespace translationtablestests
