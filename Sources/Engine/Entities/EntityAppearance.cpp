// What an entity looks like: the appearance kinds, models, skeletal models, textures and
// attachments with their fallbacks to the editor's defaults, the class's components, sounds,
// points on the entity and the ring of its last positions.

#include <Engine/Entities/Entity.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Brushes/BrushArchive.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Network/Network.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Terrain/TerrainArchive.h>
#include <Engine/World/World.h>

#include <cmath>

// Gives an entity its visible form and answers questions that depend on it. An InitAs call comes
// first: it picks the render type and prepares what the setters work on, which most of them use
// without a check. The setters then fill it from a file, some with an editor default behind it, or
// from a component of the entity's class, and a change of shape ends in a refresh of the spatial
// range and collision info. The render type tells which reading of the shared pointer is valid, so
// it is tested before that pointer is used as a brush, a terrain or a model.
#define DEFAULT_MODEL "Models\\Editor\\Axis.mdl"
#define DEFAULT_SKAMODEL "Models\\Editor\\Ska\\Axis.smc"
#define DEFAULT_TEXTURE "Textures\\Editor\\Default.tex"
#define DEFAULT_SOUND "Sounds\\Default.wav"

// Loads the editor's default resource; when even that is missing the installation is broken
// beyond play.
template<class Load>
static void LoadDefault(const char *strDefault, const char *strFatal, Load load)
{
  // The constants are written with backslashes, so the path is converted before loading. The fatal
  // text is a format that takes the file name first and the error second.
  try {
    load(CTString(CTFileName::convertFromWin32(strDefault)));
  } catch (char *strError) {
    FatalError(Translate(strFatal), strDefault, strError);
  }
}

// Loads a resource by file name, or the default in its place.
template<class Load>
static void LoadOrDefault(const CTFileName &fnm, const char *strDefault, const char *strFatal, Load load)
{
  // The first error is dropped without a message. The same callable runs a second time with the
  // default's name, so it must tolerate being called again after it has thrown.
  try {
    load(fnm);
  } catch (char *) {
    LoadDefault(strDefault, strFatal, load);
  }
}

/*----------------------------------------------------------------- appearance kinds */

// Frees the brush or terrain an ended entity kept; defined beside the entity's destructor.
void FreeKeptBrushOrTerrain(CEntity *pen);

// The brush and the terrain share one pointer with the models, and after End only the archive
// that holds the kept object tells which it is: an entity starting as another kind gives it up
// first, or the archive would keep an object whose entity no longer knows of it.
template<class Type>
static void GiveUpKeptObjectIn(CEntity *pen, CDynamicArray<Type> &aArchive, Type *pt)
{
  // With any render type but RT_NONE the shared pointer is not a kept object. The pointer may
  // really address another kind, so it is only compared with the archive's addresses and never
  // read through.
  if (pen->en_RenderType != CEntity::RT_NONE || pt == NULL) {
    return;
  }
  for (INDEX i = 0; i < aArchive.Count(); i++) {
    if (aArchive.Pointer(i) == pt) {
      // Leave at once after freeing, because the loop is walking the very archive that held the
      // object.
      FreeKeptBrushOrTerrain(pen);
      return;
    }
  }
}

// Used by the kinds that can reuse neither a brush nor a terrain, so no archive has to be searched
// to learn which one was kept.
static void GiveUpKeptObject(CEntity *pen)
{
  if (pen->en_RenderType == CEntity::RT_NONE) {
    FreeKeptBrushOrTerrain(pen);
  }
}

void CEntity::InitAsVoid(void)
{
  // Must run before the render type is set, since it acts only while the type is still RT_NONE.
  GiveUpKeptObject(this);
  en_RenderType = RT_VOID;
  // The pointer is shared, so this also leaves no brush or terrain behind: a later InitAsBrush
  // finds NULL and makes a new one.
  en_pmoModelObject = NULL;
}

// A model needs its shading found again wherever it stands.
void CEntity::InitAsModel(void)
{
  GiveUpKeptObject(this);
  // A kept brush or terrain would show up here as a model object, so the assertion also relies on
  // the call above having cleared the pointer.
  ASSERT(en_pmoModelObject == NULL);
  en_RenderType = RT_MODEL;
  en_pmoModelObject = new CModelObject;
  en_psiShadingInfo = new CShadingInfo;
  en_ulFlags &= ~ENF_SHADINGVALID;
}

void CEntity::InitAsEditorModel(void)
{
  // Runs first because it sets RT_MODEL itself; the editor type then replaces it.
  InitAsModel();
  en_RenderType = RT_EDITORMODEL;
}

// Only the shading info is created here. The model instance arrives with SetSkaModel_t, which must
// run before anything that reads the instance.
void CEntity::InitAsSkaModel(void)
{
  GiveUpKeptObject(this);
  en_RenderType = RT_SKAMODEL;
  en_psiShadingInfo = new CShadingInfo;
  en_ulFlags &= ~ENF_SHADINGVALID;
}

// A brush entity keeps its brush when it ends: starting again reuses it.
static void InitBrush(CEntity *pen, CEntity::RenderType rt)
{
  // Only a kept terrain is given up; a kept brush passes through to be reused below.
  GiveUpKeptObjectIn(pen, pen->en_pwoWorld->wo_taTerrains->tar_atrTerrains, pen->en_ptrTerrain);
  // Just these types show that a non-NULL shared pointer is a brush. RT_NONE qualifies because a
  // kept terrain was given up one step earlier. The test reads the old type, so it must stay ahead
  // of the assignment.
  const BOOL bHasBrush = (pen->en_RenderType == CEntity::RT_NONE || pen->en_RenderType == CEntity::RT_BRUSH ||
                          pen->en_RenderType == CEntity::RT_FIELDBRUSH) && pen->en_pbrBrush != NULL;
  pen->en_RenderType = rt;
  if (!bHasBrush) {
    // The brush is created inside the world's archive and tied to this entity. It gets one empty
    // mip, so code that asks for the first mip, as GetEntityPointRatio does, finds one.
    CBrush3D *pbr = pen->en_pwoWorld->wo_baBrushes->ba_abrBrushes.New(1);
    pbr->br_penEntity = pen;
    CBrushMip *pbm = new CBrushMip;
    pbm->bm_pbrBrush = pbr;
    pbr->br_lhBrushMips.AddTail(pbm->bm_lnInBrush);
    pen->en_pbrBrush = pbr;
    // The boxes are calculated before the spatial range is updated at the end of the function.
    pbr->CalculateBoundingBoxes();
  }
  pen->UpdateSpatialRange();
}

void CEntity::InitAsBrush(void) { InitBrush(this, RT_BRUSH); }

void CEntity::InitAsFieldBrush(void) { InitBrush(this, RT_FIELDBRUSH); }

void CEntity::InitAsSkaEditorModel(void)
{
  InitAsSkaModel();
  en_RenderType = RT_SKAEDITORMODEL;
}

void CEntity::InitAsTerrain(void)
{
  // The mirror of InitBrush: a kept brush is given up, while a kept terrain stays and is reused
  // with its contents, skipping the setup below.
  GiveUpKeptObjectIn(this, en_pwoWorld->wo_baBrushes->ba_abrBrushes, en_pbrBrush);
  en_RenderType = RT_TERRAIN;
  if (en_ptrTerrain == NULL) {
    en_ptrTerrain = en_pwoWorld->wo_taTerrains->tar_atrTerrains.New(1);
    en_ptrTerrain->te_penEntity = this;
    en_ptrTerrain->CreateEmptyTerrain_t(257, 257);
    en_ptrTerrain->SetTerrainSize(FLOAT3D(256.0f, 50.0f, 256.0f));
    en_ptrTerrain->SetShadowMapsSize(0, 0);
    en_ptrTerrain->UpdateShadowMap();
  }
  UpdateSpatialRange();
}

// Only the type changes. Both kinds of a pair use the same model data, so nothing is reloaded, and
// any other render type is left alone.
void CEntity::SwitchToModel(void)
{
  if (en_RenderType == RT_EDITORMODEL) {
    en_RenderType = RT_MODEL;
  } else if (en_RenderType == RT_SKAEDITORMODEL) {
    en_RenderType = RT_SKAMODEL;
  }
}

void CEntity::SwitchToEditorModel(void)
{
  if (en_RenderType == RT_MODEL) {
    en_RenderType = RT_EDITORMODEL;
  } else if (en_RenderType == RT_SKAMODEL) {
    en_RenderType = RT_SKAEDITORMODEL;
  }
}

/*----------------------------------------------------------------- models */

void CEntity::SetModel(const CTFileName &fnmModel)
{
  // Needs the model object from InitAsModel. The range and collision info are refreshed afterwards
  // even when the default was loaded, since its shape differs too.
  LoadOrDefault(fnmModel, DEFAULT_MODEL, "ETRSCannot load default model '%s':\n%s",
                [this](const CTFileName &fnm) { en_pmoModelObject->SetData_t(fnm); });
  UpdateSpatialRange();
  FindCollisionInfo();
}

void CEntity::SetModel(SLONG idModelComponent)
{
  // There is no default on this path: the id must name a model component of the class, as the
  // result is used unchecked.
  CEntityComponent *pec = ComponentForTypeAndID(ECT_MODEL, idModelComponent);
  en_pmoModelObject->SetData((CModelData *)pec->ec_pvData);
  UpdateSpatialRange();
  FindCollisionInfo();
}

void CEntity::SetSkaModel_t(const CTString &fnmModel)
{
  // parsed first: a failure leaves the current instance as it was
  CModelInstance *pmiNew = ParseSmcFile_t(CTFileName(fnmModel));
  // The entity owns its instance, so the old one is cleared and deleted here. Pointers to it held
  // elsewhere become invalid after a successful call.
  if (en_pmiModelInstance != NULL) {
    en_pmiModelInstance->Clear();
    delete en_pmiModelInstance;
  }
  en_pmiModelInstance = pmiNew;
  SetSkaColisionInfo();
}

// FALSE does not mean the entity has no model: it means the default was loaded in place of the
// requested one.
BOOL CEntity::SetSkaModel(const CTString &fnmModel)
{
  try {
    SetSkaModel_t(fnmModel);
    return TRUE;
  } catch (char *strError) {
    WarningMessage("%s\n\rLoading default model.\n", strError);
  }
  // Calls LoadDefault directly, because LoadOrDefault would swallow the error that the warning
  // above reports.
  LoadDefault(DEFAULT_SKAMODEL, "ETRSCannot load default model '%s':\n%s", [this](const CTFileName &fnm) { SetSkaModel_t(fnm); });
  return FALSE;
}

void CEntity::SetSkaColisionInfo(void)
{
  // Collision needs at least one box. The substitute is 1 wide, 2 high and 1 deep, with its bottom
  // at the entity's origin and centred on it sideways.
  if (en_pmiModelInstance->mi_aColisionBoxes.Count() == 0) {
    en_pmiModelInstance->AddColisionBox("Default", FLOAT3D(-0.5f, 0.0f, -0.5f), FLOAT3D(0.5f, 2.0f, 0.5f));
  }
  UpdateSpatialRange();
  FindCollisionInfo();
}

void CEntity::SetModelColor(const COLOR colBlend) { en_pmoModelObject->SetModelColor(colBlend); }

COLOR CEntity::GetModelColor(void) const { return en_pmoModelObject->GetModelColor(); }

CTFileName CEntity::GetModel(void)
{
  CModelData *pmd = en_pmoModelObject->GetData();
  return pmd != NULL ? pmd->GetName() : CTFileName();
}

void CEntity::StartModelAnim(INDEX iNewModelAnim, ULONG ulFlags) { en_pmoModelObject->PlayAnim(iNewModelAnim, ulFlags); }

void CEntity::SetModelMainTexture(const CTFileName &fnmTexture)
{
  // A texture does not alter the shape, so no range or collision refresh follows.
  LoadOrDefault(fnmTexture, DEFAULT_TEXTURE, "ETRSCannot load default texture '%s':\n%s",
                [this](const CTFileName &fnm) { en_pmoModelObject->mo_toTexture.SetData_t(fnm); });
}

void CEntity::SetModelMainTexture(SLONG idTextureComponent)
{
  // An id the class does not have yields NULL, which is handed on to SetData; the reflection and
  // specular setters do the same.
  en_pmoModelObject->mo_toTexture.SetData(GetTextureDataForComponent(idTextureComponent));
}

void CEntity::SetModelReflectionTexture(SLONG idTextureComponent)
{
  en_pmoModelObject->mo_toReflection.SetData(GetTextureDataForComponent(idTextureComponent));
}

void CEntity::SetModelSpecularTexture(SLONG idTextureComponent)
{
  en_pmoModelObject->mo_toSpecular.SetData(GetTextureDataForComponent(idTextureComponent));
}

CTFileName CEntity::GetModelMainTexture(void)
{
  CTextureData *ptd = en_pmoModelObject->mo_toTexture.GetData();
  return ptd != NULL ? ((CAnimData *)ptd)->GetName() : CTFileName();
}

void CEntity::StartModelMainTextureAnim(INDEX iNewTextureAnim)
{
  en_pmoModelObject->mo_toTexture.PlayAnim(iNewTextureAnim, 0);
}

void CEntity::AddAttachment(INDEX iAttachment, ULONG ulIDModel, ULONG ulIDTexture)
{
  // NULL means no attachment was created for this index, and the call then ends without effect.
  CAttachmentModelObject *pamo = en_pmoModelObject->AddAttachmentModel(iAttachment);
  if (pamo == NULL) {
    return;
  }
  pamo->amo_moModelObject.SetData(GetModelDataForComponent(ulIDModel));
  pamo->amo_moModelObject.mo_toTexture.SetData(GetTextureDataForComponent(ulIDTexture));
}

void CEntity::AddAttachment(INDEX iAttachment, CTFileName fnmModel, CTFileName fnmTexture)
{
  // An empty model name is accepted as a request for no attachment, so callers need not test for
  // it.
  if (fnmModel == "" || en_pmoModelObject == NULL) {
    return;
  }
  CAttachmentModelObject *pamo = en_pmoModelObject->AddAttachmentModel(iAttachment);
  if (pamo == NULL) {
    return;
  }
  try {
    pamo->amo_moModelObject.SetData_t(fnmModel);
  } catch (char *) {
    // Without its model the new attachment is useless, so it is taken off again.
    en_pmoModelObject->RemoveAttachmentModel(pamo->amo_iAttachedPosition);
    return;
  }
  // A texture that fails to load costs only the texture: the attachment stays, and neither a
  // default nor a message follows.
  try {
    pamo->amo_moModelObject.mo_toTexture.SetData_t(fnmTexture);
  } catch (char *) {
  }
}

void CEntity::RemoveAttachment(INDEX iAttachment) { en_pmoModelObject->RemoveAttachmentModel(iAttachment); }

void CEntity::SetModelAttachmentReflectionTexture(INDEX iAttachment, SLONG idTextureComponent)
{
  CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(iAttachment);
  if (pamo != NULL) {
    pamo->amo_moModelObject.mo_toReflection.SetData(GetTextureDataForComponent(idTextureComponent));
  }
}

void CEntity::SetModelAttachmentSpecularTexture(INDEX iAttachment, SLONG idTextureComponent)
{
  CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(iAttachment);
  if (pamo != NULL) {
    pamo->amo_moModelObject.mo_toSpecular.SetData(GetTextureDataForComponent(idTextureComponent));
  }
}

void CEntity::ModelChangeNotify(void)
{
  // The render type decides which pointer may be examined. Brushes, terrains and models without
  // data give FALSE, so the refresh is skipped for them.
  const BOOL bHasModel = IsModelRenderType(en_RenderType) ? en_pmoModelObject->GetData() != NULL
                                                          : IsSkaModelRenderType(en_RenderType) && en_pmiModelInstance != NULL;
  if (bHasModel) {
    UpdateSpatialRange();
    FindCollisionInfo();
  }
}

void CEntity::TerrainChangeNotify(void)
{
  // Rebuild first, so that the range is measured on the changed terrain.
  en_ptrTerrain->ReBuildTerrain(TRUE);
  UpdateSpatialRange();
}

// The renderer takes a plain function and a data pointer, so the entity travels as pData. Whoever
// registers this must pass a CEntity, as both bone queries below do.
void EntityAdjustBonesCallback(void *pData)
{
  ((CEntity *)pData)->AdjustBones();
}

void EntityAdjustShaderParamsCallback(void *pData, INDEX iSurfaceID, CShader *pShader, ShaderParams &spParams)
{
  ((CEntity *)pData)->AdjustShaderParams(iSurfaceID, pShader, spParams);
}

BOOL CEntity::GetBoneRelPosition(INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint)
{
  // With the object placed at the origin and unrotated, the absolute position the renderer returns
  // is the position relative to the entity.
  RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0.0f, 0.0f, 0.0f), ANGLE3D(0.0f, 0.0f, 0.0f)));
  RM_SetBoneAdjustCallback(&EntityAdjustBonesCallback, this);
  return RM_GetBoneAbsPosition(*en_pmiModelInstance, iBoneID, vStartPoint, vEndPoint);
}

BOOL CEntity::GetBoneAbsPosition(INDEX iBoneID, FLOAT3D &vStartPoint, FLOAT3D &vEndPoint)
{
  // Placement and callback are set before each query, as the renderer would otherwise use those
  // left by an earlier one. The lerped placement gives the position between ticks.
  RM_SetObjectPlacement(GetLerpedPlacement());
  RM_SetBoneAdjustCallback(&EntityAdjustBonesCallback, this);
  return RM_GetBoneAbsPosition(*en_pmiModelInstance, iBoneID, vStartPoint, vEndPoint);
}

/*----------------------------------------------------------------- components */

CEntityComponent *CEntity::ComponentForTypeAndID(EntityComponentType ectType, SLONG slID)
{
  return en_pecClass->ComponentForTypeAndID(ectType, slID);
}

// An unknown id gives an empty file name.
CTFileName CEntity::FileNameForComponent(EntityComponentType ectType, SLONG slID)
{
  CEntityComponent *pec = ComponentForTypeAndID(ectType, slID);
  return pec != NULL ? pec->ec_fnmComponent : CTFileName();
}

CTextureData *CEntity::GetTextureDataForComponent(SLONG slID)
{
  CEntityComponent *pec = ComponentForTypeAndID(ECT_TEXTURE, slID);
  return pec != NULL ? (CTextureData *)pec->ec_pvData : NULL;
}

CModelData *CEntity::GetModelDataForComponent(SLONG slID)
{
  CEntityComponent *pec = ComponentForTypeAndID(ECT_MODEL, slID);
  return pec != NULL ? (CModelData *)pec->ec_pvData : NULL;
}

void CEntity::PrecacheModel(SLONG slID) { en_pecClass->ecl_pdecDLLClass->PrecacheModel(slID); }
void CEntity::PrecacheTexture(SLONG slID) { en_pecClass->ecl_pdecDLLClass->PrecacheTexture(slID); }
void CEntity::PrecacheSound(SLONG slID) { en_pecClass->ecl_pdecDLLClass->PrecacheSound(slID); }
void CEntity::PrecacheClass(SLONG slID, INDEX iUser) { en_pecClass->ecl_pdecDLLClass->PrecacheClass(slID, iUser); }

/*----------------------------------------------------------------- sounds */

void CEntity::PlaySound(CSoundObject &so, SLONG idSoundComponent, ULONG ulFlags)
{
  // The id must exist in the class, since the component is read without a test; GetSoundLength has
  // the same condition.
  CEntityComponent *pec = ComponentForTypeAndID(ECT_SOUND, idSoundComponent);
  so.Play((CSoundData *)pec->ec_pvData, ulFlags);
}

void CEntity::PlaySound(CSoundObject &so, const CTFileName &fnmSound, ULONG ulFlags)
{
  // The sound object is captured by reference, which works because the callable runs only during
  // this call.
  LoadOrDefault(fnmSound, DEFAULT_SOUND, "ETRSCannot load default sound '%s':\n%s",
                [&so, ulFlags](const CTFileName &fnm) { so.Play_t(fnm, ulFlags); });
}

FLOAT CEntity::GetSoundLength(SLONG idSoundComponent)
{
  CEntityComponent *pec = ComponentForTypeAndID(ECT_SOUND, idSoundComponent);
  return (FLOAT)((CSoundData *)pec->ec_pvData)->GetSecondsLength();
}

/*----------------------------------------------------------------- points and polygons */

void CEntity::GetEntityPointRatio(const FLOAT3D &vRatio, FLOAT3D &vPoint, BOOL bLerped)
{
  // A ratio of 0 is the box's minimum and 1 its maximum on that axis. For a box from (-0.5, 0,
  // -0.5) to (0.5, 2, 0.5), the ratio (0.5, 0.5, 0.5) gives the offset (0, 1, 0). Ratios are not
  // clamped: 1.5 on the second axis gives 3, above the box.
  if (IsModelRenderType(en_RenderType) || IsSkaModelRenderType(en_RenderType)) {
    const INDEX iBox = GetCollisionBoxIndex();
    FLOAT3D vMin, vMax;
    if (_pNetwork->nl_iGameVersion <= 2 && IsModelRenderType(en_RenderType)) {
      // older games measured the model's box unstretched
      vMin = en_pmoModelObject->GetCollisionBoxMin(iBox);
      vMax = en_pmoModelObject->GetCollisionBoxMax(iBox);
    } else if (_pNetwork->nl_iGameVersion <= 2 && en_pmiModelInstance != NULL) {
      // a skeletal model has no model object: its instance's box, unstretched alike
      vMin = en_pmiModelInstance->GetCollisionBoxMin(iBox);
      vMax = en_pmiModelInstance->GetCollisionBoxMax(iBox);
    } else {
      // iEquality is filled because the call requires it; only the box is used here.
      FLOATaabbox3D box;
      INDEX iEquality;
      GetCollisionBoxParameters(iBox, box, iEquality);
      vMin = box.Min();
      vMax = box.Max();
    }
    FLOAT3D vOffset;
    for (INDEX i = 1; i <= 3; i++) {
      vOffset(i) = vMin(i) + (vMax(i) - vMin(i)) * vRatio(i);
    }
    // The stored rotation matrix belongs to the current placement, so a lerped orientation needs a
    // matrix of its own. Rotation comes before the position is added, as the offset is in the
    // entity's own space.
    if (bLerped) {
      const CPlacement3D pl = GetLerpedPlacement();
      FLOATmatrix3D m;
      MakeRotationMatrixFast(m, pl.pl_aOrientation);
      vPoint = m * vOffset + pl.pl_vPosition;
    } else {
      vPoint = en_mRotation * vOffset + en_plPlacement.pl_vPosition;
    }
    return;
  }
  if (en_RenderType == RT_BRUSH) {
    // The ratio is applied straight to the box, with no rotation or position added, and bLerped
    // has no influence.
    const FLOATaabbox3D &box = en_pbrBrush->GetFirstMip()->bm_boxBoundingBox;
    for (INDEX i = 1; i <= 3; i++) {
      vPoint(i) = box.Min()(i) + (box.Max()(i) - box.Min()(i)) * vRatio(i);
    }
    return;
  }
  // Other kinds, field brushes and terrains among them, answer with their position whatever the
  // ratio.
  vPoint = en_plPlacement.pl_vPosition;
}

// Takes an offset in the entity's own axes, in units rather than box ratios, and uses the current
// placement, not the lerped one.
void CEntity::GetEntityPointFixed(const FLOAT3D &vOffset, FLOAT3D &vPoint)
{
  vPoint = en_mRotation * vOffset + en_plPlacement.pl_vPosition;
}

void CEntity::GetModelVerticesAbsolute(CStaticStackArray<FLOAT3D> &avVertices, FLOAT fNormalOffset, FLOAT fMipFactor)
{
  CPlacement3D pl = GetLerpedPlacement();
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, pl.pl_aOrientation);
  // Anything that is not a plain model is treated as skeletal, so the entity must be one of the
  // two and have its model set.
  if (IsModelRenderType(en_RenderType)) {
    en_pmoModelObject->GetModelVertices(avVertices, mRotation, pl.pl_vPosition, fNormalOffset, fMipFactor);
  } else {
    en_pmiModelInstance->GetModelVertices(avVertices, mRotation, pl.pl_vPosition, fNormalOffset, fMipFactor);
  }
}

CBrushPolygon *CEntity::GetWorldPolygonPointer(INDEX ibpo)
{
  // -1 stands for no polygon and maps to NULL; GetWorldPolygonIndex makes the reverse step. Any
  // other index must lie within the archive's polygon list.
  return ibpo == -1 ? NULL : en_pwoWorld->wo_baBrushes->ba_apbpoPolygons[ibpo];
}

INDEX CEntity::GetWorldPolygonIndex(CBrushPolygon *pbpo)
{
  return pbpo == NULL ? -1 : pbpo->bpo_iInWorld;
}

// The ring is built on the first call, and only that call's count matters: later calls get the
// existing ring at its first size, even if they ask for more.
CLastPositions *CEntity::GetLastPositions(INDEX ctPositions)
{
  const FLOAT tmNow = _pTimer->CurrentTick();
  if (en_plpLastPositions == NULL) {
    // a ring needs a slot: a count of 0 or less would make one that cannot be indexed
    const INDEX ctRing = ctPositions > 0 ? ctPositions : 1;
    en_plpLastPositions = new CLastPositions;
    en_plpLastPositions->lp_ctPositions = ctRing;
    en_plpLastPositions->lp_avPositions.New(ctRing);
    // Each slot starts at the current position, so one read before it was written still holds a
    // real place.
    for (INDEX i = 0; i < ctRing; i++) {
      en_plpLastPositions->lp_avPositions[i] = en_plPlacement.pl_vPosition;
    }
    en_plpLastPositions->lp_iLast = 0;
    en_plpLastPositions->lp_ctUsed = 0;
    en_plpLastPositions->lp_tmLastAdded = tmNow;
  }
  // When time has passed since the last entry, the newest position is entered again, so an entity
  // that stood still gets an entry as well. One call adds at most one, however long the gap, and a
  // ring just made gets none because its time equals tmNow.
  if (tmNow > en_plpLastPositions->lp_tmLastAdded) {
    en_plpLastPositions->AddPosition(en_plpLastPositions->GetPosition(0));
  }
  return en_plpLastPositions;
}
