#include "../Base/ResourceTestSupport.h"

#include <Engine/Base/Unzip.h>
#include <Engine/Entities/EntityClass.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using restest::WriteInstallFile;
using streamtest::Fnm;
using streamtest::Thrown;

// The probe library stands in for a game library: it exports CPlayer_DLLClass.
class EntityClassTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    restest::StartEngineParts();
    static bool bInstalled = false;
    if (!bInstalled) {
      std::string strCommand = "mkdir -p '" + streamtest::InstallDir() + "Bin' && cp '" ZE_TEST_BINARY_DIR
                               "/Tests/libLoaderProbe.so' '" + streamtest::InstallDir() + "Bin/libGame.so' && cp '"
                               ZE_TEST_BINARY_DIR "/Tests/libLoaderProbe.so' '" + streamtest::InstallDir() +
                               "Bin/libGameMod.so'";
      ASSERT_EQ(system(strCommand.c_str()), 0);
      bInstalled = true;
    }
    con_strCapture = "";
  }
  void TearDown() override { _strModExt = CTString(""); }

  static std::string Load(const std::string &strClassFile)
  {
    WriteInstallFile("Classes/Test.ecl", strClassFile);
    CEntityClass ec;
    std::string strError = Thrown([&] { ec.Load_t(Fnm("Classes/Test.ecl")); });
    if (strError == "") {
      EXPECT_NE(ec.ecl_pdecDLLClass, nullptr);
      EXPECT_NE(ec.ecl_pdlLibrary, nullptr);
      return std::string("loaded ") + ec.ecl_fnmLibrary.str_String;
    }
    EXPECT_EQ(ec.ecl_pdecDLLClass, nullptr);
    EXPECT_EQ(ec.ecl_pdlLibrary, nullptr);
    return strError;
  }
};

TEST_F(EntityClassTest, LibraryAndClassRecordFromTheClassFile)
{
  EXPECT_EQ(Load("Package: TFNM Bin\\Game.dll\nClass: CPlayer\n"), "loaded Bin/libGame.so");

  // a mod's extension goes before the file extension
  _strModExt = CTString("Mod");
  EXPECT_EQ(Load("Package: TFNM Bin\\Game.dll\nClass: CPlayer\n"), "loaded Bin/libGameMod.so");
  _strModExt = CTString("");

  std::string strPath = streamtest::InstallDir() + "Bin/libGame.so";
  EXPECT_EQ(Load("Package: TFNM Bin\\Game.dll\nClass: CNobody\n"),
            "Class 'CNobody' not found in entity class package file '" + strPath + "'");

  std::string strError = Load("Package: TFNM Bin\\Missing.dll\nClass: CPlayer\n");
  EXPECT_EQ(strError.rfind("Cannot load DLL file '" + streamtest::InstallDir() + "Bin/libMissing.so':\n", 0), 0u)
      << strError;

  strError = Load("Pakage: TFNM Bin\\Game.dll\nClass: CPlayer\n");
  EXPECT_NE(strError, "");
  EXPECT_EQ(strError.find("loaded"), std::string::npos);
}

TEST_F(EntityClassTest, LibrariesOutsideTheGameAreRefused)
{
  const char *astrPackages[] = {
    "/usr/lib/x86_64-linux-gnu/libz.dll", "\\usr\\lib\\Evil.dll", "..\\..\\Evil.dll", "Bin\\..\\..\\Game.dll",
    "Bin\\..\\Game.dll",
  };
  for (const char *strPackage : astrPackages) {
    con_strCapture = "";
    std::string strError = Load(std::string("Package: TFNM ") + strPackage + "\nClass: CPlayer\n");
    EXPECT_EQ(strError.rfind("Cannot load DLL file '", 0), 0u) << strPackage << ": " << strError;
    EXPECT_NE(strError.find("outside the game's library directories"), std::string::npos) << strError;
    // nothing was opened
    EXPECT_EQ(std::string(con_strCapture.str_String).find("CUnixDynamicLoader"), std::string::npos) << strPackage;
  }
}

TEST_F(EntityClassTest, LibrariesInsideArchivesAreRefused)
{
  std::string strZip = streamtest::InstallDir() + "Libraries.gro";
  streamtest::RunPython("import zipfile\n"
                        "with zipfile.ZipFile('Libraries.gro', 'w') as z:\n"
                        "    z.writestr('Bin/libArchived.so', b'not a library')\n");
  UNZIPAddArchive(CTString(strZip.c_str()));
  UNZIPReadDirectoriesReverse_t();
  ASSERT_TRUE(UNZIPFileExists(Fnm("Bin/libArchived.so")));

  std::string strError = Load("Package: TFNM Bin\\Archived.dll\nClass: CPlayer\n");
  EXPECT_EQ(strError, "Cannot load DLL file 'Bin/libArchived.so':\n"
                      "the library must be a file of the game's library directories");
}

TEST_F(EntityClassTest, StockLoadsAClassOnce)
{
  WriteInstallFile("Classes/Player.ecl", "Package: TFNM Bin\\Game.dll\nClass: CPlayer\n");
  CEntityClass *pec1 = _pEntityClassStock->Obtain_t(Fnm("Classes/Player.ecl"));
  CEntityClass *pec2 = _pEntityClassStock->Obtain_t(Fnm("Classes/Player.ecl"));
  EXPECT_EQ(pec1, pec2);
  EXPECT_EQ(pec1->GetUsedCount(), 2);
  EXPECT_STREQ(static_cast<const char *>(static_cast<void *>(pec1->ecl_pdecDLLClass)), "CPlayer");
  _pEntityClassStock->Release(pec1);
  _pEntityClassStock->Release(pec2);
  _pEntityClassStock->FreeUnused();
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), 0);
}

}  // namespace
