// The skeletal renderer's cost of one frame: 20 models of 30 bones and 2000 vertices (four
// weights a vertex), each playing two states of two entries, posed, skinned and drawn through
// the test shader library's lit shader on a null OpenGL, in fog and haze. The figure is the
// median frame after a warm-up; run it on one core (taskset -c N). Target: at most 2 ms.
//   SkaRenderBenchmark [frames]     (per run; 20 unless given)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "NullGL.h"
#include "SkaBenchmarkModel.h"
#include "Graphics/FogTestSupport.h"
#include "Ska/SkaTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/Mesh.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Templates/Stock_CShader.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

static const char *_strUsage =
  "Usage: SkaRenderBenchmark [frames]\n"
  "  Times drawing 20 skinned models of 30 bones and 2000 vertices through a shader, in fog and\n"
  "  haze, on a null OpenGL.\n";

static const INDEX CT_MODELS = 20;
// Keep this at four or more: BuildMesh gives a vertex one quarter weight per distinct bone, so
// with 3 bones the weights would add up to only 0.75.
static const INDEX CT_BONES = 30;
// Key frames in each animation, not the frames drawn per run, which are ctFrames in main.
static const INDEX CT_FRAMES = 30;
static const INDEX CT_VERTICES = 2000;

// The benchmarks' mesh with one UV map and a strip of triangles in one surface drawn by the lit
// test shader, lit rather than full-bright.
static void BuildMesh_t(CMesh &msh)
{
  skabench::BuildMesh(msh, CT_BONES, CT_VERTICES);
  MeshLOD &mlod = msh.msh_aMeshLODs[0];
  mlod.mlod_aUVMaps.New(1);
  mlod.mlod_aUVMaps[0].muv_iID = ska_GetIDFromStringTable("Texture");
  mlod.mlod_aUVMaps[0].muv_aTexCoords.New(CT_VERTICES);
  for (INDEX i = 0; i < CT_VERTICES; i++) {
    mlod.mlod_aUVMaps[0].muv_aTexCoords[i] = {(FLOAT)(i % 7) / 7.0f, (FLOAT)(i % 11) / 11.0f};
  }
  mlod.mlod_aSurfaces.New(1);
  MeshSurface &msrf = mlod.mlod_aSurfaces[0];
  msrf.msrf_iSurfaceID = ska_GetIDFromStringTable("Body");
  msrf.msrf_ctVertices = CT_VERTICES;
  // A strip over n vertices has n - 2 triangles, since each one after the first adds a single
  // vertex: 1998 here.
  msrf.msrf_aTriangles.New(CT_VERTICES - 2);
  for (INDEX i = 0; i < CT_VERTICES - 2; i++) {
    // Odd triangles swap their last two corners so that the whole strip winds the same way:
    // triangle 0 is 0, 1, 2 and triangle 1 is 1, 3, 2. The last, 1997, is 1997, 1999, 1998, which
    // stays within the vertices.
    msrf.msrf_aTriangles[i] = {{i, i + 1 + (i & 1), i + 2 - (i & 1)}};
  }
  ChangeSurfaceShader_t(msrf, skatest::LIT_SHADER);
  msrf.msrf_ShaderParams.sp_ulFlags = 0;
}

// Global because an atexit handler takes no arguments.
static std::string _strInstallDir;

static void RemoveInstallDir(void)
{
  if (system(("rm -rf '" + _strInstallDir + "'").c_str()) != 0) {
    fprintf(stderr, "could not remove %s\n", _strInstallDir.c_str());
  }
}

int main(int argc, char **argv)
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  const int ctFrames = argc > 1 ? CountArgument(argv[1], _strUsage) : 20;
  // A writable array, as mkdtemp replaces the six X's in place.
  char strTemplate[] = "/tmp/ze_skarender_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    fprintf(stderr, "SkaRenderBenchmark: no directory for the shader library\n");
    return 1;
  }
  // Filled in before the handler is registered, so that the handler always has the directory's
  // name. It has no trailing slash; InstallTestShaders below is passed one with the slash added.
  _strInstallDir = strTemplate;
  atexit(RemoveInstallDir);
  nullgl::StartGraphicsEngine(_strInstallDir);
  nullgl::StartContext();
  _pShaderStock = new CStock_CShader;
  if (!skatest::InstallTestShaders(_strInstallDir + "/", ZE_ZTESTSHADER_LIB)) {
    fprintf(stderr, "SkaRenderBenchmark: the test shader library cannot be laid out\n");
    return 1;
  }
  // The newer state starts at 10.0 and fades in over 0.2, so at 10.05 it is a quarter in and both
  // states still count in the blend.
  _pTimer->SetCurrentTick(10.05f);
  _pTimer->SetLerp(0.0f);

  CSkeleton skl;
  CAnimSet as;
  CMesh msh;
  skabench::BuildSkeleton(skl, CT_BONES);
  skabench::BuildAnimSet(as, CT_BONES, CT_FRAMES);
  try {
    BuildMesh_t(msh);
  } catch (char *strError) {
    fprintf(stderr, "SkaRenderBenchmark: %s\n", strError);
    return 1;
  }
  std::vector<std::unique_ptr<CModelInstance>> apmi;
  for (INDEX iModel = 0; iModel < CT_MODELS; iModel++) {
    apmi.emplace_back(new CModelInstance);
    // All the models point at the same skeleton, animation set and mesh, so these must outlive the
    // instances.
    skabench::BuildInstance(*apmi.back(), skl, as, msh);
  }

  CViewPort vp(1024, 768, NULL);
  CDrawPort &dp = vp.vp_Raster.ra_dpMain;
  if (!dp.Lock()) {
    fprintf(stderr, "SkaRenderBenchmark: the port cannot be locked\n");
    return 1;
  }
  CPerspectiveProjection3D pr;
  pr.ppr_fFOVWidth = 90.0f;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(1024, 768));
  pr.pr_fAspectRatio = 1.0f;
  pr.pr_fNearClipDistance = 0.5f;
  pr.pr_fFarClipDistance = -1.0f;
  pr.pr_plViewer = CPlacement3D(FLOAT3D(0, 10, 0), ANGLE3D(0, 0, 0));
  CAnyProjection3D apr;
  apr = pr;
  gfx_bRenderFog = 1;
  FLOATmatrix3D mView;
  mView.Diagonal(1.0f);
  CFogParameters fp = fogtest::Layer();
  CHazeParameters hp = {0, 10, 200, 32, 0x8090A0FF, AT_EXP, 0.02f};
  // Fog and haze start once, outside the timed frames, with the same position and unrotated view
  // as the projection's viewer; change them together.
  StartFog(fp, FLOAT3D(0, 10, 0), mView);
  StartHaze(hp, FLOAT3D(0, 10, 0), mView);

  auto DrawFrame = [&] {
    RM_BeginRenderingView(apr, &dp);
    for (INDEX iModel = 0; iModel < CT_MODELS; iModel++) {
      *RM_GetRenderFlags() = RMF_INFOG | RMF_INHAZE;
      // Five columns 8 apart by four rows going away from the viewer: model 7 is in column 2, row
      // 1, at x = 0, z = -28. In the nearest row, 20 away, a 90 degree view reaches 20 to each
      // side, so the outer columns at 16 are inside it.
      const FLOAT3D vPos((FLOAT)(iModel % 5) * 8.0f - 16.0f, 0.0f, -20.0f - (FLOAT)(iModel / 5) * 8.0f);
      RM_SetObjectPlacement(CPlacement3D(vPos, ANGLE3D(30.0f * iModel, 0.0f, 0.0f)));
      RM_SetLightColor(0x404040FF, 0xC0C0C0FF);
      RM_SetLightDirection(FLOAT3D(0.3f, -1.0f, 0.2f));
      RM_RenderSKA(*apmi[iModel]);
    }
    RM_EndRenderingView(FALSE);
  };

  PrintReportHead("SkaRenderBenchmark", 1);
  const int ctDrawsBefore = nullgl::_ctDrawCalls;
  // An untimed frame gives the draw calls per frame as a difference, because the counter keeps
  // running; it has to come before the timed runs add theirs.
  DrawFrame();
  const int ctDrawsAFrame = nullgl::_ctDrawCalls - ctDrawsBefore;
  const double dFrames = MedianTime(7, [&] {
    for (int i = 0; i < ctFrames; i++) {
      DrawFrame();
    }
  });
  // MedianTime gives the time of a whole run of ctFrames frames.
  const double dFrame = dFrames / ctFrames;
  dp.Unlock();
  StopFog();
  StopHaze();
  PrintFigure("draw calls a frame (a lit pass, fog and haze per model)", ctDrawsAFrame, "", 0);
  PrintFigure("frame of 20 models, 30 bones and 2000 vertices each, in fog and haze (RM_RenderSKA)", dFrame * 1e3,
              "ms", 3);
  // A frame has 40000 vertices, so one of 2 ms would give 20 M vertices/s.
  PrintFigure("vertices skinned and drawn", CT_MODELS * CT_VERTICES / dFrame / 1e6, "M vertices/s", 2);
  // Frees the instances while the skeleton, set and mesh they point at still exist.
  apmi.clear();
  return 0;
}
