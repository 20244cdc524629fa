// The settings the network library declares when a game starts, the input's among them: the
// input reads them, the player changes them through the shell, and they persist.

#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>

#include <Engine/Base/Input.h>
#include <Engine/Base/Shell.h>
#include <Engine/Network/PacketBuffer.h>

CTString net_strGameID;
INDEX wed_bUseGenericTextureReplacement = 0;
INDEX net_iPort = 25600;
INDEX net_bReportPackets = 0;
INDEX net_iMaxSendRetries = 10;

// Message packing and the client's connection limits.
INDEX net_iCompression = 1;
INDEX cli_iBufferActions = 1;
INDEX cli_iMaxBPS = 4000;
INDEX cli_iMinBPS = 0;
INDEX gam_iPrecachePolicy = 0;

// Movement: the box a mover's move may sweep, the fading of predicted positions' errors, and a
// break into the debugger at the next pre-move.
FLOAT phy_fCollisionCacheAround = 1.5f;
FLOAT phy_fCollisionCacheAhead = 5.0f;
FLOAT cli_fPredictionFilter = 0.5f;
INDEX cli_bPredictLocalPlayers = 1;
INDEX cli_bPredictRemotePlayers = 0;
FLOAT cli_fPredictEntitiesRange = 20.0f;
INDEX cli_bReportPredicted = 0;
INDEX dbg_bBreak = 0;
BOOL _bPredictionActive = FALSE;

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
static INDEX inp_iMButton4Up = 0;
static INDEX inp_iMButton4Dn = 0;
static INDEX inp_iMButton5Up = 0;
static INDEX inp_iMButton5Dn = 0;
static INDEX inp_bAutoDisableJoysticks = 0;

void CNetworkLibrary::Init(const CTString &strGameID)
{
  net_strGameID = strGameID;

  _pShell->DeclareSymbol("user INDEX net_bReportCRC;", &net_bReportCRC);
  _pShell->DeclareSymbol("user INDEX net_iPort;", &net_iPort);
  _pShell->DeclareSymbol("persistent user INDEX net_bReportPackets;", &net_bReportPackets);
  _pShell->DeclareSymbol("persistent user INDEX net_iMaxSendRetries;", &net_iMaxSendRetries);
  _pShell->DeclareSymbol("persistent user FLOAT net_fSendRetryWait;", &net_fSendRetryWait);
  // the simulated links of the transport: the settings are the links' own fields
  _pShell->DeclareSymbol("user FLOAT net_fLimitLatencySend;", &_pbsSend.pbs_fLatencyLimit);
  _pShell->DeclareSymbol("user FLOAT net_fLimitLatencyRecv;", &_pbsRecv.pbs_fLatencyLimit);
  _pShell->DeclareSymbol("user FLOAT net_fLatencyVariationSend;", &_pbsSend.pbs_fLatencyVariation);
  _pShell->DeclareSymbol("user FLOAT net_fLatencyVariationRecv;", &_pbsRecv.pbs_fLatencyVariation);
  _pShell->DeclareSymbol("user FLOAT net_fLimitBandwidthSend;", &_pbsSend.pbs_fBandwidthLimit);
  _pShell->DeclareSymbol("user FLOAT net_fLimitBandwidthRecv;", &_pbsRecv.pbs_fBandwidthLimit);
  _pShell->DeclareSymbol("persistent user INDEX wed_bUseGenericTextureReplacement;", &wed_bUseGenericTextureReplacement);
  _pShell->DeclareSymbol("persistent user INDEX gam_iPrecachePolicy;", &gam_iPrecachePolicy);
  _pShell->DeclareSymbol("user FLOAT phy_fCollisionCacheAround;", &phy_fCollisionCacheAround);
  _pShell->DeclareSymbol("user FLOAT phy_fCollisionCacheAhead;", &phy_fCollisionCacheAhead);
  _pShell->DeclareSymbol("persistent user FLOAT cli_fPredictionFilter;", &cli_fPredictionFilter);
  _pShell->DeclareSymbol("persistent user INDEX cli_bPredictLocalPlayers;", &cli_bPredictLocalPlayers);
  _pShell->DeclareSymbol("persistent user INDEX cli_bPredictRemotePlayers;", &cli_bPredictRemotePlayers);
  _pShell->DeclareSymbol("persistent user FLOAT cli_fPredictEntitiesRange;", &cli_fPredictEntitiesRange);
  _pShell->DeclareSymbol("user INDEX cli_bReportPredicted;", &cli_bReportPredicted);
  _pShell->DeclareSymbol("user INDEX dbg_bBreak;", &dbg_bBreak);

  _pShell->DeclareSymbol("persistent user INDEX net_iCompression ;", &net_iCompression);
  _pShell->DeclareSymbol("persistent user INDEX cli_iBufferActions;", &cli_iBufferActions);
  _pShell->DeclareSymbol("persistent user INDEX cli_iMaxBPS;", &cli_iMaxBPS);
  _pShell->DeclareSymbol("persistent user INDEX cli_iMinBPS;", &cli_iMinBPS);

  _pShell->DeclareSymbol("persistent user INDEX inp_bAllowPrescan;", &inp_bAllowPrescan);
  _pShell->DeclareSymbol("persistent user FLOAT inp_fMouseSensitivity;", &inp_fMouseSensitivity);
  _pShell->DeclareSymbol("persistent user INDEX inp_bAllowMouseAcceleration;", &inp_bAllowMouseAcceleration);
  _pShell->DeclareSymbol("persistent user INDEX inp_bMousePrecision;", &inp_bMousePrecision);
  _pShell->DeclareSymbol("persistent user FLOAT inp_fMousePrecisionThreshold;", &inp_fMousePrecisionThreshold);
  _pShell->DeclareSymbol("persistent user FLOAT inp_fMousePrecisionTimeout;", &inp_fMousePrecisionTimeout);
  _pShell->DeclareSymbol("persistent user FLOAT inp_fMousePrecisionFactor;", &inp_fMousePrecisionFactor);
  _pShell->DeclareSymbol("persistent user INDEX inp_bFilterMouse;", &inp_bFilterMouse);
  _pShell->DeclareSymbol("persistent user INDEX inp_bInvertMouse;", &inp_bInvertMouse);
  _pShell->DeclareSymbol("persistent user INDEX inp_bForceJoystickPolling;", &inp_bForceJoystickPolling);
  _pShell->DeclareSymbol("persistent user INDEX inp_ctJoysticksAllowed;", &inp_ctJoysticksAllowed);

  _pShell->DeclareSymbol("persistent user INDEX inp_iKeyboardReadingMethod;", &inp_iKeyboardReadingMethod);
  _pShell->DeclareSymbol("persistent user INDEX inp_i2ndMousePort;", &inp_i2ndMousePort);
  _pShell->DeclareSymbol("persistent user INDEX inp_bInvert2ndMouse;", &inp_bInvert2ndMouse);
  _pShell->DeclareSymbol("persistent user INDEX inp_bFilter2ndMouse;", &inp_bFilter2ndMouse);
  _pShell->DeclareSymbol("persistent user FLOAT inp_f2ndMouseSensitivity;", &inp_f2ndMouseSensitivity);
  _pShell->DeclareSymbol("persistent user INDEX inp_b2ndMousePrecision;", &inp_b2ndMousePrecision);
  _pShell->DeclareSymbol("persistent user FLOAT inp_f2ndMousePrecisionFactor;", &inp_f2ndMousePrecisionFactor);
  _pShell->DeclareSymbol("persistent user FLOAT inp_f2ndMousePrecisionThreshold;", &inp_f2ndMousePrecisionThreshold);
  _pShell->DeclareSymbol("persistent user FLOAT inp_f2ndMousePrecisionTimeout;", &inp_f2ndMousePrecisionTimeout);
  _pShell->DeclareSymbol("persistent user INDEX inp_bMsgDebugger;", &inp_bMsgDebugger);
  _pShell->DeclareSymbol("persistent user INDEX inp_iMButton4Up;", &inp_iMButton4Up);
  _pShell->DeclareSymbol("persistent user INDEX inp_iMButton4Dn;", &inp_iMButton4Dn);
  _pShell->DeclareSymbol("persistent user INDEX inp_iMButton5Up;", &inp_iMButton5Up);
  _pShell->DeclareSymbol("persistent user INDEX inp_iMButton5Dn;", &inp_iMButton5Dn);
  _pShell->DeclareSymbol("persistent user INDEX inp_bAutoDisableJoysticks;", &inp_bAutoDisableJoysticks);
}
