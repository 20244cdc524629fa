// The set-up of a model object for one frame: frames to blend, scale, view transform, mip and
// light into its record; the placement and culling of its attachments on records of their own;
// and the dispatch of a set-up model to the open pass and the box displays.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Models/ModelVertices.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/GfxLibrary.h>

#include <cmath>

// ---------------------------------------------------------------- frames

// The two frames the animation shows now, the ratio between them and their first vertices.
static void SetFrames(CModelObject &mo, CRenderModel &rm)
{
  CModelData &md = *mo.GetData();
  rm.rm_pmdModel = &md;
  mo.GetFrame(rm.rm_iFrameA, rm.rm_iFrameB, rm.rm_fLerpRatio);
  const SLONG slOffsetA = rm.rm_iFrameA * md.md_VerticesCt, slOffsetB = rm.rm_iFrameB * md.md_VerticesCt;
  if (md.md_FramesCt == 0 || md.md_VerticesCt == 0) {
    rm.rm_pvFrameA = rm.rm_pvFrameB = NULL;
  } else if (md.md_ulFlags & MF_COMPRESSED_16BIT) {
    rm.rm_pvFrameA = md.md_FrameVertices16.sa_pElements + slOffsetA;
    rm.rm_pvFrameB = md.md_FrameVertices16.sa_pElements + slOffsetB;
  } else {
    rm.rm_pvFrameA = md.md_FrameVertices8.sa_pElements + slOffsetA;
    rm.rm_pvFrameB = md.md_FrameVertices8.sa_pElements + slOffsetB;
  }
}

void CModelObject::UnpackVertex(CRenderModel &rm, INDEX iVertex, FLOAT3D &vVertex)
{
  ModelUnpackContext muc;
  muc.SetPacked(rm.rm_pvFrameA, rm.rm_pvFrameB, (rm.rm_pmdModel->md_ulFlags & MF_COMPRESSED_16BIT) != 0,
                rm.rm_fLerpRatio, rm.rm_vScale, rm.rm_vPackedCentre);
  muc.Position(iVertex, vVertex);
}

void CModelObject::CalculateBoundingBox(CRenderModel &rm)
{
  if (rm.rm_ulFlags & RMF_BOXREADY) {
    return;
  }
  SetFrames(*this, rm);
  const CModelData &md = *rm.rm_pmdModel;
  FLOATaabbox3D boxA, boxB;
  if (md.md_FramesCt > 0) {
    boxA = md.md_FrameInfos[rm.rm_iFrameA].mfi_Box;
    boxB = md.md_FrameInfos[rm.rm_iFrameB].mfi_Box;
  }
  for (INDEX i = 1; i <= 3; i++) {
    rm.rm_vBoxMin(i) = BlendPacked(boxA.Min()(i), boxB.Min()(i), rm.rm_fLerpRatio) * mo_Stretch(i);
    rm.rm_vBoxMax(i) = BlendPacked(boxA.Max()(i), boxB.Max()(i), rm.rm_fLerpRatio) * mo_Stretch(i);
  }
  rm.rm_ulFlags |= RMF_BOXREADY;
}

// ---------------------------------------------------------------- set-up

// The object-to-view rotation: a face-forward model turns to the viewer, about its own up axis
// only when half face-forward.
static void SetViewRotation(CRenderModel &rm, const CProjection3D &pr)
{
  const FLOATmatrix3D &mV = pr.pr_mWorldToView, &mR = rm.rm_mRotation;
  const ULONG ulFlags = rm.rm_pmdModel->md_ulFlags;
  if (ulFlags & MF_HALF_FACE_FORWARD) {
    rm.rm_mViewRotation = pr.FacingUpAxisRotation(mR);
  } else if (ulFlags & MF_FACE_FORWARD) {
    // only the banking is kept
    const FLOAT fB = std::sqrt(std::fmax(0.0f, 1.0f - mR(2, 3) * mR(2, 3)));
    FLOAT fSin = 0.0f, fCos = 1.0f;
    if (fB > 0.001f) {
      fSin = mR(2, 1) / fB;
      fCos = mR(2, 2) / fB;
    }
    rm.rm_mViewRotation(1, 1) = fCos;
    rm.rm_mViewRotation(1, 2) = -fSin;
    rm.rm_mViewRotation(1, 3) = 0.0f;
    rm.rm_mViewRotation(2, 1) = fSin;
    rm.rm_mViewRotation(2, 2) = fCos;
    rm.rm_mViewRotation(2, 3) = 0.0f;
    rm.rm_mViewRotation(3, 1) = 0.0f;
    rm.rm_mViewRotation(3, 2) = 0.0f;
    rm.rm_mViewRotation(3, 3) = 1.0f;
  } else {
    rm.rm_mViewRotation = mV * mR;
  }
}

// The mip from the distance factor (the projection's when the caller gave none), the stretch
// and the level-of-detail settings.
static void SetMip(CModelObject &mo, CRenderModel &rm, const CProjection3D &pr)
{
  if (!IsDistanceMipGiven(rm)) {
    FLOAT3D vView;
    pr.PreClip(rm.rm_vPosition, vView);
    rm.rm_fDistanceMip = pr.MipFactor(std::fmin(vView(3), 0.0f));
  }
  const FLOAT fMipFactor = mo.StretchedMipFactor(rm.rm_fDistanceMip);
  rm.rm_fLodFactor = fMipFactor * mdl_fLODMul + mdl_fLODAdd;
  // a manual level may lie past the mips of the data bound since
  const CModelData &md = *rm.rm_pmdModel;
  INDEX iMip = mo.GetMipModel(rm.rm_fLodFactor);
  iMip = iMip >= md.md_MipCt ? md.md_MipCt - 1 : iMip;
  iMip = iMip < 0 ? 0 : iMip;
  rm.rm_iMip = iMip;
  mo.mo_iLastRenderMipLevel = iMip;
  rm.rm_pmmiMipInfo = &rm.rm_pmdModel->md_MipInfos[iMip];
}

static void SetLight(CRenderModel &rm)
{
  if (rm.rm_ulRenderType & RT_SHADING_NONE) {
    rm.rm_colAmbient = 0xFFFFFFFFUL;
    rm.rm_colLight = 0;
  }
  if (rm.rm_vLightDir.Length() > 0.001f) {
    rm.rm_vLightDir.Normalize();
  } else {
    rm.rm_vLightDir = FLOAT3D(0.0f, 0.0f, 0.0f);
  }
  FLOATmatrix3D mInverse = rm.rm_mRotation;
  mInverse.Transpose();
  rm.rm_vLightDirObj = mInverse * rm.rm_vLightDir;
}

// ---------------------------------------------------------------- attachments

// Where the attachment sits: the frame of its position on the parent's blended frame, and its
// relative placement against that frame.
static void PlaceAttachment(CModelObject &mo, CRenderModel &rmMain, CAttachmentModelObject &amo, CRenderModel &rm)
{
  const CAttachedModelPosition &amp = *rmMain.rm_pmdModel->md_aampAttachedPosition.Pointer(amo.amo_iAttachedPosition);
  FLOAT3D vCenter, vFront, vUp;
  mo.UnpackVertex(rmMain, amp.amp_iCenterVertex, vCenter);
  mo.UnpackVertex(rmMain, amp.amp_iFrontVertex, vFront);
  mo.UnpackVertex(rmMain, amp.amp_iUpVertex, vUp);
  vCenter = rmMain.rm_mRotation * vCenter;
  vFront = rmMain.rm_mRotation * vFront;
  vUp = rmMain.rm_mRotation * vUp;
  FLOATmatrix3D mBasis;
  MakeAttachmentBasis(vCenter, vFront, vUp, mBasis);
  const FLOAT3D vOrigin = vCenter + rmMain.rm_vPosition;
  FLOAT3D vRelative = amo.amo_plRelative.pl_vPosition;
  for (INDEX i = 1; i <= 3; i++) {
    vRelative(i) *= mo.mo_Stretch(i);
  }
  rm.rm_vPosition = vOrigin + mBasis * vRelative;
  FLOATmatrix3D mRelative;
  MakeRotationMatrixFast(mRelative, amo.amo_plRelative.pl_aOrientation);
  rm.rm_mRotation = mBasis * mRelative;
}

// Whether an attachment lies wholly outside the view or behind the mirror or warp plane; marks
// the record when it needs no clipping against them.
static BOOL IsAttachmentOutside(CModelObject &moAttached, CRenderModel &rm)
{
  const CProjection3D &pr = *_aprProjection;
  FLOAT3D vView;
  pr.PreClip(rm.rm_vPosition, vView);
  moAttached.CalculateBoundingBox(rm);
  const FLOAT fRadius = std::fmax(rm.rm_vBoxMin.Length(), rm.rm_vBoxMax.Length());
  // the box in view space: a negative stretch swaps a pair of corners
  const FLOATmatrix3D mW = pr.pr_mWorldToView * rm.rm_mRotation;
  FLOAT3D vLo, vHi;
  for (INDEX i = 1; i <= 3; i++) {
    vLo(i) = std::fmin(rm.rm_vBoxMin(i), rm.rm_vBoxMax(i));
    vHi(i) = std::fmax(rm.rm_vBoxMin(i), rm.rm_vBoxMax(i));
  }
  const FLOATobbox3D boxView(FLOATaabbox3D(vLo, vHi), vView, mW);

  if (gap_iOptimizeClipping >= 2) {
    INDEX iTest = pr.TestSphereToFrustum(vView, fRadius);
    if (iTest == 0) {
      iTest = pr.TestBoxToFrustum(boxView);
    }
    if (iTest < 0) {
      return TRUE;
    }
    if (iTest > 0) {
      rm.rm_ulFlags |= RMF_NOCLIP;
    }
  }
  if (pr.pr_bMirror || pr.pr_bViewClipPlane) {
    const FLOATplane3D &plMirror = pr.pr_plMirrorView;
    const FLOAT3D vNormal = (const FLOAT3D &)plMirror;
    const FLOAT fCentre = vNormal % vView - plMirror.pl_distance;
    if (fCentre < -fRadius) {
      return TRUE;
    }
    if (fCentre > fRadius) {
      rm.rm_ulFlags |= RMF_NOCLIPPLANE;
      return FALSE;
    }
    FLOAT fExtent = 0.0f;
    for (INDEX i = 0; i < 3; i++) {
      fExtent += std::fabs(vNormal % boxView.box_avAxis[i]) * boxView.box_vSize(i + 1);
    }
    const FLOAT fBoxCentre = vNormal % boxView.box_vO - plMirror.pl_distance;
    if (fBoxCentre > fExtent) {
      rm.rm_ulFlags |= RMF_NOCLIPPLANE;
    } else if (fBoxCentre < -fExtent) {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CModelObject::CreateAttachment(CRenderModel &rmMain, CAttachmentModelObject &amo)
{
  CRenderModel &rm = *amo.amo_prmRenderModel;
  rm.rm_ulFlags = (rmMain.rm_ulFlags & (RMF_INFOG | RMF_INHAZE | RMF_WEAPON)) | RMF_ATTACHED;
  rm.rm_vLightDir = rmMain.rm_vLightDir;
  rm.rm_fDistanceMip = rmMain.rm_fDistanceMip;
  rm.rm_colLight = rmMain.rm_colLight;
  rm.rm_colAmbient = rmMain.rm_colAmbient;
  // the tint carries this object's colour already, so tints multiply down the tree
  rm.rm_colTint = rmMain.rm_colTint;
  PlaceAttachment(*this, rmMain, amo, rm);

  if (gap_iOptimizeClipping < 1) {
    gap_iOptimizeClipping = 0;
    return TRUE;
  }
  // an attachment out of sight may still carry attachments in sight
  if (IsAttachmentOutside(amo.amo_moModelObject, rm)) {
    return !amo.amo_moModelObject.mo_lhAttachments.IsEmpty();
  }
  return TRUE;
}

// Records of every attachment in a tree, set up or not.
static INDEX CountAttachmentRecords(CModelObject &mo)
{
  INDEX ct = 0;
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo.mo_lhAttachments, itamo) {
    ct += 1 + CountAttachmentRecords(itamo->amo_moModelObject);
  }
  return ct;
}

// The set-up keeps pointers to the attachment records, so a tree's records must not move while
// it is set up and drawn: the stack is grown for the whole tree before the first push.
static void ReserveAttachmentRecords(INDEX ctRecords)
{
  const INDEX ctNeeded = _armRenderModels.Count() + ctRecords;
  if (ctNeeded <= _armRenderModels.sa_ctElements) {
    return;
  }
  const INDEX ctStep = _armRenderModels.ssa_ctStep;
  _armRenderModels.Expand((ctNeeded + ctStep - 1) / ctStep * ctStep);
}

static void SetupAttachments(CModelObject &mo, CRenderModel &rm)
{
  // the viewer's attachments are not drawn: none keeps a record of an earlier set-up
  if (rm.rm_ulFlags & RMF_VIEWER) {
    FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo.mo_lhAttachments, itamo) {
      itamo->amo_prmRenderModel = NULL;
    }
    return;
  }
  if (!(rm.rm_ulFlags & RMF_ATTACHED)) {
    ReserveAttachmentRecords(CountAttachmentRecords(mo));
  }
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo.mo_lhAttachments, itamo) {
    CAttachmentModelObject &amo = *itamo;
    // an attachment that shows no model, or sits past the data's positions, has nothing to draw
    if (amo.amo_moModelObject.GetData() == NULL || !HasAttachmentPosition(rm.rm_pmdModel, amo)) {
      amo.amo_prmRenderModel = NULL;
      continue;
    }
    CRenderModel &rmAttached = _armRenderModels.Push();
    amo.amo_prmRenderModel = &rmAttached;
    if (mo.CreateAttachment(rm, amo)) {
      amo.amo_moModelObject.SetupModelRendering(rmAttached);
    } else {
      amo.amo_prmRenderModel = NULL;
      _armRenderModels.Pop();
    }
  }
}

void CModelObject::SetupModelRendering(CRenderModel &rm)
{
  _sfStats.IncrementCounter(CStatForm::SCI_MODELS);
  const CProjection3D &pr = *_aprProjection;
  SetFrames(*this, rm);
  CModelData &md = *rm.rm_pmdModel;
  rm.rm_ulRenderType = _mrpModelRenderPrefs.GetRenderType();
  rm.rm_colTint = MulColors(rm.rm_colTint, mo_colBlendColor);
  for (INDEX i = 1; i <= 3; i++) {
    rm.rm_vScale(i) = md.md_Stretch(i) * mo_Stretch(i);
  }
  rm.rm_vPackedCentre = md.md_vCompressedCenter;

  // an odd number of mirrored axes reverses the winding, unless the projection reverses it too
  const BOOL bOddNegative = ((rm.rm_vScale(1) < 0) + (rm.rm_vScale(2) < 0) + (rm.rm_vScale(3) < 0)) & 1;
  rm.rm_ulFlags &= ~RMF_MIRRORED;
  if (bOddNegative != (pr.pr_bInverted != 0)) {
    rm.rm_ulFlags |= RMF_MIRRORED;
  }
  SetViewRotation(rm, pr);
  rm.rm_vViewPosition = pr.pr_mWorldToView * (rm.rm_vPosition - pr.pr_vViewerPosition);
  SetMip(*this, rm, pr);
  SetLight(rm);
  PrepareModelForRendering(md);
  SetupAttachments(*this, rm);
}

// ---------------------------------------------------------------- dispatch

void CModelObject::RenderModel(CRenderModel &rm)
{
  if (mo_Stretch == FLOAT3D(0.0f, 0.0f, 0.0f)) {
    return;
  }
  // masks take no attachments
  if (_iRenderingType == MRT_MASK) {
    RenderModel_Mask(rm);
    return;
  }
  if (!(rm.rm_ulFlags & RMF_VIEWER) && (rm.rm_ulRenderType & (RT_TEXTURE_NONE | RT_HIDDEN_LINES | RT_WIRE_ON)) != RT_TEXTURE_NONE) {
    if (rm.rm_ulFlags & (RMF_INFOG | RMF_INHAZE)) {
      CalculateBoundingBox(rm);
    }
    rm.SetModelView();
    RenderModel_View(rm);
  }
  CModelData &md = *rm.rm_pmdModel;
  if (_mrpModelRenderPrefs.BBoxFrameVisible() && rm.rm_iFrameA < md.md_FramesCt) {
    rm.SetModelView();
    const FLOATaabbox3D &box = md.md_FrameInfos[rm.rm_iFrameA].mfi_Box;
    RenderWireframeBox(box.Min(), box.Max(), 0x7F007FFFUL);
  }
  if (_mrpModelRenderPrefs.BBoxAllVisible()) {
    rm.SetModelView();
    FLOATaabbox3D box;
    md.GetAllFramesBBox(box);
    RenderWireframeBox(box.Min(), box.Max(), 0x3F3F3FFFUL);
  }
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    if (itamo->amo_prmRenderModel != NULL) {
      itamo->amo_moModelObject.RenderModel(*itamo->amo_prmRenderModel);
    }
  }
}
