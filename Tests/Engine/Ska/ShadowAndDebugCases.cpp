// Skeletal blob shadows and the skeletal renderer's debug displays on the recording fake of
// OpenGL: blobs in the common arrays and drawn in one batch with the model renderer's, the
// collision box, the bones, the bones the animations move, the wireframe, the bone tool and the
// ground. The viewer stands at the origin looking along -z unless a test moves it.

#include "SkaTestSupport.h"
#include "SkaViewSupport.h"
#include "../Graphics/TestFont.h"
#include "../Models/ModelTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

// This file's names, apart from those of the files compiled with it.
namespace shadowanddebugcases {

using gltest::_fgl;
using skatest::ID;

namespace {

// ---------------------------------------------------------------- what reached the device

// A line of the draw port, its colour as 0xRRGGBBAA.
struct Line {
  FLOAT3D v0, v1;
  COLOR col;
};

// The lines in the log: each glVertex3f pair in the colour given last.
std::vector<Line> Lines(void)
{
  std::vector<Line> alines;
  COLOR col = 0;
  std::vector<FLOAT3D> av;
  for (const gltest::GLCall &call : _fgl.calls) {
    const std::vector<double> &ad = call.adArgs;
    if (call.strName == "glColor4ubv") {
      col = (COLOR)ad[0] << 24 | (COLOR)ad[1] << 16 | (COLOR)ad[2] << 8 | (COLOR)ad[3];
    } else if (call.strName == "glVertex3f") {
      av.push_back(FLOAT3D((FLOAT)ad[0], (FLOAT)ad[1], (FLOAT)ad[2]));
      if (av.size() == 2) {
        alines.push_back(Line{av[0], av[1], col});
        av.clear();
      }
    }
  }
  return alines;
}

size_t CountLines(COLOR col)
{
  const std::vector<Line> alines = Lines();
  return std::count_if(alines.begin(), alines.end(), [col](const Line &l) { return l.col == col; });
}

bool Near(const FLOAT3D &v, const FLOAT3D &vExpected, FLOAT fTolerance = 1e-4f)
{
  return (v - vExpected).Length() < fTolerance;
}

// One draw of triangles (or quads): per element its vertex, and its texture coordinates and
// colour when arrays gave them; the constant colour otherwise.
struct Drawn {
  std::vector<FLOAT3D> av;
  std::vector<GFXTexCoord> atex;
  std::vector<GFXColor> acol;
  COLOR colConstant;
};
std::vector<Drawn> _aDrawn;
GFXVertex4 *_pavtxSeen = NULL;
GFXTexCoord *_patexSeen = NULL;
GFXColor *_pacolSeen = NULL;
COLOR _colConstantSeen = 0;
void (*_pOldSetVertexArray)(GFXVertex4 *, INDEX);
void (*_pOldSetTexCoordArray)(GFXTexCoord *, BOOL);
void (*_pOldSetColorArray)(GFXColor *);
void (*_pOldSetConstantColor)(COLOR);
void (*_pOldDrawElements)(INDEX, INDEX *);

// The device forgets the other arrays with a new vertex array, and the colour array with a
// constant colour.
void SeeVertexArray(GFXVertex4 *pvtx, INDEX ctVertices)
{
  _pavtxSeen = pvtx;
  _patexSeen = NULL;
  _pacolSeen = NULL;
  _pOldSetVertexArray(pvtx, ctVertices);
}
void SeeTexCoordArray(GFXTexCoord *ptex, BOOL b4)
{
  _patexSeen = b4 ? NULL : ptex;
  _pOldSetTexCoordArray(ptex, b4);
}
void SeeColorArray(GFXColor *pcol)
{
  _pacolSeen = pcol;
  _pOldSetColorArray(pcol);
}
void SeeConstantColor(COLOR col)
{
  _colConstantSeen = col;
  _pacolSeen = NULL;
  _pOldSetConstantColor(col);
}
void SeeDrawElements(INDEX ctElements, INDEX *pidx)
{
  Drawn d;
  d.colConstant = _colConstantSeen;
  for (INDEX i = 0; i < ctElements; i++) {
    // without elements the vertices are taken in order
    const INDEX iVertex = pidx != NULL ? pidx[i] : i;
    const GFXVertex4 &vtx = _pavtxSeen[iVertex];
    d.av.push_back(FLOAT3D(vtx.x, vtx.y, vtx.z));
    if (_patexSeen != NULL) {
      d.atex.push_back(_patexSeen[iVertex]);
    }
    if (_pacolSeen != NULL) {
      d.acol.push_back(_pacolSeen[iVertex]);
    }
  }
  _aDrawn.push_back(d);
  _pOldDrawElements(ctElements, pidx);
}

// ---------------------------------------------------------------- the fixture

class SkaOverlay : public skatest::SkaViewTest {
protected:
  void SetUp() override
  {
    skatest::SkaViewTest::SetUp();
    _aDrawn.clear();
    _pOldSetVertexArray = gfxSetVertexArray;
    _pOldSetTexCoordArray = gfxSetTexCoordArray;
    _pOldSetColorArray = gfxSetColorArray;
    _pOldSetConstantColor = gfxSetConstantColor;
    _pOldDrawElements = gfxDrawElements;
    gfxSetVertexArray = &SeeVertexArray;
    gfxSetTexCoordArray = &SeeTexCoordArray;
    gfxSetColorArray = &SeeColorArray;
    gfxSetConstantColor = &SeeConstantColor;
    gfxDrawElements = &SeeDrawElements;
    RM_SetLightColor(0x20202000, 0x40404000);
    RM_SetLightDirection(FLOAT3D(0, 0, -1));
    ViewFrom(FLOAT3D(0, 0, 0));
  }
  void TearDown() override
  {
    if (_iRenderingType != MRT_NONE) {
      EndModelRenderingView(FALSE);
    }
    _avtxCommon.PopAll();
    _atexCommon.PopAll();
    _acolCommon.PopAll();
    ska_bShowSkeleton = FALSE;
    ska_bShowColision = FALSE;
    _pTimer->SetCurrentTick(0.0f);
    gfxSetVertexArray = _pOldSetVertexArray;
    gfxSetTexCoordArray = _pOldSetTexCoordArray;
    gfxSetColorArray = _pOldSetColorArray;
    gfxSetConstantColor = _pOldSetConstantColor;
    gfxDrawElements = _pOldDrawElements;
    skatest::SkaViewTest::TearDown();
  }
  // A view pass from the viewer's position, looking along -z; the log emptied.
  void ViewFrom(const FLOAT3D &vViewer)
  {
    View(CPlacement3D(vViewer, ANGLE3D(0, 0, 0)));
    _fgl.calls.clear();
    _aDrawn.clear();
  }
  static void Place(const FLOAT3D &vPosition, const ANGLE3D &a = ANGLE3D(0, 0, 0))
  {
    RM_SetObjectPlacement(CPlacement3D(vPosition, a));
  }
};

// ---------------------------------------------------------------- simple shadows

// The floor one unit below the viewer; the instance takes it by reference.
FLOATplane3D _plFloor(FLOAT3D(0, 1, 0), -1.0f);

using SkaBlob = SkaOverlay;

// A blob's corners in view space.
std::vector<FLOAT3D> BlobCorners(INDEX iFirst = 0)
{
  std::vector<FLOAT3D> av;
  for (INDEX i = iFirst; i < _avtxCommon.Count(); i++) {
    av.push_back(FLOAT3D(_avtxCommon[i].x, _avtxCommon[i].y, _avtxCommon[i].z));
  }
  return av;
}

TEST_F(SkaBlob, ABlobIsTheCurrentBoxsBottomAQuarterLargerOnTheLiftedFloor)
{
  struct Row {
    const char *strCase;
    FLOAT fDepth;               // the model stands this far ahead, unturned
    INDEX ctBoxes, iCurrentBox; // of the boxes below; none: the all-frames box
    FLOAT fIntensity;
    FLOATplane3D pl;
    std::vector<FLOAT3D> avCorners;
    UBYTE ubShade;
  };
  // 8 ahead the floor point under the model is lifted by max(0.008, 0.01), 20 ahead by 0.02
  const Row aRows[] = {
    {"first box", 8, 2, 0, 0.5f, _plFloor, {{-1.25f, -0.99f, -10.5f}, {-1.25f, -0.99f, -5.5f}, {1.25f, -0.99f, -5.5f},
                                         {1.25f, -0.99f, -10.5f}}, 127},
    {"far", 20, 2, 0, 1.0f, _plFloor, {{-1.25f, -0.98f, -22.5f}, {-1.25f, -0.98f, -17.5f}, {1.25f, -0.98f, -17.5f},
                                    {1.25f, -0.98f, -22.5f}}, 255},
    // stored with its corners swapped: its minimum is still its minimum
    {"second box", 8, 2, 1, 0.5f, _plFloor, {{-2.5f, -0.99f, -9.25f}, {-2.5f, -0.99f, -6.75f}, {2.5f, -0.99f, -6.75f},
                                          {2.5f, -0.99f, -9.25f}}, 127},
    {"all-frames box", 8, 0, 0, 0.5f, _plFloor, {{-1.25f, -0.99f, -9.25f}, {-1.25f, -0.99f, -6.75f},
                                              {3.75f, -0.99f, -6.75f}, {3.75f, -0.99f, -9.25f}}, 127},
    {"viewer 0.005 above the plane", 8, 2, 0, 0.5f, FLOATplane3D(FLOAT3D(0, 1, 0), -0.005f), {}, 0},
    {"viewer below the plane", 8, 2, 0, 0.5f, FLOATplane3D(FLOAT3D(0, -1, 0), 1.0f), {}, 0},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strCase);
    CModelInstance mi;
    mi.mi_boxAllFrames = FLOATaabbox3D(FLOAT3D(-1, 0, -1), FLOAT3D(3, 2, 1));
    if (r.ctBoxes > 0) {
      mi.AddColisionBox("Stand", FLOAT3D(-1, -1, -2), FLOAT3D(1, 2, 2));
      mi.AddColisionBox("Crouch", FLOAT3D(2, 1, 1), FLOAT3D(-2, 0, -1));
    }
    mi.mi_iCurrentBox = r.iCurrentBox;
    Place(FLOAT3D(0, 0, -r.fDepth));
    _avtxCommon.PopAll();
    _atexCommon.PopAll();
    _acolCommon.PopAll();
    FLOATplane3D pl = r.pl;
    mi.AddSimpleShadow(r.fIntensity, pl);
    const std::vector<FLOAT3D> av = BlobCorners();
    ASSERT_EQ(av.size(), r.avCorners.size());
    ASSERT_EQ(_atexCommon.Count(), (INDEX)av.size());
    ASSERT_EQ(_acolCommon.Count(), (INDEX)av.size());
    const GFXTexCoord atex[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (size_t i = 0; i < av.size(); i++) {
      EXPECT_TRUE(Near(av[i], r.avCorners[i])) << i << ": " << av[i](1) << " " << av[i](2) << " " << av[i](3);
      EXPECT_EQ(_atexCommon[i].u, atex[i].u) << i;
      EXPECT_EQ(_atexCommon[i].v, atex[i].v) << i;
      const GFXColor &col = _acolCommon[i];
      EXPECT_EQ((std::array<INDEX, 4>{col.r, col.g, col.b, col.a}),
                (std::array<INDEX, 4>{r.ubShade, r.ubShade, r.ubShade, 0})) << i;
    }
  }
}

// A turned model's box bottom is laid flat on the floor: the plane goes into the model's own
// space, and the blob's centre stays under the bottom's centre.
TEST_F(SkaBlob, ATurnedModelsBlobLiesFlatOnTheFloorUnderItsBottom)
{
  CModelInstance mi;
  mi.AddColisionBox("Stand", FLOAT3D(-1, -1, -2), FLOAT3D(1, 2, 2));
  const FLOAT3D vPosition(1, 0, -8);
  const ANGLE3D aTurn(30, 20, 40);
  Place(vPosition, aTurn);
  mi.AddSimpleShadow(1.0f, _plFloor);
  const std::vector<FLOAT3D> av = BlobCorners();
  ASSERT_EQ(av.size(), 4u);
  FLOAT3D vCentre(0, 0, 0);
  for (const FLOAT3D &v : av) {
    EXPECT_NEAR(v(2), -0.99f, 1e-4f);
    vCentre += v * 0.25f;
  }
  FLOATmatrix3D mRotation;
  MakeRotationMatrixFast(mRotation, aTurn);
  const FLOAT3D vBottom = mRotation * FLOAT3D(0, -1.25f, 0) + vPosition;
  EXPECT_NEAR(vCentre(1), vBottom(1), 1e-4f);
  EXPECT_NEAR(vCentre(3), vBottom(3), 1e-4f);
}

// In fog or haze each corner's shade keeps the light the tables leave at its place, fog first.
TEST_F(SkaBlob, FogAndHazeDarkenTheCornersByTheirTables)
{
  skatest::FogAndHaze fh;
  CModelInstance mi;
  mi.AddColisionBox("Stand", FLOAT3D(-1, -1, -2), FLOAT3D(1, 2, 2));
  // 50 ahead: well inside both
  Place(FLOAT3D(0, 0, -50));
  for (ULONG ulRenFlags : {0UL, RMF_INFOG, RMF_INHAZE, RMF_INFOG | RMF_INHAZE}) {
    SCOPED_TRACE(ulRenFlags);
    *RM_GetRenderFlags() = ulRenFlags;
    _avtxCommon.PopAll();
    _atexCommon.PopAll();
    _acolCommon.PopAll();
    mi.AddSimpleShadow(0.5f, _plFloor);
    ASSERT_EQ(_acolCommon.Count(), 4);
    for (INDEX i = 0; i < 4; i++) {
      const GFXVertex4 &vtx = _avtxCommon[i];
      const FLOAT3D v(vtx.x, vtx.y, vtx.z);
      ULONG ulShade = 127;
      if (ulRenFlags & RMF_INFOG) {
        const ULONG ulLight = FogTableLight(-vtx.z * _fog_fMulZ, (v % _fog_vHDirView + _fog_fAddH) * _fog_fMulH);
        ASSERT_LT(ulLight, 250u) << "fog that shows";
        ulShade = (ulShade * ulLight) >> 8;
      }
      if (ulRenFlags & RMF_INHAZE) {
        const ULONG ulLight = HazeTableLight((-vtx.z - 10.0f) * _haze_fMul);
        ASSERT_LT(ulLight, 250u) << "haze that shows";
        ulShade = (ulShade * ulLight) >> 8;
      }
      const GFXColor &col = _acolCommon[i];
      EXPECT_EQ((std::array<ULONG, 4>{col.r, col.g, col.b, col.a}), (std::array<ULONG, 4>{ulShade, ulShade, ulShade, 0}))
        << i;
    }
  }
}

// The world renderer opens both renderers' view passes and ends the model renderer's first:
// its end draws the blobs of both kinds of model in one batch.
TEST_F(SkaBlob, BlobsOfBothKindsOfModelGoOutInOneBatchWhenTheModelPassEnds)
{
  BoxModelSpec bms;
  modeltest::DetachedModel dm(bms);
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  CAnyProjection3D aprModels;
  aprModels = gltest::Perspective90();
  BeginModelRenderingView(aprModels, &m_pvp->vp_Raster.ra_dpMain);
  CRenderModel rm;
  rm.SetObjectPlacement(CPlacement3D(FLOAT3D(-3, 0, -8), ANGLE3D(0, 0, 0)));
  mo.SetupModelRendering(rm);
  mo.AddSimpleShadow(rm, 1.0f, _plFloor);
  ASSERT_EQ(_avtxCommon.Count(), 4);

  CModelInstance mi;
  mi.AddColisionBox("Stand", FLOAT3D(-1, -1, -2), FLOAT3D(1, 2, 2));
  Place(FLOAT3D(3, 0, -8));
  mi.AddSimpleShadow(0.5f, _plFloor);
  ASSERT_EQ(_avtxCommon.Count(), 8);
  _fgl.calls.clear();
  _aDrawn.clear();
  EndModelRenderingView(FALSE);
  ASSERT_EQ(_aDrawn.size(), 1u);
  // quads, as elements or as they are: the model's blob left, the skeletal one right
  const Drawn &d = _aDrawn[0];
  ASSERT_EQ(d.acol.size(), d.av.size());
  INDEX ctLeft = 0, ctRight = 0;
  for (size_t i = 0; i < d.av.size(); i++) {
    const bool bRight = d.av[i](1) > 0.0f;
    (bRight ? ctRight : ctLeft)++;
    EXPECT_EQ(d.acol[i].r, bRight ? 127 : 255) << i;
  }
  EXPECT_EQ(ctLeft, ctRight);
  EXPECT_GE(ctLeft, 4);
  EXPECT_EQ(_avtxCommon.Count(), 0);
  // nothing left for the skeletal pass's end to draw
  RM_EndRenderingView(FALSE);
  EXPECT_EQ(_aDrawn.size(), 1u);
  mo.SetData(NULL);
}

// ---------------------------------------------------------------- the collision box

using SkaColisionBox = SkaOverlay;

// The box's faces in view space: the axis they stand on and its value, and the other two axes
// with their ranges, for the box below placed 10 ahead (x -1 to 1, y 0 to 3, z -12 to -8).
struct Face {
  INDEX iAxis;
  FLOAT fValue;
  INDEX iU, iV;
};
const Face FACES[6] = {{1, -1, 2, 3}, {1, 1, 2, 3}, {2, 0, 1, 3}, {2, 3, 1, 3}, {3, -12, 1, 2}, {3, -8, 1, 2}};
const FLOAT3D BOX_MIN(-1, 0, -12), BOX_MAX(1, 3, -8);

bool OnFace(const FLOAT3D *pvTriangle, const Face &f)
{
  for (INDEX i = 0; i < 3; i++) {
    if (fabsf(pvTriangle[i](f.iAxis) - f.fValue) > 1e-4f) {
      return false;
    }
  }
  return true;
}

// A point of the triangle's plane lies inside it when the three triangles it makes with the
// sides make it up.
bool Inside(const FLOAT3D *pv, const FLOAT3D &v)
{
  auto Area = [](const FLOAT3D &a, const FLOAT3D &b, const FLOAT3D &c) { return ((b - a) * (c - a)).Length() / 2; };
  return fabsf(Area(pv[0], pv[1], v) + Area(pv[1], pv[2], v) + Area(pv[2], pv[0], v) - Area(pv[0], pv[1], pv[2])) <
         1e-3f;
}

// The twelve edges of that box, each as its two ends, in either direction.
bool IsBoxEdge(const Line &l)
{
  const FLOAT3D &vMin = BOX_MIN, &vMax = BOX_MAX;
  INDEX ctDiffering = 0;
  for (INDEX i = 1; i <= 3; i++) {
    const bool bAt0 = fabsf(l.v0(i) - vMin(i)) < 1e-4f || fabsf(l.v0(i) - vMax(i)) < 1e-4f;
    const bool bAt1 = fabsf(l.v1(i) - vMin(i)) < 1e-4f || fabsf(l.v1(i) - vMax(i)) < 1e-4f;
    if (!bAt0 || !bAt1) {
      return false;
    }
    ctDiffering += fabsf(l.v0(i) - l.v1(i)) > 1e-4f;
  }
  return ctDiffering == 1;
}

TEST_F(SkaColisionBox, TranslucentFacesUnderBlackEdgesOrInWireframeOnlyItsEdges)
{
  const struct {
    const char *strCase;
    BOOL bShow;
    ULONG ulFlags;
    bool bBoxes;
    size_t ctTriangles;
    COLOR colEdges;
  } aRows[] = {
    {"shown", TRUE, 0, true, 12, 0x000000FF},
    {"wireframe", TRUE, RMF_WIREFRAME, true, 0, 0x3FFF3FFF},
    {"no boxes", TRUE, 0, false, 0, 0},
    {"not shown", FALSE, 0, true, 0, 0},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    // an instance with nothing else to draw
    CModelInstance mi;
    if (r.bBoxes) {
      mi.AddColisionBox("Other", FLOAT3D(0, 0, 0), FLOAT3D(5, 5, 5));
      mi.AddColisionBox("Stand", FLOAT3D(-1, 0, -2), FLOAT3D(1, 3, 2));
      mi.mi_iCurrentBox = 1;
    }
    ska_bShowColision = r.bShow;
    RM_SetFlags(r.ulFlags);
    Place(FLOAT3D(0, 0, -10));
    _fgl.calls.clear();
    _aDrawn.clear();
    RM_RenderSKA(mi);

    const std::vector<Line> alines = Lines();
    ASSERT_EQ(alines.size(), r.colEdges != 0 ? 12u : 0u);
    for (const Line &l : alines) {
      EXPECT_TRUE(IsBoxEdge(l)) << l.v0(1) << " " << l.v0(2) << " " << l.v0(3);
      EXPECT_EQ(l.col, r.colEdges);
    }
    if (r.ctTriangles == 0) {
      EXPECT_TRUE(_aDrawn.empty());
      continue;
    }
    // one draw of twelve triangles in green at alpha 0x7F, two on each face, covering it once:
    // points off both its diagonals lie in one of them
    ASSERT_EQ(_aDrawn.size(), 1u);
    const Drawn &d = _aDrawn[0];
    EXPECT_EQ(d.colConstant, 0x3FFF3F7Fu);
    EXPECT_TRUE(d.acol.empty());
    ASSERT_EQ(d.av.size(), 3 * r.ctTriangles);
    for (size_t iTri = 0; iTri < r.ctTriangles; iTri++) {
      EXPECT_EQ(std::count_if(FACES, FACES + 6, [&](const Face &f) { return OnFace(&d.av[iTri * 3], f); }), 1)
        << "triangle " << iTri;
    }
    const FLOAT afSamples[4][2] = {{0.2f, 0.1f}, {0.8f, 0.9f}, {0.3f, 0.6f}, {0.6f, 0.3f}};
    for (INDEX iFace = 0; iFace < 6; iFace++) {
      const Face &f = FACES[iFace];
      for (const FLOAT *pfSample : afSamples) {
        FLOAT3D v;
        v(f.iAxis) = f.fValue;
        v(f.iU) = BOX_MIN(f.iU) + (BOX_MAX(f.iU) - BOX_MIN(f.iU)) * pfSample[0];
        v(f.iV) = BOX_MIN(f.iV) + (BOX_MAX(f.iV) - BOX_MIN(f.iV)) * pfSample[1];
        INDEX ctCovering = 0;
        for (size_t iTri = 0; iTri < r.ctTriangles; iTri++) {
          ctCovering += OnFace(&d.av[iTri * 3], f) && Inside(&d.av[iTri * 3], v);
        }
        EXPECT_EQ(ctCovering, 1) << "face " << iFace << " at " << pfSample[0] << ", " << pfSample[1];
      }
    }
    // the faces first, the edges over them
    size_t iDraw = 0, iFirstLine = 0;
    for (size_t i = 0; i < _fgl.calls.size(); i++) {
      if (_fgl.calls[i].strName == "glDrawElements" && iDraw == 0) {
        iDraw = i + 1;
      } else if (_fgl.calls[i].strName == "glVertex3f" && iFirstLine == 0) {
        iFirstLine = i + 1;
      }
    }
    EXPECT_LT(iDraw, iFirstLine);
  }
}

// ---------------------------------------------------------------- bones

using SkaBones = SkaOverlay;

// The box's skeleton made longer: the low bone 20 long at the model's origin, the high one 10
// long at its end; both point along -z.
void BuildLongSkeleton(CSkeleton &skl)
{
  skatest::BuildBoxSkeleton(skl);
  CStaticArray<SkeletonBone> &asb = skl.skl_aSkeletonLODs[0].slod_aBones;
  asb[0].sb_fBoneLength = 20.0f;
  asb[1].sb_vRelPosition = FLOAT3D(0.0f, 0.0f, -20.0f);
  asb[1].sb_fBoneLength = 10.0f;
}

TEST_F(SkaBones, EveryBoneIsADoublePyramidWidestATenthAlongIt)
{
  CSkeleton skl;
  BuildLongSkeleton(skl);
  CModelInstance mi;
  mi.mi_pSkeleton = &skl;
  const struct {
    const char *strCase;
    BOOL bShow;
    ULONG ulFlags;
    size_t ctLines;
  } aRows[] = {
    {"setting", TRUE, 0, 24},
    {"flag", FALSE, RMF_SHOWSKELETON, 24},
    {"neither", FALSE, 0, 0},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    ska_bShowSkeleton = r.bShow;
    RM_SetFlags(r.ulFlags);
    Place(FLOAT3D(0, 0, -30));
    _fgl.calls.clear();
    RM_RenderSKA(mi);
    const std::vector<Line> alines = Lines();
    ASSERT_EQ(alines.size(), r.ctLines);
    if (r.ctLines == 0) {
      continue;
    }
    // the low bone: from 30 to 50 ahead, its square section of half-size 1 at 32
    const FLOAT3D vS(0, 0, -30), vE(0, 0, -50);
    const FLOAT3D av[4] = {FLOAT3D(-1, -1, -32), FLOAT3D(1, -1, -32), FLOAT3D(1, 1, -32), FLOAT3D(-1, 1, -32)};
    const FLOAT3D avExpected[12][2] = {{vS, av[0]}, {vE, av[0]}, {vS, av[1]}, {vE, av[1]}, {vS, av[2]}, {vE, av[2]},
                                       {vS, av[3]}, {vE, av[3]}, {av[0], av[1]}, {av[1], av[2]}, {av[2], av[3]},
                                       {av[0], av[3]}};
    for (INDEX i = 0; i < 12; i++) {
      EXPECT_TRUE(Near(alines[i].v0, avExpected[i][0]) && Near(alines[i].v1, avExpected[i][1])) << i;
    }
    // the high one from the end of the low one, half-size 0.5 at 51
    EXPECT_TRUE(Near(alines[12].v0, vE) && Near(alines[12].v1, FLOAT3D(-0.5f, -0.5f, -51))) << "high";
    EXPECT_EQ(CountLines(0x5A5ADCFF), 24u);
  }
}

// Bones the animations of the states that blending shows have envelopes for, in green.
TEST_F(SkaBones, ActiveBonesAreThoseTheShownStatesAnimate)
{
  skatest::SkinnedBox box;
  CAnimSet as;
  as.as_Anims.New(2);
  skatest::BuildAnimation(as.as_Anims[0], "Lift", 1, FALSE);
  as.as_Anims[0].an_aBones.New(1);
  skatest::BuildEnvelope(as.as_Anims[0].an_aBones[0], "BoxBoneHigh", {0.0f}, {0.0f});
  skatest::BuildAnimation(as.as_Anims[1], "Both", 1, FALSE);
  as.as_Anims[1].an_aBones.New(2);
  skatest::BuildEnvelope(as.as_Anims[1].an_aBones[0], "BoxBoneLow", {0.0f}, {0.0f});
  skatest::BuildEnvelope(as.as_Anims[1].an_aBones[1], "BoxBoneHigh", {0.0f}, {0.0f});
  box.sb_mi.mi_aAnimSets.Add(&as);

  struct State {
    FLOAT tmStart, tmFade;
    std::vector<const char *> astrAnims;
  };
  const struct {
    const char *strCase;
    ULONG ulFlags;
    std::vector<State> aStates;
    size_t ctBones;
  } aRows[] = {
    {"one state", RMF_SHOWACTIVEBONES, {{0, 0, {"Lift"}}}, 1},
    {"an animation the sets lack", RMF_SHOWACTIVEBONES, {{0, 0, {"Missing", "Lift"}}}, 1},
    {"a newer full state hides the older", RMF_SHOWACTIVEBONES, {{0, 0, {"Lift"}}, {1, 0, {"Both"}}}, 2},
    {"a newer state fading in shows both", RMF_SHOWACTIVEBONES, {{0, 0, {"Lift"}}, {1, 10, {"Both"}}}, 3},
    {"not shown", 0, {{0, 0, {"Both"}}}, 0},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    box.sb_mi.mi_aAnimQueue.PopAll();
    for (const State &s : r.aStates) {
      AnimList &al = box.sb_mi.mi_aAnimQueue.Push();
      al.al_fStartTime = s.tmStart;
      al.al_fFadeTime = s.tmFade;
      al.al_aAnims.PopAll();
      for (const char *strAnim : s.astrAnims) {
        AnimEntry &ae = al.al_aAnims.Push();
        ae = AnimEntry{s.tmStart, 1.0f, ID(strAnim), 0, 1.0f, 0};
      }
    }
    _pTimer->SetCurrentTick(2.0f);
    RM_SetFlags(r.ulFlags);
    Place(FLOAT3D(0, 0, -5));
    _fgl.calls.clear();
    RM_RenderSKA(box.sb_mi);
    EXPECT_EQ(Lines().size(), 12 * r.ctBones);
    EXPECT_EQ(CountLines(0x00FF00FF), 12 * r.ctBones);
  }
  box.sb_mi.mi_aAnimSets.Clear();
}

// ---------------------------------------------------------------- wireframe

TEST_F(SkaOverlay, TheWireframeRedrawsEverySurfaceInGreyLinesPulledForward)
{
  skatest::SkinnedBox box;
  Place(FLOAT3D(0, 0, -5));
  RM_SetFlags(RMF_WIREFRAME);
  RM_RenderSKA(box.sb_mi);
  // the two flat surfaces, then both again
  ASSERT_EQ(_aDrawn.size(), 4u);
  for (INDEX i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const Drawn &dSurface = _aDrawn[i], &dWire = _aDrawn[i + 2];
    EXPECT_FALSE(dSurface.acol.empty());
    EXPECT_TRUE(dWire.acol.empty());
    EXPECT_EQ(dWire.colConstant, 0xCDCDCDFFu);
    ASSERT_EQ(dWire.av.size(), dSurface.av.size());
    for (size_t k = 0; k < dWire.av.size(); k++) {
      EXPECT_TRUE(Near(dWire.av[k], dSurface.av[k])) << k;
    }
  }
  // lines with depth bias around the last two draws only
  std::vector<std::string> astrSeen;
  for (const gltest::GLCall &call : _fgl.calls) {
    const bool bLine = call.strName == "glPolygonMode" && call.adArgs[1] == GL_LINE;
    const bool bFill = call.strName == "glPolygonMode" && call.adArgs[1] == GL_FILL;
    const bool bBias = call.strName == "glEnable" && call.adArgs[0] == GL_POLYGON_OFFSET_LINE;
    const bool bNoBias = call.strName == "glDisable" && call.adArgs[0] == GL_POLYGON_OFFSET_LINE;
    if (bLine || bFill || bBias || bNoBias || call.strName == "glDrawElements") {
      astrSeen.push_back(bLine ? "line" : bFill ? "fill" : bBias ? "bias" : bNoBias ? "no bias" : "draw");
    }
  }
  EXPECT_EQ(astrSeen, (std::vector<std::string>{"draw", "draw", "line", "bias", "draw", "draw", "no bias", "fill"}));
  // not without the flag
  RM_SetFlags(0);
  _aDrawn.clear();
  RM_RenderSKA(box.sb_mi);
  EXPECT_EQ(_aDrawn.size(), 2u);
}

// ---------------------------------------------------------------- the tools

// The box's vertices in orange as strongly as the bone moves them, the others transparent
// grey; the bone in yellow over all. Its top half is weighed 1 : 3 to the low and high bones.
TEST_F(SkaOverlay, TheBoneToolColoursWhatTheBoneMovesAndDrawsTheBone)
{
  skatest::SkinnedBox box;
  const struct {
    const char *strCase;
    const char *strBone;
    size_t ctDraws;
    UBYTE ubTopAlpha, ubBottomAlpha;   // 0: grey
  } aRows[] = {
    {"high bone", "BoxBoneHigh", 2, 191, 0},  // 0.75 × 255
    {"low bone", "BoxBoneLow", 2, 63, 255},   // 0.25 × 255
    {"no such bone", "Tail", 0, 0, 0},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strCase);
    Place(FLOAT3D(0, 0, -5));
    _fgl.calls.clear();
    _aDrawn.clear();
    RM_RenderBone(box.sb_mi, ID(r.strBone));
    ASSERT_EQ(_aDrawn.size(), r.ctDraws);
    for (const Drawn &d : _aDrawn) {
      ASSERT_EQ(d.acol.size(), d.av.size());
      for (size_t k = 0; k < d.av.size(); k++) {
        const UBYTE ubAlpha = d.av[k](2) > 0.0f ? r.ubTopAlpha : r.ubBottomAlpha;
        const GFXColor &col = d.acol[k];
        const std::array<INDEX, 4> aExpected =
          ubAlpha > 0 ? std::array<INDEX, 4>{255, 127, 0, ubAlpha} : std::array<INDEX, 4>{127, 127, 127, 0};
        EXPECT_EQ((std::array<INDEX, 4>{col.r, col.g, col.b, col.a}), aExpected) << k;
      }
    }
    // the bone, 1 long at the model's origin
    const std::vector<Line> alines = Lines();
    ASSERT_EQ(alines.size(), r.ctDraws > 0 ? 12u : 0u);
    if (!alines.empty()) {
      EXPECT_EQ(CountLines(0xFFFF00FF), 12u);
      EXPECT_TRUE(Near(alines[0].v0, FLOAT3D(0, 0, -5)) && Near(alines[1].v0, FLOAT3D(0, 0, -6)));
    }
    EXPECT_EQ(_aRenModels.Count() + _aRenBones.Count() + _aRenMesh.Count(), 0) << "a top-level call";
  }
}

TEST_F(SkaOverlay, TheGroundIsASquareOfTwoTrianglesRepeatingItsTexture)
{
  streamtest::MakeDirs(streamtest::InstallDir() + "Models");
  fonttest::WriteTexture(CTString("Models/Ground.tex"), 4, 4, [](INDEX, INDEX) { return (ULONG)0xFF00FF00; });
  CTextureObject to;
  to.SetData_t(CTString("Models/Ground.tex"));
  ViewFrom(FLOAT3D(0, 5, 0));
  RM_RenderGround(to);
  EXPECT_GE(_fgl.Count("glBindTexture"), 1);
  ASSERT_EQ(_aDrawn.size(), 1u);
  const Drawn &d = _aDrawn[0];
  EXPECT_EQ(d.colConstant, 0xFFFFFFFFu);
  // corners (45, -45), (-45, -45), (-45, 45), (45, 45) on x and z, 5 below the viewer
  const FLOAT3D av[4] = {FLOAT3D(45, -5, -45), FLOAT3D(-45, -5, -45), FLOAT3D(-45, -5, 45), FLOAT3D(45, -5, 45)};
  const GFXTexCoord atex[4] = {{45, 0}, {0, 0}, {0, 45}, {45, 45}};
  const INDEX aiElements[6] = {0, 2, 1, 0, 3, 2};
  ASSERT_EQ(d.av.size(), 6u);
  ASSERT_EQ(d.atex.size(), 6u);
  for (INDEX i = 0; i < 6; i++) {
    EXPECT_TRUE(Near(d.av[i], av[aiElements[i]])) << i;
    EXPECT_EQ(d.atex[i].u, atex[aiElements[i]].u) << i;
    EXPECT_EQ(d.atex[i].v, atex[aiElements[i]].v) << i;
  }
  to.SetData_t(CTString(""));
  _pTextureStock->FreeUnused();
}

}  // namespace

}  // namespace shadowanddebugcases
