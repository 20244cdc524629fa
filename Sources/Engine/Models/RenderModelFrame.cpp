// The model renderer's scratch arrays, the unpacking and lighting of one model's blended frame
// into them, and FlushElements, the one place where model triangles reach the device, with
// its two debug displays: strips in changing colours and triangle edges over the model.

#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Models/ModelVertices.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxDevice_internal.h>
#include <Engine/Network/Network.h>

#include <cmath>

CStaticStackArray<GFXVertex3> _avtxMipBase;
CStaticStackArray<GFXTexCoord> _atexMipBase;
CStaticStackArray<GFXNormal3> _anorMipBase;
CStaticStackArray<GFXColor> _acolMipBase;
CStaticStackArray<GFXTexCoord> _atexMipFogy;
CStaticStackArray<UBYTE> _ashdMipFogy;
CStaticStackArray<FLOAT> _atx1MipHaze;
CStaticStackArray<UBYTE> _ashdMipHaze;
CStaticStackArray<GFXVertex4> _avtxSrfBase;
CStaticStackArray<GFXNormal4> _anorSrfBase;
CStaticStackArray<GFXTexCoord> _atexSrfBase;
CStaticStackArray<GFXTexCoord> _atexSrfBump;
CStaticStackArray<GFXColor> _acolSrfBase;
CStaticStackArray<FLOAT> _aooqMipShad;
CStaticStackArray<GFXTexCoord4> _atx4SrfShad;

INDEX _ctAllMipVx = 0;
INDEX _ctAllSrfVx = 0;
INDEX _slLR = 0, _slLG = 0, _slLB = 0;
INDEX _slAR = 0, _slAG = 0, _slAB = 0;
INDEX _icol = 0;

const COLOR _acol[32] = {
  0x00000000, 0xFFFFFF00, 0x3F3F3F00, 0x7F7F7F00, 0xBFBFBF00, 0x7F000000, 0xFF000000, 0xFF7F7F00,
  0x007F0000, 0x00FF0000, 0x7FFF7F00, 0x00007F00, 0x0000FF00, 0x7F7FFF00, 0x007F7F00, 0x00FFFF00,
  0x7FFFFF00, 0x7F007F00, 0xFF00FF00, 0xFF7FFF00, 0x7F7F0000, 0xFFFF0000, 0xFFFF7F00, 0x7F3F0000,
  0xFF7F3F00, 0xFFBF7F00, 0x5F3F0F00, 0x8C271700, 0xBF7F1F00, 0xAA646400, 0xC8787800, 0xE68C8C00,
};

void Models_ClearVertexArrays(void)
{
  _avtxMipBase.Clear();
  _atexMipBase.Clear();
  _anorMipBase.Clear();
  _acolMipBase.Clear();
  _atexMipFogy.Clear();
  _ashdMipFogy.Clear();
  _atx1MipHaze.Clear();
  _ashdMipHaze.Clear();
  _avtxSrfBase.Clear();
  _anorSrfBase.Clear();
  _atexSrfBase.Clear();
  _atexSrfBump.Clear();
  _acolSrfBase.Clear();
  _aooqMipShad.Clear();
  _atx4SrfShad.Clear();
}

// ---------------------------------------------------------------- unpacking

void UnpackFrame(CRenderModel &rm, BOOL bKeepNormals)
{
  const ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
  ModelUnpackContext muc;
  muc.SetPacked(rm.rm_pvFrameA, rm.rm_pvFrameB, (rm.rm_pmdModel->md_ulFlags & MF_COMPRESSED_16BIT) != 0,
                rm.rm_fLerpRatio, rm.rm_vScale, rm.rm_vPackedCentre);
  // one frame shown twice needs no blending
  if (rm.rm_pvFrameA == rm.rm_pvFrameB) {
    muc.muc_fRatio = 0.0f;
  }
  const FLOAT3D vLight = rm.rm_vLightDirObj;
  for (INDEX iMipVx = 0; iMipVx < mmi.mmpi_ctMipVx; iMipVx++) {
    const INDEX iVertex = mmi.mmpi_auwMipToMdl[iMipVx];
    FLOAT3D vPosition, vNormal;
    muc.Position(iVertex, vPosition);
    muc.Normal(iVertex, vNormal);
    GFXVertex3 &vtx = _avtxMipBase[iMipVx];
    vtx.x = vPosition(1);
    vtx.y = vPosition(2);
    vtx.z = vPosition(3);
    if (bKeepNormals) {
      GFXNormal3 &nor = _anorMipBase[iMipVx];
      nor.nx = vNormal(1);
      nor.ny = vNormal(2);
      nor.nz = vNormal(3);
    }
    // the light points from the light towards the model: a normal against it is lit fully
    const SWORD swShade = (SWORD)lrintf(-255.0f * (vLight % vNormal));
    const INDEX iShade = swShade < 0 ? 0 : swShade > 255 ? 255 : swShade;
    GFXColor &col = _acolMipBase[iMipVx];
    col.r = pubClipByte[_slAR + ((_slLR * iShade) >> 8)];
    col.g = pubClipByte[_slAG + ((_slLG * iShade) >> 8)];
    col.b = pubClipByte[_slAB + ((_slLB * iShade) >> 8)];
    col.a = (UBYTE)iShade;
  }
}

// ---------------------------------------------------------------- drawing

static void NextStripColor(void)
{
  const COLOR col = _acol[_icol];
  const UBYTE aub[4] = {(UBYTE)(col >> 24), (UBYTE)(col >> 16), (UBYTE)(col >> 8), (UBYTE)col};
  devSetVertexColor(aub);
  _icol = (_icol + 1) % 32;
}

// Each strip in a colour of its own. The triangles come in strip winding (see the
// preparation), so a triangle that starts with the last two vertices drawn, reversed at odd
// places of the strip, adds only its third vertex.
static void DrawStrips(INDEX ctElements, const INDEX *pai)
{
  if (_pGfx->gl_eCurrentAPI != GAT_OGL) {
    return;
  }
  devDisableColorArrayNow();
  gfxDisableTexture();
  NextStripColor();
  devBegin(GFX_TRIANGLE_STRIP);
  INDEX iLast0 = -1, iLast1 = -1, iPlace = 0;
  for (INDEX iElement = 0; iElement + 2 < ctElements; iElement += 3) {
    const INDEX *piV = pai + iElement;
    const BOOL bGoesOn = (iPlace & 1) ? (piV[0] == iLast1 && piV[1] == iLast0) : (piV[0] == iLast0 && piV[1] == iLast1);
    if (bGoesOn) {
      devAddArrayVertex(piV[2]);
      iPlace++;
      iLast0 = iLast1;
      iLast1 = piV[2];
    } else {
      devEnd();
      NextStripColor();
      devBegin(GFX_TRIANGLE_STRIP);
      devAddArrayVertex(piV[0]);
      devAddArrayVertex(piV[1]);
      devAddArrayVertex(piV[2]);
      iPlace = 1;
      iLast0 = piV[1];
      iLast1 = piV[2];
    }
  }
  devEnd();
}

void FlushElements(INDEX ctElements, INDEX *pai)
{
  // the debug displays would show a player what is behind walls
  if (_bMultiPlayer) {
    mdl_bShowStrips = 0;
  }
  if (mdl_bShowStrips) {
    DrawStrips(ctElements, pai);
    return;
  }
  _pGfx->gl_ctModelTriangles += ctElements / 3;
  gfxDrawElements(ctElements, pai);
  if (_bMultiPlayer) {
    mdl_bShowTriangles = 0;
    return;
  }
  if (mdl_bShowTriangles) {
    gfxSetConstantColor(0xFFFF00DE);
    gfxPolygonMode(GFX_POLY_LINE);
    gfxDrawElements(ctElements, pai);
    gfxPolygonMode(GFX_POLY_FILL);
    gfxEnableColorArray();
  }
}
