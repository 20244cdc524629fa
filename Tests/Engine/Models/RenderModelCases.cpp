// The model renderer's frame: render data built once per model (counts, layer flags, surface
// order, fans and strips), frames unpacked and lit into the scratch arrays, triangles flushed
// with the strip and triangle displays, and the set-up and dispatch of model objects and their
// attachments in a view pass, on the recording fake of OpenGL. Models are the builder's boxes
// and flat grids of quads, kept detached in the test or read through the model stock.

#include "GridModel.h"
#include "ModelTestSupport.h"
#include "../Graphics/FogTestSupport.h"
#include "../Graphics/GLTestSupport.h"

#include <Engine/Base/Statistics_internal.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelProfile.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Network/Network.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <set>
#include <vector>

using gltest::_fgl;
using streamtest::Fnm;

namespace {

using Tri = std::array<INDEX, 3>;

// A triangle turned to start at its smallest vertex; the winding stays.
Tri Canonical(Tri tri)
{
  std::rotate(tri.begin(), std::min_element(tri.begin(), tri.end()), tri.end());
  return tri;
}

std::vector<Tri> Canonical(std::vector<Tri> atri)
{
  for (Tri &tri : atri) {
    tri = Canonical(tri);
  }
  std::sort(atri.begin(), atri.end());
  return atri;
}

// The triangles of a surface as the preparation laid out its elements.
std::vector<Tri> SurfaceTriangles(const ModelMipInfo &mmi, INDEX iSurface)
{
  INDEX iFirst = 0;
  for (INDEX i = 0; i < iSurface; i++) {
    iFirst += mmi.mmpi_MappingSurfaces[i].ms_ctSrfEl;
  }
  std::vector<Tri> atri;
  for (INDEX i = 0; i < mmi.mmpi_MappingSurfaces[iSurface].ms_ctSrfEl; i += 3) {
    const INDEX *pi = &mmi.mmpi_aiElements[iFirst + i];
    atri.push_back({pi[0], pi[1], pi[2]});
  }
  return atri;
}

// The fans of a surface's polygons in polygon order, through the corners' render indices.
std::vector<Tri> Fans(const ModelMipInfo &mmi, INDEX iSurface)
{
  const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
  std::vector<Tri> atri;
  for (INDEX i = 0; i < ms.ms_aiPolygons.Count(); i++) {
    const ModelPolygon &mp = mmi.mmpi_Polygons[ms.ms_aiPolygons[i]];
    auto Corner = [&mp](INDEX k) { return mp.mp_PolygonVertices[k].mpv_ptvTextureVertex->mtv_iRenderVx; };
    for (INDEX k = 1; k + 1 < mp.mp_PolygonVertices.Count(); k++) {
      atri.push_back({Corner(0), Corner(k), Corner(k + 1)});
    }
  }
  return atri;
}

std::vector<INDEX> Elements(const ModelMipInfo &mmi)
{
  return std::vector<INDEX>(&mmi.mmpi_aiElements[0], &mmi.mmpi_aiElements[0] + mmi.mmpi_aiElements.Count());
}

using modeltest::DetachedModel;

// The settings the renderer reads, back to their start values after each test.
void ResetRenderSettings(void)
{
  mdl_bCreateStrips = 1;
  mdl_bShowStrips = 0;
  mdl_bShowTriangles = 0;
  mdl_fLODMul = 1.0f;
  mdl_fLODAdd = 0.0f;
  gap_iOptimizeClipping = 2;
  _bMultiPlayer = FALSE;
  _mrpModelRenderPrefs = CModelRenderPrefs();
}

class ModelPreparation : public modeltest::ModelTest {
protected:
  void TearDown() override
  {
    ResetRenderSettings();
    modeltest::ModelTest::TearDown();
  }
};

// A 90-degree view over 640 x 480 looking along -z from the origin, opened as a model pass on the
// fake device for the life of the fixture's test.
class ModelRendering : public gltest::FakeGLTest {
protected:
  CViewPort *mr_pvp = NULL;
  CAnyProjection3D mr_apr;

  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
    mr_pvp = new CViewPort(640, 480, NULL);
    mr_apr = gltest::Perspective90();
  }
  void TearDown() override
  {
    if (_iRenderingType != MRT_NONE) {
      EndModelRenderingView(FALSE);
    }
    delete mr_pvp;
    ResetRenderSettings();
    gltest::FakeGLTest::TearDown();
  }
  void BeginView(void)
  {
    BeginModelRenderingView(mr_apr, &mr_pvp->vp_Raster.ra_dpMain);
    _fgl.calls.clear();
  }
};

}  // namespace

// ---------------------------------------------------------------- preparation

TEST_F(ModelPreparation, ACubeIsPreparedOnceAndAgainAfterANewRead)
{
  modeltest::MakeModel("Models/Cube.mdl", BoxModelSpec());
  CModelData *pmd = _pModelStock->Obtain_t(Fnm("Models/Cube.mdl"));
  EXPECT_EQ(pmd->GetDescription(), CTString("1 mips, 1 anims, 2 frames, 8 vtx, 24 svx, 12 tri"));
  const ModelMipInfo &mmi = pmd->md_MipInfos[0];
  // every corner is a mip vertex of its own; each surface vertex maps to its corner and keeps
  // the texture vertex's coordinates
  for (INDEX i = 0; i < 8; i++) {
    EXPECT_EQ(mmi.mmpi_auwMipToMdl[i], i);
  }
  for (INDEX i = 0; i < 24; i++) {
    const ModelTextureVertex &mtv = mmi.mmpi_TextureVertices[i];
    EXPECT_EQ(mmi.mmpi_auwSrfToMip[mtv.mtv_iRenderVx], mtv.mtv_iTransformedVertex) << i;
    EXPECT_EQ(mmi.mmpi_afTexCoords[mtv.mtv_iRenderVx * 2], (FLOAT)mtv.mtv_iU) << i;
  }
  EXPECT_EQ(Canonical(SurfaceTriangles(mmi, 0)), Canonical(Fans(mmi, 0)));
  const std::vector<INDEX> aiStrips = Elements(mmi);

  // prepared data is left alone, even when it was spoilt since
  ModelMipInfo &mmiSpoilt = pmd->md_MipInfos[0];
  mmiSpoilt.mmpi_aiElements.PopAll();
  mmiSpoilt.mmpi_ctTriangles = 0;
  PrepareModelForRendering(*pmd);
  EXPECT_EQ(mmi.mmpi_ctTriangles, 0);

  // cleared and read again, it is prepared again
  pmd->Clear();
  {
    CTFileStream strm;
    strm.Open_t(Fnm("Models/Cube.mdl"));
    pmd->Read_t(&strm);
  }
  EXPECT_EQ(pmd->GetDescription(), CTString("1 mips, 1 anims, 2 frames, 8 vtx, 24 svx, 12 tri"));
  EXPECT_EQ(Elements(mmi), aiStrips);
  _pModelStock->Release(pmd);
}

// A file's vertex masks can leave out of a mip a vertex that the mip's texture vertices name:
// its surface vertices take mip vertex 0, so that every pass stays within the mip's arrays.
TEST_F(ModelPreparation, ATextureVertexOnAVertexOutsideItsMipTakesMipVertex0)
{
  DetachedModel dm(BoxModelSpec{});
  dm.dm_md.md_VertexMipMask[7] &= ~1UL;
  PrepareModelForRendering(dm.dm_md);
  const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
  ASSERT_EQ(mmi.mmpi_ctMipVx, 7);
  INDEX ctOnVertex7 = 0;
  for (INDEX i = 0; i < mmi.mmpi_TextureVertices.Count(); i++) {
    const ModelTextureVertex &mtv = mmi.mmpi_TextureVertices[i];
    const INDEX iMipVx = mmi.mmpi_auwSrfToMip[mtv.mtv_iRenderVx];
    if (mtv.mtv_iTransformedVertex == 7) {
      ctOnVertex7++;
      EXPECT_EQ(iMipVx, 0) << i;
    } else {
      EXPECT_EQ(iMipVx, mtv.mtv_iTransformedVertex) << i;
    }
  }
  EXPECT_EQ(ctOnVertex7, 3) << "a corner of three faces";
}

// Quads give the fans (a, b, c) and (a, c, d). Without strips the triangles keep polygon order,
// each only turned; with strips they are reordered, and every one keeps its winding.
TEST_F(ModelPreparation, QuadsGiveFansThatStripsReorderKeepingTheirWinding)
{
  for (INDEX bStrips : {0, 1}) {
    SCOPED_TRACE(bStrips ? "strips" : "no strips");
    mdl_bCreateStrips = bStrips;
    CModelData md;
    modeltest::BuildGridModel(md, 4, 3);
    PrepareModelForRendering(md);
    const ModelMipInfo &mmi = md.md_MipInfos[0];
    EXPECT_EQ(mmi.mmpi_ctTriangles, 24);
    EXPECT_EQ(mmi.mmpi_MappingSurfaces[0].ms_ctSrfEl, 72);
    const std::vector<Tri> atriFans = Fans(mmi, 0), atri = SurfaceTriangles(mmi, 0);
    auto Render = [&mmi](INDEX iVertex) { return mmi.mmpi_TextureVertices[iVertex].mtv_iRenderVx; };
    // the first quad goes round grid vertices 5, 0, 1, 6
    EXPECT_EQ(atriFans[0], (Tri{Render(5), Render(0), Render(1)}));
    EXPECT_EQ(atriFans[1], (Tri{Render(5), Render(1), Render(6)}));
    EXPECT_EQ(Canonical(atri), Canonical(atriFans));
    if (!bStrips) {
      for (size_t i = 0; i < atri.size(); i++) {
        EXPECT_EQ(Canonical(atri[i]), Canonical(atriFans[i])) << i;
      }
    } else {
      EXPECT_NE(atri, atriFans);
    }
  }
}

// Surfaces come in the order of their translucency types 0, 4, 1, 3, 5, then those that are not
// drawn: without polygons, invisible or of type 2; the polygons follow their surfaces. Fog and
// haze are layers over opaque diffuse surfaces: the mip says whether all or none are such.
TEST_F(ModelPreparation, SurfacesAreOrderedForDrawingAndTellTheirFogLayers)
{
  const ULONG ulDiffuse = SRF_CURRENTFORM, ulPlain = SRF_NEWSETTINGS;
  // faces 0..5 on surfaces 0..5; surfaces 6 and 7 have no polygons
  const struct {
    const char *strName;
    SLONG aslTypes[8];
    ULONG aulFlags[8];
    ULONG ulLayersOn, ulLayersOff;
    std::vector<CTString> astrFirstNames;  // the drawn surfaces, in order
  } aRows[] = {
    {"all opaque diffuse", {0, 2, 4, 0, 2, 4, 0, 0}, {ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse, ulPlain, ulPlain},
     0x02000000, 0x04000000, {"Box", "Box3", "Box2", "Box5"}},
    {"one among translucent ones", {1, 3, 5, 0, 1, 3, 0, 0}, {ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse, ulDiffuse},
     0, 0x06000000, {"Box3", "Box", "Box4", "Box1", "Box5", "Box2"}},
    {"every type", {5, 3, 1, 4, 0, 0, 2, 0}, {ulPlain, ulPlain, ulPlain, ulPlain, ulPlain, ulPlain | SRF_INVISIBLE, ulPlain, ulPlain},
     0x04000000, 0x02000000, {"Box4", "Box3", "Box2", "Box1", "Box"}},
  };
  for (const auto &row : aRows) {
    SCOPED_TRACE(row.strName);
    BoxModelSpec bms;
    bms.bms_ctSurfaces = 8;
    DetachedModel dm(bms);
    ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
    for (INDEX i = 0; i < 8; i++) {
      mmi.mmpi_MappingSurfaces[i].ms_sttTranslucencyType = (SurfaceTranslucencyType)row.aslTypes[i];
      mmi.mmpi_MappingSurfaces[i].ms_ulRenderingFlags = row.aulFlags[i];
    }
    PrepareModelForRendering(dm.dm_md);
    EXPECT_EQ(mmi.mmpi_ulLayerFlags & row.ulLayersOn, row.ulLayersOn);
    EXPECT_EQ(mmi.mmpi_ulLayerFlags & row.ulLayersOff, 0u);
    const size_t ctDrawn = row.astrFirstNames.size();
    INDEX iSrfVx = 0;
    for (INDEX i = 0; i < 8; i++) {
      const MappingSurface &ms = mmi.mmpi_MappingSurfaces[i];
      if ((size_t)i < ctDrawn) {
        EXPECT_EQ(ms.ms_Name, row.astrFirstNames[i]) << i;
      }
      // each surface's vertices follow the previous one's; those without polygons have none
      if (ms.ms_aiPolygons.Count() == 0) {
        EXPECT_EQ(ms.ms_iSrfVx, 0x7FFFFFFF);
        EXPECT_EQ(ms.ms_ctSrfEl, 0);
      } else {
        EXPECT_EQ(ms.ms_iSrfVx, iSrfVx) << i;
        iSrfVx += ms.ms_ctSrfVx;
        EXPECT_EQ(ms.ms_ctSrfEl, 6) << i;
      }
    }
    // face f was on surface "Box<f>" and still is
    for (INDEX iFace = 0; iFace < 6; iFace++) {
      CTString strName = "Box";
      if (iFace > 0) {
        strName.PrintF("Box%d", iFace);
      }
      EXPECT_EQ(mmi.mmpi_MappingSurfaces[mmi.mmpi_Polygons[iFace].mp_Surface].ms_Name, strName) << iFace;
    }
  }
}

// ---------------------------------------------------------------- frames

// Vertex 0 faces the light and vertex 1 faces away; frame B holds other normals than frame A.
TEST_F(ModelRendering, FramesUnpackExactlyAtTheirEndsAndAreLitByTheLight)
{
  BoxModelSpec bms;
  DetachedModel dm(bms);
  CModelData &md = dm.dm_md;
  // two normals whose blend at ratio 1 rounds off frame B's
  INDEX iNormalA = -1, iNormalB = -1;
  for (INDEX i = 0; i < 256 && iNormalA < 0; i++) {
    for (INDEX j = 0; j < 256 && iNormalA < 0; j++) {
      const FLOAT fA = avGouraudNormals[i](1), fB = avGouraudNormals[j](1);
      if (fA + (fB - fA) * 1.0f != fB) {
        iNormalA = i;
        iNormalB = j;
      }
    }
  }
  ASSERT_GE(iNormalA, 0);
  md.md_FrameVertices8[0].mfv_ubNormal = 0;        // (1, 0, 0)
  md.md_FrameVertices8[1].mfv_ubNormal = 79;       // (-1, 0, 0)
  md.md_FrameVertices8[2].mfv_ubNormal = (UBYTE)iNormalA;
  md.md_FrameVertices8[8].mfv_ubNormal = 0;
  md.md_FrameVertices8[9].mfv_ubNormal = 79;
  md.md_FrameVertices8[10].mfv_ubNormal = (UBYTE)iNormalB;
  md.md_FrameVertices8[8].mfv_sbX = 5;
  PrepareModelForRendering(md);

  CRenderModel rm;
  rm.rm_pmdModel = &md;
  rm.rm_pmmiMipInfo = &md.md_MipInfos[0];
  rm.rm_pvFrameA = &md.md_FrameVertices8[0];
  rm.rm_pvFrameB = &md.md_FrameVertices8[8];
  rm.rm_fLerpRatio = 1.0f;
  rm.rm_vScale = FLOAT3D(2.0f, 1.0f, 1.0f);
  rm.rm_vPackedCentre = FLOAT3D(1.0f, 0.0f, 0.0f);
  rm.rm_vLightDirObj = FLOAT3D(-1.0f, 0.0f, 0.0f);
  _slLR = 100, _slLG = 20, _slLB = 0;
  _slAR = 10, _slAG = 250, _slAB = 30;
  _ctAllMipVx = 8;
  _avtxMipBase.Push(8);
  _anorMipBase.Push(8);
  _acolMipBase.Push(8);
  UnpackFrame(rm, TRUE);
  // frame B as it stands: x = (5 - 1) x 2, the normal without blending arithmetic
  EXPECT_EQ(_avtxMipBase[0].x, 8.0f);
  EXPECT_EQ(_anorMipBase[2].nx, avGouraudNormals[iNormalB](1));
  // facing the light: shade 255 and ambient + (light x 255) >> 8 per channel, clamped;
  // facing away: the ambient and shade 0
  const struct { INDEX iVertex; UBYTE aubRGBA[4]; } aRows[] = {
    {0, {109, 255, 30, 255}},
    {1, {10, 250, 30, 0}},
  };
  for (const auto &row : aRows) {
    const GFXColor &col = _acolMipBase[row.iVertex];
    EXPECT_EQ((std::vector<int>{col.r, col.g, col.b, col.a}),
              (std::vector<int>{row.aubRGBA[0], row.aubRGBA[1], row.aubRGBA[2], row.aubRGBA[3]})) << row.iVertex;
  }
  _avtxMipBase.PopAll();
  _anorMipBase.PopAll();
  _acolMipBase.PopAll();
  Models_ClearVertexArrays();
  EXPECT_EQ(_avtxMipBase.sa_ctElements, 0);
}

// ---------------------------------------------------------------- drawing

// The strips a display drew, as the triangles the device makes of each triangle strip.
struct DrawnStrips {
  std::vector<std::vector<INDEX>> aaiStrips;
  std::vector<std::vector<double>> aadColors;
  std::vector<Tri> atri;
};

DrawnStrips ReadStrips(void)
{
  DrawnStrips ds;
  for (const gltest::GLCall &call : _fgl.calls) {
    if (call.strName == "glBegin") {
      EXPECT_EQ(call.adArgs[0], GL_TRIANGLE_STRIP);
      ds.aaiStrips.emplace_back();
    } else if (call.strName == "glArrayElement") {
      ds.aaiStrips.back().push_back((INDEX)call.adArgs[0]);
    } else if (call.strName == "glColor4ubv") {
      ds.aadColors.push_back(call.adArgs);
    }
  }
  for (const std::vector<INDEX> &ai : ds.aaiStrips) {
    for (size_t k = 0; k + 2 < ai.size(); k++) {
      ds.atri.push_back(k & 1 ? Tri{ai[k + 1], ai[k], ai[k + 2]} : Tri{ai[k], ai[k + 1], ai[k + 2]});
    }
  }
  return ds;
}

TEST_F(ModelRendering, StripsAreShownInTheirColoursAndDrawTheTrianglesWithTheirWinding)
{
  CModelData md;
  modeltest::BuildGridModel(md, 6, 4);
  PrepareModelForRendering(md);
  std::vector<INDEX> aiElements = Elements(md.md_MipInfos[0]);
  mdl_bShowStrips = 1;
  _icol = 30;
  gfxSetColorArray(NULL);
  FlushElements((INDEX)aiElements.size(), aiElements.data());
  const DrawnStrips ds = ReadStrips();
  EXPECT_EQ(_fgl.Count("glBegin"), _fgl.Count("glEnd"));
  EXPECT_EQ(_fgl.Count("glDrawElements"), 0);
  EXPECT_EQ(_fgl.Count("glDisableClientState", {GL_COLOR_ARRAY}), 1);
  // the table's cache learns that the colour array went off, so the next one is turned on again
  EXPECT_FALSE(GFX_bColorArray);
  _fgl.calls.clear();
  gfxSetColorArray(NULL);
  EXPECT_EQ(_fgl.Count("glEnableClientState", {GL_COLOR_ARRAY}), 1);
  // the first strip is opened and closed empty; the others hold the grid's 48 triangles, one
  // strip up each of its 6 columns
  ASSERT_EQ(ds.aaiStrips.size(), 7u);
  EXPECT_TRUE(ds.aaiStrips[0].empty());
  EXPECT_EQ(ds.aaiStrips[1].size(), 10u);
  EXPECT_EQ(Canonical(ds.atri), Canonical(Fans(md.md_MipInfos[0], 0)));
  // one colour a strip, from the table on round
  ASSERT_EQ(ds.aadColors.size(), ds.aaiStrips.size());
  for (size_t i = 0; i < ds.aadColors.size(); i++) {
    const COLOR col = _acol[(30 + i) % 32];
    EXPECT_EQ(ds.aadColors[i], (std::vector<double>{double(col >> 24), double((col >> 16) & 0xFF),
                                                    double((col >> 8) & 0xFF), double(col & 0xFF)})) << i;
  }
}

// Triangles drawn plainly, with their edges shown over them, or plainly in a game of several
// players, where neither display may show.
TEST_F(ModelRendering, TrianglesAreDrawnWithTheirEdgesShownUnlessSeveralPlayAndStripsNever)
{
  INDEX aiElements[6] = {0, 1, 2, 2, 1, 3};
  const struct {
    const char *strName;
    BOOL bMultiPlayer;
    INDEX bShowStrips, bShowTriangles;
    int ctDraws, ctLines;
  } aRows[] = {
    {"plain", FALSE, 0, 0, 1, 0},
    {"edges shown", FALSE, 0, 1, 2, 1},
    {"several players", TRUE, 1, 1, 1, 0},
  };
  for (const auto &row : aRows) {
    SCOPED_TRACE(row.strName);
    _fgl.calls.clear();
    _bMultiPlayer = row.bMultiPlayer;
    mdl_bShowStrips = row.bShowStrips;
    mdl_bShowTriangles = row.bShowTriangles;
    _pGfx->gl_ctModelTriangles = 0;
    FlushElements(6, aiElements);
    EXPECT_EQ(_pGfx->gl_ctModelTriangles, 2);
    EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 6}), row.ctDraws);
    EXPECT_EQ(_fgl.Count("glBegin"), 0);
    EXPECT_EQ(_fgl.Count("glPolygonMode", {GL_FRONT_AND_BACK, GL_LINE}), row.ctLines);
    EXPECT_EQ(_fgl.Count("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}), row.ctLines);
    EXPECT_EQ(_fgl.Count("glColor4ubv", {0xFF, 0xFF, 0x00, 0xDE}), row.ctLines);
    if (row.bMultiPlayer) {
      EXPECT_EQ(mdl_bShowStrips, 0);
      EXPECT_EQ(mdl_bShowTriangles, 0);
    }
  }
}

// ---------------------------------------------------------------- set-up

// A box of 1 x 2 x 1 standing 8 units ahead of the viewer, unrotated.
TEST_F(ModelRendering, TheSetUpMirrorsScalesChoosesTheMipAndLights)
{
  DetachedModel dm(BoxModelSpec{});
  BeginView();
  const FLOAT fProjectionMip = _aprProjection->MipFactor(-8.0f);
  const BOOL bNone = FALSE, bGiven = TRUE;
  const struct {
    const char *strName;
    FLOAT3D vStretch;
    BOOL bDistanceGiven;
    FLOAT fDistance;
    FLOAT fLODMul, fLODAdd;
    ULONG ulRenderType;
    FLOAT3D vLight;
    BOOL bMirrored;
    FLOAT fDistanceMip, fLodFactor;
    FLOAT3D vLightDir;
    COLOR colLight, colAmbient;
  } aRows[] = {
    {"untouched distance", FLOAT3D(1, 1, 1), bNone, 0, 1, 0, RT_DEFAULT, FLOAT3D(0, 0, -2),
     FALSE, fProjectionMip, fProjectionMip, FLOAT3D(0, 0, -1), 0x80808000, 0x40404000},
    {"written 0.0", FLOAT3D(1, 1, 1), bGiven, 0.0f, 1, 0, RT_DEFAULT, FLOAT3D(0, 0, -2),
     FALSE, 0.0f, 0.0f, FLOAT3D(0, 0, -1), 0x80808000, 0x40404000},
    {"level-of-detail settings", FLOAT3D(1, 1, 1), bGiven, 3.0f, 2, 0.5f, RT_DEFAULT, FLOAT3D(0, 0, -2),
     FALSE, 3.0f, 6.5f, FLOAT3D(0, 0, -1), 0x80808000, 0x40404000},
    {"twice as wide", FLOAT3D(2, 1, 1), bGiven, 3.0f, 2, 0.5f, RT_DEFAULT, FLOAT3D(0, 0, -2),
     FALSE, 3.0f, 4.5f, FLOAT3D(0, 0, -1), 0x80808000, 0x40404000},
    {"one axis mirrored", FLOAT3D(-1, 1, 1), bGiven, 0.0f, 1, 0, RT_DEFAULT, FLOAT3D(0, 0, -2),
     TRUE, 0.0f, 0.0f, FLOAT3D(0, 0, -1), 0x80808000, 0x40404000},
    {"two axes mirrored", FLOAT3D(-1, -1, 1), bGiven, 0.0f, 1, 0, RT_DEFAULT, FLOAT3D(0, 0, -2),
     FALSE, 0.0f, 0.0f, FLOAT3D(0, 0, -1), 0x80808000, 0x40404000},
    {"too short a light", FLOAT3D(1, 1, 1), bGiven, 0.0f, 1, 0, RT_DEFAULT, FLOAT3D(0, 0.0005f, 0),
     FALSE, 0.0f, 0.0f, FLOAT3D(0, 0, 0), 0x80808000, 0x40404000},
    {"no shading", FLOAT3D(1, 1, 1), bGiven, 0.0f, 1, 0, 0x180, FLOAT3D(0, 0, -2),
     FALSE, 0.0f, 0.0f, FLOAT3D(0, 0, -1), 0x00000000, 0xFFFFFFFF},
  };
  for (const auto &row : aRows) {
    SCOPED_TRACE(row.strName);
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    mo.StretchModel(row.vStretch);
    mdl_fLODMul = row.fLODMul;
    mdl_fLODAdd = row.fLODAdd;
    _mrpModelRenderPrefs.SetRenderType(row.ulRenderType);
    CRenderModel rm;
    rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
    if (row.bDistanceGiven) {
      rm.rm_fDistanceMip = row.fDistance;
    }
    rm.rm_vLightDir = row.vLight;
    rm.rm_colLight = 0x80808000;
    rm.rm_colAmbient = 0x40404000;
    mo.SetupModelRendering(rm);
    EXPECT_EQ((rm.rm_ulFlags & RMF_MIRRORED) != 0, row.bMirrored);
    EXPECT_FLOAT_EQ(rm.rm_fDistanceMip, row.fDistanceMip);
    EXPECT_FLOAT_EQ(rm.rm_fLodFactor, row.fLodFactor);
    EXPECT_EQ(rm.rm_vLightDir, row.vLightDir);
    EXPECT_EQ(rm.rm_vLightDirObj, row.vLightDir);
    EXPECT_EQ(rm.rm_colLight, row.colLight);
    EXPECT_EQ(rm.rm_colAmbient, row.colAmbient);
    EXPECT_EQ(rm.rm_vScale, FLOAT3D(dm.dm_md.md_Stretch(1) * row.vStretch(1), dm.dm_md.md_Stretch(2) * row.vStretch(2),
                                    dm.dm_md.md_Stretch(3) * row.vStretch(3)));
    EXPECT_EQ(rm.rm_pmmiMipInfo, &dm.dm_md.md_MipInfos[0]);
  }
}

// The view matrix takes the record's rotation and position, given column by column.
TEST_F(ModelRendering, TheModelViewGoesToTheDeviceColumnByColumn)
{
  DetachedModel dm(BoxModelSpec{});
  BeginView();
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  CRenderModel rm;
  rm.SetObjectPlacement(CPlacement3D(FLOAT3D(1, 2, -8), ANGLE3D(30, 20, 10)));
  mo.SetupModelRendering(rm);
  // unrotated viewer at the origin: the view rotation is the model's own
  const FLOATmatrix3D &m = rm.rm_mViewRotation;
  EXPECT_EQ(rm.rm_vViewPosition, FLOAT3D(1, 2, -8));
  rm.SetModelView();
  const auto apCalls = _fgl.Calls("glLoadMatrixf");
  ASSERT_EQ(apCalls.size(), 1u);
  const std::vector<double> adExpected = {m(1, 1), m(2, 1), m(3, 1), 0, m(1, 2), m(2, 2), m(3, 2), 0,
                                          m(1, 3), m(2, 3), m(3, 3), 0, 1, 2, -8, 1};
  EXPECT_EQ(apCalls[0]->adArgs, adExpected);
  EXPECT_NE(m(1, 2), m(2, 1));
}

// An attachment whose box lies wholly behind the view's clip plane is dropped, unless it carries
// attachments of its own; one wholly in front needs no clipping at the plane.
TEST_F(ModelRendering, AnAttachmentBehindTheClipPlaneIsDroppedUnlessItCarriesOthers)
{
  BoxModelSpec bms;
  bms.bms_ctAttachments = 1;
  DetachedModel dm(bms);
  // the plane 5 units ahead: what lies beyond it is seen
  mr_apr->pr_bViewClipPlane = TRUE;
  mr_apr->pr_plMirror = FLOATplane3D(FLOAT3D(0, 0, -1), 5.0f);
  BeginView();
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  // position 0's frame stands on corner 0 with its x axis along the world's z: 6 units along x
  // bring the attachment 2.5 units before the viewer
  CAttachmentModelObject *pamoNear = mo.AddAttachmentModel(0);
  pamoNear->amo_moModelObject.SetData(&dm.dm_md);
  pamoNear->amo_plRelative = CPlacement3D(FLOAT3D(6, 0, 0), ANGLE3D(0, 0, 0));
  CAttachmentModelObject *pamoFar = mo.AddAttachmentModel(0);
  pamoFar->amo_moModelObject.SetData(&dm.dm_md);
  pamoFar->amo_plRelative = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
  // an attachment that shows no model has nothing to set up
  CAttachmentModelObject *pamoEmpty = mo.AddAttachmentModel(0);
  {
    CRenderModel rm;
    rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
    mo.SetupModelRendering(rm);
    EXPECT_EQ(pamoNear->amo_prmRenderModel, nullptr);
    EXPECT_EQ(pamoEmpty->amo_prmRenderModel, nullptr);
    ASSERT_NE(pamoFar->amo_prmRenderModel, nullptr);
    EXPECT_EQ(pamoFar->amo_prmRenderModel->rm_ulFlags & (RMF_ATTACHED | RMF_NOCLIPPLANE), RMF_ATTACHED | RMF_NOCLIPPLANE);
    EXPECT_NEAR(pamoFar->amo_prmRenderModel->rm_vPosition(3), -8.5f, 1e-5f);
    EXPECT_EQ(_armRenderModels.Count(), 1);
  }
  EXPECT_EQ(_armRenderModels.Count(), 0);
  CAttachmentModelObject *pamoCarried = pamoNear->amo_moModelObject.AddAttachmentModel(0);
  pamoCarried->amo_moModelObject.SetData(&dm.dm_md);
  {
    CRenderModel rm;
    rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
    mo.SetupModelRendering(rm);
    EXPECT_NE(pamoNear->amo_prmRenderModel, nullptr);
    EXPECT_EQ(_armRenderModels.Count(), 2 + (pamoCarried->amo_prmRenderModel != nullptr));
  }
  // the pass clips at the plane again when it ends
  gfxDisableClipPlane();
  EndModelRenderingView(FALSE);
  EXPECT_TRUE(GFX_bClipPlane);
}

// A tree of 300 attachment records behind the viewer: with clipping optimisation off (a value
// below 1 is stored as 0) every attachment is set up, and every record stays where the
// attachments point even after the records outgrow the stack's first 256. The parent's fog, haze
// and weapon flags go down the tree; its tessellation level does not.
TEST_F(ModelRendering, ATreeOf300AttachmentsIsSetUpOnRecordsThatStayPut)
{
  BoxModelSpec bms;
  bms.bms_ctAttachments = 1;
  DetachedModel dm(bms);
  BeginView();
  gap_iOptimizeClipping = -3;
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  std::vector<CAttachmentModelObject *> apamo;
  for (INDEX i = 0; i < 100; i++) {
    CAttachmentModelObject *pamo = mo.AddAttachmentModel(0);
    pamo->amo_moModelObject.SetData(&dm.dm_md);
    apamo.push_back(pamo);
    for (INDEX j = 0; j < 2; j++) {
      CAttachmentModelObject *pamoChild = pamo->amo_moModelObject.AddAttachmentModel(0);
      pamoChild->amo_moModelObject.SetData(&dm.dm_md);
      apamo.push_back(pamoChild);
    }
  }
  CRenderModel rm;
  rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, 10), ANGLE3D(0, 0, 0)));
  rm.rm_ulFlags = RMF_WEAPON | RMF_INFOG;
  rm.rm_iTruformLevel = 3;
  mo.SetupModelRendering(rm);
  EXPECT_EQ(gap_iOptimizeClipping, 0);
  ASSERT_EQ(_armRenderModels.Count(), 300);
  std::set<CRenderModel *> setRecords;
  for (CAttachmentModelObject *pamo : apamo) {
    CRenderModel *prm = pamo->amo_prmRenderModel;
    ASSERT_NE(prm, nullptr);
    EXPECT_TRUE(prm >= &_armRenderModels[0] && prm < &_armRenderModels[0] + 300);
    EXPECT_EQ(prm->rm_ulFlags & (RMF_ATTACHED | RMF_WEAPON | RMF_INFOG), RMF_ATTACHED | RMF_WEAPON | RMF_INFOG);
    EXPECT_EQ(prm->rm_pmdModel, &dm.dm_md);
    EXPECT_EQ(prm->rm_iTruformLevel, 0);
    setRecords.insert(prm);
  }
  EXPECT_EQ(setRecords.size(), 300u);

  // the viewer's own model sets up no attachments, and leaves none of last set-up's to follow
  CRenderModel rmViewer;
  rmViewer.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, 10), ANGLE3D(0, 0, 0)));
  rmViewer.rm_ulFlags = RMF_VIEWER;
  mo.SetupModelRendering(rmViewer);
  for (CAttachmentModelObject *pamo : {apamo[0], apamo[3]}) {
    EXPECT_EQ(pamo->amo_prmRenderModel, nullptr);
  }
  EXPECT_EQ(_armRenderModels.Count(), 300);
}

// A copy of data with fewer positions keeps the attachments it had: one past the new data's
// positions sits nowhere and is set up as one without a model is, without a record.
TEST_F(ModelRendering, AnAttachmentPastItsDatasPositionsGetsNoRecord)
{
  BoxModelSpec bmsFour, bmsOne;
  bmsFour.bms_ctAttachments = 4;
  bmsOne.bms_ctAttachments = 1;
  DetachedModel dmFour(bmsFour), dmOne(bmsOne);
  BeginView();
  gap_iOptimizeClipping = 0;   // every attachment in sight
  CModelObject mo;
  mo.SetData(&dmFour.dm_md);
  mo.AddAttachmentModel(3)->amo_moModelObject.SetData(&dmOne.dm_md);
  CModelObject moOne;
  moOne.SetData(&dmOne.dm_md);
  moOne.AddAttachmentModel(0)->amo_moModelObject.SetData(&dmOne.dm_md);
  mo.Copy(moOne);
  ASSERT_EQ(mo.GetAttachmentsCount(), 2);
  CRenderModel rm;
  rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, 10), ANGLE3D(0, 0, 0)));
  mo.SetupModelRendering(rm);
  EXPECT_EQ(mo.GetAttachmentModel(3)->amo_prmRenderModel, nullptr);
  EXPECT_NE(mo.GetAttachmentModel(0)->amo_prmRenderModel, nullptr);
  EXPECT_EQ(_armRenderModels.Count(), 1);
}

// The box displays: twelve lines round the frame's box and round all frames' box, in their
// colours; a model stretched to nothing draws nothing, its attachments neither.
TEST_F(ModelRendering, BoxDisplaysDrawTwelveLinesAndANullStretchDrawsNothing)
{
  BoxModelSpec bms;
  bms.bms_ctAttachments = 1;
  DetachedModel dm(bms);
  BeginView();
  _mrpModelRenderPrefs.BBoxFrameShow(TRUE);
  _mrpModelRenderPrefs.BBoxAllShow(TRUE);
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  {
    CRenderModel rm;
    rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
    mo.SetupModelRendering(rm);
    _fgl.calls.clear();
    mo.RenderModel(rm);
  }
  EXPECT_EQ(_fgl.Count("glBegin", {GL_LINES}), 2);
  EXPECT_EQ(_fgl.Count("glColor4ubv", {0x7F, 0x00, 0x7F, 0xFF}), 1);
  EXPECT_EQ(_fgl.Count("glColor4ubv", {0x3F, 0x3F, 0x3F, 0xFF}), 1);
  // each box: its twelve edges once, every line along one axis between two corners
  const auto apVertices = _fgl.Calls("glVertex3f");
  ASSERT_EQ(apVertices.size(), 48u);
  for (size_t iBox = 0; iBox < 2; iBox++) {
    std::set<std::pair<std::vector<double>, std::vector<double>>> setEdges;
    for (size_t i = iBox * 24; i < iBox * 24 + 24; i += 2) {
      std::vector<double> ad0 = apVertices[i]->adArgs, ad1 = apVertices[i + 1]->adArgs;
      int ctDiffering = 0;
      for (size_t k = 0; k < 3; k++) {
        const double adMin[3] = {-0.5, 0, -0.5}, adMax[3] = {0.5, 2, 0.5};
        EXPECT_TRUE(ad0[k] == adMin[k] || ad0[k] == adMax[k]);
        ctDiffering += ad0[k] != ad1[k];
      }
      EXPECT_EQ(ctDiffering, 1);
      setEdges.insert(std::minmax(ad0, ad1));
    }
    EXPECT_EQ(setEdges.size(), 12u);
  }

  CAttachmentModelObject *pamo = mo.AddAttachmentModel(0);
  pamo->amo_moModelObject.SetData(&dm.dm_md);
  mo.StretchSingleModel(FLOAT3D(0, 0, 0));
  gap_iOptimizeClipping = 0;
  CRenderModel rm;
  rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
  rm.rm_fDistanceMip = 0.0f;
  mo.SetupModelRendering(rm);
  ASSERT_NE(pamo->amo_prmRenderModel, nullptr);
  _fgl.calls.clear();
  mo.RenderModel(rm);
  EXPECT_EQ(_fgl.Count("glBegin"), 0);
  EXPECT_EQ(_fgl.Count("glLoadMatrixf"), 0);
}

// ---------------------------------------------------------------- the view pass

namespace {

// One draw of model triangles as the device got it: the state in force and, per element, the
// position, colour and texture coordinates of its vertex (four of them for a projective array).
struct ModelDraw {
  std::vector<INDEX> aiElements;
  BOOL bBlend, bDepthWrite, bAlphaTest, bTexture, bLines;
  GfxBlend eSrc, eDst;
  GfxFace eCull;
  GfxComp eDepth;
  std::vector<FLOAT3D> avtx;
  std::vector<COLOR> acol;
  std::vector<GFXTexCoord> atex;
  std::vector<GFXTexCoord4> atex4;
};

std::vector<ModelDraw> _aDraws;
GFXVertex4 *_pvtxDrawn = NULL;
GFXColor *_pcolDrawn = NULL;
GFXTexCoord *_ptexDrawn = NULL;
BOOL _bTex4Drawn = FALSE;
BOOL _bLinesDrawn = FALSE;
void (*_pDrawElements)(INDEX, INDEX *) = NULL;
void (*_pSetVertexArray)(GFXVertex4 *, INDEX) = NULL;
void (*_pSetColorArray)(GFXColor *) = NULL;
void (*_pSetTexCoordArray)(GFXTexCoord *, BOOL) = NULL;
void (*_pPolygonMode)(GfxPolyMode) = NULL;

// Wraps the drawing-state table's entries that model triangles pass through, logging every
// draw with what it drew, for the life of the object.
struct DrawLog {
  DrawLog()
  {
    _aDraws.clear();
    _bLinesDrawn = FALSE;
    _pcolDrawn = NULL;
    _ptexDrawn = NULL;
    _pvtxDrawn = NULL;
    _bTex4Drawn = FALSE;
    _pDrawElements = gfxDrawElements;
    _pSetVertexArray = gfxSetVertexArray;
    _pSetColorArray = gfxSetColorArray;
    _pSetTexCoordArray = gfxSetTexCoordArray;
    _pPolygonMode = gfxPolygonMode;
    gfxSetColorArray = [](GFXColor *pcol) { _pcolDrawn = pcol; _pSetColorArray(pcol); };
    gfxSetVertexArray = [](GFXVertex4 *pvtx, INDEX ct) { _pvtxDrawn = pvtx; _pSetVertexArray(pvtx, ct); };
    gfxSetTexCoordArray = [](GFXTexCoord *ptex, BOOL b4) {
      _ptexDrawn = ptex;
      _bTex4Drawn = b4;
      _pSetTexCoordArray(ptex, b4);
    };
    gfxPolygonMode = [](GfxPolyMode e) { _bLinesDrawn = e == GFX_POLY_LINE; _pPolygonMode(e); };
    gfxDrawElements = [](INDEX ct, INDEX *pai) {
      ModelDraw d;
      d.aiElements.assign(pai, pai + ct);
      d.bBlend = GFX_bBlending;
      d.bDepthWrite = GFX_bDepthWrite;
      d.bAlphaTest = GFX_bAlphaTest;
      d.bTexture = GFX_abTexture[GFX_iActiveTexUnit];
      d.bLines = _bLinesDrawn;
      d.eSrc = GFX_eBlendSrc;
      d.eDst = GFX_eBlendDst;
      d.eCull = GFX_eCullFace;
      d.eDepth = GFX_eDepthFunc;
      for (INDEX i : d.aiElements) {
        if (_pvtxDrawn != NULL) {
          d.avtx.push_back(FLOAT3D(_pvtxDrawn[i].x, _pvtxDrawn[i].y, _pvtxDrawn[i].z));
        }
        const GFXColor &col = _pcolDrawn[i];
        d.acol.push_back(((COLOR)col.r << 24) | ((COLOR)col.g << 16) | ((COLOR)col.b << 8) | col.a);
        if (_bTex4Drawn) {
          d.atex4.push_back(((GFXTexCoord4 *)_ptexDrawn)[i]);
          continue;
        }
        // coordinates are read only while texturing is on
        d.atex.push_back(_ptexDrawn != NULL && d.bTexture ? _ptexDrawn[i] : GFXTexCoord{0, 0});
      }
      _aDraws.push_back(d);
      _pDrawElements(ct, pai);
    };
  }
  ~DrawLog()
  {
    gfxDrawElements = _pDrawElements;
    gfxSetVertexArray = _pSetVertexArray;
    gfxSetColorArray = _pSetColorArray;
    gfxSetTexCoordArray = _pSetTexCoordArray;
    gfxPolygonMode = _pPolygonMode;
  }
};

// The names of the surfaces whose vertices a draw used, in the order they first appear.
std::vector<std::string> DrawnSurfaces(const ModelMipInfo &mmi, const ModelDraw &d)
{
  std::vector<std::string> astr;
  for (INDEX i : d.aiElements) {
    for (INDEX iSurface = 0; iSurface < mmi.mmpi_MappingSurfaces.Count(); iSurface++) {
      const MappingSurface &ms = mmi.mmpi_MappingSurfaces[iSurface];
      if (i >= ms.ms_iSrfVx && i < ms.ms_iSrfVx + ms.ms_ctSrfVx &&
          std::find(astr.begin(), astr.end(), ms.ms_Name.str_String) == astr.end()) {
        astr.push_back(ms.ms_Name.str_String);
      }
    }
  }
  return astr;
}

// A box of six faces, each on a surface of its own ("Box", "Box1".."Box5"), given the
// translucency types and render flags of its first surfaces.
struct SurfaceSetting {
  INDEX iType;
  ULONG ulFlags;
};

void SetSurfaces(CModelData &md, const std::vector<SurfaceSetting> &ass)
{
  for (size_t i = 0; i < ass.size(); i++) {
    MappingSurface &ms = md.md_MipInfos[0].mmpi_MappingSurfaces[(INDEX)i];
    ms.ms_sttTranslucencyType = (SurfaceTranslucencyType)ass[i].iType;
    ms.ms_ulRenderingFlags = ass[i].ulFlags;
  }
}

BoxModelSpec SixSurfaces(void)
{
  BoxModelSpec bms;
  bms.bms_ctSurfaces = 6;
  return bms;
}

FLOATmatrix3D IdentityMatrix(void)
{
  FLOATmatrix3D m;
  return m.Identity();
}

// Model objects drawn one by one in a view pass at (0, 0, -8), lit from the viewer.
class ModelView : public ModelRendering {
protected:
  CHazeParameters mv_hp = {0, 1, 50, 32, 0x606060FF, AT_LINEAR, 0.1f};
  FLOAT3D mv_vFogViewer = FLOAT3D(0, 0, 0);   // where the fog's table is made for

  void SetUp() override
  {
    ModelRendering::SetUp();
    _pGfx->gl_ctTextureUnits = 1;
    modeltest::MakeTexture("Models/Skin.tex");
    modeltest::MakeTexture("Models/Layer.tex");
  }
  void TearDown() override
  {
    StopFog();
    StopHaze();
    _pGfx->gl_iTessellationLevel = 0;
    mdl_bAllowOverbright = 1;
    mdl_bRenderDetail = 1;
    ModelRendering::TearDown();
  }
  // Sets the record up, lets the test change it, starts the fog or haze of the flags and draws.
  std::vector<ModelDraw> Draw(CModelObject &mo, CRenderModel &rm, ULONG ulFlags = 0,
                              const std::function<void(CRenderModel &)> &fChange = {})
  {
    BeginView();
    if (rm.rm_vPosition == FLOAT3D(0, 0, 0)) {
      rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
    }
    rm.rm_ulFlags |= ulFlags;
    rm.rm_vLightDir = FLOAT3D(0, 0, -1);
    if (rm.rm_colLight == 0 && rm.rm_colAmbient == 0) {
      rm.rm_colLight = 0xFFFFFFFF;
      rm.rm_colAmbient = 0x40404000;
    }
    mo.SetupModelRendering(rm);
    if (fChange) {
      fChange(rm);
    }
    if (ulFlags & RMF_INFOG) {
      CFogParameters fp = fogtest::Layer();
      StartFog(fp, mv_vFogViewer, IdentityMatrix());
    }
    if (ulFlags & RMF_INHAZE) {
      StartHaze(mv_hp, FLOAT3D(0, 0, 0), IdentityMatrix());
    }
    {
      DrawLog log;
      mo.RenderModel(rm);
    }
    EndModelRenderingView(FALSE);
    return _aDraws;
  }
  static void SetTexture(CTextureObject &to, const char *strName) { to.SetData_t(CTFileName(CTString(strName))); }
  // The first surface of the model takes the reflection layer; the object has both textures.
  static void Reflecting(DetachedModel &dm, CModelObject &mo)
  {
    SetSurfaces(dm.dm_md, {{0, SRF_DIFFUSE | SRF_REFLECTIONS}});
    mo.SetData(&dm.dm_md);
    SetTexture(mo.mo_toTexture, "Models/Skin.tex");
    SetTexture(mo.mo_toReflection, "Models/Layer.tex");
  }
};

} // namespace

TEST_F(ModelView, LightComponentsFollowOverbrightAndNoAPITouchesNothing)
{
  DetachedModel dm(SixSurfaces());
  const struct { INDEX ctUnits; INDEX iLR, iAR, iAG, iAB; } aRows[] = {
    {1, 510, 510, 510, 510},   // doubled without overbright
    {2, 255, 127, 127, 127},   // as they are, ambient held to 127
  };
  for (const auto &row : aRows) {
    _pGfx->gl_ctTextureUnits = row.ctUnits;
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    CRenderModel rm;
    rm.rm_colLight = 0xFF000000;
    rm.rm_colAmbient = 0xFFFFFF00;
    const INDEX ctTrianglesBefore = mpModelProfile.GetCounterCount(5);
    Draw(mo, rm);
    EXPECT_EQ(mpModelProfile.GetCounterCount(5) - ctTrianglesBefore, 12);
    EXPECT_EQ((std::vector<INDEX>{_slLR, _slLG, _slAR, _slAG, _slAB}),
              (std::vector<INDEX>{row.iLR, 0, row.iAR, row.iAG, row.iAB})) << row.ctUnits;
    EXPECT_FALSE(_aDraws.empty());
  }
  // without an API the pass leaves before any state
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  CRenderModel rm;
  BeginView();
  rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
  mo.SetupModelRendering(rm);
  _fgl.calls.clear();
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  mo.RenderModel_View(rm);
  _pGfx->gl_eCurrentAPI = GAT_OGL;
  EXPECT_TRUE(_fgl.calls.empty());
}

TEST_F(ModelView, SurfacesAreBatchedAndBlendedByTheirTypes)
{
  const ULONG D = SRF_DIFFUSE, DD = SRF_DIFFUSE | SRF_DOUBLESIDED;
  struct Batch {
    std::vector<std::string> astrSurfaces;
    BOOL bBlend;
    GfxBlend eSrc, eDst;
    BOOL bDepthWrite, bAlphaTest;
  };
  const struct {
    const char *strCase;
    std::vector<SurfaceSetting> ass;   // the other surfaces stay opaque and plain diffuse
    ULONG ulOffColor1;                 // off-colour mask of the second surface
    std::vector<Batch> aBatches;       // the batches drawn before the opaque ones
  } aRows[] = {
    {"two transparent ones in one batch", {{1, D}, {1, D}}, 0x80000000, {{{"Box", "Box1"}, TRUE, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA, FALSE, FALSE}}},
    {"additive after transparent starts anew", {{3, D}, {1, D}}, 0x80000000,
     {{{"Box1"}, TRUE, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA, FALSE, FALSE}, {{"Box"}, TRUE, GFX_SRC_ALPHA, GFX_ONE, FALSE, FALSE}}},
    {"a surface outside the colour mask ends the batch", {{1, D}, {1, D}, {1, D}}, 0x40000000,
     {{{"Box"}, TRUE, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA, FALSE, FALSE}, {{"Box2"}, TRUE, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA, FALSE, FALSE}}},
    {"multiplying and alpha-tested", {{5, D}, {4, D}}, 0x80000000,
     {{{"Box1"}, FALSE, GFX_ONE, GFX_ONE, TRUE, TRUE}, {{"Box"}, TRUE, GFX_ZERO, GFX_ONE_MINUS_SRC_COLOR, FALSE, FALSE}}},
    {"a double-sided one draws its back first", {{0, DD}}, 0x80000000, {{{"Box"}, FALSE, GFX_ONE, GFX_ONE, TRUE, FALSE}}},
  };
  for (const auto &row : aRows) {
    DetachedModel dm(SixSurfaces());
    SetSurfaces(dm.dm_md, row.ass);
    dm.dm_md.md_MipInfos[0].mmpi_MappingSurfaces[1].ms_ulOffColor = row.ulOffColor1;
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    CRenderModel rm;
    const std::vector<ModelDraw> aDraws = Draw(mo, rm);
    const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
    // opaque surfaces come first in one batch; what follows is the table's
    std::vector<const ModelDraw *> apBlended;
    for (const ModelDraw &d : aDraws) {
      const std::vector<std::string> astr = DrawnSurfaces(mmi, d);
      if (std::find(astr.begin(), astr.end(), "Box5") == astr.end() || d.eCull == GFX_FACE_FRONT) {
        apBlended.push_back(&d);
      }
    }
    ASSERT_EQ(apBlended.size(), row.aBatches.size()) << row.strCase;
    for (size_t i = 0; i < apBlended.size(); i++) {
      const ModelDraw &d = *apBlended[i];
      const Batch &b = row.aBatches[i];
      EXPECT_EQ(DrawnSurfaces(mmi, d), b.astrSurfaces) << row.strCase;
      EXPECT_EQ(d.bBlend, b.bBlend) << row.strCase;
      if (b.bBlend) {
        EXPECT_EQ((std::vector<int>{d.eSrc, d.eDst}), (std::vector<int>{b.eSrc, b.eDst})) << row.strCase;
      }
      EXPECT_EQ((std::vector<BOOL>{d.bDepthWrite, d.bAlphaTest}), (std::vector<BOOL>{b.bDepthWrite, b.bAlphaTest})) << row.strCase;
    }
  }
}

TEST_F(ModelView, TheBackSideWithoutDoubleSidedSurfacesDrawsNothingAndKeepsCulling)
{
  DetachedModel dm(SixSurfaces());
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  CRenderModel rm;
  Draw(mo, rm);
  _ulMipLayerFlags = dm.dm_md.md_MipInfos[0].mmpi_ulLayerFlags;
  _fgl.calls.clear();
  RenderOneSide(rm, 1, SRF_DIFFUSE);
  EXPECT_TRUE(_fgl.calls.empty());
}

TEST_F(ModelView, ATranslucentTintBlendsOpaqueSurfacesAndTakesFogIntoTheirColours)
{
  DetachedModel dm(SixSurfaces());
  SetSurfaces(dm.dm_md, {{0, SRF_DIFFUSE}, {4, SRF_DIFFUSE}});
  const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  mo.mo_colBlendColor = 0xFFFFFFFE;
  CRenderModel rm;
  const std::vector<ModelDraw> aDraws = Draw(mo, rm, RMF_INFOG);
  ASSERT_FALSE(aDraws.empty());
  for (const ModelDraw &d : aDraws) {
    EXPECT_TRUE(d.bBlend);
    EXPECT_EQ((std::vector<int>{d.eSrc, d.eDst}), (std::vector<int>{GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA}));
    EXPECT_FALSE(d.bDepthWrite);
    // fog in the alpha, no fog layer
    for (COLOR col : d.acol) {
      EXPECT_LT(col & 0xFF, 0xFEu);
    }
  }
  for (INDEX i = 0; i < mmi.mmpi_MappingSurfaces.Count(); i++) {
    EXPECT_FALSE(mmi.mmpi_MappingSurfaces[i].ms_ulRenderingFlags & (SRF_FOGLAYER | SRF_HAZELAYER));
  }
}

TEST_F(ModelView, FogScalesColourOfMultiplyingSurfacesAndAlphaOfOthersAndLayersMarkTheirSurfaces)
{
  DetachedModel dm(SixSurfaces());
  SetSurfaces(dm.dm_md, {{5, SRF_DIFFUSE}, {1, SRF_DIFFUSE}});
  const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  // the same draws without and with fog and haze
  std::vector<ModelDraw> aaDraws[2];
  for (ULONG ulFlags : {0UL, RMF_INFOG | RMF_INHAZE}) {
    CRenderModel rm;
    aaDraws[ulFlags != 0] = Draw(mo, rm, ulFlags);
  }
  BOOL bSawMultiply = FALSE, bSawTransparent = FALSE;
  for (size_t iDraw = 0; iDraw < aaDraws[0].size() && iDraw < aaDraws[1].size(); iDraw++) {
    const ModelDraw &d0 = aaDraws[0][iDraw], &d1 = aaDraws[1][iDraw];
    const std::vector<std::string> astr = DrawnSurfaces(mmi, d1);
    ASSERT_EQ(astr, DrawnSurfaces(mmi, d0));
    const BOOL bMultiply = astr == std::vector<std::string>{"Box"};
    const BOOL bTransparent = astr == std::vector<std::string>{"Box1"};
    for (size_t i = 0; i < d0.acol.size() && (bMultiply || bTransparent); i++) {
      const COLOR col0 = d0.acol[i], col1 = d1.acol[i];
      if (bMultiply) {
        EXPECT_LT(col1 >> 24, col0 >> 24);
        EXPECT_EQ(col1 & 0xFF, col0 & 0xFF);
      } else {
        EXPECT_EQ(col1 >> 8, col0 >> 8);
        EXPECT_LT(col1 & 0xFF, col0 & 0xFF);
      }
    }
    bSawMultiply |= bMultiply;
    bSawTransparent |= bTransparent;
  }
  EXPECT_TRUE(bSawMultiply && bSawTransparent);
  // the opaque surfaces took haze and fog as layers
  for (INDEX i = 0; i < mmi.mmpi_MappingSurfaces.Count(); i++) {
    const MappingSurface &ms = mmi.mmpi_MappingSurfaces[i];
    const ULONG ulWanted = ms.ms_sttTranslucencyType == STT_OPAQUE ? SRF_FOGLAYER | SRF_HAZELAYER : 0;
    EXPECT_EQ(ms.ms_ulRenderingFlags & (SRF_FOGLAYER | SRF_HAZELAYER), ulWanted) << ms.ms_Name.str_String;
  }
}

TEST_F(ModelView, ModelsOutsideHazeAndFogLoseThemByTheirBoxes)
{
  CModelData md;
  modeltest::BuildGridModel(md, 4, 4);   // 25 vertices
  CModelObject mo;
  mo.SetData(&md);
  {
    // the haze starts 100 away, the model is 8 in front
    CRenderModel rm;
    mv_hp.hp_fNear = 100;
    mv_hp.hp_fFar = 200;
    Draw(mo, rm, RMF_INHAZE);
    EXPECT_FALSE(rm.rm_ulFlags & RMF_INHAZE);
    mv_hp.hp_fNear = 1;
    mv_hp.hp_fFar = 50;
  }
  {
    // seen from above the fog, whose table ends at height 10, a model at height 100 is clear
    CRenderModel rm;
    mv_vFogViewer = FLOAT3D(0, 9, 0);
    rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 100, -8), ANGLE3D(0, 0, 0)));
    Draw(mo, rm, RMF_INFOG);
    EXPECT_FALSE(rm.rm_ulFlags & RMF_INFOG);
    EXPECT_FALSE(md.md_MipInfos[0].mmpi_MappingSurfaces[0].ms_ulRenderingFlags & SRF_FOGLAYER);
    mv_vFogViewer = FLOAT3D(0, 0, 0);
  }
  {
    // inside both they stay
    CRenderModel rm;
    Draw(mo, rm, RMF_INFOG | RMF_INHAZE);
    EXPECT_EQ(rm.rm_ulFlags & (RMF_INFOG | RMF_INHAZE), RMF_INFOG | RMF_INHAZE);
  }
}

TEST_F(ModelView, TheColourDisplayPaintsPaletteColoursAndNoLayers)
{
  DetachedModel dm(SixSurfaces());
  CModelObject mo;
  Reflecting(dm, mo);
  _mrpModelRenderPrefs.SetTextureType(0x20);
  CRenderModel rm;
  const std::vector<ModelDraw> aDraws = Draw(mo, rm);
  ASSERT_EQ(aDraws.size(), 1u);
  EXPECT_EQ(DrawnSurfaces(dm.dm_md.md_MipInfos[0], aDraws[0]).size(), 6u);
  EXPECT_FALSE(aDraws[0].bTexture);
  for (COLOR col : aDraws[0].acol) {
    EXPECT_EQ(col, 0xFFFFFFFFu);
  }
}

TEST_F(ModelView, EffectLayersFollowTheirConditions)
{
  const ULONG D = SRF_DIFFUSE;
  const struct {
    const char *strCase;
    ULONG ulFlags0;
    COLOR colBlend;
    COLOR colLight;
    BOOL bBump;             // the model object has the bump (and detail) texture
    BOOL bSpecular;         // the specular texture, or the reflection texture with flag 0x04
    GfxBlend eSrc, eDst;    // the layer's blending
    int ctLayerDraws;       // draws of the layer after the diffuse one
  } aRows[] = {
    {"detail at tint alpha 193", D | SRF_DETAIL, 0xFFFFFFC1, 0xFFFFFFFF, TRUE, FALSE, GFX_DST_COLOR, GFX_SRC_COLOR, 1},
    {"no detail at tint alpha 192", D | SRF_DETAIL, 0xFFFFFFC0, 0xFFFFFFFF, TRUE, FALSE, GFX_DST_COLOR, GFX_SRC_COLOR, 0},
    {"no detail after drawn bump surfaces", D | SRF_DETAIL | SRF_BUMP, 0xFFFFFFFF, 0xFFFFFFFF, TRUE, FALSE, GFX_DST_COLOR, GFX_SRC_COLOR, 0},
    {"specular", D | SRF_SPECULAR, 0xFFFFFFFF, 0xFFFFFFFF, FALSE, TRUE, GFX_ONE_MINUS_SRC_ALPHA, GFX_ONE, 1},
    {"reflection", D | SRF_REFLECTIONS, 0xFFFFFFFF, 0xFFFFFFFF, FALSE, TRUE, GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA, 1},
  };
  for (const auto &row : aRows) {
    DetachedModel dm(SixSurfaces());
    SetSurfaces(dm.dm_md, {{0, row.ulFlags0}});
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    mo.mo_colBlendColor = row.colBlend;
    SetTexture(mo.mo_toTexture, "Models/Skin.tex");
    if (row.bBump) {
      SetTexture(mo.mo_toBump, "Models/Layer.tex");
    }
    if (row.bSpecular) {
      SetTexture((row.ulFlags0 & SRF_REFLECTIONS) ? mo.mo_toReflection : mo.mo_toSpecular, "Models/Layer.tex");
    }
    CRenderModel rm;
    rm.rm_colLight = row.colLight;
    rm.rm_colAmbient = 0x20202000;
    const std::vector<ModelDraw> aDraws = Draw(mo, rm);
    // the diffuse draws come first; the layer's are the blended ones after the last of them
    // that covers the opaque surfaces "Box1".."Box5"
    int ctLayer = 0;
    BOOL bAfterDiffuse = FALSE;
    for (const ModelDraw &d : aDraws) {
      const std::vector<std::string> astr = DrawnSurfaces(dm.dm_md.md_MipInfos[0], d);
      if (astr.size() > 1) {
        bAfterDiffuse = TRUE;
        continue;
      }
      if (bAfterDiffuse && d.bBlend && d.eSrc == row.eSrc && d.eDst == row.eDst) {
        ctLayer++;
        // sphere-mapped coordinates of unit vectors stay on the texture
        for (const GFXTexCoord &tex : d.atex) {
          EXPECT_TRUE(!row.bSpecular || (tex.u >= 0 && tex.u <= 1 && tex.v >= 0 && tex.v <= 1)) << row.strCase;
        }
      }
    }
    EXPECT_EQ(ctLayer, row.ctLayerDraws) << row.strCase;
  }
}

// A reflected vector that rounds a hair past straight down still maps onto the sphere texture.
TEST_F(ModelView, AReflectionJustPastThePoleStaysOnTheTexture)
{
  DetachedModel dm(SixSurfaces());
  CModelObject mo;
  Reflecting(dm, mo);
  CRenderModel rm;
  // no normal turns the viewer's direction, which points down one rounding step past unit length
  const std::vector<ModelDraw> aDraws = Draw(mo, rm, 0, [](CRenderModel &rmDrawn) {
    rmDrawn.rm_mRotation = FLOATmatrix3D(0.0f);
    FLOATmatrix3D &mV = _aprProjection->pr_mWorldToView;
    mV(3, 1) = 0.0f;
    mV(3, 2) = std::nextafter(1.0f, 2.0f);
    mV(3, 3) = 0.0f;
  });
  int ctReflections = 0;
  for (const ModelDraw &d : aDraws) {
    if (d.bBlend && d.eSrc == GFX_SRC_ALPHA && d.eDst == GFX_ONE_MINUS_SRC_ALPHA) {
      ctReflections++;
      for (const GFXTexCoord &tex : d.atex) {
        EXPECT_EQ(tex.u, 0.5f);
        EXPECT_EQ(tex.v, 0.5f);
      }
    }
  }
  EXPECT_GT(ctReflections, 0);
}

TEST_F(ModelView, BumpDetailAndSpecularColoursAndCoordinates)
{
  {
    // a bump colour of alpha 128 leaves the plain coordinates; the bump layer's second draw
    // blends its texture in, and the bump surface's diffuse colour modulates the result
    DetachedModel dm(SixSurfaces());
    SetSurfaces(dm.dm_md, {{0, SRF_DIFFUSE | SRF_BUMP}});
    dm.dm_md.md_colBump = 0xFFFFFF80;
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    SetTexture(mo.mo_toTexture, "Models/Skin.tex");
    SetTexture(mo.mo_toBump, "Models/Layer.tex");
    const FLOAT fW = (FLOAT)mo.mo_toBump.GetWidth(), fH = (FLOAT)mo.mo_toBump.GetHeight();
    CRenderModel rm;
    const std::vector<ModelDraw> aDraws = Draw(mo, rm);
    const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
    ASSERT_GE(aDraws.size(), 4u);
    EXPECT_FALSE(aDraws[0].bBlend);
    EXPECT_TRUE(aDraws[1].bBlend && aDraws[1].eSrc == GFX_ONE && aDraws[1].eDst == GFX_ONE);
    EXPECT_EQ(_fgl.Count("glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_BLEND}), 1);
    for (int iDraw = 0; iDraw < 2; iDraw++) {
      const ModelDraw &d = aDraws[iDraw];
      for (size_t i = 0; i < d.aiElements.size(); i++) {
        EXPECT_EQ(d.atex[i].u, mmi.mmpi_afTexCoords[d.aiElements[i] * 2] / fW);
        EXPECT_EQ(d.atex[i].v, mmi.mmpi_afTexCoords[d.aiElements[i] * 2 + 1] / fH);
      }
    }
    EXPECT_EQ(DrawnSurfaces(mmi, aDraws[2]), std::vector<std::string>{"Box"});
    EXPECT_EQ((std::vector<int>{aDraws[2].eSrc, aDraws[2].eDst}), (std::vector<int>{GFX_DST_COLOR, GFX_SRC_COLOR}));
  }
  // the detail scale: 1 / size with model flag 0x20, doubled by a stretch of 2 without it
  std::vector<double> adDetailU;
  for (ULONG ulModelFlags : {MF_VIEWPASS, 0UL}) {
    DetachedModel dm(SixSurfaces());
    SetSurfaces(dm.dm_md, {{0, SRF_DIFFUSE | SRF_DETAIL}});
    dm.dm_md.md_ulFlags |= ulModelFlags;
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    mo.mo_Stretch = FLOAT3D(2, 2, 2);
    SetTexture(mo.mo_toTexture, "Models/Skin.tex");
    SetTexture(mo.mo_toBump, "Models/Layer.tex");
    CRenderModel rm;
    const std::vector<ModelDraw> aDraws = Draw(mo, rm);
    const ModelDraw &d = aDraws.back();
    ASSERT_EQ((std::vector<int>{d.eSrc, d.eDst}), (std::vector<int>{GFX_DST_COLOR, GFX_SRC_COLOR}));
    const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
    double dMaxRatio = 0;
    for (size_t i = 0; i < d.aiElements.size(); i++) {
      const FLOAT fU = mmi.mmpi_afTexCoords[d.aiElements[i] * 2];
      if (fU != 0) {
        dMaxRatio = std::max(dMaxRatio, d.atex[i].u * mo.mo_toBump.GetWidth() / (double)fU);
      }
    }
    adDetailU.push_back(dMaxRatio);
  }
  ASSERT_EQ(adDetailU.size(), 2u);
  EXPECT_EQ(adDetailU[0], 1.0);
  EXPECT_NEAR(adDetailU[1], 2.0, 1e-4);
  {
    // no light: the highlight adds black
    DetachedModel dm(SixSurfaces());
    SetSurfaces(dm.dm_md, {{0, SRF_DIFFUSE | SRF_SPECULAR}});
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    SetTexture(mo.mo_toTexture, "Models/Skin.tex");
    SetTexture(mo.mo_toSpecular, "Models/Layer.tex");
    CRenderModel rm;
    rm.rm_colAmbient = 0x80808000;
    const std::vector<ModelDraw> aDraws = Draw(mo, rm);
    const ModelDraw &d = aDraws.back();
    ASSERT_EQ((std::vector<int>{d.eSrc, d.eDst}), (std::vector<int>{GFX_ONE_MINUS_SRC_ALPHA, GFX_ONE}));
    for (COLOR col : d.acol) {
      EXPECT_EQ(col, 0u);
    }
  }
}

TEST_F(ModelView, TheWireFrameOutlinesFrontFacesInInkAndHiddenLinesBackFacesSkippingInvisibleSurfaces)
{
  const struct {
    ULONG ulRenderType;
    GfxFace eCull;
    COLOR colLines;
  } aRows[] = {
    {0x481, GFX_FACE_BACK, 0x000000FF},
    {0x482, GFX_FACE_FRONT, 0x8080807F},
  };
  for (const auto &row : aRows) {
    DetachedModel dm(SixSurfaces());
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    SetTexture(mo.mo_toTexture, "Models/Skin.tex");
    _mrpModelRenderPrefs.SetTextureType(row.ulRenderType & RT_TEXTURE_MASK);
    _mrpModelRenderPrefs.SetWire(row.ulRenderType & RT_WIRE_ON);
    _mrpModelRenderPrefs.SetHiddenLines(row.ulRenderType & RT_HIDDEN_LINES);
    _mrpModelRenderPrefs.SetInkColor(0x00000000);
    CRenderModel rm;
    // the first surface turns invisible after the preparation: no layer draws past it, the
    // wire frame goes on after it
    const std::vector<ModelDraw> aDraws =
        Draw(mo, rm, 0, [](CRenderModel &rm) { rm.rm_pmmiMipInfo->mmpi_MappingSurfaces[0].ms_ulRenderingFlags |= SRF_INVISIBLE; });
    const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
    ASSERT_EQ(aDraws.size(), 1u) << row.ulRenderType;
    const ModelDraw &d = aDraws[0];
    EXPECT_TRUE(d.bLines);
    EXPECT_EQ(d.eCull, row.eCull);
    EXPECT_EQ(DrawnSurfaces(mmi, d), (std::vector<std::string>{"Box1", "Box2", "Box3", "Box4", "Box5"}));
    for (COLOR col : d.acol) {
      EXPECT_EQ(col, row.colLines);
    }
    EXPECT_EQ(_fgl.Count("glPolygonMode", {GL_FRONT_AND_BACK, GL_FILL}), 1);
  }
}

TEST_F(ModelView, TessellationFollowsTheWeaponTheForcingAndTheLevels)
{
  const struct {
    const char *strCase;
    ULONG ulFlags;
    INDEX iLibraryLevel, bForce, iModelLevel;
    BOOL bOn;
    INDEX iLevel;   // truform_iLevel after the pass
  } aRows[] = {
    {"a weapon without tessellated weapons", RMF_WEAPON, 3, 0, 2, FALSE, 1},
    {"no level in the library", 0, 0, 0, 2, FALSE, 1},
    {"forced, at the level the pass began with", 0, 3, 1, 0, TRUE, 3},
    {"the smaller of the two levels", 0, 3, 0, 2, TRUE, 2},
    {"no level of the model", 0, 3, 0, 0, FALSE, 1},
  };
  _pGfx->gl_iMaxTessellationLevel = 7;
  for (const auto &row : aRows) {
    DetachedModel dm(SixSurfaces());
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    // a level of 1 in force lets the switch go to the device
    gfxSetTruform(1, FALSE);
    gfxDisableTruform();
    _pGfx->gl_iTessellationLevel = row.iLibraryLevel;
    gap_bForceTruform = row.bForce;
    CRenderModel rm;
    rm.rm_iTruformLevel = row.iModelLevel;
    Draw(mo, rm, row.ulFlags);
    EXPECT_EQ(GFX_bTruform, row.bOn) << row.strCase;
    EXPECT_EQ(truform_iLevel, row.iLevel) << row.strCase;
    // tessellation takes the surface vertices' normals
    EXPECT_EQ(_fgl.Count("glNormalPointer") > 0, row.bOn != 0) << row.strCase;
  }
  gfxDisableTruform();
  gap_bForceTruform = 0;
  _pGfx->gl_iMaxTessellationLevel = 0;
}

TEST_F(ModelView, PatchTexturesGetTheirPlacementInTheTextureMatrixAndNoTriangles)
{
  BoxModelSpec bms;
  bms.bms_ctPatches = 3;
  DetachedModel dm(bms);
  CModelData &md = dm.dm_md;
  for (INDEX iPatch = 0; iPatch < 3; iPatch++) {
    SetTexture(md.md_mpPatches[iPatch].mp_toTexture, "Models/Layer.tex");
    md.md_mpPatches[iPatch].mp_mexPositionX = 64 * iPatch;
    md.md_mpPatches[iPatch].mp_mexPositionY = 32;
    md.md_mpPatches[iPatch].mp_fStretch = 2.0f;
  }
  CModelObject mo;
  mo.SetData(&md);
  SetTexture(mo.mo_toTexture, "Models/Skin.tex");
  mo.SetPatchesMask(0x5);   // the first and the third
  CRenderModel rm;
  Draw(mo, rm);
  BeginView();
  mo.SetupModelRendering(rm);
  _fgl.calls.clear();
  DrawLog log;
  mo.RenderPatches_View(rm);
  EXPECT_TRUE(_aDraws.empty());
  const double dW = mo.mo_toTexture.GetWidth(), dH = mo.mo_toTexture.GetHeight();
  const double dPW = md.md_mpPatches[0].mp_toTexture.GetWidth(), dPH = md.md_mpPatches[0].mp_toTexture.GetHeight();
  ASSERT_EQ(_fgl.Count("glScalef"), 2);
  EXPECT_EQ(_fgl.Calls("glScalef")[0]->adArgs, (std::vector<double>{(FLOAT)(dW / dPW / 2), (FLOAT)(dH / dPH / 2), 0}));
  EXPECT_EQ(_fgl.Calls("glTranslatef")[1]->adArgs, (std::vector<double>{(FLOAT)(-128 / dW), (FLOAT)(-32 / dH), 0}));
  EXPECT_EQ(_fgl.Count("glMatrixMode", {GL_TEXTURE}), 1);
  EXPECT_EQ(_fgl.calls.back().strName, "glMatrixMode");
  EXPECT_EQ(_fgl.calls.back().adArgs[0], GL_MODELVIEW);
  // a mip of an older file lists no polygons per patch: no patch has elements to show
  md.md_MipInfos[0].mmpi_aPolygonsPerPatch.Clear();
  _fgl.calls.clear();
  mo.RenderPatches_View(rm);
  EXPECT_EQ(_fgl.Count("glScalef"), 0);
  EndModelRenderingView(FALSE);
}

TEST_F(ModelView, ArraysAreLockedOverTheLayersOnlyWhenAsked)
{
  DetachedModel dm(SixSurfaces());
  for (BOOL bLock : {FALSE, TRUE}) {
    CModelObject mo;
    mo.SetData(&dm.dm_md);
    CVA_bModels = bLock;
    CRenderModel rm;
    Draw(mo, rm);
    EXPECT_EQ(_fgl.Count("glLockArraysEXT", {0, (double)dm.dm_md.md_MipInfos[0].mmpi_ctSrfVx}), bLock ? 1 : 0);
    EXPECT_EQ(_fgl.Count("glUnlockArraysEXT"), bLock ? 1 : 0);
    // locked before the first draw
    if (bLock) {
      const auto itLock = std::find_if(_fgl.calls.begin(), _fgl.calls.end(),
                                       [](const gltest::GLCall &call) { return call.strName == "glLockArraysEXT"; });
      const auto itDraw = std::find_if(_fgl.calls.begin(), _fgl.calls.end(),
                                       [](const gltest::GLCall &call) { return call.strName == "glDrawElements"; });
      EXPECT_LT(itLock - _fgl.calls.begin(), itDraw - _fgl.calls.begin());
    }
  }
  CVA_bModels = FALSE;
}

// ---------------------------------------------------------------- simple shadows

TEST_F(ModelRendering, SimpleShadowsAreBlobsOnTheLiftedFloorDrawnInOneBatchAtTheEndOfThePass)
{
  BoxModelSpec bms;
  bms.bms_vSize = FLOAT3D(2.0f, 2.0f, 4.0f);
  DetachedModel dm(bms);
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  // the floor at y = -1, 8 units ahead: lifted by max(0.001 x 8, 0.01)
  const FLOATplane3D plFloor(FLOAT3D(0, 1, 0), -1.0f);
  struct Row {
    const char *strCase;
    FLOAT fIntensity;
    ULONG ulFlags;
    FLOATplane3D pl;
    INDEX ctVertices;
  };
  const Row aRows[] = {
    {"plain", 1.0f, 0, plFloor, 4},
    {"viewer's own", 1.0f, RMF_VIEWER, plFloor, 4},
    {"mirrored", 1.0f, RMF_MIRRORED, plFloor, 4},
    {"too faint", 0.009f, 0, plFloor, 0},
    {"viewer just above the floor", 1.0f, 0, FLOATplane3D(FLOAT3D(0, 1, 0), -0.005f), 0},
  };
  std::vector<std::vector<FLOAT3D>> aavCorners;
  for (const Row &r : aRows) {
    BeginView();
    CRenderModel rm;
    rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
    mo.SetupModelRendering(rm);
    rm.rm_ulFlags |= r.ulFlags;
    mo.AddSimpleShadow(rm, r.fIntensity, r.pl);
    ASSERT_EQ(_avtxCommon.Count(), r.ctVertices) << r.strCase;
    std::vector<FLOAT3D> av;
    for (INDEX i = 0; i < _avtxCommon.Count(); i++) {
      av.push_back(FLOAT3D(_avtxCommon[i].x, _avtxCommon[i].y, _avtxCommon[i].z));
      EXPECT_NEAR(_avtxCommon[i].y, -0.99f, 1e-5f) << r.strCase;
      const GFXColor &col = _acolCommon[i];
      EXPECT_EQ((std::array<INDEX, 4>{col.r, col.g, col.b, col.a}), (std::array<INDEX, 4>{255, 255, 255, 0})) << r.strCase;
    }
    if (r.ctVertices == 4) {
      const FLOAT afTex[8] = {0, 0, 0, 1, 1, 1, 1, 0};
      for (INDEX i = 0; i < 4; i++) {
        EXPECT_EQ(_atexCommon[i].u, afTex[2 * i]) << r.strCase;
        EXPECT_EQ(_atexCommon[i].v, afTex[2 * i + 1]) << r.strCase;
      }
    }
    aavCorners.push_back(av);
    EndModelRenderingView(FALSE);
    EXPECT_EQ(_avtxCommon.Count(), 0) << r.strCase;
    EXPECT_EQ(_atexCommon.Count(), 0) << r.strCase;
    EXPECT_EQ(_acolCommon.Count(), 0) << r.strCase;
    EXPECT_EQ(_fgl.Count("glDrawElements"), r.ctVertices > 0 ? 1 : 0) << r.strCase;
  }
  // the blob is the box's bottom scaled by 1.25 about the origin, 2.5 for the viewer's own model
  const std::vector<FLOAT3D> &av = aavCorners[0];
  EXPECT_NEAR(av[2](1) - av[0](1), 2.0f * 1.25f, 1e-4f);
  EXPECT_NEAR(av[2](3) - av[0](3), 4.0f * 1.25f, 1e-4f);
  EXPECT_NEAR(av[0](1), -1.25f, 1e-4f);
  EXPECT_NEAR(av[0](3), -8.0f - 2.5f, 1e-4f);
  EXPECT_NEAR(aavCorners[1][2](1) - aavCorners[1][0](1), 2.0f * 2.5f, 1e-4f);
  // a mirrored record swaps the second and fourth corners' positions
  const std::vector<FLOAT3D> &avMirrored = aavCorners[2];
  EXPECT_EQ(avMirrored[0], av[0]);
  EXPECT_EQ(avMirrored[1], av[3]);
  EXPECT_EQ(avMirrored[2], av[2]);
  EXPECT_EQ(avMirrored[3], av[1]);
  mo.SetData(NULL);
}

// A blob deep in fog or haze is darkened by what the tables let through at its corners, as the
// fog's own light lookup reads them (which weighs the two entries by 255 parts, the blob by 256).
TEST_F(ModelView, SimpleShadowsInFogOrHazeDarkenByTheirTables)
{
  BoxModelSpec bms;
  DetachedModel dm(bms);
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  mv_hp.hp_fFar = 20;
  const FLOATplane3D plFloor(FLOAT3D(0, 1, 0), -1.0f);
  for (ULONG ulFlags : {RMF_INFOG, RMF_INHAZE}) {
    SCOPED_TRACE(ulFlags);
    BeginView();
    if (ulFlags & RMF_INFOG) {
      CFogParameters fp = fogtest::Layer();
      StartFog(fp, mv_vFogViewer, IdentityMatrix());
    } else {
      StartHaze(mv_hp, FLOAT3D(0, 0, 0), IdentityMatrix());
    }
    CRenderModel rm;
    rm.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -12), ANGLE3D(0, 0, 0)));
    mo.SetupModelRendering(rm);
    rm.rm_ulFlags |= ulFlags;
    mo.AddSimpleShadow(rm, 1.0f, plFloor);
    ASSERT_EQ(_acolCommon.Count(), 4);
    for (INDEX i = 0; i < 4; i++) {
      const GFXVertex4 &vtx = _avtxCommon[i];
      const FLOAT3D v(vtx.x, vtx.y, vtx.z);
      const INDEX iLight = (ulFlags & RMF_INFOG)
                             ? FogTableLight(-vtx.z * _fog_fMulZ, (v % _fog_vHDirView + _fog_fAddH) * _fog_fMulH)
                             : HazeTableLight((_haze_fAdd - vtx.z) * _haze_fMul);
      ASSERT_LT(iLight, 240) << "the corner lies in what it is tested for";
      EXPECT_NEAR(_acolCommon[i].r, 255 * iLight >> 8, 2) << i;
      EXPECT_EQ(_acolCommon[i].g, _acolCommon[i].r);
      EXPECT_EQ(_acolCommon[i].b, _acolCommon[i].r);
    }
    EndModelRenderingView(FALSE);
    StopFog();
    StopHaze();
  }
  mo.SetData(NULL);
}

// ---------------------------------------------------------------- projected shadows

namespace {

// The floor one unit below the models' feet; 8 units ahead it is lifted by 0.01 to y = -0.99.
const FLOATplane3D _plFloor(FLOAT3D(0, 1, 0), -1.0f);

// Projected shadows cast in a view pass by models standing straight, with the box's feet on
// their origin; what reached the device is in the draws.
class ModelShadow : public ModelView {
protected:
  std::vector<ModelDraw> Cast(CModelObject &mo, CRenderModel &rm, const FLOAT3D &vPosition, const FLOAT3D &vLight,
                              FLOAT fFallOff = 1e11f, FLOAT fHotSpot = 1e10f, FLOAT fIntensity = 1.0f,
                              const FLOATplane3D &pl = _plFloor, const ANGLE3D &a = ANGLE3D(0, 0, 0))
  {
    BeginView();
    rm.SetObjectPlacement(CPlacement3D(vPosition, a));
    mo.SetupModelRendering(rm);
    {
      DrawLog log;
      mo.RenderShadow(rm, CPlacement3D(vLight, ANGLE3D(0, 0, 0)), fFallOff, fHotSpot, fIntensity, pl);
    }
    EndModelRenderingView(FALSE);
    return _aDraws;
  }
  // The object-space position of a surface vertex before it was cast.
  static FLOAT3D Unprojected(CModelObject &mo, CRenderModel &rm, INDEX iSrfVx)
  {
    const ModelMipInfo &mmi = *rm.rm_pmmiMipInfo;
    FLOAT3D v;
    mo.UnpackVertex(rm, mmi.mmpi_auwMipToMdl[mmi.mmpi_auwSrfToMip[iSrfVx]], v);
    return v;
  }
};

} // namespace

// Every element of the draws is checked, in absolute space, against where its vertex stood:
// cast along the ray from the light onto the lifted floor, left where it is below the floor, or,
// at or above the light's height, cast as if it stood 0.1 below the light.
TEST_F(ModelShadow, VerticesAreCastFromTheLightOntoTheLiftedFloorUnlessBelowItOrAboveTheLight)
{
  DetachedModel dm{BoxModelSpec()};
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  enum Fate { CAST, STAYS, HELD };
  struct Row {
    const char *strCase;
    FLOAT3D vModel;
    FLOAT fHeading;
    FLOAT3D vLight;        // from the model's origin
    FLOATplane3D pl;
    FLOAT fPlaneY;         // the lifted floor
    Fate eFeet, eHead;     // of the box's corners at its origin's height and 2 above
    BOOL bDrawn;
  };
  const FLOAT3D vAhead(0, 0, -8), vAbove(0, 10, 0);
  const Row aRows[] = {
    {"light above", vAhead, 0, vAbove, _plFloor, -0.99f, CAST, CAST, TRUE},
    {"light aside of a turned model", vAhead, 90, FLOAT3D(3, 10, 1), _plFloor, -0.99f, CAST, CAST, TRUE},
    {"far model: lifted by a thousandth of the depth", FLOAT3D(0, 0, -100), 0, vAbove, _plFloor, -0.9f, CAST, CAST, TRUE},
    {"floor through the middle", FLOAT3D(0, -3, -8), 0, vAbove, FLOATplane3D(FLOAT3D(0, 1, 0), -2.0f), -1.99f, STAYS, CAST, TRUE},
    {"light between feet and head", vAhead, 0, FLOAT3D(0, 1.5f, 0), _plFloor, -0.99f, CAST, HELD, TRUE},
    {"light 0.11 above the lifted floor", vAhead, 0, FLOAT3D(0, -0.88f, 0), _plFloor, -0.99f, HELD, HELD, TRUE},
    {"light 0.09 above the lifted floor", vAhead, 0, FLOAT3D(0, -0.9f, 0), _plFloor, -0.99f, CAST, CAST, FALSE},
    {"viewer 0.005 above the floor", vAhead, 0, vAbove, FLOATplane3D(FLOAT3D(0, 1, 0), -0.005f), 0, CAST, CAST, FALSE},
  };
  for (const Row &r : aRows) {
    CRenderModel rm;
    const FLOAT3D vLight = r.vModel + r.vLight;
    const std::vector<ModelDraw> aDraws =
      Cast(mo, rm, r.vModel, vLight, 1e11f, 1e10f, 1.0f, r.pl, ANGLE3D(r.fHeading, 0, 0));
    ASSERT_EQ(aDraws.size(), r.bDrawn ? 1u : 0u) << r.strCase;
    if (!r.bDrawn) {
      continue;
    }
    const ModelDraw &d = aDraws[0];
    ASSERT_EQ(d.aiElements.size(), 36u) << r.strCase;
    ASSERT_EQ(d.atex4.size(), 36u) << r.strCase;
    const FLOAT fLightHeight = vLight(2) - r.fPlaneY;
    for (size_t k = 0; k < d.aiElements.size(); k++) {
      const FLOAT3D v = rm.rm_vPosition + rm.rm_mRotation * Unprojected(mo, rm, d.aiElements[k]);
      const FLOAT3D p = rm.rm_vPosition + rm.rm_mRotation * d.avtx[k];
      const FLOAT fQ = d.atex4[k].q;
      const UBYTE ubAlpha = (UBYTE)d.acol[k];
      const BOOL bFeet = v(2) < r.vModel(2) + 1.0f;
      const Fate e = bFeet ? r.eFeet : r.eHead;
      const std::string strVertex = std::string(r.strCase) + (bFeet ? ", feet" : ", head");
      if (e == STAYS) {
        EXPECT_NEAR((p - v).Length(), 0.0f, 1e-5f) << strVertex;
        EXPECT_EQ(fQ, 1.0f) << strVertex;
        EXPECT_EQ(ubAlpha, 0) << strVertex;
        continue;
      }
      // on the ray from the light through the vertex, as far out as the plane (or the 0.1 below
      // the light) lies below the light
      const FLOAT fBelowLight = e == CAST ? vLight(2) - v(2) : 0.1f;
      const FLOAT3D vExpected = vLight + (v - vLight) * (fLightHeight / fBelowLight);
      EXPECT_NEAR((p - vExpected).Length(), 0.0f, 1e-4f) << strVertex;
      if (e == CAST) {
        EXPECT_NEAR(p(2), r.fPlaneY, 1e-5f) << strVertex;
        EXPECT_NEAR(fQ, fLightHeight / fBelowLight, 1e-5f) << strVertex;
        EXPECT_EQ(ubAlpha, 255) << strVertex;
      } else {
        EXPECT_EQ(fQ, 1.0f) << strVertex;
        EXPECT_EQ(ubAlpha, 0) << strVertex;
      }
    }
  }
  mo.SetData(NULL);
}

// The light 10 above the model's origin, the feet's shadows 11.0174 from it and the head's 11.0328.
TEST_F(ModelShadow, AlphaIsFullWithinTheHotSpotFadesToTheFallOffAndIsNoneBeyond)
{
  DetachedModel dm{BoxModelSpec()};
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  const struct {
    FLOAT fHotSpot, fFallOff, fIntensity;
    INDEX iFeet, iHead;
  } aRows[] = {
    {1e10f, 1e11f, 1.0f, 255, 255},
    {1e10f, 1e11f, 0.5f, 127, 127},   // 127.5 truncated
    {11.02f, 11.05f, 1.0f, 255, 146}, // 145.81 rounded
    {11.0f, 11.04f, 0.5f, 72, 23},    // 71.91 and 22.80 rounded
    {11.0f, 11.025f, 1.0f, 77, 0},    // the head beyond the fall-off
    {1.0f, 2.0f, 1.0f, 0, 0},
  };
  for (const auto &r : aRows) {
    CRenderModel rm;
    const std::vector<ModelDraw> aDraws =
      Cast(mo, rm, FLOAT3D(0, 0, -8), FLOAT3D(0, 10, -8), r.fFallOff, r.fHotSpot, r.fIntensity);
    ASSERT_EQ(aDraws.size(), 1u);
    std::set<INDEX> setFeet, setHead;
    for (size_t k = 0; k < aDraws[0].aiElements.size(); k++) {
      const BOOL bFeet = Unprojected(mo, rm, aDraws[0].aiElements[k])(2) < 1.0f;
      (bFeet ? setFeet : setHead).insert((UBYTE)aDraws[0].acol[k]);
    }
    EXPECT_EQ(setFeet, std::set<INDEX>{r.iFeet}) << r.fHotSpot << " " << r.fFallOff << " " << r.fIntensity;
    EXPECT_EQ(setHead, std::set<INDEX>{r.iHead}) << r.fHotSpot << " " << r.fFallOff << " " << r.fIntensity;
  }
  mo.SetData(NULL);
}

// Surfaces without the diffuse flag end a batch and cast nothing; the floor is darkened by
// texture alpha times vertex alpha, through texture coordinates that carry q.
TEST_F(ModelShadow, DiffuseSurfacesAreCastInBatchesThroughTheTextureWithCoordinatesCarryingQ)
{
  DetachedModel dm(SixSurfaces());
  SetSurfaces(dm.dm_md, {{STT_OPAQUE, SRF_DIFFUSE},
                         {STT_OPAQUE, SRF_DIFFUSE},
                         {STT_OPAQUE, 0},
                         {STT_OPAQUE, SRF_DIFFUSE},
                         {STT_OPAQUE, SRF_DIFFUSE | SRF_DOUBLESIDED},
                         {STT_OPAQUE, SRF_DIFFUSE | SRF_INVISIBLE}});
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  SetTexture(mo.mo_toTexture, "Models/Skin.tex");
  const CTextureData &td = *(CTextureData *)mo.mo_toTexture.GetData();
  _bFlatFill = FALSE;
  const FLOAT fShadowsBefore = _sfStats.sfm_aCounters[CStatForm::SCI_MODELSHADOWS].stc_fCount;
  const FLOAT fTrianglesBefore = _sfStats.sfm_aCounters[CStatForm::SCI_SHADOWTRIANGLES].stc_fCount;
  std::vector<INDEX> aiProfileBefore;
  for (INDEX i = MPC_SHADOWVERTICES0; i <= MPC_SHADOWTRIANGLES; i++) {
    aiProfileBefore.push_back(mpModelProfile.GetCounterCount(i));
  }
  CRenderModel rm;
  const std::vector<ModelDraw> aDraws = Cast(mo, rm, FLOAT3D(0, 0, -8), FLOAT3D(3, 10, -6));
  const ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
  ASSERT_EQ(aDraws.size(), 2u);
  EXPECT_EQ(DrawnSurfaces(mmi, aDraws[0]), (std::vector<std::string>{"Box", "Box1"}));
  EXPECT_EQ(DrawnSurfaces(mmi, aDraws[1]), (std::vector<std::string>{"Box3", "Box4"}));
  for (const ModelDraw &d : aDraws) {
    EXPECT_TRUE(d.bBlend && d.bTexture);
    EXPECT_FALSE(d.bDepthWrite || d.bAlphaTest);
    EXPECT_EQ(d.eSrc, GFX_ZERO);
    EXPECT_EQ(d.eDst, GFX_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(d.eDepth, GFX_LESS_EQUAL);
    EXPECT_EQ(d.eCull, GFX_FACE_BACK);
    for (size_t k = 0; k < d.aiElements.size(); k++) {
      const INDEX iSrfVx = d.aiElements[k];
      const GFXTexCoord4 &tex = d.atex4[k];
      EXPECT_GT(tex.q, 1.0f);
      EXPECT_NEAR(tex.s / tex.q, mmi.mmpi_afTexCoords[iSrfVx * 2] / td.td_mexWidth, 1e-5f);
      EXPECT_NEAR(tex.t / tex.q, mmi.mmpi_afTexCoords[iSrfVx * 2 + 1] / td.td_mexHeight, 1e-5f);
    }
  }
  EXPECT_EQ(_fgl.Count("glTexCoordPointer", {4, GL_FLOAT, sizeof(GFXTexCoord4)}), 1);
  // one model with a shadow, its twelve triangles and its counts of vertices
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_MODELSHADOWS].stc_fCount - fShadowsBefore, 1.0f);
  EXPECT_EQ(_sfStats.sfm_aCounters[CStatForm::SCI_SHADOWTRIANGLES].stc_fCount - fTrianglesBefore, 12.0f);
  std::vector<INDEX> aiProfileAdded;
  for (INDEX i = MPC_SHADOWVERTICES0; i <= MPC_SHADOWTRIANGLES; i++) {
    aiProfileAdded.push_back(mpModelProfile.GetCounterCount(i) - aiProfileBefore[i - MPC_SHADOWVERTICES0]);
  }
  EXPECT_EQ(aiProfileAdded, (std::vector<INDEX>{8, 24, 12, 8, 24, 12}));

  // without the textured mode or a perspective projection nothing is cast; flat fill casts untextured
  _bFlatFill = TRUE;
  EXPECT_EQ(Cast(mo, rm, FLOAT3D(0, 0, -8), FLOAT3D(3, 10, -6)).at(0).bTexture, FALSE);
  _mrpModelRenderPrefs.SetTextureType(0x08);
  EXPECT_EQ(Cast(mo, rm, FLOAT3D(0, 0, -8), FLOAT3D(3, 10, -6)).size(), 0u);
  _mrpModelRenderPrefs.SetTextureType(0x80);
  CParallelProjection3D prParallel;
  prParallel.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(640, 480));
  prParallel.pr_fNearClipDistance = 0.5f;
  prParallel.pap_fScaleX = prParallel.pap_fScaleY = 10.0f;
  mr_apr = prParallel;
  EXPECT_EQ(Cast(mo, rm, FLOAT3D(0, 0, -8), FLOAT3D(3, 10, -6)).size(), 0u);
  _bFlatFill = FALSE;
  mo.SetData(NULL);
}

// Attachments cast their own projected shadows but no blobs; a model turning to the viewer
// casts neither kind and neither do its attachments, and a model without a shadow at its mip
// casts nothing.
TEST_F(ModelShadow, AttachmentsCastTheirOwnButFaceForwardModelsAndThoseWithoutShadowNone)
{
  BoxModelSpec bms;
  bms.bms_ctAttachments = 1;
  DetachedModel dmMain(bms), dmAttached{BoxModelSpec()};
  CModelObject mo;
  mo.SetData(&dmMain.dm_md);
  CAttachmentModelObject *pamo = mo.AddAttachmentModel(0);
  pamo->amo_moModelObject.SetData(&dmAttached.dm_md);
  const struct {
    const char *strCase;
    ULONG ulMainFlags, ulAttachedFlags;
    INDEX iShadowQuality;
    std::vector<size_t> actVertices;   // of the draws, each over one model's surface vertices
    INDEX ctBlobVertices;
  } aRows[] = {
    {"both cast", 0, 0, 0, {36, 36}, 4},
    {"attachment face-forward", 0, MF_FACE_FORWARD, 0, {36}, 4},
    {"main face-forward", MF_FACE_FORWARD, 0, 0, {}, 0},
    {"main half face-forward", MF_HALF_FACE_FORWARD, 0, 0, {}, 0},
    {"no shadow at the mip", 0, 0, 1, {}, 0},
  };
  for (const auto &r : aRows) {
    dmMain.dm_md.md_ulFlags = (dmMain.dm_md.md_ulFlags & ~(MF_FACE_FORWARD | MF_HALF_FACE_FORWARD)) | r.ulMainFlags;
    dmAttached.dm_md.md_ulFlags = (dmAttached.dm_md.md_ulFlags & ~MF_FACE_FORWARD) | r.ulAttachedFlags;
    _mrpModelRenderPrefs.SetShadowQuality(r.iShadowQuality);
    CRenderModel rm;
    const std::vector<ModelDraw> aDraws = Cast(mo, rm, FLOAT3D(0, 0, -8), FLOAT3D(0, 10, -8));
    std::vector<size_t> act;
    for (const ModelDraw &d : aDraws) {
      act.push_back(d.aiElements.size());
    }
    EXPECT_EQ(act, r.actVertices) << r.strCase;
    BeginView();
    CRenderModel rmBlob;
    rmBlob.SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -8), ANGLE3D(0, 0, 0)));
    mo.SetupModelRendering(rmBlob);
    mo.AddSimpleShadow(rmBlob, 1.0f, _plFloor);
    EXPECT_EQ(_avtxCommon.Count(), r.ctBlobVertices) << r.strCase;
    EndModelRenderingView(FALSE);
  }
  mo.RemoveAllAttachmentModels();
  mo.SetData(NULL);
}
