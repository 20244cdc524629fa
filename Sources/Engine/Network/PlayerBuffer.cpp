#include <Engine/Network/PlayerBuffer.h>
#include <Engine/Network/NetworkMessage.h>

#include <cmath>

CPlayerBuffer::CPlayerBuffer(void)
{
  pbf_bActive = FALSE;
  pbf_iPlayer = -1;
  pbf_iClient = -1;
  pbf_iPing = 0;
  pbf_paLastAction.Clear();
}

void CPlayerBuffer::Activate(INDEX iClient)
{
  pbf_bActive = TRUE;
  pbf_iClient = iClient;
  pbf_abActions.Clear();
  pbf_paLastAction.Clear();
}

void CPlayerBuffer::Deactivate(void)
{
  pbf_bActive = FALSE;
  pbf_iClient = -1;
}

// An action's numbers come from the client as raw bits: one that is no finite number would put
// the player nowhere on every machine, and is taken as no movement.
static void OnlyFiniteNumbers(CPlayerAction &pa)
{
  FLOAT *apf[9] = {&pa.pa_vTranslation(1), &pa.pa_vTranslation(2), &pa.pa_vTranslation(3),
                   &pa.pa_aRotation(1), &pa.pa_aRotation(2), &pa.pa_aRotation(3),
                   &pa.pa_aViewRotation(1), &pa.pa_aViewRotation(2), &pa.pa_aViewRotation(3)};
  for (FLOAT *pf : apf) {
    if (!std::isfinite(*pf)) {
      *pf = 0.0f;
    }
  }
}

void CPlayerBuffer::ReceiveActionPacket(CNetworkMessage &nm, INDEX ctMaxActions)
{
  CPlayerAction pa;
  nm >> pa;
  OnlyFiniteNumbers(pa);
  pbf_abActions.AddAction(pa);

  // the client sends its last few actions again, in case the earlier messages were lost;
  // those already handed out stay out
  INDEX ctResent = 0;
  nm.ReadBits(&ctResent, 2);
  for (INDEX i = 0; i < ctResent; i++) {
    nm >> pa;
    OnlyFiniteNumbers(pa);
    if (pa.pa_llTimeStamp > pbf_paLastAction.pa_llTimeStamp) {
      pbf_abActions.AddAction(pa);
    }
  }
  while (pbf_abActions.GetCount() > ctMaxActions) {
    pbf_abActions.RemoveOldest();
  }
}

void CPlayerBuffer::CreateActionPacket(CNetworkMessage &nm, INDEX iClient)
{
  // an empty queue repeats the last action
  CPlayerAction paNext = pbf_paLastAction;
  if (pbf_abActions.GetCount() > 0) {
    pbf_abActions.GetActionByIndex(0, paNext);
  }
  CPlayerAction paDelta;
  paDelta.MakeDifference(pbf_paLastAction, paNext, iClient == pbf_iClient);
  nm << paDelta;
}

void CPlayerBuffer::AdvanceActionBuffer(void)
{
  if (pbf_abActions.GetCount() > 0) {
    pbf_abActions.GetActionByIndex(0, pbf_paLastAction);
    pbf_abActions.RemoveOldest();
  }
}
