#pragma once
// Shared set-up of the shadow tests: the graphics library with the shadow settings at their
// defaults, a device whose texture calls are recorded, and the polygons of room-builder rooms.

#include "../Brushes/RoomTestSupport.h"
#include "../Graphics/GLTestSupport.h"

#include <Engine/Brushes/BrushShadowMap.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Light/ShadowMap.h>

#include <vector>

namespace shadowtest {

// Up: the normal of a room's floor.
const FLOAT3D vUp(0, 1, 0);

// One recorded call of the device: what was bound or uploaded.
struct DeviceCall {
  std::string dc_strCall;        // "bind" or "upload"
  ULONG dc_ulName;               // bound name
  const ULONG *dc_pulTexels;     // uploaded texels
  INDEX dc_iWidth, dc_iHeight;   // uploaded size
  BOOL dc_bSame;                 // uploaded over storage of the same size and format
};

// The fake records copies of the texels; where each first level came from is kept here.
inline std::vector<const void *> &UploadedTexels(void)
{
  static std::vector<const void *> apTexels;
  return apTexels;
}

// The binds and uploads among the calls the fake OpenGL recorded: a bind of a 2D texture is
// one bind, an upload of a first level (new storage or over the old) is one upload; the
// smaller levels that follow it belong to that upload.
inline std::vector<DeviceCall> &DeviceCalls(void)
{
  static std::vector<DeviceCall> aCalls;
  aCalls.clear();
  size_t iUpload = 0;
  for (const gltest::GLCall &call : gltest::_fgl.calls) {
    if (call.strName == "glBindTexture") {
      aCalls.push_back({"bind", (ULONG)call.adArgs[1], NULL, 0, 0, FALSE});
    } else if ((call.strName == "glTexImage2D" || call.strName == "glTexSubImage2D") && call.adArgs[1] == 0) {
      const BOOL bSame = call.strName == "glTexSubImage2D";
      const size_t iWidth = bSame ? 4 : 3;
      aCalls.push_back({"upload", 0, (const ULONG *)UploadedTexels()[iUpload++], (INDEX)call.adArgs[iWidth],
                        (INDEX)call.adArgs[iWidth + 1], bSame});
    }
  }
  return aCalls;
}

// A graphics library in the OpenGL mode whose table is bound to the recording fake.
inline void InstallRecordingDevice(void)
{
  gltest::_fgl = gltest::FakeGL();
  gltest::BindFakeTable();
  gltest::AnswerLikeADevice(gltest::_strAllExtensions);
  _pGfx->gl_eCurrentAPI = GAT_OGL;
  GFX_SetFunctionPointers(GAT_OGL);
  UploadedTexels().clear();
  pglTexImage2D = [](GLenum eTarget, GLint iLevel, GLint iFormat, GLsizei pixWidth, GLsizei pixHeight, GLint iBorder,
                     GLenum eFormat, GLenum eType, const GLvoid *pvTexels) {
    if (iLevel == 0) {
      UploadedTexels().push_back(pvTexels);
    }
    gltest::FakeTexImage2D(eTarget, iLevel, iFormat, pixWidth, pixHeight, iBorder, eFormat, eType, pvTexels);
  };
  pglTexSubImage2D = [](GLenum eTarget, GLint iLevel, GLint x, GLint y, GLsizei pixWidth, GLsizei pixHeight,
                        GLenum eFormat, GLenum eType, const GLvoid *pvTexels) {
    if (iLevel == 0) {
      UploadedTexels().push_back(pvTexels);
    }
    gltest::FakeTexSubImage2D(eTarget, iLevel, x, y, pixWidth, pixHeight, eFormat, eType, pvTexels);
  };
}

// Back to no device: the drawing table does nothing again.
inline void RemoveDevice(void)
{
  if (_pGfx != NULL) {
    _pGfx->gl_eCurrentAPI = GAT_NONE;
  }
  GFX_SetFunctionPointers(GAT_NONE);
  _pSDL_GL_GetProcAddress = SDL_GL_GetProcAddress;
}

// The graphics library with the shadow settings as declared; no device.
inline void StartShadowParts(void)
{
  enttest::StartEntityParts();
  if (_pGfx == NULL) {
    _pGfx = new CGfxLibrary;
  }
  RemoveDevice();
  UncacheShadows();
  _pGfx->gl_bProbing = TRUE;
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
