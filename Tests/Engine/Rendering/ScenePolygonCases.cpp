// The scene-polygon renderer and the draw order of a view, on the recording fake: polygons
// are made by hand, their vertices pushed into the scene array, textures written with the
// engine's own writer.

#include "../Graphics/DrawPortTestSupport.h"

#include <Engine/Brushes/Brush.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Light/ShadowMap.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Network/Network.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/WorldRenderPrefs.h>

#include <climits>
#include <deque>
#include <vector>

namespace {

using gltest::_fgl;

// A shadow map whose every texel is one colour.
class FlatMap : public CShadowMap {
public:
  COLOR m_colFlat;
  explicit FlatMap(COLOR col) : m_colFlat(col) { Initialize(0, 0, 0, 16, 16); }
  BOOL IsShadowFlat(COLOR &colFlat) override
  {
    colFlat = m_colFlat;
    return TRUE;
  }
};

class ScenePolygonTest : public dptest::DrawPortTest {
protected:
  CRaster m_ra{320, 240, 0};
  CAnyProjection3D m_apr;
  std::deque<ScenePolygon> m_aspo;
  std::deque<std::vector<INDEX>> m_aaiElements;
  CWorldRenderPrefs m_wrpSaved = _wrpWorldRenderPrefs;
  INDEX m_iLayersSaved = wld_bTextureLayers, m_iBiasSaved = wld_iDetailRemovingBias;
  INDEX m_iBurstSaved = ogl_iMaxBurstSize, m_iUnitsSaved = gap_iUseTextureUnits;

  void SetUp() override
  {
    dptest::DrawPortTest::SetUp();
    CPerspectiveProjection3D pr;
    pr.ppr_fFOVWidth = 90.0f;
    pr.pr_boxScreen = FLOATaabbox2D(FLOAT2D(0, 0), FLOAT2D(320, 240));
    pr.pr_fAspectRatio = 1.0f;
    pr.pr_fNearClipDistance = 0.05f;
    pr.pr_fFarClipDistance = -1.0f;
    m_apr = pr;
    m_apr->Prepare();
    _avtxScene.PopAll();
  }
  void TearDown() override
  {
    _avtxScene.PopAll();
    _wrpWorldRenderPrefs = m_wrpSaved;
    wld_bTextureLayers = m_iLayersSaved;
    wld_iDetailRemovingBias = m_iBiasSaved;
    ogl_iMaxBurstSize = m_iBurstSaved;
    gap_iUseTextureUnits = m_iUnitsSaved;
    wld_bRenderTextures = 1;
    gfx_bRenderWorld = 1;
    gfx_bRenderParticles = 1;
    shd_iForceFlats = 0;
    _bMultiPlayer = FALSE;
    dptest::DrawPortTest::TearDown();
  }
  // A flat polygon of ct vertices in a fan at depth z, linked in front of pspoNext.
  ScenePolygon *Polygon(ScenePolygon *pspoNext, INDEX ctVertices = 4, FLOAT fZ = -2.0f)
  {
    ScenePolygon &spo = m_aspo.emplace_back();
    memset((void *)&spo, 0, sizeof(spo));
    spo.spo_pspoNext = pspoNext;
    spo.spo_iFirstVertex = _avtxScene.Count();
    spo.spo_ctVertices = ctVertices;
    for (INDEX i = 0; i < ctVertices; i++) {
      GFXVertex3 &vtx = _avtxScene.Push();
      vtx.x = Cos(360.0f * i / ctVertices);
      vtx.y = Sin(360.0f * i / ctVertices);
      vtx.z = fZ;
    }
    std::vector<INDEX> &ai = m_aaiElements.emplace_back();
    for (INDEX i = 1; i + 1 < ctVertices; i++) {
      ai.insert(ai.end(), {0, i, i + 1});
    }
    spo.spo_piElements = ai.data();
    spo.spo_ctElements = (INDEX)ai.size();
    for (COLOR &col : spo.spo_acolColors) {
      col = 0xFFFFFFFF;
    }
    spo.spo_colFlat = 0x336699FF;
    return &spo;
  }
  CDrawPort *Port(void) { return &m_ra.ra_dpMain; }
  // A device of the given texture units, all of them usable.
  static void Units(INDEX ctUnits)
  {
    _pGfx->gl_ctTextureUnits = _pGfx->gl_ctRealTextureUnits = ctUnits;
    gap_iUseTextureUnits = 4;
    pglActiveTextureARB = (decltype(pglActiveTextureARB))gltest::FakeLookup("glActiveTextureARB");
    pglClientActiveTextureARB = (decltype(pglClientActiveTextureARB))gltest::FakeLookup("glClientActiveTextureARB");
  }
  CTextureObject *Texture(void)
  {
    if (m_to.GetData() == NULL) {
      m_to.SetData_t(dptest::WriteTexture("ScenePixel.tex", 1, 1, [](INDEX, INDEX) { return (ULONG)0xFF8040FF; }));
    }
    return &m_to;
  }
  CTextureObject m_to;
  // Vertex colours of the last draw, as 0xRRGGBBAA.
  static COLOR LastColor(void)
  {
    const auto apCalls = _fgl.Calls("glColorPointer");
    if (apCalls.empty()) {
      return 0;
    }
    const UBYTE *pub = (const UBYTE *)(uintptr_t)apCalls.back()->adArgs[3];
    return (COLOR(pub[0]) << 24) | (COLOR(pub[1]) << 16) | (COLOR(pub[2]) << 8) | pub[3];
  }
  static std::vector<int> DrawnCounts(void)
  {
    std::vector<int> act;
    for (const gltest::GLCall *pcall : _fgl.Calls("glDrawElements")) {
      act.push_back((int)pcall->adArgs[1]);
    }
    return act;
  }
  // Whether texturing was on at the last draw.
  static bool TexturedAtLastDraw(void)
  {
    bool bOn = false, bOnAtDraw = false;
    for (const gltest::GLCall &call : _fgl.calls) {
      if ((call.strName == "glEnable" || call.strName == "glDisable") && call.adArgs[0] == GL_TEXTURE_2D) {
        bOn = call.strName == "glEnable";
      } else if (call.strName == "glDrawElements") {
        bOnAtDraw = bOn;
      }
    }
    return bOnAtDraw;
  }
  static double LastArg(const std::string &strName, size_t iArg)
  {
    const auto apCalls = _fgl.Calls(strName);
    return apCalls.empty() ? -1.0 : apCalls.back()->adArgs[iArg];
  }
};

}  // namespace

// Out-of-range settings are brought back and written back: layer switches become digits 0/1
// (the hundreds always on in multiplayer), the detail bias stays within 9, bursts within 9999.
TEST_F(ScenePolygonTest, SettingsAreNormalisedAndWrittenBack)
{
  struct Case {
    INDEX iLayers;
    BOOL bMulti;
    INDEX iLayersAfter;
  } acases[] = {{5, FALSE, 1}, {250, FALSE, 110}, {1, TRUE, 101}, {-111, FALSE, 111}, {INT_MIN, FALSE, 111}};
  for (const Case &c : acases) {
    wld_bTextureLayers = c.iLayers;
    _bMultiPlayer = c.bMulti;
    wld_iDetailRemovingBias = 12;
    ogl_iMaxBurstSize = 20000;
    RenderScene(Port(), Polygon(NULL), m_apr, 0, FALSE);
    EXPECT_EQ(wld_bTextureLayers, c.iLayersAfter) << c.iLayers;
    EXPECT_EQ(wld_iDetailRemovingBias, 9);
    EXPECT_EQ(ogl_iMaxBurstSize, 9999);
  }
}

// Nothing to draw leaves unit 0 current at modulation 1; another API draws nothing at all.
TEST_F(ScenePolygonTest, AnEmptyListDrawsNothingAndLeavesUnitZero)
{
  ScenePolygon *pspoEmpty = Polygon(NULL);
  pspoEmpty->spo_ctElements = 0;
  for (ScenePolygon *pspo : {(ScenePolygon *)NULL, pspoEmpty}) {
    _fgl.calls.clear();
    RenderScene(Port(), pspo, m_apr, 0, FALSE);
    EXPECT_EQ(_fgl.Count("glDrawElements"), 0);
    EXPECT_EQ(LastArg("glTexEnvi", 2) == -1.0 || LastArg("glTexEnvi", 2) == GL_MODULATE, true);
  }
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  _fgl.calls.clear();
  RenderScene(Port(), Polygon(NULL), m_apr, 0, FALSE);
  RenderSceneBackground(Port(), 0xFF0000FF);
  EXPECT_TRUE(_fgl.calls.empty());
  _pGfx->gl_eCurrentAPI = GAT_OGL;
}

// A polygon without layer 0 is one flat colour: opaque alone, half-transparent and blended in
// the translucent pass, grey without textures.
TEST_F(ScenePolygonTest, FlatPolygonsTakeTheirAlphaFromThePass)
{
  struct Case {
    BOOL bTranslucent, bTextures;
    COLOR col;
  } acases[] = {
    {FALSE, TRUE, 0x336699FF}, {TRUE, TRUE, 0x3366997F}, {FALSE, FALSE, 0x7F7F7FFF}, {TRUE, FALSE, 0x3F3F3F7F},
  };
  for (const Case &c : acases) {
    wld_bRenderTextures = c.bTextures;
    _fgl.calls.clear();
    RenderScene(Port(), Polygon(NULL), m_apr, 0, c.bTranslucent);
    EXPECT_EQ(DrawnCounts(), std::vector<int>({6}));
    EXPECT_EQ(LastColor(), c.col) << c.bTranslucent << c.bTextures;
    EXPECT_EQ(_fgl.Count("glEnable", {GL_BLEND}) > 0, c.bTranslucent != FALSE);
    EXPECT_EQ(_fgl.Count("glDepthMask", {0}) > 0, c.bTranslucent != FALSE);
  }
}

// Bursts cut a group into runs that end with the polygon reaching the size: with 100 vertices
// and polygons of 60, two polygons a run. The graphics profile counts each run and its triangles.
TEST_F(ScenePolygonTest, BurstsBoundTheVerticesOfARun)
{
  ScenePolygon *pspo = NULL;
  for (INDEX i = 0; i < 5; i++) {
    pspo = Polygon(pspo, 60);
  }
  ogl_iMaxBurstSize = 100;
  _pfGfxProfile->Reset();
  RenderScene(Port(), pspo, m_apr, 0, FALSE);
  EXPECT_EQ(DrawnCounts(), std::vector<int>({2 * 58 * 3, 2 * 58 * 3, 58 * 3}));
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(GPC_SCENEGROUPS), 3);
  EXPECT_EQ(_pfGfxProfile->GetCounterCount(GPC_SCENETRIANGLES), 5 * 58);
  _fgl.calls.clear();
  ogl_iMaxBurstSize = 0;
  pspo = NULL;
  for (INDEX i = 0; i < 5; i++) {
    pspo = Polygon(pspo, 60);
  }
  RenderScene(Port(), pspo, m_apr, 0, FALSE);
  EXPECT_EQ(DrawnCounts(), std::vector<int>({5 * 58 * 3}));
}

// Flat shadow maps without a bright channel fold into layer 0's colour at twice their value
// and draw no pass of their own; a bright channel keeps the pass unless flats are forced.
TEST_F(ScenePolygonTest, DarkFlatShadowsFoldIntoTheFirstLayer)
{
  ReloadTextures();
  struct Case {
    COLOR colFlat;
    INDEX iForce;
    COLOR colLayer0, colShadow;
    size_t ctDraws;
  } acases[] = {
    {0x40506000, 0, 0x80A0C000, 0xFFFFFFFF, 1},
    {0x90506000, 0, 0xFFFFFFFF, 0x90506000, 2},
    {0x90506000, 1, 0xFFA0C000, 0xFFFFFFFF, 1},
  };
  for (const Case &c : acases) {
    shd_iForceFlats = c.iForce;
    FlatMap sm(c.colFlat);
    ScenePolygon *pspo = Polygon(NULL);
    pspo->spo_aptoTextures[0] = Texture();
    pspo->spo_psmShadowMap = &sm;
    pspo->spo_aubFlags[3] = STXF_BLEND_SHADE;
    _fgl.calls.clear();
    RenderScene(Port(), pspo, m_apr, 0, FALSE);
    EXPECT_EQ(pspo->spo_acolColors[0], c.colLayer0) << std::hex << c.colFlat << c.iForce;
    EXPECT_EQ(pspo->spo_acolColors[3], c.colShadow) << std::hex << c.colFlat << c.iForce;
    EXPECT_EQ(DrawnCounts().size(), c.ctDraws) << std::hex << c.colFlat << c.iForce;
  }
}

// With two units layer 0 and a shade shadow share one pass; an additive layer 0, or a shadow
// that does not shade, keeps two passes.
TEST_F(ScenePolygonTest, TwoUnitsMergeTheFirstLayerWithAShadeShadow)
{
  ReloadTextures();
  Units(2);
  struct Case {
    UBYTE ubLayer0, ubShadow;
    size_t ctDraws;
  } acases[] = {
    {STXF_BLEND_OPAQUE, STXF_BLEND_SHADE, 1},
    {STXF_BLEND_ADD, STXF_BLEND_SHADE, 2},
    {STXF_BLEND_OPAQUE, STXF_BLEND_ADD, 2},
  };
  for (const Case &c : acases) {
    FlatMap sm(0x90909000);
    ScenePolygon *pspo = Polygon(NULL);
    pspo->spo_aptoTextures[0] = Texture();
    pspo->spo_aubFlags[0] = c.ubLayer0;
    pspo->spo_psmShadowMap = &sm;
    pspo->spo_aubFlags[3] = c.ubShadow;
    _fgl.calls.clear();
    RenderScene(Port(), pspo, m_apr, 0, FALSE);
    EXPECT_EQ(DrawnCounts().size(), c.ctDraws) << int(c.ubLayer0) << int(c.ubShadow);
    // the call ends on unit 0, where it started when no batch took two units
    const double dLastUnit = LastArg("glActiveTextureARB", 0);
    EXPECT_TRUE(dLastUnit == double(GL_TEXTURE0_ARB) || (dLastUnit == -1.0 && c.ctDraws == 2)) << dLastUnit;
  }
}

// Only a multi-texture batch turns the other units on, and it turns them off itself: a scene of
// single-texture and flat batches never selects another unit.
TEST_F(ScenePolygonTest, SingleTextureBatchesLeaveTheOtherUnitsAlone)
{
  ReloadTextures();
  Units(4);
  ScenePolygon *pspoFlat = Polygon(NULL);
  ScenePolygon *pspoTextured = Polygon(pspoFlat);
  pspoTextured->spo_aptoTextures[0] = Texture();
  pspoTextured->spo_aubFlags[0] = STXF_BLEND_OPAQUE;
  _fgl.calls.clear();
  RenderScene(Port(), pspoTextured, m_apr, 0, FALSE);
  EXPECT_EQ(DrawnCounts().size(), 2u);
  EXPECT_EQ(_fgl.Count("glActiveTextureARB"), _fgl.Count("glActiveTextureARB", {GL_TEXTURE0_ARB}));
}

// Layer 0, a shade layer 1 and a shade shadow take one pass on three units and two on two.
TEST_F(ScenePolygonTest, ThreeUnitsDrawTwoLayersAndTheShadowInOnePass)
{
  ReloadTextures();
  for (INDEX ctUnits : {2, 3}) {
    Units(ctUnits);
    FlatMap sm(0x90909000);
    ScenePolygon *pspo = Polygon(NULL);
    pspo->spo_aptoTextures[0] = pspo->spo_aptoTextures[1] = Texture();
    pspo->spo_aubFlags[1] = STXF_BLEND_SHADE;
    pspo->spo_psmShadowMap = &sm;
    pspo->spo_aubFlags[3] = STXF_BLEND_SHADE;
    _fgl.calls.clear();
    RenderScene(Port(), pspo, m_apr, 0, FALSE);
    EXPECT_EQ(DrawnCounts().size(), ctUnits == 3 ? 1u : 2u) << ctUnits;
    EXPECT_EQ(_fgl.Count("glActiveTextureARB", {GL_TEXTURE2_ARB}) > 0, ctUnits == 3);
  }
}

// A device of five units, all of them asked for, is used as one of four: every layer and the
// shadow in one pass on units 0 to 3.
TEST_F(ScenePolygonTest, FiveUnitsAreUsedAsFour)
{
  ReloadTextures();
  Units(5);
  gap_iUseTextureUnits = 5;
  FlatMap sm(0x90909000);
  ScenePolygon *pspo = Polygon(NULL);
  pspo->spo_aptoTextures[0] = pspo->spo_aptoTextures[1] = pspo->spo_aptoTextures[2] = Texture();
  pspo->spo_aubFlags[1] = pspo->spo_aubFlags[2] = STXF_BLEND_SHADE;
  pspo->spo_psmShadowMap = &sm;
  pspo->spo_aubFlags[3] = STXF_BLEND_SHADE;
  _fgl.calls.clear();
  RenderScene(Port(), pspo, m_apr, 0, FALSE);
  EXPECT_EQ(DrawnCounts().size(), 1u);
  EXPECT_GT(_fgl.Count("glActiveTextureARB", {GL_TEXTURE3_ARB}), 0);
  EXPECT_EQ(_fgl.Count("glActiveTextureARB", {GL_TEXTURE4_ARB}), 0);
}

// Fog is drawn over polygons reaching into its height band, haze over those reaching beyond
// where it starts; both draw their textures.
TEST_F(ScenePolygonTest, FogAndHazeSkipPolygonsOutsideThem)
{
  CFogParameters fpSaved = _fog_fp;
  CHazeParameters hpSaved = _haze_hp;
  const FLOAT fStart = _fog_fStart, fEnd = _fog_fEnd, fMulH = _fog_fMulH, fAddH = _fog_fAddH, fHaze = _haze_fStart;
  const FLOAT3D vHDir = _fog_vHDirView;
  // fog v is the height y; haze u grows with the distance from 1 to 11
  _fog_fp.fp_fFar = 100.0f;
  _fog_vHDirView = FLOAT3D(0, 1, 0);
  _fog_fAddH = 0.0f;
  _fog_fMulH = 1.0f;
  _fog_fStart = 5.0f;
  _fog_fEnd = 6.0f;
  _haze_hp.hp_fNear = 1.0f;
  _haze_hp.hp_fFar = 11.0f;
  _haze_fStart = 0.5f;
  struct Case {
    ULONG ulFlag;
    FLOAT fZ;       // of the polygon, its y from -1 to 1 around 0 or 5.5
    FLOAT fY;
    size_t ctDraws;
  } acases[] = {
    {SPOF_RENDERFOG, -2.0f, 0.0f, 1}, {SPOF_RENDERFOG, -2.0f, 5.5f, 2},
    {SPOF_RENDERHAZE, -2.0f, 0.0f, 1}, {SPOF_RENDERHAZE, -8.0f, 0.0f, 2},
  };
  for (const Case &c : acases) {
    ScenePolygon *pspo = Polygon(NULL, 4, c.fZ);
    for (INDEX i = 0; i < 4; i++) {
      _avtxScene[pspo->spo_iFirstVertex + i].y += c.fY;
    }
    pspo->spo_ulFlags = c.ulFlag;
    _fgl.calls.clear();
    RenderScene(Port(), pspo, m_apr, 0, FALSE);
    EXPECT_EQ(DrawnCounts().size(), c.ctDraws) << c.ulFlag << " " << c.fZ << " " << c.fY;
    // over a flat polygon too, which is drawn untextured
    if (c.ctDraws == 2) {
      EXPECT_TRUE(TexturedAtLastDraw()) << c.ulFlag;
    }
  }
  _fog_fp = fpSaved;
  _haze_hp = hpSaved;
  _fog_fStart = fStart, _fog_fEnd = fEnd, _fog_fMulH = fMulH, _fog_fAddH = fAddH, _haze_fStart = fHaze;
  _fog_vHDirView = vHDir;
}

// A transparent layer fainter than alpha 3 is left out; at 3 it is drawn in its own bind.
TEST_F(ScenePolygonTest, FaintTransparentLayersAreLeftOut)
{
  for (COLOR colAlpha : {2UL, 3UL}) {
    ScenePolygon *pspo = Polygon(NULL);
    pspo->spo_aptoTextures[0] = Texture();
    pspo->spo_aubFlags[0] = STXF_BLEND_ALPHA;
    pspo->spo_acolColors[0] = 0xFFFFFF00 | colAlpha;
    _fgl.calls.clear();
    RenderScene(Port(), pspo, m_apr, 0, FALSE);
    EXPECT_EQ(DrawnCounts().size(), colAlpha == 3 ? 1u : 0u) << colAlpha;
    if (colAlpha == 3) {
      EXPECT_EQ(_fgl.Count("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}), 1);
      EXPECT_EQ(LastColor(), 0xFFFFFF03UL);
    }
  }
}

// The background fills the port with one opaque quad at the far depth.
TEST_F(ScenePolygonTest, TheBackgroundIsOneQuadAtTheFarDepth)
{
  const INDEX ctTris = _pGfx->gl_ctWorldTriangles;
  RenderSceneBackground(Port(), 0x10203000);
  EXPECT_EQ(_pGfx->gl_ctWorldTriangles, ctTris + 2);
  EXPECT_EQ(DrawnCounts(), std::vector<int>({6}));
  EXPECT_EQ(dptest::Positions(), std::vector<std::vector<double>>({{0, 0, 1}, {0, 240, 1}, {320, 240, 1}, {320, 0, 1}}));
  EXPECT_EQ(dptest::Colors(), std::vector<ULONG>(4, 0x102030FFUL));
}

// Translucent polygons come back nearest plane first; an empty list stays empty.
TEST_F(ScenePolygonTest, TranslucentPolygonsAreSortedNearestFirst)
{
  CRenderer &re = _areRenderers[1];
  EXPECT_EQ(re.SortTranslucentPolygons(NULL), nullptr);
  std::deque<CRenderPlane> arpl;
  std::deque<CBrushPlane> abpl;
  std::deque<CBrushPolygon> abpo;
  auto Plane = [&](ScenePolygon *pspo, FLOAT fViewerDistance) {
    CRenderPlane &rpl = arpl.emplace_back();
    rpl.rpl_plView = FLOATplane3D(FLOAT3D(0, 0, 1), -fViewerDistance);
    CBrushPlane &bpl = abpl.emplace_back();
    bpl.bpl_prplRender = &rpl;
    CBrushPolygon &bpo = abpo.emplace_back();
    bpo.bpo_pbplPlane = &bpl;
    pspo->spo_pbpoPolygon = &bpo;
    return pspo;
  };
  ScenePolygon *pspoOne = Plane(Polygon(NULL), 3.0f);
  ScenePolygon *pspoSorted = re.SortTranslucentPolygons(pspoOne);
  EXPECT_EQ(pspoSorted, pspoOne);
  EXPECT_EQ(pspoSorted->spo_pspoNext, nullptr);

  ScenePolygon *pspoNear = Plane(Polygon(NULL), 2.0f);
  ScenePolygon *pspoFar = Plane(Polygon(pspoNear), 5.0f);
  pspoSorted = re.SortTranslucentPolygons(pspoFar);
  EXPECT_EQ(pspoSorted, pspoNear);
  EXPECT_EQ(pspoSorted->spo_pspoNext, pspoFar);
  EXPECT_EQ(pspoFar->spo_pspoNext, nullptr);
  EXPECT_EQ(CRenderer::re_atcTranslucentPolygons.Count(), 0);
  for (CBrushPolygon &bpo : abpo) {
    bpo.bpo_pbplPlane = NULL;
  }
}

// The view draws the background, then the opaque brushes, then the translucent polygons
// (told apart by their sizes: a quad, a pentagon, a triangle); without polygons shown, or
// while a shadow mask is made, none of them.
TEST_F(ScenePolygonTest, AViewDrawsBackgroundOpaqueAndTranslucentInOrder)
{
  CRenderer &re = _areRenderers[1];
  struct Case {
    INDEX ftPolygons;
    BOOL bShadows;
    std::vector<int> actElements;   // of the draws in order
  } acases[] = {
    {FT_TEXTURE, FALSE, {6, 9, 3}},
    {FT_NONE, FALSE, {}},
    {FT_TEXTURE, TRUE, {}},
  };
  for (const Case &c : acases) {
    _wrpWorldRenderPrefs.wrp_ftPolygons = c.ftPolygons;
    re.re_bRenderingShadows = c.bShadows;
    re.re_bBackgroundEnabled = FALSE;
    re.re_pdpDrawPort = Port();
    re.re_prProjection = m_apr;
    re.re_spoBackground.scp_spoScenePolygon.spo_colFlat = 0x000000FF;
    re.re_pspoFirst = Polygon(NULL, 5);
    re.re_pspoFirstTranslucent = NULL;
    // one translucent polygon needs no plane to be sorted
    std::deque<CRenderPlane> arpl(1);
    std::deque<CBrushPlane> abpl(1);
    std::deque<CBrushPolygon> abpo(1);
    abpl[0].bpl_prplRender = &arpl[0];
    abpo[0].bpo_pbplPlane = &abpl[0];
    re.re_pspoFirstTranslucent = Polygon(NULL, 3);
    re.re_pspoFirstTranslucent->spo_pbpoPolygon = &abpo[0];
    _fgl.calls.clear();
    re.DrawToScreen();
    EXPECT_EQ(DrawnCounts(), c.actElements) << c.ftPolygons << c.bShadows;
    abpo[0].bpo_pbplPlane = NULL;
  }
  re.re_bRenderingShadows = FALSE;
  re.re_pdpDrawPort = NULL;
}
