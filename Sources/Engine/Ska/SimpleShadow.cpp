// The blob shadow under a skeletal model: the bottom of its current collision box, a quarter
// larger, laid on the shadow plane and appended in view space to the device's common arrays.
// The model renderer's simple shadows gather there too, and it draws them all in one batch
// when its view pass ends, which the world renderer does before it ends this renderer's pass.

#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel.h>   // the render flags RMF_INFOG and RMF_INHAZE
#include <Engine/Ska/ModelInstance.h>

#include <algorithm>

// The shadow plane in the model's space, lifted towards the viewer by a little more the deeper
// it lies, so that the blob does not fight with the floor's depth; FALSE when the viewer is not
// above the plane.
static BOOL PrepareShadowPlane(const FLOATplane3D &plShadowPlane, FLOAT3D &vNormal, FLOAT &fDistance)
{
  const FLOAT3D vNormalAbs = (const FLOAT3D &)plShadowPlane;
  const FLOAT3D &vViewer = SkaPass::_aprProjection->pr_vViewerPosition;
  if (vNormalAbs % vViewer - plShadowPlane.pl_distance < 0.01f) {
    return FALSE;
  }
  const FLOAT(&m)[12] = _mObjectToAbs;
  vNormal = FLOAT3D(m[0] * vNormalAbs(1) + m[4] * vNormalAbs(2) + m[8] * vNormalAbs(3),
                    m[1] * vNormalAbs(1) + m[5] * vNormalAbs(2) + m[9] * vNormalAbs(3),
                    m[2] * vNormalAbs(1) + m[6] * vNormalAbs(2) + m[10] * vNormalAbs(3));
  const FLOAT fModelDistance = plShadowPlane.pl_distance - vNormalAbs % FLOAT3D(m[3], m[7], m[11]);
  const FLOAT fZ = PointByMatrix(_mObjToViewStretch, vNormal * fModelDistance)(3);
  fDistance = fModelDistance + std::max(-0.001f * fZ, 0.01f);
  return TRUE;
}

static void Darken(GFXColor &col, ULONG ulLight)
{
  col.r = (UBYTE)((col.r * ulLight) >> 8);
  col.g = (UBYTE)((col.g * ulLight) >> 8);
  col.b = (UBYTE)((col.b * ulLight) >> 8);
}

// The shade of a corner seen through the model's fog and haze, by the light each leaves.
static void FadeByFogAndHaze(GFXColor &col, const FLOAT3D &vView)
{
  if ((_ulRenFlags & RMF_INFOG) && _fog_pubTable != NULL) {
    const FLOAT fV = (vView % _fog_vHDirView + _fog_fAddH) * _fog_fMulH;
    Darken(col, FogTableLight(-(vView(3) * _fog_fMulZ), fV));
  }
  if ((_ulRenFlags & RMF_INHAZE) && _haze_pubTable != NULL) {
    Darken(col, HazeTableLight((_haze_fAdd - vView(3)) * _haze_fMul));
  }
}

void RM_AddSimpleShadow_View(CModelInstance &mi, FLOAT fIntensity, const FLOATplane3D &plShadowPlane)
{
  FLOAT3D vNormal;
  FLOAT fDistance;
  if (!PrepareShadowPlane(plShadowPlane, vNormal, fDistance)) {
    return;
  }
  FLOATaabbox3D box;
  mi.GetCurrentColisionBox(box);
  const FLOAT3D vMin = box.Min() * 1.25f, vMax = box.Max() * 1.25f;
  const FLOAT3D avCorners[4] = {FLOAT3D(vMin(1), vMin(2), vMin(3)), FLOAT3D(vMin(1), vMin(2), vMax(3)),
                                FLOAT3D(vMax(1), vMin(2), vMax(3)), FLOAT3D(vMax(1), vMin(2), vMin(3))};
  static const GFXTexCoord atex[4] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
  const UBYTE ubShade = (UBYTE)(fIntensity * 255.0f);
  for (INDEX i = 0; i < 4; i++) {
    // dropped straight onto the plane, along its normal
    const FLOAT3D &v = avCorners[i];
    const FLOAT3D vView = PointByMatrix(_mObjToViewStretch, v - vNormal * (vNormal % v - fDistance));
    _avtxCommon.Push() = GFXVertex4{vView(1), vView(2), vView(3), 0, 0.0f};
    _atexCommon.Push() = atex[i];
    GFXColor col{ubShade, ubShade, ubShade, 0};
    FadeByFogAndHaze(col, vView);
    _acolCommon.Push() = col;
  }
}
