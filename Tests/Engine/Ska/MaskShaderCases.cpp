// The built-in mask shader on surfaces handed to it through the shader interface: its
// description, the alpha test, and the cuts at the near, far, left and right boundaries. Each
// picture is compared with the triangles the cut should leave, drawn into a mask of their own
// in the order the cut leaves their corners. Masks are 64 x 64, lit (255) where nothing darkens.

#include "../Base/ResourceTestSupport.h"
#include "../Graphics/GLTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Shader.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/TriangleMask.h>
#include <Engine/Math/Projection.h>
#include <Engine/Models/RenderModel_internal.h>
#include <Engine/Ska/MaskShader.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

const INDEX MASK = 64;

TEST(SkaMaskShader, DescribesOneTextureAndOneUVMap)
{
  ShaderDesc sd;
  InternalShaderDesc_Mask(sd);
  ASSERT_EQ(sd.sd_astrTextureNames.Count(), 1);
  EXPECT_STREQ(sd.sd_astrTextureNames[0].str_String, "Mask texture");
  ASSERT_EQ(sd.sd_astrTexCoordNames.Count(), 1);
  EXPECT_STREQ(sd.sd_astrTexCoordNames[0].str_String, "Mask uvmap");
  EXPECT_EQ(sd.sd_astrColorNames.Count() + sd.sd_astrFloatNames.Count() + sd.sd_astrFlagNames.Count(), 0);
  EXPECT_STREQ(sd.sd_strShaderInfo.str_String, "Mask shader for shadowmaps");
}

class SkaMask : public gltest::FakeGLTest {
protected:
  std::vector<UBYTE> m_aubMask, m_aubWanted;
  std::vector<GFXVertex4> m_avtx;
  std::vector<GFXTexCoord> m_atc;
  std::vector<INDEX> m_aiIndices;

  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
    m_aubMask.assign(MASK * MASK, 0xFF);
    m_aubWanted.assign(MASK * MASK, 0xFF);
    _pubMask = &m_aubMask[0];
    _slMaskWidth = MASK;
    _slMaskHeight = MASK;
    Parallel(-1.0f);
  }
  void TearDown() override
  {
    shaClean();
    _pTextureStock->FreeUnused();
    gltest::FakeGLTest::TearDown();
  }
  // Ten pixels a unit about the mask's centre, depth moving nothing; the viewer at the origin.
  static void Parallel(FLOAT fFar)
  {
    CParallelProjection3D pr;
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(MASK, MASK));
    pr.pr_fNearClipDistance = 0.5f;
    pr.pr_fFarClipDistance = fFar;
    pr.pap_fScaleX = pr.pap_fScaleY = 10.0f;
    pr.Prepare();
    SkaPass::_aprProjection = pr;
  }
  // 90 degrees over the mask: 32 pixels a unit at distance 1.
  static void Perspective(void)
  {
    CPerspectiveProjection3D pr = gltest::Perspective90();
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(MASK, MASK));
    pr.Prepare();
    SkaPass::_aprProjection = pr;
  }
  // A surface of the view-space corners given, one triangle each three, through the shader.
  void Draw(const std::vector<FLOAT3D> &av, const std::vector<GFXTexCoord> &atc = {}, CTextureObject *pto = NULL)
  {
    m_avtx.clear();
    m_aiIndices.clear();
    for (const FLOAT3D &v : av) {
      m_aiIndices.push_back((INDEX)m_avtx.size());
      m_avtx.push_back(GFXVertex4{v(1), v(2), v(3), 0, 0.0f});
    }
    m_atc = atc;
    GFXTexCoord *ptc = m_atc.empty() ? NULL : &m_atc[0];
    shaClean();
    _bSomeDarkExists = FALSE;
    shaSetVertexArray(&m_avtx[0], (INDEX)m_avtx.size());
    shaSetIndices(&m_aiIndices[0], (INDEX)m_aiIndices.size());
    shaSetUVMapsArray(&ptc, 1);
    shaSetTextureArray(&pto, 1);
    InternalShader_Mask();
    shaClean();
  }
  // Where the projection puts a view-space point, without a divisor or texture.
  static PolyVertex2D Screen(const FLOAT3D &v)
  {
    const CProjection3D &pr = *SkaPass::_aprProjection;
    PolyVertex2D pv = {0, 0, 1, 0, 0};
    if (SkaPass::_aprProjection.IsPerspective()) {
      const CPerspectiveProjection3D &ppr = SkaPass::_aprProjection.ap_Perspective;
      pv.pv2_fI = pr.pr_vScreenCenter(1) + v(1) * ppr.ppr_fRatioX / v(3);
      pv.pv2_fJ = pr.pr_vScreenCenter(2) - v(2) * ppr.ppr_fRatioY / v(3);
    } else {
      pv.pv2_fI = pr.pr_vScreenCenter(1) + v(1) * 10.0f;
      pv.pv2_fJ = pr.pr_vScreenCenter(2) - v(2) * 10.0f;
    }
    return pv;
  }
  // The wanted picture: a fan of the screen corners given, untextured.
  void Want(std::vector<PolyVertex2D> apv)
  {
    SetTriangleTexture(NULL, 0, 0);
    for (size_t i = 2; i < apv.size(); i++) {
      DrawTriangle_Mask(&m_aubWanted[0], MASK, MASK, &apv[0], &apv[i - 1], &apv[i], TRUE);
    }
  }
  INDEX Dark(void) const
  {
    INDEX ct = 0;
    for (UBYTE ub : m_aubMask) {
      ct += ub == 0;
    }
    return ct;
  }
};

// The corner a cut makes on a plane of constant depth: f0 and f1 tell how far inside the two
// ends are.
FLOAT3D OnDepth(const FLOAT3D &v0, const FLOAT3D &v1, FLOAT f0, FLOAT f1, FLOAT fZ)
{
  FLOAT3D v = v0 + (v1 - v0) * (f0 / (f0 - f1));
  v(3) = fZ;
  return v;
}

// The corner a cut makes on a column of the screen, interpolated there.
PolyVertex2D OnColumn(const PolyVertex2D &pv0, const PolyVertex2D &pv1, FLOAT fI)
{
  const FLOAT fT = (pv0.pv2_fI - fI) / ((pv0.pv2_fI - fI) - (pv1.pv2_fI - fI));
  return PolyVertex2D{fI, pv0.pv2_fJ + (pv1.pv2_fJ - pv0.pv2_fJ) * fT, 1, 0, 0};
}

// A 2 x 2 texture, wholly clear or wholly solid.
void WriteTexture(const char *strFile, UBYTE ubAlpha)
{
  UBYTE *pub = (UBYTE *)AllocMemory(2 * 2 * 4);
  for (INDEX i = 0; i < 4; i++) {
    const UBYTE aub[4] = {9, 9, 9, ubAlpha};
    memcpy(pub + i * 4, aub, 4);
  }
  CImageInfo ii;
  ii.Attach(pub, 2, 2, 32);
  CTextureData td;
  td.Create_t(&ii, 1024, 1, TRUE);
  restest::WriteInstallFile(strFile, "");
  td.Save_t(CTFileName(CTString(strFile)));
}

// A square of two triangles from -1 to 1, 4 ahead, mapped once.
const std::vector<FLOAT3D> SQUARE = {FLOAT3D(-1, -1, -4), FLOAT3D(1, -1, -4), FLOAT3D(1, 1, -4),
                                     FLOAT3D(-1, -1, -4), FLOAT3D(1, 1, -4), FLOAT3D(-1, 1, -4)};
const std::vector<GFXTexCoord> SQUARE_UV = {{0, 1}, {1, 1}, {1, 0}, {0, 1}, {1, 0}, {0, 0}};

TEST_F(SkaMask, TheTexturesAlphaDecidesOnlyWithAUVMapAndAnOrdinaryTexture)
{
  WriteTexture("Models/Clear.tex", 0);
  WriteTexture("Models/Solid.tex", 255);
  CTextureObject toClear, toSolid, toEffect;
  toClear.SetData_t(CTFileName(CTString("Models/Clear.tex")));
  toSolid.SetData_t(CTFileName(CTString("Models/Solid.tex")));
  CTextureData tdEffect;
  tdEffect.CreateEffectTexture(16, 16, 16, NULL, 4);
  toEffect.SetData(&tdEffect);
  const struct { const char *strCase; bool bUV; CTextureObject *pto; bool bDark; } aRows[] = {
    {"clear texture", true, &toClear, false},
    {"solid texture", true, &toSolid, true},
    {"clear texture without UV map", false, &toClear, true},
    {"effect texture", true, &toEffect, true},
    {"no texture", true, NULL, true},
  };
  for (const auto &r : aRows) {
    std::fill(m_aubMask.begin(), m_aubMask.end(), 0xFF);
    Draw(SQUARE, r.bUV ? SQUARE_UV : std::vector<GFXTexCoord>{}, r.pto);
    // the square covers columns and rows 22 to 41
    EXPECT_EQ(Dark(), r.bDark ? 400 : 0) << r.strCase;
    EXPECT_EQ(_bSomeDarkExists, r.bDark) << r.strCase;
  }
  // the alpha test needs the pixels kept
  EXPECT_TRUE(toClear.GetData()->td_ulFlags & TEX_STATIC);
  toEffect.SetData(NULL);
}

TEST_F(SkaMask, ATriangleThroughTheNearPlaneIsDrawnAsTheQuadrilateralCutAtIt)
{
  Perspective();
  // the apex 0.25 ahead, before the near plane at 0.5: cut where its edges reach z = -0.5
  const FLOAT3D v0(-1, -1, -2), v1(1, -1, -2), v2(0, 0.2f, -0.25f);
  Draw({v0, v1, v2});
  // inside by 1.5 at the base, outside by 0.25 at the apex
  Want({Screen(v0), Screen(v1), Screen(OnDepth(v1, v2, 1.5f, -0.25f, -0.5f)),
        Screen(OnDepth(v2, v0, -0.25f, 1.5f, -0.5f))});
  EXPECT_GT(Dark(), 100);
  EXPECT_EQ(m_aubMask, m_aubWanted);
}

TEST_F(SkaMask, TrianglesAreCutAtTheLeftEdgeAndVanishBeyondIt)
{
  // from column -10 to 22: cut at column 0
  const FLOAT3D v0(-4.2f, 0, -4), v1(-1, -1, -4), v2(-1, 1, -4);
  Draw({v0, v1, v2});
  const PolyVertex2D pv0 = Screen(v0), pv1 = Screen(v1), pv2 = Screen(v2);
  Want({OnColumn(pv0, pv1, 0.0f), pv1, pv2, OnColumn(pv2, pv0, 0.0f)});
  EXPECT_GT(Dark(), 100);
  EXPECT_EQ(m_aubMask, m_aubWanted);
  // wholly left of it
  std::fill(m_aubMask.begin(), m_aubMask.end(), 0xFF);
  Draw({FLOAT3D(-9, 0, -4), FLOAT3D(-4, -1, -4), FLOAT3D(-4, 1, -4)});
  EXPECT_EQ(Dark(), 0);
  EXPECT_FALSE(_bSomeDarkExists);
}

TEST_F(SkaMask, AFarPlaneCutsOnlyWhenItIsGiven)
{
  // from 50 to 150 ahead: a far plane at 100 cuts the far corner's edges half way
  const FLOAT3D v0(0, 0, -50), v1(2, 0, -150), v2(0, 2, -50);
  for (FLOAT fFar : {0.0f, -1.0f, 100.0f}) {
    SCOPED_TRACE(fFar);
    Parallel(fFar);
    std::fill(m_aubMask.begin(), m_aubMask.end(), 0xFF);
    std::fill(m_aubWanted.begin(), m_aubWanted.end(), 0xFF);
    Draw({v0, v1, v2});
    if (fFar > 0.0f) {
      Want({Screen(v0), Screen(OnDepth(v0, v1, 50, -50, -100)), Screen(OnDepth(v1, v2, -50, 50, -100)), Screen(v2)});
    } else {
      Want({Screen(v0), Screen(v1), Screen(v2)});
    }
    EXPECT_GT(Dark(), 100);
    EXPECT_EQ(m_aubMask, m_aubWanted);
  }
}

}  // namespace
