// Demo recording: the session's state at the start, then every game-stream block this machine
// processes ("DTCK" chunks, written by the game stream processing), then "DEND".

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Translation.h>

void CNetworkLibrary::StartDemoRec_t(const CTFileName &fnDemo)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  if (nl_bRecording) {
    ThrowF_t(TRANS("Already recording a demo!"));
  }
  nl_strmRecording.Create_t(fnDemo);
  try {
    nl_strmRecording.WriteID_t("DEMO");
    nl_strmRecording.WriteID_t("MVER");
    nl_strmRecording << INDEX(10);
    nl_psesState->Write_t(&nl_strmRecording);
  } catch (char *) {
    nl_strmRecording.Close();
    throw;
  }
  nl_bRecording = TRUE;
}

void CNetworkLibrary::StopDemoRec(void)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  if (!nl_bRecording) {
    return;
  }
  try {
    nl_strmRecording.WriteID_t("DEND");
  } catch (char *strError) {
    CPrintF("%s\n", strError);
  }
  nl_strmRecording.Close();
  nl_bRecording = FALSE;
}
