// The session state in streams: the "SESV" record of saved games, demos, default states and
// the state a joining client gets; the world and state record alone for the levels a level
// change keeps in memory; and the synchronised state as text for comparing two machines.

#include <Engine/Network/SessionState.h>
#include <Engine/Network/Network.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>

// Version 2 added the real-time factor.
#define SESSIONSTATEVERSION_WITHREALTIMEFACTOR 2
// Write_t stamps this number into the record and Read_t compares the stored one with the number of
// each added field. A new field needs a higher number here and its own test in Read_t, or older
// records would be read out of step.
#define SESSIONSTATEVERSION_CURRENT 2

// The list of remembered levels owns its entries, so they are freed along with the session state.
CSessionState::~CSessionState(void)
{
  ForgetOldLevels();
}

// The fields carry no names or sizes: their order here is the format, and Read_t has to take them
// in the same order. The session title and properties belong to the network object but travel in
// this record.
void CSessionState::Write_t(CTStream *pstr)
{
  CTStream &strm = *pstr;
  strm.WriteID_t("SESV");
  strm << INDEX(SESSIONSTATEVERSION_CURRENT);
  strm << sst_tmLastProcessedTick;
  strm << sst_iLastProcessedSequence;
  strm << sst_iLevel;
  strm << sst_ulRandomSeed;
  strm << sst_ulSpawnFlags;
  strm << sst_tmSyncCheckFrequency;
  strm << sst_iExtensiveSyncCheck;
  strm << sst_tmLastSyncCheck;
  strm << sst_ctMaxPlayers;
  strm << sst_bWaitAllPlayers;
  strm << sst_bPause;
  strm << sst_bGameFinished;
  strm << sst_fRealTimeFactor;
  strm << _pNetwork->nl_strSessionTitle;
  strm.Write_t(_pNetwork->nl_aubSessionProperties, sizeof(_pNetwork->nl_aubSessionProperties));
  WriteWorldAndState_t(pstr);
}

// Loads a whole session record over the running one. A failure at any point empties the players
// and the world and passes the error on, so a caller that catches it has no session left to
// continue.
void CSessionState::Read_t(CTStream *pstr)
{
  CTStream &strm = *pstr;
  try {
    // A record without the "SESV" mark counts as version 1 and starts directly with the tick.
    // PeekID_t only looks, so nothing has to be put back in that case.
    INDEX iVersion = 1;
    if (strm.PeekID_t() == CChunkID("SESV")) {
      strm.ExpectID_t("SESV");
      strm >> iVersion;
    }
    strm >> sst_tmLastProcessedTick;
    strm >> sst_iLastProcessedSequence;
    strm >> sst_iLevel;
    strm >> sst_ulRandomSeed;
    strm >> sst_ulSpawnFlags;
    strm >> sst_tmSyncCheckFrequency;
    strm >> sst_iExtensiveSyncCheck;
    strm >> sst_tmLastSyncCheck;
    strm >> sst_ctMaxPlayers;
    strm >> sst_bWaitAllPlayers;
    strm >> sst_bPause;
    strm >> sst_bGameFinished;
    // A version 1 record leaves the factor at the value it had before the call.
    if (iVersion >= SESSIONSTATEVERSION_WITHREALTIMEFACTOR) {
      strm >> sst_fRealTimeFactor;
    }
    // These are not in the record. The wanted pause is set equal to the stored one, so loading
    // does not leave a pause change pending.
    sst_bWaitingForServer = FALSE;
    sst_bWantPause = sst_bPause;
    sst_strDisconnected = "";
    // Set before the world is read, so that whatever asks for the current tick during
    // ReadWorldAndState_t gets the stored one.
    _pTimer->SetCurrentTick(sst_tmLastProcessedTick);

    strm >> _pNetwork->nl_strSessionTitle;
    strm.Read_t(_pNetwork->nl_aubSessionProperties, sizeof(_pNetwork->nl_aubSessionProperties));
    ReadWorldAndState_t(pstr);
  } catch (char *) {
    // nothing half read is left for the game to run on: no entities, no players
    for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
      sst_aptTargets[iPlayer].Deactivate();
    }
    CWorld &wo = _pNetwork->nl_wldGame;
    // an entity whose stored flags said it was deleted is live until the read has finished
    for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
      wo.wo_cenEntities[i].en_ulFlags &= ~ENF_DELETED;
    }
    // A throw in the middle of a world load can leave these globals set, and the next load would
    // start with them.
    _pwoCurrentLoading = NULL;
    _bPortalSectorLinksPreLoaded = FALSE;
    _bEntitySectorLinksPreLoaded = FALSE;
    wo.DeletePredictors();
    wo.Clear();
    throw;
  }
}

// Writes what ReadWorldAndState_t reads: version, level name, entity state, then the order of the
// timers and movers, and the player targets. Write_t puts it behind the session fields, while
// RememberCurrentLevel stores it alone.
void CSessionState::WriteWorldAndState_t(CTStream *pstr)
{
  CTStream &strm = *pstr;
  CWorld &wo = _pNetwork->nl_wldGame;
  // predictors exist only between predicted ticks: none is ever stored
  wo.UnmarkForPrediction();
  // Has to come before the lists below are counted, since each count must match the number of IDs
  // written after it.
  wo.DeletePredictors();

  CNetworkLibrary::WriteVersion_t(strm);
  // Stored ahead of the entity state because the reader loads the brushes from this level file
  // first.
  strm << _pNetwork->nl_fnmLevel;

  wo.LockAll();
  wo.WriteState_t(pstr, TRUE);

  // The lists are kept as entity IDs in list order, since pointers mean nothing to another run.
  // Timers of entities 7, 3 and 12 are stored as the count 3 followed by 7, 3, 12.
  strm.WriteID_t("TMRS");
  strm << wo.wo_lhTimers.Count();
  FOREACHINLIST(CRationalEntity, en_lnInTimers, wo.wo_lhTimers, iten) {
    strm << iten->en_ulID;
  }
  strm.WriteID_t("MVRS");
  strm << wo.wo_lhMovers.Count();
  FOREACHINLIST(CMovableEntity, en_lnInMovers, wo.wo_lhMovers, iten) {
    strm << iten->en_ulID;
  }

  strm << sst_aptTargets.Count();
  // Inactive slots are written too, so a target's place in the record is its player index.
  for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
    sst_aptTargets[iPlayer].Write_t(strm);
  }
  wo.UnlockAll();
}

// The entity of an ID in a stored list; the data may name one the world does not have.
static CEntity *StoredEntity_t(CWorld &wo, ULONG ulID)
{
  // Throwing on an unknown ID leaves the callers one meaning for a NULL after their dynamic_cast:
  // the entity exists but is of another class.
  CEntity *pen = wo.EntityFromID(ulID);
  if (pen == NULL) {
    ThrowF_t(TRANS("Unknown entity ID %u in the session state"), ulID);
  }
  return pen;
}

// Replaces the world with the stored one. The world is cleared, brushes and entities are loaded,
// and only then can the stored IDs be looked up to put the lists in order. Errors go to the
// caller: Read_t empties the world, RestoreOldLevel ends the program.
void CSessionState::ReadWorldAndState_t(CTStream *pstr)
{
  CTStream &strm = *pstr;
  CWorld &wo = _pNetwork->nl_wldGame;
  BOOL bNeedsReSave;
  CNetworkLibrary::CheckVersion_t(strm, FALSE, bNeedsReSave);

  strm >> _pNetwork->nl_fnmLevel;
  wo.DeletePredictors();
  wo.Clear();
  wo.LockAll();
  wo.LoadBrushes_t(_pNetwork->nl_fnmLevel);
  wo.ReadState_t(pstr);

  // the timers in their stored order; an entity that has no timer now is passed over
  strm.ExpectID_t("TMRS");
  INDEX ctTimers;
  strm >> ctTimers;
  // Listed entities move over to this list one by one. With A, B, C in the world's list and C, A
  // in the record, this one becomes C, A and B stays behind. An ID stored twice is unlinked and
  // appended again, so its last place counts.
  CListHead lhTimers;
  try {
    for (INDEX i = 0; i < ctTimers; i++) {
      ULONG ulID;
      strm >> ulID;
      CRationalEntity *pen = dynamic_cast<CRationalEntity *>(StoredEntity_t(wo, ulID));
      if (pen != NULL && pen->en_lnInTimers.IsLinked()) {
        pen->en_lnInTimers.Remove();
        lhTimers.AddTail(pen->en_lnInTimers);
      }
    }
  } catch (char *) {
    // The local list head dies with this function, so the nodes have to go back to the world's
    // list before the error leaves.
    wo.wo_lhTimers.MoveList(lhTimers);
    throw;
  }
  wo.wo_lhTimers.MoveList(lhTimers);

  // the movers in their stored order: each one listed is a mover, whatever its state said
  strm.ExpectID_t("MVRS");
  INDEX ctMovers;
  strm >> ctMovers;
  CListHead lhMovers;
  try {
    for (INDEX i = 0; i < ctMovers; i++) {
      ULONG ulID;
      strm >> ulID;
      CMovableEntity *pen = dynamic_cast<CMovableEntity *>(StoredEntity_t(wo, ulID));
      // Stricter than the timers: an entity of the wrong class ends the load here instead of being
      // passed over.
      if (pen == NULL) {
        ThrowF_t(TRANS("Entity %u of the session state's movers cannot move"), ulID);
      }
      // The node may be free, when the entity's state did not make it a mover, and only a linked
      // node may be removed.
      if (pen->en_lnInMovers.IsLinked()) {
        pen->en_lnInMovers.Remove();
      }
      lhMovers.AddTail(pen->en_lnInMovers);
    }
  } catch (char *) {
    wo.wo_lhMovers.MoveList(lhMovers);
    throw;
  }
  wo.wo_lhMovers.MoveList(lhMovers);

  INDEX ctTargets;
  strm >> ctTargets;
  for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
    sst_aptTargets[iPlayer].Read_t(strm);
  }
  wo.UnlockAll();
}

// Unlinks a remembered level and frees it.
static void ForgetLevel(RememberedLevel *prl)
{
  prl->rl_lnInSessionState.Remove();
  delete prl;
}

// Stores the running world under a file name, for RestoreOldLevel to bring back later.
void CSessionState::RememberCurrentLevel(const CTString &strFileName)
{
  // only the newest copy of a level is kept
  for (;;) {
    // The search starts afresh after each deletion, because an iterator would be standing on the
    // freed entry.
    RememberedLevel *prl = FindRememberedLevel(strFileName);
    if (prl == NULL) {
      break;
    }
    ForgetLevel(prl);
  }
  RememberedLevel *prl = new RememberedLevel;
  prl->rl_strFileName = strFileName;
  // From here on the list owns the entry, and ForgetLevel frees it.
  sst_lhRememberedLevels.AddTail(prl->rl_lnInSessionState);
  // Only the world part is stored: session fields such as the random seed and the last tick are
  // not turned back when the level returns.
  WriteWorldAndState_t(&prl->rl_strmState);
}

// The result stays owned by the list and is valid until that level is forgotten. NULL means the
// level was not remembered.
RememberedLevel *CSessionState::FindRememberedLevel(const CTString &strFileName)
{
  FOREACHINLIST(RememberedLevel, rl_lnInSessionState, sst_lhRememberedLevels, itrl) {
    if (itrl->rl_strFileName == strFileName) {
      return itrl;
    }
  }
  return NULL;
}

// The level must have been remembered before. Its copy serves once: after the restore it is freed,
// and another return needs a new RememberCurrentLevel.
void CSessionState::RestoreOldLevel(const CTString &strFileName)
{
  RememberedLevel *prl = FindRememberedLevel(strFileName);
  ASSERT(prl != NULL);
  try {
    // The stream still stands at its end from the writing.
    prl->rl_strmState.SetPos_t(0);
    // Unlike in Read_t, the world is read at tick zero here, and the clock goes back to the
    // session's own tick afterwards.
    _pTimer->SetCurrentTick(0.0f);
    ReadWorldAndState_t(&prl->rl_strmState);
    _pTimer->SetCurrentTick(sst_tmLastProcessedTick);
  } catch (char *strError) {
    // The running world may already be cleared when the read fails, so there is nothing to go back
    // to.
    FatalError(TRANS("Cannot restore old level '%s':\n%s"), (const char *)strFileName, strError);
  }
  ForgetLevel(prl);
}

void CSessionState::ForgetOldLevels(void)
{
  while (!sst_lhRememberedLevels.IsEmpty()) {
    ForgetLevel(LISTITER(RememberedLevel, rl_lnInSessionState)(sst_lhRememberedLevels));
  }
}

// Each entity of a container in turn, predictors left out.
static void DumpEntities_t(CTStream &strm, CDynamicContainer<CEntity> &cen, INDEX iExtensiveSyncCheck)
{
  for (INDEX i = 0; i < cen.Count(); i++) {
    CEntity &en = cen[i];
    if (!en.IsPredictor()) {
      en.DumpSync_t(strm, iExtensiveSyncCheck);
    }
  }
}

// The level of detail adds sections: 0 gives the header and the active players, 1 adds the
// finished flag, the random seed and the movers, and 2 or more adds both entity containers.
void CSessionState::DumpSync_t(CTStream &strm, INDEX iExtensiveSyncCheck)
{
  strm.FPrintF_t("Level: %d\n", sst_iLevel);
  strm.FPrintF_t("Sequence: %d\n", sst_iLastProcessedSequence);
  strm.FPrintF_t("Tick: %g\n", sst_tmLastProcessedTick);
  strm.FPrintF_t("Paused: %d\n", sst_bPause);
  if (iExtensiveSyncCheck > 0) {
    strm.FPrintF_t("Finished: %d\n", sst_bGameFinished);
    strm.FPrintF_t("Random seed: 0x%08x\n", sst_ulRandomSeed);
  }

  CWorld &wo = _pNetwork->nl_wldGame;
  wo.LockAll();
  strm.FPrintF_t("\n\n======================== players:\n");
  for (INDEX iPlayer = 0; iPlayer < sst_aptTargets.Count(); iPlayer++) {
    CPlayerTarget &pt = sst_aptTargets[iPlayer];
    if (!pt.pt_bActive) {
      continue;
    }
    // An active player may have no entity yet; its last two actions are printed all the same.
    if (pt.pt_penPlayerEntity != NULL) {
      ((CEntity *)pt.pt_penPlayerEntity)->DumpSync_t(strm, iExtensiveSyncCheck);
    }
    strm.FPrintF_t("\n -- action:\n");
    pt.pt_paPreLastAction.DumpSync_t(strm);
    pt.pt_paLastAction.DumpSync_t(strm);
  }
  if (iExtensiveSyncCheck > 0) {
    strm.FPrintF_t("\n\n======================== movers:\n");
    // Printed in list order, so two machines that hold the same movers in a different order give
    // different texts.
    FOREACHINLIST(CMovableEntity, en_lnInMovers, wo.wo_lhMovers, iten) {
      if (!iten->IsPredictor()) {
        iten->DumpSync_t(strm, iExtensiveSyncCheck);
      }
    }
  }
  if (iExtensiveSyncCheck >= 2) {
    strm.FPrintF_t("\n\n======================== active entities (%d):\n", wo.wo_cenEntities.Count());
    DumpEntities_t(strm, wo.wo_cenEntities, iExtensiveSyncCheck);
    strm.FPrintF_t("\n\n======================== all entities (%d):\n", wo.wo_cenAllEntities.Count());
    DumpEntities_t(strm, wo.wo_cenAllEntities, iExtensiveSyncCheck);
  }
  wo.UnlockAll();
}

void CSessionState::DumpSyncToFile_t(CTStream &strm, INDEX iExtensiveSyncCheck)
{
  // The usual CRC-32 convention: start from all ones and invert the result at the end.
  ULONG ulCRC = 0xFFFFFFFFUL;
  ChecksumForSync(ulCRC, iExtensiveSyncCheck);
  ulCRC = ~ulCRC;
  strm.FPrintF_t("__________________________________________________________________________________\n");
  strm.FPrintF_t("CRC: 0x%08X\n", ulCRC);
  DumpSync_t(strm, iExtensiveSyncCheck);
}
