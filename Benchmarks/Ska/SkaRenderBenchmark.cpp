// The skeletal renderer's cost of one frame: 20 models of 30 bones and 2000 vertices (four
// weights a vertex), each playing two states of two entries, posed, skinned and drawn through
// the test shader library's lit shader on a null OpenGL, in fog and haze. The figure is the
// median frame after a warm-up; run it on one core (taskset -c N). Target: at most 2 ms.
//   SkaRenderBenchmark [frames]     (per run; 20 unless given)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "NullGL.h"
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
static const INDEX CT_BONES = 30;
static const INDEX CT_FRAMES = 30;
static const INDEX CT_VERTICES = 2000;

static INDEX BoneID(INDEX iBone)
{
  return ska_GetIDFromStringTable(CTString(("Bone" + std::to_string(iBone)).c_str()));
}

static INDEX AnimID(INDEX iAnim)
{
  return ska_GetIDFromStringTable(CTString(("Anim" + std::to_string(iAnim)).c_str()));
}

// A binary tree of bones, each a unit above its parent and turned a little.
static void BuildSkeleton(CSkeleton &skl)
{
  skl.skl_aSkeletonLODs.New(1);
  SkeletonLOD &slod = skl.skl_aSkeletonLODs[0];
  slod.slod_fMaxDistance = 1000.0f;
  slod.slod_aBones.New(CT_BONES);
  for (INDEX i = 0; i < CT_BONES; i++) {
    SkeletonBone &sb = slod.slod_aBones[i];
    sb.sb_iID = BoneID(i);
    sb.sb_iParentID = i == 0 ? -1 : BoneID((i - 1) / 2);
    sb.sb_vRelPosition = FLOAT3D(0.0f, 1.0f, 0.0f);
    sb.sb_qRelRotation.FromEuler(FLOAT3D(5.0f, 0.0f, 0.0f));
    sb.sb_fOffsetLength = 1.0f;
    sb.sb_mAbsPlacement[7] = (FLOAT)i;
  }
}

// Four animations with a position and a packed rotation key on every frame of every bone.
static void BuildAnimSet(CAnimSet &as)
{
  as.as_Anims.New(4);
  for (INDEX iAnim = 0; iAnim < 4; iAnim++) {
    Animation &an = as.as_Anims[iAnim];
    an.an_iID = AnimID(iAnim);
    an.an_iFrames = CT_FRAMES;
    an.an_fSecPerFrame = 0.04f;
    an.an_bCompressed = TRUE;
    an.an_aBones.New(CT_BONES);
    for (INDEX iBone = 0; iBone < CT_BONES; iBone++) {
      BoneEnvelope &be = an.an_aBones[iBone];
      be.be_iBoneID = BoneID(iBone);
      be.be_fOffsetLength = 1.0f;
      be.be_apPos.New(CT_FRAMES);
      be.be_arRotPacked.New(CT_FRAMES);
      for (INDEX iFrame = 0; iFrame < CT_FRAMES; iFrame++) {
        be.be_apPos[iFrame].ap_iFrameNum = (UWORD)iFrame;
        be.be_apPos[iFrame].ap_vPos = FLOAT3D(0.0f, 1.0f + 0.01f * iFrame, 0.0f);
        AnimRot ar;
        ar.ar_iFrameNum = (UWORD)iFrame;
        ar.ar_qRot.FromEuler(FLOAT3D(3.0f * iFrame + iAnim, 2.0f * iBone, 0.0f));
        PackRotation(be.be_arRotPacked[iFrame], ar);
      }
    }
  }
}

// Every vertex weighted to four bones, a quarter each; one UV map; a strip of triangles in one
// surface drawn by the lit test shader, lit rather than full-bright.
static void BuildMesh_t(CMesh &msh)
{
  msh.msh_aMeshLODs.New(1);
  MeshLOD &mlod = msh.msh_aMeshLODs[0];
  mlod.mlod_fMaxDistance = 1000.0f;
  mlod.mlod_aVertices.New(CT_VERTICES);
  mlod.mlod_aNormals.New(CT_VERTICES);
  mlod.mlod_aUVMaps.New(1);
  mlod.mlod_aUVMaps[0].muv_iID = ska_GetIDFromStringTable("Texture");
  mlod.mlod_aUVMaps[0].muv_aTexCoords.New(CT_VERTICES);
  for (INDEX i = 0; i < CT_VERTICES; i++) {
    mlod.mlod_aVertices[i] = {sinf((FLOAT)i), (FLOAT)(i % 50) * 0.1f, cosf((FLOAT)i), 0.0f};
    mlod.mlod_aNormals[i] = {sinf((FLOAT)i), 0.0f, cosf((FLOAT)i), 0.0f};
    mlod.mlod_aUVMaps[0].muv_aTexCoords[i] = {(FLOAT)(i % 7) / 7.0f, (FLOAT)(i % 11) / 11.0f};
  }
  mlod.mlod_aWeightMaps.New(CT_BONES);
  for (INDEX iBone = 0; iBone < CT_BONES; iBone++) {
    std::vector<MeshVertexWeight> amww;
    for (INDEX i = 0; i < CT_VERTICES; i++) {
      for (INDEX k = 0; k < 4; k++) {
        if ((i + k) % CT_BONES == iBone) {
          amww.push_back({i, 0.25f});
          break;
        }
      }
    }
    MeshWeightMap &mwm = mlod.mlod_aWeightMaps[iBone];
    mwm.mwm_iID = BoneID(iBone);
    mwm.mwm_aVertexWeight.New((INDEX)amww.size());
    for (INDEX i = 0; i < (INDEX)amww.size(); i++) {
      mwm.mwm_aVertexWeight[i] = amww[i];
    }
  }
  mlod.mlod_aSurfaces.New(1);
  MeshSurface &msrf = mlod.mlod_aSurfaces[0];
  msrf.msrf_iSurfaceID = ska_GetIDFromStringTable("Body");
  msrf.msrf_ctVertices = CT_VERTICES;
  msrf.msrf_aTriangles.New(CT_VERTICES - 2);
  for (INDEX i = 0; i < CT_VERTICES - 2; i++) {
    msrf.msrf_aTriangles[i] = {{i, i + 1 + (i & 1), i + 2 - (i & 1)}};
  }
  ChangeSurfaceShader_t(msrf, skatest::LIT_SHADER);
  msrf.msrf_ShaderParams.sp_ulFlags = 0;
}

static void Play(AnimList &al, INDEX iAnim, FLOAT fStrength)
{
  AnimEntry &ae = al.al_aAnims.Push();
  ae.ae_fStartTime = 0.0f;
  ae.ae_fSpeedMul = 1.0f;
  ae.ae_iAnimID = AnimID(iAnim);
  ae.ae_ulFlags = AE_LOOP;
  ae.ae_fStrength = fStrength;
  ae.ae_iGroupID = iAnim;
}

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
  char strTemplate[] = "/tmp/ze_skarender_XXXXXX";
  if (mkdtemp(strTemplate) == NULL) {
    fprintf(stderr, "SkaRenderBenchmark: no directory for the shader library\n");
    return 1;
  }
  _strInstallDir = strTemplate;
  atexit(RemoveInstallDir);
  nullgl::StartGraphicsEngine(_strInstallDir);
  nullgl::StartContext();
  _pShaderStock = new CStock_CShader;
  if (!skatest::InstallTestShaders(_strInstallDir + "/", ZE_ZTESTSHADER_LIB)) {
    fprintf(stderr, "SkaRenderBenchmark: the test shader library cannot be laid out\n");
    return 1;
  }
  _pTimer->SetCurrentTick(10.05f);
  _pTimer->SetLerp(0.0f);

  CSkeleton skl;
  CAnimSet as;
  CMesh msh;
  BuildSkeleton(skl);
  BuildAnimSet(as);
  try {
    BuildMesh_t(msh);
  } catch (char *strError) {
    fprintf(stderr, "SkaRenderBenchmark: %s\n", strError);
    return 1;
  }
  std::vector<std::unique_ptr<CModelInstance>> apmi;
  for (INDEX iModel = 0; iModel < CT_MODELS; iModel++) {
    apmi.emplace_back(new CModelInstance);
    CModelInstance &mi = *apmi.back();
    mi.mi_pSkeleton = &skl;
    mi.mi_aAnimSets.Add(&as);
    mi.mi_aMeshInstances.New(1);
    mi.mi_aMeshInstances[0].mshi_pMesh = &msh;
    AnimList &alOld = mi.mi_aAnimQueue.Push();
    alOld.al_fStartTime = 0.0f;
    alOld.al_fFadeTime = 0.0f;
    Play(alOld, 0, 1.0f);
    Play(alOld, 1, 0.5f);
    AnimList &alNew = mi.mi_aAnimQueue.Push();
    alNew.al_fStartTime = 10.0f;
    alNew.al_fFadeTime = 0.2f;
    Play(alNew, 2, 1.0f);
    Play(alNew, 3, 0.5f);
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
  StartFog(fp, FLOAT3D(0, 10, 0), mView);
  StartHaze(hp, FLOAT3D(0, 10, 0), mView);

  auto DrawFrame = [&] {
    RM_BeginRenderingView(apr, &dp);
    for (INDEX iModel = 0; iModel < CT_MODELS; iModel++) {
      *RM_GetRenderFlags() = RMF_INFOG | RMF_INHAZE;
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
  DrawFrame();
  const int ctDrawsAFrame = nullgl::_ctDrawCalls - ctDrawsBefore;
  const double dFrames = MedianTime(7, [&] {
    for (int i = 0; i < ctFrames; i++) {
      DrawFrame();
    }
  });
  const double dFrame = dFrames / ctFrames;
  dp.Unlock();
  StopFog();
  StopHaze();
  PrintFigure("draw calls a frame (a lit pass, fog and haze per model)", ctDrawsAFrame, "", 0);
  PrintFigure("frame of 20 models, 30 bones and 2000 vertices each, in fog and haze (RM_RenderSKA)", dFrame * 1e3,
              "ms", 3);
  PrintFigure("vertices skinned and drawn", CT_MODELS * CT_VERTICES / dFrame / 1e6, "M vertices/s", 2);
  apmi.clear();
  return 0;
}
