// Serial resources: use counts, loading, reloading and saving through a resource class that
// keeps CSerial's own behaviour where it does not need its own.

#include "ResourceTestSupport.h"

#include <Engine/Base/Serial.h>

#include <gtest/gtest.h>

// This file's names, apart from those of the files compiled with it.
namespace serialtests {

using namespace restest;
using streamtest::Fnm;
using streamtest::Thrown;
using streamtest::WithFileSizeLimit;

namespace {

// A resource whose file is one line of text.
class CTextRes : public CSerial {
public:
  CTString tr_strText;
  void Read_t(CTStream *pstrm) override { pstrm->GetLine_t(tr_strText); }
  void Write_t(CTStream *pstrm) override { pstrm->PutLine_t(tr_strText); }
};

class SerialTest : public ::testing::Test {
protected:
  void SetUp() override { StartEngineParts(); }
};

}  // namespace

TEST_F(SerialTest, UseCountAndDefaults)
{
  CTextRes tr;
  EXPECT_FALSE(tr.IsUsed());
  EXPECT_EQ(tr.GetUsedCount(), 0);
  tr.MarkUsed();
  tr.MarkUsed();
  tr.MarkUnused();
  EXPECT_TRUE(tr.IsUsed());
  EXPECT_EQ(tr.GetUsedCount(), 1);
  EXPECT_STREQ(tr.GetDescription(), "<no description>");
  EXPECT_EQ(tr.GetUsedMemory(), -1);
  EXPECT_TRUE(tr.IsAutoFreed());
  EXPECT_STREQ(tr.GetName(), "");
}

TEST_F(SerialTest, LoadTakesTheNameOnlyWhenItSucceeds)
{
  WriteInstallFile("Text/One.txt", "first\n");
  CTextRes tr;
  _pTimer->SetCurrentTick(3.0f);
  tr.Load_t(Fnm("Text/One.txt"));
  EXPECT_STREQ(tr.tr_strText, "first");
  EXPECT_STREQ(tr.GetName(), "Text/One.txt");
  EXPECT_EQ(tr.ch_tmLastChangeTime, 3.0f);

  EXPECT_NE(Thrown([&] { tr.Load_t(Fnm("Text/Missing.txt")); }), "");
  EXPECT_STREQ(tr.GetName(), "Text/One.txt");
}

TEST_F(SerialTest, SaveThenReloadReadsTheSavedFile)
{
  WriteInstallFile("Text/Src.txt", "original\n");
  CTextRes tr;
  tr.Load_t(Fnm("Text/Src.txt"));
  tr.tr_strText = "changed";
  tr.Save_t(Fnm("Text/Saved.txt"));
  EXPECT_STREQ(tr.GetName(), "Text/Saved.txt");
  tr.tr_strText = "scratch";
  tr.Reload();
  EXPECT_STREQ(tr.tr_strText, "changed");
  EXPECT_STREQ(tr.GetName(), "Text/Saved.txt");
}

TEST_F(SerialTest, ReloadOfAVanishedFileThrowsAndLeavesTheObjectCleared)
{
  WriteInstallFile("Text/Gone.txt", "here\n");
  CTextRes tr;
  tr.Load_t(Fnm("Text/Gone.txt"));
  remove((streamtest::InstallDir() + "Text/Gone.txt").c_str());
  EXPECT_NE(Thrown([&] { tr.Reload(); }), "");
  EXPECT_STREQ(tr.GetName(), "");
}

// The written text waits in the file's buffer until the file closes; a disk that cannot take it
// (here: the process's file size limit) fails the save only then.
TEST_F(SerialTest, SaveThatFailsOnCloseThrowsAndKeepsTheName)
{
  WriteInstallFile("Text/Src.txt", "original\n");
  CTextRes tr;
  tr.Load_t(Fnm("Text/Src.txt"));
  tr.tr_strText = std::string(200, 'x').c_str();

  std::string strError;
  ASSERT_NO_FATAL_FAILURE(WithFileSizeLimit(64, [&] {
    strError = Thrown([&] { tr.Save_t(Fnm("Text/Big.txt")); });
  }));

  EXPECT_EQ(strError.rfind("Cannot write to file", 0), 0u) << strError;
  EXPECT_STREQ(tr.GetName(), "Text/Src.txt");
}

}  // namespace serialtests
