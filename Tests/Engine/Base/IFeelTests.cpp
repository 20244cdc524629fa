/*
 * Drives the IFeel_ functions against an installation built in a temporary directory. When a test
 * asks for it, a probe library is copied in under the wrapper's file name; IFeel_InitDevice loads
 * it into _hLib, and the test then reads the counters and last arguments that the library exports
 * as symbols. Console output is captured and compared as text. The device, the gain and the
 * captured text are all process-wide globals, so the order of calls inside a test matters and what
 * a test changes has to be put back.
 */
#include "StreamTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/IFeel.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdlib>
#include <string>

namespace {

// An installation in /tmp whose Bin/ holds the test library as the wrapper when asked to.
class IFeelTest : public ::testing::Test {
protected:
  // Ends in a slash, so paths are formed by plain concatenation.
  std::string m_strDir;

  void SetUp() override
  {
    streamtest::EnableStreamsOnce();
    streamtest::CaptureConsole();
    _pShell = new CShell;
    _pShell->Initialize();
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char strTemplate[] = "/tmp/ze_ifeel_XXXXXX";
    ASSERT_NE(mkdtemp(strTemplate), nullptr);
    m_strDir = std::string(strTemplate) + "/";
    _fnmApplicationPath = CTString(m_strDir.c_str());
  }
  void TearDown() override
  {
    // A device left open would make the next test's Init() fail, because a second initialisation
    // is refused.
    IFeel_DeleteDevice();
    delete _pShell;
    _pShell = NULL;
    _fnmApplicationPath = CTString("");
    std::string strCommand = "rm -rf '" + m_strDir + "'";
    EXPECT_EQ(system(strCommand.c_str()), 0);
  }

  // Has to run before Init(), which looks for the wrapper under Bin/. The adjacent literals and
  // ZE_TEST_BINARY_DIR join at compile time, so the single quotes enclose the whole source path.
  void InstallWrapper(void)
  {
    std::string strCommand = "mkdir -p '" + m_strDir + "Bin' && cp '" ZE_TEST_BINARY_DIR
                             "/Tests/libLoaderProbe.so' '" + m_strDir + "Bin/libImmWrapper.so'";
    ASSERT_EQ(system(strCommand.c_str()), 0);
  }
  void WriteTable(const std::string &strText)
  {
    streamtest::MakeDirs(m_strDir + "Data");
    streamtest::WriteFile(m_strDir + "Data/IFeel.txt", strText);
  }
  // Looks a variable up by name in the loaded library and returns a reference to it. The cast is
  // unchecked, so T must be the type the library exports; for text, T is char and the address of
  // the result is the string. The reference lasts only as long as the library stays loaded.
  template<class T> static T &Probe(const char *strSymbol)
  {
    void *pv = _hLib != NULL ? _hLib->FindSymbol(strSymbol) : NULL;
    EXPECT_NE(pv, nullptr) << strSymbol;
    return *static_cast<T *>(pv);
  }
  static std::string Captured(void) { return con_strCapture.str_String; }
  static BOOL Init(void)
  {
    void *pvInstance = NULL, *pvWindow = NULL;
    return IFeel_InitDevice(pvInstance, pvWindow);
  }
};

TEST_F(IFeelTest, WithoutTheWrapperEveryCallDoesNothing)
{
  EXPECT_FALSE(Init());
  EXPECT_EQ(_hLib, nullptr);
  std::string strOut = Captured();
  EXPECT_NE(strOut.find("Error loading ImmWraper.dll.\n\tIFeel disabled\nError: "), std::string::npos) << strOut;
  EXPECT_NE(strOut.find("Bin/libImmWrapper.so"), std::string::npos) << strOut;

  // Emptied so that the check below proves the calls in between print nothing.
  con_strCapture = "";
  IFeel_PlayEffect("Colt_fire");
  IFeel_StopEffect(NULL);
  IFeel_ChangeGain(0.5f);
  IFeel_UnloadFile();
  EXPECT_FALSE(IFeel_LoadFile(CTString("Data/Default.ifr")));
  EXPECT_STREQ(IFeel_GetProductName().str_String, "");
  EXPECT_EQ(Captured(), "");
  EXPECT_EQ(ifeel_bEnabled, 0);
  // the settings are declared all the same
  EXPECT_FLOAT_EQ(_pShell->GetFLOAT("inp_fIFeelGain"), 1.0f);
}

TEST_F(IFeelTest, DeviceThroughTheWrapper)
{
  InstallWrapper();
  // Differs from the default of 1.0, so the 0.75 the probe records further down must come from
  // this variable.
  ifeel_fGain = 0.75f;
  ASSERT_TRUE(Init()) << Captured();
  EXPECT_EQ(Captured(), "IFeel mouse 'Probe Mouse' initialized\n");
  EXPECT_EQ(ifeel_bEnabled, 1);
  EXPECT_EQ(_pShell->GetINDEX("sys_bIFeelEnabled"), 1);

  // a second initialisation is refused and keeps the device
  CDynamicLoader *pdl = _hLib;
  EXPECT_FALSE(Init());
  EXPECT_EQ(_hLib, pdl);
  EXPECT_EQ(Probe<int>("Probe_ctCreate"), 1);

  IFeel_PlayEffect("PU_Ammo");
  EXPECT_EQ(Probe<int>("Probe_ctPlay"), 1);
  EXPECT_STREQ(&Probe<char>("Probe_strLastEffect"), "PU_Ammo");
  EXPECT_FLOAT_EQ(Probe<float>("Probe_fLastGain"), 0.75f);

  // A null name stops everything, which the probe shows as "<all>".
  IFeel_StopEffect(NULL);
  EXPECT_EQ(Probe<int>("Probe_ctStop"), 1);
  EXPECT_STREQ(&Probe<char>("Probe_strLastEffect"), "<all>");

  // Goes to the device alone: the probe sees 0.25 while the setting stays at 0.75.
  IFeel_ChangeGain(0.25f);
  EXPECT_FLOAT_EQ(Probe<float>("Probe_fLastGain"), 0.25f);
  EXPECT_FLOAT_EQ(ifeel_fGain, 0.75f);

  // the shell's gain setting reaches the device through its post-change hook
  _pShell->Execute("inp_fIFeelGain = 0.5;");
  EXPECT_FLOAT_EQ(ifeel_fGain, 0.5f);
  EXPECT_FLOAT_EQ(Probe<float>("Probe_fLastGain"), 0.5f);

  con_strCapture = "";
  EXPECT_TRUE(IFeel_LoadFile(CTString("Data/Probe.ifr")));
  EXPECT_EQ(Captured(), "IFeel project file 'Data/Probe.ifr' loaded\n");
  // The console shows the relative name, but the wrapper receives the full path.
  EXPECT_EQ(std::string(&Probe<char>("Probe_strLoadedFile")), m_strDir + "Data/Probe.ifr");

  // a handle of our own keeps the wrapper loaded after the engine closes it
  void *pvLib = dlopen((m_strDir + "Bin/libImmWrapper.so").c_str(), RTLD_LAZY);
  ASSERT_NE(pvLib, nullptr);
  // Fetched before the device is deleted, because Probe() goes through _hLib, which is null
  // afterwards.
  int *pctDelete = &Probe<int>("Probe_ctDelete");
  IFeel_DeleteDevice();
  EXPECT_EQ(*pctDelete, 1);
  dlclose(pvLib);
  EXPECT_EQ(_hLib, nullptr);
  EXPECT_EQ(immPlayEffect, nullptr);
  EXPECT_EQ(immChangeGain, nullptr);
  // Deleting the device leaves this setting on, so it does not tell whether a device is open.
  EXPECT_EQ(ifeel_bEnabled, 1);
  ifeel_fGain = 1.0f;
}

TEST_F(IFeelTest, NoDeviceClosesTheWrapperAgain)
{
  InstallWrapper();
  // the wrapper is the same loaded object as this handle: make it find no device
  std::string strLib = m_strDir + "Bin/libImmWrapper.so";
  void *pvLib = dlopen(strLib.c_str(), RTLD_LAZY);
  ASSERT_NE(pvLib, nullptr);
  *static_cast<int *>(dlsym(pvLib, "Probe_iCreateResult")) = 0;
  // The handle opened above keeps the library mapped after the engine closes it, so this counter
  // can still be read.
  int *pctDelete = static_cast<int *>(dlsym(pvLib, "Probe_ctDelete"));

  EXPECT_FALSE(Init());
  EXPECT_EQ(Captured(), "IFeel mouse not found.\n");
  EXPECT_EQ(*pctDelete, 1);
  EXPECT_EQ(_hLib, nullptr);
  EXPECT_EQ(immCreateDevice, nullptr);
  dlclose(pvLib);
}

TEST_F(IFeelTest, ProjectFileOfTheDevice)
{
  InstallWrapper();
  ASSERT_TRUE(Init());
  // Each row gives the table's text, the project file expected and whether the fallback notice is
  // printed. A "Default" entry below the first line still counts as a fallback: row three yields
  // Other.ifr with the notice. Row four matches "probe MOUSE" to 'Probe Mouse' regardless of case,
  // copes with carriage returns and reads a last line that has no newline.
  struct {
    const char *strTable;
    const char *strProject;
    bool bNotice;
  } aCases[] = {
    // the first line is never an entry
    {"\"Default\" \"Data\\Other.ifr\"\n", "Data\\Default.ifr", true},
    {"\"Default\" \"Data\\Other.ifr\"", "Data\\Default.ifr", true},
    {"devices\n\"Default\" \"Data\\Other.ifr\"\n", "Data\\Other.ifr", true},
    {"devices\r\n\"Default\" \"Data\\Other.ifr\"\r\n\"probe MOUSE\" \"Data\\Probe.ifr\"", "Data\\Probe.ifr", false},
    {"devices\n\"Other Mouse\" \"Data\\X.ifr\"\nnot an entry\n", "Data\\Default.ifr", true},
  };
  for (auto &c : aCases) {
    WriteTable(c.strTable);
    con_strCapture = "";
    EXPECT_STREQ(IFeel_GetProjectFileName().str_String, c.strProject) << c.strTable;
    std::string strNotice = "No project file specified for device 'Probe Mouse'.\nUsing default project file\n";
    EXPECT_EQ(Captured(), c.bNotice ? strNotice : "") << c.strTable;
  }

  // With no table at all the result is an empty name, not the default project file.
  std::string strCommand = "rm '" + m_strDir + "Data/IFeel.txt'";
  ASSERT_EQ(system(strCommand.c_str()), 0);
  con_strCapture = "";
  EXPECT_STREQ(IFeel_GetProjectFileName().str_String, "");
  EXPECT_NE(Captured().find("IFeel.txt"), std::string::npos) << Captured();
}

}  // namespace
