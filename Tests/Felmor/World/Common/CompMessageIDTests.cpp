// The entries of the player's list of computer messages: their kind by path, and their stream form.

#include "../../Support/GameSession.h"

#include <Engine/Base/Stream.h>
#include <Felmor/World/Common/Common.h>

using namespace felmortest;

namespace {

class CompMessageIDTest : public GameTest {};

CTFileName Fnm(const char *strWin32)
{
  return CTString(CTFileName::convertFromWin32(strWin32));
}

// The first folder of the five the path lies in, in the order information, weapons, enemies,
// background, statistics; in any letter case.
TEST_F(CompMessageIDTest, NewMessageTakesItsKindFromThePath)
{
  const struct {
    const char *strFile;
    CompMsgType cmtType;
  } aRows[] = {
    {"Data\\MESSAGES\\Weapons\\Colt.txt", CMT_WEAPONS},
    {"Data\\Messages\\Enemies\\Walker.txt", CMT_ENEMIES},
    {"Data\\messages\\background\\Egypt.txt", CMT_BACKGROUND},
    {"Data\\Messages\\Statistics\\Level01.txt", CMT_STATISTICS},
    {"Data\\Messages\\Information\\Keys.txt", CMT_INFORMATION},
    {"Data\\Messages\\Weapons\\Messages\\Information\\Both.txt", CMT_INFORMATION},
    {"Data\\Messages\\Enemies\\Messages\\Weapons\\Both.txt", CMT_WEAPONS},
  };
  for (const auto &r : aRows) {
    CCompMessageID cmi;
    cmi.cmi_cmtType = CMT_STATISTICS;
    cmi.cmi_bRead = TRUE;
    cmi.NewMessage(Fnm(r.strFile));
    EXPECT_EQ(cmi.cmi_cmtType, r.cmtType) << r.strFile;
    EXPECT_EQ(cmi.cmi_bRead, FALSE) << r.strFile;
    EXPECT_STREQ(cmi.cmi_fnmFileName.str_String, Fnm(r.strFile).str_String);
    EXPECT_EQ(cmi.cmi_ulHash, Fnm(r.strFile).GetHash()) << r.strFile;
  }
  EXPECT_EQ(Console(), "");
}

TEST_F(CompMessageIDTest, AFileOutsideTheFoldersIsInformation)
{
  CCompMessageID cmi;
  cmi.cmi_cmtType = CMT_ENEMIES;
  cmi.cmi_bRead = TRUE;
  cmi.NewMessage(Fnm("Data\\Notes\\Weapons\\Colt.txt"));
  EXPECT_EQ(cmi.cmi_cmtType, CMT_INFORMATION);
  EXPECT_EQ(cmi.cmi_bRead, FALSE);
  EXPECT_EQ(Console(), "Unknown message type: Data/Notes/Weapons/Colt.txt\n");
}

TEST_F(CompMessageIDTest, ClearKeepsTheKindAndTheReadFlag)
{
  CCompMessageID cmi;
  cmi.NewMessage(Fnm("Data\\Messages\\Enemies\\Walker.txt"));
  cmi.cmi_bRead = TRUE;
  cmi.Clear();
  EXPECT_STREQ(cmi.cmi_fnmFileName.str_String, "");
  EXPECT_EQ(cmi.cmi_ulHash, 0u);
  EXPECT_EQ(cmi.cmi_cmtType, CMT_ENEMIES);
  EXPECT_EQ(cmi.cmi_bRead, TRUE);
}

// The file name in the stream's name form ("DFNM", the length, the name with backslashes),
// then the type and the read flag as 4-byte INDEX values.
TEST_F(CompMessageIDTest, AnEntrySurvivesAWriteAndARead)
{
  CCompMessageID cmiWritten;
  cmiWritten.NewMessage(Fnm("Data\\Messages\\Statistics\\Level01.txt"));
  cmiWritten.cmi_bRead = TRUE;
  CTMemoryStream strm;
  cmiWritten.Write_t(strm);
  const std::string strName = "Data\\Messages\\Statistics\\Level01.txt";
  ASSERT_EQ(strm.GetStreamSize(), SLONG(4 + 4 + strName.size() + 4 + 4));
  strm.SetPos_t(0);
  char achID[4];
  INDEX ctLength, iType, iRead;
  strm.Read_t(achID, 4);
  strm >> ctLength;
  std::string strStored(ctLength, ' ');
  strm.Read_t(&strStored[0], ctLength);
  strm >> iType >> iRead;
  EXPECT_EQ(std::string(achID, 4), "DFNM");
  EXPECT_EQ(strStored, strName);
  EXPECT_EQ(iType, CMT_STATISTICS);
  EXPECT_EQ(iRead, TRUE);

  strm.SetPos_t(0);
  CCompMessageID cmiRead;
  cmiRead.Read_t(strm);
  EXPECT_STREQ(cmiRead.cmi_fnmFileName.str_String, cmiWritten.cmi_fnmFileName.str_String);
  EXPECT_EQ(cmiRead.cmi_cmtType, CMT_STATISTICS);
  EXPECT_EQ(cmiRead.cmi_bRead, TRUE);
  EXPECT_EQ(cmiRead.cmi_ulHash, cmiWritten.cmi_ulHash);
}

// A saved game is outside data: a kind the computer does not list is information.
TEST_F(CompMessageIDTest, AStoredKindOutOfRangeReadsAsInformation)
{
  for (INDEX iType : {9, 5, -1}) {
    CTMemoryStream strm;
    strm << Fnm("Data\\Messages\\Weapons\\Colt.txt");
    strm << iType << INDEX(0);
    strm.SetPos_t(0);
    CCompMessageID cmi;
    cmi.Read_t(strm);
    EXPECT_EQ(cmi.cmi_cmtType, CMT_INFORMATION) << iType;
  }
}

}  // namespace
