// The drawing-state table on the recording fake: which calls reach the device and which the
// state cache leaves out, and the empty table of no API.

#include "GLTestSupport.h"

#include <Engine/Base/Statistics_internal.h>

#include <functional>

using gltest::_fgl;

namespace {

// Runs the drawing functions against a recorded OpenGL device and compares the calls that arrive
// with the calls expected. A test starts from a fresh context, drives the gfx functions, then asks
// _fgl how often an entry point was called with given leading arguments, or reads the cached state
// directly. The cache variables, the settings and the function table are globals that outlive a
// test, so what a test changes can leak into the next one. TearDown repairs the colour mask, and
// some tests put back their own settings or timer.
class DrawingState : public gltest::FakeGLTest {
protected:
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
  }
  // the colour mask is kept by the drawing code across contexts: put it back for the next test
  void TearDown() override
  {
    // The OpenGL table has to come back before the mask is set: a test may leave the empty table
    // installed, and there gfxSetColorMask changes nothing.
    GFX_SetFunctionPointers(GAT_OGL);
    gfxSetColorMask(0xFFFFFFFF);
    gltest::FakeGLTest::TearDown();
  }
};

struct ExpectedCount {
  const char *strName;
  std::vector<double> adArgs;   // the first arguments; empty for any
  int ctCalls;
};

// Each row runs in its own context with its own settings, and only the calls it lists are counted.
// Neither their order nor other calls are checked, so a row names just the calls that prove its
// point.
TEST_F(DrawingState, TheCacheLeavesOutCallsThatChangeNothing)
{
  // Static, so that the lambdas below can use it without a capture.
  static const FLOAT afMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const struct {
    const char *strCase;
    // With 0 a repeated gfxEnableDepthTest reaches the device twice instead of once. Texture
    // modulation is cached regardless: its row also uses 0 and still expects one call of each
    // kind.
    INDEX bOptimize;
    // With 1, switching blending on turns dithering off and switching it off turns dithering on
    // again. The row with 0 shows that this happens only when blending really changes: the second
    // gfxEnableBlend leaves the dithering just enabled alone, so one glDisable is counted and not
    // two.
    INDEX iDithering;
    std::function<void()> fnDraw;
    // An empty list is a claim of its own: no call at all may reach the device.
    std::vector<ExpectedCount> aExpected;
  } aCases[] = {
    {"depth test twice", 1, 2, [] { gfxEnableDepthTest(); gfxEnableDepthTest(); },
     {{"glEnable", {GL_DEPTH_TEST}, 1}}},
    {"depth test twice, not optimised", 0, 2, [] { gfxEnableDepthTest(); gfxEnableDepthTest(); },
     {{"glEnable", {GL_DEPTH_TEST}, 2}}},
    {"blending on dithers only with 2", 1, 1, [] { gfxEnableBlend(); },
     {{"glEnable", {GL_BLEND}, 1}, {"glDisable", {GL_DITHER}, 1}}},
    {"blending off dithers with 1", 1, 1, [] { gfxEnableBlend(); gfxDisableBlend(); },
     {{"glDisable", {GL_BLEND}, 1}, {"glEnable", {GL_DITHER}, 1}}},
    {"blending already on leaves dithering alone", 1, 0, [] { gfxDisableDither(); gfxEnableBlend(); gfxEnableDither(); gfxEnableBlend(); },
     {{"glEnable", {GL_BLEND}, 1}, {"glEnable", {GL_DITHER}, 1}, {"glDisable", {GL_DITHER}, 1}}},
    {"blend factor out of range", 1, 2, [] { gfxBlendFunc((GfxBlend)20, GFX_ONE_MINUS_SRC_ALPHA); },
     {{"glBlendFunc", {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}, 1}}},
    {"comparison out of range", 1, 2, [] { gfxDepthFunc((GfxComp)49); }, {{"glDepthFunc", {GL_ALWAYS}, 1}}},
    {"cull back, then front, then none", 1, 2,
     [] { gfxCullFace(GFX_FACE_BACK); gfxCullFace(GFX_FACE_FRONT); gfxCullFace(GFX_FACE_NONE); },
     {{"glEnable", {GL_CULL_FACE}, 1}, {"glCullFace", {GL_BACK}, 1}, {"glCullFace", {GL_FRONT}, 1},
      {"glDisable", {GL_CULL_FACE}, 1}}},
    {"culling off by any other value and on again", 1, 2,
     [] { gfxCullFace(GFX_FACE_BACK); gfxCullFace(GFX_FACE_CW); gfxCullFace(GFX_FACE_BACK); },
     {{"glEnable", {GL_CULL_FACE}, 2}, {"glDisable", {GL_CULL_FACE}, 1}}},
    {"the same orthographic projection", 1, 2,
     [] { gfxSetOrtho(0, 640, 0, 480, 0, -1, TRUE); gfxSetOrtho(0, 640, 0, 480, 0, -1, TRUE); },
     {{"glOrtho", {0, 640, 480, 0, 0, -1}, 1}, {"glMatrixMode", {GL_PROJECTION}, 1}}},
    {"the same projection after the frame's reset", 1, 2,
     [] {
       gfxSetOrtho(0, 640, 0, 480, 0, -1, TRUE);
       // These six values are the cached projection. With them zeroed, the right edge of 640 no
       // longer matches, so the identical second call is sent again and glOrtho is counted twice.
       GFX_fLastL = GFX_fLastR = GFX_fLastT = GFX_fLastB = GFX_fLastN = GFX_fLastF = 0;
       gfxSetOrtho(0, 640, 0, 480, 0, -1, TRUE);
     },
     {{"glOrtho", {}, 2}}},
    {"a frustum never matches an orthographic projection", 1, 2,
     [] { gfxSetOrtho(1, 1, 1, 1, 1, 1, FALSE); gfxSetFrustum(1, 1, 1, 1, 1, 1); gfxSetFrustum(1, 1, 1, 1, 1, 1); },
     {{"glOrtho", {}, 1}, {"glFrustum", {}, 1}}},
    {"identity view twice after a matrix", 1, 2,
     [] { gfxSetViewMatrix(afMatrix); gfxSetViewMatrix(NULL); gfxSetViewMatrix(NULL); },
     {{"glLoadMatrixf", {}, 1}, {"glLoadIdentity", {}, 1}}},
    {"modulation 2 twice, not optimised", 0, 2, [] { gfxSetTextureModulation(2); gfxSetTextureModulation(2); },
     {{"glTexEnvi", {GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE_EXT}, 1}, {"glTexEnvf", {GL_TEXTURE_ENV, GL_RGB_SCALE_EXT, 2}, 1}}},
    {"deleting name 0", 1, 2, [] { ULONG ulName = 0; gfxDeleteTexture(ulName); }, {}},
    {"colour mask of red and blue", 1, 2, [] { gfxSetColorMask(0xFF00FF00); },
     {{"glColorMask", {GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE}, 1}}},
    {"constant colour after a colour array", 1, 2,
     [] { GFXColor col; gfxSetColorArray(&col); gfxSetColorArray(&col); gfxSetConstantColor(0x11223344); gfxSetConstantColor(0x11223344); },
     {{"glEnableClientState", {GL_COLOR_ARRAY}, 1}, {"glColorPointer", {4, GL_UNSIGNED_BYTE, 4}, 2},
      {"glDisableClientState", {GL_COLOR_ARRAY}, 1}, {"glColor4ubv", {}, 2}}},
    {"texture off disables its coordinates", 1, 2, [] { gfxDisableTexture(); gfxDisableTexture(); },
     {{"glDisable", {GL_TEXTURE_2D}, 1}, {"glDisableClientState", {GL_TEXTURE_COORD_ARRAY}, 1}}},
    {"depth bias always", 1, 2, [] { gfxEnableDepthBias(); gfxEnableDepthBias(); },
     {{"glEnable", {GL_POLYGON_OFFSET_FILL}, 2}, {"glPolygonOffset", {-1, -2}, 2}}},
  };
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strCase);
    // SetUp has already started a context, but each row needs a new one, or calls and cached state
    // from the row before would spoil its counts.
    StartContext();
    // Set after the context has started, so these are the values in force when the lambda runs.
    gap_bOptimizeStateChanges = c.bOptimize;
    gap_iDithering = c.iDithering;
    c.fnDraw();
    for (const ExpectedCount &e : c.aExpected) {
      EXPECT_EQ(_fgl.Count(e.strName, e.adArgs), e.ctCalls) << e.strName;
    }
    // The loop above checks nothing for an empty list, so the claim of no calls is tested here.
    if (c.aExpected.empty()) {
      EXPECT_TRUE(_fgl.calls.empty());
    }
  }
  // Later tests expect these settings, which no new fixture object would reset.
  gap_bOptimizeStateChanges = 1;
  gap_iDithering = 2;
}

TEST_F(DrawingState, ElementsCountTrianglesAndNamesAreGivenAndTaken)
{
  INDEX aiElements[7] = {0};
  // Starting from 5 shows that the draw adds to the total: 7 elements hold 7 / 3 = 2 whole
  // triangles, the odd element is dropped, and 5 + 2 gives 7.
  _pGfx->gl_ctTotalTriangles = 5;
  gfxDrawElements(7, aiElements);
  EXPECT_EQ(_pGfx->gl_ctTotalTriangles, 7);
  EXPECT_EQ(_fgl.Count("glDrawElements", {GL_TRIANGLES, 7, GL_UNSIGNED_INT}), 1);
  // Without an element array the vertices are drawn in sequence as quads, so 8 means two quads
  // starting at vertex 0.
  gfxDrawElements(8, NULL);
  EXPECT_EQ(_fgl.Count("glDrawArrays", {GL_QUADS, 0, 8}), 1);

  EXPECT_EQ(gfxGetColorMask(), 0xFFFFFFFFu);
  // The mask has one byte per channel, red in the highest: FF 00 FF 00 leaves red and blue
  // writable.
  gfxSetColorMask(0xFF00FF00);
  EXPECT_EQ(gfxGetColorMask(), 0xFF00FF00u);

  ULONG ulName = 0;
  gfxGenerateTexture(ulName);
  EXPECT_NE(ulName, 0u);
  // The name is passed by reference and zeroed once deleted. Deleting it again would then send
  // nothing, as the row for name 0 above shows.
  gfxDeleteTexture(ulName);
  EXPECT_EQ(ulName, 0u);
  EXPECT_EQ(_fgl.Count("glDeleteTextures", {1}), 1);
}

SQUAD _llTicks = 0;
// Each reading is one higher than the last, so a timed stretch always lasts at least one tick and
// the comparisons with zero do not depend on the machine's speed.
SQUAD TickingCounter(void) { return ++_llTicks; }

TEST_F(DrawingState, CallsToTheDeviceAreTimedAndSkippedOnesAreNot)
{
  CTimer *ptmFrozen = _pTimer;
  {
    // The inner block ends this timer's life before the saved pointer is put back.
    CTimer tmTicking(CTimerCounter{&TickingCounter, 1000});
    STAT_Enable(TRUE);
    // References, so the later checks read the running totals and not a snapshot.
    const CStatTimer &sttAPI = _sfStats.sfm_aTimers[CStatForm::STI_GFXAPI];
    const CStatTimer &sttBind = _sfStats.sfm_aTimers[CStatForm::STI_BINDTEXTURE];
    gfxEnableDepthTest();
    const SQUAD llAPI = sttAPI.stt_tvElapsed.tv_llValue;
    EXPECT_GT(llAPI, 0);
    // The cache answers this call. Starting and stopping the timer would itself have cost a tick,
    // so an unchanged total proves it was not touched.
    gfxEnableDepthTest();
    EXPECT_EQ(sttAPI.stt_tvElapsed.tv_llValue, llAPI);
    EXPECT_EQ(sttBind.stt_tvElapsed.tv_llValue, 0);
    ULONG ulName = 0;
    // Making a texture name counts towards both timers, while the depth test above left the
    // texture timer at zero.
    gfxGenerateTexture(ulName);
    EXPECT_GT(sttAPI.stt_tvElapsed.tv_llValue, llAPI);
    EXPECT_GT(sttBind.stt_tvElapsed.tv_llValue, 0);
    STAT_Enable(FALSE);
  }
  // Assigned after the block, so it stands whatever the end of tmTicking did to the pointer.
  _pTimer = ptmFrozen;
}

TEST_F(DrawingState, ClippingIsLeftToTheDeviceUnlessTheEngineClipsFully)
{
  // without the hint only the cache follows
  _pGfx->gl_ulFlags &= ~GLF_EXT_CLIPVOLUMEHINT;
  // Held at 2 so that the absent hint extension is the only reason for the silence.
  gap_iOptimizeClipping = 2;
  gfxDisableClipping();
  EXPECT_FALSE(GFX_bClipping);
  gfxEnableClipping();
  EXPECT_TRUE(GFX_bClipping);
  EXPECT_TRUE(_fgl.calls.empty());

  _pGfx->gl_ulFlags |= GLF_EXT_CLIPVOLUMEHINT;
  gap_iOptimizeClipping = 1;
  // Clipping is on at this point. With the setting at 1 the request is refused altogether: even
  // the cached flag stays TRUE, unlike in the part above.
  gfxDisableClipping();
  EXPECT_TRUE(_fgl.calls.empty());
  EXPECT_TRUE(GFX_bClipping);

  gap_iOptimizeClipping = 2;
  // Both conditions hold now, so switching off asks for GL_FASTEST and switching on again for
  // GL_DONT_CARE, once each.
  gfxDisableClipping();
  gfxEnableClipping();
  EXPECT_EQ(_fgl.Count("glHint", {GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_FASTEST}), 1);
  EXPECT_EQ(_fgl.Count("glHint", {GL_CLIP_VOLUME_CLIPPING_HINT_EXT, GL_DONT_CARE}), 1);
}

TEST_F(DrawingState, WithNoAPIEveryPointerIsCallableAndDoesNothing)
{
  // The table and the library's current API are separate state, and both are switched to none.
  GFX_SetFunctionPointers(GAT_NONE);
  _pGfx->gl_eCurrentAPI = GAT_NONE;
  const BOOL bDepthTest = GFX_bDepthTest;
  static const DOUBLE adPlane[4] = {0, 0, 1, 0};
  INDEX aiElements[3] = {0, 1, 2};
  GFXVertex4 avtx[3] = {};
  GFXNormal4 anor[3] = {};
  GFXTexCoord atex[3] = {};
  GFXColor acol[3] = {};
  // Any name but 0 serves here: generating would overwrite it and deleting would zero it, so 7 at
  // the end proves that neither happened.
  ULONG ulName = 7;
  // Calls go through the table's pointers, so an entry left null would crash the test here.
  gfxEnableDepthWrite(); gfxEnableDepthBias(); gfxEnableDepthTest(); gfxEnableAlphaTest(); gfxEnableBlend();
  gfxEnableDither(); gfxEnableTexture(); gfxEnableClipping(); gfxEnableClipPlane(); gfxDisableDepthWrite();
  gfxDisableDepthBias(); gfxDisableDepthTest(); gfxDisableAlphaTest(); gfxDisableBlend(); gfxDisableDither();
  gfxDisableTexture(); gfxDisableClipping(); gfxDisableClipPlane(); gfxBlendFunc(GFX_ZERO, GFX_ZERO);
  gfxDepthFunc(GFX_LESS); gfxDepthRange(0, 0.5f); gfxCullFace(GFX_FACE_BACK); gfxFrontFace(GFX_FACE_CW);
  gfxClipPlane(adPlane); gfxSetOrtho(0, 1, 0, 1, 0, 1, FALSE); gfxSetFrustum(0, 1, 0, 1, 0, 1);
  gfxSetTextureMatrix(NULL); gfxSetViewMatrix(NULL); gfxPolygonMode(GFX_POLY_LINE);
  gfxSetTextureWrapping(GFX_WRAP_CLAMP, GFX_WRAP_CLAMP); gfxSetTextureModulation(2); gfxGenerateTexture(ulName);
  gfxDeleteTexture(ulName); gfxSetVertexArray(avtx, 3); gfxSetNormalArray(anor); gfxSetTexCoordArray(atex, FALSE);
  gfxSetColorArray(acol); gfxDrawElements(3, aiElements); gfxSetConstantColor(0xFFFFFFFF); gfxEnableColorArray();
  gfxDisableColorArray(); gfxFinish(); gfxLockArrays(); gfxEnableTruform(); gfxDisableTruform();
  gfxSetColorMask(0);
  EXPECT_EQ(ulName, 7u);
  EXPECT_EQ(GFX_bDepthTest, bDepthTest);
  EXPECT_EQ(_tpGlobal[0].tp_eWrapU, 0);
  // The mask of 0 set just before was ignored, so the getter still gives all channels.
  EXPECT_EQ(gfxGetColorMask(), 0xFFFFFFFFu);
  // nor do the functions beside the table reach a device
  EXPECT_EQ(gfxGetTexturePixRatio(1), 0);
  EXPECT_EQ(gfxGetFormatPixRatio(GL_RGBA8), 0);
  EXPECT_EQ(gfxGetTextureSize(1, FALSE), 0);
  ULONG aulTexels[4] = {0};
  gfxSetTexture(ulName, _tpPattern);
  gfxUploadTexture(aulTexels, 2, 2, GL_RGBA8, FALSE);
  gfxSetPattern(0x12345678);
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(_fgl.calls.empty()) << _fgl.calls.front().strName;
}

} // namespace
