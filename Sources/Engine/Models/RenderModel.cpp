// The model passes, the per-model record, the record's view transform and the box displays.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxDevice_internal.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Math/FPUPrecision.h>

#include <cstring>

// Opens and closes the passes that draw models into a view or a shadow mask, and keeps the pass
// state in globals shared with the rest of the model renderer. A pass begins by storing its kind,
// projection and target here, and its end call sets the kind back to MRT_NONE. In between, each
// model's record is placed in absolute space, completed by the set-up, and handed to the device
// through SetModelView. There is one set of globals, so passes cannot nest.
INDEX _iRenderingType = MRT_NONE;
CAnyProjection3D _aprProjection;
CDrawPort *_pdp = NULL;
UBYTE *_pubMask = NULL;
INDEX _slMaskWidth = 0, _slMaskHeight = 0;
CStaticStackArray<CRenderModel> _armRenderModels;
CTextureObject _toSimpleModelShadow;
FLOAT _fWeaponFOVAdjuster = 1.0f;

// One slot for the caller's precision: a second view begun before the first ends would save FPT_24
// here and lose the original.
static FPUPrecisionType _fpuOldPrecision = FPT_24;

// A distance factor the caller did not give holds the bit pattern of this integer.
static const SLONG _slNoDistanceMip = 12345678;

// ---------------------------------------------------------------- the record

CRenderModel::CRenderModel(void)
  : rm_pmdModel(NULL), rm_pmmiMipInfo(NULL), rm_ulRenderType(0), rm_iFrameA(0), rm_iFrameB(0), rm_fLerpRatio(0.0f),
    rm_iMip(0), rm_iTruformLevel(0), rm_pvFrameA(NULL), rm_pvFrameB(NULL), rm_ulFlags(0), rm_colTint(0xFFFFFFFFUL),
    rm_fLodFactor(0.0f), rm_colLight(0), rm_colAmbient(0)
{
  // The bits are copied because an assignment would convert: 12345678.0f is stored as 0x4B3C614E,
  // not 0x00BC614E, and IsDistanceMipGiven would take it for a given factor.
  memcpy(&rm_fDistanceMip, &_slNoDistanceMip, sizeof(rm_fDistanceMip));
}

// The stack's own slots are records too; only a record of a caller ends its model's tree.
CRenderModel::~CRenderModel(void)
{
  const CRenderModel *prmFirst = _armRenderModels.sa_pElements;
  const BOOL bStackSlot = prmFirst != NULL && this >= prmFirst && this <= prmFirst + _armRenderModels.sa_ctElements;
  if (!(rm_ulFlags & RMF_ATTACHED) && !bStackSlot) {
    _armRenderModels.PopAll();
  }
}

BOOL IsDistanceMipGiven(const CRenderModel &rm)
{
  SLONG sl;
  memcpy(&sl, &rm.rm_fDistanceMip, sizeof(sl));
  return sl != _slNoDistanceMip;
}

// Sets the absolute placement only; SetModelView reads the view-space position and rotation, which
// have to be worked out again after a move.
void CRenderModel::SetObjectPlacement(const CPlacement3D &pl)
{
  rm_vPosition = pl.pl_vPosition;
  MakeRotationMatrixFast(rm_mRotation, pl.pl_aOrientation);
}

void CRenderModel::SetObjectPlacement(const FLOAT3D &v, const FLOATmatrix3D &m)
{
  rm_vPosition = v;
  rm_mRotation = m;
}

static BOOL HasClipPlane(const CProjection3D &pr)
{
  return pr.pr_bMirror || pr.pr_bViewClipPlane;
}

void CRenderModel::SetModelView(void)
{
  // Both branches set the state, since the device still holds what the previous model chose.
  if (rm_ulFlags & RMF_NOCLIP) {
    gfxDisableClipping();
  } else {
    gfxEnableClipping();
  }
  // With the optimisation off or no plane in the projection, the plane's state is left as it is.
  if (gap_iOptimizeClipping > 0 && HasClipPlane(*_aprProjection)) {
    if (rm_ulFlags & RMF_NOCLIPPLANE) {
      gfxDisableClipPlane();
    } else {
      gfxEnableClipPlane();
    }
  }
  // column by column: the rotation's columns, then the position
  FLOAT afMatrix[16];
  for (INDEX iColumn = 0; iColumn < 3; iColumn++) {
    for (INDEX iRow = 0; iRow < 3; iRow++) {
      // The matrix indices start at 1 and the array's at 0: row 2 of column 3 lands in element 2 *
      // 4 + 1 = 9.
      afMatrix[iColumn * 4 + iRow] = rm_mViewRotation(iRow + 1, iColumn + 1);
    }
    afMatrix[iColumn * 4 + 3] = 0.0f;
  }
  afMatrix[12] = rm_vViewPosition(1);
  afMatrix[13] = rm_vViewPosition(2);
  afMatrix[14] = rm_vViewPosition(3);
  afMatrix[15] = 1.0f;
  gfxSetViewMatrix(afMatrix);
}

// ---------------------------------------------------------------- passes

void BeginModelRenderingView(CAnyProjection3D &apr, CDrawPort *pdp)
{
  _iRenderingType = MRT_VIEW;
  _pdp = pdp;
  // models are placed in absolute space; a mirror's plane moves a little towards the viewer so
  // that models standing on it are not cut
  apr->pr_plObject.pl_vPosition = FLOAT3D(0.0f, 0.0f, 0.0f);
  apr->pr_plObject.pl_aOrientation = ANGLE3D(0.0f, 0.0f, 0.0f);
  apr->Prepare();
  if (apr->pr_bMirror) {
    apr->pr_plMirrorView.pl_distance -= 0.06f;
  }
  // Taken after the shift, so the device and the later clip plane tests work from the same plane.
  // The shift and the zeroed placement also stay in the caller's projection.
  _aprProjection = apr;
  _pdp->SetProjection(_aprProjection);
  _fpuOldPrecision = GetFPUPrecision();
  SetFPUPrecision(FPT_24);
  // simple shadows are collected here during the pass
  _avtxCommon.PopAll();
  _atexCommon.PopAll();
  _acolCommon.PopAll();
  if (ogl_bTruformLinearNormals) {
    ogl_bTruformLinearNormals = 1;
  }
  if (gap_bForceTruform) {
    gap_bForceTruform = 1;
    gfxSetTruform(_pGfx->gl_iTessellationLevel, ogl_bTruformLinearNormals);
  }
}

void EndModelRenderingView(BOOL bRestoreOrtho)
{
  SetFPUPrecision(_fpuOldPrecision);
  gfxFrontFace(GFX_FACE_CCW);
  // Runs before SetOrtho replaces the view's projection and before _pdp is cleared.
  RenderBatchedSimpleShadows_View();
  if (bRestoreOrtho) {
    _pdp->SetOrtho();
  }
  _iRenderingType = MRT_NONE;
  _pdp = NULL;
  gfxEnableClipping();
  // The last model may have switched the plane off through RMF_NOCLIPPLANE.
  if (HasClipPlane(*_aprProjection)) {
    gfxEnableClipPlane();
  }
}

void BeginModelRenderingMask(CAnyProjection3D &apr, UBYTE *pubMask, INDEX iMaskWidth, INDEX iMaskHeight)
{
  _iRenderingType = MRT_MASK;
  _aprProjection = apr;
  // Only the pointer is kept, so the caller's buffer must live until the pass has ended.
  _pubMask = pubMask;
  _slMaskWidth = iMaskWidth;
  _slMaskHeight = iMaskHeight;
}

void EndModelRenderingMask(void)
{
  _iRenderingType = MRT_NONE;
}

// ---------------------------------------------------------------- box displays

void RenderWireframeBox(const FLOAT3D &vMin, const FLOAT3D &vMax, COLOR col)
{
  if (_pGfx->gl_eCurrentAPI != GAT_OGL) {
    return;
  }
  // Without the depth test the box shows through the model. These states are not restored on
  // return.
  gfxDisableDepthTest();
  gfxDisableDepthWrite();
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxDisableTexture();
  const UBYTE aubColor[4] = {(UBYTE)(col >> 24), (UBYTE)(col >> 16), (UBYTE)(col >> 8), (UBYTE)col};
  devSetVertexColor(aubColor);
  // corners 0..3 go round the bottom, 4..7 round the top above them
  FLOAT3D avCorners[8];
  for (INDEX i = 0; i < 8; i++) {
    // Corner 6 has iBottom 2 and lies in the top half, which gives maximum x, y and z; corner 4
    // above corner 0 has minimum x and z.
    const INDEX iBottom = i & 3;
    avCorners[i] = FLOAT3D((iBottom == 1 || iBottom == 2) ? vMax(1) : vMin(1), i >= 4 ? vMax(2) : vMin(2),
                           iBottom >= 2 ? vMax(3) : vMin(3));
  }
  static const INDEX aiEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                       {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
  devBegin(GFX_LINES);
  for (const INDEX *piEdge : aiEdges) {
    for (INDEX iEnd = 0; iEnd < 2; iEnd++) {
      const FLOAT3D &v = avCorners[piEdge[iEnd]];
      devAddVertex3(v(1), v(2), v(3));
    }
  }
  devEnd();
}
