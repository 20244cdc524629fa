#include <Engine/Models/ModelVertices.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Graphics/GfxLibrary.h>

// ---------------------------------------------------------------- unpacking

FLOAT BlendPacked(FLOAT fA, FLOAT fB, FLOAT fRatio)
{
  // exactly on a frame the packed value is taken as it is, without rounding through the blend
  if (fRatio == 0.0f) {
    return fA;
  }
  if (fRatio == 1.0f) {
    return fB;
  }
  return fA + (fB - fA) * fRatio;
}

void VertexNormal16(const ModelFrameVertex16 &mfv, FLOAT3D &vNormal)
{
  const FLOAT fSinH = pfSinTable[mfv.mfv_ubNormH], fCosH = pfCosTable[mfv.mfv_ubNormH];
  const FLOAT fSinP = pfSinTable[mfv.mfv_ubNormP], fCosP = pfCosTable[mfv.mfv_ubNormP];
  vNormal = FLOAT3D(-fSinH * fCosP, fSinP, -fCosH * fCosP);
}

// Degenerate positions (two of the three vertices in one place) give zero axes rather than
// undefined ones.
void MakeAttachmentBasis(const FLOAT3D &vCenter, const FLOAT3D &vFront, const FLOAT3D &vUp, FLOATmatrix3D &mBasis)
{
  const FLOAT3D vA = vCenter - vFront;
  const FLOAT3D vB = vUp - vCenter;
  FLOAT3D vX = vB * vA;
  FLOAT3D vY = vA * vX;
  FLOAT3D vZ = vA;
  mBasis.SetColumn(1, vX.SafeNormalize());
  mBasis.SetColumn(2, vY.SafeNormalize());
  mBasis.SetColumn(3, vZ.SafeNormalize());
}

void ModelUnpackContext::SetFrames(CModelData &md, INDEX iFrameA, INDEX iFrameB, FLOAT fRatio,
                                   const FLOAT3D &vObjectStretch)
{
  const BOOL b16Bit = (md.md_ulFlags & MF_COMPRESSED_16BIT) != 0;
  const INDEX ctVertices = md.md_VerticesCt;
  const void *pvA, *pvB;
  if (b16Bit) {
    pvA = &md.md_FrameVertices16[iFrameA * ctVertices];
    pvB = &md.md_FrameVertices16[iFrameB * ctVertices];
  } else {
    pvA = &md.md_FrameVertices8[iFrameA * ctVertices];
    pvB = &md.md_FrameVertices8[iFrameB * ctVertices];
  }
  FLOAT3D vStretch;
  for (INDEX i = 1; i <= 3; i++) {
    vStretch(i) = md.md_Stretch(i) * vObjectStretch(i);
  }
  SetPacked(pvA, pvB, b16Bit, fRatio, vStretch, md.md_vCompressedCenter);
}

void ModelUnpackContext::SetPacked(const void *pvFrameA, const void *pvFrameB, BOOL b16Bit, FLOAT fRatio,
                                   const FLOAT3D &vStretch, const FLOAT3D &vPackedCentre)
{
  muc_pmfv8A = b16Bit ? NULL : (const ModelFrameVertex8 *)pvFrameA;
  muc_pmfv8B = b16Bit ? NULL : (const ModelFrameVertex8 *)pvFrameB;
  muc_pmfv16A = b16Bit ? (const ModelFrameVertex16 *)pvFrameA : NULL;
  muc_pmfv16B = b16Bit ? (const ModelFrameVertex16 *)pvFrameB : NULL;
  muc_fRatio = fRatio;
  muc_vStretch = vStretch;
  muc_vPackedCentre = vPackedCentre;
}

void ModelUnpackContext::Position(INDEX iVertex, FLOAT3D &vPosition) const
{
  FLOAT3D vA, vB;
  if (muc_pmfv16A != NULL) {
    const ModelFrameVertex16 &mfvA = muc_pmfv16A[iVertex], &mfvB = muc_pmfv16B[iVertex];
    vA = FLOAT3D(mfvA.mfv_swX, mfvA.mfv_swY, mfvA.mfv_swZ);
    vB = FLOAT3D(mfvB.mfv_swX, mfvB.mfv_swY, mfvB.mfv_swZ);
  } else {
    const ModelFrameVertex8 &mfvA = muc_pmfv8A[iVertex], &mfvB = muc_pmfv8B[iVertex];
    vA = FLOAT3D(mfvA.mfv_sbX, mfvA.mfv_sbY, mfvA.mfv_sbZ);
    vB = FLOAT3D(mfvB.mfv_sbX, mfvB.mfv_sbY, mfvB.mfv_sbZ);
  }
  for (INDEX i = 1; i <= 3; i++) {
    vPosition(i) = (BlendPacked(vA(i), vB(i), muc_fRatio) - muc_vPackedCentre(i)) * muc_vStretch(i);
  }
}

void ModelUnpackContext::Normal(INDEX iVertex, FLOAT3D &vNormal) const
{
  FLOAT3D vA, vB;
  if (muc_pmfv16A != NULL) {
    VertexNormal16(muc_pmfv16A[iVertex], vA);
    VertexNormal16(muc_pmfv16B[iVertex], vB);
  } else {
    vA = avGouraudNormals[muc_pmfv8A[iVertex].mfv_ubNormal];
    vB = avGouraudNormals[muc_pmfv8B[iVertex].mfv_ubNormal];
  }
  for (INDEX i = 1; i <= 3; i++) {
    vNormal(i) = BlendPacked(vA(i), vB(i), muc_fRatio);
  }
}

// The blended frames of the model being queried: the attachment and vertex queries set it before
// they unpack, and UnpackVertex reads it.
static ModelUnpackContext _mucQuery;

static void UnpackVertex(INDEX iVertex, FLOAT3D &vVertex)
{
  _mucQuery.Position(iVertex, vVertex);
}

// The context of the frames the model's animation shows now.
static void SetQueryContext(CModelObject &mo)
{
  INDEX iFrameA, iFrameB;
  FLOAT fRatio;
  mo.GetFrame(iFrameA, iFrameB, fRatio);
  _mucQuery.SetFrames(*mo.GetData(), iFrameA, iFrameB, fRatio, mo.mo_Stretch);
}

void CModelObject::UnpackVertex(INDEX iFrame, INDEX iVertex, FLOAT3D &vVertex)
{
  ModelUnpackContext muc;
  muc.SetFrames(*GetData(), iFrame, iFrame, 0.0f, mo_Stretch);
  muc.Position(iVertex, vVertex);
}

// ---------------------------------------------------------------- attachment frames

// The basis and origin of a position in the parent's space, from the query context's frames.
static void PositionFrame(const CAttachedModelPosition &amp, const FLOATmatrix3D &mRotation, const FLOAT3D &vPosition,
                          FLOATmatrix3D &mBasis, FLOAT3D &vOrigin)
{
  FLOAT3D vCenter, vFront, vUp;
  UnpackVertex(amp.amp_iCenterVertex, vCenter);
  UnpackVertex(amp.amp_iFrontVertex, vFront);
  UnpackVertex(amp.amp_iUpVertex, vUp);
  vOrigin = mRotation * vCenter + vPosition;
  MakeAttachmentBasis(vOrigin, mRotation * vFront + vPosition, mRotation * vUp + vPosition, mBasis);
}

// The attachment's relative placement in a position's frame; its offset grows with the
// parent's stretch, as the parent's vertices do.
static void PlaceInFrame(const CModelObject &mo, const CPlacement3D &plRelative, const FLOATmatrix3D &mBasis,
                         const FLOAT3D &vOrigin, FLOATmatrix3D &mRotation, FLOAT3D &vPosition)
{
  FLOATmatrix3D mRelative;
  MakeRotationMatrixFast(mRelative, plRelative.pl_aOrientation);
  FLOAT3D vOffset;
  for (INDEX i = 1; i <= 3; i++) {
    vOffset(i) = plRelative.pl_vPosition(i) * mo.mo_Stretch(i);
  }
  mRotation = mBasis * mRelative;
  vPosition = vOrigin + mBasis * vOffset;
}

void CModelObject::GetAttachmentMatrices(CAttachmentModelObject *pamo, FLOATmatrix3D &mRotation, FLOAT3D &vPosition)
{
  CModelData *pmd = GetData();
  SetQueryContext(*this);
  FLOATmatrix3D mBasis;
  FLOAT3D vOrigin;
  PositionFrame(pmd->md_aampAttachedPosition[pamo->amo_iAttachedPosition], mRotation, vPosition, mBasis, vOrigin);
  PlaceInFrame(*this, pamo->amo_plRelative, mBasis, vOrigin, mRotation, vPosition);
}

// Without an attachment at the position there is no relative placement to apply, and the
// position's own frame is the answer.
void CModelObject::GetAttachmentTransformations(INDEX iPosition, FLOATmatrix3D &mRotation, FLOAT3D &vPosition,
                                                BOOL bPositionFrame)
{
  CModelData *pmd = GetData();
  if (pmd == NULL || iPosition < 0 || iPosition >= pmd->md_aampAttachedPosition.Count()) {
    return;
  }
  SetQueryContext(*this);
  FLOATmatrix3D mBasis;
  FLOAT3D vOrigin;
  PositionFrame(pmd->md_aampAttachedPosition[iPosition], mRotation, vPosition, mBasis, vOrigin);
  CAttachmentModelObject *pamo = bPositionFrame ? NULL : GetAttachmentModel(iPosition);
  if (pamo == NULL) {
    mRotation = mBasis;
    vPosition = vOrigin;
    return;
  }
  PlaceInFrame(*this, pamo->amo_plRelative, mBasis, vOrigin, mRotation, vPosition);
}

BOOL HasAttachmentPosition(const CModelData *pmd, const CAttachmentModelObject &amo)
{
  return pmd != NULL && amo.amo_iAttachedPosition >= 0 &&
         amo.amo_iAttachedPosition < pmd->md_aampAttachedPosition.Count();
}

CPlacement3D CModelObject::GetAttachmentPlacement(CAttachmentModelObject *pamo)
{
  const CAttachedModelPosition &amp = GetData()->md_aampAttachedPosition[pamo->amo_iAttachedPosition];
  const INDEX iFrame = GetFrame();
  FLOAT3D vCenter, vFront, vUp;
  UnpackVertex(iFrame, amp.amp_iCenterVertex, vCenter);
  UnpackVertex(iFrame, amp.amp_iFrontVertex, vFront);
  UnpackVertex(iFrame, amp.amp_iUpVertex, vUp);
  FLOATmatrix3D mBasis;
  MakeAttachmentBasis(vCenter, vFront, vUp, mBasis);
  CPlacement3D plFrame;
  plFrame.pl_vPosition = vCenter;
  DecomposeRotationMatrixNoSnap(plFrame.pl_aOrientation, mBasis);
  CPlacement3D plAttachment = pamo->amo_plRelative;
  plAttachment.RelativeToAbsoluteSmooth(plFrame);
  return plAttachment;
}

// ---------------------------------------------------------------- model vertices

// The mip's own vertex list (made when the model was prepared for rendering) is walked, so only
// the vertices the chosen mip uses are unpacked, and the array grows once per model.
void CModelObject::GetModelVertices(CStaticStackArray<FLOAT3D> &avVertices, FLOATmatrix3D &mRotation,
                                    FLOAT3D &vPosition, FLOAT fNormalOffset, FLOAT fMipFactor)
{
  CModelData *pmd = GetData();
  if (pmd == NULL) {
    return;
  }
  SetQueryContext(*this);
  fMipFactor = StretchedMipFactor(fMipFactor) * mdl_fLODMul + mdl_fLODAdd;
  const INDEX iMip = GetMipModel(fMipFactor);
  if (iMip >= 0 && iMip < pmd->md_MipCt) {
    ModelMipInfo &mmi = pmd->md_MipInfos[iMip];
    const INDEX ctVertices = mmi.mmpi_auwMipToMdl.Count();
    if (ctVertices > 0) {
      FLOAT3D *pvVertices = &avVertices.Push(ctVertices);
      for (INDEX i = 0; i < ctVertices; i++) {
        const INDEX iVertex = mmi.mmpi_auwMipToMdl[i];
        FLOAT3D vVertex, vNormal;
        _mucQuery.Position(iVertex, vVertex);
        if (fNormalOffset != 0.0f) {
          _mucQuery.Normal(iVertex, vNormal);
          vVertex += vNormal * fNormalOffset;
        }
        pvVertices[i] = mRotation * vVertex + vPosition;
      }
    }
  }
  // an attached model that turns to the viewer has no placement of its own for vertices to follow
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo_lhAttachments, itamo) {
    CModelObject &moAttached = itamo->amo_moModelObject;
    CModelData *pmdAttached = moAttached.GetData();
    if (pmdAttached == NULL || (pmdAttached->md_ulFlags & (MF_FACE_FORWARD | MF_HALF_FACE_FORWARD)) ||
        !HasAttachmentPosition(pmd, *itamo)) {
      continue;
    }
    FLOATmatrix3D mAttached = mRotation;
    FLOAT3D vAttached = vPosition;
    GetAttachmentMatrices(itamo, mAttached, vAttached);
    moAttached.GetModelVertices(avVertices, mAttached, vAttached, fNormalOffset, fMipFactor);
  }
}
