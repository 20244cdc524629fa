// The file CRC table over files of a real installation tree, with the lists passed through
// memory streams as the network would pass them.

#include <Engine/Base/CRCTable.h>
#include <Engine/Network/Network.h>

#include "VfsTestSupport.h"

#include <sys/stat.h>

// This file's names, apart from those of the files compiled with it.
namespace crctabletests {

using namespace vfstest;

namespace {

std::string _strInstall;

class CRCTable : public ::testing::Test {
protected:
  void SetUp() override
  {
    const std::string strRoot = MakeTempDir();
    _strInstall = strRoot + "Install/";
    UseTree(_strInstall, strRoot + "User/");
    CaptureConsole();
    WriteFile(_strInstall + "Models/Check.mdl", "123456789");
    WriteFile(_strInstall + "Textures/A.tex", "texture a");
    WriteFile(_strInstall + "Data/Free.txt", "anything");
    CRCT_Init();
    CRCT_bGatherCRCs = TRUE;
    net_bReportCRC = 0;
  }
  void TearDown() override
  {
    CRCT_Clear();
    CRCT_bGatherCRCs = FALSE;
    net_bReportCRC = 0;
    _afnmNoCRC.Clear();
    con_bCapture = 0;
  }
  // A list as a server sends it: a count and plain strings.
  static ULONG CRCOfList(const std::vector<std::string> &astrNames)
  {
    CTMemoryStream strm;
    strm << (INDEX)astrNames.size();
    for (const std::string &str : astrNames) strm << CTString(str.c_str());
    strm.SetPos_t(0);
    return CRCT_MakeCRCForFiles_t(strm);
  }
  static std::vector<std::string> ActiveList(void)
  {
    CTMemoryStream strm;
    CRCT_MakeFileList_t(strm);
    strm.SetPos_t(0);
    INDEX ct = -1;
    strm >> ct;
    std::vector<std::string> astr;
    for (INDEX i = 0; i < ct; i++) {
      CTString str;
      strm >> str;
      astr.push_back(str.str_String);
    }
    EXPECT_TRUE(strm.AtEOF());
    return astr;
  }
};

TEST_F(CRCTable, CombinedCRCOfOneFileIsTheCRCOfItsCRCMostSignificantByteFirst)
{
  // the file's CRC-32 is 0xCBF43926; the bytes CB F4 39 26 give 0xEE4C6550
  EXPECT_EQ(CRCOfList({"Models\\Check.mdl"}), 0xEE4C6550u);
  EXPECT_TRUE(CRCT_IsFileAdded(Fnm("Models/Check.mdl")));
  // a client reads the file once: changed content afterwards does not count
  WriteFile(_strInstall + "Models/Check.mdl", "changed");
  EXPECT_EQ(CRCOfList({"Models\\Check.mdl"}), 0xEE4C6550u);
  EXPECT_EQ(CRCOfList({}), 0u);
}

TEST_F(CRCTable, GatheringAddsOnceReportsOncePerGatheringAndListsTheActiveFiles)
{
  CRCT_bGatherCRCs = FALSE;
  CRCT_AddFile_t(Fnm("Models/Check.mdl"));
  EXPECT_FALSE(CRCT_IsFileAdded(Fnm("Models/Check.mdl")));
  EXPECT_EQ(ActiveList(), std::vector<std::string>());

  CRCT_bGatherCRCs = TRUE;
  net_bReportCRC = 1;
  CRCT_AddFile_t(Fnm("Models/Check.mdl"));
  CRCT_AddFile_t(Fnm("MODELS/check.MDL"));          // names compare ignoring case
  CRCT_AddFile_t(Fnm("Textures/A.tex"), 0x1234);    // a CRC the caller knows
  EXPECT_EQ(Printed(), "CRC cbf43926: 'Models/Check.mdl'\nCRC 00001234: 'Textures/A.tex'\n");
  EXPECT_EQ(ActiveList(), (std::vector<std::string>{"Models/Check.mdl", "Textures/A.tex"}));

  // a new gathering: only what is added again is active, printed again, and not read again
  CRCT_ResetActiveList();
  EXPECT_EQ(ActiveList(), std::vector<std::string>());
  WriteFile(_strInstall + "Models/Check.mdl", "changed");
  con_strCapture = "";
  CRCT_AddFile_t(Fnm("Models/Check.mdl"));
  EXPECT_EQ(Printed(), "CRC cbf43926: 'Models/Check.mdl'\n");
  EXPECT_EQ(ActiveList(), std::vector<std::string>{"Models/Check.mdl"});
  EXPECT_EQ(CRCOfList(ActiveList()), 0xEE4C6550u);
}

TEST_F(CRCTable, NoCRCFilesTakeTheFixedValueWhateverTheyHold)
{
  _afnmNoCRC.Push() = Fnm("Data/Free.txt");
  const ULONG ulFirst = CRCOfList({"Data\\Free.txt"});
  // another installation with another copy of the file
  CRCT_Clear();
  CRCT_Init();
  WriteFile(_strInstall + "Data/Free.txt", "something else entirely");
  EXPECT_EQ(CRCOfList({"Data\\Free.txt"}), ulFirst);
  // a no-CRC file need not even exist
  EXPECT_NO_THROW(CRCOfList({"Data\\Free.txt", "Data\\Free.txt"}));
  _afnmNoCRC.Push() = Fnm("Data/Absent.txt");
  EXPECT_NO_THROW(CRCOfList({"Data\\Absent.txt"}));
}

TEST_F(CRCTable, BadListsThrowAndLeaveTheGatheringSwitchAsItWas)
{
  struct Case { std::vector<std::string> astrNames; const char *strMessagePart; };
  const Case acases[] = {
    {{"Models\\Check.mdl", "Models\\Missing.mdl"}, "Missing.mdl"},
  };
  for (BOOL bGather : {FALSE, TRUE}) {
    for (const Case &c : acases) {
      CRCT_bGatherCRCs = bGather;
      std::string strError = "<nothing thrown>";
      try {
        CRCOfList(c.astrNames);
      } catch (const char *strMessage) {
        strError = strMessage;
      }
      EXPECT_NE(strError.find(c.strMessagePart), std::string::npos) << strError;
      EXPECT_EQ(CRCT_bGatherCRCs, bGather);
    }
  }
  EXPECT_FALSE(CRCT_IsFileAdded(Fnm("Models/Missing.mdl")));
  // a list may be as long as its stream
  EXPECT_NO_THROW(CRCOfList(std::vector<std::string>(20000, "Models\\Check.mdl")));

  // a list that ends early
  CTMemoryStream strm;
  strm << (INDEX)2 << CTString("Models\\Check.mdl");
  strm.SetPos_t(0);
  EXPECT_THROW(CRCT_MakeCRCForFiles_t(strm), const char *);
  EXPECT_TRUE(CRCT_bGatherCRCs);
}

// A server names the files; a name leaving the installation and a file that is no regular file
// (a pipe would block the join for ever) are never opened, and fail the join as a missing file
// does. Other relative names are files of the installation as any.
TEST_F(CRCTable, NamesOutsideTheInstallationAndSpecialFilesFailUnopened)
{
  const std::string strFifo = _strInstall + "Data/Pipe";
  ASSERT_EQ(mkfifo(strFifo.c_str(), 0600), 0);
  WriteFile(_strInstall + "../Outside.mdl", "outside");
  WriteFile(_strInstall + "C:Drive.mdl", "123456789");
  struct Case { const char *strName; std::string strError; } acases[] = {
    {"..\\Outside.mdl", "Cannot open file `..\\Outside.mdl' (Permission denied) ()"},
    {"Models\\..\\..\\Outside.mdl", "Cannot open file `Models\\..\\..\\Outside.mdl' (Permission denied) ()"},
    {"/etc/passwd", "Cannot open file `/etc/passwd' (Permission denied) ()"},
    {"Data\\Pipe", "Cannot open file `" + strFifo + "' (No such file or directory) ()"},
    {"Models\\\\Check.mdl", ""},
    {"C:Drive.mdl", ""},
  };
  for (const Case &c : acases) {
    std::string strError;
    try {
      CRCOfList({"Models\\Check.mdl", c.strName});
    } catch (const char *strMessage) {
      strError = strMessage;
    }
    EXPECT_EQ(strError, c.strError) << c.strName;
  }
  EXPECT_FALSE(CRCT_IsFileAdded(Fnm("Data/Pipe")));
  EXPECT_FALSE(CRCT_IsFileAdded(Fnm("../Outside.mdl")));
  EXPECT_EQ(CRCOfList({"Models\\\\Check.mdl"}), CRCOfList({"C:Drive.mdl"}));
}

} // namespace

}  // namespace crctabletests
