// The settings the network library declares when a game starts, the input's among them: the
// input reads them, the player changes them through the shell, and they persist. Each line
// gives a setting's flags, type, name and default; the shell declares them in this order, which
// is the order of the persistent script and of symbol lists. The static ones only the shell
// reads: most are kept so that saved settings still load.

#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkCommands.h>
#include <Engine/Network/PacketBuffer.h>

#include <Engine/Base/Input.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Entities/Entity.h>

// Objects of one source file are constructed in the order of their definitions, so the list must
// stand above the declarations that name it. It is static: CNetworkLibrary::Init below hands it to
// the shell.
static CShellDeclarations _sdsNetwork;

// Debugging and demos; the commands lie in NetworkCommands.cpp, the demo clock and the speeds
// are the library's own fields.
SHELL_SETTING(_sdsNetwork, "user ", INDEX, dbg_bBreak, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, gam_bPretouch, 0);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, dem_iRecordedNumber, 0);
SHELL_LIST(_sdsNetwork, _sdsNetworkCommands);
// This field and the three below live in the library object, so _pNetwork must point to it before
// their addresses are taken. The type stands in the text, apart from the field, so the two must be
// changed together.
SHELL_FIELD(_sdsNetwork, "user FLOAT dem_tmTimer;", _pNetwork->nl_tmDemoClock);
SHELL_FIELD(_sdsNetwork, "user FLOAT dem_fSyncRate;", _pNetwork->nl_fDemoSyncRate);
SHELL_FIELD(_sdsNetwork, "user FLOAT dem_fRealTimeFactor;", _pNetwork->nl_fDemoSpeed);
SHELL_FIELD(_sdsNetwork, "user FLOAT gam_fRealTimeFactor;", _pNetwork->nl_fGameSpeed);

// The tick's and the chat's script hooks.
SHELL_SETTING(_sdsNetwork, "user const ", FLOAT, net_tmLatency, 0.0f);
// The const binds scripts only: they may read the time, while the engine writes the variable
// directly.
SHELL_SETTING(_sdsNetwork, "user const ", FLOAT, cmd_tmTick, 0.0f);
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, cmd_cmdOnTick, "");
// Sender and text reach the cmd_cmdOnChat script through these two globals, not as arguments. The
// next chat line replaces them, so a script that needs them later must keep a copy.
SHELL_SETTING(_sdsNetwork, "user ", CTString, cmd_strChatSender, "", " ");
SHELL_SETTING(_sdsNetwork, "user ", CTString, cmd_strChatMessage, "");
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, cmd_cmdOnChat, "");
SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_ctChatMessages, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ent_bReportSpawnInWall, 0);

// Synchronisation checks.
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_bReportSyncOK, 0);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_bReportSyncBad, 1);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_bReportSyncLate, 0);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_bReportSyncEarly, 0);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_bPauseOnSyncBad, 0);
// Checks come ser_tmSyncCheckFrequency apart, so with the defaults a client that fails each of
// them reaches the limit after about 10 x 1.0 = 10 seconds of game time.
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_iKickOnSyncBad, 10);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_bKickOnSyncLate, 1);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, ser_tmSyncCheckFrequency, 1.0f);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_iSyncCheckBuffer, 60);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_bLerpActions, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_bReportPredicted, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_iExactTimer, 2);
static SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_bDumpStreamBlocks, 0);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_bDumpConnectionInfo, 0);

// Connections and admission.
SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_iPort, 25600);
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, net_strLocalHost, "");
static SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, net_strLocationCode, "");
// The passwords carry no persistent flag, unlike net_strLocalHost above, so they hold for the
// running game and must be set again at the next start.
SHELL_SETTING(_sdsNetwork, "user ", CTString, net_strVIPPassword, "");
SHELL_SETTING(_sdsNetwork, "user ", CTString, net_strObserverPassword, "");
SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_iVIPReserve, 0);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_iMaxObservers, 16);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_iMaxClients, 0);
SHELL_SETTING(_sdsNetwork, "user ", CTString, net_strConnectPassword, "");
SHELL_SETTING(_sdsNetwork, "user ", CTString, net_strAdminPassword, "");
SHELL_SETTING(_sdsNetwork, "user ", FLOAT, net_tmConnectionTimeout, 30.0f);
// Has to stay below net_tmDisconnectTimeout to be of use: with the defaults a silent peer counts
// as unstable after 5 seconds and is dropped after 300, which leaves the link 295 seconds to
// recover.
SHELL_SETTING(_sdsNetwork, "user ", FLOAT, net_tmProblemsTimeout, 5.0f);
SHELL_SETTING(_sdsNetwork, "user ", FLOAT, net_tmDisconnectTimeout, 300.0f);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, net_bReportCRC, 0);
// Missed blocks are asked for by sequence (MSG_REQUESTGAMESTREAMRESEND), so this count bounds how
// far back a resend can reach; a larger one costs memory.
SHELL_SETTING(_sdsNetwork, "user ", INDEX, ser_iRememberBehind, 3000);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, cli_bEmulateDesync, 0);
SHELL_SETTING(_sdsNetwork, "user ", INDEX, cli_bDumpSync, 0);
static SHELL_SETTING(_sdsNetwork, "user ", INDEX, cli_bDumpSyncEachTick, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_iExtensiveSyncCheck, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_bLookupHostNames, 0);

// Transport.
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_iCompression, 1, " ");
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_bReportPackets, 0);
// With a net_fSendRetryWait of 0.5 seconds, ten resends give a peer that does not answer about 5
// seconds; changing either setting moves that limit.
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_iMaxSendRetries, 10);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, net_fSendRetryWait, 0.5f);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_bReportTraffic, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_bReportICMPErrors, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_bReportMiscErrors, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_bLerping, 1);

// The server.
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_bClientsMayPause, 1);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_bEnumeration, 1);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_bPingGameAgent, 1);
// Should stay well under net_tmProblemsTimeout, or a quiet link would count as unstable: with the
// defaults about 5.0 / 0.1 = 50 keep-alives fit into that time.
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, ser_tmKeepAlive, 0.1f);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, ser_tmPingUpdate, 3.0f);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_bWaitFirstPlayer, 0);
// A cap over what the clients ask for: the default cli_iMaxBPS of 4000 stays under it, while a
// client that asks for 10000 gets 8000 at most.
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_iMaxAllowedBPS, 8000);
// declared twice since saved settings scripts always were: the shell keeps one symbol
SHELL_SYMBOL(_sdsNetwork, "persistent user INDEX ser_iMaxAllowedBPS;", &ser_iMaxAllowedBPS);
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, ser_strIPMask, "");
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, ser_strNameMask, "");
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ser_bInverseBanning, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, ser_strMOTD, "");

// The client: prediction and the connection's limits.
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_bAutoAdjustSettings, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, cli_tmAutoAdjustThreshold, 2.0f);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_bPrediction, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_iMaxPredictionSteps, 10);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_bPredictIfServer, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_bPredictLocalPlayers, 1);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_bPredictRemotePlayers, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, cli_fPredictEntitiesRange, 20.0f);
// At 0.5 the error halves with each tick: 8 units off become 4, 2 and 1 within three ticks.
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, cli_fPredictionFilter, 0.5f);
// With 3, an action travels in its own message and again in the next three, so it is lost only
// when four messages in a row are. A higher value makes each action message larger.
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_iSendBehind, 3);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_iPredictionFlushing, 1);
// CSessionSocketParams takes over this setting and the two rates below, and clamps the settings
// themselves as it does so: a value out of range is replaced in the setting, and the replacement
// is what persists. Its own starting values are 2, 4000 and 1000, not the 1, 4000 and 0 given
// here, so a fresh object must not be taken to match the defaults.
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_iBufferActions, 1);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_iMaxBPS, 4000);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, cli_iMinBPS, 0);

// The simulated links of the transport: the settings are the links' own fields.
SHELL_SYMBOL(_sdsNetwork, "user FLOAT net_fLimitLatencySend;", &_pbsSend.pbs_fLatencyLimit);
// Sending and receiving are separate links, so a delay set on both counts twice in a round trip,
// once for the request and once for the reply.
SHELL_SYMBOL(_sdsNetwork, "user FLOAT net_fLimitLatencyRecv;", &_pbsRecv.pbs_fLatencyLimit);
SHELL_SYMBOL(_sdsNetwork, "user FLOAT net_fLatencyVariationSend;", &_pbsSend.pbs_fLatencyVariation);
SHELL_SYMBOL(_sdsNetwork, "user FLOAT net_fLatencyVariationRecv;", &_pbsRecv.pbs_fLatencyVariation);
SHELL_SYMBOL(_sdsNetwork, "user FLOAT net_fLimitBandwidthSend;", &_pbsSend.pbs_fBandwidthLimit);
SHELL_SYMBOL(_sdsNetwork, "user FLOAT net_fLimitBandwidthRecv;", &_pbsRecv.pbs_fBandwidthLimit);
SHELL_SETTING(_sdsNetwork, "user ", FLOAT, net_fDropPackets, 0.0f);
// CNetworkLibrary::AddNetGraphValue clamps this to 20..1000 and empties the graph when the length
// has changed: a 5 becomes 20 at the next recorded event, and the history starts anew.
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, net_iGraphBuffer, 100);

// Settings of other subsystems that have no declaration step of their own. The precaching
// policies are constants that scripts assign by name.
static SHELL_SETTING(_sdsNetwork, "user const ", INDEX, precache_NONE, PRECACHE_NONE);
static SHELL_SETTING(_sdsNetwork, "user const ", INDEX, precache_SMART, PRECACHE_SMART);
static SHELL_SETTING(_sdsNetwork, "user const ", INDEX, precache_ALL, PRECACHE_ALL);
static SHELL_SETTING(_sdsNetwork, "user const ", INDEX, precache_PARANOIA, PRECACHE_PARANOIA);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, gam_iPrecachePolicy, PRECACHE_SMART);
SHELL_SETTING(_sdsNetwork, "user ", FLOAT, phy_fCollisionCacheAhead, 5.0f);
// A factor of the mover's size: at a size of 2 units the box grows by 2 x 1.5 = 3.
SHELL_SETTING(_sdsNetwork, "user ", FLOAT, phy_fCollisionCacheAround, 1.5f);

// The input's; the static ones this platform's input never reads.
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_iKeyboardReadingMethod, 2);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bAllowMouseAcceleration, 1);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_fMouseSensitivity, 1.0f);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bMousePrecision, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_fMousePrecisionFactor, 4.0f);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_fMousePrecisionThreshold, 10.0f);
SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_fMousePrecisionTimeout, 0.25f);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bInvertMouse, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bFilterMouse, 0);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bAllowPrescan, 1);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_i2ndMousePort, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bInvert2ndMouse, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bFilter2ndMouse, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_f2ndMouseSensitivity, 1.0f);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_b2ndMousePrecision, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_f2ndMousePrecisionFactor, 4.0f);
static SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_f2ndMousePrecisionThreshold, 10.0f);
static SHELL_SETTING(_sdsNetwork, "persistent user ", FLOAT, inp_f2ndMousePrecisionTimeout, 0.25f);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bMsgDebugger, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_iMButton4Up, 0x20000);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_iMButton4Dn, 0x20040);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_iMButton5Up, 0x10000);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_iMButton5Dn, 0x10020);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_ctJoysticksAllowed, 8);
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bForceJoystickPolling, 0);
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, inp_bAutoDisableJoysticks, 0);

// Texture replacement in editors, and the master servers.
static SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, wed_bUseGenericTextureReplacement, 0);
// Both master servers default to the loopback address, so they are looked for on this machine
// until a script or the player names another.
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, ga_strServer, "127.0.0.1");
SHELL_SETTING(_sdsNetwork, "persistent user ", CTString, ga_strMSLegacy, "127.0.0.1");
SHELL_SETTING(_sdsNetwork, "persistent user ", INDEX, ga_bMSLegacy, 1);

// Sets up the dispatcher, then makes the settings known to the shell. The variables hold their
// defaults from load time on, so the dispatcher can already read them; but the shell does not know
// their names before DeclareSymbols, so a saved or typed value can only take effect after this
// call. _pShell must exist by then.
void CNetworkLibrary::Init(const CTString &strGameID)
{
  CMessageDispatcher::Init(strGameID);
  _pShell->DeclareSymbols(_sdsNetwork);
}
