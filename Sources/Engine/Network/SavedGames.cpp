// Saved games: "GAME", the session's state, "GEND". Only the serving machine saves; loading
// starts a new served session from the file's state.

#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/Translation.h>

void CNetworkLibrary::Save_t(const CTFileName &fnmGame)
{
  CTSingleLock slNetwork(&nl_csLock, TRUE);
  if (!nl_bServing) {
    ThrowF_t(TRANS("Cannot save game - not a server!\n"));
  }
  // a save that fails on the way leaves the previous one as it was
  CTFileReplacement strmFile;
  strmFile.CreateTemp_t(fnmGame);
  strmFile.WriteID_t("GAME");
  nl_psesState->Write_t(&strmFile);
  strmFile.WriteID_t("GEND");
  strmFile.Commit_t();
}

void CNetworkLibrary::DebugSave(void)
{
  try {
    Save_t(CTFileName(CTString(CTFileName::convertFromWin32("Save\\Debug.sav"))));
  } catch (char *strError) {
    FatalError(TRANS("Cannot save debug game:\n%s"), strError);
  }
}
