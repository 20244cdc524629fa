// Drawing on draw ports on the recording fake: fills and their clipping, points, lines and
// borders with their patterns, depth clears, the screen tint, the grab, pictures and queues
// of textured quads. Part of the raster test program.

#include "DrawPortTestSupport.h"

#include <Engine/Graphics/Texture.h>

// This file's names, apart from those of the files compiled with it.
namespace drawportdrawingcases {

using dptest::Box;
using dptest::DrawingTest;
using dptest::Colors;
using dptest::Positions;
using dptest::TexCoords;
using gltest::_fgl;

namespace {

// The port's clip rectangle in the device's rows: what every scissor goes back to.
const std::vector<double> _adPortScissor = {100, 480 - 150, 200, 100};

// A fully opaque fill is a glClear limited by the scissor, with no quad drawn. The port starts at
// (100, 50) of a 480-row raster and GL counts rows from the bottom, so a fill at (i, j) of height
// h has its scissor at x = 100 + i, y = 480 - 50 - j - h.
TEST_F(DrawingTest, OpaqueFillsClearTheirClippedRectangleThroughTheScissor)
{
  struct Row {
    const char *strName;
    INDEX pixI, pixJ, pixWidth, pixHeight;
    std::vector<double> adScissor;   // empty: nothing drawn
  };
  // The rectangle is clipped at both ends, not moved: from -5 a width of 300 ends at column 295,
  // which is cut to 200, and a width of 10 leaves 5. A start equal to the port's width or height
  // is already outside. In "past the bottom right" 5 rows remain from row 95, so the scissor's y
  // is 480 - 50 - 95 - 5 = 330.
  const Row aRows[] = {
    {"inside", 10, 20, 30, 40, {110, 480 - 50 - 20 - 40, 30, 40}},
    {"left of the port", -5, 0, 10, 10, {100, 420, 5, 10}},
    {"shifted, then cut at the right", -5, 0, 300, 10, {100, 420, 200, 10}},
    {"past the bottom right", 190, 95, 50, 50, {290, 330, 10, 5}},
    {"at the port's width", 200, 0, 10, 10, {}},
    {"at the port's height", 0, 100, 10, 10, {}},
    {"wholly left", -10, 0, 10, 10, {}},
    {"empty", 5, 5, 0, 10, {}},
  };
  for (const Row &row : aRows) {
    SCOPED_TRACE(row.strName);
    // The fake keeps every call until it is cleared, so without this the counts below would add up
    // over the rows.
    _fgl.calls.clear();
    m_pdp->Fill(row.pixI, row.pixJ, row.pixWidth, row.pixHeight, 0xFF0000FF);
    if (row.adScissor.empty()) {
      EXPECT_TRUE(_fgl.calls.empty());
      continue;
    }
    const auto apScissor = _fgl.Calls("glScissor");
    // The first scissor narrows to the fill and the second restores the port's; leaving out the
    // second would clip whatever is drawn next to the filled rectangle.
    ASSERT_EQ(apScissor.size(), 2u);
    EXPECT_EQ(apScissor[0]->adArgs, row.adScissor);
    EXPECT_EQ(apScissor[1]->adArgs, _adPortScissor);
    EXPECT_EQ(_fgl.Count("glClearColor", {1, 0, 0, 1}), 1);
    EXPECT_EQ(_fgl.Count("glClear", {GL_COLOR_BUFFER_BIT}), 1);
    EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 0);
  }
}

// A fill that is translucent, or that has a colour for each corner, can't be a clear and becomes
// one blended quad. The positions are read from the common arrays, which still hold the quad after
// it is drawn.
TEST_F(DrawingTest, TranslucentAndCornerFillsBlendOneQuad)
{
  m_pdp->Fill(-5, 10, 20, 30, 0xFF000080);
  EXPECT_EQ(_fgl.Count("glClear"), 0);
  EXPECT_EQ(_fgl.Count("glBlendFunc", {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}), 1);
  EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 1);
  // Vertices are in the port's own pixels with rows counted downwards: columns -5..15 are cut to
  // 0..15, rows 10..40 stay whole.
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{{0, 10, 0}, {0, 40, 0}, {15, 40, 0}, {15, 10, 0}}));
  EXPECT_EQ(Colors(), (std::vector<ULONG>(4, 0xFF000080)));

  // the corners stay at the corners of the clipped rectangle: top-left, bottom-left,
  // bottom-right, top-right; every colour goes through the texture saturation
  _slTexSaturation = 0;
  // The colour arguments run top-left, top-right, bottom-left, bottom-right, so the vertices take
  // the first, third, fourth and second. These colours are all opaque, yet a quad is still drawn
  // because a clear has only one colour. Green, the second argument, ends up last: 255 × 152 >> 8
  // = 151 = 0x97.
  m_pdp->Fill(150, 0, 100, 10, 0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF);
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{{150, 0, 0}, {150, 10, 0}, {200, 10, 0}, {200, 0, 0}}));
  // grey = (g × 152 + r × 72 + b × 32) >> 8
  EXPECT_EQ(Colors(), (std::vector<ULONG>{0x474747FF, 0x1F1F1FFF, 0xFFFFFFFF, 0x979797FF}));
}

TEST_F(DrawingTest, TheWholePortFillAndTheDepthClears)
{
  m_pdp->Fill(0x336699FF);
  // The port's own scissor already bounds the clear, so filling the whole port has no need to
  // change it.
  EXPECT_EQ(_fgl.Count("glScissor"), 0);
  EXPECT_EQ(_fgl.Count("glClear", {GL_COLOR_BUFFER_BIT}), 1);
  const auto apClear = _fgl.Calls("glClearColor");
  ASSERT_EQ(apClear.size(), 1u);
  EXPECT_FLOAT_EQ(apClear[0]->adArgs[1], 0x66 / 255.0f);
  EXPECT_FLOAT_EQ(apClear[0]->adArgs[3], 1.0f);
  _fgl.calls.clear();
  // An alpha of 0x40 takes the blended path here too, with a quad over the full 200 x 100 port.
  m_pdp->Fill(0x33669940);
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{{0, 0, 0}, {0, 100, 0}, {200, 100, 0}, {200, 0, 0}}));

  _fgl.calls.clear();
  // Depth writing is switched off first because glClear leaves the depth buffer alone while the
  // depth mask is off. The fill has to switch it on itself, and it stays on afterwards.
  gfxDisableDepthWrite();
  m_pdp->FillZBuffer(0.25f);
  EXPECT_TRUE(GFX_bDepthWrite);
  EXPECT_EQ(_fgl.Count("glClearDepth", {0.25}), 1);
  EXPECT_EQ(_fgl.Count("glClearStencil", {0}), 1);
  EXPECT_EQ(_fgl.Count("glClear", {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}), 1);
  EXPECT_EQ(_fgl.Count("glScissor"), 0);
  _fgl.calls.clear();
  // Clipped like a colour fill: columns -5..5 become 0..5, giving a scissor 5 wide, and the port's
  // scissor is set again afterwards.
  m_pdp->FillZBuffer(-5, 0, 10, 10, 1.0f);
  EXPECT_EQ(_fgl.Count("glScissor", {100, 420, 5, 10}), 1);
  EXPECT_EQ(_fgl.Count("glScissor", _adPortScissor), 1);
  EXPECT_EQ(_fgl.Count("glClear", {GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT}), 1);
  _fgl.calls.clear();
  // A rectangle starting at the port's width is rejected before any GL call is made, state changes
  // included.
  m_pdp->FillZBuffer(200, 0, 10, 10, 1.0f);
  EXPECT_TRUE(_fgl.calls.empty());
}

// GL leaves out the last pixel of a line, so the ends are chosen to make the four lines meet
// without overlap. For 5 x 3 they cover 4 + 2 + 5 + 1 = 12 pixels, which is the whole outline, 2 ×
// (5 + 3) - 4. A pixel drawn twice would show as a darker or brighter corner with a translucent
// colour.
TEST_F(DrawingTest, ABorderDrawsEveryPixelOfItsOutlineOnce)
{
  m_pdp->DrawBorder(10, 10, 5, 3, 0x00FF00FF);
  EXPECT_EQ(_fgl.Count("glBegin", {GL_LINES}), 1);
  EXPECT_EQ(_fgl.Count("glDisable", {GL_TEXTURE_2D}), 1);
  EXPECT_EQ(LineVertices(), (std::vector<double>{
                              10.5, 10.5, 14.5, 10.5,   // top
                              14.5, 10.5, 14.5, 12.5,   // right
                              10.5, 12.5, 15.5, 12.5,   // bottom, to the last column's far edge
                              10.5, 11.5, 10.5, 12.5,   // left, from the second row
                            }));
  // The colour is set once for all four lines.
  EXPECT_EQ(_fgl.Count("glColor4ubv"), 1);
  // solid lines span no texture
  for (const gltest::GLCall *pcall : _fgl.Calls("glTexCoord2f")) {
    EXPECT_EQ(pcall->adArgs, (std::vector<double>{0, 0}));
  }
}

TEST_F(DrawingTest, APatternedLineShowsOneBitAPixelUnfiltered)
{
  INDEX iFilter = 221, iAnisotropy = 1;
  gfxSetTextureFiltering(iFilter, iAnisotropy);
  // The pattern has 32 bits, so the texture coordinate advances by 1/32 a pixel. The length
  // counted is the longer of the two extents, 31 against 5, and not the diagonal.
  m_pdp->DrawLine(0, 0, 31, 5, 0xFFFFFFFF, 0xF0F0F0F0);
  EXPECT_EQ(LineVertices(), (std::vector<double>{0.5, 0.5, 31.5, 5.5}));
  const auto apTex = _fgl.Calls("glTexCoord2f");
  ASSERT_EQ(apTex.size(), 2u);
  EXPECT_EQ(apTex[0]->adArgs, (std::vector<double>{0, 0}));
  EXPECT_EQ(apTex[1]->adArgs, (std::vector<double>{31 / 32.0, 0}));
  // the pattern texture is bound sampling the nearest texel, and the wanted filtering is back
  EXPECT_EQ(_fgl.Count("glBindTexture", {GL_TEXTURE_2D, (double)_ulPatternTexture}), 1);
  EXPECT_EQ(_tpPattern.tp_iFilter, 10);
  EXPECT_EQ(_ulLastUploadedPattern, 0xF0F0F0F0u);
  gfxGetTextureFiltering(iFilter, iAnisotropy);
  EXPECT_EQ(iFilter, 221);

  // a border's pattern spans its longer side
  _fgl.calls.clear();
  m_pdp->DrawBorder(0, 0, 64, 16, 0xFFFFFFFF, 0xFF00FF00);
  const auto apBorder = _fgl.Calls("glTexCoord2f");
  // Four lines with two ends each. Entry 1 is the far end of the top line, at 64 / 32 = 2 pattern
  // repeats; the shorter side would have given 16 / 32 = 0.5.
  ASSERT_EQ(apBorder.size(), 8u);
  EXPECT_EQ(apBorder[1]->adArgs, (std::vector<double>{2, 0}));
}

TEST_F(DrawingTest, PointsSitAtPixelCentresAndThreeDimensionalDrawingKeepsTheDepthTest)
{
  // A size of zero draws nothing and doesn't touch the GL state.
  m_pdp->DrawPoint(3, 4, 0xFFFFFFFF, 0);
  EXPECT_TRUE(_fgl.calls.empty());
  m_pdp->DrawPoint(3, 4, 0xFFFFFFFF, 3);
  EXPECT_EQ(_fgl.Count("glPointSize", {3}), 1);
  EXPECT_EQ(_fgl.Count("glVertex2f", {3.5, 4.5}), 1);

  // The test is enabled beforehand so that a 3D point or line switching it off would be noticed.
  // Positions go to GL unchanged, without the half-pixel offset of the 2D calls, and depth writing
  // ends up off.
  gfxEnableDepthTest();
  _fgl.calls.clear();
  m_pdp->DrawPoint3D(FLOAT3D(1, 2, -3), 0xFFFFFFFF, 0.0f);
  EXPECT_TRUE(_fgl.calls.empty());
  m_pdp->DrawPoint3D(FLOAT3D(1, 2, -3), 0xFFFFFFFF, 2.0f);
  m_pdp->DrawLine3D(FLOAT3D(0, 0, -1), FLOAT3D(1, 1, -2), 0xFF0000FF);
  EXPECT_EQ(_fgl.Count("glVertex3f", {1, 2, -3}), 1);
  EXPECT_EQ(_fgl.Count("glVertex3f", {1, 1, -2}), 1);
  EXPECT_EQ(_fgl.Count("glDisable", {GL_DEPTH_TEST}), 0);
  EXPECT_FALSE(GFX_bDepthWrite);
  EXPECT_TRUE(GFX_bDepthTest);
}

TEST_F(DrawingTest, TheScreenTintIsTheAlphaWeightedMeanOfTheRequests)
{
  // nothing asked: nothing drawn, the colour sums stay
  m_pdp->dp_ulBlendRed = 300;
  // The summed alpha is the divisor of the mean, so zero has to return early. The red sum of 300
  // shows that this path doesn't reset the sums either.
  m_pdp->BlendScreen();
  EXPECT_TRUE(_fgl.calls.empty());
  EXPECT_EQ(m_pdp->dp_ulBlendRed, 300u);

  // (255, 0, 0) and (0, 0, 255), each at alpha 100
  m_pdp->dp_ulBlendRed = 255 * 100;
  m_pdp->dp_ulBlendGreen = 0;
  m_pdp->dp_ulBlendBlue = 255 * 100;
  m_pdp->dp_ulBlendAlpha = 200;
  m_pdp->BlendScreen();
  // f = 65536 / 200 = 327; 25500 × 327 >> 16 = 127
  EXPECT_EQ(Colors(), (std::vector<ULONG>(4, 0x7F007FC8)));
  // The depth is written as a float literal because the vertices hold floats: the double 0.01
  // would not compare equal to a widened 0.01f.
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{
                           {0, 0, 0.01f}, {0, 100, 0.01f}, {200, 100, 0.01f}, {200, 0, 0.01f}}));
  EXPECT_TRUE(GFX_bDepthTest);
  EXPECT_FALSE(GFX_bDepthWrite);
  EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 1);
  // Drawing consumes the requests. Sums left behind would tint the next call again.
  EXPECT_EQ(m_pdp->dp_ulBlendRed + m_pdp->dp_ulBlendGreen + m_pdp->dp_ulBlendBlue + m_pdp->dp_ulBlendAlpha, 0u);

  // summed alphas over 255 stay opaque
  m_pdp->dp_ulBlendGreen = 255 * 400;
  // The mean still divides by the full 400; only the alpha that is drawn is limited to 255.
  m_pdp->dp_ulBlendAlpha = 400;
  m_pdp->BlendScreen();
  // f = 65536 / 400 = 163; 102000 × 163 >> 16 = 253
  EXPECT_EQ(Colors()[0], 0x00FD00FFu);
}

// A 4 x 3 port at (1, 1) of a 6 x 5 raster over a framebuffer whose pixel (x, y), counted from
// the device's bottom row, is (x, y, 7) with depth y / 4.
class GrabTest : public dptest::DrawPortTest {};

TEST_F(GrabTest, AGrabIsThePortsPixelsTopRowFirstWithDepthAsAlpha)
{
  // The fake framebuffer is filled bottom row first, as GL orders rows, with red holding the
  // column and green the row, so each grabbed pixel tells where it came from.
  _fgl.pixFrameWidth = 6;
  _fgl.pixFrameHeight = 5;
  for (INDEX y = 0; y < 5; y++) {
    for (INDEX x = 0; x < 6; x++) {
      _fgl.aubFrameRGB.insert(_fgl.aubFrameRGB.end(), {(uint8_t)x, (uint8_t)y, 7});
      _fgl.afFrameDepth.push_back(y / 4.0f);
    }
  }
  CViewPort vp(6, 5, NULL);
  CDrawPort dp(&vp.vp_Raster.ra_dpMain, Box(1, 1, 5, 4));
  // the port's rows 0..2 are the device's rows 3, 2 and 1
  auto Pixel = [](const CImageInfo &ii, INDEX i, INDEX j) {
    // Pixels are 3 or 4 bytes and the rows are packed without padding, so pixel (i, j) starts at
    // (j × width + i) × bytes.
    const INDEX ctBytes = ii.ii_iBitsPerPixel / 8;
    const UBYTE *pub = ii.ii_pubPicture + (j * ii.ii_pixWidth + i) * ctBytes;
    return std::vector<int>(pub, pub + ctBytes);
  };
  struct Row {
    INDEX iType;
    INDEX bGrabDepth;
    INDEX iBits;
  };
  // Type 0 ignores the depth setting and gives 24 bits, type 1 follows it, and type 2 gives 32
  // bits even with the setting off.
  for (const Row &row : {Row{0, 1, 24}, Row{1, 0, 24}, Row{1, 1, 32}, Row{2, 0, 32}}) {
    SCOPED_TRACE(row.iType * 10 + row.bGrabDepth);
    ogl_bGrabDepthBuffer = row.bGrabDepth;
    CImageInfo ii;
    dp.GrabScreen(ii, row.iType);
    ASSERT_EQ(ii.ii_iBitsPerPixel, row.iBits);
    // Both sizes in one number: 4 × 10 + 3.
    EXPECT_EQ(ii.ii_pixWidth * 10 + ii.ii_pixHeight, 43);
    EXPECT_EQ(_fgl.Count("glReadPixels", {1, 1, 4, 3, GL_RGB, GL_UNSIGNED_BYTE}), 1);
    std::vector<int> aiTopLeft = {1, 3, 7}, aiBottomRight = {4, 1, 7};
    if (row.iBits == 32) {
      // Depth is scaled to a byte by truncation and then inverted: 0.75 × 255 = 191.25 gives 255 -
      // 191 = 64, and 0.25 × 255 = 63.75 gives 255 - 63 = 192.
      aiTopLeft.push_back(255 - (int)(0.75f * 255));
      aiBottomRight.push_back(255 - (int)(0.25f * 255));
    }
    EXPECT_EQ(Pixel(ii, 0, 0), aiTopLeft);
    EXPECT_EQ(Pixel(ii, 3, 2), aiBottomRight);
    _fgl.calls.clear();
  }

  // far is transparent, near opaque
  _fgl.afFrameDepth.assign(30, 1.0f);
  // Index 7 is the device's pixel (1, 1), which is the port's column 0 in its bottom row, row 2.
  _fgl.afFrameDepth[1 * 6 + 1] = 0.0f;
  CImageInfo ii;
  dp.GrabScreen(ii, 2);
  EXPECT_EQ(Pixel(ii, 0, 2)[3], 255);
  EXPECT_EQ(Pixel(ii, 1, 2)[3], 0);

  // without an API the picture is mid-grey
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  GFX_SetFunctionPointers(GAT_NONE);
  _fgl.calls.clear();
  dp.GrabScreen(ii, 2);
  // Type 2 asks for depth, and the picture held 32 bits from the grab before, but without an API
  // it comes back with 24.
  EXPECT_EQ(ii.ii_iBitsPerPixel, 24);
  EXPECT_EQ(std::vector<UBYTE>(ii.ii_pubPicture, ii.ii_pubPicture + 4 * 3 * 3), std::vector<UBYTE>(36, 128));
  EXPECT_TRUE(_fgl.calls.empty());
}

// A 64 x 64 texture bound to an object.
class TextureDrawingTest : public DrawingTest {
protected:
  CTextureObject m_to;
  void SetUp() override
  {
    DrawingTest::SetUp();
    m_to.SetData_t(dptest::WriteTexture("Picture.tex", 64, 64, [](INDEX i, INDEX j) { return 0xFF000000 | i << 8 | j; }));
    // Drops the calls made while the texture was loaded, so that the tests count only their own.
    _fgl.calls.clear();
  }
};

TEST_F(TextureDrawingTest, APictureIsInsetAQuarterTexelUnlessItTiles)
{
  m_pdp->PutTexture(&m_to, Box(10, 20, 74, 84), 0x80FF80FF);
  EXPECT_EQ(Positions(), (std::vector<std::vector<double>>{{10, 20, 0}, {10, 84, 0}, {74, 84, 0}, {74, 20, 0}}));
  // A quarter of a texel on a 64-texel side is 0.25 / 64 = 1 / 256, taken off at both ends.
  const double dIn = 1 / 256.0, dOut = 255 / 256.0;
  EXPECT_EQ(TexCoords(), (std::vector<std::vector<double>>{{dIn, dIn}, {dIn, dOut}, {dOut, dOut}, {dOut, dIn}}));
  EXPECT_EQ(Colors(), std::vector<ULONG>(4, 0x80FF80FF));
  EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 1);
  EXPECT_GE(_fgl.Count("glBindTexture"), 1);

  // An explicit texture box of 128 pixels on a 64-pixel texture gives coordinates 0 to 2. They are
  // not inset, as that would leave a seam in the tiling.
  m_pdp->PutTexture(&m_to, Box(0, 0, 10, 10), Box(0, 0, 128, 128), 0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF);
  EXPECT_EQ(TexCoords(), (std::vector<std::vector<double>>{{0, 0}, {0, 2}, {2, 2}, {2, 0}}));
  // vertices run top-left, bottom-left, bottom-right, top-right
  EXPECT_EQ(Colors(), (std::vector<ULONG>{0xFF0000FF, 0x0000FFFF, 0xFFFFFFFF, 0x00FF00FF}));

  struct Row {
    PIXaabbox2D box;
    BOOL bDrawn;
  };
  // Only boxes wholly beyond an edge are skipped. Touching counts as inside: a box starting at
  // (200, 100) or ending at (0, 0) is still drawn, while one pixel further is not.
  for (const Row &row : {Row{Box(-20, 0, -1, 10), FALSE}, Row{Box(0, -20, 10, -1), FALSE},
                         Row{Box(201, 0, 210, 10), FALSE}, Row{Box(0, 101, 10, 110), FALSE},
                         Row{Box(200, 100, 210, 110), TRUE}, Row{Box(-20, -20, 0, 0), TRUE}}) {
    _fgl.calls.clear();
    m_pdp->PutTexture(&m_to, row.box);
    EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), row.bDrawn ? 1 : 0)
      << row.box.Min()(1) << "," << row.box.Min()(2);
  }
}

// A texture object a level left empty draws nothing, as the shader interface does with one.
TEST_F(TextureDrawingTest, AnEmptyTextureObjectDrawsNothing)
{
  CTextureObject toEmpty;
  m_pdp->PutTexture(&toEmpty, Box(10, 20, 74, 84));
  m_pdp->PutTexture(&toEmpty, Box(10, 20, 74, 84), 0xFF0000FF, 0x00FF00FF, 0x0000FFFF, 0xFFFFFFFF);
  m_pdp->PutTexture(&toEmpty, Box(10, 20, 74, 84), Box(0, 0, 64, 64), 0x80FF80FF);
  // A queue begun with an empty object must swallow the quads and triangles added to it, and its
  // flush must draw nothing.
  m_pdp->InitTexture(&toEmpty, TRUE);
  m_pdp->AddTexture(0, 0, 10, 10, 0xFFFFFFFF);
  m_pdp->AddTriangle(0, 0, 5, 0, 0, 5, 0x0000FFFF);
  m_pdp->FlushRenderingQueue();
  m_pdp->RenderLensFlare(&toEmpty, 50, 50, 20, 20, 30, 0xFFFFFFFF);
  EXPECT_EQ(_fgl.Count("glDrawElements") + _fgl.Count("glDrawArrays"), 0);
  EXPECT_EQ(_fgl.Count("glBindTexture"), 0);
  // the next queue of a texture draws again
  m_pdp->InitTexture(&m_to);
  m_pdp->AddTexture(0, 0, 10, 10, 0xFFFFFFFF);
  m_pdp->FlushRenderingQueue();
  // Six indices are exactly one quad. Leftovers of the swallowed quad and triangle would have made
  // it 15.
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 6}), 1);
}

TEST_F(TextureDrawingTest, AQueueDrawsItsQuadsAndTrianglesInOneCall)
{
  m_pdp->InitTexture(&m_to, TRUE);
  m_pdp->AddTexture(0, 0, 10, 10, 0xFFFFFFFF);
  m_pdp->AddTexture(10, 0, 20, 10, 0.25f, 0.5f, 0.75f, 1.0f, 0xFF0000FF);
  // This form gives each corner its own position, texture coordinate and colour, in vertex order;
  // the odd 0x80 marks the last corner so that it can be found at vertex 11.
  m_pdp->AddTexture(0, 0, 0, 0, 0xFF, 1, 0, 1, 0, 0xFF, 1, 1, 1, 1, 0xFF, 0, 1, 0, 1, 0x80);
  ASSERT_EQ(_avtxCommon.Count(), 12);
  // Each quad adds two triangles, 0 1 2 and 2 3 0, offset by the vertices already queued: 4 for
  // the second quad, 8 for the third.
  EXPECT_EQ(std::vector<INDEX>(&_aiCommonElements[0], &_aiCommonElements[0] + _aiCommonElements.Count()),
            (std::vector<INDEX>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8}));
  const auto aadTex = TexCoords();
  EXPECT_EQ(std::vector<std::vector<double>>(aadTex.begin() + 4, aadTex.begin() + 8),
            (std::vector<std::vector<double>>{{0.25, 0.5}, {0.25, 1}, {0.75, 1}, {0.75, 0.5}}));
  EXPECT_EQ(Colors()[11], 0x80u);
  // Adding only fills the common arrays, and nothing reaches GL until the flush.
  EXPECT_EQ(_fgl.Count("glDrawElements"), 0);
  m_pdp->FlushRenderingQueue();
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 18}), 1);
  // The flush empties all four arrays, so a queue's contents have to be checked before it. Counts
  // can't be negative, so a zero sum means each is zero.
  EXPECT_EQ(_avtxCommon.Count() + _atexCommon.Count() + _acolCommon.Count() + _aiCommonElements.Count(), 0);
  // the clamp flag reached the texture's wrapping
  EXPECT_EQ(_fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE}) +
              _fgl.Count("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP}),
            1);

  // untextured: coloured quads and triangles
  _fgl.calls.clear();
  m_pdp->InitTexture(NULL);
  EXPECT_EQ(_fgl.Count("glDisable", {GL_TEXTURE_2D}), 1);
  m_pdp->AddTexture(0, 0, 10, 10, 0x00FF00FF);
  m_pdp->AddTriangle(0, 0, 5, 0, 0, 5, 0x0000FFFF);
  // The triangle's indices start after the quad's four vertices, so both shapes share one draw of
  // 6 + 3 = 9 indices.
  EXPECT_EQ(std::vector<INDEX>(&_aiCommonElements[0], &_aiCommonElements[0] + _aiCommonElements.Count()),
            (std::vector<INDEX>{0, 1, 2, 2, 3, 0, 4, 5, 6}));
  EXPECT_EQ(Colors(), (std::vector<ULONG>{0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x0000FFFF, 0x0000FFFF,
                                          0x0000FFFF}));
  // Texture coordinates are queued even without a texture, which keeps the arrays the same length:
  // 4 + 3 vertices.
  EXPECT_EQ(_atexCommon.Count(), 7);
  m_pdp->FlushRenderingQueue();
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 9}), 1);
  EXPECT_EQ(_fgl.Count("glBindTexture"), 0);
}

} // namespace

}  // namespace drawportdrawingcases
