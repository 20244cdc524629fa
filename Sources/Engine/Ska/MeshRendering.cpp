// Drawing a posed instance tree: every mesh prepared, every surface handed to its shader through
// the shader interface with its parameters (which the caller's callback may adjust on a copy),
// or drawn flat grey without one; and the fog and haze the shader interface asks for while a
// surface's shader runs.

#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel.h>   // the render flags RMF_INFOG and RMF_INHAZE
#include <Engine/Ska/ModelInstance.h>

CStaticStackArray<GFXTexCoord> _aTexMipFogy;
CStaticStackArray<GFXTexCoord> _aTexMipHazey;
CStaticStackArray<GFXColor> _aMeshColors;
CStaticStackArray<CTextureObject *> _patoTextures;
CStaticStackArray<GFXTexCoord *> _paTexCoords;

// The fog's height direction and offset in view space for the model being drawn.
static FLOAT3D _vHDirView(0.0f, 0.0f, 0.0f);
static FLOAT _fFogAddH = 0.0f;

// The matrices of a surface prepared in view space; the shader keeps pointers to them until
// its surface is done.
static FLOAT _mIdentity[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
static FLOAT _mViewerToAbs[12];

// What a surface without a shader, or any surface with shaders off, is drawn in.
static COLOR _colFlat = 0xCDCDCDFF;

// A surface's texture coordinates are the shader's UV maps in place.
static_assert(sizeof(MeshTexCoord) == sizeof(GFXTexCoord), "UV maps reach the device as they are");

// ---------------------------------------------------------------- drawing a tree

// The prepared vertices' normals as white lines a fifth of their length, in view space.
static void RenderNormals(void)
{
  gfxDisableTexture();
  for (INDEX iVertex = 0; iVertex < _ctFinalVertices; iVertex++) {
    const GFXVertex4 &vtx = _pavFinalVertices[iVertex];
    const GFXNormal4 &nor = _panFinalNormals[iVertex];
    const FLOAT3D v0(vtx.x, vtx.y, vtx.z);
    const FLOAT3D v1(vtx.x + nor.nx * 0.2f, vtx.y + nor.ny * 0.2f, vtx.z + nor.nz * 0.2f);
    SkaPass::_pdp->DrawLine3D(v0, v1, 0xFFFFFFFF);
  }
}

static void RenderModelMeshes(RenModel &rmd, BOOL bNormals)
{
  for (INDEX iMesh = rmd.rmd_iFirstMesh; iMesh < rmd.rmd_iFirstMesh + rmd.rmd_ctMeshes; iMesh++) {
    RenMesh &rmsh = _aRenMesh[iMesh];
    PrepareMeshForRendering(rmsh, rmd.rmd_iSkeletonLod);
    RenderMesh(rmsh, rmd);
    // each mesh's own prepared vertices, before the next mesh replaces them
    if (bNormals) {
      RenderNormals();
    }
  }
}

void RM_RenderSKA(CModelInstance &mi)
{
  CTopLevelRenderCall rc;
  CalculateRenderingData(mi);
  for (INDEX iModel = 1; iModel < _aRenModels.Count(); iModel++) {
    RenModel &rmd = _aRenModels[iModel];
    RM_SetObjectMatrices(*rmd.rmd_pInstance);
    if (SkaPass::_iRenderingType == SRT_VIEW) {
      RenderModelMeshes(rmd, (_ulFlags & RMF_SHOWNORMALS) != 0);
    } else {
      // a mask has no device to place meshes: every one is placed here
      const BOOL bOldTransformBoneless = _bTransformBonelessModelToViewSpace;
      _bTransformBonelessModelToViewSpace = TRUE;
      RenderModelMeshes(rmd, FALSE);
      _bTransformBonelessModelToViewSpace = bOldTransformBoneless;
    }
  }
  if (SkaPass::_iRenderingType == SRT_VIEW) {
    RenderDebugDisplays(mi);
  }
}

// ---------------------------------------------------------------- drawing a mesh

// The texture the mesh instance gives that name, or NULL.
static CTextureObject *FindTexture(MeshInstance &mshi, INDEX iTextureID)
{
  for (INDEX i = 0; i < mshi.mshi_aTextures.Count(); i++) {
    if (mshi.mshi_aTextures[i].ti_iTextureID == iTextureID) {
      return &mshi.mshi_aTextures[i];
    }
  }
  return NULL;
}

// The surface's geometry: its vertex range of the prepared mesh and its triangles.
static void SetSurfaceGeometry(MeshSurface &msrf)
{
  shaSetVertexArray(_pavFinalVertices + msrf.msrf_iFirstVertex, msrf.msrf_ctVertices);
  shaSetNormalArray(_panFinalNormals + msrf.msrf_iFirstVertex);
  const INDEX ctTriangles = msrf.msrf_aTriangles.Count();
  shaSetIndices(ctTriangles > 0 ? &msrf.msrf_aTriangles[0].iVertex[0] : NULL, ctTriangles * 3);
}

static void SetSurfaceLight(RenModel &rmd)
{
  shaSetLightColor(_colAmbient, _colLight);
  shaSetLightDirection(_vLightDirInView);
  shaSetModelColor(rmd.rmd_pInstance->mi_colModelColor);
}

// The slots of the parameters: textures by name among the mesh instance's, and UV maps from the
// surface's first vertex on.
static void LookUpSlots(const ShaderParams &sp, MeshInstance &mshi, MeshLOD &mlod, MeshSurface &msrf)
{
  _patoTextures.PopAll();
  const INDEX ctTextures = sp.sp_aiTextureIDs.Count();
  CTextureObject **ppto = ctTextures > 0 ? &_patoTextures.Push(ctTextures) : NULL;
  for (INDEX i = 0; i < ctTextures; i++) {
    ppto[i] = FindTexture(mshi, sp.sp_aiTextureIDs[i]);
  }
  _paTexCoords.PopAll();
  const INDEX ctUVMaps = sp.sp_aiTexCoordsIndex.Count();
  GFXTexCoord **ppuv = ctUVMaps > 0 ? &_paTexCoords.Push(ctUVMaps) : NULL;
  for (INDEX i = 0; i < ctUVMaps; i++) {
    const INDEX iMap = sp.sp_aiTexCoordsIndex[i];
    ppuv[i] = NULL;
    if (iMap >= 0 && iMap < mlod.mlod_aUVMaps.Count()) {
      MeshTexCoord *ptc = mlod.mlod_aUVMaps[iMap].muv_aTexCoords.sa_pElements;
      ppuv[i] = ptc != NULL ? (GFXTexCoord *)(ptc + msrf.msrf_iFirstVertex) : NULL;
    }
  }
}

static void RenderSurfaceWithShader(MeshSurface &msrf, CShader *psh, RenMesh &rmsh, RenModel &rmd, MeshLOD &mlod)
{
  // the callback changes a copy: the mesh is shared by every instance that shows it
  const ShaderParams *psp = &msrf.msrf_ShaderParams;
  ShaderParams spAdjusted;
  if (_pAdjustShaderParams != NULL) {
    spAdjusted = msrf.msrf_ShaderParams;
    _pAdjustShaderParams(_pAdjustShaderData, msrf.msrf_iSurfaceID, psh, spAdjusted);
    psp = &spAdjusted;
  }
  LookUpSlots(*psp, *rmsh.rms_pMeshInstance, mlod, msrf);

  CStatTimer &sttSetup = _sfStats.sfm_aTimers[CStatForm::STI_MODELSETUP];
  const BOOL bSetupRunning = sttSetup.stt_tvStarted.tv_llValue != -1;
  if (bSetupRunning) {
    _sfStats.StopTimer(CStatForm::STI_MODELSETUP);
  }
  if (_sfStats.sfm_bEnabled) {
    _sfStats.StartTimer(CStatForm::STI_MODELRENDERING);
  }

  shaBegin(SkaPass::_aprProjection, psh);
  SetSurfaceGeometry(msrf);
  shaSetFlags(msrf.msrf_ShaderParams.sp_ulFlags);
  if (rmsh.rms_bInViewSpace) {
    shaSetObjToViewMatrix(_mIdentity);
    shaSetObjToAbsMatrix(_mViewerToAbs);
  } else {
    shaSetObjToViewMatrix(_mObjToView);
    shaSetObjToAbsMatrix(_mObjectToAbs);
  }
  SetSurfaceLight(rmd);
  // the shader interface keeps the pointers, so the arrays must not be const
  ShaderParams &sp = const_cast<ShaderParams &>(*psp);
  if (_patoTextures.Count() > 0) {
    shaSetTextureArray(&_patoTextures[0], _patoTextures.Count());
  }
  if (_paTexCoords.Count() > 0) {
    shaSetUVMapsArray(&_paTexCoords[0], _paTexCoords.Count());
  }
  if (sp.sp_acolColors.Count() > 0) {
    shaSetColorArray(&sp.sp_acolColors[0], sp.sp_acolColors.Count());
  }
  if (sp.sp_afFloats.Count() > 0) {
    shaSetFloatArray(&sp.sp_afFloats[0], sp.sp_afFloats.Count());
  }
  shaEnd();

  if (_sfStats.sfm_bEnabled) {
    _sfStats.StopTimer(CStatForm::STI_MODELRENDERING);
    if (bSetupRunning) {
      _sfStats.StartTimer(CStatForm::STI_MODELSETUP);
    }
  }
}

// Grey, lit, opaque, without texture or matrices.
static void RenderSurfaceFlat(MeshSurface &msrf, RenModel &rmd)
{
  SetSurfaceGeometry(msrf);
  shaSetTexture(-1);
  shaSetColorArray(&_colFlat, 1);
  SetSurfaceLight(rmd);
  shaDisableBlend();
  shaEnableDepthTest();
  shaEnableDepthWrite();
  shaSetColor(0);
  shaCalculateLight();
  shaRender();
  shaClean();
}

// The viewer's placement in absolute space: the inverse of absolute-to-viewer.
static void InvertAbsToViewer(void)
{
  const FLOAT(&m)[12] = _mAbsToViewer;
  for (INDEX iRow = 0; iRow < 3; iRow++) {
    for (INDEX iCol = 0; iCol < 3; iCol++) {
      _mViewerToAbs[iRow * 4 + iCol] = m[iCol * 4 + iRow];
    }
    _mViewerToAbs[iRow * 4 + 3] = -(m[0 * 4 + iRow] * m[3] + m[1 * 4 + iRow] * m[7] + m[2 * 4 + iRow] * m[11]);
  }
}

void RenderMesh(RenMesh &rmsh, RenModel &rmd)
{
  MeshLOD &mlod = rmsh.rms_pMeshInstance->mshi_pMesh->msh_aMeshLODs[rmsh.rms_iMeshLod];
  InvertAbsToViewer();
  for (INDEX iSurface = 0; iSurface < mlod.mlod_aSurfaces.Count(); iSurface++) {
    MeshSurface &msrf = mlod.mlod_aSurfaces[iSurface];
    // a mask is drawn by the mask shader whatever the display settings say
    if (SkaPass::_iRenderingType == SRT_MASK) {
      RenderSurfaceWithShader(msrf, &_shMaskShader, rmsh, rmd, mlod);
    } else if (msrf.msrf_pShader != NULL && (_ulFlags & RMF_SHOWTEXTURE)) {
      RenderSurfaceWithShader(msrf, msrf.msrf_pShader, rmsh, rmd, mlod);
    } else {
      RenderSurfaceFlat(msrf, rmd);
    }
  }
}

// ---------------------------------------------------------------- fog and haze

BOOL PrepareFog(void)
{
  if (!(_ulRenFlags & RMF_INFOG)) {
    return FALSE;
  }
  _vHDirView = _fog_vHDirView;
  _fFogAddH = _fog_fAddH;
  return TRUE;
}

// Haze reads its view's globals directly.
BOOL PrepareHaze(void)
{
  return (_ulRenFlags & RMF_INHAZE) != 0;
}

// A view-space vertex's coordinates in the fog table and in the haze table.
static inline GFXTexCoord FogCoordinate(const GFXVertex4 &vtx)
{
  const FLOAT fHeight = vtx.x * _vHDirView(1) + vtx.y * _vHDirView(2) + vtx.z * _vHDirView(3);
  return GFXTexCoord{-vtx.z * _fog_fMulZ, (fHeight + _fFogAddH) * _fog_fMulH};
}

static inline GFXTexCoord HazeCoordinate(const GFXVertex4 &vtx)
{
  return GFXTexCoord{(-vtx.z - _haze_hp.hp_fNear) * _haze_fMul, 0.0f};
}

// Coordinates for the fog and haze passes, and the haze's colour on every vertex.
static void SetFogAndHazePasses(BOOL bFog, BOOL bHaze, const GFXVertex4 *pavtx, INDEX ctVertices)
{
  if (bFog) {
    _aTexMipFogy.PopAll();
    GFXTexCoord *ptc = &_aTexMipFogy.Push(ctVertices);
    for (INDEX i = 0; i < ctVertices; i++) {
      ptc[i] = FogCoordinate(pavtx[i]);
    }
    shaSetFogUVMap(ptc);
  }
  if (bHaze) {
    _aTexMipHazey.PopAll();
    GFXTexCoord *ptc = &_aTexMipHazey.Push(ctVertices);
    for (INDEX i = 0; i < ctVertices; i++) {
      ptc[i] = HazeCoordinate(pavtx[i]);
    }
    const COLOR col = AdjustColor(_haze_hp.hp_colHaze, _slTexHueShift, _slTexSaturation);
    const GFXColor gcol{(UBYTE)(col >> 24), (UBYTE)(col >> 16), (UBYTE)(col >> 8), (UBYTE)col};
    GFXColor *pcol = shaGetNewColorArray();
    for (INDEX i = 0; i < ctVertices; i++) {
      pcol[i] = gcol;
    }
    shaSetHazeUVMap(ptc);
    shaSetHazeColorArray(pcol);
  }
}

// The lit colours' alphas faded by the light fog leaves, in place; haze fades a copy that
// becomes the haze colours.
static void FadeLitColors(BOOL bFog, BOOL bHaze, const GFXVertex4 *pavtx, INDEX ctVertices)
{
  GFXColor *pcolLit = shaGetColorArray();
  if (pcolLit == NULL) {
    return;   // nothing lit yet
  }
  if (bFog) {
    for (INDEX i = 0; i < ctVertices; i++) {
      const GFXTexCoord tc = FogCoordinate(pavtx[i]);
      pcolLit[i].a = (UBYTE)((pcolLit[i].a * (ULONG)FogTableLight(tc.u, tc.v)) >> 8);
    }
  }
  if (bHaze) {
    GFXColor *pcolNew = shaGetNewColorArray();
    for (INDEX i = 0; i < ctVertices; i++) {
      pcolNew[i] = pcolLit[i];
      pcolNew[i].a = (UBYTE)((pcolLit[i].a * (ULONG)HazeTableLight(HazeCoordinate(pavtx[i]).u)) >> 8);
    }
    shaSetHazeColorArray(pcolNew);
  }
}

void RM_DoFogAndHaze(BOOL bFogPass)
{
  const BOOL bFog = PrepareFog();
  const BOOL bHaze = PrepareHaze();
  const INDEX ctVertices = shaGetVertexCount();
  const GFXVertex4 *pavtx = shaGetVertexArray();
  if ((!bFog && !bHaze) || ctVertices <= 0 || pavtx == NULL) {
    return;
  }
  if (bFogPass) {
    SetFogAndHazePasses(bFog, bHaze, pavtx, ctVertices);
  } else {
    FadeLitColors(bFog, bHaze, pavtx, ctVertices);
  }
}
