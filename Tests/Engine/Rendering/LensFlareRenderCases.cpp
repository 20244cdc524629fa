// Lens flares of a view: a light of the test library with a flare type, seen through a
// 90-degree view of a 640 x 480 port on the recording fake, whose depth buffer answers the
// depth reads; the real-time tick is set by the test. Part of the renderer test program.

#include "../Entities/EntityTestSupport.h"
#include "../Graphics/DrawPortTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Light/LightSource.h>
#include <Engine/Rendering/LensFlareType.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/World/World.h>

#include <cmath>
#include <vector>

namespace {

using dptest::Colors;
using enttest::Property;
using gltest::_fgl;

// One piece of a flare, by the fields that matter to a test.
struct Piece {
  FLOAT fPosition = 0.0f;
  FLOAT fSize = 0.1f;
  ULONG ulFlags = 0;
  FLOAT fRotation = 0.0f;
};

class LensFlareTest : public dptest::DrawPortTest {
protected:
  CWorld m_wo;
  CViewPort *m_pvp = NULL;
  CAnyProjection3D m_apr;
  CEntity *m_penLight = NULL;
  CLightSource *m_pls = NULL;
  CLensFlareType m_lft;
  CTFileName m_fnmFlare;
  CWorldRenderPrefs m_wrpSaved = _wrpWorldRenderPrefs;
  INDEX m_iQualitySaved = gfx_iLensFlareQuality;
  // the fog and haze tables, which a test replaces by its own
  UBYTE *m_pubHazeSaved = _haze_pubTable, *m_pubFogSaved = _fog_pubTable;
  INDEX m_pixHazeSaved = _haze_pixSize, m_pixFogLSaved = _fog_pixSizeL, m_pixFogHSaved = _fog_pixSizeH;

  void SetUp() override
  {
    DrawPortTest::SetUp();
    enttest::StartEntityParts();
    m_pvp = new CViewPort(640, 480, NULL);
    ASSERT_TRUE(Port().Lock());
    // nothing covers any point until a test says so
    _fgl.pixFrameWidth = 640;
    _fgl.pixFrameHeight = 480;
    _fgl.afFrameDepth.assign(640 * 480, 1.0f);
    gap_iOptimizeDepthReads = 0;
    m_apr = gltest::Perspective90();
    m_apr->Prepare();

    // a white light with a hot spot of 5 and a fall-off of 10
    m_penLight = enttest::Create(m_wo, "Light");
    m_penLight->Initialize(EVoid());
    m_pls = m_penLight->GetLightSource();
    m_pls->ls_plftLensFlare = &m_lft;
    m_fnmFlare = dptest::WriteTexture("Flare.tex", 4, 4, [](INDEX, INDEX) { return 0xFFFFFFFF; });
    SetPieces({Piece()});
    LightAt(FLOAT3D(0, 0, -10));

    CRenderer &re = Renderer();
    re.re_pdpDrawPort = &Port();
    re.re_alfiLensFlares.PopAll();
    re.re_bCurrentSectorHasFog = re.re_bCurrentSectorHasHaze = FALSE;
    _pTimer->SetRealTimeTick(10.0f);
  }
  void TearDown() override
  {
    for (CRenderer &re : _areRenderers) {
      re.re_alfiLensFlares.PopAll();
      re.re_pdpDrawPort = NULL;
      re.re_bCurrentSectorHasFog = re.re_bCurrentSectorHasHaze = FALSE;
    }
    Port().Unlock();
    m_wo.Clear();
    delete m_pvp;
    _wrpWorldRenderPrefs = m_wrpSaved;
    gfx_iLensFlareQuality = m_iQualitySaved;
    gap_iOptimizeDepthReads = 1;
    _haze_pubTable = m_pubHazeSaved;
    _haze_pixSize = m_pixHazeSaved;
    _fog_pubTable = m_pubFogSaved;
    _fog_pixSizeL = m_pixFogLSaved;
    _fog_pixSizeH = m_pixFogHSaved;
    DrawPortTest::TearDown();
  }

  CDrawPort &Port(void) { return m_pvp->vp_Raster.ra_dpMain; }
  CRenderer &Renderer(void) { return _areRenderers[0]; }
  CLensFlareInfo &Record(INDEX i = 0) { return Renderer().re_alfiLensFlares[i]; }
  INDEX Records(void) { return Renderer().re_alfiLensFlares.Count(); }

  // Pieces of full intensity in the light's own colour, reaching as far as the light can be.
  void SetPieces(const std::vector<Piece> &apc)
  {
    m_lft.lft_alfeElements.Clear();
    m_lft.lft_alfeElements.New((INDEX)apc.size());
    for (INDEX i = 0; i < (INDEX)apc.size(); i++) {
      CLensFlareElement &lfe = m_lft.lft_alfeElements[i];
      lfe.lfe_toTexture.SetData_t(m_fnmFlare);
      lfe.lfe_fAxisPosition = apc[i].fPosition;
      lfe.lfe_fSizeI = lfe.lfe_fSizeJ = apc[i].fSize;
      lfe.lfe_fIntensity = 1.0f;
      lfe.lfe_fDesaturation = 0.0f;
      lfe.lfe_fFallOffFactor = 1e38f;
      lfe.lfe_fRotationFactor = apc[i].fRotation;
      lfe.lfe_ulFlags = apc[i].ulFlags;
    }
  }
  void SetGlare(FLOAT fIntensity, FLOAT fDesaturation = 0.0f)
  {
    m_lft.lft_fGlareCompression = 20.0f;
    m_lft.lft_fGlareIntensity = fIntensity;
    m_lft.lft_fGlareFallOffFactor = 10.0f;
    m_lft.lft_fGlareDesaturation = fDesaturation;
  }
  void LightAt(const FLOAT3D &v) { m_penLight->en_plPlacement = CPlacement3D(v, ANGLE3D(0, 0, 0)); }

  // A frame at a real time: the light added as the models of the view are, then the flares
  // drawn, with the device's log of just that.
  void Add(FLOAT tm, INDEX iMirrorLevel = 0, CLightSource *pls = NULL)
  {
    _pTimer->SetRealTimeTick(tm);
    Renderer().AddLensFlare(m_penLight, pls != NULL ? pls : m_pls, &*m_apr, iMirrorLevel);
  }
  void Draw(void)
  {
    _fgl.calls.clear();
    Port().dp_ulBlendRed = Port().dp_ulBlendGreen = Port().dp_ulBlendBlue = Port().dp_ulBlendAlpha = 0;
    Renderer().RenderLensFlares();
  }
  void Frame(FLOAT tm)
  {
    Add(tm);
    Draw();
  }
  // A record already faded in and updated now: it draws whether or not the light shows.
  void FadedIn(FLOAT tm)
  {
    Add(tm);
    Record().lfi_fFadeFactor = 1.0f;
    Record().lfi_tmLastFrame = tm;
    Draw();
  }
  int Draws(void) const { return _fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"); }
  int DepthReads(void) const { return _fgl.Count("glReadPixels"); }
  // The centre of the flare drawn last.
  FLOAT2D LastCentre(void) const
  {
    FLOAT2D v(0, 0);
    for (INDEX i = 0; i < 4; i++) {
      v += FLOAT2D(_avtxCommon[i].x, _avtxCommon[i].y) / 4.0f;
    }
    return v;
  }
};

// A record per light and port, made only while flares are on, with an identifier that is
// never given twice; a deleted light's record goes at the next draw.
TEST_F(LensFlareTest, RecordsAreMadeWhileFlaresAreOnAndKeepTheirLightsViewOfThePoint)
{
  _wrpWorldRenderPrefs.wrp_lftLensFlares = 0;
  Add(10.0f);
  EXPECT_EQ(Records(), 0);

  _wrpWorldRenderPrefs.wrp_lftLensFlares = 3;
  const INDEX iFirstID = _iNextLensFlareID;
  EXPECT_GE(iFirstID, 1);
  Add(10.0f);
  Add(10.0f);
  ASSERT_EQ(Records(), 1);
  const CLensFlareInfo &lfi = Record();
  EXPECT_EQ(lfi.lfi_iID, iFirstID);
  EXPECT_EQ(lfi.lfi_ulDrawPortID, Port().GetID());
  EXPECT_EQ(lfi.lfi_plsLightSource, m_pls);
  EXPECT_EQ(lfi.lfi_ulFlags, LFF_ACTIVE);
  EXPECT_FLOAT_EQ(lfi.lfi_fI, 320.0f);
  EXPECT_FLOAT_EQ(lfi.lfi_fJ, 240.0f);
  EXPECT_FLOAT_EQ(lfi.lfi_fDistance, 10.0f);
  // (1 - a / z) x b + c with a = -near = -0.5, b = 1, c = 0 at z = -10
  EXPECT_FLOAT_EQ(lfi.lfi_fOoK, 0.95f);
  EXPECT_FLOAT_EQ(lfi.lfi_tmLastFrame, 9.95f);
  EXPECT_EQ(lfi.lfi_fFadeFactor, 0.0f);

  // nearer than the near plane there is no flare
  LightAt(FLOAT3D(0, 0, -0.4f));
  Add(10.0f);
  EXPECT_EQ(Records(), 1);
  LightAt(FLOAT3D(0, 0, -10));

  DeleteLensFlare(m_pls);
  EXPECT_EQ(Record().lfi_plsLightSource, nullptr);
  Draw();
  EXPECT_EQ(Records(), 0);
  EXPECT_EQ(Draws(), 0);
  Add(10.0f);
  ASSERT_EQ(Records(), 1);
  EXPECT_EQ(Record().lfi_iID, iFirstID + 1);

  // a record not added in a frame of its own port goes
  Draw();
  EXPECT_EQ(Records(), 1);
  Draw();
  EXPECT_EQ(Records(), 0);
}

// Quality 0 draws nothing and leaves the records as they are; the setting is kept in 0..3.
TEST_F(LensFlareTest, QualityZeroDrawsNothingAndAgesNoRecord)
{
  gfx_iLensFlareQuality = 0;
  Frame(10.0f);
  EXPECT_EQ(Draws(), 0);
  EXPECT_EQ(DepthReads(), 0);
  ASSERT_EQ(Records(), 1);
  EXPECT_EQ(Record().lfi_ulFlags, LFF_ACTIVE);
  EXPECT_FLOAT_EQ(Record().lfi_tmLastFrame, 9.95f);
  EXPECT_EQ(Record().lfi_fFadeFactor, 0.0f);

  for (INDEX iSet : {9, -2}) {
    gfx_iLensFlareQuality = iSet;
    Frame(10.0f);
    EXPECT_EQ(gfx_iLensFlareQuality, iSet > 0 ? 3 : 0) << iSet;
  }
}

// A flare fades in over 0.2 s of real time while its point shows, and out over 0.1 s while
// it is covered; a flare below 0.01 is not drawn.
TEST_F(LensFlareTest, FlaresFadeInOverAFifthOfASecondAndOutOverATenth)
{
  struct Row {
    FLOAT tm;
    BOOL bCovered;
    FLOAT fFade;
    int ctDraws;
  } aRows[] = {
    {10.0f, FALSE, 0.25f, 1},  // a new record counts 0.05 s
    {10.1f, FALSE, 0.75f, 1},
    {10.15f, FALSE, 1.0f, 1},
    {10.3f, FALSE, 1.0f, 1},
    {10.35f, TRUE, 0.5f, 1},
    {10.4f, TRUE, 0.0f, 0},
    {10.5f, FALSE, 0.5f, 1},
  };
  for (const Row &row : aRows) {
    // the point at the centre reads depth 0.0 when covered
    _fgl.afFrameDepth[239 * 640 + 320] = row.bCovered ? 0.0f : 1.0f;
    Frame(row.tm);
    ASSERT_EQ(Records(), 1) << row.tm;
    EXPECT_NEAR(Record().lfi_fFadeFactor, row.fFade, 1e-3) << row.tm;
    EXPECT_EQ(Draws(), row.ctDraws) << row.tm;
    EXPECT_EQ((Record().lfi_ulFlags & LFF_VISIBLE) != 0, !row.bCovered) << row.tm;
    EXPECT_EQ(Record().lfi_ulFlags & LFF_ACTIVE, 0u) << "drawn records wait to be added again";
  }
}

// Pieces lie on the line from the light through the screen centre, at their positions along
// it, turned by their rotation factor times the light's offset from the centre in widths.
TEST_F(LensFlareTest, PiecesLieOnTheLineThroughTheCentreAndTurnWithTheLight)
{
  struct Row {
    FLOAT fLightX;
    Piece pc;
    FLOAT fI;
    BOOL bTurned;
  } aRows[] = {
    {5.0f, {0.0f, 0.1f, 0, 0.0f}, 480.0f, FALSE},   // x 5 at distance 10: 160 pixels right
    {5.0f, {1.0f, 0.1f, 0, 0.0f}, 320.0f, FALSE},
    {5.0f, {2.0f, 0.1f, 0, 0.0f}, 160.0f, FALSE},
    {5.0f, {-0.5f, 0.1f, 0, 0.0f}, 560.0f, FALSE},
    {5.0f, {0.0f, 0.1f, 0, 180.0f}, 480.0f, TRUE},  // 180 x 160 / 640 = 45 degrees
    {0.0f, {0.0f, 0.1f, 0, 180.0f}, 320.0f, FALSE},
  };
  for (const Row &row : aRows) {
    SetPieces({row.pc});
    LightAt(FLOAT3D(row.fLightX, 0, -10));
    Frame(10.0f);
    ASSERT_EQ(Draws(), 1) << row.fI;
    const FLOAT2D vCentre = LastCentre();
    EXPECT_NEAR(vCentre(1), row.fI, 1e-3) << row.fI;
    EXPECT_NEAR(vCentre(2), 240.0f, 1e-3) << row.fI;
    // a square 64 pixels wide: turned by 45 degrees its first corner lies level with the
    // centre, else 32 below it
    EXPECT_NEAR(_avtxCommon[0].y - vCentre(2), row.bTurned ? 0.0f : 32.0f, 1e-3) << row.fI;
    Renderer().re_alfiLensFlares.PopAll();
  }
}

// The glare is full at the centre: intensity x 255. Half a width from the centre the flare
// is off screen for the pieces that fade towards the edges.
TEST_F(LensFlareTest, TheGlareIsFullAtTheCentreAndEdgePiecesFadeOutHalfAWidthAway)
{
  const ULONG ulBoth = LFEF_EDGE_FADES | LFEF_SIZE_FADES;
  SetPieces({Piece(), {0.5f, 0.1f, ulBoth, 0.0f}});
  SetGlare(0.5f);
  FadedIn(10.0f);
  EXPECT_EQ(Draws(), 2);
  // (e^1 - 1) x 0.5 / 1.718... x 255, whole
  EXPECT_EQ(Port().dp_ulBlendAlpha, 127u);
  EXPECT_EQ(Port().dp_ulBlendRed, 127u * 255);

  // x 10 at distance 10 is 320 pixels right of the centre: the port's edge, never visible
  Renderer().re_alfiLensFlares.PopAll();
  LightAt(FLOAT3D(10, 0, -10));
  FadedIn(10.0f);
  EXPECT_EQ(Record().lfi_ulFlags & LFF_VISIBLE, 0u);
  EXPECT_EQ(Draws(), 1) << "the piece that fades at the edges is gone";
  // the glare of a light at the edge: (e^(1 / 21) - 1) x 0.5 / 1.718... x 255 = 3.6
  EXPECT_EQ(Port().dp_ulBlendAlpha, 3u);
}

// Quality and flare type choose what is drawn: all pieces from quality 2 and type 2, only the
// first below, the glare at quality 3 and type 3 only.
TEST_F(LensFlareTest, QualityAndFlareTypeChooseThePiecesAndTheGlare)
{
  SetPieces({Piece(), {1.0f, 0.1f, 0, 0.0f}, {2.0f, 0.1f, 0, 0.0f}});
  SetGlare(0.5f);
  struct Row {
    INDEX iType, iQuality;
    int ctDraws;
    ULONG ulGlare;
  } aRows[] = {
    {3, 3, 3, 127}, {3, 2, 3, 0}, {2, 3, 3, 0}, {1, 3, 1, 0}, {3, 1, 1, 0},
  };
  for (const Row &row : aRows) {
    _wrpWorldRenderPrefs.wrp_lftLensFlares = row.iType;
    gfx_iLensFlareQuality = row.iQuality;
    Renderer().re_alfiLensFlares.PopAll();
    FadedIn(10.0f);
    EXPECT_EQ(Draws(), row.ctDraws) << row.iType << " " << row.iQuality;
    EXPECT_EQ(Port().dp_ulBlendAlpha, row.ulGlare) << row.iType << " " << row.iQuality;
  }
}

// The glare takes the light's colour, desaturated and brought up to full brightness; a black
// light has no colour to bring up and adds no glare.
TEST_F(LensFlareTest, TheGlareTakesTheLightsColourAtFullBrightness)
{
  struct Row {
    COLOR colLight;
    FLOAT fDesaturation;
    ULONG ulR, ulG, ulB, ulA;
  } aRows[] = {
    {0xFF800000, 0.0f, 127 * 255, 127 * 128, 0, 127},
    {0x40200000, 0.0f, 127 * 255, 127 * 128, 0, 127},  // channels scaled so the largest is 255
    {0xFF800000, 1.0f, 127 * 255, 127 * 255, 127 * 255, 127},  // grey
    {0x00000000, 0.0f, 0, 0, 0, 0},
  };
  for (const Row &row : aRows) {
    m_pls->ls_colColor = row.colLight;
    SetGlare(0.5f, row.fDesaturation);
    Renderer().re_alfiLensFlares.PopAll();
    FadedIn(10.0f);
    EXPECT_EQ(Port().dp_ulBlendRed, row.ulR) << std::hex << row.colLight;
    EXPECT_EQ(Port().dp_ulBlendGreen, row.ulG) << std::hex << row.colLight;
    EXPECT_EQ(Port().dp_ulBlendBlue, row.ulB) << std::hex << row.colLight;
    EXPECT_EQ(Port().dp_ulBlendAlpha, row.ulA) << std::hex << row.colLight;
  }
}

// A record made by the mirror renderer is tested in whatever port is drawn; one of another
// port stays until that port has not updated it for 5 s.
TEST_F(LensFlareTest, MirrorRecordsAreTestedInAnyPortAndOtherPortsRecordsAgeOut)
{
  CDrawPort dpOther(&Port(), 0.0, 0.0, 0.5, 0.5);
  CLightSource lsMirrored;
  lsMirrored.ls_plftLensFlare = &m_lft;
  Renderer().re_pdpDrawPort = &dpOther;
  Add(10.0f, 0);
  Add(10.0f, 1, &lsMirrored);
  ASSERT_EQ(Records(), 2);
  Renderer().re_pdpDrawPort = &Port();

  struct Row {
    FLOAT tm;
    INDEX ctRecords;
  } aRows[] = {{14.9f, 2}, {15.0f, 0}};
  for (const Row &row : aRows) {
    _pTimer->SetRealTimeTick(row.tm);
    Draw();
    EXPECT_EQ(DepthReads(), 1) << "only the mirror's record is tested here";
    EXPECT_EQ(Records(), row.ctRecords) << row.tm;
    EXPECT_EQ(Draws(), 0) << "records of another port are not drawn here";
  }
}

// Fog and haze of the light's sector dim its pieces by the light their tables leave it; a
// light beyond the tables reads their last entries however far it is.
TEST_F(LensFlareTest, FogAndHazeDimTheFlareAndFarLightsReadTheLastEntries)
{
  // four entries, the last half opaque; the haze begins at the viewer and covers 100 units,
  // the fog too, one row high
  static UBYTE aubTable[4] = {0, 0, 0, 128};
  _haze_pubTable = aubTable;
  _haze_pixSize = 4;
  _haze_ulAlpha = 255;
  _haze_fAdd = 0.0f;
  _haze_fMul = 0.01f;
  _fog_pubTable = aubTable;
  _fog_pixSizeL = 4;
  _fog_pixSizeH = 1;
  _fog_ulAlpha = 255;
  _fog_fMulZ = 0.01f;
  _fog_vHDirView = FLOAT3D(0, 0, 0);
  _fog_fAddH = 0.0f;
  _fog_fMulH = 1.0f;
  SetPieces({{0.0f, 0.1f, LFEF_INTENSITY_FADES, 0.0f}});

  struct Row {
    BOOL bFog, bHaze;
    FLOAT fDistance;
    INDEX iRed;
  } aRows[] = {
    {FALSE, FALSE, 1e37f, 255},
    {FALSE, TRUE, 10.0f, 255},   // inside the first entry
    {FALSE, TRUE, 1e37f, 128},   // 1 - 127 / 255 of the light
    {TRUE, FALSE, 10.0f, 255},
    {TRUE, FALSE, 1e37f, 128},
    {TRUE, TRUE, 1e37f, 64},
  };
  for (const Row &row : aRows) {
    Renderer().re_bCurrentSectorHasFog = row.bFog;
    Renderer().re_bCurrentSectorHasHaze = row.bHaze;
    LightAt(FLOAT3D(0, 0, -row.fDistance));
    Renderer().re_alfiLensFlares.PopAll();
    FadedIn(10.0f);
    ASSERT_EQ(Draws(), 1) << row.bFog << row.bHaze << row.fDistance;
    EXPECT_NEAR((INDEX)(Colors()[0] >> 24), row.iRed, 1) << row.bFog << row.bHaze << row.fDistance;
  }
}

}  // namespace
