#pragma once
// Shared set-up of the shadow tests: the graphics library with the shadow settings at their
// defaults, a device whose texture calls are recorded, and the polygons of room-builder rooms.

#include "../Brushes/RoomTestSupport.h"

#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Light/ShadowMap.h>

#include <vector>

namespace shadowtest {

// One recorded call of the device: what was bound or uploaded.
struct DeviceCall {
  std::string dc_strCall;        // "bind" or "upload"
  ULONG dc_ulName;               // bound name
  const ULONG *dc_pulTexels;     // uploaded texels
  INDEX dc_iWidth, dc_iHeight;   // uploaded size
  BOOL dc_bSame;                 // uploaded over storage of the same size and format
};

inline std::vector<DeviceCall> &DeviceCalls(void)
{
  static std::vector<DeviceCall> aCalls;
  return aCalls;
}

// A device that hands out names from 100 on and records binds and uploads.
inline void InstallRecordingDevice(void)
{
  static ULONG ulNextName = 100;
  DeviceCalls().clear();
  gfxGenerateTexture = [](ULONG &ulName) { ulName = ulNextName++; };
  gfxDeleteTexture = [](ULONG &ulName) { ulName = 0; };
  gfxSetTexture = [](ULONG &ulName, CTexParams &) { DeviceCalls().push_back({"bind", ulName, NULL, 0, 0, FALSE}); };
  gfxUploadTexture = [](ULONG *pul, INDEX iW, INDEX iH, ULONG, BOOL bSame) {
    DeviceCalls().push_back({"upload", 0, pul, iW, iH, bSame});
  };
}

// The graphics library with the shadow settings as declared; no device.
inline void StartShadowParts(void)
{
  enttest::StartEntityParts();
  if (_pGfx == NULL) {
    _pGfx = new CGfxLibrary;
  }
  ResetTextureFunctions();
  UncacheShadows();
  _pGfx->gl_slProbeBudget = 256 * 1024;
  shd_iStaticSize = 8;
  shd_bAllowFlats = 1;
  shd_iForceFlats = 0;
  shd_bColorize = 0;
  shd_iAllowDynamic = 1;
  gfx_tmProbeDecay = 30.0f;
  _penLightUpdating = NULL;
}

// The polygon of a box sector whose absolute plane faces along the given axis direction.
inline CBrushPolygon &FacePolygon(CBrushSector &bsc, const FLOAT3D &vNormal)
{
  for (INDEX i = 0; i < bsc.bsc_abpoPolygons.Count(); i++) {
    CBrushPolygon &bpo = bsc.bsc_abpoPolygons[i];
    if (((FLOAT3D &)bpo.bpo_pbplPlane->bpl_plAbsolute - vNormal).Length() < 1e-4f) {
      return bpo;
    }
  }
  ADD_FAILURE() << "no such face";
  return bsc.bsc_abpoPolygons[0];
}

// A room (facing in) in a brush entity of the world, with its shadow maps sized.
inline CBrushSector &AddRoom(CWorld &wo, const FLOAT3D &vMin, const FLOAT3D &vMax, const FLOAT3D &vAt = FLOAT3D(0, 0, 0))
{
  CEntity *pen = roomtest::NewEntity(wo, vAt);
  CBrush3D *pbr = roomtest::AttachBrush(pen);
  CBrushSector &bsc = roomtest::AddBox(pbr, vMin, vMax);
  pbr->CalculateBoundingBoxes();
  return bsc;
}

// A started light entity of the test library at a position, with its properties set first.
inline CEntity *NewLight(CWorld &wo, const FLOAT3D &vAt, FLOAT fFallOff, ULONG ulFlags, COLOR colColor = 0xFFFFFF00UL)
{
  CEntity *pen = enttest::Create(wo, "Light");
  enttest::Property<FLOAT>(pen, "Fall-off") = fFallOff;
  enttest::Property<ULONG>(pen, "Flags") = ulFlags;
  enttest::Property<COLOR>(pen, "Color") = colColor;
  pen->Initialize(EVoid());
  pen->SetPlacement(CPlacement3D(vAt, ANGLE3D(0, 0, 0)));
  return pen;
}

// Layers of a light on one polygon.
inline INDEX LayersOn(CBrushPolygon &bpo, CLightSource *pls = NULL)
{
  INDEX ct = 0;
  FOREACHINLIST(CBrushShadowLayer, bsl_lnInShadowMap, bpo.bpo_smShadowMap.bsm_lhLayers, itbsl) {
    if (pls == NULL || itbsl->bsl_plsLightSource == pls) {
      ct++;
    }
  }
  return ct;
}

}  // namespace shadowtest
