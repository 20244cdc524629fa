// The network library's shell declarations in an installation tree of their own: order,
// flags, defaults, constants, the persistent script, and what the symbols are bound to.

#include "../Base/VfsTestSupport.h"

#include <Engine/Base/Shell.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/PacketBuffer.h>

#include <gtest/gtest.h>

#include <cstdlib>

// This file's names, apart from those of the files compiled with it.
namespace networksettingstests {

using namespace vfstest;

namespace {

// Each test gets a temporary installation and user tree, a new shell and a new network library, so
// no settings file of the machine is involved. The C++ globals behind many symbols outlive the
// fixture, though, so a test that changes one has to put it back itself.
class NetworkSettingsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    const std::string strRoot = MakeTempDir();
    // The tree is in place before the shell and the library exist, so paths they expand lead into
    // the temporary directory.
    UseTree(strRoot + "Install/", strRoot + "User/");
    MakeDirs(strRoot + "User/Scripts/");
    // Capturing starts before the shell and the library are made, so whatever their start prints
    // is part of what Printed() returns.
    CaptureConsole();
    _pShell = new CShell;
    _pShell->Initialize();
    _pNetwork = new CNetworkLibrary;
    // Init declares the library's symbols in _pShell, so the shell has to be initialized by now.
    // The argument is the game ID that the first test reads back.
    _pNetwork->Init("ZelkorVrem");
  }
  void TearDown() override
  {
    // The library goes before the shell, the reverse of SetUp, and both globals return to NULL so
    // that nothing keeps a pointer to a deleted object.
    delete _pNetwork;
    _pNetwork = NULL;
    delete _pShell;
    _pShell = NULL;
    con_bCapture = 0;
  }
};

// The variables in declaration order with their flags; the functions come before them, right
// after the first three variables.
const ULONG P = SSF_PERSISTENT, U = SSF_USER, C = SSF_CONSTANT;
// The position of a row matters as much as its flags: a symbol declared between two others needs
// its row at the same place here. A new row also changes the total of 143 checked below.
const struct { const char *strName; ULONG ulFlags; } _aVariables[] = {
  {"dem_tmTimer", U}, {"dem_fSyncRate", U}, {"dem_fRealTimeFactor", U}, {"gam_fRealTimeFactor", U},
  {"net_tmLatency", U | C}, {"cmd_tmTick", U | C}, {"cmd_cmdOnTick", P | U}, {"cmd_strChatSender", U},
  {"cmd_strChatMessage", U}, {"cmd_cmdOnChat", P | U}, {"net_ctChatMessages", U},
  {"ent_bReportSpawnInWall", P | U}, {"ser_bReportSyncOK", U}, {"ser_bReportSyncBad", U},
  {"ser_bReportSyncLate", U}, {"ser_bReportSyncEarly", U}, {"ser_bPauseOnSyncBad", U},
  {"ser_iKickOnSyncBad", U}, {"ser_bKickOnSyncLate", U}, {"ser_tmSyncCheckFrequency", P | U},
  {"ser_iSyncCheckBuffer", P | U}, {"cli_bLerpActions", P | U}, {"cli_bReportPredicted", P | U},
  {"net_iExactTimer", P | U}, {"net_bDumpStreamBlocks", U}, {"net_bDumpConnectionInfo", U},
  {"net_iPort", U}, {"net_strLocalHost", P | U}, {"net_strLocationCode", P | U},
  {"net_strVIPPassword", U}, {"net_strObserverPassword", U}, {"net_iVIPReserve", U},
  {"net_iMaxObservers", U}, {"net_iMaxClients", U}, {"net_strConnectPassword", U},
  {"net_strAdminPassword", U}, {"net_tmConnectionTimeout", U}, {"net_tmProblemsTimeout", U},
  {"net_tmDisconnectTimeout", U}, {"net_bReportCRC", U}, {"ser_iRememberBehind", U},
  {"cli_bEmulateDesync", U}, {"cli_bDumpSync", U}, {"cli_bDumpSyncEachTick", U},
  {"ser_iExtensiveSyncCheck", P | U}, {"net_bLookupHostNames", P | U}, {"net_iCompression", P | U},
  {"net_bReportPackets", P | U}, {"net_iMaxSendRetries", P | U}, {"net_fSendRetryWait", P | U},
  {"net_bReportTraffic", P | U}, {"net_bReportICMPErrors", P | U}, {"net_bReportMiscErrors", P | U},
  {"net_bLerping", P | U}, {"ser_bClientsMayPause", P | U}, {"ser_bEnumeration", P | U},
  {"ser_bPingGameAgent", P | U}, {"ser_tmKeepAlive", P | U}, {"ser_tmPingUpdate", P | U},
  {"ser_bWaitFirstPlayer", P | U}, {"ser_iMaxAllowedBPS", P | U}, {"ser_strIPMask", P | U},
  {"ser_strNameMask", P | U}, {"ser_bInverseBanning", P | U}, {"ser_strMOTD", P | U},
  {"cli_bAutoAdjustSettings", P | U}, {"cli_tmAutoAdjustThreshold", P | U}, {"cli_bPrediction", P | U},
  {"cli_iMaxPredictionSteps", P | U}, {"cli_bPredictIfServer", P | U}, {"cli_bPredictLocalPlayers", P | U},
  {"cli_bPredictRemotePlayers", P | U}, {"cli_fPredictEntitiesRange", P | U},
  {"cli_fPredictionFilter", P | U}, {"cli_iSendBehind", P | U}, {"cli_iPredictionFlushing", P | U},
  {"cli_iBufferActions", P | U}, {"cli_iMaxBPS", P | U}, {"cli_iMinBPS", P | U},
  {"net_fLimitLatencySend", U}, {"net_fLimitLatencyRecv", U}, {"net_fLatencyVariationSend", U},
  {"net_fLatencyVariationRecv", U}, {"net_fLimitBandwidthSend", U}, {"net_fLimitBandwidthRecv", U},
  {"net_fDropPackets", U}, {"net_iGraphBuffer", P | U}, {"precache_NONE", U | C},
  {"precache_SMART", U | C}, {"precache_ALL", U | C}, {"precache_PARANOIA", U | C},
  {"gam_iPrecachePolicy", P | U}, {"phy_fCollisionCacheAhead", U}, {"phy_fCollisionCacheAround", U},
  {"inp_iKeyboardReadingMethod", P | U}, {"inp_bAllowMouseAcceleration", P | U},
  {"inp_fMouseSensitivity", P | U}, {"inp_bMousePrecision", P | U}, {"inp_fMousePrecisionFactor", P | U},
  {"inp_fMousePrecisionThreshold", P | U}, {"inp_fMousePrecisionTimeout", P | U},
  {"inp_bInvertMouse", P | U}, {"inp_bFilterMouse", P | U}, {"inp_bAllowPrescan", P | U},
  {"inp_i2ndMousePort", P | U}, {"inp_bInvert2ndMouse", P | U}, {"inp_bFilter2ndMouse", P | U},
  {"inp_f2ndMouseSensitivity", P | U}, {"inp_b2ndMousePrecision", P | U},
  {"inp_f2ndMousePrecisionFactor", P | U}, {"inp_f2ndMousePrecisionThreshold", P | U},
  {"inp_f2ndMousePrecisionTimeout", P | U}, {"inp_bMsgDebugger", P | U}, {"inp_iMButton4Up", P | U},
  {"inp_iMButton4Dn", P | U}, {"inp_iMButton5Up", P | U}, {"inp_iMButton5Dn", P | U},
  {"inp_ctJoysticksAllowed", P | U}, {"inp_bForceJoystickPolling", P | U},
  {"inp_bAutoDisableJoysticks", P | U}, {"wed_bUseGenericTextureReplacement", P | U},
  {"ga_strServer", P | U}, {"ga_strMSLegacy", P | U}, {"ga_bMSLegacy", P | U},
};

TEST_F(NetworkSettingsTest, InitDeclaresEverySymbolInOrderWithItsFlags)
{
  EXPECT_STREQ(_pNetwork->md_strGameID.str_String, "ZelkorVrem");
  std::vector<std::pair<std::string, ULONG>> aOrder = {
    {"dbg_bBreak", U}, {"gam_bPretouch", P | U}, {"dem_iRecordedNumber", U}};
  // The functions carry only the user flag; none of them is persistent or constant.
  for (const char *strFunction : {"StartDemoRecording", "StopDemoRecording", "NetworkInfo", "StockInfo",
                                  "StockDump", "RendererInfo", "ClearRenderer", "CacheShadows",
                                  "KickClient", "KickByName", "ListPlayers", "Admin", "AddIPMask",
                                  "RemIPMask", "AddNameMask", "RemNameMask"}) {
    aOrder.push_back({strFunction, U});
  }
  for (auto &v : _aVariables) {
    aOrder.push_back({v.strName, v.ulFlags});
  }
  // 144 declarations, one of them repeated
  ASSERT_EQ(aOrder.size(), 143u);
  // The sum is 3 leading variables, 16 functions and 124 table rows. A repeated declaration adds
  // no second symbol, so it is counted once.
  INDEX iLast = -1;
  for (auto &o : aOrder) {
    CShellSymbol *pss = _pShell->GetSymbol(o.first.c_str(), TRUE);
    ASSERT_NE(pss, nullptr) << o.first;
    const INDEX iSymbol = _pShell->sh_assSymbols.Index(pss);
    // Only a rising index is asked for, not a consecutive one, so symbols that the shell holds
    // before these do not disturb the check.
    EXPECT_GT(iSymbol, iLast) << o.first;
    iLast = iSymbol;
    EXPECT_EQ(pss->ss_ulFlags, o.second) << o.first;
  }
  // The last row must also be the last symbol in the shell, so a declaration appended after
  // ga_bMSLegacy fails here until the table has it.
  EXPECT_EQ(iLast, _pShell->sh_assSymbols.Count() - 1);
  // Init has to be silent, also about the declaration that is repeated.
  EXPECT_EQ(Printed(), "");
}

TEST_F(NetworkSettingsTest, AFreshStartHasTheDefaults)
{
  // These values are written out independently of the variables' initializers, so a changed
  // default has to be changed here as well. Since many of the variables are globals, the list also
  // notices a test that ran earlier in the same process and left one altered.
  struct { const char *strName; double dValue; } aNumbers[] = {
    {"net_iPort", 25600}, {"net_iExactTimer", 2}, {"cli_bPrediction", 0}, {"ser_iMaxAllowedBPS", 8000},
    {"cli_iMaxBPS", 4000}, {"cli_iMinBPS", 0}, {"net_tmDisconnectTimeout", 300}, {"ser_tmKeepAlive", 0.1},
    {"ser_iSyncCheckBuffer", 60}, {"ser_bReportSyncBad", 1}, {"ser_iKickOnSyncBad", 10},
    {"ser_iRememberBehind", 3000}, {"net_iMaxObservers", 16},
    {"gam_iPrecachePolicy", 1},
    {"precache_PARANOIA", 3}, {"inp_iMButton4Dn", 0x20040}, {"inp_iMButton5Dn", 0x10020},
    {"dem_fRealTimeFactor", 1}, {"gam_fRealTimeFactor", 1}, {"dem_fSyncRate", 0},
    {"cli_fPredictEntitiesRange", 20}, {"net_iGraphBuffer", 100}, {"ga_bMSLegacy", 1},
  };
  for (auto &c : aNumbers) {
    // GetValue gives text, so the number is parsed back and compared as a float. The expected
    // value is narrowed to FLOAT too, as 0.1 in double precision is a different number. The button
    // codes are small enough to be exact: 0x20040 is 131136.
    EXPECT_FLOAT_EQ(strtof(_pShell->GetValue(c.strName).str_String, NULL), (FLOAT)c.dValue) << c.strName;
  }
  struct { const char *strName; const char *strValue; } aStrings[] = {
    {"net_strAdminPassword", ""}, {"cmd_cmdOnTick", ""}, {"ser_strMOTD", ""},
    {"ga_strServer", "127.0.0.1"}, {"ga_strMSLegacy", "127.0.0.1"},
  };
  // String settings are read through GetString and compared exactly, so an empty default must be
  // an empty string.
  for (auto &c : aStrings) {
    EXPECT_STREQ(_pShell->GetString(c.strName).str_String, c.strValue) << c.strName;
  }
}

TEST_F(NetworkSettingsTest, ConstantsRefuseAssignment)
{
  for (const char *strName : {"precache_SMART", "net_tmLatency", "cmd_tmTick"}) {
    // The value is remembered rather than written out, so the test holds for whatever number the
    // constant has. It only needs to differ from 7, or a successful assignment would go unnoticed.
    const CTString strBefore = _pShell->GetValue(strName);
    _pShell->Execute(CTString(strName) + " = 7;");
    EXPECT_STREQ(_pShell->GetValue(strName).str_String, strBefore.str_String) << strName;
  }
  // The C++ variables are checked besides the shell's text, since the engine reads these directly.
  EXPECT_EQ(net_tmLatency, 0.0f);
  EXPECT_EQ(cmd_tmTick, 0.0f);
}

TEST_F(NetworkSettingsTest, ThePersistentScriptKeepsOnlyPersistentSettings)
{
  // The value differs from the default of 8000, so finding 6000 at the end proves that it came
  // from the script.
  ser_iMaxAllowedBPS = 6000;
  _pShell->StorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
  // Without this step the variable would still hold 6000, and the check after the restore would
  // pass even if nothing had been read.
  ser_iMaxAllowedBPS = 8000;
  CTFileName fnmFull;
  // The script is read from the path that the engine itself resolves for writing, so the test need
  // not know in which directory of the tree it lands.
  ExpandFilePath(EXPAND_WRITE, Fnm("Scripts/PersistentSymbols.ini"), fnmFull);
  const std::string strScript = ReadFile(fnmFull.str_String);
  EXPECT_NE(strScript.find("net_iCompression"), std::string::npos);
  // cmd_cmdOnTick is empty by default, so a persistent setting is stored even when it has no text.
  EXPECT_NE(strScript.find("cmd_cmdOnTick"), std::string::npos);
  // net_iPort has only the user flag and net_tmLatency is a user constant. Neither is persistent,
  // so neither name may appear anywhere in the script.
  EXPECT_EQ(strScript.find("net_iPort"), std::string::npos);
  EXPECT_EQ(strScript.find("net_tmLatency"), std::string::npos);
  _pShell->RestorePersistentSymbols(Fnm("Scripts/PersistentSymbols.ini"));
  EXPECT_EQ(ser_iMaxAllowedBPS, 6000);
  // The variable is a global that the next test's shell would see, so the default is put back.
  ser_iMaxAllowedBPS = 8000;
}

TEST_F(NetworkSettingsTest, SymbolsReachTheVariablesTheySteer)
{
  // The four numbers all differ, so two symbols bound to each other's members would show. Each is
  // exact in binary, which allows EXPECT_EQ on floats.
  _pShell->Execute("dem_fRealTimeFactor = 2; gam_fRealTimeFactor = 0.5; dem_tmTimer = 3; dem_fSyncRate = 4;");
  EXPECT_EQ(_pNetwork->nl_fDemoSpeed, 2.0f);
  EXPECT_EQ(_pNetwork->nl_fGameSpeed, 0.5f);
  EXPECT_EQ(_pNetwork->nl_tmDemoClock, 3.0f);
  EXPECT_EQ(_pNetwork->nl_fDemoSyncRate, 4.0f);
  // One symbol for receiving and one for sending are set, so a mix-up of the two directions would
  // show as well.
  _pShell->Execute("net_fLatencyVariationRecv = 0.25; net_fLimitBandwidthSend = 8000;");
  EXPECT_EQ(_pbsRecv.pbs_fLatencyVariation, 0.25f);
  EXPECT_EQ(_pbsSend.pbs_fBandwidthLimit, 8000.0f);
  // _pbsRecv and _pbsSend are globals shared with the transport. Left as they are, they would
  // delay or throttle packets in later tests of the same process.
  _pbsRecv.pbs_fLatencyVariation = 0.0f;
  _pbsSend.pbs_fBandwidthLimit = 0.0f;

  // Both flags are cleared first, so that a TRUE afterwards can only come from the script
  // functions.
  _bStartDemoRecordingNextTime = FALSE;
  _bStopDemoRecordingNextTime = FALSE;
  _pShell->Execute("StartDemoRecording();");
  // The function only files a request by raising this flag; the stop flag has to stay down.
  EXPECT_TRUE(_bStartDemoRecordingNextTime);
  EXPECT_FALSE(_bStopDemoRecordingNextTime);
  // The calls run in one script, so their output arrives in this order. StopDemoRecording prints
  // nothing, and each of the two kick functions prints its own refusal.
  _pShell->Execute("StopDemoRecording(); KickClient(3, \"x\"); KickByName(\"a\", \"b\"); RendererInfo();");
  EXPECT_TRUE(_bStopDemoRecordingNextTime);
  // this machine serves no game; the renderer holds no memory yet
  EXPECT_EQ(Printed(), "Only server can kick people!\nOnly server can kick people!\n"
                       "Renderer information:\nTemporary memory used: 0k\n");
  // A request left standing could be taken up by a later test that runs the network loop.
  _bStartDemoRecordingNextTime = FALSE;
  _bStopDemoRecordingNextTime = FALSE;
}

}  // namespace

}  // namespace networksettingstests
