// What the skeletal renderer draws to show its work rather than the model: after a view pass's
// meshes the wireframe, all bones, the bones the animations move and the collision box, as the
// renderer flags and the display settings ask; and the tools' drawings of one bone with the
// vertices it moves, of a collision box and of a ground square. Everything is in view space:
// lines go through the pass's draw port, triangles straight to the device.

#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>

// Colours of the displays.
static const COLOR COL_WIREFRAME = 0xCDCDCDFF;
static const COLOR COL_SKELETON = 0x5A5ADCFF;
static const COLOR COL_ACTIVEBONE = 0x00FF00FF;
static const COLOR COL_SHOWNBONE = 0xFFFF00FF;
static const COLOR COL_COLISIONBOX = 0x3FFF3F00;   // alpha raised when drawn

// ---------------------------------------------------------------- lines

// The box's twelve edges: corners 0 to 3 round its bottom from the minimum, 4 to 7 above them.
static void RenderWireframeBox(FLOAT3D vMin, FLOAT3D vMax, COLOR col)
{
  gfxDisableTexture();
  FLOAT3D av[8];
  for (INDEX i = 0; i < 8; i++) {
    const INDEX iBottom = i & 3;
    const FLOAT3D v((iBottom == 1 || iBottom == 2) ? vMax(1) : vMin(1), i >= 4 ? vMax(2) : vMin(2),
                    iBottom >= 2 ? vMax(3) : vMin(3));
    av[i] = PointByMatrix(_mObjToViewStretch, v);
  }
  static const INDEX aiEdges[12][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {0, 4}, {1, 5},
                                       {2, 6}, {3, 7}, {4, 5}, {5, 6}, {6, 7}, {7, 4}};
  for (const INDEX *piEdge : aiEdges) {
    SkaPass::_pdp->DrawLine3D(av[piEdge[0]], av[piEdge[1]], col);
  }
}

// A bone as a double pyramid along its -z: from its start to its end, widest (a twentieth of
// its length to each side) a tenth of the way along.
static void RenderBone(RenBone &rb, COLOR col)
{
  const FLOAT fLength = rb.rbn_pBone->sb_fBoneLength;
  const FLOAT w = fLength / 20.0f;
  const FLOAT(&m)[12] = rb.rbn_mPlacement;
  const FLOAT3D vStart = PointByMatrix(m, FLOAT3D(0.0f, 0.0f, 0.0f));
  const FLOAT3D vEnd = PointByMatrix(m, FLOAT3D(0.0f, 0.0f, -fLength));
  const FLOAT3D av[4] = {PointByMatrix(m, FLOAT3D(-w, -w, -2 * w)), PointByMatrix(m, FLOAT3D(w, -w, -2 * w)),
                         PointByMatrix(m, FLOAT3D(w, w, -2 * w)), PointByMatrix(m, FLOAT3D(-w, w, -2 * w))};
  CDrawPort &dp = *SkaPass::_pdp;
  for (const FLOAT3D &v : av) {
    dp.DrawLine3D(vStart, v, col);
    dp.DrawLine3D(vEnd, v, col);
  }
  dp.DrawLine3D(av[0], av[1], col);
  dp.DrawLine3D(av[1], av[2], col);
  dp.DrawLine3D(av[2], av[3], col);
  dp.DrawLine3D(av[0], av[3], col);
}

// ---------------------------------------------------------------- after a view pass

// Every surface again, as grey lines pulled towards the viewer.
static void RenderWireframe(void)
{
  gfxDisableTexture();
  gfxPolygonMode(GFX_POLY_LINE);
  gfxEnableDepthBias();
  COLOR colWire = COL_WIREFRAME;
  for (INDEX iModel = 1; iModel < _aRenModels.Count(); iModel++) {
    RenModel &rmd = _aRenModels[iModel];
    for (INDEX iMesh = rmd.rmd_iFirstMesh; iMesh < rmd.rmd_iFirstMesh + rmd.rmd_ctMeshes; iMesh++) {
      RenMesh &rmsh = _aRenMesh[iMesh];
      PrepareMeshForRendering(rmsh, rmd.rmd_iSkeletonLod);
      MeshLOD &mlod = rmsh.rms_pMeshInstance->mshi_pMesh->msh_aMeshLODs[rmsh.rms_iMeshLod];
      for (INDEX iSurface = 0; iSurface < mlod.mlod_aSurfaces.Count(); iSurface++) {
        MeshSurface &msrf = mlod.mlod_aSurfaces[iSurface];
        const INDEX ctTriangles = msrf.msrf_aTriangles.Count();
        shaClean();
        shaSetVertexArray(_pavFinalVertices + msrf.msrf_iFirstVertex, msrf.msrf_ctVertices);
        shaSetIndices(ctTriangles > 0 ? &msrf.msrf_aTriangles[0].iVertex[0] : NULL, ctTriangles * 3);
        shaSetTexture(-1);
        shaSetColorArray(&colWire, 1);
        shaSetColor(0);
        shaDisableBlend();
        shaRender();
        shaClean();
      }
    }
  }
  gfxDisableDepthBias();
  gfxPolygonMode(GFX_POLY_FILL);
}

// Bones are drawn over everything, in view space as they are.
static void BeginBones(void)
{
  gfxDisableTexture();
  gfxDisableDepthTest();
  gfxSetViewMatrix(NULL);
}

static void RenderSkeleton(void)
{
  BeginBones();
  for (INDEX iBone = 1; iBone < _aRenBones.Count(); iBone++) {
    RenderBone(_aRenBones[iBone], COL_SKELETON);
  }
  gfxEnableDepthTest();
}

// The first bone of the model of that name, or NULL.
static RenBone *FindModelBone(const RenModel &rmd, INDEX iBoneID)
{
  for (INDEX iBone = rmd.rmd_iFirstBone; iBone < rmd.rmd_iFirstBone + rmd.rmd_ctBones; iBone++) {
    if (_aRenBones[iBone].rbn_pBone->sb_iID == iBoneID) {
      return &_aRenBones[iBone];
    }
  }
  return NULL;
}

// The bones that the animations blending shows have envelopes for; a bone may be drawn more
// than once.
static void RenderActiveBones(void)
{
  BeginBones();
  for (INDEX iModel = 1; iModel < _aRenModels.Count(); iModel++) {
    const RenModel &rmd = _aRenModels[iModel];
    CModelInstance &mi = *rmd.rmd_pInstance;
    for (INDEX iState = FirstBlendedState(mi); iState < mi.mi_aAnimQueue.Count(); iState++) {
      AnimList &al = mi.mi_aAnimQueue[iState];
      for (INDEX iEntry = 0; iEntry < al.al_aAnims.Count(); iEntry++) {
        INDEX iAnimSet, iAnim;
        if (!mi.FindAnimationByID(al.al_aAnims[iEntry].ae_iAnimID, &iAnimSet, &iAnim)) {
          continue;
        }
        const Animation &an = mi.mi_aAnimSets[iAnimSet].as_Anims[iAnim];
        for (INDEX iEnvelope = 0; iEnvelope < an.an_aBones.Count(); iEnvelope++) {
          RenBone *prb = FindModelBone(rmd, an.an_aBones[iEnvelope].be_iBoneID);
          if (prb != NULL) {
            RenderBone(*prb, COL_ACTIVEBONE);
          }
        }
      }
    }
  }
  gfxEnableDepthTest();
}

void RenderDebugDisplays(CModelInstance &mi)
{
  if (_ulFlags & RMF_WIREFRAME) {
    RenderWireframe();
  }
  if (ska_bShowSkeleton || (_ulFlags & RMF_SHOWSKELETON)) {
    RenderSkeleton();
  }
  if (_ulFlags & RMF_SHOWACTIVEBONES) {
    RenderActiveBones();
  }
  if (ska_bShowColision) {
    RM_SetObjectMatrices(mi);
    if (mi.mi_aColisionBoxes.Count() > 0) {
      RM_RenderColisionBox(mi, mi.GetCurrentColisionBox(), COL_COLISIONBOX);
    }
  }
}

// ---------------------------------------------------------------- tools

void RM_RenderColisionBox(CModelInstance &mi, ColisionBox &cb, COLOR col)
{
  gfxSetViewMatrix(NULL);
  if (_ulFlags & RMF_WIREFRAME) {
    RenderWireframeBox(cb.cb_vMin, cb.cb_vMax, col | 0xFF);
    return;
  }
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxDisableTexture();
  gfxCullFace(GFX_FACE_NONE);
  gfxDisableDepthWrite();
  gfxSetConstantColor(col | 0x7F);
  // corner i: minimum y with bit 4, maximum x with bit 2, maximum z with bit 1
  GFXVertex4 avtx[8];
  for (INDEX i = 0; i < 8; i++) {
    const FLOAT3D v((i & 2) ? cb.cb_vMax(1) : cb.cb_vMin(1), (i & 4) ? cb.cb_vMin(2) : cb.cb_vMax(2),
                    (i & 1) ? cb.cb_vMax(3) : cb.cb_vMin(3));
    const FLOAT3D vView = PointByMatrix(_mObjToViewStretch, v);
    avtx[i] = GFXVertex4{vView(1), vView(2), vView(3), 0, 0.0f};
  }
  static INDEX aiTriangles[36] = {0, 3, 1, 0, 2, 3, 5, 1, 3, 7, 5, 3, 2, 7, 3, 6, 7, 2,
                                  4, 2, 0, 4, 6, 2, 5, 0, 1, 5, 4, 0, 4, 5, 7, 6, 4, 7};
  gfxSetVertexArray(avtx, 8);
  gfxDrawElements(36, aiTriangles);
  gfxDisableBlend();
  gfxEnableDepthTest();
  RenderWireframeBox(cb.cb_vMin, cb.cb_vMax, 0x000000FF);
  gfxEnableDepthWrite();
  gfxDisableDepthBias();
  gfxDisableBlend();
}

// The meshes of the models that have the bone are drawn over, transparent but where the bone
// moves them, orange as strongly as it does; the bone (of the last model that has it) over all.
void RM_RenderBone(CModelInstance &mi, INDEX iBoneID)
{
  CTopLevelRenderCall rc;
  CalculateRenderingData(mi);
  gfxEnableBlend();
  gfxEnableDepthTest();

  INDEX iBone = -1;
  CStaticStackArray<INDEX> aiMeshes;
  for (INDEX iModel = 1; iModel < _aRenModels.Count(); iModel++) {
    const RenModel &rmd = _aRenModels[iModel];
    RenBone *prb = FindModelBone(rmd, iBoneID);
    if (prb == NULL) {
      continue;
    }
    iBone = (INDEX)(prb - &_aRenBones[0]);
    for (INDEX iMesh = rmd.rmd_iFirstMesh; iMesh < rmd.rmd_iFirstMesh + rmd.rmd_ctMeshes; iMesh++) {
      const RenMesh &rmsh = _aRenMesh[iMesh];
      for (INDEX iWeight = rmsh.rms_iFirstWeight; iWeight < rmsh.rms_iFirstWeight + rmsh.rms_ctWeights; iWeight++) {
        if (_aRenWeights[iWeight].rwt_pWeightMap->mwm_iID == iBoneID) {
          aiMeshes.Push() = iMesh;
          break;
        }
      }
    }
  }

  for (INDEX i = 0; i < aiMeshes.Count(); i++) {
    RenMesh &rmsh = _aRenMesh[aiMeshes[i]];
    MeshLOD &mlod = rmsh.rms_pMeshInstance->mshi_pMesh->msh_aMeshLODs[rmsh.rms_iMeshLod];
    const INDEX ctVertices = mlod.mlod_aVertices.Count();
    _aMeshColors.PopAll();
    GFXColor *pacol = ctVertices > 0 ? &_aMeshColors.Push(ctVertices) : NULL;
    for (INDEX iVertex = 0; iVertex < ctVertices; iVertex++) {
      pacol[iVertex] = GFXColor{127, 127, 127, 0};
    }
    PrepareMeshForRendering(rmsh, _aRenModels[rmsh.rms_iRenModel].rmd_iSkeletonLod);
    for (INDEX iWeight = rmsh.rms_iFirstWeight; iWeight < rmsh.rms_iFirstWeight + rmsh.rms_ctWeights; iWeight++) {
      const RenWeight &rw = _aRenWeights[iWeight];
      if (rw.rwt_iRenBone != iBone) {
        continue;
      }
      const CStaticArray<MeshVertexWeight> &amww = rw.rwt_pWeightMap->mwm_aVertexWeight;
      for (INDEX iEntry = 0; iEntry < amww.Count(); iEntry++) {
        GFXColor &col = pacol[amww[iEntry].mww_iVertex];
        col.r = 255;
        col.g = 127;
        col.b = 0;
        // several maps of the bone add up, wrapping round as a byte does
        col.a = (UBYTE)(col.a + (SLONG)(amww[iEntry].mww_fWeight * 255.0f));
      }
    }
    for (INDEX iSurface = 0; iSurface < mlod.mlod_aSurfaces.Count(); iSurface++) {
      MeshSurface &msrf = mlod.mlod_aSurfaces[iSurface];
      const INDEX ctTriangles = msrf.msrf_aTriangles.Count();
      shaSetVertexArray(_pavFinalVertices + msrf.msrf_iFirstVertex, msrf.msrf_ctVertices);
      shaSetNormalArray(_panFinalNormals + msrf.msrf_iFirstVertex);
      shaSetIndices(ctTriangles > 0 ? &msrf.msrf_aTriangles[0].iVertex[0] : NULL, ctTriangles * 3);
      shaSetTexture(-1);
      shaCalculateLight();
      GFXColor *pacolLit = shaGetColorArray();
      for (INDEX iVertex = 0; iVertex < msrf.msrf_ctVertices; iVertex++) {
        pacolLit[iVertex] = pacol[msrf.msrf_iFirstVertex + iVertex];
      }
      shaEnableBlend();
      shaBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
      shaRender();
      shaClean();
    }
  }

  if (iBone >= 0) {
    gfxSetViewMatrix(NULL);
    gfxDisableDepthTest();
    RenderBone(_aRenBones[iBone], COL_SHOWNBONE);
  }
  gfxDisableBlend();
}

void RM_RenderGround(CTextureObject &to)
{
  gfxSetConstantColor(0xFFFFFFFF);
  gfxEnableDepthTest();
  gfxEnableDepthWrite();
  gfxDisableAlphaTest();
  gfxDisableBlend();
  gfxCullFace(GFX_FACE_NONE);
  CTextureData *ptd = (CTextureData *)to.GetData();
  if (ptd != NULL) {
    ptd->SetAsCurrent(0);
  } else {
    gfxDisableTexture();
  }
  static const FLOAT afCorners[4][2] = {{45.0f, -45.0f}, {-45.0f, -45.0f}, {-45.0f, 45.0f}, {45.0f, 45.0f}};
  static GFXTexCoord atex[4] = {{45.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 45.0f}, {45.0f, 45.0f}};
  GFXVertex4 avtx[4];
  for (INDEX i = 0; i < 4; i++) {
    const FLOAT3D v = PointByMatrix(_mAbsToViewer, FLOAT3D(afCorners[i][0], 0.0f, afCorners[i][1]));
    avtx[i] = GFXVertex4{v(1), v(2), v(3), 0, 0.0f};
  }
  static INDEX aiTriangles[6] = {0, 2, 1, 0, 3, 2};
  gfxSetVertexArray(avtx, 4);
  gfxSetTexCoordArray(atex, FALSE);
  gfxDrawElements(6, aiTriangles);
}
