// The shell's built-in vocabulary in an installation tree of its own: the persistent-settings
// script written and executed again, command scripts on disk, the help file and the listing.

#include <Engine/Base/Shell.h>
#include <Engine/Base/ShellBuiltins.h>
#include <Engine/Base/ErrorReporting.h>

#include "VfsTestSupport.h"

#include <Engine/Base/Serial.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <limits>

// This file's names, apart from those of the files compiled with it.
namespace shellbuiltinstests {

using namespace vfstest;

namespace {

std::string _strRoot;

class ShellBuiltins : public ::testing::Test {
protected:
  void SetUp() override
  {
    _strRoot = MakeTempDir();
    UseTree(_strRoot + "Install/", _strRoot + "User/");
    MakeDirs(_strRoot + "Install/Temp/");
    MakeDirs(_strRoot + "User/Scripts/");
    CaptureConsole();
    con_bNoWarnings = 1;
    _pShell = new CShell;
    _pShell->Initialize();
  }
  void TearDown() override
  {
    delete _pShell;
    _pShell = NULL;
    con_bCapture = 0;
  }
  static std::string Run(const std::string &strText)
  {
    con_strCapture = "";
    _pShell->Execute(CTString(strText.c_str()));
    return Printed();
  }
  // Where the engine writes a file of the given name.
  static std::string WritePath(const char *strName)
  {
    CTFileName fnmFull;
    ExpandFilePath(EXPAND_WRITE, Fnm(strName), fnmFull);
    return fnmFull.str_String;
  }
};

// Program variables the tests declare as persistent settings.
INDEX _iLevel;
FLOAT _fGamma, _fBroken;
CTString _strName, _strPlain;
CTString _astrSlots[2];

void DeclareSettings(void)
{
  _pShell->DeclareSymbol("persistent user INDEX tst_iLevel;", &_iLevel);
  _pShell->DeclareSymbol("persistent FLOAT tst_fGamma;", &_fGamma);
  _pShell->DeclareSymbol("persistent user CTString tst_strName;", &_strName);
  _pShell->DeclareSymbol("persistent user FLOAT tst_fBroken;", &_fBroken);
  _pShell->DeclareSymbol("user CTString tst_strPlain;", &_strPlain);
}

TEST_F(ShellBuiltins, PersistentSymbolsAreSavedAsAScriptAndRestoredInAFreshShell)
{
  DeclareSettings();
  con_iLastLines = 5;
  for (INDEX i = 0; i < 10; i++) { tmp_ai[i] = i * i; tmp_af[i] = 0.0f; }
  tmp_af[3] = 0.5f;
  tmp_i = -7;
  tmp_fAdd = 1e-5f;
  _iLevel = 3;
  _fGamma = 0.5f;
  // a quote, a line break, a backslash, a carriage return and a long text that no line buffer cuts
  const std::string strLong(3000, 'x');
  _strName = CTString(("say \"hi\"\nC:\\dir\r" + strLong).c_str());
  _fBroken = std::numeric_limits<float>::infinity();
  _strPlain = "not saved";

  _pShell->StorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
  EXPECT_EQ(Printed(), "");
  const std::string strPath = WritePath("Scripts/PersistentSymbols.ini");

  std::string strExpected = "// automatically saved persistent symbols:\r\n"
                            "persistent extern user INDEX con_iLastLines=(INDEX)5;\r\n";
  for (int i = 0; i < 10; i++) {
    strExpected += "tmp_af[" + std::to_string(i) + "]=(FLOAT)" + (i == 3 ? "0.5" : "0") + ";\r\n";
  }
  for (int i = 0; i < 10; i++) {
    strExpected += "tmp_ai[" + std::to_string(i) + "]=(INDEX)" + std::to_string(i * i) + ";\r\n";
  }
  strExpected += "persistent extern user INDEX tmp_i=(INDEX)-7;\r\n"
                 "persistent extern user FLOAT tmp_fAdd=(FLOAT)1e-05;\r\n"
                 "persistent extern user INDEX tst_iLevel=(INDEX)3;\r\n"
                 "persistent extern FLOAT tst_fGamma=(FLOAT)0.5;\r\n"
                 "persistent extern user CTString tst_strName=\"say \\\"hi\\\"\\nC:\\\\dir\\r" + strLong + "\";\r\n"
                 "persistent extern user FLOAT tst_fBroken=(FLOAT)0;\r\n";
  EXPECT_EQ(ReadFile(strPath), strExpected);

  // nothing is left beside the settings
  EXPECT_FALSE(streamtest::TemporaryBeside(strPath));

  // a later run: fresh shell, program defaults, then the script
  const CTString strSavedName = _strName;
  delete _pShell;
  _pShell = new CShell;
  _pShell->Initialize();
  con_iLastLines = 1; tmp_i = 0; tmp_fAdd = 0; _iLevel = 0; _fGamma = 0; _strName = "";
  for (INDEX i = 0; i < 10; i++) { tmp_ai[i] = 0; tmp_af[i] = 0.0f; }
  DeclareSettings();
  CTString strScript;
  strScript.Load_t(Fnm("Scripts/PersistentSymbols.ini"));
  EXPECT_EQ(Run(strScript.str_String), "");
  EXPECT_EQ(con_iLastLines, 5);
  EXPECT_EQ(tmp_ai[9], 81);
  EXPECT_EQ(tmp_af[3], 0.5f);
  EXPECT_EQ(tmp_i, -7);
  EXPECT_EQ(tmp_fAdd, 1e-5f);
  EXPECT_EQ(_iLevel, 3);
  EXPECT_EQ(_fGamma, 0.5f);
  EXPECT_STREQ(_strName.str_String, strSavedName.str_String);
  EXPECT_EQ(_fBroken, 0.0f);
}

// The shell cannot assign elements of CTString arrays, so these lines only document the values.
TEST_F(ShellBuiltins, CTStringArrayElementsAreWrittenEscapedOneLineEach)
{
  _astrSlots[0] = "a\"b\\";
  _astrSlots[1] = "";
  _pShell->DeclareSymbol("persistent user CTString tst_astrSlots[2];", &_astrSlots);
  _pShell->StorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
  const std::string strScript = ReadFile(WritePath("Scripts/PersistentSymbols.ini"));
  EXPECT_NE(strScript.find("\r\ntst_astrSlots[0]=\"a\\\"b\\\\\";\r\ntst_astrSlots[1]=\"\";\r\n"), std::string::npos)
    << strScript;
}

void Nothing(void) {}

TEST_F(ShellBuiltins, AFailingSymbolLeavesTheSavedSettingsAndNoTemporary)
{
  const std::string strPath = WritePath("Scripts/PersistentSymbols.ini");
  WriteFile(strPath, "// the user's settings\n");
  tmp_i = 4;
  tmp_fAdd = 0.0f;
  _pShell->DeclareSymbol("persistent user void tst_Nothing(void);", (void *)&Nothing);
  _pShell->DeclareSymbol("persistent user INDEX tst_iAfter;", &_iLevel);

  _pShell->StorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
  EXPECT_EQ(Printed(), "Cannot save persistent symbols:\ntst_Nothing of wrong type\n");
  EXPECT_EQ(ReadFile(strPath), "// the user's settings\n");
  EXPECT_FALSE(streamtest::TemporaryBeside(strPath));
}

// A symbol of a wrong type stops the save while its lines still wait in the file's buffer; the
// disk cannot take them (here: the process's file size limit), so closing the temporary fails
// too. The save still ends in the first failure's warning and never throws.
TEST_F(ShellBuiltins, AFailedCloseAfterAFailingSymbolEndsInTheWarning)
{
  const std::string strPath = WritePath("Scripts/PersistentSymbols.ini");
  WriteFile(strPath, "// the user's settings\n");
  DeclareSettings();
  _pShell->DeclareSymbol("persistent user void tst_Nothing(void);", (void *)&Nothing);

  bool bThrown = false;
  ASSERT_NO_FATAL_FAILURE(streamtest::WithFileSizeLimit(64, [&] {
    try {
      _pShell->StorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
    } catch (...) {
      bThrown = true;
    }
  }));

  EXPECT_FALSE(bThrown);
  const std::string strPrinted = Printed();
  EXPECT_EQ(strPrinted, "Cannot save persistent symbols:\ntst_Nothing of wrong type\n");
  EXPECT_EQ(ReadFile(strPath), "// the user's settings\n");
}

// A damaged line costs only its own setting, and a file longer than the parser's stack limit
// restores whole.
TEST_F(ShellBuiltins, RestoringSkipsADamagedLineAndReadsALongFileWhole)
{
  DeclareSettings();
  std::string strScript = "// automatically saved persistent symbols:\r\n"
    "persistent extern user INDEX tst_iLevel=(INDEX)3;\r\n"
    "persistent extern user FLOAT tmp_fAdd=(FLOAT)0.5 damaged;\r\n"
    "\r\n"
    "persistent extern user CTString tst_strName=\"kept\";\r\n";
  for (int i = 0; i < 12000; i++) {
    strScript += "persistent extern user INDEX tmp_i=(INDEX)" + std::to_string(i) + ";\r\n";
  }
  strScript += "persistent extern FLOAT tst_fGamma=(FLOAT)0.25;";
  WriteFile(WritePath("Scripts/PersistentSymbols.ini"), strScript);
  tmp_fAdd = 7.0f;

  con_strCapture = "";
  _pShell->RestorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
  EXPECT_EQ(Printed(), "Scripts/PersistentSymbols.ini(3): syntax error, unexpected identifier\n");
  EXPECT_EQ(_iLevel, 3);
  EXPECT_EQ(tmp_fAdd, 7.0f);
  EXPECT_STREQ(_strName.str_String, "kept");
  EXPECT_EQ(tmp_i, 11999);
  EXPECT_EQ(_fGamma, 0.25f);

  con_strCapture = "";
  _pShell->RestorePersistentSymbols(Fnm("Scripts/Missing.ini"));
  EXPECT_EQ(Printed().rfind("Cannot load script file 'Scripts/Missing.ini': ", 0), 0u);
}

// An error the parser meets at the end of a text (a statement that lacks its end) is told on the
// line that holds the text's end, not on the line after its last line end; the lines of a script
// run a line at a time count from the first line given.
TEST_F(ShellBuiltins, AnErrorAtATextsEndIsToldOnItsLastLine)
{
  DeclareSettings();
  // (the text, how it runs, what is told)
  const struct {
    const char *strText;
    bool bLines;
    const char *strTold;
  } aCases[] = {
    {"tst_iLevel = 2;\ntst_iLevel = (3\n", true, "Scripts/Controls.ini(2): syntax error, unexpected $end"},
    {"tst_iLevel = (3 // the value\n", true, "Scripts/Controls.ini(1): syntax error, unexpected $end"},
    {"tst_iLevel = 4;\ntst_iLevel = (5\n\n\n", false, "<command>(2): syntax error, unexpected $end"},
  };
  for (const auto &c : aCases) {
    con_strCapture = "";
    if (c.bLines) {
      _pShell->ExecuteLines("Scripts/Controls.ini", c.strText, 1);
    } else {
      _pShell->Execute(c.strText);
    }
    EXPECT_NE(Printed().find(c.strTold), std::string::npos) << c.strText << Printed();
  }
  con_strCapture = "";
  _pShell->ExecuteLines("Scripts/Controls.ini", "tst_iLevel = (6\n", 40);
  EXPECT_EQ(Printed().rfind("Scripts/Controls.ini(40): syntax error, unexpected $end", 0), 0u) << Printed();
  EXPECT_EQ(_iLevel, 4);
}

// A resource whose file is its text.
class CTextSerial : public CSerial {
public:
  CTString ts_strText;
  void Read_t(CTStream *pstrm) override { pstrm->GetLine_t(ts_strText); }
  void Write_t(CTStream *pstrm) override { pstrm->PutString_t(ts_strText); }
};

// Every way of saving a file replaces it whole or not at all: on a full disk (the process's
// file size limit) and in a process killed while writing, the old contents stay and a full
// disk leaves no temporary behind. A failure is thrown, printed or warned about. A directory
// where the temporary once always went (a script's SaveString can make one) blocks nothing.
TEST_F(ShellBuiltins, SavesOnAFullDiskOrKilledKeepTheOldFile)
{
  DeclareSettings();
  static const std::string strLong(300, 'x');
  struct Case { const char *strName; std::function<std::string(void)> fnSave; const char *strReport; } acases[] = {
    {"Temp/Text.txt", [] { return streamtest::Thrown([] { CTString(strLong.c_str()).Save_t(Fnm("Temp/Text.txt")); }); },
     "Cannot write to file `Temp/Text.txt.tmp' (File too large)"},
    {"Temp/Raw.txt", [] { return streamtest::Thrown([] { CTString(strLong.c_str()).SaveKeepCRLF_t(Fnm("Temp/Raw.txt")); }); },
     "Cannot write to file `Temp/Raw.txt.tmp' (File too large)"},
    {"Temp/Serial.txt", [] {
       CTextSerial ts;
       ts.ts_strText = strLong.c_str();
       return streamtest::Thrown([&] { ts.Save_t(Fnm("Temp/Serial.txt")); }); },
     "Cannot write to file `Temp/Serial.txt.tmp' (File too large)"},
    {"Temp/Note.txt", [] { return Run("SaveString(\"Temp\\\\Note.txt\", \"" + strLong + "\");"); }, ""},
    {"Scripts/PersistentSymbols.ini", [] {
       tmp_i = 4;
       _strName = strLong.c_str();
       _pShell->StorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
       return Printed(); },
     "Cannot save persistent symbols:\nCannot write to file `Scripts/PersistentSymbols.ini.tmp' (File too large)\n"},
  };
  for (const Case &c : acases) {
    const std::string strPath = WritePath(c.strName);
    WriteFile(strPath, "old contents");
    MakeDirs(strPath + ".tmp/x");
    con_strCapture = "";
    std::string strReport;
    ASSERT_NO_FATAL_FAILURE(streamtest::WithFileSizeLimit(64, [&] { strReport = c.fnSave(); }));
    EXPECT_EQ(strReport, c.strReport) << c.strName;
    EXPECT_EQ(ReadFile(strPath), "old contents") << c.strName;
    EXPECT_FALSE(streamtest::TemporaryBeside(strPath)) << c.strName;

    // killed by the limit's signal while writing
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      struct rlimit rl = {64, 64};
      setrlimit(RLIMIT_FSIZE, &rl);
      signal(SIGXFSZ, SIG_DFL);
      c.fnSave();
      _exit(0);
    }
    int iStatus = 0;
    ASSERT_EQ(waitpid(pid, &iStatus, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(iStatus) && WTERMSIG(iStatus) == SIGXFSZ) << c.strName;
    EXPECT_EQ(ReadFile(strPath), "old contents") << c.strName;

    // without a limit the new text arrives
    c.fnSave();
    EXPECT_NE(ReadFile(strPath).find(strLong), std::string::npos) << c.strName;
    EXPECT_FALSE(streamtest::TemporaryBeside(strPath)) << c.strName;
  }
}

TEST_F(ShellBuiltins, StringFunctions)
{
  struct Case { const char *strCall; const char *strPrinted; };
  const Case acases[] = {
    {"Matches(\"abc\", \"A*\");", "1(0x00000001)\n"},
    {"Matches(\"abc\", \"b*\");", "0(0x00000000)\n"},
    {"RemoveSubstring(\"Hello World\", \"WORLD\");", "\"hello \"\n"},
    {"RemoveSubstring(\"Hello World\", \"moon\");", "\"hello world\"\n"},
    {"RemoveSubstring(\"Hello World\", \"\");", "\"hello world\"\n"},
    {"RemoveSubstring(\"abab\", \"B\");", "\"aab\"\n"},
    {"ToUpper(\"MixEd 1\");", "\"MIXED 1\"\n"},
    {"ToLower(\"MixEd 1\");", "\"mixed 1\"\n"},
    {"UndecorateString(\"^cff0000red^r plain\");", "\"red plain\"\n"},
    {"Echo(\"no line end\");", "no line end"},
    {"MakeAccessViolation(1); MakeStackOverflow(1); MakeFatalError(1); MemoryInfo();", ""},
    {"MakeAccessViolation(0);", "MakeAccessViolation: not supported on this platform\n"},
    {"MakeStackOverflow(0);", "MakeStackOverflow: not supported on this platform\n"},
  };
  for (const Case &c : acases) {
    EXPECT_EQ(Run(c.strCall), c.strPrinted) << c.strCall;
  }
}

TEST_F(ShellBuiltins, MakeFatalErrorWithZeroStopsTheEngine)
{
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  con_bCapture = 0;
  EXPECT_EXIT(_pShell->Execute("MakeFatalError(0);"), ::testing::ExitedWithCode(1),
              "FatalError:\nMakeFatalError\\(\\)");
}

TEST_F(ShellBuiltins, LoadAndSaveStringStayInsideTheGameDirectories)
{
  EXPECT_EQ(Run("SaveString(\"Temp\\\\Note.txt\", \"line one\\nline two\");"), "");
  EXPECT_EQ(ReadFile(WritePath("Temp/Note.txt")), "line one\r\nline two");
  EXPECT_EQ(Run("LoadString(\"Temp\\\\Note.txt\");"), "\"line one\nline two\"\n");
  EXPECT_EQ(Run("LoadString(\"Temp\\\\Missing.txt\");"), "\"\"\n");

  // outside names are refused without a word, whatever the directory handling would do
  WriteFile(_strRoot + "Outside.txt", "secret");
  const char *astrRefused[] = {
    "..\\\\Outside.txt", "Temp/../../Outside.txt", "/etc/passwd", "\\\\etc\\\\passwd",
  };
  for (const char *strName : astrRefused) {
    EXPECT_EQ(Run(std::string("LoadString(\"") + strName + "\");"), "\"\"\n") << strName;
    EXPECT_EQ(Run(std::string("SaveString(\"") + strName + "\", \"x\");"), "") << strName;
  }
  EXPECT_EQ(ReadFile(_strRoot + "Outside.txt"), "secret");

  // every other relative name is a file below the game's directory
  struct Case { const char *strName; const char *strPath; } acases[] = {
    {"C:\\\\boot.ini", "C:/boot.ini"},
    {"C:drive.txt", "C:drive.txt"},
    {"Temp\\\\\\\\Twice.txt", "Temp/Twice.txt"},
  };
  MakeDirs(WritePath("C:/"));
  for (const Case &c : acases) {
    EXPECT_EQ(Run(std::string("SaveString(\"") + c.strName + "\", \"inside\");"), "") << c.strName;
    EXPECT_EQ(ReadFile(WritePath(c.strPath)), "inside") << c.strName;
    EXPECT_EQ(Run(std::string("LoadString(\"") + c.strName + "\");"), "\"inside\"\n") << c.strName;
  }
}

// Files that decide what code runs are never written by a script, without a word; other game
// files are.
TEST_F(ShellBuiltins, SaveStringRefusesTheEnginesOwnFiles)
{
  struct Case { const char *strName; const char *strPath; BOOL bWritten; } acases[] = {
    {"Bin\\\\libEntities.so", "Bin/libEntities.so", FALSE},
    {"Bin\\\\ZelkorVrem", "Bin/ZelkorVrem", FALSE},
    {"Mods\\\\M\\\\bin\\\\Tool", "Mods/M/bin/Tool", FALSE},
    {"Other\\\\Game.DLL", "Other/Game.DLL", FALSE},
    {"Classes\\\\Player.ecl", "Classes/Player.ecl", FALSE},
    {"Scripts\\\\PersistentSymbols.ini", "Scripts/PersistentSymbols.ini", FALSE},
    {"Scripts\\\\.\\\\persistentsymbols.INI", "Scripts/PersistentSymbols.ini", FALSE},
    {"Scripts\\\\\\\\PersistentSymbols.ini", "Scripts//PersistentSymbols.ini", FALSE},   // the installation's
    {"Scripts\\\\Autoexec.ini", "Scripts/Autoexec.ini", TRUE},
    {"Binary\\\\Notes.txt", "Binary/Notes.txt", TRUE},
    {"Temp\\\\Lib.so.txt", "Temp/Lib.so.txt", TRUE},
    {"Scripts\\\\PersistentSymbols.ini.tmp\\\\x", "Scripts/PersistentSymbols.ini.tmp/x", FALSE},
  };
  for (const Case &c : acases) {
    const std::string strPath = WritePath(c.strPath);
    MakeDirs(strPath.substr(0, strPath.rfind('/') + 1));
    WriteFile(strPath, "own");
    EXPECT_EQ(Run(std::string("SaveString(\"") + c.strName + "\", \"new\");"), "") << c.strName;
    EXPECT_EQ(ReadFile(strPath), c.bWritten ? "new" : "own") << c.strName;
  }
}

// A name too long for the engine's file names is refused, silently as every failure, and never
// saved as the empty name (the installation's ".tmp").
TEST_F(ShellBuiltins, SaveStringRefusesANameTooLong)
{
  EXPECT_EQ(Run("SaveString(\"Temp\\\\" + std::string(1100, 'n') + "\", \"x\");"), "");
  EXPECT_FALSE(streamtest::TemporaryBeside(WritePath("")));
}

TEST_F(ShellBuiltins, CommandScriptsBecomeCommandsAndTheLastListedWins)
{
  const std::string strInstall = _strRoot + "Install/";
  WriteFile(strInstall + "Scripts/Commands/Greet.ini", "Echo(\"first\");");
  WriteFile(strInstall + "Scripts/Commands/Sub/Greet.ini", "Echo(\"hello %1 and %2\\n\");");
  WriteFile(strInstall + "Scripts/Commands/con_iLastLines.ini", "Echo(\"never\");");
  WriteFile(strInstall + "Scripts/Commands/Notes.txt", "not a command");

  // the declaration a parsed text would make complains first, then the command is refused
  EXPECT_EQ(Run("LoadCommands();"),
            "LoadCommands();\n<command>(1): Symbol 'con_iLastLines' is already declared diferrently\n"
            "LoadCommands();\n<command>(1): Symbol 'con_iLastLines' is not suitable to be a command\n");
  EXPECT_EQ(Run("Greet Ann Bob;"), "hello Ann and Bob\n");
  EXPECT_EQ(con_iLastLines, 5);
  EXPECT_EQ(_pShell->GetSymbol("Notes", TRUE), (CShellSymbol *)NULL);

  // loading again refreshes the texts
  WriteFile(strInstall + "Scripts/Commands/Sub/Greet.ini", "Echo(\"bye %1\\n\");");
  Run("LoadCommands();");
  EXPECT_EQ(Run("Greet Ann;"), "bye Ann\n");
}

TEST_F(ShellBuiltins, ListingShowsUserSymbolsWithHelpAndHidesPasswords)
{
  WriteFile(_strRoot + "Install/Help/ShellSymbols.txt",
            "Echo: prints a text\n  without a line end $\n"
            "tmp_iLong: begins with the asked name $\n"
            "ListSymbols : lists\nthe symbols$\n\n");
  CTString strPassword = "hunter2", strPasswordless = "visible";
  FLOAT fShown = 0.25f;
  _pShell->DeclareSymbol("user CTString net_strAdminPASSWORD;", &strPassword);
  _pShell->DeclareSymbol("user CTString tst_strShown;", &strPasswordless);
  _pShell->DeclareSymbol("const user FLOAT tst_fShown;", &fShown);

  const std::string strList = Run("ListSymbols();");
  const char *astrLines[] = {
    "Useful symbols:\n",
    "\nvoid Echo(void)\n",
    "\nvoid ListSymbols(void)\n",
    "\nvoid MemoryInfo(void) help N/A\n",
    "\npersistent INDEX con_iLastLines = 5 (0x00000005) help N/A\n",
    "\npersistent FLOAT tmp_af[10] help N/A\n",
    "\nCTString net_strAdminPASSWORD = \"***\" help N/A\n",
    "\nCTString tst_strShown = \"visible\" help N/A\n",
    "\nconst FLOAT tst_fShown = 0.25 help N/A\n",
  };
  for (const char *strLine : astrLines) {
    EXPECT_NE(strList.find(strLine), std::string::npos) << strLine << "\nin:\n" << strList;
  }
  EXPECT_EQ(strList.find("TRUE"), std::string::npos);
  EXPECT_EQ(strList.find("hunter2"), std::string::npos);

  EXPECT_EQ(Run("help Echo;"), "prints a text\n  without a line end\n");
  EXPECT_EQ(Run("help tmp_i;"), "begins with the asked name\n");
  EXPECT_EQ(Run("help MemoryInfo;"), "No help found for 'MemoryInfo'.\n");
  unlink((_strRoot + "Install/Help/ShellSymbols.txt").c_str());
  const std::string strMissing = Run("help Echo;");
  EXPECT_EQ(strMissing.rfind("Cannot print help for 'Echo': ", 0), 0u) << strMissing;
}

} // namespace

}  // namespace shellbuiltinstests
