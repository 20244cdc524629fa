// Models drawn into a light's 8-bit shadow mask: which bytes darken under perspective and
// parallel projections, facing, clipping at the near, far, left and right boundaries, the
// texture test and the effect-texture refusal. Masks are 64 x 64 with guard bytes around them
// that must stay untouched; the view looks along -z from the origin.

#include "GridModel.h"
#include "ModelTestSupport.h"
#include "../Graphics/GLTestSupport.h"

#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/TriangleMask.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelProfile.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <Engine/Models/RenderModel_internal.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

const INDEX MASK = 64;
const INDEX GUARD = 256;
const UBYTE LIT = 0xFF;

// One polygon on one surface, 16-bit, its corners given in hundredths of a unit.
void BuildPolygonModel(CModelData &md, const std::vector<FLOAT3D> &avCorners, ULONG ulSurfaceFlags)
{
  const INDEX ct = (INDEX)avCorners.size();
  modeltest::StartFlatModel(md, ct, 0.01f);
  ModelMipInfo &mmi = md.md_MipInfos[0];
  mmi.mmpi_TextureVertices.New(ct);
  FLOATaabbox3D box;
  for (INDEX i = 0; i < ct; i++) {
    ModelFrameVertex16 &mfv = md.md_FrameVertices16[i];
    mfv.mfv_swX = (SWORD)avCorners[i](1);
    mfv.mfv_swY = (SWORD)avCorners[i](2);
    mfv.mfv_swZ = (SWORD)avCorners[i](3);
    CompressNormal_HQ(FLOAT3D(0.0f, 0.0f, 1.0f), mfv.mfv_ubNormH, mfv.mfv_ubNormP);
    md.md_MainMipVertices[i] = avCorners[i] * 0.01f;
    md.md_VertexMipMask[i] = 1;
    box |= FLOATaabbox3D(avCorners[i] * 0.01f);
  }
  md.md_FrameInfos.New(1);
  md.md_FrameInfos[0].mfi_Box = box;
  mmi.mmpi_ctPolygons = 1;
  mmi.mmpi_Polygons.New(1);
  ModelPolygon &mp = mmi.mmpi_Polygons[0];
  mp.mp_PolygonVertices.New(ct);
  mp.mp_Surface = 0;
  for (INDEX k = 0; k < ct; k++) {
    mp.mp_PolygonVertices[k].mpv_ptvTransformedVertex = &md.md_TransformedVertices[k];
    mp.mp_PolygonVertices[k].mpv_ptvTextureVertex = &mmi.mmpi_TextureVertices[k];
  }
  mmi.mmpi_MappingSurfaces.New(1);
  mmi.mmpi_MappingSurfaces[0].ms_Name = "Polygon";
  mmi.mmpi_MappingSurfaces[0].ms_ulRenderingFlags = SRF_CURRENTFORM | ulSurfaceFlags;
  md.LinkDataForSurfaces(TRUE);
}

// A rectangle in the plane y = fY from x0 to x1 and z0 to z1, wound counter-clockwise seen from above.
std::vector<FLOAT3D> Floor(FLOAT fY, FLOAT fX0, FLOAT fX1, FLOAT fZ0, FLOAT fZ1)
{
  return {FLOAT3D(fX0, fY, fZ0), FLOAT3D(fX1, fY, fZ0), FLOAT3D(fX1, fY, fZ1), FLOAT3D(fX0, fY, fZ1)};
}

// A rectangle in the plane z = fZ, wound counter-clockwise seen from +z.
std::vector<FLOAT3D> Wall(FLOAT fZ, FLOAT fX0, FLOAT fX1, FLOAT fY0, FLOAT fY1)
{
  return {FLOAT3D(fX0, fY0, fZ), FLOAT3D(fX1, fY0, fZ), FLOAT3D(fX1, fY1, fZ), FLOAT3D(fX0, fY1, fZ)};
}

// Dark bytes of a mask and the rows and columns they span.
struct Darkness {
  INDEX ct = 0;
  INDEX iMinI = MASK, iMaxI = -1, iMinJ = MASK, iMaxJ = -1;
};

class ModelMask : public gltest::FakeGLTest {
protected:
  std::vector<UBYTE> mm_aub;
  CAnyProjection3D mm_apr;

  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
    mm_apr = Perspective(-1.0f);
  }
  void TearDown() override
  {
    if (_iRenderingType != MRT_NONE) {
      EndModelRenderingMask();
    }
    _pModelStock->FreeUnused();
    _pTextureStock->FreeUnused();
    gltest::FakeGLTest::TearDown();
  }
  static CPerspectiveProjection3D Perspective(FLOAT fFar)
  {
    CPerspectiveProjection3D pr;
    pr.ppr_fFOVWidth = 90.0f;
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(MASK, MASK));
    pr.pr_fAspectRatio = 1.0f;
    pr.pr_fNearClipDistance = 0.5f;
    pr.pr_fFarClipDistance = fFar;
    return pr;
  }
  // Ten pixels a unit, each unit nearer moving the image a pixel up.
  static CParallelProjection3D Parallel(void)
  {
    CParallelProjection3D pr;
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(MASK, MASK));
    pr.pr_fNearClipDistance = 0.5f;
    pr.pr_fFarClipDistance = -1.0f;
    pr.pap_fScaleX = 10.0f;
    pr.pap_fScaleY = 10.0f;
    pr.pap_fZToScreenX = 0.0f;
    pr.pap_fZToScreenY = 10.0f;
    return pr;
  }
  // Draws the model object at a position into a fresh, lit mask.
  void Draw(CModelObject &mo, const FLOAT3D &vPosition, ULONG ulRenderType = RT_DEFAULT)
  {
    mm_aub.assign(MASK * MASK + 2 * GUARD, LIT);
    mm_apr->pr_plViewer = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0));
    mm_apr->pr_plObject.pl_vPosition = FLOAT3D(0, 0, 0);
    mm_apr->pr_plObject.pl_aOrientation = ANGLE3D(0, 0, 0);
    mm_apr->Prepare();
    _bSomeDarkExists = FALSE;
    BeginModelRenderingMask(mm_apr, &mm_aub[GUARD], MASK, MASK);
    CRenderModel rm;
    rm.SetObjectPlacement(CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    mo.SetupModelRendering(rm);
    rm.rm_ulRenderType = ulRenderType;
    mo.RenderModel(rm);
    EndModelRenderingMask();
    for (INDEX i = 0; i < GUARD; i++) {
      ASSERT_EQ(mm_aub[i], LIT) << "written before the mask";
      ASSERT_EQ(mm_aub[GUARD + MASK * MASK + i], LIT) << "written after the mask";
    }
  }
  UBYTE At(INDEX iI, INDEX iJ) const { return mm_aub[GUARD + iJ * MASK + iI]; }
  Darkness Dark(void) const
  {
    Darkness d;
    for (INDEX j = 0; j < MASK; j++) {
      for (INDEX i = 0; i < MASK; i++) {
        if (At(i, j) != LIT) {
          d.ct++;
          d.iMinI = std::min(d.iMinI, i);
          d.iMaxI = std::max(d.iMaxI, i);
          d.iMinJ = std::min(d.iMinJ, j);
          d.iMaxJ = std::max(d.iMaxJ, j);
        }
      }
    }
    return d;
  }
};

// Model data of one polygon bound to a model object for the test.
struct PolygonObject {
  CModelData po_md;
  CModelObject po_mo;
  PolygonObject(const std::vector<FLOAT3D> &avCorners, ULONG ulSurfaceFlags = 0)
  {
    BuildPolygonModel(po_md, avCorners, ulSurfaceFlags);
    po_md.md_bIsEdited = TRUE;
    po_md.ser_FileName = CTString("Models\\Polygon.mdl");
    po_mo.SetData(&po_md);
  }
  ~PolygonObject() { po_mo.SetData(NULL); }
};

}  // namespace

TEST_F(ModelMask, ACubeSeenStraightOnDarkensTheRectangleOfItsNearFaceAndCountsItsTriangles)
{
  modeltest::DetachedModel dm(BoxModelSpec{});
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  const INDEX ctTriangles = mpModelProfile.GetCounterCount(6);
  Draw(mo, FLOAT3D(0, -1, -4));
  // the near face at z = -3.5 spans x -0.5..0.5 and y -1..1: 32 pixels a unit at distance 1
  const FLOAT fI0 = 32 - 0.5f * 32 / 3.5f, fI1 = 32 + 0.5f * 32 / 3.5f;
  const FLOAT fJ0 = 32 - 1.0f * 32 / 3.5f, fJ1 = 32 + 1.0f * 32 / 3.5f;
  const Darkness d = Dark();
  EXPECT_TRUE(_bSomeDarkExists);
  EXPECT_NEAR(d.iMinI, fI0, 1.0f);
  EXPECT_NEAR(d.iMaxI + 1, fI1, 1.0f);
  EXPECT_NEAR(d.iMinJ, fJ0, 1.0f);
  EXPECT_NEAR(d.iMaxJ + 1, fJ1, 1.0f);
  EXPECT_EQ(d.ct, (d.iMaxI - d.iMinI + 1) * (d.iMaxJ - d.iMinJ + 1)) << "a filled rectangle";
  EXPECT_EQ(mpModelProfile.GetCounterCount(6), ctTriangles + 2) << "the two triangles of the near face";
  // the same cube beside the view darkens nothing and says so
  Draw(mo, FLOAT3D(0, -1, 4));
  EXPECT_EQ(Dark().ct, 0);
  EXPECT_FALSE(_bSomeDarkExists);
  mo.SetData(NULL);
}

TEST_F(ModelMask, APolygonFacingAwayIsDrawnOnlyWhenItsSurfaceIsDoubleSided)
{
  const struct { BOOL bFront; ULONG ulFlags; BOOL bDrawn; } aRows[] = {
    {TRUE, 0, TRUE}, {FALSE, 0, FALSE}, {FALSE, SRF_DOUBLESIDED, TRUE}, {TRUE, SRF_DOUBLESIDED, TRUE},
  };
  for (const auto &r : aRows) {
    std::vector<FLOAT3D> av = Wall(0, -50, 50, -50, 50);
    if (!r.bFront) {
      std::swap(av[1], av[3]);
    }
    PolygonObject po(av, r.ulFlags);
    Draw(po.po_mo, FLOAT3D(0, 0, -4));
    EXPECT_EQ(Dark().ct > 0, !!r.bDrawn) << r.bFront << " " << r.ulFlags;
  }
}

TEST_F(ModelMask, PolygonsAreCutAtTheNearAndFarPlanesAndAtTheMaskEdges)
{
  // a floor 0.1 below the eye from 0.25 to 2 units ahead: its near corners are behind the near
  // plane; cut there its nearest row is at 32 + 0.1 * 32 / 0.5 = 38.4, uncut it would be 44.8
  {
    PolygonObject po(Floor(-10, -10, 10, -25, -200), SRF_DOUBLESIDED);
    Draw(po.po_mo, FLOAT3D(0, 0, 0));
    const Darkness d = Dark();
    EXPECT_EQ(d.iMaxJ, 38);
    EXPECT_NEAR(d.iMinI, 32 - 6.4f, 1.0f);
    EXPECT_NEAR(d.iMaxI + 1, 32 + 6.4f, 1.0f);
  }
  // under a parallel projection, 10 rows a unit of depth: cut at z = -0.5 the floor at y = 0
  // from z -0.25 to -2 spans rows 37..52 (uncut it would start at 34.5)
  {
    mm_apr = Parallel();
    PolygonObject po(Floor(0, -100, 100, -25, -200), SRF_DOUBLESIDED);
    Draw(po.po_mo, FLOAT3D(0, 0, 0));
    const Darkness d = Dark();
    EXPECT_EQ(d.iMinJ, 38) << "rows start below the cut's row 37.0";
    EXPECT_EQ(d.iMaxJ, 51);
    EXPECT_EQ(d.iMinI, 22);
    EXPECT_EQ(d.iMaxI, 41);
  }
  // a floor 0.5 below from 1 to 6 units ahead, with the far plane at 3 and with none (0):
  // rows from 32 + 16 / 3 = 37.3 on are the part nearer than 3 units
  const struct { FLOAT fFar; INDEX iMinJ; } aFar[] = {{3.0f, 38}, {0.0f, 35}, {-1.0f, 35}};
  for (const auto &r : aFar) {
    mm_apr = Perspective(r.fFar);
    PolygonObject po(Floor(-50, -50, 50, -100, -600), SRF_DOUBLESIDED);
    Draw(po.po_mo, FLOAT3D(0, 0, 0));
    EXPECT_EQ(Dark().iMinJ, r.iMinJ) << r.fFar;
  }
  // walls reaching far past the left, the right and both edges are cut at the mask's columns
  mm_apr = Perspective(-1.0f);
  const struct { FLOAT fX0, fX1; INDEX iMinI, iMaxI; } aSides[] = {
    {-2000, 0, 0, 31}, {0, 2000, 32, 63}, {-2000, 2000, 0, 63},
  };
  for (const auto &r : aSides) {
    PolygonObject po(Wall(0, r.fX0, r.fX1, -100, 100));
    Draw(po.po_mo, FLOAT3D(0, 0, -4));
    const Darkness d = Dark();
    EXPECT_EQ(d.iMinI, r.iMinI) << r.fX0;
    EXPECT_EQ(d.iMaxI, r.iMaxI) << r.fX0;
    EXPECT_EQ(d.ct, (d.iMaxI - d.iMinI + 1) * (d.iMaxJ - d.iMinJ + 1)) << r.fX0;
  }
}

TEST_F(ModelMask, AFortyCornerPolygonCrossingTheNearPlaneIsDrawnWholeAsItsCutPolygon)
{
  // the floor of the near-plane case, its sides split into 20 corners each
  std::vector<FLOAT3D> av;
  for (INDEX i = 0; i < 20; i++) {
    av.push_back(FLOAT3D(-10, -10, -25 - 175.0f * i / 19));
  }
  for (INDEX i = 0; i < 20; i++) {
    av.push_back(FLOAT3D(10, -10, -200 + 175.0f * i / 19));
  }
  ASSERT_EQ(av.size(), 40u);
  PolygonObject po(av, SRF_DOUBLESIDED);
  Draw(po.po_mo, FLOAT3D(0, 0, 0));
  const Darkness d = Dark();
  EXPECT_EQ(d.iMaxJ, 38);
  EXPECT_NEAR(d.iMinI, 32 - 6.4f, 1.0f);
  EXPECT_NEAR(d.iMaxI + 1, 32 + 6.4f, 1.0f);
  EXPECT_NEAR(d.iMinJ, 32 + 0.1f * 32 / 2.0f, 1.0f);
}

TEST_F(ModelMask, APolygonWhoseCornersZigzagAcrossTheNearPlaneIsCutWithinItsBuffers)
{
  // a comb on the floor 0.1 below the eye: 240 corners alternating between 0.25 ahead (nearer
  // than the near plane) and 1 ahead, so the near cut gives about half as many corners again
  std::vector<FLOAT3D> av;
  for (INDEX i = 0; i < 240; i++) {
    av.push_back(FLOAT3D(-60 + 0.5f * i, -10, (i & 1) ? -25 : -100));
  }
  av.push_back(FLOAT3D(60, -10, -200));
  av.push_back(FLOAT3D(-60, -10, -200));
  PolygonObject po(av, SRF_DOUBLESIDED);
  Draw(po.po_mo, FLOAT3D(0, 0, 0));
  const Darkness d = Dark();
  EXPECT_GT(d.ct, 0);
  EXPECT_LE(d.iMaxJ, 38) << "nothing nearer than the cut at row 38.4";
}

TEST_F(ModelMask, TranslucentSurfacesLeaveTransparentTexelsLitInTextureMode0x80)
{
  // a 2 x 2 skin whose left column is clear and right column solid, over a face mapped once
  UBYTE *pub = (UBYTE *)AllocMemory(2 * 2 * 4);
  const UBYTE aub[16] = {9, 9, 9, 0, 9, 9, 9, 255, 9, 9, 9, 0, 9, 9, 9, 255};
  memcpy(pub, aub, sizeof(aub));
  CImageInfo ii;
  ii.Attach(pub, 2, 2, 32);
  {
    CTextureData td;
    td.Create_t(&ii, 1024, 1, TRUE);
    restest::WriteInstallFile("Models/Clear.tex", "");
    td.Save_t(CTFileName(CTString("Models/Clear.tex")));
  }
  const struct { SurfaceTranslucencyType stt; ULONG ulRenderType; BOOL bLeftDark; } aRows[] = {
    {STT_TRANSLUCENT, 0x480, FALSE}, {STT_OPAQUE, 0x480, TRUE}, {STT_TRANSLUCENT, 0x440, TRUE},
  };
  for (const auto &r : aRows) {
    PolygonObject po(Wall(0, -100, 100, -100, 100));
    ModelTextureVertex *pmtv = &po.po_md.md_MipInfos[0].mmpi_TextureVertices[0];
    // corners (-1,-1), (1,-1), (1,1), (-1,1) take u 0, 1024, 1024, 0
    const INDEX aiU[4] = {0, 1024, 1024, 0}, aiV[4] = {1024, 1024, 0, 0};
    for (INDEX i = 0; i < 4; i++) {
      pmtv[i].mtv_iU = aiU[i];
      pmtv[i].mtv_iV = aiV[i];
    }
    po.po_md.md_MipInfos[0].mmpi_MappingSurfaces[0].ms_sttTranslucencyType = r.stt;
    po.po_mo.mo_toTexture.SetData_t(CTFileName(CTString("Models/Clear.tex")));
    Draw(po.po_mo, FLOAT3D(0, 0, -4), r.ulRenderType);
    // the wall spans columns 24..39, two texels across rounded to the nearest: columns 28..35
    // read the solid one, the outer quarters the clear one
    EXPECT_EQ(At(25, 32) != LIT, !!r.bLeftDark) << r.stt << " " << r.ulRenderType;
    EXPECT_EQ(At(38, 32) != LIT, !!r.bLeftDark) << r.stt << " " << r.ulRenderType;
    EXPECT_NE(At(32, 32), LIT) << r.stt << " " << r.ulRenderType;
    po.po_mo.mo_toTexture.SetData(NULL);
  }
}

// A model file may hold polygons of any corner count, and a texture file no frames (its animation
// naming one, which reading takes back to frame 0): a polygon of two corners has no side to face,
// and texture mode 0x80 without texels draws the model as without a texture.
TEST_F(ModelMask, PolygonsOfFewerThanThreeCornersAndFramelessTexturesDrawNothing)
{
  {
    PolygonObject po({FLOAT3D(-100, -100, 0), FLOAT3D(100, 100, 0)}, SRF_DOUBLESIDED);
    Draw(po.po_mo, FLOAT3D(0, 0, -4));
    EXPECT_EQ(Dark().ct, 0);
  }
  UBYTE *pub = (UBYTE *)AllocMemory(2 * 2 * 4);
  memset(pub, 0, 2 * 2 * 4);
  CImageInfo ii;
  ii.Attach(pub, 2, 2, 32);
  {
    CTextureData td;
    td.Create_t(&ii, 1024, 1, TRUE);
    td.td_ctFrames = 0;
    td.SetFrame(0, 0, 1);   // its one animation shows frame 1
    restest::WriteInstallFile("Models/Frameless.tex", "");
    td.Save_t(CTFileName(CTString("Models/Frameless.tex")));
  }
  // a translucent surface is the one that reads texels
  PolygonObject po(Wall(0, -100, 100, -100, 100));
  po.po_md.md_MipInfos[0].mmpi_MappingSurfaces[0].ms_sttTranslucencyType = STT_TRANSLUCENT;
  Draw(po.po_mo, FLOAT3D(0, 0, -4), 0x480);
  const INDEX ctFlat = Dark().ct;
  ASSERT_GT(ctFlat, 0);
  po.po_mo.mo_toTexture.SetData_t(CTFileName(CTString("Models/Frameless.tex")));
  ASSERT_EQ(((CTextureData *)po.po_mo.mo_toTexture.GetData())->td_pulFrames, nullptr);
  ASSERT_EQ(po.po_mo.mo_toTexture.GetFrame(), 0);
  Draw(po.po_mo, FLOAT3D(0, 0, -4), 0x480);
  EXPECT_EQ(Dark().ct, ctFlat);
  po.po_mo.mo_toTexture.SetData(NULL);
}

TEST_F(ModelMask, AModelWithAnEffectTextureWarnsEveryTimeAndDrawsNothing)
{
  CTextureData tdEffect;
  tdEffect.CreateEffectTexture(16, 16, 16, NULL, 4);
  PolygonObject po(Wall(0, -100, 100, -100, 100));
  po.po_mo.mo_toTexture.SetData(&tdEffect);
  const std::string strWarning = "WARNING: model '" + std::string(po.po_md.GetName().str_String) +
                                 "' cast cluster shadows but has an effect texture.\n";
  for (INDEX i = 0; i < 2; i++) {
    con_strCapture = "";
    Draw(po.po_mo, FLOAT3D(0, 0, -4));
    EXPECT_EQ(Dark().ct, 0);
    EXPECT_NE(std::string(con_strCapture.str_String).find(strWarning), std::string::npos) << con_strCapture.str_String;
  }
  po.po_mo.mo_toTexture.SetData(NULL);
}
