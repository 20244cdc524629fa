// The settings the network library declares when a game starts, the input's among them: the
// input reads them, the player changes them through the shell, and they persist.

#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/PacketBuffer.h>

#include <Engine/Base/Input.h>
#include <Engine/Base/Shell.h>
#include <Engine/Rendering/Renderer.h>

INDEX dbg_bBreak = 0;
INDEX gam_bPretouch = 0;
INDEX dem_iRecordedNumber = 0;

FLOAT net_tmLatency = 0.0f;
FLOAT cmd_tmTick = 0.0f;
CTString cmd_cmdOnTick = "";
CTString cmd_strChatSender = "";
CTString cmd_strChatMessage = "";
CTString cmd_cmdOnChat = "";
INDEX net_ctChatMessages = 0;

INDEX ser_bReportSyncOK = 0;
INDEX ser_bReportSyncBad = 1;
INDEX ser_bReportSyncLate = 0;
INDEX ser_bReportSyncEarly = 0;
INDEX ser_bPauseOnSyncBad = 0;
INDEX ser_iKickOnSyncBad = 10;
INDEX ser_bKickOnSyncLate = 1;
FLOAT ser_tmSyncCheckFrequency = 1.0f;
INDEX ser_iSyncCheckBuffer = 60;
INDEX cli_bLerpActions = 0;
INDEX cli_bReportPredicted = 0;
INDEX net_iExactTimer = 2;
INDEX net_bDumpStreamBlocks = 0;
INDEX net_bDumpConnectionInfo = 0;

INDEX net_iPort = 25600;
CTString net_strLocalHost = "";
CTString net_strLocationCode = "";
CTString net_strVIPPassword = "";
CTString net_strObserverPassword = "";
INDEX net_iVIPReserve = 0;
INDEX net_iMaxObservers = 16;
INDEX net_iMaxClients = 0;
CTString net_strConnectPassword = "";
CTString net_strAdminPassword = "";
FLOAT net_tmConnectionTimeout = 30.0f;
FLOAT net_tmProblemsTimeout = 5.0f;
FLOAT net_tmDisconnectTimeout = 300.0f;
INDEX net_bReportCRC = 0;
INDEX ser_iRememberBehind = 3000;
INDEX cli_bEmulateDesync = 0;
INDEX cli_bDumpSync = 0;
INDEX cli_bDumpSyncEachTick = 0;
INDEX ser_iExtensiveSyncCheck = 0;
INDEX net_bLookupHostNames = 0;

INDEX net_iCompression = 1;
INDEX net_bReportPackets = 0;
INDEX net_iMaxSendRetries = 10;
FLOAT net_fSendRetryWait = 0.5f;
INDEX net_bReportTraffic = 0;
INDEX net_bReportICMPErrors = 0;
INDEX net_bReportMiscErrors = 0;
INDEX net_bLerping = 1;

INDEX ser_bClientsMayPause = 1;
INDEX ser_iMaxObserversPerAddress = 1;
INDEX ser_bEnumeration = 1;
INDEX ser_bPingGameAgent = 1;
FLOAT ser_tmKeepAlive = 0.1f;
FLOAT ser_tmPingUpdate = 3.0f;
INDEX ser_bWaitFirstPlayer = 0;
INDEX ser_iMaxAllowedBPS = 8000;
CTString ser_strIPMask = "";
CTString ser_strNameMask = "";
INDEX ser_bInverseBanning = 0;
CTString ser_strMOTD = "";

INDEX cli_bAutoAdjustSettings = 0;
FLOAT cli_tmAutoAdjustThreshold = 2.0f;
INDEX cli_bPrediction = 0;
INDEX cli_iMaxPredictionSteps = 10;
INDEX cli_bPredictIfServer = 0;
INDEX cli_bPredictLocalPlayers = 1;
INDEX cli_bPredictRemotePlayers = 0;
FLOAT cli_fPredictEntitiesRange = 20.0f;
FLOAT cli_fPredictionFilter = 0.5f;
INDEX cli_iSendBehind = 3;
INDEX cli_iPredictionFlushing = 1;
INDEX cli_iBufferActions = 1;
INDEX cli_iMaxBPS = 4000;
INDEX cli_iMinBPS = 0;
FLOAT net_fDropPackets = 0.0f;
INDEX net_iGraphBuffer = 100;

// The precaching policies are constants that scripts assign by name.
static INDEX precache_NONE = PRECACHE_NONE;
static INDEX precache_SMART = PRECACHE_SMART;
static INDEX precache_ALL = PRECACHE_ALL;
static INDEX precache_PARANOIA = PRECACHE_PARANOIA;
INDEX gam_iPrecachePolicy = PRECACHE_SMART;

FLOAT phy_fCollisionCacheAhead = 5.0f;
FLOAT phy_fCollisionCacheAround = 1.5f;
INDEX wed_bUseGenericTextureReplacement = 0;

// Input settings this platform's input never reads; declared so that saved settings still load.
static INDEX inp_iKeyboardReadingMethod = 2;
static INDEX inp_i2ndMousePort = 0;
static INDEX inp_bInvert2ndMouse = 0;
static INDEX inp_bFilter2ndMouse = 0;
static FLOAT inp_f2ndMouseSensitivity = 1.0f;
static INDEX inp_b2ndMousePrecision = 0;
static FLOAT inp_f2ndMousePrecisionFactor = 4.0f;
static FLOAT inp_f2ndMousePrecisionThreshold = 10.0f;
static FLOAT inp_f2ndMousePrecisionTimeout = 0.25f;
static INDEX inp_bMsgDebugger = 0;
static INDEX inp_iMButton4Up = 0x20000;
static INDEX inp_iMButton4Dn = 0x20040;
static INDEX inp_iMButton5Up = 0x10000;
static INDEX inp_iMButton5Dn = 0x10020;
static INDEX inp_bAutoDisableJoysticks = 0;

// The requests the next MainLoop acts on.
BOOL _bStartDemoRecordingNextTime = FALSE;
BOOL _bStopDemoRecordingNextTime = FALSE;

static void StartDemoRecording(void)
{
  _bStartDemoRecordingNextTime = TRUE;
}

static void StopDemoRecording(void)
{
  _bStopDemoRecordingNextTime = TRUE;
}

void CNetworkLibrary::Init(const CTString &strGameID)
{
  CMessageDispatcher::Init(strGameID);

  // The order of the declarations is the order of the persistent script and of symbol lists.
  const struct {
    const char *strDeclaration;
    void *pvValue;
  } asdSettings[] = {
    {"user INDEX dbg_bBreak;", &dbg_bBreak},
    {"persistent user INDEX gam_bPretouch;", &gam_bPretouch},
    {"user INDEX dem_iRecordedNumber;", &dem_iRecordedNumber},
    {"user void StartDemoRecording(void);", (void *)&StartDemoRecording},
    {"user void StopDemoRecording(void);", (void *)&StopDemoRecording},
    {"user void NetworkInfo(void);", (void *)&NetworkInfo},
    {"user void StockInfo(void);", (void *)&StockInfo},
    {"user void StockDump(void);", (void *)&StockDump},
    {"user void RendererInfo(void);", (void *)&RendererInfo},
    {"user void ClearRenderer(void);", (void *)&ClearRenderer},
    {"user void CacheShadows(void);", (void *)&CacheShadows},
    {"user void KickClient(INDEX, CTString);", (void *)&KickClient},
    {"user void KickByName(CTString, CTString);", (void *)&KickByName},
    {"user void ListPlayers(void);", (void *)&ListPlayers},
    {"user void Admin(CTString);", (void *)&Admin},
    {"user void AddIPMask(CTString);", (void *)&AddIPMask},
    {"user void RemIPMask(CTString);", (void *)&RemIPMask},
    {"user void AddNameMask(CTString);", (void *)&AddNameMask},
    {"user void RemNameMask(CTString);", (void *)&RemNameMask},
    {"user FLOAT dem_tmTimer;", &nl_tmDemoClock},
    {"user FLOAT dem_fSyncRate;", &nl_fDemoSyncRate},
    {"user FLOAT dem_fRealTimeFactor;", &nl_fDemoSpeed},
    {"user FLOAT gam_fRealTimeFactor;", &nl_fGameSpeed},
    {"user const FLOAT net_tmLatency;", &net_tmLatency},
    {"user const FLOAT cmd_tmTick;", &cmd_tmTick},
    {"persistent user CTString cmd_cmdOnTick;", &cmd_cmdOnTick},
    {"user CTString cmd_strChatSender ;", &cmd_strChatSender},
    {"user CTString cmd_strChatMessage;", &cmd_strChatMessage},
    {"persistent user CTString cmd_cmdOnChat;", &cmd_cmdOnChat},
    {"user INDEX net_ctChatMessages;", &net_ctChatMessages},
    {"persistent user INDEX ent_bReportSpawnInWall;", &ent_bReportSpawnInWall},
    {"user INDEX ser_bReportSyncOK;", &ser_bReportSyncOK},
    {"user INDEX ser_bReportSyncBad;", &ser_bReportSyncBad},
    {"user INDEX ser_bReportSyncLate;", &ser_bReportSyncLate},
    {"user INDEX ser_bReportSyncEarly;", &ser_bReportSyncEarly},
    {"user INDEX ser_bPauseOnSyncBad;", &ser_bPauseOnSyncBad},
    {"user INDEX ser_iKickOnSyncBad;", &ser_iKickOnSyncBad},
    {"user INDEX ser_bKickOnSyncLate;", &ser_bKickOnSyncLate},
    {"persistent user FLOAT ser_tmSyncCheckFrequency;", &ser_tmSyncCheckFrequency},
    {"persistent user INDEX ser_iSyncCheckBuffer;", &ser_iSyncCheckBuffer},
    {"persistent user INDEX cli_bLerpActions;", &cli_bLerpActions},
    {"persistent user INDEX cli_bReportPredicted;", &cli_bReportPredicted},
    {"persistent user INDEX net_iExactTimer;", &net_iExactTimer},
    {"user INDEX net_bDumpStreamBlocks;", &net_bDumpStreamBlocks},
    {"user INDEX net_bDumpConnectionInfo;", &net_bDumpConnectionInfo},
    {"user INDEX net_iPort;", &net_iPort},
    {"persistent user CTString net_strLocalHost;", &net_strLocalHost},
    {"persistent user CTString net_strLocationCode;", &net_strLocationCode},
    {"user CTString net_strVIPPassword;", &net_strVIPPassword},
    {"user CTString net_strObserverPassword;", &net_strObserverPassword},
    {"user INDEX net_iVIPReserve;", &net_iVIPReserve},
    {"user INDEX net_iMaxObservers;", &net_iMaxObservers},
    {"user INDEX net_iMaxClients;", &net_iMaxClients},
    {"user CTString net_strConnectPassword;", &net_strConnectPassword},
    {"user CTString net_strAdminPassword;", &net_strAdminPassword},
    {"user FLOAT net_tmConnectionTimeout;", &net_tmConnectionTimeout},
    {"user FLOAT net_tmProblemsTimeout;", &net_tmProblemsTimeout},
    {"user FLOAT net_tmDisconnectTimeout;", &net_tmDisconnectTimeout},
    {"user INDEX net_bReportCRC;", &net_bReportCRC},
    {"user INDEX ser_iRememberBehind;", &ser_iRememberBehind},
    {"user INDEX cli_bEmulateDesync;", &cli_bEmulateDesync},
    {"user INDEX cli_bDumpSync;", &cli_bDumpSync},
    {"user INDEX cli_bDumpSyncEachTick;", &cli_bDumpSyncEachTick},
    {"persistent user INDEX ser_iExtensiveSyncCheck;", &ser_iExtensiveSyncCheck},
    {"persistent user INDEX net_bLookupHostNames;", &net_bLookupHostNames},
    {"persistent user INDEX net_iCompression ;", &net_iCompression},
    {"persistent user INDEX net_bReportPackets;", &net_bReportPackets},
    {"persistent user INDEX net_iMaxSendRetries;", &net_iMaxSendRetries},
    {"persistent user FLOAT net_fSendRetryWait;", &net_fSendRetryWait},
    {"persistent user INDEX net_bReportTraffic;", &net_bReportTraffic},
    {"persistent user INDEX net_bReportICMPErrors;", &net_bReportICMPErrors},
    {"persistent user INDEX net_bReportMiscErrors;", &net_bReportMiscErrors},
    {"persistent user INDEX net_bLerping;", &net_bLerping},
    {"persistent user INDEX ser_bClientsMayPause;", &ser_bClientsMayPause},
    {"persistent user INDEX ser_iMaxObserversPerAddress;", &ser_iMaxObserversPerAddress},
    {"persistent user INDEX ser_bEnumeration;", &ser_bEnumeration},
    {"persistent user INDEX ser_bPingGameAgent;", &ser_bPingGameAgent},
    {"persistent user FLOAT ser_tmKeepAlive;", &ser_tmKeepAlive},
    {"persistent user FLOAT ser_tmPingUpdate;", &ser_tmPingUpdate},
    {"persistent user INDEX ser_bWaitFirstPlayer;", &ser_bWaitFirstPlayer},
    {"persistent user INDEX ser_iMaxAllowedBPS;", &ser_iMaxAllowedBPS},
    // declared twice since saved settings scripts always were: the shell keeps one symbol
    {"persistent user INDEX ser_iMaxAllowedBPS;", &ser_iMaxAllowedBPS},
    {"persistent user CTString ser_strIPMask;", &ser_strIPMask},
    {"persistent user CTString ser_strNameMask;", &ser_strNameMask},
    {"persistent user INDEX ser_bInverseBanning;", &ser_bInverseBanning},
    {"persistent user CTString ser_strMOTD;", &ser_strMOTD},
    {"persistent user INDEX cli_bAutoAdjustSettings;", &cli_bAutoAdjustSettings},
    {"persistent user FLOAT cli_tmAutoAdjustThreshold;", &cli_tmAutoAdjustThreshold},
    {"persistent user INDEX cli_bPrediction;", &cli_bPrediction},
    {"persistent user INDEX cli_iMaxPredictionSteps;", &cli_iMaxPredictionSteps},
    {"persistent user INDEX cli_bPredictIfServer;", &cli_bPredictIfServer},
    {"persistent user INDEX cli_bPredictLocalPlayers;", &cli_bPredictLocalPlayers},
    {"persistent user INDEX cli_bPredictRemotePlayers;", &cli_bPredictRemotePlayers},
    {"persistent user FLOAT cli_fPredictEntitiesRange;", &cli_fPredictEntitiesRange},
    {"persistent user FLOAT cli_fPredictionFilter;", &cli_fPredictionFilter},
    {"persistent user INDEX cli_iSendBehind;", &cli_iSendBehind},
    {"persistent user INDEX cli_iPredictionFlushing;", &cli_iPredictionFlushing},
    {"persistent user INDEX cli_iBufferActions;", &cli_iBufferActions},
    {"persistent user INDEX cli_iMaxBPS;", &cli_iMaxBPS},
    {"persistent user INDEX cli_iMinBPS;", &cli_iMinBPS},
    // the simulated links of the transport: the settings are the links' own fields
    {"user FLOAT net_fLimitLatencySend;", &_pbsSend.pbs_fLatencyLimit},
    {"user FLOAT net_fLimitLatencyRecv;", &_pbsRecv.pbs_fLatencyLimit},
    {"user FLOAT net_fLatencyVariationSend;", &_pbsSend.pbs_fLatencyVariation},
    {"user FLOAT net_fLatencyVariationRecv;", &_pbsRecv.pbs_fLatencyVariation},
    {"user FLOAT net_fLimitBandwidthSend;", &_pbsSend.pbs_fBandwidthLimit},
    {"user FLOAT net_fLimitBandwidthRecv;", &_pbsRecv.pbs_fBandwidthLimit},
    {"user FLOAT net_fDropPackets;", &net_fDropPackets},
    {"persistent user INDEX net_iGraphBuffer;", &net_iGraphBuffer},
    {"user const INDEX precache_NONE;", &precache_NONE},
    {"user const INDEX precache_SMART;", &precache_SMART},
    {"user const INDEX precache_ALL;", &precache_ALL},
    {"user const INDEX precache_PARANOIA;", &precache_PARANOIA},
    {"persistent user INDEX gam_iPrecachePolicy;", &gam_iPrecachePolicy},
    {"user FLOAT phy_fCollisionCacheAhead;", &phy_fCollisionCacheAhead},
    {"user FLOAT phy_fCollisionCacheAround;", &phy_fCollisionCacheAround},
    {"persistent user INDEX inp_iKeyboardReadingMethod;", &inp_iKeyboardReadingMethod},
    {"persistent user INDEX inp_bAllowMouseAcceleration;", &inp_bAllowMouseAcceleration},
    {"persistent user FLOAT inp_fMouseSensitivity;", &inp_fMouseSensitivity},
    {"persistent user INDEX inp_bMousePrecision;", &inp_bMousePrecision},
    {"persistent user FLOAT inp_fMousePrecisionFactor;", &inp_fMousePrecisionFactor},
    {"persistent user FLOAT inp_fMousePrecisionThreshold;", &inp_fMousePrecisionThreshold},
    {"persistent user FLOAT inp_fMousePrecisionTimeout;", &inp_fMousePrecisionTimeout},
    {"persistent user INDEX inp_bInvertMouse;", &inp_bInvertMouse},
    {"persistent user INDEX inp_bFilterMouse;", &inp_bFilterMouse},
    {"persistent user INDEX inp_bAllowPrescan;", &inp_bAllowPrescan},
    {"persistent user INDEX inp_i2ndMousePort;", &inp_i2ndMousePort},
    {"persistent user INDEX inp_bInvert2ndMouse;", &inp_bInvert2ndMouse},
    {"persistent user INDEX inp_bFilter2ndMouse;", &inp_bFilter2ndMouse},
    {"persistent user FLOAT inp_f2ndMouseSensitivity;", &inp_f2ndMouseSensitivity},
    {"persistent user INDEX inp_b2ndMousePrecision;", &inp_b2ndMousePrecision},
    {"persistent user FLOAT inp_f2ndMousePrecisionFactor;", &inp_f2ndMousePrecisionFactor},
    {"persistent user FLOAT inp_f2ndMousePrecisionThreshold;", &inp_f2ndMousePrecisionThreshold},
    {"persistent user FLOAT inp_f2ndMousePrecisionTimeout;", &inp_f2ndMousePrecisionTimeout},
    {"persistent user INDEX inp_bMsgDebugger;", &inp_bMsgDebugger},
    {"persistent user INDEX inp_iMButton4Up;", &inp_iMButton4Up},
    {"persistent user INDEX inp_iMButton4Dn;", &inp_iMButton4Dn},
    {"persistent user INDEX inp_iMButton5Up;", &inp_iMButton5Up},
    {"persistent user INDEX inp_iMButton5Dn;", &inp_iMButton5Dn},
    {"persistent user INDEX inp_ctJoysticksAllowed;", &inp_ctJoysticksAllowed},
    {"persistent user INDEX inp_bForceJoystickPolling;", &inp_bForceJoystickPolling},
    {"persistent user INDEX inp_bAutoDisableJoysticks;", &inp_bAutoDisableJoysticks},
    {"persistent user INDEX wed_bUseGenericTextureReplacement;", &wed_bUseGenericTextureReplacement},
    {"persistent user CTString ga_strServer;", &ga_strServer},
    {"persistent user CTString ga_strMSLegacy;", &ga_strMSLegacy},
    {"persistent user INDEX ga_bMSLegacy;", &ga_bMSLegacy},
  };
  static_assert(sizeof(asdSettings) / sizeof(asdSettings[0]) == 145, "the network library's declarations");
  for (const auto &sd : asdSettings) {
    _pShell->DeclareSymbol(sd.strDeclaration, sd.pvValue);
  }
}
