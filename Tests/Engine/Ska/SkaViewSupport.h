#pragma once
// The skeletal drawing tests' view: a 640 x 480 port on the recording fake of OpenGL with a
// 90-degree view pass of the skeletal renderer opened on it, and the renderer's settings back at
// their start values after each test.

#include "../Graphics/FogTestSupport.h"
#include "../Graphics/GLTestSupport.h"

#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Math/Projection.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>

namespace skatest {

class SkaViewTest : public gltest::FakeGLTest {
protected:
  CViewPort *m_pvp = NULL;
  CAnyProjection3D m_apr;

  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
    m_pvp = new CViewPort(640, 480, NULL);
    RM_SetFlags(RMF_SHOWTEXTURE);
    *RM_GetRenderFlags() = 0;
  }
  void TearDown() override
  {
    if (SkaPass::_iRenderingType == SRT_VIEW) {
      RM_EndRenderingView(FALSE);
    }
    RM_EndModelRenderingMask();
    RM_SetFlags(RMF_SHOWTEXTURE);
    *RM_GetRenderFlags() = 0;
    _bTransformBonelessModelToViewSpace = TRUE;
    SetFPUPrecision(FPT_64);
    delete m_pvp;
    gltest::FakeGLTest::TearDown();
    GFX_SetFunctionPointers(GAT_NONE);
  }
  // A view pass from the viewer's placement; one open before is ended.
  void View(const CPlacement3D &plViewer)
  {
    if (SkaPass::_iRenderingType == SRT_VIEW) {
      RM_EndRenderingView(FALSE);
    }
    CPerspectiveProjection3D pr = gltest::Perspective90();
    pr.pr_plViewer = plViewer;
    m_apr = pr;
    RM_BeginRenderingView(m_apr, &m_pvp->vp_Raster.ra_dpMain);
  }
};

// The fog layer of the fog tests and haze from 10 to 110, both seen from the origin along -z,
// for the object's life.
class FogAndHaze {
public:
  FogAndHaze(void)
  {
    gfx_bRenderFog = 1;
    fh_iOldFogSize = tex_iFogSize;
    tex_iFogSize = 7;
    FLOATmatrix3D mIdentity;
    mIdentity.Diagonal(1.0f);
    CFogParameters fp = fogtest::Layer();
    StartFog(fp, FLOAT3D(0, 0, 0), mIdentity);
    CHazeParameters hp = {0, 10, 110, 32, 0x20406080, AT_EXP, 0.1f};
    StartHaze(hp, FLOAT3D(0, 0, 0), mIdentity);
  }
  ~FogAndHaze(void)
  {
    StopFog();
    StopHaze();
    tex_iFogSize = fh_iOldFogSize;
  }

private:
  INDEX fh_iOldFogSize;
};

}  // namespace skatest
