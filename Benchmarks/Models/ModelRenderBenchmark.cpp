// Times the model renderer's work per frame on the recording fake of OpenGL, so that only the
// engine's side is measured (plus the fake's logging of each call): SetupModelRendering and the
// view pass of 100 instances of a 1 000-vertex model of three surfaces in fog and haze, and of
// 50 instances of a 500-vertex one, the frame the renderer must fit in 2 ms of one core.
// Usage: ModelRenderBenchmark [repeats]  (best of the repeats is reported)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "Graphics/FakeGL.h"
#include "Math/ProjectionTestSupport.h"
#include "Models/GridModel.h"

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/RenderModel.h>

#include <cstdio>
#include <string>

static int _ctRepeats = 5;

static SQUAD FrozenCounter(void) { return 0; }

// A grid of quads whose rows are split among three surfaces.
static void BuildThreeSurfaceGrid(CModelData &md, INDEX ctColumns, INDEX ctRows)
{
  modeltest::BuildGridModel(md, ctColumns, ctRows);
  ModelMipInfo &mmi = md.md_MipInfos[0];
  mmi.mmpi_MappingSurfaces.Clear();
  mmi.mmpi_MappingSurfaces.New(3);
  for (INDEX iSurface = 0; iSurface < 3; iSurface++) {
    mmi.mmpi_MappingSurfaces[iSurface].ms_Name = CTString(std::to_string(iSurface).c_str());
    mmi.mmpi_MappingSurfaces[iSurface].ms_ulRenderingFlags = SRF_CURRENTFORM;
  }
  for (INDEX iQuad = 0; iQuad < mmi.mmpi_ctPolygons; iQuad++) {
    mmi.mmpi_Polygons[iQuad].mp_Surface = (iQuad / ctColumns) * 3 / ctRows;
  }
  md.LinkDataForSurfaces(TRUE);
  md.md_bIsEdited = TRUE;
}

// Best milliseconds of one frame that sets up and draws ctModels instances of the grid in a
// row 20 units in front of the viewer, in fog and haze.
static double FrameTime(INDEX ctColumns, INDEX ctRows, INDEX ctModels, CViewPort &vp)
{
  CModelData md;
  BuildThreeSurfaceGrid(md, ctColumns, ctRows);
  CModelObject mo;
  mo.SetData(&md);
  CAnyProjection3D apr;
  apr = prtest::Perspective90(640, 480);
  FLOATmatrix3D mIdentity;
  mIdentity.Identity();
  CFogParameters fp = {FLOAT3D(0, 1, 0), -100, -50, 50, 100, 200, 32, 16, 0x808080FF, AT_EXP, 0.01f, FG_CONSTANT, 0};
  CHazeParameters hp = {0, 1, 200, 32, 0x606060FF, AT_LINEAR, 0.1f};
  const double dBest = BestTime(_ctRepeats, [&] {
    gltest::_fgl.calls.clear();
    BeginModelRenderingView(apr, &vp.vp_Raster.ra_dpMain);
    StartFog(fp, FLOAT3D(0, 0, 0), mIdentity);
    StartHaze(hp, FLOAT3D(0, 0, 0), mIdentity);
    for (INDEX iModel = 0; iModel < ctModels; iModel++) {
      CRenderModel rm;
      rm.SetObjectPlacement(CPlacement3D(FLOAT3D((FLOAT)(iModel % 10) * 4 - 20, (FLOAT)(iModel / 10) * 4 - 20, -60),
                                         ANGLE3D(0, 0, 0)));
      rm.rm_ulFlags = RMF_INFOG | RMF_INHAZE;
      rm.rm_colLight = 0xC0C0C0FF;
      rm.rm_colAmbient = 0x40404000;
      rm.rm_vLightDir = FLOAT3D(0, -1, -1);
      rm.rm_fDistanceMip = 0.0f;
      mo.SetupModelRendering(rm);
      mo.RenderModel(rm);
    }
    StopHaze();
    StopFog();
    EndModelRenderingView(FALSE);
  });
  // every model drawn with its diffuse, haze and fog layers
  const int ctDraws = gltest::_fgl.Count("glDrawElements");
  if (ctDraws < ctModels * 3) {
    fprintf(stderr, "%d models were drawn in %d calls\n", ctModels, ctDraws);
    exit(1);
  }
  return dBest * 1e3;
}

int main(int argc, char **argv)
{
  const char *strUsage = "Usage: ModelRenderBenchmark [repeats]   (default 5; the best is reported)\n";
  CheckCommandLine(argc, argv, 1, strUsage);
  PrintReportHead("ModelRenderBenchmark", 1);
  if (argc > 1) {
    _ctRepeats = CountArgument(argv[1], strUsage);
  }
  new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  gltest::StartFakeDevice();
  CViewPort vp(640, 480, NULL);

  const double dFrame100 = FrameTime(39, 24, 100, vp);   // 40 x 25 vertices
  PrintFigure("100 models of 1 000 vertices in fog and haze, per frame", dFrame100, "ms", 3);
  PrintFigure("model vertices per second", 100 * 1000 / (dFrame100 * 1e-3) / 1e6, "M", 2);
  const double dFrame50 = FrameTime(24, 19, 50, vp);     // 25 x 20 vertices
  PrintFigure("50 models of 500 vertices in fog and haze, per frame (target 2 ms)", dFrame50, "ms", 3);
  return 0;
}
