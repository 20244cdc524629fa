// Skeletal models drawn on the recording fake of OpenGL: what each surface's shader is handed,
// the adjust callback's copy, the flat grey path, the mask pass, the normals display, and fog
// and haze as coordinates and as faded colours. The skinned box stands 5 ahead of the viewer.

#include "SkaTestSupport.h"
#include "SkaViewSupport.h"

#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Graphics/ShaderInterface_internal.h>
#include <Engine/Graphics/TriangleMask.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/FPUPrecision.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Ska/StringTable.h>
#include <Engine/Templates/Stock_CShader.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <vector>

using gltest::_fgl;
using skatest::ID;

namespace {

// ---------------------------------------------------------------- what a shader sees

struct SurfaceSeen {
  CShader *pShader;
  INDEX iFirstVertex, ctVertices, iFirstNormal;     // slices of the prepared arrays
  INDEX *paIndices;
  INDEX ctIndices;
  ULONG ulFlags;
  std::vector<FLOAT> afObjToView, afObjToAbs;       // empty when unset
  COLOR colAmbient, colLight, colModel;
  FLOAT3D vLightDir;
  FLOAT3D vFirstVertex;
  INDEX ctTextures, ctUVMaps, ctColors;             // -1 when unset
  std::vector<CTextureObject *> apto;
  std::vector<GFXTexCoord *> apuv;
  COLOR *pacol;
  std::vector<COLOR> acol;
  FLOAT *pafFloats;
  FLOAT fFloat0;
};

std::vector<SurfaceSeen> _aSeen;

std::vector<FLOAT> Matrix(Matrix12 *pm)
{
  return pm == NULL ? std::vector<FLOAT>() : std::vector<FLOAT>(*pm, *pm + 12);
}

// The shader of these tests: everything the interface holds for the surface, kept.
void RecordSurface(void)
{
  namespace ss = ShaderState;
  SurfaceSeen s;
  s.pShader = ss::_pShader;
  s.iFirstVertex = (INDEX)(ss::_paVertices - _pavFinalVertices);
  s.ctVertices = ss::_ctVertices;
  s.iFirstNormal = (INDEX)(ss::_paNormals - _panFinalNormals);
  s.paIndices = ss::_paIndices;
  s.ctIndices = ss::_ctIndices;
  s.ulFlags = ss::_ulFlags;
  s.afObjToView = Matrix(ss::_pmObjToView);
  s.afObjToAbs = Matrix(ss::_pmObjToAbs);
  s.colAmbient = ss::_colAmbient;
  s.colLight = ss::_colLight;
  s.colModel = ss::_colModel;
  s.vLightDir = ss::_vLightDir;
  s.vFirstVertex = FLOAT3D(ss::_paVertices[0].x, ss::_paVertices[0].y, ss::_paVertices[0].z);
  s.ctTextures = ss::_ctTextures;
  s.ctUVMaps = ss::_ctUVMaps;
  s.ctColors = ss::_ctColors;
  for (INDEX i = 0; i < ss::_ctTextures; i++) {
    s.apto.push_back(ss::_paTextures[i]);
  }
  for (INDEX i = 0; i < ss::_ctUVMaps; i++) {
    s.apuv.push_back(ss::_paUVMaps[i]);
  }
  s.pacol = ss::_paColors;
  for (INDEX i = 0; i < ss::_ctColors; i++) {
    s.acol.push_back(ss::_paColors[i]);
  }
  s.pafFloats = ss::_paFloats;
  s.fFloat0 = ss::_paFloats != NULL ? ss::_paFloats[0] : -1.0f;
  _aSeen.push_back(s);
}

// A parameter array holding the values given.
template<class Type>
void SetArray(CStaticArray<Type> &a, std::initializer_list<Type> lValues)
{
  a.Clear();
  if (lValues.size() > 0) {
    a.New((INDEX)lValues.size());
    std::copy(lValues.begin(), lValues.end(), &a[0]);
  }
}

FLOAT3D Apply(const std::vector<FLOAT> &m, const FLOAT3D &v)
{
  return FLOAT3D(m[0] * v(1) + m[1] * v(2) + m[2] * v(3) + m[3], m[4] * v(1) + m[5] * v(2) + m[6] * v(3) + m[7],
                 m[8] * v(1) + m[9] * v(2) + m[10] * v(3) + m[11]);
}

// What the device drew: per element draw its count, its elements and the colours of its vertices.
struct Draw {
  INDEX ctElements;
  INDEX *paiElements;
  GFXVertex4 *pavtx;             // the vertex array drawn from
  bool bMatrices;                // the interface held an object matrix
  std::vector<GFXColor> acol;
};
std::vector<Draw> _aDraws;
GFXVertex4 *_pavtxDevice = NULL;
GFXColor *_pacolDevice = NULL;
void (*_pOldSetVertexArray)(GFXVertex4 *, INDEX);
void (*_pOldSetColorArray)(GFXColor *);
void (*_pOldDrawElements)(INDEX, INDEX *);

void SeeVertexArray(GFXVertex4 *pvtx, INDEX ctVertices)
{
  _pavtxDevice = pvtx;
  _pacolDevice = NULL;
  _pOldSetVertexArray(pvtx, ctVertices);
}
void SeeColorArray(GFXColor *pcol)
{
  _pacolDevice = pcol;
  _pOldSetColorArray(pcol);
}
void SeeDrawElements(INDEX ctElements, INDEX *pidx)
{
  Draw d{ctElements, pidx, _pavtxDevice, ShaderState::_pmObjToView != NULL || ShaderState::_pmObjToAbs != NULL, {}};
  for (INDEX i = 0; i < ctElements && _pacolDevice != NULL; i++) {
    d.acol.push_back(_pacolDevice[pidx[i]]);
  }
  _aDraws.push_back(d);
  _pOldDrawElements(ctElements, pidx);
}

// ---------------------------------------------------------------- the fixture

const COLOR AMBIENT = 0x20202000;   // ambient term 64 without overbrightening
const COLOR LIGHT = 0x40404000;     // a fully lit vertex adds (255 × 64) >> 7 = 127

class SkaDrawing : public skatest::SkaViewTest {
protected:
  CShader m_shRecord;
  skatest::SkinnedBox *m_pbox = NULL;

  void SetUp() override
  {
    skatest::SkaViewTest::SetUp();
    ASSERT_TRUE(skatest::InstallTestShaders(streamtest::InstallDir(), ZE_ZTESTSHADER_LIB));
    m_shRecord.shd_pShaderFunc = &RecordSurface;
    _aSeen.clear();
    _aDraws.clear();
    _pOldSetVertexArray = gfxSetVertexArray;
    _pOldSetColorArray = gfxSetColorArray;
    _pOldDrawElements = gfxDrawElements;
    gfxSetVertexArray = &SeeVertexArray;
    gfxSetColorArray = &SeeColorArray;
    gfxDrawElements = &SeeDrawElements;
    RM_SetLightColor(AMBIENT, LIGHT);
    // light travelling along -z: the faces towards the viewer are lit
    RM_SetLightDirection(FLOAT3D(0, 0, -1));
    View(CPlacement3D(FLOAT3D(0, 0, 5), ANGLE3D(0, 0, 0)));
    RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
    m_pbox = new skatest::SkinnedBox;
  }
  void TearDown() override
  {
    // the recording shader is no stock's
    for (INDEX iSrf = 0; iSrf < 2; iSrf++) {
      for (INDEX iLod = 0; iLod < 2; iLod++) {
        if (m_pbox->Surface(iSrf, iLod).msrf_pShader == &m_shRecord) {
          m_pbox->Surface(iSrf, iLod).msrf_pShader = NULL;
        }
      }
    }
    delete m_pbox;
    gfxSetVertexArray = _pOldSetVertexArray;
    gfxSetColorArray = _pOldSetColorArray;
    gfxDrawElements = _pOldDrawElements;
    _pShaderStock->FreeUnused();
    skatest::SkaViewTest::TearDown();
  }
  // Every surface of both levels drawn by the recording shader.
  void ShadeAll(void)
  {
    for (INDEX iSrf = 0; iSrf < 2; iSrf++) {
      for (INDEX iLod = 0; iLod < 2; iLod++) {
        m_pbox->Surface(iSrf, iLod).msrf_pShader = &m_shRecord;
      }
    }
  }
  // Surface 0's parameters: textures "Skin" and one no instance has, UV maps 0 and one the
  // level lacks, one colour, no floats, flags 5; surface 1 none at all.
  void GiveParameters(void)
  {
    ShaderParams &sp = m_pbox->Surface(0).msrf_ShaderParams;
    SetArray<INDEX>(sp.sp_aiTextureIDs, {ID("Skin"), ID("Missing")});
    SetArray<INDEX>(sp.sp_aiTexCoordsIndex, {0, 7});
    SetArray<ULONG>(sp.sp_acolColors, {0x11223344});
    SetArray<FLOAT>(sp.sp_afFloats, {});
    sp.sp_ulFlags = 5;
    MeshInstance &mshi = m_pbox->sb_mi.mi_aMeshInstances[0];
    mshi.mshi_aTextures.New(2);
    mshi.mshi_aTextures[0].SetName("Eyes");
    mshi.mshi_aTextures[1].SetName("Skin");
    m_pbox->sb_mi.mi_colModelColor = 0x80FF40C0;
  }
  static void ExpectTopLevelCallEnded(void)
  {
    EXPECT_EQ(_pAdjustShaderParams, nullptr);
    EXPECT_EQ(_pAdjustShaderData, nullptr);
    EXPECT_EQ(_pAdjustBonesCallback, nullptr);
    EXPECT_EQ(_fCustomMlodDistance, -1.0f);
    EXPECT_EQ(_fCustomSlodDistance, -1.0f);
    EXPECT_EQ(_aRenModels.Count() + _aRenBones.Count() + _aRenMesh.Count() + _aRenWeights.Count(), 0);
  }
};

TEST_F(SkaDrawing, EachSurfaceReachesItsShaderWithItsSliceLightMatricesAndSlots)
{
  // a turned viewer, so that the inverse of its matrix shows
  View(CPlacement3D(FLOAT3D(3, 1, 5), ANGLE3D(20, -10, 0)));
  ShadeAll();
  GiveParameters();
  // drawing resolves no name: with every name of the table spelled otherwise, it enters none
  // anew and draws as below
  const INDEX ctNames = _arStringTable.Count();
  for (INDEX i = 0; i < ctNames; i++) {
    _arStringTable[i].st_strName = CTString("Hidden ") + _arStringTable[i].st_strName;
  }
  RM_SetCurrentDistance(3.0f);
  RM_RenderSKA(m_pbox->sb_mi);
  EXPECT_EQ(_arStringTable.Count(), ctNames) << "drawing resolved a name";
  for (INDEX i = 0; i < ctNames; i++) {
    _arStringTable[i].st_strName.RemovePrefix("Hidden ");
  }
  ExpectTopLevelCallEnded();
  ASSERT_EQ(_aSeen.size(), 2u);

  MeshLOD &mlod = m_pbox->Lod();
  for (INDEX iSrf = 0; iSrf < 2; iSrf++) {
    SCOPED_TRACE(iSrf);
    const SurfaceSeen &s = _aSeen[iSrf];
    const MeshSurface &msrf = mlod.mlod_aSurfaces[iSrf];
    EXPECT_EQ(s.pShader, &m_shRecord);
    EXPECT_EQ(s.iFirstVertex, msrf.msrf_iFirstVertex);
    EXPECT_EQ(s.iFirstNormal, msrf.msrf_iFirstVertex);
    EXPECT_EQ(s.ctVertices, msrf.msrf_ctVertices);
    EXPECT_EQ(s.paIndices, &msrf.msrf_aTriangles[0].iVertex[0]);
    EXPECT_EQ(s.ctIndices, 3 * msrf.msrf_aTriangles.Count());
    // prepared in view space: no placement, and back to absolute space the vertex is the mesh's
    EXPECT_EQ(s.afObjToView, (std::vector<FLOAT>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0}));
    const MeshVertex &mv = mlod.mlod_aVertices[msrf.msrf_iFirstVertex];
    const FLOAT3D vAbs = Apply(s.afObjToAbs, s.vFirstVertex);
    EXPECT_NEAR((vAbs - FLOAT3D(mv.x, mv.y, mv.z)).Length(), 0.0f, 1e-5f);
    EXPECT_EQ(s.colAmbient, 0x00202020u) << "bytes r, g, b, a";
    EXPECT_EQ(s.colLight, 0x00404040u);
    EXPECT_EQ(s.colModel, 0x80FF40C0u);
    EXPECT_EQ(s.vLightDir, _vLightDirInView);
  }
  // surface 0: its flags, the texture named "Skin" and a gap, UV map 0 from its first vertex
  // and a gap, its colour in place, and no floats
  const SurfaceSeen &s0 = _aSeen[0];
  const MeshSurface &msrf0 = mlod.mlod_aSurfaces[0];
  EXPECT_EQ(s0.ulFlags, 5u);
  ASSERT_EQ(s0.ctTextures, 2);
  EXPECT_EQ(s0.apto[0], &m_pbox->sb_mi.mi_aMeshInstances[0].mshi_aTextures[1]);
  EXPECT_EQ(s0.apto[1], nullptr);
  ASSERT_EQ(s0.ctUVMaps, 2);
  EXPECT_EQ((void *)s0.apuv[0], (void *)&mlod.mlod_aUVMaps[0].muv_aTexCoords[msrf0.msrf_iFirstVertex]);
  EXPECT_EQ(s0.apuv[1], nullptr);
  EXPECT_EQ(s0.ctColors, 1);
  EXPECT_EQ(s0.pacol, &msrf0.msrf_ShaderParams.sp_acolColors[0]);
  EXPECT_EQ(s0.pafFloats, nullptr);
  // surface 1: no arrays set at all
  const SurfaceSeen &s1 = _aSeen[1];
  EXPECT_EQ(s1.ctTextures * 100 + s1.ctUVMaps * 10 + s1.ctColors, -111);
  EXPECT_EQ(s1.pafFloats, nullptr);
}

TEST_F(SkaDrawing, MeshesLeftToTheDevicePassThePlacementsMatrices)
{
  ShadeAll();
  _bTransformBonelessModelToViewSpace = FALSE;
  m_pbox->sb_mi.mi_pSkeleton = NULL;
  RM_SetObjectPlacement(CPlacement3D(FLOAT3D(1, 0, 0), ANGLE3D(30, 0, 0)));
  RM_RenderSKA(m_pbox->sb_mi);
  ASSERT_EQ(_aSeen.size(), 2u);
  EXPECT_EQ(_aSeen[0].afObjToView, std::vector<FLOAT>(_mObjToView, _mObjToView + 12));
  EXPECT_EQ(_aSeen[0].afObjToAbs, std::vector<FLOAT>(_mObjectToAbs, _mObjectToAbs + 12));
}

// The callback's view of each surface, and its changes: colour 0, a float, no textures, flags.
struct AdjustLog {
  std::vector<INDEX> aiSurfaces;
  std::vector<CShader *> apShaders;
  std::vector<const ShaderParams *> apParams;
  std::vector<COLOR> acolGiven;
};

void AdjustParams(void *pData, INDEX iSurfaceID, CShader *pShader, ShaderParams &sp)
{
  AdjustLog &log = *(AdjustLog *)pData;
  log.aiSurfaces.push_back(iSurfaceID);
  log.apShaders.push_back(pShader);
  log.apParams.push_back(&sp);
  log.acolGiven.push_back(sp.sp_acolColors.Count() > 0 ? sp.sp_acolColors[0] : 0);
  if (sp.sp_acolColors.Count() > 0) {
    sp.sp_acolColors[0] = 0xAABBCCDD;
  }
  SetArray<FLOAT>(sp.sp_afFloats, {2.5f});
  SetArray<INDEX>(sp.sp_aiTextureIDs, {});
  sp.sp_ulFlags = 0x80;
}

TEST_F(SkaDrawing, TheAdjustCallbackChangesACopyThatReachesTheShaderAndNotTheMesh)
{
  ShadeAll();
  GiveParameters();
  AdjustLog log;
  RM_SetShaderParamsAdjustCallback(&AdjustParams, &log);
  RM_RenderSKA(m_pbox->sb_mi);
  ExpectTopLevelCallEnded();
  const ShaderParams &sp0 = m_pbox->Surface(0).msrf_ShaderParams;
  EXPECT_EQ(log.aiSurfaces, (std::vector<INDEX>{ID("Body"), ID("Lid")}));
  EXPECT_EQ(log.apShaders, (std::vector<CShader *>{&m_shRecord, &m_shRecord}));
  EXPECT_NE(log.apParams[0], &sp0);
  EXPECT_EQ(log.acolGiven[0], 0x11223344u);
  ASSERT_EQ(_aSeen.size(), 2u);
  EXPECT_EQ(_aSeen[0].acol, std::vector<COLOR>{0xAABBCCDD});
  EXPECT_EQ(_aSeen[0].fFloat0, 2.5f);
  EXPECT_EQ(_aSeen[1].fFloat0, 2.5f);
  EXPECT_EQ(_aSeen[0].ctTextures, -1) << "emptied, so not set";
  EXPECT_EQ(_aSeen[0].ulFlags, 5u) << "the flags are the surface's own";
  // the mesh keeps its own
  EXPECT_EQ(sp0.sp_acolColors[0], 0x11223344u);
  EXPECT_EQ(sp0.sp_afFloats.Count(), 0);
  EXPECT_EQ(sp0.sp_aiTextureIDs.Count(), 2);
  EXPECT_EQ(sp0.sp_ulFlags, 5u);
  // set for one call only
  RM_RenderSKA(m_pbox->sb_mi);
  EXPECT_EQ(log.aiSurfaces.size(), 2u);
}

// The grey of a flat surface: constant 0xCD of a white model, K = 0xCD × 0xFF / 256 = 204;
// lit (64 + 127) × 204 / 256 = 152, facing away 64 × 204 / 256 = 51; alpha 255 × 255 / 256.
const UBYTE FLAT_LIT = 152, FLAT_DARK = 51, FLAT_ALPHA = 254;

TEST_F(SkaDrawing, ShadersOffOrMissingDrawFlatGreyLit)
{
  const struct {
    const char *strCase;
    ULONG ulFlags;
    bool bShader0, bShader1;
    size_t ctShaded, ctFlat;
  } aRows[] = {
    {"shaders on", RMF_SHOWTEXTURE, true, true, 2, 0},
    {"shaders off", 0, true, true, 0, 2},
    {"surface 1 without", RMF_SHOWTEXTURE, true, false, 1, 1},
    {"none and off", 0, false, false, 0, 2},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    m_pbox->Surface(0).msrf_pShader = r.bShader0 ? &m_shRecord : NULL;
    m_pbox->Surface(1).msrf_pShader = r.bShader1 ? &m_shRecord : NULL;
    RM_SetFlags(r.ulFlags);
    _aSeen.clear();
    _aDraws.clear();
    RM_RenderSKA(m_pbox->sb_mi);
    EXPECT_EQ(_aSeen.size(), r.ctShaded);
    ASSERT_EQ(_aDraws.size(), r.ctFlat);
    for (const Draw &d : _aDraws) {
      EXPECT_FALSE(d.bMatrices);
      // every vertex lit by its normal: those facing the light (+z, towards the viewer) bright
      ASSERT_EQ((INDEX)d.acol.size(), d.ctElements);
      for (INDEX i = 0; i < d.ctElements; i++) {
        const GFXNormal4 &nor = _panFinalNormals[(d.pavtx - _pavFinalVertices) + d.paiElements[i]];
        const bool bFacing = nor.nz > 0.5f;
        const UBYTE ub = bFacing ? FLAT_LIT : FLAT_DARK;
        EXPECT_TRUE(d.acol[i].r == ub && d.acol[i].g == ub && d.acol[i].b == ub && d.acol[i].a == FLAT_ALPHA)
          << i << ": " << (int)d.acol[i].r << " " << (int)d.acol[i].a;
      }
    }
  }
}

TEST_F(SkaDrawing, AMaskPassDrawsEverySurfaceWithTheMaskShaderIntoTheMask)
{
  ShadeAll();
  RM_EndRenderingView(FALSE);
  // ten pixels a unit: the box 5 ahead covers columns and rows 22 to 41
  CParallelProjection3D pr;
  pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(64, 64));
  pr.pr_fNearClipDistance = 0.5f;
  pr.pr_fFarClipDistance = -1.0f;
  pr.pap_fScaleX = pr.pap_fScaleY = 10.0f;
  pr.pr_plViewer = CPlacement3D(FLOAT3D(0, 0, 5), ANGLE3D(0, 0, 0));
  CAnyProjection3D apr;
  apr = pr;
  std::vector<UBYTE> aubMask(64 * 64, 0xFF);
  // shaders off changes nothing for a mask
  for (ULONG ulFlags : {RMF_SHOWTEXTURE, 0UL}) {
    std::fill(aubMask.begin(), aubMask.end(), 0xFF);
    _bSomeDarkExists = FALSE;
    RM_SetFlags(ulFlags);
    RM_BeginModelRenderingMask(apr, &aubMask[0], 64, 64);
    RM_RenderSKA(m_pbox->sb_mi);
    RM_EndModelRenderingMask();
    EXPECT_TRUE(_aSeen.empty());
    EXPECT_TRUE(_aDraws.empty());
    EXPECT_TRUE(_bSomeDarkExists);
    INDEX ctDark = 0;
    for (INDEX j = 0; j < 64; j++) {
      for (INDEX i = 0; i < 64; i++) {
        const bool bInside = i >= 22 && i < 42 && j >= 22 && j < 42;
        ctDark += aubMask[j * 64 + i] == 0;
        EXPECT_EQ(aubMask[j * 64 + i], bInside ? 0 : 0xFF) << i << " " << j;
        if (::testing::Test::HasFailure()) {
          return;
        }
      }
    }
    EXPECT_EQ(ctDark, 400);
  }
}

TEST_F(SkaDrawing, NormalsShowAsWhiteLinesAFifthOfTheirLengthFromEachVertex)
{
  RM_AddFlag(RMF_SHOWNORMALS);
  _fgl.calls.clear();
  RM_RenderSKA(m_pbox->sb_mi);
  const std::vector<const gltest::GLCall *> apVertices = _fgl.Calls("glVertex3f");
  ASSERT_EQ(apVertices.size(), 2u * 24u) << "a line for each of the box's 24 vertices";
  for (size_t i = 0; i < apVertices.size(); i += 2) {
    const std::vector<double> &a0 = apVertices[i]->adArgs, &a1 = apVertices[i + 1]->adArgs;
    const FLOAT3D v0((FLOAT)a0[0], (FLOAT)a0[1], (FLOAT)a0[2]), v1((FLOAT)a1[0], (FLOAT)a1[1], (FLOAT)a1[2]);
    EXPECT_NEAR((v1 - v0).Length(), 0.2f, 1e-5f) << i;
    // from a corner of the box, 4 to 6 ahead
    EXPECT_TRUE(fabsf(fabsf(v0(1)) - 1) < 1e-5f && fabsf(fabsf(v0(2)) - 1) < 1e-5f && v0(3) < -3.99f && v0(3) > -6.01f)
      << i;
  }
  EXPECT_EQ(_fgl.Count("glColor4ubv", {255, 255, 255, 255}), 24);
  // not without the flag
  RM_RemoveFlag(RMF_SHOWNORMALS);
  _fgl.calls.clear();
  RM_RenderSKA(m_pbox->sb_mi);
  EXPECT_EQ(_fgl.Count("glVertex3f"), 0);
  // a model of two meshes shows the normals of both, not only of the last one prepared
  m_pbox->sb_mi.mi_aMeshInstances.Expand(2);
  m_pbox->sb_mi.mi_aMeshInstances[1].mshi_pMesh = &m_pbox->sb_msh;
  RM_AddFlag(RMF_SHOWNORMALS);
  _fgl.calls.clear();
  RM_RenderSKA(m_pbox->sb_mi);
  RM_RemoveFlag(RMF_SHOWNORMALS);
  EXPECT_EQ(_fgl.Count("glVertex3f"), 2 * 2 * 24);
}

// ---------------------------------------------------------------- fog and haze

// The fog layer of the fog tests and haze from 10 to 110 seen from the origin along -z; the
// surface's vertices given in view space, its lit colours all (10, 20, 30, 255).
class SkaFog : public SkaDrawing {
protected:
  std::vector<GFXVertex4> m_avtx;
  skatest::FogAndHaze *m_pfh = NULL;

  void SetUp() override
  {
    SkaDrawing::SetUp();
    m_pfh = new skatest::FogAndHaze;
  }
  void TearDown() override
  {
    shaClean();
    delete m_pfh;
    _slTexSaturation = 256;
    SkaDrawing::TearDown();
  }
  // The surface in the interface as a shader holds it, lit.
  void Surface(const std::vector<FLOAT3D> &av)
  {
    m_avtx.clear();
    for (const FLOAT3D &v : av) {
      m_avtx.push_back(GFXVertex4{v(1), v(2), v(3), 0, 0.0f});
    }
    shaClean();
    shaSetVertexArray(&m_avtx[0], (INDEX)m_avtx.size());
    GFXColor *pcol = ShaderState::VertexScratch(ShaderState::_acolVtxColors);
    for (size_t i = 0; i < m_avtx.size(); i++) {
      pcol[i] = GFXColor{10, 20, 30, 255};
    }
  }
};

// Depth 0 and 50 ahead at height 0, and 60 ahead 5 up: fog u 0, 0.5 and 0.6, v (10 - y) / 20;
// haze u = (depth - 10) / 100.
const std::vector<FLOAT3D> FOG_VERTICES = {FLOAT3D(0, 0, 0), FLOAT3D(3, 0, -50), FLOAT3D(0, 5, -60)};

TEST_F(SkaFog, OutsideFogAndHazeNothingIsSetOrChanged)
{
  Surface(FOG_VERTICES);
  for (BOOL bFogPass : {TRUE, FALSE}) {
    RM_DoFogAndHaze(bFogPass);
  }
  EXPECT_EQ(ShaderState::_paFogUVMap, nullptr);
  EXPECT_EQ(ShaderState::_paHazeUVMap, nullptr);
  EXPECT_EQ(ShaderState::_pacolVtxHaze, nullptr);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(ShaderState::_acolVtxColors[i].a, 255);
  }
}

TEST_F(SkaFog, TheFogPassGetsCoordinatesIntoTheTables)
{
  *RM_GetRenderFlags() = RMF_INFOG | RMF_INHAZE;
  // the haze's colour goes through the texture's saturation: none leaves its grey
  _slTexSaturation = 0;
  Surface(FOG_VERTICES);
  RM_DoFogAndHaze(TRUE);
  ASSERT_NE(ShaderState::_paFogUVMap, nullptr);
  ASSERT_NE(ShaderState::_paHazeUVMap, nullptr);
  const struct { FLOAT fFogU, fFogV, fHazeU; } aExpected[3] = {{0, 0.5f, -0.1f}, {0.5f, 0.5f, 0.4f}, {0.6f, 0.25f, 0.5f}};
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_FLOAT_EQ(ShaderState::_paFogUVMap[i].u, aExpected[i].fFogU) << i;
    EXPECT_FLOAT_EQ(ShaderState::_paFogUVMap[i].v, aExpected[i].fFogV) << i;
    EXPECT_FLOAT_EQ(ShaderState::_paHazeUVMap[i].u, aExpected[i].fHazeU) << i;
    EXPECT_EQ(ShaderState::_paHazeUVMap[i].v, 0.0f) << i;
  }
  const COLOR colHaze = AdjustColor(0x20406080, 0, 0);
  ASSERT_NE(colHaze, 0x20406080u);
  ASSERT_NE(ShaderState::_pacolVtxHaze, nullptr);
  for (INDEX i = 0; i < 3; i++) {
    const GFXColor &col = ShaderState::_pacolVtxHaze[i];
    EXPECT_EQ((COLOR)col.r << 24 | (COLOR)col.g << 16 | (COLOR)col.b << 8 | col.a, colHaze) << i;
  }
}

TEST_F(SkaFog, FoldingFadesTheLitAlphasByTheTables)
{
  // the fog table's row 8 (v 0.5): u 0 reads texel 0 alone; u 0.5 is 16 texels times 255.499,
  // 4087.98, so texels 15 and 16 with 248 / 255 of the second
  ASSERT_EQ(_fog_pixSizeL, 32);
  ASSERT_EQ(_fog_pixSizeH, 16);
  ASSERT_EQ(_fog_ulAlpha, 255u);
  const UBYTE *pubRow = _fog_pubTable + 8 * 32;
  ASSERT_EQ(pubRow[0], 0) << "no fog at the eye";
  const ULONG ulOpacity = ((pubRow[16] * 248 + pubRow[15] * 7) * 255) >> 16;
  ASSERT_GT(ulOpacity, 0u);

  *RM_GetRenderFlags() = RMF_INFOG;
  Surface(FOG_VERTICES);
  RM_DoFogAndHaze(FALSE);
  EXPECT_EQ(ShaderState::_acolVtxColors[0].a, 254) << "opacity 0 still takes 1 from 255";
  EXPECT_EQ(ShaderState::_acolVtxColors[1].a, (255 * (255 - ulOpacity)) >> 8);
  EXPECT_EQ(ShaderState::_acolVtxColors[1].r, 10);
  EXPECT_EQ(ShaderState::_pacolVtxHaze, nullptr);

  // haze fades a copy, which becomes the haze colours; the lit colours keep their alphas
  *RM_GetRenderFlags() = RMF_INHAZE;
  Surface(FOG_VERTICES);
  RM_DoFogAndHaze(FALSE);
  ASSERT_NE(ShaderState::_pacolVtxHaze, nullptr);
  for (INDEX i = 0; i < 3; i++) {
    const GFXColor &col = ShaderState::_pacolVtxHaze[i];
    const FLOAT fU = (-m_avtx[i].z - 10.0f) * _haze_fMul;
    EXPECT_EQ(col.a, (255 * HazeTableLight(fU)) >> 8) << i;
    EXPECT_EQ(col.g, 20) << i;
    EXPECT_EQ(ShaderState::_acolVtxColors[i].a, 255) << i;
  }
}

TEST_F(SkaFog, TheTestShaderInFogDrawsOnceMoreOverTheSameElements)
{
  skatest::SkinnedBox box(skatest::LIT_SHADER, skatest::LIT_SHADER);
  const struct { const char *strCase; ULONG ulRenFlags, ulShaderFlags; size_t ctDraws; } aRows[] = {
    {"clear", 0, 0, 2}, {"fog", RMF_INFOG, 0, 4}, {"fog and haze", RMF_INFOG | RMF_INHAZE, 0, 6},
    {"fog on a full-bright surface", RMF_INFOG, SHA_FULLBRIGHT, 2},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    for (INDEX iSrf = 0; iSrf < 2; iSrf++) {
      box.Surface(iSrf).msrf_ShaderParams.sp_ulFlags = r.ulShaderFlags;
    }
    *RM_GetRenderFlags() = r.ulRenFlags;
    _aDraws.clear();
    RM_RenderSKA(box.sb_mi);
    ASSERT_EQ(_aDraws.size(), r.ctDraws);
    // each surface's passes draw its own triangles
    const size_t ctPasses = r.ctDraws / 2;
    for (size_t i = 0; i < r.ctDraws; i++) {
      EXPECT_EQ(_aDraws[i].paiElements, _aDraws[i - i % ctPasses].paiElements) << i;
      EXPECT_EQ(_aDraws[i].ctElements, 18) << i;
    }
  }
}

}  // namespace
