#include <Engine/Base/CTString.h>
#include <Engine/Base/Memory.h>

#include <gtest/gtest.h>

#include <iconv.h>
#include <printf.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

TEST(CTString, EmptyOwnsATerminatorAndCopiesAreIndependent)
{
  CTString strEmpty;
  ASSERT_NE(strEmpty.str_String, nullptr);
  EXPECT_STREQ(strEmpty, "");

  CTString strA("abc");
  CTString strB(strA);
  EXPECT_NE(strA.str_String, strB.str_String);
  strB.str_String[0] = 'x';
  EXPECT_STREQ(strA, "abc");
}

// Assigning a pointer into the string itself must copy before the old text is freed.
TEST(CTString, AssignmentFromItselfCopiesBeforeFreeing)
{
  CTString str("abcdef");
  str = str.str_String + 2;
  EXPECT_STREQ(str, "cdef");
  str = str;
  EXPECT_STREQ(str, "cdef");
  const CTString &strSame = str;
  str = strSame;
  EXPECT_STREQ(str, "cdef");
  str += str;
  EXPECT_STREQ(str, "cdefcdef");
}

TEST(CTString, EqualityIgnoresCaseButSubstringSearchIsExact)
{
  EXPECT_TRUE(CTString("Hello") == CTString("hELLO"));
  EXPECT_TRUE(CTString("Hello") == "HELLO");
  EXPECT_TRUE("hello" == CTString("HeLLo"));
  EXPECT_FALSE(CTString("Hello") != "hello");
  EXPECT_TRUE(CTString("Hello") != "Help");
  EXPECT_EQ(CTString("HELLO").FindSubstr("ell"), -1);
  EXPECT_EQ(CTString("Hello").FindSubstr("ll"), 2);
  EXPECT_EQ(CTString("Hello").FindSubstr(""), 0);
  EXPECT_EQ(CTString("ab").FindSubstr("abc"), -1);
  EXPECT_STREQ(CTString("ab") + CTString("cd"), "abcd");
  EXPECT_STREQ("ab" + CTString("cd"), "abcd");
}

TEST(CTString, Prefixes)
{
  EXPECT_TRUE(CTString("Textures\\a.tex").HasPrefix("TEXTURES\\"));
  EXPECT_TRUE(CTString("abc").HasPrefix(""));
  EXPECT_FALSE(CTString("ab").HasPrefix("abc"));

  CTString str("PreFix rest");
  EXPECT_TRUE(str.RemovePrefix("prefix "));
  EXPECT_STREQ(str, "rest");
  EXPECT_FALSE(str.RemovePrefix("x"));
  EXPECT_STREQ(str, "rest");
}

TEST(CTString, HashIgnoresCaseAndSignExtendsHighBytes)
{
  EXPECT_EQ(CTString("ab").GetHash(), 0x452u);
  EXPECT_EQ(CTString("AB").GetHash(), 0x452u);
  EXPECT_EQ(CTString("").GetHash(), 0u);
  EXPECT_EQ(CTString("\xE9").GetHash(), (ULONG)-23);
  // the rotation carries the top nibble round: 9 characters of 'A' (0x41)
  ULONG ul = 0;
  for (int i = 0; i < 9; i++) {
    ul = ((ul << 4) | (ul >> 28)) + 0x41;
  }
  EXPECT_EQ(CTString("aaaaaaaaa").GetHash(), ul);
}

TEST(CTString, ReplaceSubstr)
{
  struct Case { const char *strText, *strOld, *strNew; BOOL bResult; const char *strExpected; };
  const Case acases[] = {
    {"ab", "", "X", TRUE, "Xab"},
    {"hello world", "world", "there", TRUE, "hello there"},
    {"aXbX", "X", "--", TRUE, "a--bX"},
    {"abc", "B", "x", FALSE, "abc"},
    {"ab", "abc", "x", FALSE, "ab"},
  };
  for (const Case &c : acases) {
    CTString str(c.strText);
    EXPECT_EQ(str.ReplaceSubstr(c.strOld, c.strNew), c.bResult) << c.strText;
    EXPECT_STREQ(str, c.strExpected) << c.strText;
  }
}

TEST(CTString, Split)
{
  struct Case { INDEX iPos; const char *strLeft, *strRight; };
  const Case acases[] = {{2, "ab", "cdef"}, {-1, "", "abcdef"}, {10, "abcdef", ""}, {6, "abcdef", ""}};
  for (const Case &c : acases) {
    CTString str("abcdef"), strL("old"), strR("old");
    str.Split(c.iPos, strL, strR);
    EXPECT_STREQ(strL, c.strLeft) << c.iPos;
    EXPECT_STREQ(strR, c.strRight) << c.iPos;
    EXPECT_STREQ(str, "abcdef");
  }
  // the string itself as an output
  CTString str("abcdef"), strR;
  str.Split(3, str, strR);
  EXPECT_STREQ(str, "abc");
  EXPECT_STREQ(strR, "def");
}

TEST(CTString, Trimming)
{
  struct Case { const char *strText; int iOp; INDEX iArg; INDEX iResult; const char *strExpected; };
  enum { LEFT, RIGHT, SPACESLEFT, SPACESRIGHT };
  const Case acases[] = {
    {"abcdef", LEFT, 2, 4, "ef"},
    {"abcdef", RIGHT, 10, 0, "abcdef"},
    {"abcdef", RIGHT, 2, 4, "ab"},
    {"abcdef", LEFT, -3, 6, ""},
    {"abc", LEFT, 3, 0, "abc"},
    {"  ", SPACESRIGHT, 0, 2, ""},
    {" \t x", SPACESLEFT, 0, 3, "x"},
    {"x \r\n\t", SPACESRIGHT, 0, 4, "x"},
    {"\vx", SPACESLEFT, 0, 0, "\vx"},  // only the four blanks count
  };
  for (const Case &c : acases) {
    CTString str(c.strText);
    INDEX iResult = -1;
    switch (c.iOp) {
    case LEFT: iResult = str.TrimLeft(c.iArg); break;
    case RIGHT: iResult = str.TrimRight(c.iArg); break;
    case SPACESLEFT: iResult = str.TrimSpacesLeft(); break;
    case SPACESRIGHT: iResult = str.TrimSpacesRight(); break;
    }
    EXPECT_EQ(iResult, c.iResult) << c.strText << " op " << c.iOp;
    EXPECT_STREQ(str, c.strExpected) << c.strText << " op " << c.iOp;
  }
}

TEST(CTString, CharacterEditingClampsPositions)
{
  CTString str("abcdef");
  str.DeleteChar(6);
  EXPECT_STREQ(str, "abcde");
  str.DeleteChar(-4);
  EXPECT_STREQ(str, "bcde");
  str.DeleteChar(1);
  EXPECT_STREQ(str, "bde");

  CTString strEmpty;
  strEmpty.DeleteChar(0);
  EXPECT_STREQ(strEmpty, "");

  CTString strIns("ab");
  strIns.InsertChar(99, 'x');
  EXPECT_STREQ(strIns, "abx");
  strIns.InsertChar(-1, 'y');
  EXPECT_STREQ(strIns, "yabx");
  strIns.InsertChar(2, 'z');
  EXPECT_STREQ(strIns, "yazbx");

  CTString strLines("first\nsecond\n");
  strLines.OnlyFirstLine();
  EXPECT_STREQ(strLines, "first");
  strLines.OnlyFirstLine();
  EXPECT_STREQ(strLines, "first");
}

TEST(CTString, CaretCodes)
{
  struct Case { const char *strText, *strUndecorated, *strRemoved; };
  const Case acases[] = {
    {"^c00FF00Hi^r ^^x", "Hi ^x", "Hi x"},
    {"^f5Blink", "Blink", "Blink"},
    {"a^zb", "a^zb", "azb"},
    {"^a80half^b^i^o^A^B^C^F^I", "half", "half"},
    {"^^c00FF00x", "^c00FF00x", "x"},   // a doubled caret: literal for one, a new code for the other
    {"end^", "end^", "end"},
    {"^c00F", "", ""},                  // the colour runs into the end of the text
    {"", "", ""},
  };
  for (const Case &c : acases) {
    CTString str(c.strText);
    EXPECT_STREQ(str.Undecorated(), c.strUndecorated) << c.strText;
    EXPECT_EQ(str.LengthNaked(), (INDEX)strlen(c.strUndecorated)) << c.strText;
    EXPECT_STREQ(RemoveSpecialCodes(str), c.strRemoved) << c.strText;
  }
}

// Text from another machine on a console line: markup gone, control characters shown, so that
// it can never end the line or start another; the log stays UTF-8 text: well-formed UTF-8 is
// kept, a byte from 0xA0 up that is no part of it is a letter of the engine's code page and is
// shown as that letter in UTF-8, and the C1 bytes 0x80 to 0x9F are shown as the controls are.
TEST(CTString, RemoteText)
{
  const std::pair<const char *, const char *> acases[] = {
    {"a\nServer: Admin cmd: x", "a\\x0AServer: Admin cmd: x"},
    {"\r\x1b[2K\x7f\t", "\\x0D\\x1B[2K\\x7F\\x09"},
    {"^oName^r", "Name"},
    {"^\nx", "\\x0Ax"},               // a stray caret goes, the line end stays escaped
    {"caf\xe9 \\ok", "caf\xd0\xb9 \\ok"},   // a letter of the code page
    {"\xc0\xf1\xff\xa0", "\xd0\x90\xd1\x81\xd1\x8f\xc2\xa0"},   // its first and last letters, its no-break space
    {"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},   // 2, 3 and 4 bytes
    {"\xc3", "\xd0\x93"},                // cut short by the end: a letter
    {"\xe2\x82x", "\xd0\xb2\\x82x"},     // and by another character: a letter and a C1 byte
    {"\x80\x9f\xbf", "\\x80\\x9F\xd1\x97"},   // continuations alone
    {"\xc0\xaf\xe0\x80\xaf", "\xd0\x90\xd0\x87\xd0\xb0\\x80\xd0\x87"},   // overlong forms of '/'
    {"\xed\xa0\x80", "\xd0\xbd\xc2\xa0\\x80"},   // a surrogate
    {"\xf4\x90\x80\x80", "\xd1\x84\\x90\\x80\\x80"},   // past U+10FFFF
    {"\xc2\x85\xc2\xa0", "\xd0\x92\\x85\xc2\xa0"},   // a control of U+0080 to U+009F, then a space that is none
    {"", ""},
  };
  for (const auto &c : acases) {
    EXPECT_STREQ(RemoteText(c.first), c.second) << c.first;
  }
}

TEST(CTString, Matches)
{
  struct Case { const char *strText, *strPattern; BOOL bMatch; };
  const Case acases[] = {
    {"Textures\\Wall.tex", "*.TEX", TRUE},
    {"abc", "a?c", TRUE},
    {"abc", "a*", TRUE},
    {"ab", "abc", FALSE},
    {"abc", "ab", FALSE},
    {"a*b", "a\\*b", TRUE},
    {"axxb", "a\\*b", FALSE},
    {"a?b", "a\\?b", TRUE},
    {"axb", "a\\?b", FALSE},
    {"", "*", TRUE},
    {"", "", TRUE},
    {"abc", "*", TRUE},
    {"abcd", "a*??", TRUE},
    {"Models/Player.mdl", "models\\player.MDL", TRUE},  // unescaping backslash takes any one char
    {"a/b", "axb", TRUE},                               // a slash in the text passes
    {"abcabd", "*abd", TRUE},
    {"abcabe", "*abd", FALSE},
    {"xay", "*a*", TRUE},
  };
  for (const Case &c : acases) {
    EXPECT_EQ(CTString(c.strText).Matches(c.strPattern), c.bMatch)
      << "'" << c.strText << "' ~ '" << c.strPattern << "'";
    EXPECT_EQ(CTString(c.strText).Matches(CTString(c.strPattern)), c.bMatch);
    EXPECT_EQ(CTString(c.strText).MatchesUnbounded(c.strPattern), c.bMatch);
  }
  // the pass cap: a long text cannot be matched by a star, but without the cap it is
  std::string str300(300, 'x');
  EXPECT_FALSE(CTString(str300.c_str()).Matches("*"));
  EXPECT_TRUE(CTString(str300.c_str()).MatchesUnbounded("*"));
  EXPECT_FALSE(CTString((str300 + "y").c_str()).MatchesUnbounded("*x"));
  std::string str150(150, 'x');
  EXPECT_TRUE(CTString(str150.c_str()).Matches("*"));
}

TEST(CTString, PrintFGrowsTheSharedBuffer)
{
  std::string strLong(6000, 'q');
  CTString str;
  EXPECT_EQ(str.PrintF("%s", strLong.c_str()), 6000);
  EXPECT_EQ(strlen(str), 6000u);
  EXPECT_EQ(std::string(str.str_String), strLong);

  EXPECT_EQ(str.PrintF("%d-%s-%.2f", 42, "x", 1.5), 9);
  EXPECT_STREQ(str, "42-x-1.50");

  CTString strCtor(0, "%03d|%s", 7, "seven");
  EXPECT_STREQ(strCtor, "007|seven");
}

// A conversion of the C library's own that counts how often the text is formatted.
static int _ctFormatPasses = 0;
static int PrintCounted(FILE *pFile, const struct printf_info *, const void *const *apvArgs)
{
  _ctFormatPasses++;
  return fputs(*(const char *const *)apvArgs[0], pFile) < 0 ? -1 : (int)strlen(*(const char *const *)apvArgs[0]);
}
static int CountedArguments(const struct printf_info *, size_t ctArgs, int *aiTypes, int *)
{
  if (ctArgs > 0) aiTypes[0] = PA_STRING;
  return 1;
}

// While a text does not fit the shared buffer, the buffer grows by 256 bytes and the text is
// formatted again. The buffer starts at 5120 bytes, so a first text one short of a step's end
// leaves it exactly that long (the tests before grew it to far less).
TEST(CTString, TheBufferGrowsBy256BytesAndFormatsAgain)
{
  register_printf_specifier('W', PrintCounted, CountedArguments);
  const char *strCounted = "%W";
  struct Case { size_t ctLength; int ctPasses; } acases[] = {
    {16383, -1},   // grows to 16384 bytes, however many steps that takes from here
    {16383, 1},
    {16895, 3},    // two more steps
    {16896, 2},
    {100, 1},      // the buffer never shrinks
  };
  for (const Case &c : acases) {
    std::string strLong(c.ctLength, 'q');
    CTString str;
    _ctFormatPasses = 0;
    EXPECT_EQ(str.PrintF(strCounted, strLong.c_str()), (INDEX)c.ctLength);
    if (c.ctPasses >= 0) {
      EXPECT_EQ(_ctFormatPasses, c.ctPasses) << c.ctLength;
    }
    EXPECT_EQ(std::string(str.str_String), strLong);
  }
}

// A formatter error ends with "" and -1 instead of growing the buffer without end.
TEST(CTString, VPrintFFormatterErrorGivesEmptyString)
{
  CTString str("old");
  // a wide character that cannot be converted in the C locale makes vsnprintf fail
  const wchar_t wstrBad[] = {0x20AC, 0};
  EXPECT_EQ(str.PrintF("%ls", wstrBad), -1);
  EXPECT_STREQ(str, "");
}

TEST(CTString, ScanF)
{
  CTString str("12 abc 0x1f");
  INDEX i = 0, iHex = 0;
  char ach[8] = {};
  EXPECT_EQ(str.ScanF("%d %7s %x", &i, ach, &iHex), 3);
  EXPECT_EQ(i, 12);
  EXPECT_STREQ(ach, "abc");
  EXPECT_EQ(iHex, 31);
  EXPECT_EQ(CTString("zz").ScanF("%d", &i), 0);
}

TEST(CTString, ThrowThrowsItsOwnText)
{
  CTString str("broken");
  try {
    str.Throw_t();
    FAIL();
  } catch (const char *strError) {
    EXPECT_EQ(strError, str.str_String);
  }
}

TEST(CTString, IsSpace)
{
  for (int c = 0; c < 256; c++) {
    BOOL bBlank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
    EXPECT_EQ(IsSpace((char)c), bBlank) << c;
  }
}

TEST(CTString, Window1251ToUtf8)
{
  EXPECT_STREQ(strWindow1251ToUtf8("\xC0\x98\x41"), "\xD0\x90\x41");
  EXPECT_STREQ(strWindow1251ToUtf8("plain"), "plain");

  // every byte against the C library's own converter
  iconv_t cd = iconv_open("UTF-8", "CP1251");
  ASSERT_NE(cd, (iconv_t)-1);
  for (int c = 0x80; c < 0x100; c++) {
    if (c == 0x98) {
      EXPECT_STREQ(strWindow1251ToUtf8("\x98"), "");
      continue;
    }
    char achIn[2] = {(char)c, 0};
    char achOut[8] = {};
    char *pIn = achIn, *pOut = achOut;
    size_t ctIn = 1, ctOut = sizeof(achOut) - 1;
    ASSERT_NE(iconv(cd, &pIn, &ctIn, &pOut, &ctOut), (size_t)-1) << c;
    EXPECT_STREQ(strWindow1251ToUtf8(achIn), achOut) << std::hex << c;
  }
  iconv_close(cd);
}

TEST(CTString, Cp2Utf1StopsAtTheLimit)
{
  char ach[16];
  memset(ach, 'z', sizeof(ach));
  cp2utf1(ach, "abc", 0);
  EXPECT_STREQ(ach, "");
  cp2utf1(ach, "abcdef", 4);
  EXPECT_STREQ(ach, "abcd");
  // a three-byte character starting below the limit is written whole
  cp2utf1(ach, "ab\x85x", 3);
  EXPECT_STREQ(ach, "ab\xE2\x80\xA6");
  cp2utf1(ach, "ab\xC0", 2);
  EXPECT_STREQ(ach, "ab");

  // the module buffer cuts long results at 9990 bytes
  std::string strLong(6000, '\xC0');
  EXPECT_EQ(strlen(strWindow1251ToUtf8(strLong.c_str())), 9990u);
}
