// The world file: the build version, the geometry (brush and terrain archives in a file-name
// dictionary span of their own), then the world state with every entity, and "WEND". The
// state block is also what saved games carry. Older state versions 7 and 8 are read and
// converted; a failed read leaves the world empty rather than half built.

#include <Engine/World/World.h>
#include <Engine/World/WorldEditingProfile.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/ProgressHook.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Translation.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Network/Network.h>
#include <Engine/Terrain/TerrainArchive.h>

#include <algorithm>
#include <cstdio>


#define WORLDSTATEVERSION_CURRENT 9
#define WORLDSTATEVERSION_OLD 8
#define WORLDSTATEVERSION_VERYOLD 7

/*----------------------------------------------------------------- saving */

void CWorld::Save_t(const CTFileName &fnmWorld)
{
  CTFileStream strmFile;
  strmFile.Create_t(fnmWorld);
  CNetworkLibrary::WriteVersion_t(strmFile);
  Write_t(&strmFile);
}

void CWorld::Write_t(CTStream *postrm)
{
  CSetFPUPrecision FPUPrecision(FPT_53);
  // predictors exist only between predicted ticks and are never stored
  UnmarkForPrediction();
  DeletePredictors();
  LockAll();
  postrm->WriteID_t("WRLD");
  WriteBrushes_t(postrm);
  WriteState_t(postrm, FALSE);
  postrm->WriteID_t("WEND");
  UnlockAll();
}

void CWorld::WriteInfo_t(CTStream *postrm)
{
  postrm->WriteID_t("WLIF");
  postrm->WriteID_t("DTRS");
  *postrm << wo_strName << wo_ulSpawnFlags << wo_strDescription;
}

void CWorld::WriteBrushes_t(CTStream *postrm)
{
  CSetFPUPrecision FPUPrecision(FPT_53);
  WriteInfo_t(postrm);
  postrm->DictionaryWriteBegin_t(CTString(""), 0);
  wo_baBrushes->Write_t(postrm);
  wo_taTerrains->Write_t(postrm);
  postrm->DictionaryWriteEnd_t();
}

void CWorld::WriteState_t(CTStream *postrm, BOOL bImportDictionary)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CTStream &strm = *postrm;
  if (bImportDictionary) {
    strm.DictionaryWriteBegin_t(wo_fnmFileName, wo_slStateDictionaryOffset);
  } else {
    strm.DictionaryWriteBegin_t(CTString(""), 0);
  }
  strm.WriteID_t("WSTA");
  strm << (INDEX)WORLDSTATEVERSION_CURRENT;
  WriteInfo_t(&strm);
  strm << wo_colBackground;
  strm.WriteID_t("NFID");
  strm << wo_ulNextEntityID;
  strm.WriteID_t("BGVW");
  CEntity *penViewer = GetBackgroundViewer();
  strm << (penViewer != NULL ? penViewer->en_ulID : (ULONG)0xFFFFFFFFUL);
  strm.WriteID_t("BRDP");
  strm << wo_strEditorPicture1 << wo_strEditorPicture2 << wo_strEditorPicture3;
  for (INDEX i = 0; i < 12; i++) {
    strm << wo_afEditorPictureParams[i];
  }
  strm.WriteID_t("BDRO");
  strm << wo_strEditorObject;
  strm.WriteID_t("VWPS");
  strm << wo_plEditorViewer << wo_fEditorViewDistance;
  strm.WriteID_t("TBPS");
  strm << wo_plThumbnailViewer << wo_fThumbnailViewDistance;

  const INDEX ctEntities = wo_cenAllEntities.Count();
  strm.WriteID_t("ENs2");
  strm << ctEntities;
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity &en = wo_cenAllEntities[i];
    strm << en.en_ulID << en.en_pecClass->GetName() << en.en_plPlacement;
  }
  for (INDEX i = 0; i < ctEntities; i++) {
    // the chunk's size field follows its ID and the entity's ID
    const SLONG slChunkStart = strm.GetPos_t();
    wo_cenAllEntities[i].Write_t(&strm);
    const SLONG slChunkEnd = strm.GetPos_t();
    strm.SetPos_t(slChunkStart + 8);
    strm << (SLONG)(slChunkEnd - slChunkStart - 12);
    strm.SetPos_t(slChunkEnd);
  }
  strm.WriteID_t("ENOR");
  strm << wo_cenEntities.Count();
  for (INDEX i = 0; i < wo_cenEntities.Count(); i++) {
    strm << wo_cenEntities[i].en_ulID;
  }
  wo_baBrushes->WriteEntitySectorLinks_t(strm);
  strm.DictionaryWriteEnd_t();
}

/*----------------------------------------------------------------- loading */

void CWorld::Load_t(const CTFileName &fnmWorld)
{
  wo_fnmFileName = fnmWorld;
  BOOL bNeedsReSave = FALSE;
  {
    CTFileStream strmFile;
    strmFile.Open_t(fnmWorld);
    CNetworkLibrary::CheckVersion_t(strmFile, TRUE, bNeedsReSave);
    // a saved game, a demo, a level's text or anything else is named as what it is not
    if (strmFile.PeekID_t() != CChunkID("WRLD")) {
      ThrowF_t(TRANS("'%s' is not a world file"), (const char *)fnmWorld.str_String);
    }
    Read_t(&strmFile);
  }
  if (!bNeedsReSave) {
    return;
  }
  SetProgressDescription(TRANS("converting from old version"));
  CallProgressHook_t(0.0f);
  ReinitializeEntities();
  CallProgressHook_t(1.0f);

  // the original is replaced only by a complete converted file, on the disk
  SetProgressDescription(TRANS("saving converted file"));
  CallProgressHook_t(0.0f);
  try {
    CTFileReplacement strmFile;
    strmFile.CreateTemp_t(fnmWorld);
    CNetworkLibrary::WriteVersion_t(strmFile);
    Write_t(&strmFile);
    strmFile.Commit_t();
  } catch (char *strError) {
    CPrintF(TRANS("Warning: the converted world was not saved: %s\n"), strError);
  }
  CallProgressHook_t(1.0f);
}

void CWorld::Read_t(CTStream *pistrm)
{
  _pfWorldEditingProfile->IncrementAveragingCounter();
  _bFileReplacingApplied = FALSE;
  try {
    CSetFPUPrecision FPUPrecision(FPT_53);
    Clear();
    LockAll();
    pistrm->ExpectID_t("WRLD");
    ReadBrushes_t(pistrm);
    ReadState_t(pistrm);
    pistrm->ExpectID_t("WEND");
    UnlockAll();
  } catch (char *strError) {
    // nothing of a world that failed to load is kept: an entity whose stored flags said it
    // was deleted is still live until the read has finished, and must be destroyed as live
    for (INDEX i = 0; i < wo_cenEntities.Count(); i++) {
      wo_cenEntities[i].en_ulFlags &= ~ENF_DELETED;
    }
    _pwoCurrentLoading = NULL;
    _bPortalSectorLinksPreLoaded = FALSE;
    _bEntitySectorLinksPreLoaded = FALSE;
    Clear();
    throw strError;
  }
  if (_bFileReplacingApplied) {
    WarningMessage("Some of files needed to load world have been replaced while loading");
  }
}

void CWorld::ReadInfo_t(CTStream *pistrm, BOOL bMaybeDescription)
{
  CTStream &strm = *pistrm;
  if (strm.PeekID_t() == CChunkID("WLIF")) {
    strm.ExpectID_t("WLIF");
    if (strm.PeekID_t() == CChunkID("DTRS")) {
      strm.ExpectID_t("DTRS");
    }
    strm >> wo_strName >> wo_ulSpawnFlags >> wo_strDescription;
  } else if (bMaybeDescription) {
    strm >> wo_strDescription;
  }
}

void CWorld::ReadBrushes_t(CTStream *pistrm)
{
  CSetFPUPrecision FPUPrecision(FPT_53);
  CTStream &strm = *pistrm;
  ReadInfo_t(&strm, FALSE);

  SetProgressDescription(TRANS("loading world textures"));
  CallProgressHook_t(0.0f);
  _pwoCurrentLoading = this;
  strm.DictionaryReadBegin_t();
  strm.DictionaryPreload_t();
  CallProgressHook_t(1.0f);

  SetProgressDescription(TRANS("loading brushes"));
  CallProgressHook_t(0.0f);
  wo_baBrushes->Read_t(&strm);
  CallProgressHook_t(1.0f);

  if (strm.PeekID_t() == CChunkID("TRAR")) {
    SetProgressDescription(TRANS("loading terrains"));
    CallProgressHook_t(0.0f);
    wo_taTerrains->Read_t(&strm);
    CallProgressHook_t(1.0f);
  }
  strm.DictionaryReadEnd_t();
  _pwoCurrentLoading = NULL;
}

void CWorld::LoadBrushes_t(const CTFileName &fnmWorld)
{
  wo_fnmFileName = fnmWorld;
  CTFileStream strmFile;
  strmFile.Open_t(fnmWorld);
  BOOL bNeedsReSave;
  CNetworkLibrary::CheckVersion_t(strmFile, FALSE, bNeedsReSave);
  strmFile.ExpectID_t("WRLD");
  ReadBrushes_t(&strmFile);
}

void CWorld::ReadState_t(CTStream *pistrm)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CPrecachingScope ps;
  CTStream &strm = *pistrm;
  _bReadEntitiesByID = FALSE;

  SetProgressDescription(TRANS("loading models"));
  CallProgressHook_t(0.0f);
  wo_slStateDictionaryOffset = strm.DictionaryReadBegin_t();
  strm.DictionaryPreload_t();
  CallProgressHook_t(1.0f);

  strm.ExpectID_t("WSTA");
  INDEX iVersion;
  strm >> iVersion;
  if (iVersion == WORLDSTATEVERSION_CURRENT) {
    ReadState_new_t(&strm);
  } else if (iVersion == WORLDSTATEVERSION_OLD) {
    ReadState_old_t(&strm);
  } else if (iVersion == WORLDSTATEVERSION_VERYOLD) {
    WarningMessage(TRANS("World state version was %d (very old).\nAuto-converting to version %d."), iVersion,
                   WORLDSTATEVERSION_CURRENT);
    ReadState_veryold_t(&strm);
  } else {
    ThrowF_t(TRANS("World state version is %d (unsupported).\nCurrent supported version is %d."), iVersion,
             WORLDSTATEVERSION_CURRENT);
  }
  strm.DictionaryReadEnd_t();

  SetProgressDescription(TRANS("precaching"));
  CallProgressHook_t(0.0f);
  if (gam_iPrecachePolicy == 1) {
    PrecacheEntities_t();
  }
  CallProgressHook_t(1.0f);
}

// A count of records that take at least slBytesEach bytes each, checked against the stream.
static INDEX ReadStateCount_t(CTStream &strm, SLONG slBytesEach)
{
  INDEX ct;
  strm >> ct;
  if (ct < 0 || (strm.IsSeekable() && (SQUAD)ct * slBytesEach > strm.GetStreamSize() - strm.GetPos_t())) {
    ThrowF_t(TRANS("Invalid entity count %d"), ct);
  }
  return ct;
}

// The entity chunks of the n entities just created, in table order, then the background viewer
// by its stored value, then the deleted entities that were stored only because something
// referenced them go out of the live container again.
static void ReadEntityChunks_t(CWorld &wo, CTStream &strm, INDEX ctEntities, ULONG ulViewer)
{
  CStaticArray<CEntity *> apen;
  if (ctEntities > 0) {
    apen.New(ctEntities);
  }
  for (INDEX i = 0; i < ctEntities; i++) {
    apen[i] = wo.wo_cenAllEntities.Pointer(i);
  }
  SetProgressDescription(TRANS("loading entities"));
  CallProgressHook_t(0.0f);
  for (INDEX i = 0; i < ctEntities; i++) {
    apen[i]->Read_t(&strm);
    CallProgressHook_t(FLOAT(i) / ctEntities);
  }
  CallProgressHook_t(1.0f);
  CEntity *penViewer = NULL;
  if (ulViewer != 0xFFFFFFFFUL) {
    if (_bReadEntitiesByID) {
      penViewer = wo.EntityFromID(ulViewer);
    } else if (ulViewer < (ULONG)wo.wo_cenAllEntities.Count()) {
      penViewer = wo.wo_cenAllEntities.Pointer((INDEX)ulViewer);
    }
  }
  wo.SetBackgroundViewer(penViewer);
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity *pen = apen[i];
    if (pen->en_ulFlags & ENF_DELETED) {
      // destroyed as the world it was saved from destroyed it: a damaged or hostile file may
      // store it with an appearance, a parent or children, which would otherwise outlive it
      pen->en_ulFlags &= ~ENF_DELETED;
      pen->Destroy();
    }
  }
}

// The stored order of the live entities. It names each of them once and nothing else: an
// entity left out would never be destroyed, one named twice destroyed twice.
static void ReadEntityOrder_t(CWorld &wo, CTStream &strm)
{
  const INDEX ctLive = ReadStateCount_t(strm, 4);
  if (ctLive != wo.wo_cenEntities.Count()) {
    ThrowF_t(TRANS("The entity order holds %d entities, the world %d"), ctLive, wo.wo_cenEntities.Count());
  }
  for (INDEX i = 0; i < ctLive; i++) {
    wo.wo_cenEntities[i].en_ulFlags |= ENF_TEMPMARK;
  }
  CDynamicContainer<CEntity> cenOrdered;
  try {
    for (INDEX i = 0; i < ctLive; i++) {
      ULONG ulID;
      strm >> ulID;
      CEntity *pen = wo.EntityFromID(ulID);
      if (pen == NULL || !(pen->en_ulFlags & ENF_TEMPMARK)) {
        ThrowF_t(TRANS("Unknown entity ID %u in the entity order"), ulID);
      }
      pen->en_ulFlags &= ~ENF_TEMPMARK;
      cenOrdered.Add(pen);
    }
  } catch (char *) {
    for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
      wo.wo_cenEntities[i].en_ulFlags &= ~ENF_TEMPMARK;
    }
    throw;
  }
  wo.wo_cenEntities.Clear();
  for (INDEX i = 0; i < ctLive; i++) {
    wo.wo_cenEntities.Add(cenOrdered.Pointer(i));
  }
}

void CWorld::ReadState_new_t(CTStream *pistrm)
{
  CTStream &strm = *pistrm;
  ReadInfo_t(&strm, TRUE);
  strm >> wo_colBackground;
  const BOOL bNextID = strm.PeekID_t() == CChunkID("NFID");
  if (bNextID) {
    strm.ExpectID_t("NFID");
    strm >> wo_ulNextEntityID;
  } else {
    wo_ulNextEntityID = 1;
  }
  ULONG ulViewer;
  strm.ExpectID_t("BGVW");
  strm >> ulViewer;
  ReadEditorValues_t(strm, TRUE, TRUE);

  if (strm.PeekID_t() == CChunkID("ENTs")) {
    strm.ExpectID_t("ENTs");
  } else {
    strm.ExpectID_t("ENs2");
    _bReadEntitiesByID = TRUE;
  }
  const INDEX ctEntities = ReadStateCount_t(strm, 28);
  ULONG ulMaxID = 0;
  SetProgressDescription(TRANS("creating entities"));
  CallProgressHook_t(0.0f);
  for (INDEX i = 0; i < ctEntities; i++) {
    ULONG ulID = 0;
    if (_bReadEntitiesByID) {
      strm >> ulID;
    }
    CTFileName fnmClass;
    CPlacement3D plPlacement;
    strm >> fnmClass >> plPlacement;
    CEntity *pen = CreateEntity_t(plPlacement, fnmClass);
    if (_bReadEntitiesByID) {
      // an ID stored twice would make one of the entities unreachable; the new entity itself
      // may hold the stored ID for now, as the fresh one it was given
      CEntity *penOther = EntityFromID(ulID);
      if (penOther != NULL && penOther != pen) {
        ThrowF_t(TRANS("Entity ID %u is stored twice"), ulID);
      }
      wo_ulNextEntityID--;
      pen->en_ulID = ulID;
      ulMaxID = std::max(ulMaxID, ulID);
    }
    CallProgressHook_t(FLOAT(i) / ctEntities);
  }
  // without a stored next ID, entities made later must not get the IDs of those read
  if (!bNextID && _bReadEntitiesByID && ulMaxID >= wo_ulNextEntityID) {
    wo_ulNextEntityID = ulMaxID + 1;
  }
  CallProgressHook_t(1.0f);
  ReadEntityChunks_t(*this, strm, ctEntities, ulViewer);

  if (strm.PeekID_t() == CChunkID("ENOR")) {
    strm.ExpectID_t("ENOR");
    ReadEntityOrder_t(*this, strm);
  }

  wo_baBrushes->RemoveDummyLayers();
  SetProgressDescription(TRANS("preparing world"));
  CallProgressHook_t(0.0f);
  wo_baBrushes->CalculateBoundingBoxes();
  CallProgressHook_t(0.3f);
  if (!_bPortalSectorLinksPreLoaded) {
    wo_baBrushes->LinkPortalsAndSectors();
  }
  wo_bPortalLinksUpToDate = TRUE;
  wo_baBrushes->ReadEntitySectorLinks_t(strm);
  CallProgressHook_t(0.6f);
  LinkEntitiesToSectors();
  CallProgressHook_t(1.0f);
  _bPortalSectorLinksPreLoaded = FALSE;
  _bEntitySectorLinksPreLoaded = FALSE;
}

// The editor's values after the background viewer: mandatory in version 9 and 8, each
// optional in version 7; the thumbnail view is optional in both newer versions, absent in 7.
void CWorld::ReadEditorValues_t(CTStream &strm, BOOL bRequired, BOOL bThumbnail)
{
  if (bRequired || strm.PeekID_t() == CChunkID("BRDP")) {
    strm.ExpectID_t("BRDP");
    strm >> wo_strEditorPicture1 >> wo_strEditorPicture2 >> wo_strEditorPicture3;
    for (INDEX i = 0; i < 12; i++) {
      strm >> wo_afEditorPictureParams[i];
    }
  }
  if (bRequired || strm.PeekID_t() == CChunkID("BDRO")) {
    strm.ExpectID_t("BDRO");
    strm >> wo_strEditorObject;
  }
  if (bRequired || strm.PeekID_t() == CChunkID("VWPS")) {
    strm.ExpectID_t("VWPS");
    strm >> wo_plEditorViewer >> wo_fEditorViewDistance;
  }
  // version 7 knew no thumbnail view
  if (bThumbnail && strm.PeekID_t() == CChunkID("TBPS")) {
    strm.ExpectID_t("TBPS");
    strm >> wo_plThumbnailViewer >> wo_fThumbnailViewDistance;
  }
}

// Versions 8 and 7: the entities come from a table of class files and keep the IDs they are
// given; references are indices.
void CWorld::ReadState_oldform_t(CTStream &strm, INDEX iVersion)
{
  strm >> wo_strDescription;
  strm >> wo_colBackground;
  ULONG ulViewer = 0xFFFFFFFFUL;
  if (iVersion == WORLDSTATEVERSION_OLD || strm.PeekID_t() == CChunkID("BGVW")) {
    strm.ExpectID_t("BGVW");
    strm >> ulViewer;
  } else {
    // the very old background: a colour, a name and six pictures, none used any more
    ULONG ulDropped;
    CTString strDropped;
    CTFileName fnmDropped;
    strm >> ulDropped >> strDropped;
    for (INDEX i = 0; i < 6; i++) {
      strm >> fnmDropped;
    }
  }
  ReadEditorValues_t(strm, iVersion == WORLDSTATEVERSION_OLD, iVersion == WORLDSTATEVERSION_OLD);
  strm.ExpectID_t("SHAN");
  for (INDEX i = 0; i < 256; i++) {
    CAnimObject aoDropped;
    aoDropped.Read_t(&strm);
  }
  strm.ExpectID_t("ECLs");
  const INDEX ctClasses = ReadStateCount_t(strm, 4);
  CStaticArray<CTFileName> afnmClasses;
  if (ctClasses > 0) {
    afnmClasses.New(ctClasses);
  }
  for (INDEX i = 0; i < ctClasses; i++) {
    strm >> afnmClasses[i];
  }
  strm.ExpectID_t("ENTs");
  const INDEX ctEntities = ReadStateCount_t(strm, 28);
  for (INDEX i = 0; i < ctEntities; i++) {
    INDEX iClass;
    CPlacement3D plPlacement;
    strm >> iClass >> plPlacement;
    if (iClass < 0 || iClass >= ctClasses) {
      ThrowF_t(TRANS("Invalid class index %d"), iClass);
    }
    CreateEntity_t(plPlacement, afnmClasses[iClass]);
  }
  ReadEntityChunks_t(*this, strm, ctEntities, ulViewer);

  wo_baBrushes->CalculateBoundingBoxes();
  if (iVersion == WORLDSTATEVERSION_VERYOLD || !_bPortalSectorLinksPreLoaded) {
    wo_baBrushes->LinkPortalsAndSectors();
  }
  _bPortalSectorLinksPreLoaded = FALSE;
  wo_bPortalLinksUpToDate = TRUE;
  LinkEntitiesToSectors();
}

void CWorld::ReadState_old_t(CTStream *pistrm)
{
  ReadState_oldform_t(*pistrm, WORLDSTATEVERSION_OLD);
}

void CWorld::ReadState_veryold_t(CTStream *pistrm)
{
  ReadState_oldform_t(*pistrm, WORLDSTATEVERSION_VERYOLD);
}
