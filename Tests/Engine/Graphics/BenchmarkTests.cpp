// The benchmark on the recording fake, timed by a counter that advances with every OpenGL call
// made: the figures come out exact, and one draw costs one tick.

#include "GLTestSupport.h"

#include <Engine/Base/Console.h>
#include <Engine/Graphics/Benchmark.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/ViewPort.h>

#include <string>

using gltest::_fgl;

namespace {

SQUAD CallCounter(void)
{
  return (SQUAD)_fgl.calls.size();
}

// The report at one tick a draw: each figure is the units of one draw per microsecond.
const char *const _strReport1024 =
  "=====================================\n"
  "OpenGL performance testing ...\n"
  "\n--- Texture upload\n"
  "RGBA8 full: 38836.11 +-  0.00 Mtex/s;   sub: 38836.11 +-  0.00 Mtex/s\n"
  "RGB8  full: 38836.11 +-  0.00 Mtex/s;   sub: 38836.11 +-  0.00 Mtex/s\n"
  "RGBA4 full: 38836.11 +-  0.00 Mtex/s;   sub: 38836.11 +-  0.00 Mtex/s\n"
  "RGB5  full: 38836.11 +-  0.00 Mtex/s;   sub: 38836.11 +-  0.00 Mtex/s\n"
  "\n--- Fill rate\n"
  "no texture, no blending, no z-buffer:  786432.00 +-  0.00 Mpix/s\n"
  "texture, no blending, no z-buffer:     786432.00 +-  0.00 Mpix/s\n"
  "texture, no blending, z-buffer:        786432.00 +-  0.00 Mpix/s\n"
  "texture, blending, z-buffer:           786432.00 +-  0.00 Mpix/s\n"
  "multitexture, blending, z-buffer:      786432.00 +-  0.00 Mpix/s\n"
  "\n--- Geometry speed (50pix tris)\n"
  "texture, no blending, z-buffer:    19602.00 +-  0.00 Mtri/s\n"
  "texture, blending, z-buffer:       19602.00 +-  0.00 Mtri/s\n"
  "multitexture, blending, z-buffer:  19602.00 +-  0.00 Mtri/s\n";

// A counter that also advances by one tick at the end of every second upload sample: uploads
// alternate between 9 and 10 ticks, so their figures have a spread; the other figures do not.
size_t _iScanned = 0;
SQUAD _ctUploadCalls = 0;
SQUAD AlternatingUploadCounter(void)
{
  for (; _iScanned < _fgl.calls.size(); _iScanned++) {
    const std::string &strName = _fgl.calls[_iScanned].strName;
    _ctUploadCalls += strName == "glTexImage2D" || strName == "glTexSubImage2D";
  }
  const SQUAD ctSamples = _ctUploadCalls / 9;   // nine mip levels a sample
  return (SQUAD)_fgl.calls.size() + ctSamples / 2;
}

// The canvas must look open for its swaps to end frames; the window itself is never reached,
// as SDL has no video here.
char _achFakeWindow[64];

class BenchmarkTest : public gltest::FakeGLTest {
protected:
  void SetUp() override
  {
    FakeGLTest::SetUp();
    delete _pTimer;
    new CTimer(CTimerCounter{&CallCounter, 1000000});
    StartContext();
  }
  void TearDown() override
  {
    delete _pTimer;
    new CTimer(CTimerCounter{&restest::FrozenCounter, 1000000});
    FakeGLTest::TearDown();
  }
  std::string Run(INDEX pixWidth, INDEX pixHeight)
  {
    CViewPort vp(pixWidth, pixHeight, (SDL_Window *)_achFakeWindow);
    con_strCapture = "";
    _fgl.calls.clear();
    _pGfx->Benchmark(&vp, &vp.vp_Raster.ra_dpMain);
    return std::string(con_strCapture);
  }
};

TEST_F(BenchmarkTest, TheReportMeasuresOneDrawAndOneUploadPerFigure)
{
  const INDEX iFrame = _pGfx->gl_iFrameNumber;
  EXPECT_EQ(Run(1024, 768), _strReport1024);
  // every drawing pass ends a frame
  EXPECT_EQ(_pGfx->gl_iFrameNumber, iFrame + 8 * 300);
  EXPECT_FALSE(_bStarted);
}

// Samples of 9 and 10 ticks: 38836.11 and 34952.50 Mtex/s, five of each among the ten kept. The
// spread is the sample standard deviation, over 9.
TEST_F(BenchmarkTest, TheSpreadIsTheSampleStandardDeviationOfTheTenKept)
{
  delete _pTimer;
  _iScanned = 0;
  _ctUploadCalls = 0;
  new CTimer(CTimerCounter{&AlternatingUploadCounter, 1000000});
  const std::string strReport = Run(1024, 768);
  EXPECT_NE(strReport.find("RGBA8 full: 36894.31 +- 2046.84 Mtex/s;   sub: 36894.31 +- 2046.84 Mtex/s\n"),
            std::string::npos) << strReport;
  EXPECT_NE(strReport.find("no texture, no blending, no z-buffer:  786432.00 +-  0.00 Mpix/s\n"), std::string::npos);
}

// Textured fill rows blend by the source's alpha, untextured ones and geometry add.
TEST_F(BenchmarkTest, FillPassesBlendByAlphaWhenTexturedAndAddOtherwise)
{
  Run(640, 480);
  int ctPasses = 0, ctAlphaInFill = 0, ctAddInFill = 0, ctAddInGeometry = 0, ctAlphaInGeometry = 0;
  for (const gltest::GLCall &call : _fgl.calls) {
    ctPasses += call.strName == "glFinish";
    if (call.strName != "glBlendFunc") {
      continue;
    }
    const bool bAlpha = call.adArgs == std::vector<double>{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    const bool bAdd = call.adArgs == std::vector<double>{GL_ONE, GL_ONE};
    const bool bFill = ctPasses < 5 * 300;
    (bFill ? ctAlphaInFill : ctAlphaInGeometry) += bAlpha;
    (bFill ? ctAddInFill : ctAddInGeometry) += bAdd;
  }
  EXPECT_GT(ctAlphaInFill, 0);
  EXPECT_EQ(ctAddInFill, 0);
  EXPECT_GT(ctAddInGeometry, 0);
  EXPECT_EQ(ctAlphaInGeometry, 0);
}

TEST_F(BenchmarkTest, PassesAlternateThreeAndTwoDrawsThreeHundredTimesPerFigure)
{
  Run(640, 480);
  std::vector<int> actDraws;
  int ctDraws = 0;
  for (const gltest::GLCall &call : _fgl.calls) {
    if (call.strName == "glDrawElements") {
      ctDraws++;
    } else if (call.strName == "glFinish") {
      actDraws.push_back(ctDraws);
      ctDraws = 0;
    }
  }
  ASSERT_EQ(actDraws.size(), 8u * 300u);
  for (size_t i = 0; i < actDraws.size(); i++) {
    ASSERT_EQ(actDraws[i], i % 2 == 0 ? 3 : 2) << "pass " << i;
  }
  // the mesh: 10000 vertices locked, 58806 indices a draw; the quad: 6
  EXPECT_EQ(_fgl.Count("glLockArraysEXT", {0, 10000}), 3 * 300);
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 58806}), 3 * 150 * 5);
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 6}), 5 * 150 * 5);
}

TEST_F(BenchmarkTest, TheTestTextureIsAPatternOfItsCoordinatesWithAveragedMipmaps)
{
  Run(320, 240);
  const auto apUploads = _fgl.Calls("glTexImage2D");
  ASSERT_EQ(apUploads.size(), 4u * 15u * 9u);
  const gltest::GLCall &call0 = *apUploads[0];
  EXPECT_EQ(call0.adArgs, (std::vector<double>{GL_TEXTURE_2D, 0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE}));
  for (uint32_t i : {0u, 1u, 37u, 255u}) {
    for (uint32_t j : {0u, 2u, 200u, 255u}) {
      const uint32_t ulTexel = j | i << 8 | ((i + j) & 255) << 16 | ((j - i) & 255) << 24;
      EXPECT_EQ(call0.aulTexels[i * 256 + j], ulTexel) << i << ", " << j;
    }
  }
  // level 1 averages four texels of level 0, rounded: rows 0 and 1, columns 2 and 3 give
  // (2 + 3 + 2 + 3 + 2) >> 2 = 3 in the first byte and (0 + 0 + 1 + 1 + 2) >> 2 = 1 in the second
  EXPECT_EQ(apUploads[1]->adArgs[3], 128);
  EXPECT_EQ(apUploads[1]->aulTexels[1] & 0xFFFF, 3u | 1u << 8);
  EXPECT_EQ(apUploads[8]->adArgs[3], 1);
  // the formats in their order, each uploaded anew and then in place
  const GLenum aeFormats[] = {GL_RGBA8, GL_RGB8, GL_RGBA4, GL_RGB5};
  for (INDEX iFormat = 0; iFormat < 4; iFormat++) {
    EXPECT_EQ(apUploads[iFormat * 15 * 9]->adArgs[2], aeFormats[iFormat]);
  }
  EXPECT_EQ(_fgl.Count("glTexSubImage2D"), 4 * 15 * 9);
}

// The last fill row and the last geometry row are multitexture, 300 passes each. With a second
// unit each of their passes switches to it twice, to turn its texturing on and off again; with
// one unit they draw on unit 0 alone, whose texturing stays on from the fourth fill row to the end.
TEST_F(BenchmarkTest, MultitextureRowsUseTheSecondUnitOnlyWhereThereIsOne)
{
  const struct {
    INDEX ctUnits;
    int ctToUnit1;
  } aCases[] = {{1, 0}, {2, 2 * 600}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.ctUnits);
    _pGfx->gl_ctTextureUnits = c.ctUnits;
    pglActiveTextureARB = (decltype(pglActiveTextureARB))gltest::FakeLookup("glActiveTextureARB");
    pglClientActiveTextureARB = (decltype(pglClientActiveTextureARB))gltest::FakeLookup("glClientActiveTextureARB");
    EXPECT_EQ(Run(1024, 768), _strReport1024);
    EXPECT_EQ(_fgl.Count("glActiveTextureARB", {GL_TEXTURE1_ARB}), c.ctToUnit1);
    if (c.ctUnits == 1) {
      int ctPasses = 0, ctTextureOff = 0;
      for (const gltest::GLCall &call : _fgl.calls) {
        ctPasses += call.strName == "glFinish";
        ctTextureOff += ctPasses >= 3 * 300 && call.strName == "glDisable" && call.adArgs[0] == GL_TEXTURE_2D;
      }
      EXPECT_EQ(ctTextureOff, 0);
    }
  }
  _pGfx->gl_ctTextureUnits = 1;
}

TEST_F(BenchmarkTest, ARunLeavesNothingBehindAndASecondRunReportsTheSame)
{
  const std::string strFirst = Run(1024, 768);
  EXPECT_EQ(_fgl.Count("glGenTextures"), 1);
  EXPECT_EQ(_fgl.Count("glDeleteTextures"), 1);
  EXPECT_EQ(Run(1024, 768), strFirst);
}

TEST_F(BenchmarkTest, TheGeometryHeadingNamesTheSizeOfATriangleByTheWidth)
{
  const struct {
    INDEX pixWidth;
    const char *strHeading;
  } aCases[] = {{640, "(18pix tris)"}, {199, "(0pix tris)"}, {200, "(2pix tris)"}};
  for (const auto &c : aCases) {
    EXPECT_NE(Run(c.pixWidth, 100).find(c.strHeading), std::string::npos) << c.pixWidth;
  }
}

TEST_F(BenchmarkTest, WithoutAnAPIOrPixelsNothingIsMeasuredAndZerosArePrinted)
{
  // no pixels: no pass locks, every sample is empty
  std::string strReport = Run(0, 0);
  EXPECT_NE(strReport.find("no texture, no blending, no z-buffer:    0.00 +-  0.00 Mpix/s\n"), std::string::npos);
  EXPECT_NE(strReport.find("multitexture, blending, z-buffer:    0.00 +-  0.00 Mtri/s\n"), std::string::npos);

  _pGfx->gl_eCurrentAPI = GAT_NONE;
  GFX_SetFunctionPointers(GAT_NONE);
  DetermineSupportedTextureFormats(GAT_NONE);
  strReport = Run(1024, 768);
  EXPECT_EQ(strReport.find("=====================================\n performance testing ...\n"), 0u);
  EXPECT_NE(strReport.find("RGBA8 full:   0.00 +-  0.00 Mtex/s;   sub:   0.00 +-  0.00 Mtex/s\n"), std::string::npos);
  EXPECT_TRUE(_fgl.calls.empty());
}

} // namespace
