/*
 * Checks how an entity class gets from a small text file to a library and a class record, and how
 * its components are obtained afterwards. The loading tests send class file text through the
 * fixture's Load, which turns the outcome into one string, so success and failure are compared
 * alike. The later tests go through the shared class stock instead, where use counts matter: each
 * must release what it obtained and free the unused before the stock can count zero. The mod
 * extension, the precache policy and the captured console text are globals that carry over from
 * step to step.
 */
#include "EntityTestSupport.h"
#include "../Sound/WaveBuilder.h"

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using restest::WriteInstallFile;
using streamtest::Fnm;
using streamtest::Thrown;

// The test library stands in for the game's library.
class EntityClassTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    enttest::StartEntityParts();
    restest::FreeUnusedResources();
    streamtest::CaptureConsole();
    con_bNoWarnings = 0;
  }
  // Both globals outlive a test. The last test ends with policy 3 still set, which would make
  // later loads stop at missing components.
  void TearDown() override
  {
    _strModExt = CTString("");
    gam_iPrecachePolicy = 0;
  }

  // Writes the text over the same class file on every call and loads it into a local object.
  // Returns "loaded " plus the library name, or the text of the error. A failed load must leave
  // neither a record nor a library behind.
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
  // The package name is written the Windows way and mapped to the platform: backslashes become
  // slashes, the name gains "lib" and .dll becomes .so. The class keeps this relative name, while
  // the errors below give the full path.
  EXPECT_EQ(Load("Package: TFNM Bin\\ZTest.dll\nClass: CZMachine\n"), "loaded Bin/libZTest.so");
  // a cleared class forgets its library and record, not the file it came from
  {
    // Load left its good text on disk, so the file can be read again here into an object that
    // stays around to be cleared.
    CEntityClass ec;
    EXPECT_EQ(Thrown([&] { ec.Load_t(Fnm("Classes/Test.ecl")); }), "");
    ec.Clear();
    EXPECT_EQ(ec.ecl_pdecDLLClass, nullptr);
    EXPECT_EQ(ec.ecl_pdlLibrary, nullptr);
    EXPECT_STREQ(ec.ecl_fnmLibrary.str_String, "");
    EXPECT_STREQ(ec.GetName().str_String, "Classes/Test.ecl");
  }

  // a mod's extension goes before the file extension
  _strModExt = CTString("Mod");
  std::string strError = Load("Package: TFNM Bin\\ZTest.dll\nClass: CZMachine\n");
  // Finding the text at position 0 makes this a prefix test; what follows the line break is not
  // compared.
  EXPECT_EQ(strError.rfind("Cannot load DLL file '" + streamtest::InstallDir() + "Bin/libZTestMod.so':\n", 0), 0u)
      << strError;
  _strModExt = CTString("");

  std::string strPath = streamtest::InstallDir() + "Bin/libZTest.so";
  EXPECT_EQ(Load("Package: TFNM Bin\\ZTest.dll\nClass: CNobody\n"),
            "Class 'CNobody' not found in entity class package file '" + strPath + "'");

  strError = Load("Package: TFNM Bin\\Missing.dll\nClass: CPlayer\n");
  EXPECT_EQ(strError.rfind("Cannot load DLL file '" + streamtest::InstallDir() + "Bin/libMissing.so':\n", 0), 0u)
      << strError;

  // The keyword is misspelled. A non-empty result alone would prove nothing, since Load also
  // returns text on success, hence the second check for "loaded".
  strError = Load("Pakage: TFNM Bin\\ZTest.dll\nClass: CZMachine\n");
  EXPECT_NE(strError, "");
  EXPECT_EQ(strError.find("loaded"), std::string::npos);
}

TEST_F(EntityClassTest, LibrariesOutsideTheGameAreRefused)
{
  // Absolute paths in both slash styles, then paths that climb out. The last one, Bin\..\Game.dll,
  // stays in the install directory but leaves its library directory, so it is refused too.
  const char *astrPackages[] = {
    "/usr/lib/x86_64-linux-gnu/libz.dll", "\\usr\\lib\\Evil.dll", "..\\..\\Evil.dll", "Bin\\..\\..\\Game.dll",
    "Bin\\..\\Game.dll",
  };
  for (const char *strPackage : astrPackages) {
    // Emptied on each pass, so the loader search below sees only what this package printed.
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
  // Adding an archive only registers it; its files can be found once the directories are read.
  UNZIPReadDirectoriesReverse_t();
  // Without this, the refusal below could just mean that the file was not found.
  ASSERT_TRUE(UNZIPFileExists(Fnm("Bin/libArchived.so")));

  std::string strError = Load("Package: TFNM Bin\\Archived.dll\nClass: CPlayer\n");
  EXPECT_EQ(strError, "Cannot load DLL file 'Bin/libArchived.so':\n"
                      "the library must be a file of the game's library directories");
}

TEST_F(EntityClassTest, StockLoadsAClassOnce)
{
  CEntityClass *pec1 = _pEntityClassStock->Obtain_t(enttest::ClassFile("Machine"));
  CEntityClass *pec2 = _pEntityClassStock->Obtain_t(enttest::ClassFile("Machine"));
  EXPECT_EQ(pec1, pec2);
  // Both obtains returned one object, and each counts as a use, so two releases are due at the
  // end.
  EXPECT_EQ(pec1->GetUsedCount(), 2);
  EXPECT_STREQ(pec1->ecl_pdecDLLClass->dec_strName, "ZMachine");

  // a class of the same library opens nothing new
  CEntityClass *pecOther = _pEntityClassStock->Obtain_t(enttest::ClassFile("Holder"));
  // The record is exported under the class name plus "_DLLClass". Getting the same address through
  // the other class's handle shows that both use one loaded library.
  EXPECT_EQ(pecOther->ecl_pdlLibrary->FindSymbol("CZMachine_DLLClass"), pec1->ecl_pdecDLLClass);

  // entities hold a use of their class while they exist
  CEntity *pen = pec1->New();
  EXPECT_EQ(pec1->GetUsedCount(), 3);
  EXPECT_EQ(pen->en_pecClass, pec1);
  delete pen;
  EXPECT_EQ(pec1->GetUsedCount(), 2);

  _pEntityClassStock->Release(pec1);
  _pEntityClassStock->Release(pec2);
  _pEntityClassStock->Release(pecOther);
  _pEntityClassStock->FreeUnused();
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), 0);
}

TEST_F(EntityClassTest, ComponentsOfAnUnknownTypeAreRefused)
{
  // 0x1234 is the 4660 of the message. The EFNM mark is dropped from the name and the backslash
  // turned.
  CEntityComponent ec((EntityComponentType)7, 0x1234, "EFNMModels\\Odd.bin");
  EXPECT_STREQ(ec.ec_fnmComponent.str_String, "Models/Odd.bin");
  const std::string strExpected = "Component 'Models/Odd.bin'(4660) is of unknown type!";
  EXPECT_EQ(Thrown([&] { ec.Obtain_t(); }), strExpected);
  EXPECT_EQ(Thrown([&] { ec.Release(); }), strExpected);
  EXPECT_EQ(ec.ec_pvData, nullptr);
}

// Everything has a model, a texture, a sound and a class component.
TEST_F(EntityClassTest, ComponentsObtainedAsThePrecachePolicyAsks)
{
  restest::WriteInstallFile("Models/ZTest/Box.mdl", restest::ModelBytes({{"Still", 0.1f, {0}}}));
  restest::WriteInstallFile("Sounds/ZTest/Hum.wav", wavetest::WaveBytes(wavetest::WaveShape()));
  // the texture is missing: policies below 3 go on without it
  restest::RemoveInstallFile("Models/ZTest/Box.tex");

  CEntityClass *pec = _pEntityClassStock->Obtain_t(enttest::ClassFile("Everything"));
  CDLLEntityClass *pdec = pec->ecl_pdecDLLClass;
  // The components are in the order model, texture, sound, class, so index 1 is the missing
  // texture.
  CEntityComponent *aec = pdec->dec_aecComponents;
  // policy 0: only the class component comes along, and with it that class
  EXPECT_EQ(aec[0].ec_pvData, nullptr);
  EXPECT_EQ(aec[2].ec_pvData, nullptr);
  ASSERT_NE(aec[3].ec_pvData, nullptr);
  EXPECT_STREQ(((CEntityClass *)aec[3].ec_pvData)->ecl_pdecDLLClass->dec_strName, "ZHolder");
  EXPECT_STREQ(aec[3].ec_fnmComponent.str_String, "Classes/ZTest/Holder.ecl");

  // a first use outside precaching is reported once
  con_strCapture = "";
  // The ID is 306 * 256 + 3 = 78339, or 0x00013203 as printed. This lookup also obtains the sound,
  // so the lookup by pointer has to come after it.
  CEntityComponent *pecSound = pdec->ComponentForTypeAndID(ECT_SOUND, (306 << 8) + 3);
  ASSERT_EQ(pecSound, &aec[2]);
  EXPECT_EQ(pdec->ComponentForPointer(aec[2].ec_pvData), &aec[2]);
  // The ID belongs to the sound, so asking for a model with it finds nothing and reports nothing.
  EXPECT_EQ(pdec->ComponentForTypeAndID(ECT_MODEL, (306 << 8) + 3), nullptr);
  EXPECT_EQ(std::string(con_strCapture.str_String), "Not precached: (0x00013203)'Sounds/ZTest/Hum.wav'\n");
  pdec->PrecacheModel((306 << 8) + 1);
  EXPECT_NE(aec[0].ec_pvData, nullptr);
  // The text is unchanged: obtaining the model by precaching it adds no report.
  EXPECT_EQ(std::string(con_strCapture.str_String), "Not precached: (0x00013203)'Sounds/ZTest/Hum.wav'\n");

  // a class precached through another precaches its own while precaching is still on
  static BOOL _bOnPrecacheWhilePrecaching;
  static INDEX _iOnPrecacheUser;
  _bOnPrecacheWhilePrecaching = FALSE;
  _iOnPrecacheUser = -1;
  CDLLEntityClass *pdecHolder = ((CEntityClass *)aec[3].ec_pvData)->ecl_pdecDLLClass;
  // The record belongs to the library, not to this test, so the old hook is kept and put back
  // right after the call.
  void (*pfnOnPrecache)(CDLLEntityClass *, INDEX) = pdecHolder->dec_OnPrecache;
  pdecHolder->dec_OnPrecache = [](CDLLEntityClass *, INDEX iUser) {
    _bOnPrecacheWhilePrecaching = _precache_bNowPrecaching;
    _iOnPrecacheUser = iUser;
  };
  pdec->PrecacheClass(aec[3].ec_slID, 7);
  pdecHolder->dec_OnPrecache = pfnOnPrecache;
  EXPECT_TRUE(_bOnPrecacheWhilePrecaching);
  EXPECT_EQ(_iOnPrecacheUser, 7);
  EXPECT_FALSE(_precache_bNowPrecaching);

  // Everything's class component held a use of Holder, so a total of zero shows that Holder went
  // with it. The class must also be gone for the next obtain to load it anew under the new policy.
  _pEntityClassStock->Release(pec);
  _pEntityClassStock->FreeUnused();
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), 0);

  // policy 2 obtains what it can; policy 3 stops at the missing texture
  gam_iPrecachePolicy = 2;
  pec = _pEntityClassStock->Obtain_t(enttest::ClassFile("Everything"));
  EXPECT_NE(pec->ecl_pdecDLLClass->dec_aecComponents[2].ec_pvData, nullptr);
  _pEntityClassStock->Release(pec);
  _pEntityClassStock->FreeUnused();
  gam_iPrecachePolicy = 3;
  std::string strError = Thrown([&] { _pEntityClassStock->Obtain_t(enttest::ClassFile("Everything")); });
  EXPECT_NE(strError.find("Box.tex"), std::string::npos) << strError;
  // The failed obtain returned nothing to release, so a total of zero shows that it left no use
  // behind.
  _pEntityClassStock->FreeUnused();
  EXPECT_EQ(_pEntityClassStock->GetTotalCount(), 0);
}

}  // namespace
