// Copying entities: a game entity spawning a copy of another, a level change carrying entities
// into the next world, the editor copying, mirroring and stretching them, and prediction making
// a predictor of each entity it predicts. A copy is a new entity of the same class whose fields
// and properties come from the source; while a set is copied, references among its entities
// are redirected to their copies through the remap table.

#include <Engine/Entities/Entity.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Network/Network.h>
#include <Engine/World/World.h>

#include <cstring>

// One entity being copied and its copy.
class CPointerRemapping {
public:
  CEntity *prm_penSource;
  CEntity *prm_penCopy;
};

// The state of the one copying operation that runs.
static CStaticArray<CPointerRemapping> _aprRemaps;
static BOOL _bRemapPointersToNULLs = FALSE;
static BOOL _bMirrorAndStretch = FALSE;
static FLOAT _fStretch = 1.0f;
static WorldMirrorType _wmtMirror = WMT_NONE;

BOOL _bReinitEntitiesWhileCopying = TRUE;

/*----------------------------------------------------------------- one entity */

CEntity *CEntity::FindRemappedEntityPointer(CEntity *pen)
{
  if (pen == NULL) {
    return NULL;
  }
  for (INDEX i = 0; i < _aprRemaps.Count(); i++) {
    if (_aprRemaps[i].prm_penSource == pen) {
      return _aprRemaps[i].prm_penCopy;
    }
  }
  return _bRemapPointersToNULLs ? pen : NULL;
}

// Bytes of the plain property types, by type.
static SLONG PlainPropertySize(CEntityProperty::PropertyType ept)
{
  switch (ept) {
  case CEntityProperty::EPT_FLOATAABBOX3D:
  case CEntityProperty::EPT_PLACEMENT3D:
    return 24;
  case CEntityProperty::EPT_FLOAT3D:
  case CEntityProperty::EPT_ANGLE3D:
    return 12;
  case CEntityProperty::EPT_FLOATplane3D:
  case CEntityProperty::EPT_FLOATQUAT3D:
    return 16;
  case CEntityProperty::EPT_FLOATMATRIX3D:
    return 36;
  default:
    return 4;
  }
}

void CEntity::CopyOneProperty(CEntityProperty &epPropertySrc, CEntityProperty &epPropertyDest, CEntity &enOther,
                              ULONG ulFlags)
{
  void *pvSrc = (UBYTE *)&enOther + epPropertySrc.ep_slOffset;
  void *pvDst = (UBYTE *)this + epPropertyDest.ep_slOffset;
  const CEntityProperty::PropertyType ept = epPropertySrc.ep_eptType;
  if (ept < CEntityProperty::EPT_ENUM || ept > CEntityProperty::EPT_MODELINSTANCE) {
    return;
  }
  switch (ept) {
  case CEntityProperty::EPT_STRING:
  case CEntityProperty::EPT_FILENAMENODEP:
  case CEntityProperty::EPT_STRINGTRANS:
    *(CTString *)pvDst = *(CTString *)pvSrc;
    break;
  case CEntityProperty::EPT_ENTITYPTR: {
    CEntity *penTarget = ((CEntityPointer *)pvSrc)->ep_pen;
    *(CEntityPointer *)pvDst = (ulFlags & COPY_REMAP) ? FindRemappedEntityPointer(penTarget) : penTarget;
    break;
  }
  case CEntityProperty::EPT_FILENAME:
    *(CTFileName *)pvDst = *(CTFileName *)pvSrc;
    break;
  case CEntityProperty::EPT_MODELOBJECT:
    ((CModelObject *)pvDst)->Copy(*(CModelObject *)pvSrc);
    break;
  case CEntityProperty::EPT_ANIMOBJECT:
    ((CAnimObject *)pvDst)->Copy(*(CAnimObject *)pvSrc);
    break;
  case CEntityProperty::EPT_MODELINSTANCE:
    ((CModelInstance *)pvDst)->Copy(*(CModelInstance *)pvSrc);
    break;
  case CEntityProperty::EPT_SOUNDOBJECT:
    // a predictor keeps its own silent sounds
    if (!(ulFlags & COPY_PREDICTOR)) {
      ((CSoundObject *)pvDst)->Copy(*(CSoundObject *)pvSrc);
      ((CSoundObject *)pvDst)->SetOwner(this);
    }
    break;
  default:
    memcpy(pvDst, pvSrc, PlainPropertySize(ept));
    break;
  }
}

void CEntity::CopyEntityProperties(CEntity &enOther, ULONG ulFlags)
{
  for (CDLLEntityClass *pdec = en_pecClass->ecl_pdecDLLClass; pdec != NULL; pdec = pdec->dec_pdecBase) {
    for (INDEX i = 0; i < pdec->dec_ctProperties; i++) {
      CEntityProperty &ep = pdec->dec_aepProperties[i];
      CopyOneProperty(ep, ep, enOther, ulFlags);
    }
  }
}

void CEntity::Copy(CEntity &enOther, ULONG ulFlags)
{
  // copied over an entity that shows a model already, the copy's model replaces it
  if (IsModelRenderType(en_RenderType) || IsSkaModelRenderType(en_RenderType)) {
    if (IsModelRenderType(en_RenderType)) {
      delete en_pmoModelObject;
    } else if (en_pmiModelInstance != NULL) {
      en_pmiModelInstance->Clear();
      delete en_pmiModelInstance;
    }
    en_pmoModelObject = NULL;
    delete en_psiShadingInfo;
    en_psiShadingInfo = NULL;
  }
  en_RenderType = enOther.en_RenderType;
  en_ulPhysicsFlags = enOther.en_ulPhysicsFlags;
  en_ulCollisionFlags = enOther.en_ulCollisionFlags;
  en_ulSpawnFlags = enOther.en_ulSpawnFlags;
  en_ulFlags = enOther.en_ulFlags & ~(ENF_SELECTED | ENF_ATREST | ENF_SHADINGVALID | ENF_TEMPMARK |
                                      ENF_PREDICTABLE | ENF_PREDICTOR | ENF_PREDICTED);
  if (ulFlags & COPY_PREDICTOR) {
    en_ulFlags |= ENF_PREDICTOR;
    enOther.en_ulFlags = (enOther.en_ulFlags & ~ENF_PREDICTOR) | ENF_PREDICTED;
  }

  if (IsBrushRenderType(en_RenderType)) {
    CBrush3D *pbr = en_pwoWorld->wo_baBrushes->ba_abrBrushes.New(1);
    en_pbrBrush = pbr;
    pbr->br_penEntity = this;
    const BOOL bMirrorAndStretch = _bMirrorAndStretch;
    pbr->Copy(*enOther.en_pbrBrush, bMirrorAndStretch ? _fStretch : 1.0f, bMirrorAndStretch && _wmtMirror != WMT_NONE);
  } else if (IsModelRenderType(en_RenderType)) {
    // a copy that is started afterwards makes its model itself
    if (!(ulFlags & COPY_REINIT)) {
      en_pmoModelObject = new CModelObject;
      en_psiShadingInfo = new CShadingInfo;
      en_ulFlags &= ~ENF_SHADINGVALID;
      en_pmoModelObject->Copy(*enOther.en_pmoModelObject);
    }
  } else if (IsSkaModelRenderType(en_RenderType)) {
    en_psiShadingInfo = new CShadingInfo;
    en_ulFlags &= ~ENF_SHADINGVALID;
    en_pmiModelInstance = CreateModelInstance("Temp");
    if (enOther.en_pmiModelInstance != NULL) {
      en_pmiModelInstance->Copy(*enOther.en_pmiModelInstance);
    }
  }

  CEntity *penParent = enOther.en_penParent;
  if (ulFlags & COPY_REMAP) {
    penParent = FindRemappedEntityPointer(penParent);
  }
  if (penParent != NULL) {
    en_plRelativeToParent = en_plPlacement;
    en_plRelativeToParent.AbsoluteToRelativeSmooth(penParent->en_plPlacement);
    en_penParent = penParent;
    penParent->en_lhChildren.AddTail(en_lnInParent);
  }

  CopyEntityProperties(enOther, ulFlags);

  if (ulFlags & COPY_PREDICTOR) {
    SetPredictionPair(&enOther);
    enOther.SetPredictionPair(this);
    en_pwoWorld->wo_cenPredicted.Add(&enOther);
    en_pwoWorld->wo_cenPredictor.Add(this);
    if (enOther.en_plpLastPositions != NULL) {
      en_plpLastPositions = new CLastPositions(*enOther.en_plpLastPositions);
    }
  }
}

/*----------------------------------------------------------------- sets of entities */

// A class that cannot be loaded while copying leaves the world half made.
static CEntity *CreateCopy(CWorld &wo, const CPlacement3D &pl, CEntity &enSource)
{
  try {
    return wo.CreateEntity_t(pl, enSource.en_pecClass->ser_FileName);
  } catch (char *strError) {
    FatalError(TRANS("Cannot CopyEntity():\n%s"), strError);
  }
  return NULL;
}

// The placement mirrored by S M R, S negating the mirrored axis and R always x: the matrix's
// row of that axis and its first column change sign, so the rotation stays proper.
static void MirrorPlacement(CPlacement3D &pl, WorldMirrorType wmt)
{
  const INDEX iAxis = (INDEX)wmt;
  FLOATmatrix3D m;
  MakeRotationMatrix(m, pl.pl_aOrientation);
  for (INDEX i = 1; i <= 3; i++) {
    m(iAxis, i) = -m(iAxis, i);
    m(i, 1) = -m(i, 1);
  }
  pl.pl_vPosition(iAxis) = -pl.pl_vPosition(iAxis);
  DecomposeRotationMatrix(pl.pl_aOrientation, m);
}

// The copy of a brush's first mip makes the lights near it search again; a copied light
// searches its layers, and the terrains it lights when asked.
static void FindShadowsOfCopy(CWorld &wo, CEntity *penCopy, BOOL bUpdateTerrains)
{
  if (IsBrushRenderType(penCopy->en_RenderType)) {
    wo.FindShadowLayers(penCopy->en_pbrBrush->GetFirstMip()->bm_boxBoundingBox, FALSE, TRUE);
  }
  CLightSource *pls = penCopy->GetLightSource();
  if (pls != NULL) {
    pls->FindShadowLayers(FALSE);
    if (bUpdateTerrains) {
      pls->UpdateTerrains();
    }
  }
}

void CWorld::CopyEntities(CWorld &woOther, CDynamicContainer<CEntity> &cenToCopy, CSelection<CEntity, ENF_SELECTED> &senCopied,
                          const CPlacement3D &plOtherSystem)
{
  const INDEX ctEntities = cenToCopy.Count();
  if (ctEntities == 0) {
    return;
  }
  CSetFPUPrecision FPUPrecision(FPT_24);
  _aprRemaps.Clear();
  _aprRemaps.New(ctEntities);
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity &enSource = cenToCopy[i];
    CPlacement3D pl = enSource.en_plPlacement;
    pl.RelativeToAbsolute(plOtherSystem);
    if (_bMirrorAndStretch) {
      if (_wmtMirror != WMT_NONE) {
        MirrorPlacement(pl, _wmtMirror);
      }
      pl.pl_vPosition *= _fStretch;
    }
    _aprRemaps[i].prm_penSource = &enSource;
    _aprRemaps[i].prm_penCopy = CreateCopy(*this, pl, enSource);
  }
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity &enSource = *_aprRemaps[i].prm_penSource;
    CEntity &enCopy = *_aprRemaps[i].prm_penCopy;
    enCopy.Copy(enSource, COPY_REMAP | (_bReinitEntitiesWhileCopying ? COPY_REINIT : 0));
    if (IsBrushRenderType(enSource.en_RenderType)) {
      enCopy.en_pbrBrush->CalculateBoundingBoxes();
    }
    if (_bMirrorAndStretch) {
      enCopy.MirrorAndStretch(_fStretch, _wmtMirror != WMT_NONE);
    }
  }
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity &enCopy = *_aprRemaps[i].prm_penCopy;
    if (_bReinitEntitiesWhileCopying) {
      enCopy.Initialize(_eVoidEvent);
    } else {
      enCopy.UpdateSpatialRange();
      enCopy.FindCollisionInfo();
      enCopy.FindSectorsAroundEntity();
    }
  }
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity &enCopy = *_aprRemaps[i].prm_penCopy;
    FindShadowsOfCopy(*this, &enCopy, TRUE);
    if (!senCopied.IsSelected(enCopy)) {
      senCopied.Select(enCopy);
    }
  }
  _aprRemaps.Clear();
}

CEntity *CWorld::CopyOneEntity(CEntity &enToCopy, const CPlacement3D &plOtherSystem)
{
  CDynamicContainer<CEntity> cenToCopy;
  cenToCopy.Add(&enToCopy);
  CSelection<CEntity, ENF_SELECTED> senCopied;
  CopyEntities(*enToCopy.en_pwoWorld, cenToCopy, senCopied, plOtherSystem);
  CEntity *penCopy = senCopied.GetFirstInSelection();
  senCopied.Clear();
  return penCopy;
}

void CWorld::CopyAllEntitiesExceptOne(CWorld &woOther, CEntity &enExcepted, const CPlacement3D &plOtherSystem)
{
  CDynamicContainer<CEntity> cenToCopy;
  cenToCopy = woOther.wo_cenEntities;
  cenToCopy.Remove(&enExcepted);
  CSelection<CEntity, ENF_SELECTED> senCopied;
  CopyEntities(woOther, cenToCopy, senCopied, plOtherSystem);
  senCopied.Clear();
}

// A copy that could not be made in full goes, with every entity under it made since the copy
// was (ids grow): the copies of descendants and what its start made. An older entity its start
// took as a child is only let go.
static void DestroyCopy(CEntity &enCopy, ULONG ulFirstID)
{
  CEntityPointer penHeld = &enCopy;
  while (!enCopy.en_lhChildren.IsEmpty()) {
    // taken off first: a child that is gone already would stay in the list
    CEntityPointer penChild = &*LISTITER(CEntity, en_lnInParent)(enCopy.en_lhChildren);
    penChild->SetParent(NULL);
    if (penChild->en_ulID >= ulFirstID) {
      DestroyCopy(*penChild, ulFirstID);
    }
  }
  enCopy.Destroy();
}

CEntity *CWorld::CopyEntityInWorld(CEntity &enOriginal, const CPlacement3D &plOtherEntity, BOOL bWithDescendants)
{
  CEntity *penCopy = CreateCopy(*this, plOtherEntity, enOriginal);
  // a copy whose start throws (a file it names does not load) is not left half made: the
  // error goes on to the caller
  try {
    penCopy->Copy(enOriginal, COPY_REINIT);
    if (IsBrushRenderType(penCopy->en_RenderType)) {
      penCopy->en_pbrBrush->CalculateBoundingBoxes();
    }
    penCopy->Initialize(_eVoidEvent);
    FindShadowsOfCopy(*this, penCopy, FALSE);
    if (bWithDescendants) {
      FOREACHINLIST(CEntity, en_lnInParent, enOriginal.en_lhChildren, itenChild) {
        CPlacement3D plChild = itenChild->en_plRelativeToParent;
        plChild.RelativeToAbsoluteSmooth(penCopy->en_plPlacement);
        CEntity *penChildCopy = CopyEntityInWorld(*itenChild, plChild, TRUE);
        penChildCopy->SetParent(penCopy);
      }
    }
  } catch (char *) {
    DestroyCopy(*penCopy, penCopy->en_ulID);
    throw;
  }
  return penCopy;
}

void CWorld::MirrorAndStretch(CWorld &woOriginal, FLOAT fStretch, WorldMirrorType wmt)
{
  _bMirrorAndStretch = TRUE;
  _fStretch = fStretch;
  _wmtMirror = wmt;
  Clear();
  CSelection<CEntity, ENF_SELECTED> senCopied;
  CopyEntities(woOriginal, woOriginal.wo_cenEntities, senCopied, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
  {
    CSetFPUPrecision FPUPrecision(FPT_53);
    wo_baBrushes->LinkPortalsAndSectors();
  }
  _bMirrorAndStretch = FALSE;
  _fStretch = 1.0f;
  _wmtMirror = WMT_NONE;
  senCopied.Clear();
}

/*----------------------------------------------------------------- predictors */

// Links a copy into a sector as its kind is linked: brushes and terrains head the lists.
static void LinkLikeSource(CEntity &en, CBrushSector &bsc)
{
  if (IsBrushRenderType(en.en_RenderType) || en.en_RenderType == CEntity::RT_TERRAIN) {
    AddRelationPairHeadHead(bsc.bsc_rsEntities, en.en_rdSectors);
  } else {
    AddRelationPairTailTail(bsc.bsc_rsEntities, en.en_rdSectors);
  }
}

void CWorld::CopyEntitiesToPredictors(CDynamicContainer<CEntity> &cenToCopy)
{
  const INDEX ctEntities = cenToCopy.Count();
  if (ctEntities == 0) {
    return;
  }
  if (cli_bReportPredicted) {
    CPrintF(TRANS("Predicting %d entities:\n"), ctEntities);
    for (INDEX i = 0; i < ctEntities; i++) {
      CPrintF("  %s:%s\n", cenToCopy[i].en_pecClass->ecl_pdecDLLClass->dec_strName, cenToCopy[i].GetName().str_String);
    }
  }
  // predictors are made outside of time, as the entities' start is
  const FLOAT tmCurrentTick = _pTimer->CurrentTick();
  _pTimer->SetCurrentTick(0.0f);

  _aprRemaps.Clear();
  _aprRemaps.New(ctEntities);
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity &enSource = cenToCopy[i];
    _aprRemaps[i].prm_penSource = &enSource;
    _aprRemaps[i].prm_penCopy = CreateEntity(enSource.en_plPlacement, enSource.en_pecClass);
    _ctPredictorEntities++;
  }
  // what gets no predictor is still pointed at as it is
  _bRemapPointersToNULLs = TRUE;
  for (INDEX i = 0; i < ctEntities; i++) {
    _aprRemaps[i].prm_penCopy->Copy(*_aprRemaps[i].prm_penSource, COPY_REMAP | COPY_PREDICTOR);
  }
  for (INDEX i = 0; i < ctEntities; i++) {
    CEntity &enSource = *_aprRemaps[i].prm_penSource;
    CEntity &enCopy = *_aprRemaps[i].prm_penCopy;
    enCopy.en_fSpatialClassificationRadius = enSource.en_fSpatialClassificationRadius;
    enCopy.en_boxSpatialClassification = enSource.en_boxSpatialClassification;
    enCopy.CopyCollisionInfo(enSource);
    FOREACHINLIST(CRelationLnk, rl_lnDst, enSource.en_rdSectors, itlnk) {
      LinkLikeSource(enCopy, SectorOfLink(*itlnk));
    }
  }
  for (INDEX i = 0; i < ctEntities; i++) {
    CLightSource *pls = _aprRemaps[i].prm_penCopy->GetLightSource();
    if (pls != NULL) {
      pls->FindShadowLayers(FALSE);
    }
  }
  _aprRemaps.Clear();
  _bRemapPointersToNULLs = FALSE;
  _pTimer->SetCurrentTick(tmCurrentTick);
}
