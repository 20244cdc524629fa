// Lines of a model's triangles over what its view pass drew: the hidden lines of the back
// faces and the wire frame of the front faces, in the render preferences' ink. The same module
// prepares the patch textures' state.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxDevice_internal.h>

// One colour on every surface that has triangles and is not invisible. Unlike the layers'
// walks this one goes past such surfaces, and it ignores the colour masks.
static void OutlineSurfaces(CRenderModel &rm, COLOR col)
{
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  const GFXColor gcol = {(UBYTE)(col >> 24), (UBYTE)(col >> 16), (UBYTE)(col >> 8), (UBYTE)col};
  INDEX iFirst = 0, iBatch = 0, ctBatch = 0;
  for (INDEX iSurface = 0; iSurface < mmi.mmpi_MappingSurfaces.Count(); iSurface++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
    const INDEX iSurfaceFirst = iFirst;
    iFirst += ms.ms_ctSrfEl;
    if (ms.ms_ctSrfVx == 0 || (ms.ms_ulRenderingFlags & SRF_INVISIBLE)) {
      if (ctBatch > 0) {
        FlushElements(ctBatch, &mmi.mmpi_aiElements[iBatch]);
      }
      ctBatch = 0;
      continue;
    }
    for (INDEX iSrfVx = ms.ms_iSrfVx; iSrfVx < ms.ms_iSrfVx + ms.ms_ctSrfVx; iSrfVx++) {
      _acolSrfBase[iSrfVx] = gcol;
    }
    if (ctBatch == 0) {
      iBatch = iSurfaceFirst;
    }
    ctBatch += ms.ms_ctSrfEl;
  }
  if (ctBatch > 0) {
    FlushElements(ctBatch, &mmi.mmpi_aiElements[iBatch]);
  }
}

void RenderWireframe(CRenderModel &rm)
{
  if (!(rm.rm_ulRenderType & (RT_WIRE_ON | RT_HIDDEN_LINES))) {
    return;
  }
  _icol = 0;
  gfxPolygonMode(GFX_POLY_LINE);
  gfxDisableBlend();
  gfxDisableAlphaTest();
  gfxDisableTexture();
  gfxDisableDepthTest();
  gfxSetVertexArray(_avtxSrfBase.sa_pElements, _avtxSrfBase.Count());
  gfxSetColorArray(_acolSrfBase.sa_pElements);
  const COLOR colInk = _mrpModelRenderPrefs.GetInkColor() | 0xFF;
  if (rm.rm_ulRenderType & RT_HIDDEN_LINES) {
    gfxCullFace(GFX_FACE_FRONT);
    OutlineSurfaces(rm, colInk ^ 0x80808080UL);
    gfxCullFace(GFX_FACE_BACK);
  }
  if (rm.rm_ulRenderType & RT_WIRE_ON) {
    gfxCullFace(GFX_FACE_BACK);
    OutlineSurfaces(rm, colInk);
  }
  gfxPolygonMode(GFX_POLY_FILL);
}

// Patches are not drawn: this leaves the device as drawing them over the diffuse layer would
// need it, each shown patch's texture bound with its placement in the texture matrix.
void CModelObject::RenderPatches_View(CRenderModel &rm)
{
  CModelData &md = *rm.rm_pmdModel;
  ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  CTextureData *ptdMain = (CTextureData *)mo_toTexture.GetData();
  const FLOAT fW = ptdMain != NULL ? (FLOAT)ptdMain->td_mexWidth : 1.0f;
  const FLOAT fH = ptdMain != NULL ? (FLOAT)ptdMain->td_mexHeight : 1.0f;
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP);
  gfxDepthFunc(GFX_LESS_EQUAL);
  gfxEnableBlend();
  gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
  gfxDisableAlphaTest();
  devBeginTextureTransform();
  gfxSetColorArray(_acolSrfBase.sa_pElements);
  INDEX iEntry = 0;
  for (INDEX iPatch = 0; iPatch < MAX_TEXTUREPATCHES; iPatch++) {
    CModelPatch &mp = md.md_mpPatches[iPatch];
    CTextureData *ptdPatch = (CTextureData *)mp.mp_toTexture.GetData();
    if (ptdPatch == NULL) {
      continue;
    }
    const BOOL bShown = (mo_PatchMask & (1UL << iPatch)) != 0;
    const BOOL bHasElements = iEntry < mmi.mmpi_aPolygonsPerPatch.Count() &&
                              mmi.mmpi_aPolygonsPerPatch[iEntry].ppp_auwElements.Count() > 0;
    if (bShown && !bHasElements) {
      continue;
    }
    if (bShown) {
      if (_bFlatFill) {
        gfxDisableTexture();
      } else {
        ptdPatch->SetAsCurrent(mp.mp_toTexture.GetFrame());
      }
      devSetTextureTransform(fW / ptdPatch->td_mexWidth / mp.mp_fStretch, fH / ptdPatch->td_mexHeight / mp.mp_fStretch,
                             -mp.mp_mexPositionX / fW, -mp.mp_mexPositionY / fH);
      gfxSetTexCoordArray(_atexSrfBase.sa_pElements, FALSE);
    }
    iEntry++;
  }
  devEndTextureTransform();
}
