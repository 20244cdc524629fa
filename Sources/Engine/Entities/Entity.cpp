/*
 * Gives the base entity its life from construction to release, along with default answers to the
 * queries that derived classes override. Initialize runs Main, which chooses the appearance, and
 * only then links the entity to sectors and precaches. End takes the appearance down again, and
 * Destroy goes further, cutting parent, children and sector links and giving up the live list's
 * reference. Memory goes with the last reference, so a destroyed entity can outlive Destroy with
 * ENF_DELETED set. Model, brush, skeletal model and terrain share one pointer in a union, so the
 * render type has to be known before that pointer is used.
 */
#include <Engine/Entities/Entity.h>
#include <Engine/Light/LightSource.h>

#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/World.h>

#include <cmath>
#include <cstring>

// Raised by each constructor and lowered by each destructor, so destroyed entities that are still
// referenced count too.
INDEX _ctEntities = 0;
const EVoid _eVoidEvent;

CEntity::CEntity(void)
{
  en_RenderType = RT_NONE;
  en_ulPhysicsFlags = 0;
  en_ulCollisionFlags = 0;
  en_ulFlags = 0;
  en_ulSpawnFlags = 0xFFFFFFFFUL;
  en_ctReferences = 0;
  en_ulID = 0;
  en_pecClass = NULL;
  // The union's members share this storage, so this one assignment also clears the brush, skeletal
  // model and terrain pointers.
  en_pmoModelObject = NULL;
  en_psiShadingInfo = NULL;
  en_pciCollisionInfo = NULL;
  en_fSpatialClassificationRadius = -1.0f;
  en_boxSpatialClassification = FLOATaabbox3D();
  en_plpLastPositions = NULL;
  en_pwoWorld = NULL;
  en_penParent = NULL;
  _ctEntities++;
}

// Removes an entity from one of its world's containers, when it is there.
static void RemoveFrom(CDynamicContainer<CEntity> &cen, CEntity *pen)
{
  // Membership is tested first because the container may have let go of the entity before the
  // destructor gets here.
  if (cen.IsMember(pen)) {
    cen.Remove(pen);
  }
}

// Clears and frees an element of a world's brush or terrain archive; FALSE when it is not one.
template<class Type>
static BOOL FreeFromArchive(CDynamicArray<Type> &aArchive, Type *pt)
{
  for (INDEX i = 0; i < aArchive.Count(); i++) {
    if (aArchive.Pointer(i) == pt) {
      pt->Clear();
      aArchive.Delete(pt);
      // The loop ends with the deletion, so the index is not used again after the array has
      // changed.
      return TRUE;
    }
  }
  return FALSE;
}

// End frees models but leaves a brush or terrain, which goes with its archive's element. The
// kept object is told apart by the archive that holds it: after End the render type is gone.
void FreeKeptBrushOrTerrain(CEntity *pen)
{
  CWorld *pwo = pen->en_pwoWorld;
  // Testing the brush pointer tests the shared union pointer. End sets it to NULL for models, so
  // an ended model entity stops here, while a kept brush or terrain goes on to the search.
  if (pwo != NULL && pen->en_pbrBrush != NULL) {
    // The same address is looked up first among the brushes, then among the terrains. A match in
    // the first archive skips the second, and clearing en_pbrBrush afterwards clears en_ptrTerrain
    // as well.
    if (FreeFromArchive(pwo->wo_baBrushes->ba_abrBrushes, pen->en_pbrBrush) ||
        FreeFromArchive(pwo->wo_taTerrains->tar_atrTerrains, pen->en_ptrTerrain)) {
      pen->en_pbrBrush = NULL;
    }
  }
}

CEntity::~CEntity(void)
{
  // a cleared world no longer lists what it let go of
  if (en_pwoWorld != NULL) {
    RemoveFrom(en_pwoWorld->wo_cenAllEntities, this);
  }
  en_rdSectors.Clear();
  // Needs en_pwoWorld, whose archives own the brush or terrain. Without this step the element
  // would stay in the archive after its entity is gone.
  FreeKeptBrushOrTerrain(this);
  en_RenderType = RT_NONE;
  delete en_plpLastPositions;
  en_plpLastPositions = NULL;
  if (en_pecClass != NULL) {
    // Gives back the one use of the class that the entity holds. The pointer is cleared right
    // after, and nothing further down looks at the class.
    en_pecClass->RemReference();
  }
  en_pecClass = NULL;
  en_fSpatialClassificationRadius = -1.0f;
  _ctEntities--;

  if (en_pwoWorld != NULL) {
    // The flags tell which prediction containers to search, so they must still be intact here. A
    // flag without membership does no harm, as RemoveFrom checks.
    if (en_ulFlags & ENF_PREDICTABLE) {
      RemoveFrom(en_pwoWorld->wo_cenPredictable, this);
    }
    if (en_ulFlags & ENF_MARKEDFORPREDICTION) {
      RemoveFrom(en_pwoWorld->wo_cenWillBePredicted, this);
    }
    if (en_ulFlags & ENF_PREDICTOR) {
      RemoveFrom(en_pwoWorld->wo_cenPredictor, this);
      _ctPredictorEntities--;
    }
  }
  // The node is part of this object, so leaving it linked would have the parent's child list run
  // through freed memory.
  if (en_lnInParent.IsLinked()) {
    en_lnInParent.Remove();
  }
}

/*----------------------------------------------------------------- life cycle */

void CEntity::Initialize(const CEntityEvent &eeInput)
{
  // This object lasts until the function returns, so Main, the sector search and Precache all run
  // at 24-bit precision.
  CSetFPUPrecision FPUPrecision(FPT_24);
  // Main may destroy the entity: it lives until the end of this call
  CEntityPointer penThis = this;
  // Main comes first because it sets up the appearance and placement-dependent state that the
  // sector search works from. The two calls after it run even if Main destroyed the entity, which
  // penThis keeps in memory.
  Initialize_internal(eeInput);
  FindSectorsAroundEntity();
  Precache();
}

void CEntity::Initialize_internal(const CEntityEvent &eeInput)
{
  // Kept from before Main so that the zoning switch below happens only on a change. Old flags 0
  // and new flags 2 differ in ENF_ZONING and switch the brush; 2 before and after leaves it alone.
  const ULONG ulOldFlags = en_ulFlags;
  OnInitialize(eeInput);
  if (!IsBrushRenderType(en_RenderType)) {
    return;
  }
  if ((en_ulFlags ^ ulOldFlags) & ENF_ZONING) {
    // zoning brushes classify other entities; the brush switches with the flag
    if (en_ulFlags & ENF_ZONING) {
      en_pbrBrush->SwitchToZoning();
    } else {
      en_pbrBrush->SwitchToNonZoning();
    }
    en_rdSectors.Clear();
  }
  // the renderer draws a field brush with its settings
  CFieldSettings *pfs = GetFieldSettings();
  // NULL, the default answer, leaves the settings already on the brush as they are.
  if (pfs != NULL) {
    en_pbrBrush->br_pfsFieldSettings = pfs;
  }
}

void CEntity::End(void)
{
  CSetFPUPrecision FPUPrecision(FPT_24);
  End_internal();
}

void CEntity::End_internal(void)
{
  // Runs before anything is taken down, so an override can still use the appearance and collision
  // information.
  OnEnd();
  delete en_plpLastPositions;
  en_plpLastPositions = NULL;
  en_fSpatialClassificationRadius = -1.0f;
  en_boxSpatialClassification = FLOATaabbox3D();
  // The render type picks the union member to delete, so it must stay unchanged until this switch
  // has run.
  switch (en_RenderType) {
  case RT_MODEL:
  case RT_EDITORMODEL:
    delete en_pmoModelObject;
    break;
  case RT_SKAMODEL:
  case RT_SKAEDITORMODEL:
    // the instance comes with SetSkaModel, which may not have run
    if (en_pmiModelInstance != NULL) {
      en_pmiModelInstance->Clear();
      delete en_pmiModelInstance;
    }
    break;
  case RT_BRUSH:
  case RT_FIELDBRUSH:
  case RT_TERRAIN:
    // the brush or terrain stays with the entity until it is deleted
    DiscardCollisionInfo();
    en_RenderType = RT_NONE;
    return;
  default:
    en_RenderType = RT_NONE;
    return;
  }
  DiscardCollisionInfo();
  // Clears the whole union after the model or skeletal model is deleted. The destructor then finds
  // NULL and does not search the archives for a stale address.
  en_pmoModelObject = NULL;
  delete en_psiShadingInfo;
  en_psiShadingInfo = NULL;
  en_RenderType = RT_NONE;
}

// Unlike Initialize, this neither searches for sectors nor precaches, so a caller that needs new
// sector links has to ask for them. A brush survives the end half and is there for the start half
// to take up again.
void CEntity::Reinitialize(void)
{
  End_internal();
  Initialize_internal(_eVoidEvent);
}

void CEntity::Destroy(void)
{
  // A second call does nothing; otherwise the live list's reference would be released twice.
  if (en_ulFlags & ENF_DELETED) {
    return;
  }
  // Asked while the entity is still set up, before End_internal and the property reset below.
  CLightSource *pls = GetLightSource();
  if (pls != NULL) {
    pls->DiscardShadowLayers();
  }
  {
    CSetFPUPrecision FPUPrecision(FPT_24);
    End_internal();
  }
  SetDefaultProperties();

  SetParent(NULL);
  // Children are detached, not destroyed, and keep their absolute placement. Each pass unlinks the
  // head of the list, so the loop ends when the list is empty.
  while (!en_lhChildren.IsEmpty()) {
    CEntity &enChild = *LISTITER(CEntity, en_lnInParent)(en_lhChildren);
    enChild.en_penParent = NULL;
    enChild.en_lnInParent.Remove();
  }
  // ENF_DELETED lets those who still hold a reference see that the entity is out of play. It stays
  // among the world's wo_cenAllEntities until its destructor runs.
  en_ulFlags = (en_ulFlags & ~ENF_ALIVE) | ENF_DELETED;
  en_rdSectors.Clear();
  // the live list's reference: the entity goes now unless someone still refers to it
  en_pwoWorld->wo_cenEntities.Remove(this);
  // May delete this object, so it has to be the last statement and no member may be touched after
  // it.
  RemReference();
}

CEntity *CEntity::CreateEntity(const CPlacement3D &plPlacement, SLONG slClassID)
{
  // The ID is looked up in this entity's own class, and must name a class component there because
  // its data is used as the class. The new entity joins the same world, and starting it is left to
  // the caller.
  CEntityComponent *pec = en_pecClass->ComponentForTypeAndID(ECT_CLASS, slClassID);
  return en_pwoWorld->CreateEntity(plPlacement, (CEntityClass *)pec->ec_pvData);
}

/*----------------------------------------------------------------- flags and links */

void CEntity::SetFlags(ULONG ulFlags)
{
  // Replaces every bit. To add one flag a caller merges first, as in SetFlags(GetFlags() |
  // ENF_HIDDEN).
  en_ulFlags = ulFlags;
}

void CEntity::SetPhysicsFlags(ULONG ulFlags)
{
  en_ulPhysicsFlags = ulFlags;
  // Follows the assignment so that the collision information is found with the new flags in place.
  FindCollisionInfo();
}

void CEntity::SetCollisionFlags(ULONG ulFlags)
{
  en_ulCollisionFlags = ulFlags;
  FindCollisionInfo();
}

void CEntity::SetParent(CEntity *penNewParent)
{
  // The old link goes before the new parent is examined, so a refused parent leaves the entity
  // detached, not with its former one.
  if (en_penParent != NULL) {
    en_lnInParent.Remove();
    en_penParent = NULL;
  }
  // Walks up from the new parent to keep the hierarchy free of cycles. If B is a child of A,
  // A.SetParent(B) visits B, then A, finds itself and stops. Making an entity its own parent is
  // caught on the first step.
  for (CEntity *pen = penNewParent; pen != NULL; pen = pen->en_penParent) {
    if (pen == this) {
      return;
    }
  }
  if (penNewParent == NULL) {
    return;
  }
  penNewParent->en_lhChildren.AddTail(en_lnInParent);
  en_penParent = penNewParent;
  // The relative placement is derived from the current absolute one, so attaching does not move
  // the entity.
  en_plRelativeToParent = en_plPlacement;
  en_plRelativeToParent.AbsoluteToRelativeSmooth(penNewParent->en_plPlacement);
}

CEntity *CEntity::GetChildOfClass(const char *strClass)
{
  if (strClass == NULL) {
    return NULL;
  }
  // Only direct children are searched, the earliest attached first, since SetParent adds at the
  // tail. IsOfClass compares the exact class name, so a child of a derived class does not match.
  FOREACHINLIST(CEntity, en_lnInParent, en_lhChildren, itenChild) {
    if (IsOfClass(itenChild, strClass)) {
      return itenChild;
    }
  }
  return NULL;
}

/*----------------------------------------------------------------- queries */

// A box scaled by the absolute stretch, so that a mirrored model keeps its minimum below its maximum.
static FLOATaabbox3D StretchedBox(const FLOAT3D &vMin, const FLOAT3D &vMax, const FLOAT3D &vStretch)
{
  FLOAT3D vMinS, vMaxS;
  for (INDEX i = 1; i <= 3; i++) {
    // With x from -1 to 3 and a stretch of -2 this gives -2 and 6, where the signed factor would
    // give 2 and -6. The box is scaled but not mirrored.
    vMinS(i) = vMin(i) * std::fabs(vStretch(i));
    vMaxS(i) = vMax(i) * std::fabs(vStretch(i));
  }
  return FLOATaabbox3D(vMinS, vMaxS);
}

void CEntity::GetSize(FLOATaabbox3D &box)
{
  switch (en_RenderType) {
  case RT_MODEL:
  case RT_EDITORMODEL:
    en_pmoModelObject->GetCurrentFrameBBox(box);
    box = StretchedBox(box.Min(), box.Max(), en_pmoModelObject->mo_Stretch);
    return;
  case RT_SKAMODEL:
  case RT_SKAEDITORMODEL:
    // the instance comes with SetSkaModel; until then the entity is a point
    if (en_pmiModelInstance == NULL) {
      box = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f));
      return;
    }
    en_pmiModelInstance->GetCurrentColisionBox(box);
    box = StretchedBox(box.Min(), box.Max(), en_pmiModelInstance->mi_vStretch);
    return;
  case RT_BRUSH:
  case RT_FIELDBRUSH:
    // The brush's box is absolute, so the position is taken off to make it relative. A brush at x
    // = 100 with a box from 90 to 110 yields -10 to 10, and GetBoundingBox adds the 100 back.
    box = en_pbrBrush->GetFirstMip()->bm_boxBoundingBox - en_plPlacement.pl_vPosition;
    return;
  case RT_TERRAIN:
    en_ptrTerrain->GetAllTerrainBBox(box);
    return;
  default:
    box = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f));
    return;
  }
}

void CEntity::GetBoundingBox(FLOATaabbox3D &box)
{
  // The collision box is already absolute and takes precedence; only the appearance box needs the
  // position added.
  if (en_pciCollisionInfo != NULL) {
    box = en_pciCollisionInfo->ci_boxCurrent;
    return;
  }
  GetSize(box);
  box += en_plPlacement.pl_vPosition;
}

BOOL CEntity::IsEmptyBrush(void) const
{
  if (!IsBrushRenderType(en_RenderType)) {
    return FALSE;
  }
  return en_pbrBrush->GetFirstMip()->bm_abscSectors.Count() == 0;
}

INDEX CEntity::GetMaxPlayers(void) { return 16; }

CEntity *CEntity::GetPlayerEntity(INDEX iPlayer)
{
  // slots outside the table have no player
  if (iPlayer < 0 || iPlayer >= GetMaxPlayers()) {
    return NULL;
  }
  // The index is within 0 to 15 here. An inactive slot yields NULL even if it still holds an
  // entity pointer.
  CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[iPlayer];
  return pt.pt_bActive ? pt.pt_penPlayerEntity : NULL;
}

// Keeps bits 15 to 30 of the session's number, giving 0 to 65535. Drawing from the session state
// is what keeps the result synchronised, so it suits game logic that must agree between machines.
ULONG CEntity::IRnd(void) { return (_pNetwork->nl_psesState->Rnd() >> 15) & 0xFFFF; }

// Keeps 24 bits and divides by their largest value, so both ends are reachable: 0 gives 0.0 and
// 0xFFFFFF gives exactly 1.0. Code that scales this to an array index must allow for the 1.0.
FLOAT CEntity::FRnd(void) { return ((_pNetwork->nl_psesState->Rnd() >> 7) & 0xFFFFFF) / FLOAT(0xFFFFFF); }

CEntityProperty *CEntity::PropertyForName(const CTString &strPropertyName) { return en_pecClass->PropertyForName(strPropertyName); }

CEntityProperty *CEntity::PropertyForTypeAndID(ULONG ulType, ULONG ulID) { return en_pecClass->PropertyForTypeAndID(ulType, ulID); }

BOOL CEntity::Return(SLONG slThisState, const CEntityEvent &eeReturn) { return FALSE; }

BOOL IsOfClass(CEntity *pen, const char *pstrClassName)
{
  if (pen == NULL || pstrClassName == NULL) {
    return FALSE;
  }
  return strcmp(pen->en_pecClass->ecl_pdecDLLClass->dec_strName, pstrClassName) == 0;
}

BOOL IsDerivedFromClass(CEntity *pen, const char *pstrClassName)
{
  if (pen == NULL || pstrClassName == NULL) {
    return FALSE;
  }
  // Starts at the entity's own class, so an entity counts as derived from its own class, then
  // follows the base links to the end of the chain.
  for (CDLLEntityClass *pdec = pen->en_pecClass->ecl_pdecDLLClass; pdec != NULL; pdec = pdec->dec_pdecBase) {
    if (strcmp(pdec->dec_strName, pstrClassName) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL IsOfSameClass(CEntity *pen1, CEntity *pen2)
{
  if (pen1 == NULL || pen2 == NULL) {
    return FALSE;
  }
  // Compares the class records by address, not by name.
  return pen1->en_pecClass->ecl_pdecDLLClass == pen2->en_pecClass->ecl_pdecDLLClass;
}

/*----------------------------------------------------------------- virtual defaults */


CEntity &CEntity::operator=(CEntity &enOther) { return *this; }

void CEntity::Precache(void) {}
void CEntity::SetDefaultProperties(void) {}
void CEntity::AdjustBones(void) {}
void CEntity::AdjustShaderParams(INDEX iSurfaceID, CShader *pShader, ShaderParams &spParams) {}

void CEntity::OnInitialize(const CEntityEvent &eeInput)
{
  // without a state stack Main runs once, here
  pEventHandler pMain = HandlerForStateAndEvent(1, eeInput.ee_slEvent);
  // A class without a Main handler for this event simply starts without running anything.
  if (pMain != NULL) {
    (this->*pMain)(eeInput);
  }
}

void CEntity::OnEnd(void) {}

const char *CEntity::PrintStackDebug(void) { return "not CRationalEntity"; }

FLOAT CEntity::GetOpacity(void) { return 1.0f; }

SLONG CEntity::GetUsedMemory(void)
{
  // sizeof(*this) is the size of CEntity here, whatever the object's real class, so derived
  // classes add their own members in their overrides.
  SLONG slUsed = sizeof(*this) + en_rdSectors.Count() * sizeof(CRelationLnk);
  if (IsModelRenderType(en_RenderType) && en_pmoModelObject != NULL) {
    slUsed += en_pmoModelObject->GetUsedMemory();
  } else if (IsSkaModelRenderType(en_RenderType) && en_pmiModelInstance != NULL) {
    slUsed += en_pmiModelInstance->GetUsedMemory();
  }
  if (en_psiShadingInfo != NULL) {
    slUsed += sizeof(CShadingInfo);
  }
  if (en_pciCollisionInfo != NULL) {
    slUsed += sizeof(CCollisionInfo) + en_pciCollisionInfo->ci_amsSpheres.Count() * sizeof(CMovingSphere);
  }
  if (en_plpLastPositions != NULL) {
    slUsed += sizeof(CLastPositions) + en_plpLastPositions->lp_avPositions.Count() * sizeof(FLOAT3D);
  }
  return slUsed;
}

CEntity::pEventHandler CEntity::HandlerForStateAndEvent(SLONG slState, SLONG slEvent)
{
  return en_pecClass->HandlerForStateAndEvent(slState, slEvent);
}

BOOL CEntity::HandleEvent(const CEntityEvent &ee) { return FALSE; }

CPlacement3D CEntity::GetLerpedPlacement(void) const
{
  // An entity without a parent is returned where it stands, with no interpolation. A child applies
  // its relative placement to the parent's answer, and because that call is virtual, a parent that
  // interpolates carries its children along.
  if (en_penParent == NULL) {
    return en_plPlacement;
  }
  CPlacement3D pl = en_plRelativeToParent;
  pl.RelativeToAbsoluteSmooth(en_penParent->GetLerpedPlacement());
  return pl;
}

// Each name query has its own empty string: callers may keep the reference.
#define ZE_EMPTY_NAME static const CTString strEmpty; return strEmpty

const CTString &CEntity::GetName(void) const { ZE_EMPTY_NAME; }
const CTString &CEntity::GetDescription(void) const { ZE_EMPTY_NAME; }
CEntity *CEntity::GetTarget(void) const { return NULL; }
BOOL CEntity::IsTargetable(void) const { return FALSE; }
BOOL CEntity::IsMarker(void) const { return FALSE; }
BOOL CEntity::IsImportant(void) const { return FALSE; }
BOOL CEntity::MovesByTargetedRoute(CTString &strTargetProperty) const
{
  return FALSE;
}
BOOL CEntity::DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
{
  return FALSE;
}
CLightSource *CEntity::GetLightSource(void) { return NULL; }
BOOL CEntity::IsTargetValid(SLONG slPropertyOffset, CEntity *penTarget) { return TRUE; }
const CTString &CEntity::GetForceName(INDEX iForce) { ZE_EMPTY_NAME; }

void CEntity::GetForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField)
{
  // earth's gravity and no field
  fsGravity.fs_vDirection = FLOAT3D(0.0f, -1.0f, 0.0f);
  fsGravity.fs_fAcceleration = 9.81f;
  fsGravity.fs_fVelocity = 0.0f;
  // Zero acceleration is what expresses the absence of a field; the direction and velocity of
  // fsField keep whatever the caller had in them.
  fsField.fs_fAcceleration = 0.0f;
}

CEntity *CEntity::GetForceController(INDEX iForce) { return NULL; }
const CTString &CEntity::GetFogName(INDEX iFog) { ZE_EMPTY_NAME; }
BOOL CEntity::GetFog(INDEX iFog, CFogParameters &fpFog) { return FALSE; }
const CTString &CEntity::GetHazeName(INDEX iHaze) { ZE_EMPTY_NAME; }
BOOL CEntity::GetHaze(INDEX iHaze, CHazeParameters &hpHaze, FLOAT3D &vViewDir) { return FALSE; }
const CTString &CEntity::GetMirrorName(INDEX iMirror) { ZE_EMPTY_NAME; }
BOOL CEntity::GetMirror(INDEX iMirror, CMirrorParameters &mpMirror) { return FALSE; }
const CTString &CEntity::GetGradientName(INDEX iGradient) { ZE_EMPTY_NAME; }
BOOL CEntity::GetGradient(INDEX iGradient, CGradientParameters &gpGradient) { return FALSE; }
FLOAT3D CEntity::GetClassificationBoxStretch(void) { return FLOAT3D(1.0f, 1.0f, 1.0f); }
CAnimData *CEntity::GetAnimData(SLONG slPropertyOffset) { return NULL; }
BOOL CEntity::AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient) { return TRUE; }
void CEntity::AdjustMipFactor(FLOAT &fMipFactor) { }
// Hands out the union pointer without looking at the render type, so the caller must already know
// that this is a model entity. The skeletal counterpart below works the same way.
CModelObject *CEntity::GetModelForRendering(void) { return en_pmoModelObject; }
CModelInstance *CEntity::GetModelInstanceForRendering(void) { return en_pmiModelInstance; }
CFieldSettings *CEntity::GetFieldSettings(void) { return NULL; }
void CEntity::RenderParticles(void) {}
INDEX CEntity::GetCollisionBoxIndex(void) { return 0; }
void CEntity::GetCollisionBoxParameters(INDEX iBox, FLOATaabbox3D &box, INDEX &iEquality)
{
  // The instance is checked because a skeletal entity has none until SetSkaModel. Entities with no
  // usable model data fall through to a box of zero size at the origin.
  if (IsSkaModelRenderType(en_RenderType) && en_pmiModelInstance != NULL) {
    box = StretchedBox(en_pmiModelInstance->GetCollisionBoxMin(iBox), en_pmiModelInstance->GetCollisionBoxMax(iBox),
                       en_pmiModelInstance->mi_vStretch);
    iEquality = en_pmiModelInstance->GetCollisionBoxDimensionEquality(iBox);
  } else if (IsModelRenderType(en_RenderType) && en_pmoModelObject->GetData() != NULL) {
    box = StretchedBox(en_pmoModelObject->GetCollisionBoxMin(iBox), en_pmoModelObject->GetCollisionBoxMax(iBox),
                       en_pmoModelObject->mo_Stretch);
    iEquality = en_pmoModelObject->GetCollisionBoxDimensionEquality(iBox);
  } else {
    box = FLOATaabbox3D(FLOAT3D(0.0f, 0.0f, 0.0f));
    iEquality = 0;
  }
}
void CEntity::RenderGameView(CDrawPort *pdp, void *pvUserData) {}
void CEntity::MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX) {}
FLOAT CEntity::GetDepthSortOffset(void) { return 0.0f; }
ULONG CEntity::GetVisTweaks(void) { return 0; }
INDEX CEntity::GetMaxTessellationLevel(void) { return 0; }
// With this default, GetPredictor and GetPredicted both return the entity itself, not NULL.
CEntity *CEntity::GetPredictionPair(void) { return this; }
void CEntity::SetPredictionPair(CEntity *penPair) { }
void CEntity::SetPredictionTime(FLOAT tmAdvance) { }
FLOAT CEntity::GetPredictionTime(void) { return -1.0f; }
// Close to the largest finite 32-bit float, so distances within a world compare below it.
FLOAT CEntity::GetPredictionRange(void) { return 3e38f; }
void CEntity::AddDependentsToPrediction(void) {}
void CEntity::CopyForPrediction(CEntity &enOther) { }
BOOL CEntity::ReceiveItem(const CEntityEvent &ee) { return FALSE; }

void *CEntity::GetEntityInfo(void) { return NULL; }
BOOL CEntity::FillEntityStatistics(EntityStats *pes) { return FALSE; }
