#include "../StreamTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/FileSystem.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Base/SDL/GameDirectory.h>
#include <Engine/Base/SDL/UnixDynamicLoader.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// The probe library lies beside the test programs (ZE_TEST_DIR); no system path holds it.
const char *const _strProbe = "LoaderProbe";

class DynamicLoaderTest : public ::testing::Test {
protected:
  void SetUp() override { streamtest::CaptureConsole(); }
  void TearDown() override
  {
    delete _pFileSystem;
    _pFileSystem = NULL;
  }
  static std::string Captured() { return con_strCapture.str_String; }
};

TEST(DynamicLoaderNames, PlatformNames)
{
  struct { const char *strIn, *strOut; } aCases[] = {
    {"vorbisfile", "libvorbisfile.so"},
    {"libvorbisfile", "libvorbisfile.so"},
    {"Bin/ImmWrapper.dll", "Bin/libImmWrapper.so"},
    {"Bin\\ImmWrapper.dll", "Bin/libImmWrapper.so"},
    {"Bin\\Game.dll", "Bin/libGame.so"},
    {"libvorbisfile.so", "libvorbisfile.so"},
    {"/opt/game/Bin/libQuorix.so", "/opt/game/Bin/libQuorix.so"},
    {"Library.dll", "libLibrary.so"},   // "Lib" is not the prefix: the test is case-sensitive
  };
  for (auto &c : aCases) {
    EXPECT_STREQ(CDynamicLoader::ConvertLibNameToPlatform(c.strIn).str_String, c.strOut) << c.strIn;
  }
}

TEST_F(DynamicLoaderTest, FailedOpenReportsAndKeepsItsError)
{
  CDynamicLoader *pdl = CDynamicLoader::GetInstance("/nonexistent/NoSuchLibrary.dll");
  ASSERT_NE(pdl, nullptr);
  ASSERT_NE(pdl->GetError(), nullptr);
  std::string strError = pdl->GetError();
  EXPECT_NE(strError.find("libNoSuchLibrary.so"), std::string::npos) << strError;
  EXPECT_EQ(Captured(), "CUnixDynamicLoader error: " + strError + "\n");

  // a failed loader finds nothing and keeps the open error
  EXPECT_EQ(pdl->FindSymbol("anything"), nullptr);
  EXPECT_STREQ(pdl->GetError(), strError.c_str());
  EXPECT_EQ(static_cast<CUnixDynamicLoader *>(pdl)->udl_hLibrary, nullptr);
  delete pdl;
}

TEST_F(DynamicLoaderTest, SystemVorbisLibraryOpensAndFindsSymbols)
{
  // Debian ships only the versioned name: the plain one fails and the fallback opens it
  CDynamicLoader *pdl = CDynamicLoader::GetInstance("vorbisfile");
  EXPECT_EQ(pdl->GetError(), nullptr) << Captured();
  EXPECT_NE(pdl->FindSymbol("ov_open_callbacks"), nullptr);
  EXPECT_EQ(pdl->GetError(), nullptr);

  con_strCapture = "";
  EXPECT_EQ(pdl->FindSymbol("ov_no_such_function"), nullptr);
  ASSERT_NE(pdl->GetError(), nullptr);
  EXPECT_NE(Captured().find("CUnixDynamicLoader error: "), std::string::npos);
  EXPECT_NE(Captured().find("ov_no_such_function"), std::string::npos);

  // the next successful lookup clears the error again
  EXPECT_NE(pdl->FindSymbol("ov_read"), nullptr);
  EXPECT_EQ(pdl->GetError(), nullptr);
  delete pdl;
}

TEST_F(DynamicLoaderTest, BareNameIsTriedInTheExecutableDirectoryFirst)
{
  // without a file system there is no executable directory: only the system paths are searched
  CDynamicLoader *pdl = CDynamicLoader::GetInstance(_strProbe);
  EXPECT_NE(pdl->GetError(), nullptr);
  delete pdl;

  _pFileSystem = CFileSystem::GetInstance("", "ZelkorLoaderTest");
  con_strCapture = "";
  pdl = CDynamicLoader::GetInstance(_strProbe);
  EXPECT_EQ(pdl->GetError(), nullptr) << Captured();
  EXPECT_EQ(Captured(), "");
  int *piAnswer = static_cast<int *>(pdl->FindSymbol("LoaderProbe_iAnswer"));
  ASSERT_NE(piAnswer, nullptr);
  EXPECT_EQ(*piAnswer, 42);
  delete pdl;
}

TEST_F(DynamicLoaderTest, NoNameOpensTheRunningProgram)
{
  CDynamicLoader *pdl = CDynamicLoader::GetInstance(NULL);
  EXPECT_EQ(pdl->GetError(), nullptr);
  delete pdl;
}

TEST_F(DynamicLoaderTest, SystemInstallationTakesLibrariesFromTheLibraryDirectory)
{
  // before sys_iSysPath is declared the shell reads it as -666: no replacement
  _pShell = new CShell;
  CDynamicLoader *pdl = CDynamicLoader::GetInstance("/nonexistent/LoaderProbe.dll");
  EXPECT_NE(pdl->GetError(), nullptr);
  delete pdl;

  sys_iSysPath = 1;
  _pShell->DeclareSymbol("user const INDEX sys_iSysPath    ;", &sys_iSysPath);
  _fnmModLibPath = CTString(ZE_TEST_BINARY_DIR "/Tests/");
  pdl = CDynamicLoader::GetInstance("/nonexistent/LoaderProbe.dll");
  EXPECT_EQ(pdl->GetError(), nullptr) << Captured();
  EXPECT_NE(pdl->FindSymbol("LoaderProbe_iAnswer"), nullptr);
  delete pdl;

  // the Ogg Vorbis library still comes from the system
  pdl = CDynamicLoader::GetInstance("vorbisfile");
  EXPECT_EQ(pdl->GetError(), nullptr) << Captured();
  delete pdl;

  sys_iSysPath = 0;
  _fnmModLibPath = CTString("");
  delete _pShell;
  _pShell = NULL;
}

}  // namespace
