#include <Engine/World/World.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/PlayerEntity.h>

#include <Engine/Base/ProgressHook.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/CollisionGrid.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Terrain/TerrainArchive.h>

#include <strings.h>

BOOL _bEntitySectorLinksPreLoaded = FALSE;
INDEX _ctPredictorEntities = 0;

CWorld::CWorld(void)
{
  wo_attTextureTransformations.New(256);
  wo_atbTextureBlendings.New(256);
  wo_astSurfaceTypes.New(256);
  wo_actContentTypes.New(256);
  wo_aetEnvironmentTypes.New(256);
  wo_aitIlluminationTypes.New(256);
  wo_pecWorldBaseClass = NULL;
  wo_baBrushes = new CBrushArchive;
  wo_baBrushes->ba_pwoWorld = this;
  wo_taTerrains = new CTerrainArchive;
  wo_taTerrains->tar_pwoWorld = this;
  wo_cenAllEntities.SetAllocationStep(256);
  wo_pcgCollisionGrid = NULL;
  InitCollisionGrid();
  wo_colBackground = 0xBFBFBF00UL;
  for (INDEX iPicture = 0; iPicture < 3; iPicture++) {
    FLOAT *pf = &wo_afEditorPictureParams[iPicture * 4];
    pf[0] = 1.0f;
    pf[1] = 1.0f;
    pf[2] = 0.0f;
    pf[3] = 0.0f;
  }
  const CPlacement3D plViewer(FLOAT3D(3.0f, 4.0f, 10.0f), ANGLE3D(20.0f, -20.0f, 0.0f));
  wo_plEditorViewer = plViewer;
  wo_fEditorViewDistance = 10.0f;
  wo_plThumbnailViewer = plViewer;
  wo_fThumbnailViewDistance = 10.0f;
  wo_slStateDictionaryOffset = 0;
  wo_ulSpawnFlags = 0;
  wo_ulNextEntityID = 1;
  wo_bPortalLinksUpToDate = FALSE;
  wo_cenEntities.SetAllocationStep(256);
}

CWorld::~CWorld(void)
{
  Clear();
  DestroyCollisionGrid();
  delete wo_baBrushes;
  delete wo_taTerrains;
}

/*----------------------------------------------------------------- entities */

CEntity *CWorld::CreateEntity(const CPlacement3D &plPlacement, CEntityClass *pecClass)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CDLLEntityClass *pdec = pecClass->ecl_pdecDLLClass;
  if (wo_pecWorldBaseClass == NULL && strcasecmp(pdec->dec_strName, "WorldBase") == 0) {
    wo_pecWorldBaseClass = pecClass;
    if (pdec->dec_OnWorldInit != NULL) {
      pdec->dec_OnWorldInit(this);
    }
  }
  pecClass->AddToCRCTable();

  CEntity *pen = pecClass->New();
  pen->AddReference();
  pen->en_pwoWorld = this;
  wo_cenEntities.Add(pen);
  wo_cenAllEntities.Add(pen);
  pen->en_ulID = wo_ulNextEntityID++;
  pen->en_plPlacement = plPlacement;
  MakeRotationMatrixFast(pen->en_mRotation, plPlacement.pl_aOrientation);

  if (_pNetwork->IsPredicting()) {
    pen->en_ulFlags |= ENF_PREDICTOR | ENF_TEMPORARYPREDICTOR;
    wo_cenPredictor.Add(pen);
    _ctPredictorEntities++;
  }
  return pen;
}

CEntity *CWorld::CreateEntity_t(const CPlacement3D &plPlacement, const CTFileName &fnmClass)
{
  CEntityClass *pecClass = _pEntityClassStock->Obtain_t(fnmClass);
  CEntity *pen = CreateEntity(plPlacement, pecClass);
  // the entity keeps a use of its own
  _pEntityClassStock->Release(pecClass);
  return pen;
}

void CWorld::DestroyOneEntity(CEntity *penToDestroy)
{
  if (penToDestroy->IsTargetable()) {
    UntargetEntity(penToDestroy);
  }
  penToDestroy->Destroy();
}

// Entities held for the length of a pass that destroys them, so that none is freed while it
// is still to be visited (destroying one may let go of another).
class CHeldEntities {
public:
  CDynamicContainer<CEntity> he_cenEntities;

  CHeldEntities(CDynamicContainer<CEntity> &cen) : he_cenEntities(cen)
  {
    for (INDEX i = 0; i < he_cenEntities.Count(); i++) {
      he_cenEntities[i].AddReference();
    }
  }
  ~CHeldEntities(void)
  {
    for (INDEX i = 0; i < he_cenEntities.Count(); i++) {
      he_cenEntities[i].RemReference();
    }
  }
};

void CWorld::DestroyEntities(CSelection<CEntity, ENF_SELECTED> &senToDestroy)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CHeldEntities he(senToDestroy);
  for (INDEX i = 0; i < he.he_cenEntities.Count(); i++) {
    DestroyOneEntity(&he.he_cenEntities[i]);
  }
  // deselected while every member is still in memory
  senToDestroy.Clear();
}

void CWorld::UntargetEntity(CEntity *penToUntarget)
{
  // a restarted holder may destroy itself or others, which reorders the live list
  CHeldEntities he(wo_cenEntities);
  for (INDEX iEntity = 0; iEntity < he.he_cenEntities.Count(); iEntity++) {
    CEntity &enHolder = he.he_cenEntities[iEntity];
    // a destroyed entity's properties went with it
    if (enHolder.en_ulFlags & ENF_DELETED) {
      continue;
    }
    for (CDLLEntityClass *pdec = enHolder.en_pecClass->ecl_pdecDLLClass; pdec != NULL;
         pdec = pdec->dec_pdecBase) {
      for (INDEX iProperty = 0; iProperty < pdec->dec_ctProperties; iProperty++) {
        const CEntityProperty &ep = pdec->dec_aepProperties[iProperty];
        if (ep.ep_eptType != CEntityProperty::EPT_ENTITYPTR) {
          continue;
        }
        CEntityPointer &penTarget = *(CEntityPointer *)((UBYTE *)&enHolder + ep.ep_slOffset);
        if (penTarget.ep_pen == penToUntarget) {
          // the holder starts again without the target, as if it had never had it
          enHolder.End();
          penTarget = (CEntity *)NULL;
          enHolder.Initialize(_eVoidEvent);
        }
      }
    }
  }
  if (wo_penBackgroundViewer.ep_pen == penToUntarget) {
    wo_penBackgroundViewer = (CEntity *)NULL;
  }
}

CEntity *CWorld::EntityFromID(ULONG ulID)
{
  for (INDEX i = 0; i < wo_cenAllEntities.Count(); i++) {
    if (wo_cenAllEntities[i].en_ulID == ulID) {
      return &wo_cenAllEntities[i];
    }
  }
  return NULL;
}

// A player entity is one whose class chain holds "PlayerEntity"; characters match by their GUID.
CEntity *CWorld::FindEntityWithCharacter(const CPlayerCharacter &pc)
{
  for (INDEX iEntity = 0; iEntity < wo_cenEntities.Count(); iEntity++) {
    CEntity *pen = wo_cenEntities.Pointer(iEntity);
    if (IsDerivedFromClass(pen, "PlayerEntity") && ((CPlayerEntity *)pen)->en_pcCharacter == pc) {
      return pen;
    }
  }
  return NULL;
}

/*----------------------------------------------------------------- timers */

void CWorld::AddTimer(CRationalEntity *penTimer)
{
  if (penTimer->en_lnInTimers.IsLinked()) {
    penTimer->en_lnInTimers.Remove();
  }
  FOREACHINLIST(CRationalEntity, en_lnInTimers, wo_lhTimers, iten) {
    if (iten->en_timeTimer >= penTimer->en_timeTimer) {
      iten->en_lnInTimers.AddBefore(penTimer->en_lnInTimers);
      return;
    }
  }
  wo_lhTimers.AddTail(penTimer->en_lnInTimers);
}

void CWorld::AdjustLateTimers(FLOAT tmCurrentTick)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  FOREACHINLIST(CRationalEntity, en_lnInTimers, wo_lhTimers, iten) {
    if (iten->en_timeTimer < tmCurrentTick) {
      iten->en_timeTimer = tmCurrentTick;
    }
  }
}

/*----------------------------------------------------------------- attributes */

CEntity *CWorld::GetBackgroundViewer(void)
{
  CEntity *pen = wo_penBackgroundViewer.ep_pen;
  if (pen != NULL && (pen->en_ulFlags & ENF_DELETED)) {
    wo_penBackgroundViewer = (CEntity *)NULL;
    return NULL;
  }
  return pen;
}

void CWorld::SetBackgroundViewer(CEntity *penEntity)
{
  wo_penBackgroundViewer = penEntity;
}

/*----------------------------------------------------------------- whole-world passes */

// Whether a brush or terrain is an element of its world's archive.
template<class Type>
static BOOL IsInArchive(CDynamicArray<Type> &aArchive, const Type *pt)
{
  for (INDEX i = 0; i < aArchive.Count(); i++) {
    if (aArchive.Pointer(i) == pt) {
      return TRUE;
    }
  }
  return FALSE;
}

// An entity still referenced when its world is cleared outlives the clear, and maybe the world:
// it leaves the world's lists now, and the geometry the clear frees is no longer its own, so
// that its deletion later touches nothing of the world.
static void LetGoOfLeftover(CWorld &wo, CEntity &en)
{
  if (IsInArchive(wo.wo_baBrushes->ba_abrBrushes, en.en_pbrBrush) ||
      IsInArchive(wo.wo_taTerrains->tar_atrTerrains, en.en_ptrTerrain)) {
    en.en_pbrBrush = NULL;
  }
  CDynamicContainer<CEntity> *apcen[] = {&wo.wo_cenPredictable, &wo.wo_cenWillBePredicted, &wo.wo_cenPredicted,
                                         &wo.wo_cenPredictor};
  for (CDynamicContainer<CEntity> *pcen : apcen) {
    if (pcen->IsMember(&en)) {
      pcen->Remove(&en);
    }
  }
  if (en.en_ulFlags & ENF_PREDICTOR) {
    _ctPredictorEntities--;
  }
  en.en_pwoWorld = NULL;
}

void CWorld::Clear(void)
{
  if (wo_pecWorldBaseClass != NULL) {
    CDLLEntityClass *pdec = wo_pecWorldBaseClass->ecl_pdecDLLClass;
    if (pdec->dec_OnWorldEnd != NULL) {
      pdec->dec_OnWorldEnd(this);
    }
    wo_pecWorldBaseClass = NULL;
  }
  {
    CSetFPUPrecision FPUPrecision(FPT_24);
    wo_penBackgroundViewer = (CEntity *)NULL;
    // destroying an entity takes it out of the live container: walk a copy
    {
      CHeldEntities he(wo_cenEntities);
      for (INDEX i = 0; i < he.he_cenEntities.Count(); i++) {
        he.he_cenEntities[i].Destroy();
      }
    }
    for (INDEX i = 0; i < wo_cenAllEntities.Count(); i++) {
      LetGoOfLeftover(*this, wo_cenAllEntities[i]);
    }
    wo_cenEntities.Clear();
    wo_cenAllEntities.Clear();
    wo_ulNextEntityID = 1;
  }
  wo_baBrushes->ba_abrBrushes.Clear();
  wo_taTerrains->tar_atrTerrains.Clear();
  ClearMovableEntityCaches();
  ClearCollisionGrid();
}

void CWorld::ReinitializeEntities(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CPrecachingScope ps;
  // a restart may destroy entities, which reorders the live list
  CHeldEntities he(wo_cenEntities);
  for (INDEX i = 0; i < he.he_cenEntities.Count(); i++) {
    CEntity &en = he.he_cenEntities[i];
    if (!(en.en_ulFlags & ENF_DELETED)) {
      en.Reinitialize();
    }
  }
}

void CWorld::PrecacheEntities_t(void)
{
  const INDEX ctEntities = wo_cenEntities.Count();
  for (INDEX i = 0; i < ctEntities; i++) {
    CallProgressHook_t(FLOAT(i) / ctEntities);
    wo_cenEntities[i].Precache();
  }
}

void CWorld::FilterEntitiesBySpawnFlags(ULONG ulFlags)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  CSessionState &ses = *_pNetwork->nl_psesState;
  const BOOL bOldInTick = ses.sst_bInTick;
  ses.sst_bInTick = TRUE;

  CSelection<CEntity, ENF_SELECTED> senToRemove;
  for (INDEX i = 0; i < wo_cenEntities.Count(); i++) {
    CEntity &en = wo_cenEntities[i];
    if (en.en_RenderType == CEntity::RT_BRUSH || en.en_RenderType == CEntity::RT_FIELDBRUSH) {
      continue;
    }
    // a game's flags name both a difficulty (low half) and a game mode (high half)
    const ULONG ulShared = en.en_ulSpawnFlags & ulFlags;
    if (ulShared >= 0x10000UL && (ulShared & 0xFFFFUL) != 0) {
      continue;
    }
    senToRemove.Select(en);
  }
  DestroyEntities(senToRemove);

  ses.sst_bInTick = bOldInTick;
}

void CWorld::LinkEntitiesToSectors(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  for (INDEX i = 0; i < wo_cenEntities.Count(); i++) {
    CEntity &en = wo_cenEntities[i];
    en.FindCollisionInfo();
    en.UpdateSpatialRange();
    if (!_bEntitySectorLinksPreLoaded) {
      en.FindSectorsAroundEntity();
    }
  }
  // a moving zoning brush was stored wherever it had gone: its boxes and the entities in its
  // sectors follow its placement, the portal links stay
  for (INDEX i = 0; i < wo_cenEntities.Count(); i++) {
    CEntity &en = wo_cenEntities[i];
    if (en.en_RenderType != CEntity::RT_BRUSH || !(en.en_ulFlags & ENF_ZONING)
     || !(en.en_ulPhysicsFlags & EPF_ISMOVABLE)) {
      continue;
    }
    _bDontDiscardLinks = TRUE;
    en.en_pbrBrush->CalculateBoundingBoxes();
    _bDontDiscardLinks = FALSE;
    CSetFPUPrecision FPUPrecision53(FPT_53);
    FOREACHINLIST(CBrushMip, bm_lnInBrush, en.en_pbrBrush->br_lhBrushMips, itbm) {
      for (INDEX iSector = 0; iSector < itbm->bm_abscSectors.Count(); iSector++) {
        itbm->bm_abscSectors[iSector].FindEntitiesInSector();
      }
    }
  }
}

// Linking adds to the links there are: the old ones go first, or every portal that was linked
// already would lead into its sectors twice.
void CWorld::RebuildLinks(void)
{
  CDynamicArray<CBrush3D> &abr = wo_baBrushes->ba_abrBrushes;
  for (INDEX i = 0; i < abr.Count(); i++) {
    FOREACHINLIST(CBrushMip, bm_lnInBrush, abr[i].br_lhBrushMips, itbm) {
      for (INDEX j = 0; j < itbm->bm_abscSectors.Count(); j++) {
        itbm->bm_abscSectors[j].bsc_rdOtherSidePortals.Clear();
      }
    }
  }
  wo_baBrushes->LinkPortalsAndSectors();
  _bEntitySectorLinksPreLoaded = FALSE;
  LinkEntitiesToSectors();
}
