#include <Engine/Network/PlayerSource.h>
#include <Engine/Network/CommunicationInterface.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/NetworkMessage.h>
#include <Engine/Network/NetworkSettings.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Math/Functions.h>
#include <Engine/Physics/Movable.h>

#include <cmath>

// Each pass of the registration wait sleeps this long.
static const INDEX ctWaitStepMilliseconds = 50;

// The reason of an order to disconnect. The server sends it as a message (a string after the
// type byte) or, from its checks, as a stream (INDEX 3, then the reason as a CTString); read as
// a message, the stream form would give an empty reason.
static CTString DisconnectReason(CNetworkMessage &nm)
{
  const UBYTE *pub = nm.nm_pBuffer;
  const SLONG slUsed = nm.nm_slUsed;
  CTString strReason;
  if (slUsed >= 8 && pub[1] == 0 && pub[2] == 0 && pub[3] == 0) {
    try {
      CTMemoryStream strm((void *)(pub + 4), slUsed - 4, CTStream::OPENMODE_READ);
      strm >> strReason;
      return strReason;
    } catch (char *) {
      strReason = "";
    }
  }
  nm >> strReason;
  return strReason;
}

CPlayerSource::CPlayerSource(void)
{
  ps_iPlayer = -2;
  ps_bActive = FALSE;
  ps_paAction.Clear();
  for (INDEX i = 0; i < 3; i++) {
    ps_apaLastSent[i].Clear();
  }
}

void CPlayerSource::Start_t(const CPlayerCharacter &pcCharacter)
{
  ps_iPlayer = -1;
  ps_pcCharacter = pcCharacter;
  ps_paAction.Clear();
  for (INDEX i = 0; i < 3; i++) {
    ps_apaLastSent[i].Clear();
  }

  CNetworkMessage nmRequest(MSG_REQ_CONNECTPLAYER);
  nmRequest << ps_pcCharacter;
  _pNetwork->SendToServerReliable(nmRequest);

  // the limit is read at every pass: the console may change it while we wait
  for (INDEX ctWaited = 0; ctWaited < net_tmConnectionTimeout * 1000.0f; ctWaited += ctWaitStepMilliseconds) {
    // a serving machine's own server must handle the request
    if (_pNetwork->nl_bServing) {
      _pNetwork->TimerLoop();
    }
    if (!_cmiComm.Client_Update()) {
      break;
    }
    CNetworkMessage nmReply;
    if (_pNetwork->ReceiveFromServerReliable(nmReply)) {
      const INDEX iType = nmReply.nm_pBuffer[0] & 0x3F;
      if (iType == MSG_REP_CONNECTPLAYER) {
        INDEX iPlayer = -1;
        nmReply >> iPlayer;
        // the slot indexes the 16 player targets
        if (iPlayer < 0 || iPlayer >= 16) {
          ThrowF_t(TRANS("Invalid message while waiting for player registration"));
        }
        ps_iPlayer = iPlayer;
        ps_bActive = TRUE;
        return;
      } else if (iType == MSG_INF_DISCONNECTED) {
        CNetworkMessage nmLeaving(MSG_INF_CLIENTLEAVES);
        _pNetwork->SendToServerReliable(nmLeaving);
        const CTString strReason = DisconnectReason(nmReply);
        _pNetwork->nl_psesState->sst_strDisconnected = strReason;
        ThrowF_t(TRANS("Cannot add player because: %s\n"), (const char *)RemoteText(strReason));
      } else {
        ThrowF_t(TRANS("Invalid message while waiting for player registration"));
      }
    }
    _pTimer->Sleep(ctWaitStepMilliseconds);
  }

  CNetworkMessage nmLeaving(MSG_INF_CLIENTLEAVES);
  _pNetwork->SendToServerReliable(nmLeaving);
  ThrowF_t(TRANS("Timeout while waiting for player registration"));
}

void CPlayerSource::Stop(void)
{
  ps_bActive = FALSE;
  ps_iPlayer = -2;
}

void CPlayerSource::ChangeCharacter(const CPlayerCharacter &pcNew)
{
  // a character of another GUID is another player
  if (!(pcNew == ps_pcCharacter)) {
    CPrintF(TranslateConst("Cannot update character - different GUID\n", 0));
    return;
  }
  CNetworkMessage nmChange(MSG_REQ_NEWCHARACTER);
  nmChange << ps_iPlayer;
  nmChange << pcNew;
  _pNetwork->SendToServerReliable(nmChange);
  ps_pcCharacter = pcNew;
}

void CPlayerSource::SetAction(const CPlayerAction &paAction)
{
  CTSingleLock slSource(&ps_csLock, TRUE);
  ps_paAction = paAction;
  // milliseconds of the high-precision timer: the server hands the stamp back, and the target
  // measures the latency against the same clock
  const SQUAD llCounter = _pTimer->GetHighPrecisionTimer().tv_llValue;
  ps_paAction.pa_llTimeStamp = llCounter / (_pTimer->tm_llCounterFrequency / 1000);
}

ULONG CPlayerSource::GetChatMask(void)
{
  return 1UL << ps_iPlayer;
}

void CPlayerSource::WriteActionPacket(CNetworkMessage &nm)
{
  CTSingleLock slSource(&ps_csLock, TRUE);
  CEntity *pen = ps_bActive ? _pNetwork->GetLocalPlayerEntity(this) : NULL;
  if (pen == NULL) {
    // nothing follows the bit that says so
    UBYTE ubPresent = 0;
    nm.WriteBits(&ubPresent, 1);
    return;
  }

  ps_paAction.Normalize();
  UBYTE ubPresent = 1;
  nm.WriteBits(&ubPresent, 1);
  nm.WriteBits(&ps_iPlayer, 4);
  const INDEX iPing = INDEX(ceilf(((CPlayerEntity *)pen)->en_tmPing * 1000.0f)) & 0x3FF;
  nm.WriteBits(&iPing, 10);
  nm << ps_paAction;

  cli_iSendBehind = Clamp(cli_iSendBehind, INDEX(0), INDEX(3));
  INDEX ctResends = cli_iSendBehind;
  // the server's own player loses no messages
  if (_pNetwork->nl_bServing && !cli_bPredictIfServer) {
    ctResends = 0;
  }
  nm.WriteBits(&ctResends, 2);
  for (INDEX i = 0; i < ctResends; i++) {
    nm << ps_apaLastSent[i];
  }
  ps_apaLastSent[2] = ps_apaLastSent[1];
  ps_apaLastSent[1] = ps_apaLastSent[0];
  ps_apaLastSent[0] = ps_paAction;

  // paused, the action goes to the server but no tick will answer it
  if (!_pNetwork->IsPaused() && !_pNetwork->GetLocalPause() && ps_iPlayer >= 0) {
    _pNetwork->nl_psesState->sst_aptTargets[ps_iPlayer].PrebufferActionPacket(ps_paAction);
  }
}
