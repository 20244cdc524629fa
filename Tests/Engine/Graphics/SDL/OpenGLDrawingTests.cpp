// Drawing through the real driver: Xvfb with Mesa's software renderer (llvmpipe). The context
// publishes what the driver has, uploads read back as the engine made them, frames of the
// engine's drawing leave the driver without errors, and what a draw port draws is grabbed and
// compared with ImageMagick against the picture it should make.

#include "../../Base/CommandOutput.h"
#include "../GfxTestSupport.h"
#include "../../Base/SDL/XvfbTestSupport.h"
#include "../../Math/ProjectionTestSupport.h"
#include "../../Models/GridModel.h"
#include "../../Ska/SkaTestSupport.h"
#include "../../Entities/EntityTestSupport.h"
#include "../../Brushes/RoomTestSupport.h"

#include <Engine/Engine.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Memory.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/DrawingState.h>
#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/RenderModel.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Templates/Stock_CShader.h>
#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/WorldRenderPrefs.h>
#include <Engine/Terrain/Terrain.h>

#include "../TestFont.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

class OpenGLDrawing : public ::testing::Test {
protected:
  SDL_Window *m_pWindow = nullptr;
  CViewPort *m_pvp = nullptr;

  void SetUp() override
  {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    XVFB_REQUIRE(xvfbtest::Connect([](const std::string &) { return xvfbtest::InitSDLVideo(1); }));
    _bDedicatedServer = FALSE;
    gfxtest::StartLibrary();
    con_bNoWarnings = 1;   // a message box would wait for a click
    ASSERT_TRUE(_pGfx->SetDisplayMode(GAT_OGL, 0, 0, 0, DD_DEFAULT));
    // the host's window, made after the engine's attributes so that its visual fits them
    _pGfx->SetupPixelFormat_OGL(NULL);
    m_pWindow = SDL_CreateWindow("gl", 0, 0, 64, 64, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    ASSERT_NE(m_pWindow, nullptr) << SDL_GetError();
    m_pvp = new CViewPort(64, 64, m_pWindow);
    ASSERT_TRUE(_pGfx->SetCurrentViewport_OGL(m_pvp));
  }
  void TearDown() override
  {
    if (_pGfx == NULL) {
      return;   // skipped before anything started
    }
    delete m_pvp;
    gfxtest::EndLibrary();
    if (m_pWindow != nullptr) {
      SDL_DestroyWindow(m_pWindow);
    }
    SDL_Quit();
  }
};

// The names the context tests for, in its order of testing.
const char *const _astrTested[] = {
  "GL_ARB_texture_compression", "GL_EXT_texture_compression_s3tc", "GL_3DFX_texture_compression_FXT1", "GL_S3_s3tc",
  "GL_EXT_texture_lod_bias", "GL_EXT_texture_filter_anisotropic", "GL_EXT_compiled_vertex_array",
  "GL_ATI_pn_triangles", "GL_EXT_texture_edge_clamp", "GL_EXT_clip_volume_hint",
};

std::vector<std::string> Words(const char *strText)
{
  std::istringstream iss(strText);
  std::vector<std::string> astrWords;
  for (std::string strWord; iss >> strWord;) {
    astrWords.push_back(strWord);
  }
  return astrWords;
}

TEST_F(OpenGLDrawing, TheContextPublishesWhatTheDriverHas)
{
  const std::vector<std::string> astrDriver = Words((const char *)pglGetString(GL_EXTENSIONS));
  std::vector<std::string> astrExpected;
  for (const char *strName : _astrTested) {
    if (std::find(astrDriver.begin(), astrDriver.end(), strName) != astrDriver.end()) {
      astrExpected.push_back(strName);
    }
  }
  const std::string strSupported = (const char *)_pGfx->gl_strSupportedExtensions;
  if (astrExpected.empty()) {
    EXPECT_EQ(strSupported, "none");
  } else {
    EXPECT_EQ(Words(strSupported.c_str()), astrExpected);
    EXPECT_EQ(strSupported.back(), ' ');
  }

  GLint iMaxSize = 0;
  pglGetIntegerv(GL_MAX_TEXTURE_SIZE, &iMaxSize);
  EXPECT_EQ(_pGfx->gl_pixMaxTextureDimension, iMaxSize);
  EXPECT_EQ(_pGfx->gl_ctTextureUnits, 1);
  EXPECT_EQ(pglActiveTextureARB, nullptr);
  EXPECT_TRUE(_pGfx->gl_ulFlags & GLF_32BITTEXTURES);
  EXPECT_FALSE(_pGfx->gl_ulFlags & GLF_EXT_TBUFFER);
  EXPECT_EQ(_pGfx->gl_iMaxTessellationLevel, 0);
  if (_pGfx->gl_fMaxTextureLODBias != 0) {
    EXPECT_GE(_pGfx->gl_fMaxTextureLODBias, 0.1f);
    EXPECT_LE(_pGfx->gl_fMaxTextureLODBias, 4.0f);
  }
  EXPECT_NE(_ptdFlat->td_ulName, 0u);
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
}

TEST_F(OpenGLDrawing, AMadeMipLevelReadsBackAsPairMeans)
{
  ULONG ulName = 0;
  CTexParams tp;
  gfxGenerateTexture(ulName);
  gfxSetTexture(ulName, tp);
  ULONG aulTexels[4] = {0x10203040, 0x30405060, 0xFF00FF01, 0x01FF0003};
  gfxUploadTexture(aulTexels, 4, 1, GL_RGBA8, FALSE);
  ULONG aulLevel1[2] = {0, 0};
  pglGetTexImage(GL_TEXTURE_2D, 1, GL_RGBA, GL_UNSIGNED_BYTE, aulLevel1);
  EXPECT_EQ(aulLevel1[0], 0x20304050u);
  EXPECT_EQ(aulLevel1[1], 0x807F7F02u);
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  gfxDeleteTexture(ulName);
}

// A texture read while the context runs is uploaded at once and keeps no frames: its first
// level reads back as the picture was, and its probe copy holds the 16 x 16 level.
TEST_F(OpenGLDrawing, ATextureReadUploadsItsPictureAndItsProbe)
{
  restest::StartEngineParts();
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  std::vector<ULONG> aulPicture(32 * 32);
  for (size_t i = 0; i < aulPicture.size(); i++) {
    aulPicture[i] = 0xFF000000 | (ULONG)((i * 53 + 200) & 0xFF) << 16 | (ULONG)((i * 91) & 0xFF) << 8 | (ULONG)(i & 0xFF);
  }
  UBYTE *pub = (UBYTE *)AllocMemory(32 * 32 * 4);
  memcpy(pub, aulPicture.data(), 32 * 32 * 4);
  CImageInfo ii;
  ii.Attach(pub, 32, 32, 32);
  {
    // kept in full colour: the optimal quality uploads it as it is
    CTextureData tdMade;
    tdMade.Create_t(&ii, 32, 15, TRUE);
    tdMade.Save_t(streamtest::Fnm("Textures/Real.tex"));
  }
  CTextureData td;
  td.Load_t(streamtest::Fnm("Textures/Real.tex"));
  EXPECT_EQ(td.td_pulFrames, nullptr);
  EXPECT_EQ(td.td_ulFormat, (ULONG)GL_RGBA8);
  std::vector<ULONG> aulRead(32 * 32);
  pglBindTexture(GL_TEXTURE_2D, td.td_ulName);
  pglGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, aulRead.data());
  EXPECT_EQ(aulRead, aulPicture);
  ASSERT_NE(td.td_ulProbeName, 0u);
  pglBindTexture(GL_TEXTURE_2D, td.td_ulProbeName);
  GLint iWidth = 0, iHeight = 0;
  pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &iWidth);
  pglGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &iHeight);
  EXPECT_EQ(iWidth * 100 + iHeight, 1616);
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
}

// Fills the common arrays with a grid of quads over the window.
void PushQuads(INDEX ctSide)
{
  const FLOAT fSize = 64.0f / ctSide;
  for (INDEX i = 0; i < ctSide * ctSide; i++) {
    const FLOAT fX = (i % ctSide) * fSize, fY = (i / ctSide) * fSize;
    const FLOAT afCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto &afCorner : afCorners) {
      GFXVertex4 &vtx = _avtxCommon.Push();
      vtx.x = fX + afCorner[0] * fSize;
      vtx.y = fY + afCorner[1] * fSize;
      vtx.z = 0.5f;
      GFXTexCoord &tex = _atexCommon.Push();
      tex.u = afCorner[0];
      tex.v = afCorner[1];
      GFXColor &col = _acolCommon.Push();
      col.r = col.g = col.b = 255;
      col.a = (UBYTE)(i * 16);
    }
  }
}

TEST_F(OpenGLDrawing, FramesOfTheEnginesDrawingLeaveNoErrors)
{
  std::vector<ULONG> aulTexels(16 * 4 + 8 * 2 + 4);   // 16 x 4 down to 4 x 1; the rest is made
  for (size_t i = 0; i < aulTexels.size(); i++) {
    aulTexels[i] = 0xFF000000 | (ULONG)(i * 0x010203);
  }
  ULONG ulTexture = 0;
  CTexParams tp;
  gfxGenerateTexture(ulTexture);
  gfxSetTexture(ulTexture, tp);
  gfxUploadTexture(aulTexels.data(), 16, 4, TS.ts_ulRGBA8, FALSE);
  ASSERT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  static const FLOAT afView[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  CVA_b2D = TRUE;

  for (INDEX iFrame = 0; iFrame < 100; iFrame++) {
    gfxSetOrtho(0, 64, 0, 64, 0, -1, FALSE);
    gfxSetViewMatrix(iFrame % 3 == 0 ? afView : NULL);
    gfxSetTextureMatrix(NULL);
    gfxDepthRange(0, iFrame % 2 ? 1.0f : 0.5f);
    if (iFrame % 2) {
      gfxEnableDepthTest();
      gfxEnableDepthWrite();
      gfxDepthFunc(GFX_LESS);
    } else {
      gfxDisableDepthTest();
      gfxDisableDepthWrite();
    }
    const GfxFace aeCull[] = {GFX_FACE_BACK, GFX_FACE_FRONT, GFX_FACE_NONE};
    gfxCullFace(aeCull[iFrame % 3]);
    gfxFrontFace(iFrame % 4 < 2 ? GFX_FACE_CCW : GFX_FACE_CW);
    pglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    // textured, blended quads; filtering, wrapping and modulation changing on the way
    INDEX iFilter = (iFrame % 2) ? 222 : 110, iAnisotropy = iFrame % 5;
    gfxSetTextureFiltering(iFilter, iAnisotropy);
    FLOAT fBias = (FLOAT)(iFrame % 3) - 1.0f;
    gfxSetTextureBiasing(fBias);
    gfxSetTextureWrapping(GFX_WRAP_REPEAT, iFrame % 2 ? GFX_WRAP_CLAMP : GFX_WRAP_REPEAT);
    gfxSetTextureModulation(1 + iFrame % 2);
    gfxSetTexture(ulTexture, tp);
    if (iFrame % 4 == 0) {
      gfxDisableBlend();
    } else {
      gfxEnableBlend();
      gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    }
    ogl_bAllowQuadArrays = iFrame % 10 < 5;
    PushQuads(1 + iFrame % 4);
    gfxFlushQuads();

    // stippled triangles through their own elements, with a constant colour
    gfxSetPattern(0xF0F0F0F0u >> (iFrame % 8));
    for (INDEX i = 0; i < _avtxCommon.Count() / 4; i++) {
      for (INDEX iCorner : {0, 1, 2}) {
        _aiCommonElements.Push() = i * 4 + iCorner;
      }
    }
    gfxFlushElements();
    gfxSetConstantColor(0x80FF80FF);
    gfxDisableTexture();
    gfxPolygonMode(GFX_POLY_LINE);
    gfxDrawElements(_aiCommonElements.Count(), &_aiCommonElements[0]);
    gfxPolygonMode(GFX_POLY_FILL);
    gfxEnableTexture();
    _avtxCommon.PopAll();
    _atexCommon.PopAll();
    _acolCommon.PopAll();
    _aiCommonElements.PopAll();

    SDL_GL_SwapWindow(m_pWindow);
    // the frame end forgets the projection
    GFX_fLastL = GFX_fLastR = GFX_fLastT = GFX_fLastB = GFX_fLastN = GFX_fLastF = 0;
    GFX_bViewMatrix = TRUE;
    ASSERT_EQ(pglGetError(), (GLenum)GL_NO_ERROR) << "frame " << iFrame;
  }
  CVA_b2D = FALSE;
  ogl_bAllowQuadArrays = 0;
  gfxDeleteTexture(ulTexture);
}

// Textures uploaded in full colour, as they are, and sampled unfiltered.
void UploadAsTheyAre(void)
{
  tex_iNormalQuality = 22;
  tex_iFiltering = 0;
  INDEX iFilter = 10, iAnisotropy = 1;
  gfxSetTextureFiltering(iFilter, iAnisotropy);
}

// The pixels of a picture as R, G, B bytes, rows top to bottom.
struct Picture {
  INDEX pixWidth = 0, pixHeight = 0;
  std::vector<UBYTE> aub;

  Picture(INDEX pixW, INDEX pixH) : pixWidth(pixW), pixHeight(pixH), aub(pixW * pixH * 3, 0) {}
  explicit Picture(const CImageInfo &ii) : pixWidth(ii.ii_pixWidth), pixHeight(ii.ii_pixHeight)
  {
    const INDEX ctBytes = ii.ii_iBitsPerPixel / 8;
    for (INDEX i = 0; i < pixWidth * pixHeight; i++) {
      aub.insert(aub.end(), ii.ii_pubPicture + i * ctBytes, ii.ii_pubPicture + i * ctBytes + 3);
    }
  }
  UBYTE *At(INDEX x, INDEX y) { return &aub[(y * pixWidth + x) * 3]; }
  void Set(INDEX x, INDEX y, COLOR col)
  {
    UBYTE *pub = At(x, y);
    pub[0] = col >> 24;
    pub[1] = col >> 16;
    pub[2] = col >> 8;
  }
  void Fill(INDEX x0, INDEX y0, INDEX pixW, INDEX pixH, COLOR col)
  {
    for (INDEX y = y0; y < y0 + pixH; y++) {
      for (INDEX x = x0; x < x0 + pixW; x++) {
        Set(x, y, col);
      }
    }
  }
  // Saved with the engine's own TGA writer.
  void Save(const std::string &strFile) const
  {
    UBYTE *pub = (UBYTE *)AllocMemory((INDEX)aub.size());
    memcpy(pub, aub.data(), aub.size());
    CImageInfo ii;
    ii.Attach(pub, pixWidth, pixHeight, 24);
    ii.SaveTGA_t(CTString(strFile.c_str()));
  }
};

// The port's picture, grabbed, the port unlocked and the picture saved as TGA.
Picture Grab(CDrawPort &dp, const char *strFile)
{
  CImageInfo ii;
  dp.GrabScreen(ii, 0);
  dp.Unlock();
  ii.SaveTGA_t(CTString(strFile));
  return Picture(ii);
}

// ImageMagick's count of differing pixels, or its complaint.
std::string DifferingPixels(const std::string &strFile0, const std::string &strFile1)
{
  const std::string strCommand =
    "compare -metric AE '" + streamtest::InstallDir() + strFile0 + "' '" + streamtest::InstallDir() + strFile1 + "' null: 2>&1";
  return CommandOutput(strCommand);
}

// The screen tint blends by its alpha: red at alpha 100 over black leaves 255 x 100 / 255 of
// red, not red nearly whole.
TEST_F(OpenGLDrawing, AScreenTintBlendsByItsAlpha)
{
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  EXPECT_TRUE(dp.Lock());
  dp.Fill(0x000000FF);
  dp.FillZBuffer(1.0f);
  dp.dp_ulBlendRed = 255 * 100;
  dp.dp_ulBlendAlpha = 100;
  dp.BlendScreen();
  CImageInfo ii;
  dp.GrabScreen(ii, 0);
  dp.Unlock();
  const Picture pic(ii);
  for (INDEX i : {0, 64 * 32 + 32, 64 * 64 - 1}) {
    EXPECT_NEAR(pic.aub[i * 3], 100, 2) << i;
    EXPECT_EQ(pic.aub[i * 3 + 1], 0) << i;
    EXPECT_EQ(pic.aub[i * 3 + 2], 0) << i;
  }
}

// A grab of a port whose rows are not a whole number of 4-byte words long reads each row
// where it starts: rows of 3 bytes a pixel are packed without padding on the way back.
TEST_F(OpenGLDrawing, GrabsOfOddWidthsKeepTheirRowsApart)
{
  CDrawPort &dpMain = m_pvp->vp_Raster.ra_dpMain;
  auto Opaque = [](ULONG ulR, ULONG ulG, ULONG ulB) { return (COLOR)(ulR << 24 | ulG << 16 | ulB << 8 | 0xFF); };
  auto Color = [&](INDEX x, INDEX y) { return Opaque(x * 16, y * 32, 100); };
  for (INDEX pixWidth : {13, 7, 2, 1}) {
    SCOPED_TRACE(pixWidth);
    EXPECT_TRUE(dpMain.Lock());
    dpMain.Fill(0x000000FF);
    for (INDEX y = 0; y < 7; y++) {
      for (INDEX x = 0; x < pixWidth; x++) {
        dpMain.Fill(5 + x, 9 + y, 1, 1, Color(x, y));
      }
    }
    CDrawPort dp(&dpMain, PIXaabbox2D(PIX2D(5, 9), PIX2D(5 + pixWidth, 16)));
    CImageInfo ii;
    dp.GrabScreen(ii, 0);
    dpMain.Unlock();
    ASSERT_EQ(ii.ii_pixWidth * 100 + ii.ii_pixHeight, pixWidth * 100 + 7);
    INDEX ctWrong = 0;
    for (INDEX y = 0; y < 7; y++) {
      for (INDEX x = 0; x < pixWidth; x++) {
        const UBYTE *pub = ii.ii_pubPicture + (y * pixWidth + x) * 3;
        const COLOR col = Opaque(pub[0], pub[1], pub[2]);
        if (col != Color(x, y) && ctWrong++ < 3) {
          ADD_FAILURE() << "pixel " << x << ", " << y << ": " << std::hex << col;
        }
      }
    }
  }
}

// Fills, a border, a patterned line, text in the host's console font and a picture, on a
// black port: grabbed, saved as TGA and compared with the picture the test draws itself. The
// picture is four 4 x 4 quadrants drawn at twice their size, sampled unfiltered; its edges,
// like the glyphs' cells, fall between pixel centres, so rounding cannot move them. Of the
// patterned line only the pixels inside a run of its pattern are compared: where the pattern
// changes, a pixel centre meets a texel edge.
TEST_F(OpenGLDrawing, WhatADrawPortDrawsIsWhatItShouldShow)
{
  restest::StartEngineParts();
  streamtest::MakeDirs(streamtest::InstallDir() + "Fonts");
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  for (const char *strFile : {"Fonts/Console1.fnt", "Fonts/Console1.tex"}) {
    const std::string strCopy =
      std::string("cp '" ZE_TEST_BINARY_DIR "/") + strFile + "' '" + streamtest::InstallDir() + strFile + "'";
    ASSERT_EQ(system(strCopy.c_str()), 0) << strCopy;
  }
  UploadAsTheyAre();
  const COLOR acolQuadrants[4] = {0x0000FFFF, 0xFFFFFFFF, 0x00FF00FF, 0xFFFF00FF};
  fonttest::WriteTexture(CTString("Textures/Quadrants.tex"), 8, 8, [&](INDEX i, INDEX j) {
    const COLOR col = acolQuadrants[(j / 4) * 2 + i / 4];
    return (ULONG)(0xFF000000 | (col >> 8 & 0xFF) << 16 | (col >> 16 & 0xFF) << 8 | col >> 24);
  });
  CTextureObject to;
  to.SetData_t(CTString("Textures/Quadrants.tex"));
  CFontData fd;
  fd.Load_t(CTString("Fonts/Console1.fnt"));

  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  dp.SetFont(&fd);
  auto Draw = [&](const char *strFile) {
    EXPECT_TRUE(dp.Lock());
    dp.Fill(0x000000FF);
    dp.Fill(8, 8, 16, 16, 0xFF0000FF);
    dp.DrawBorder(30, 4, 20, 12, 0x00FF00FF);
    dp.DrawLine(0, 30, 31, 30, 0xFFFFFFFF, 0xFF00FF00);
    dp.PutText("Hi!", 4, 48, 0xFFFF00FF);
    dp.PutTexture(&to, PIXaabbox2D(PIX2D(40, 40), PIX2D(56, 56)));
    return Grab(dp, strFile);
  };
  Picture picGrabbed = Draw("Grabbed.tga");
  ASSERT_EQ(picGrabbed.pixWidth * 100 + picGrabbed.pixHeight, 6464);

  Picture picWanted(64, 64);
  picWanted.Fill(8, 8, 16, 16, 0xFF0000FF);
  picWanted.Fill(30, 4, 20, 1, 0x00FF00FF);
  picWanted.Fill(30, 15, 20, 1, 0x00FF00FF);
  picWanted.Fill(30, 4, 1, 12, 0x00FF00FF);
  picWanted.Fill(49, 4, 1, 12, 0x00FF00FF);
  // 8 pixels on, 8 off from column 0; a line leaves out its last pixel
  for (INDEX x = 0; x < 31; x++) {
    if (x % 8 == 0) {
      memcpy(picWanted.At(x, 30), picGrabbed.At(x, 30), 3);
    } else if ((x / 8) % 2 == 0) {
      picWanted.Set(x, 30, 0xFFFFFFFF);
    }
  }
  for (INDEX iQuadrant = 0; iQuadrant < 4; iQuadrant++) {
    picWanted.Fill(40 + (iQuadrant % 2) * 8, 40 + (iQuadrant / 2) * 8, 8, 8, acolQuadrants[iQuadrant]);
  }
  // each glyph's cell but its last row, its ink where the pen less the ink's start puts it
  CImageInfo iiFont;
  fd.fd_ptdTexture->Export_t(iiFont, 0);
  ASSERT_EQ(iiFont.ii_iBitsPerPixel, 32);
  INDEX pixPen = 4;
  for (const char ch : std::string("Hi!")) {
    const CFontCharData &fcd = fd.fd_afcdChars[(UBYTE)ch];
    const INDEX pixLeft = pixPen - fcd.fcd_pixStart;
    for (INDEX y = 0; y < fd.fd_pixCharHeight - 1; y++) {
      for (INDEX x = 0; x < fd.fd_pixCharWidth; x++) {
        const UBYTE *pubTexel = iiFont.ii_pubPicture + ((fcd.fcd_pixY + y) * iiFont.ii_pixWidth + fcd.fcd_pixX + x) * 4;
        if (pubTexel[3] == 255) {
          picWanted.Set(pixLeft + x, 48 + y, 0xFFFF00FF);
        }
      }
    }
    pixPen += fcd.fcd_pixEnd - fcd.fcd_pixStart + fd.fd_pixCharSpacing;
  }
  picWanted.Save("Wanted.tga");

  EXPECT_EQ(DifferingPixels("Wanted.tga", "Grabbed.tga"), "0");
  // the same again
  Draw("Again.tga");
  EXPECT_EQ(DifferingPixels("Grabbed.tga", "Again.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  tex_iNormalQuality = 0;
}

// A pixel as a person tells it: each channel lit (above 200) or dark (below 50) as the colour says.
struct PixelRow {
  const char *strWhat;
  INDEX x, y;
  COLOR col;
};

template <size_t ctRows>
void ExpectPixels(Picture &pic, const PixelRow (&aRows)[ctRows])
{
  for (const PixelRow &row : aRows) {
    SCOPED_TRACE(row.strWhat);
    const UBYTE *pub = pic.At(row.x, row.y);
    for (INDEX iChannel = 0; iChannel < 3; iChannel++) {
      const bool bLit = (row.col >> (24 - 8 * iChannel) & 0xFF) != 0;
      EXPECT_EQ(pub[iChannel] > 200, bLit) << "channel " << iChannel << ": " << (int)pub[iChannel];
      EXPECT_EQ(pub[iChannel] < 50, !bLit) << "channel " << iChannel << ": " << (int)pub[iChannel];
    }
  }
}

// Particles in a 90-degree view (a unit at distance 10 is 3.2 pixels), a lens flare and two
// depth points over a corner whose depth is cleared nearer: each lights the pixels it should,
// in its colour, and two runs draw the same picture.
TEST_F(OpenGLDrawing, ParticlesFlaresAndDepthPointsOnTheDevice)
{
  restest::StartEngineParts();
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  fonttest::WriteTexture(CTString("Textures/White.tex"), 16, 16, [](INDEX, INDEX) { return (ULONG)0xFFFFFFFF; });
  CTextureObject to;
  to.SetData_t(CTString("Textures/White.tex"));
  CAnyProjection3D apr;
  apr = prtest::Perspective90(64, 64);
  gap_iOptimizeDepthReads = 0;

  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  BOOL bCovered = TRUE, bOpen = FALSE;
  auto Draw = [&](const char *strFile) {
    EXPECT_TRUE(dp.Lock());
    dp.Fill(0x000000FF);
    dp.FillZBuffer(1.0f);
    dp.FillZBuffer(4, 4, 8, 8, 0.3f);
    bCovered = dp.IsPointVisible(6, 6, 0.4f, 1);
    bOpen = dp.IsPointVisible(6, 57, 0.4f, 2);
    Particle_PrepareEntity(1.0f, FALSE, FALSE, NULL);
    Particle_PrepareSystem(&dp, apr);
    Particle_PrepareTexture(&to, PBT_ADD);
    Particle_SetTexturePart(16, 16, 0, 0);
    Particle_RenderSquare(FLOAT3D(0, 0, -10), 2.5f, 0, 0xFF0000FF);
    Particle_Flush();
    Particle_PrepareTexture(&to, PBT_BLEND);
    Particle_RenderLine(FLOAT3D(-5, 5, -10), FLOAT3D(5, 5, -10), 0.5f, 0x00FF00FF);
    Particle_Flush();
    Particle_EndSystem(TRUE);
    dp.RenderLensFlare(&to, 52, 52, 8, 8, 0, 0x0000FFFF);
    return Grab(dp, strFile);
  };
  Picture pic = Draw("Particles.tga");
  EXPECT_FALSE(bCovered);
  EXPECT_TRUE(bOpen);
  const PixelRow aRows[] = {
    {"square's centre", 32, 32, 0xFF0000FF}, {"square's inside", 26, 38, 0xFF0000FF},
    {"left of the square", 21, 32, 0x000000FF}, {"right of the square", 43, 32, 0x000000FF},
    {"line's middle", 32, 16, 0x00FF00FF}, {"line's left part", 18, 16, 0x00FF00FF},
    {"above the line", 32, 12, 0x000000FF}, {"below the line", 32, 20, 0x000000FF},
    {"beyond the line's end", 52, 16, 0x000000FF},
    {"flare's centre", 52, 52, 0x0000FFFF}, {"flare's inside", 49, 55, 0x0000FFFF},
    {"beside the flare", 45, 52, 0x000000FF},
  };
  ExpectPixels(pic, aRows);
  Draw("ParticlesAgain.tga");
  EXPECT_EQ(DifferingPixels("Particles.tga", "ParticlesAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  gap_iOptimizeDepthReads = 1;
}

// A grid of one quad stretched to 2 x 2 units, placed 4 in front of a 90-degree view of 64 x 64,
// with a 16 x 16 texture of four 8 x 8 quadrants sampled unfiltered: quadrant 0 bottom left, 1
// bottom right, 2 top left, 3 top right, each texel given as 0xAABBGGRR.
struct TexturedSquare {
  CModelData md;
  CModelObject mo;
  CAnyProjection3D apr;

  TexturedSquare(const char *strTexture, const std::function<ULONG(INDEX)> &funQuadrant)
  {
    restest::StartEngineParts();
    streamtest::MakeDirs(streamtest::InstallDir() + "Models");
    UploadAsTheyAre();
    fonttest::WriteTexture(CTString(strTexture), 16, 16,
                           [&](INDEX i, INDEX j) { return funQuadrant((j / 8) * 2 + i / 8); });
    modeltest::BuildGridModel(md, 1, 1);
    md.md_bIsEdited = TRUE;
    mo.SetData(&md);
    mo.mo_toTexture.SetData_t(CTString(strTexture));
    mo.StretchModel(FLOAT3D(2, 2, 2));
    apr = prtest::Perspective90(64, 64);
  }
  ~TexturedSquare() { tex_iNormalQuality = 0; }
  // One view pass over a port filled with a colour, the square set up at its place and handed
  // to the drawing; the grabbed picture is saved and returned.
  Picture Draw(CDrawPort &dp, COLOR colFill, const char *strFile, const std::function<void(CRenderModel &)> &funDraw)
  {
    EXPECT_TRUE(dp.Lock());
    dp.Fill(colFill);
    dp.FillZBuffer(1.0f);
    BeginModelRenderingView(apr, &dp);
    {
      CRenderModel rm;
      rm.SetObjectPlacement(CPlacement3D(FLOAT3D(-1, -1, -4), ANGLE3D(0, 0, 0)));
      mo.SetupModelRendering(rm);
      funDraw(rm);
    }
    EndModelRenderingView(TRUE);
    return Grab(dp, strFile);
  }
};

// The square through the model renderer's view pass covers pixels 24 to 40 both ways and shows
// each quadrant over 8 x 8 pixels, the texture's first rows at the model's bottom. The surface
// is unlit, so each pixel is its texel times 253 / 255.
TEST_F(OpenGLDrawing, AModelDrawsItsTextureWhereItStands)
{
  const COLOR acolQuadrants[4] = {0x0000FFFF, 0xFFFFFFFF, 0x00FF00FF, 0xFFFF00FF};
  TexturedSquare sq("Models/Square.tex", [&](INDEX iQuadrant) {
    const COLOR col = acolQuadrants[iQuadrant];
    return (ULONG)(0xFF000000 | (col >> 8 & 0xFF) << 16 | (col >> 16 & 0xFF) << 8 | col >> 24);
  });
  sq.md.md_MipInfos[0].mmpi_MappingSurfaces[0].ms_sstShadingType = SST_FULLBRIGHT;
  ASSERT_EQ(sq.mo.mo_toTexture.GetWidth(), 16);
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  auto Draw = [&](const char *strFile) {
    return sq.Draw(dp, 0x000000FF, strFile, [&](CRenderModel &rm) { sq.mo.RenderModel(rm); });
  };
  Picture pic = Draw("Model.tga");
  // the screen's rows run down, the model's up
  const PixelRow aRows[] = {
    {"bottom left", 28, 36, acolQuadrants[0]}, {"bottom right", 36, 36, acolQuadrants[1]},
    {"top left", 28, 28, acolQuadrants[2]},    {"top right", 36, 28, acolQuadrants[3]},
    {"left of it", 22, 30, 0x000000FF},        {"right of it", 42, 34, 0x000000FF},
    {"above it", 30, 22, 0x000000FF},          {"below it", 34, 42, 0x000000FF},
    {"its left column", 25, 30, acolQuadrants[2]}, {"its bottom row", 30, 39, acolQuadrants[0]},
  };
  ExpectPixels(pic, aRows);
  Draw("ModelAgain.tga");
  EXPECT_EQ(DifferingPixels("Model.tga", "ModelAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
}

// The projected shadow of the same square, cast by a light at the viewer onto a white wall 8
// units away: it covers the pixels the square itself would, and darkens the wall to black
// where the texture is opaque (its bottom-left and top-right quadrants) and not at all where
// it is transparent. The cast corners are twice as far as the square's, so the texture shows
// its quadrants in place only when the coordinates carry the projective factor.
TEST_F(OpenGLDrawing, AModelsShadowDarkensTheWallThroughItsTexturesAlpha)
{
  TexturedSquare sq("Models/Cutout.tex", [](INDEX iQuadrant) {
    return (ULONG)(iQuadrant == 0 || iQuadrant == 3 ? 0xFF0000FF : 0x0000FF00);
  });
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  auto Draw = [&](const char *strFile) {
    return sq.Draw(dp, 0xFFFFFFFF, strFile, [&](CRenderModel &rm) {
      sq.mo.RenderShadow(rm, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), 1e11f, 1e10f, 1.0f,
                         FLOATplane3D(FLOAT3D(0, 0, 1), -8.0f));
    });
  };
  Picture pic = Draw("Shadow.tga");
  const PixelRow aRows[] = {
    {"bottom left", 28, 36, 0x000000FF}, {"bottom right", 36, 36, 0xFFFFFFFF},
    {"top left", 28, 28, 0xFFFFFFFF},    {"top right", 36, 28, 0x000000FF},
    {"its left column", 25, 38, 0x000000FF}, {"its top row", 38, 25, 0x000000FF},
    {"left of it", 22, 36, 0xFFFFFFFF},  {"below it", 28, 42, 0xFFFFFFFF},
    {"right of it", 42, 28, 0xFFFFFFFF}, {"above it", 36, 22, 0xFFFFFFFF},
  };
  ExpectPixels(pic, aRows);
  Draw("ShadowAgain.tga");
  EXPECT_EQ(DifferingPixels("Shadow.tga", "ShadowAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
}

// The builders' skinned box turned so that its +x, +y and +z sides face a 90-degree view of
// 64 x 64 from 5 units away, lit by a light that each of those sides catches at another angle.
// Drawn flat (shaders off) and through the test shader with a one-colour texture, each side's
// centre shows the colour the lighting arithmetic gives: per channel, the ambient term twice
// the ambient colour (one texture unit: no overbrightening), the light's channel times the
// shade shifted right by 7, times the material (constant × model colour / 256) / 256; the
// texture then modulates it.
TEST_F(OpenGLDrawing, ASkinnedModelShowsItsSidesLitAsTheLightingArithmeticGives)
{
  restest::StartEngineParts();
  ASSERT_TRUE(skatest::InstallTestShaders(streamtest::InstallDir(), ZE_ZTESTSHADER_LIB));
  streamtest::MakeDirs(streamtest::InstallDir() + "Models");
  UploadAsTheyAre();
  const UBYTE aubTexel[3] = {200, 150, 100};
  fonttest::WriteTexture(CTString("Models/Box.tex"), 4, 4, [&](INDEX, INDEX) {
    return (ULONG)(0xFF000000 | aubTexel[2] << 16 | aubTexel[1] << 8 | aubTexel[0]);
  });
  ASSERT_FALSE(shaOverBrightningEnabled());

  // a turn that shows the three positive sides well
  FLOATmatrix3D mRotation;
  const ANGLE3D aCandidates[] = {ANGLE3D(45, -35, 0), ANGLE3D(-45, -35, 0), ANGLE3D(45, 35, 0), ANGLE3D(-45, 35, 0)};
  ANGLE3D aTurn;
  for (const ANGLE3D &a : aCandidates) {
    MakeRotationMatrixFast(mRotation, a);
    if (mRotation(3, 1) > 0.3f && mRotation(3, 2) > 0.3f && mRotation(3, 3) > 0.3f) {
      aTurn = a;
      break;
    }
  }
  MakeRotationMatrixFast(mRotation, aTurn);
  ASSERT_TRUE(mRotation(3, 1) > 0.3f && mRotation(3, 2) > 0.3f && mRotation(3, 3) > 0.3f);
  const FLOAT3D vPosition(0, 0, -5);
  const FLOAT3D vToLight = FLOAT3D(0.2f, 0.6f, 0.77f).Normalize();
  const COLOR colAmbient = 0x30201000, colLight = 0x80A0C000;

  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  CAnyProjection3D apr;
  apr = prtest::Perspective90(64, 64);
  auto Draw = [&](skatest::SkinnedBox &box, ULONG ulFlags, const char *strFile) {
    EXPECT_TRUE(dp.Lock());
    dp.Fill(0x000000FF);
    dp.FillZBuffer(1.0f);
    RM_BeginRenderingView(apr, &dp);
    RM_SetFlags(ulFlags);
    *RM_GetRenderFlags() = 0;
    RM_SetObjectPlacement(mRotation, vPosition);
    RM_SetLightColor(colAmbient, colLight);
    // the renderer lights with the direction towards the light, in the model's space
    RM_SetLightDirection(-vToLight);
    RM_RenderSKA(box.sb_mi);
    RM_EndRenderingView(TRUE);
    return Grab(dp, strFile);
  };
  // Each positive side's centre: where it shows, and the colour it must have there.
  auto ExpectSides = [&](Picture &pic, ULONG ulMaterial, bool bTextured) {
    for (INDEX iAxis = 1; iAxis <= 3; iAxis++) {
      SCOPED_TRACE(iAxis);
      FLOAT3D vNormal(0, 0, 0);
      vNormal(iAxis) = 1.0f;
      const FLOAT3D vCentre = mRotation * vNormal + vPosition;
      const INDEX x = (INDEX)(32.0f + 32.0f * vCentre(1) / -vCentre(3));
      const INDEX y = (INDEX)(32.0f - 32.0f * vCentre(2) / -vCentre(3));
      const FLOAT fDot = vNormal % vToLight;
      const ULONG ulShade = (ULONG)(std::min(fDot, 1.0f) * 255.0f);
      const UBYTE *pub = pic.At(x, y);
      for (INDEX i = 0; i < 3; i++) {
        const ULONG ulAmbient = (colAmbient >> (24 - 8 * i) & 0xFF) * 2;
        const ULONG ulLight = colLight >> (24 - 8 * i) & 0xFF;
        ULONG ulLit = std::min((ulAmbient + ((ulShade * ulLight) >> 7)) * ulMaterial / 256, (ULONG)255);
        if (bTextured) {
          ulLit = (ulLit * aubTexel[i] + 127) / 255;
        }
        EXPECT_NEAR(pub[i], (int)ulLit, 1) << "channel " << i << " at " << x << ", " << y;
      }
    }
    // around it, nothing
    for (const auto &xy : {std::make_pair(2, 2), std::make_pair(61, 61), std::make_pair(2, 61)}) {
      const UBYTE *pub = pic.At(xy.first, xy.second);
      EXPECT_EQ(pub[0] + pub[1] + pub[2], 0) << xy.first << ", " << xy.second;
    }
  };

  {
    // flat: constant 0xCD of a white model is a material of 204
    skatest::SkinnedBox box;
    Picture pic = Draw(box, 0, "SkaFlat.tga");
    ExpectSides(pic, 204, false);
    Draw(box, 0, "SkaFlatAgain.tga");
    EXPECT_EQ(DifferingPixels("SkaFlat.tga", "SkaFlatAgain.tga"), "0");
  }
  {
    // through the test shader in white on a white model, 255 × 255 / 256 = 254, lit, not full-bright
    skatest::SkinnedBox box(skatest::LIT_SHADER, skatest::LIT_SHADER);
    for (INDEX iSrf = 0; iSrf < 2; iSrf++) {
      ShaderParams &sp = box.Surface(iSrf).msrf_ShaderParams;
      sp.sp_acolColors[0] = 0xFFFFFFFF;
      sp.sp_ulFlags = 0;
    }
    MeshInstance &mshi = box.sb_mi.mi_aMeshInstances[0];
    mshi.mshi_aTextures.New(1);
    mshi.mshi_aTextures[0].SetData_t(CTString("Models/Box.tex"));
    mshi.mshi_aTextures[0].SetName("Box.tex");
    Picture pic = Draw(box, RMF_SHOWTEXTURE, "SkaShaded.tga");
    ExpectSides(pic, 254, true);
    Draw(box, RMF_SHOWTEXTURE, "SkaShadedAgain.tga");
    EXPECT_EQ(DifferingPixels("SkaShaded.tga", "SkaShadedAgain.tga"), "0");
  }
  RM_SetFlags(RMF_SHOWTEXTURE);
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  _pShaderStock->FreeUnused();
  tex_iNormalQuality = 0;
}

// On a white port seen by a 90-degree view of 64 x 64: a skeletal model's blob of full
// intensity blackens the floor under its 2 x 2 x 2 box 4 ahead, drawn with the model
// renderer's blobs when its pass ends, a trapezoid from row 38 (its far edge) to row 43 (its
// near one); and a second model's collision box, shown 5 to 7 ahead and 1.5 up, lets the white
// through both its front and back faces, each green at alpha 0x7F (red and blue 63 × 0.498 +
// 255 × 0.502 = 159, then 63 × 0.498 + 159 × 0.502 = 111), under black edges.
TEST_F(OpenGLDrawing, ASkeletalBlobBlackensTheFloorAndACollisionBoxShowsThroughItsFaces)
{
  restest::StartEngineParts();
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  CAnyProjection3D apr;
  apr = prtest::Perspective90(64, 64);
  CModelInstance miBlob, miBox;
  miBlob.AddColisionBox("Stand", FLOAT3D(-1, -1, -1), FLOAT3D(1, 1, 1));
  miBox.AddColisionBox("Stand", FLOAT3D(-1, -1, -1), FLOAT3D(1, 1, 1));
  FLOATplane3D plFloor(FLOAT3D(0, 1, 0), -1.0f);
  auto Draw = [&](const char *strFile) {
    EXPECT_TRUE(dp.Lock());
    dp.Fill(0xFFFFFFFF);
    dp.FillZBuffer(1.0f);
    BeginModelRenderingView(apr, &dp);
    RM_BeginRenderingView(apr, &dp);
    RM_SetFlags(RMF_SHOWTEXTURE);
    *RM_GetRenderFlags() = 0;
    RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0, 0, -4), ANGLE3D(0, 0, 0)));
    miBlob.AddSimpleShadow(1.0f, plFloor);
    ska_bShowColision = TRUE;
    RM_SetObjectPlacement(CPlacement3D(FLOAT3D(0, 1.5f, -6), ANGLE3D(0, 0, 0)));
    RM_RenderSKA(miBox);
    ska_bShowColision = FALSE;
    EndModelRenderingView(FALSE);
    RM_EndRenderingView(TRUE);
    return Grab(dp, strFile);
  };
  Picture pic = Draw("SkaOverlay.tga");
  const PixelRow aRows[] = {
    {"the blob", 32, 41, 0x000000FF},          {"beyond the blob", 32, 36, 0xFFFFFFFF},
    {"before the blob", 32, 47, 0xFFFFFFFF},   {"left of the blob", 8, 41, 0xFFFFFFFF},
    {"above the box", 32, 10, 0xFFFFFFFF},     {"left of the box", 10, 22, 0xFFFFFFFF},
  };
  ExpectPixels(pic, aRows);
  for (const auto &xy : {std::make_pair(32, 22), std::make_pair(30, 25)}) {
    SCOPED_TRACE(xy.first);
    const UBYTE *pub = pic.At(xy.first, xy.second);
    EXPECT_GT(pub[1], 245);
    EXPECT_NEAR(pub[0], 111, 6);
    EXPECT_NEAR(pub[2], 111, 6);
  }
  // the front face's left edge, 25.6 across
  INDEX iDarkest = 255;
  for (INDEX x = 24; x <= 27; x++) {
    iDarkest = std::min<INDEX>(iDarkest, pic.At(x, 22)[1]);
  }
  EXPECT_LT(iDarkest, 50);
  Draw("SkaOverlayAgain.tga");
  EXPECT_EQ(DifferingPixels("SkaOverlay.tga", "SkaOverlayAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
}

// The editor's default layer texture, which every new terrain takes, in red.
void InstallRedDefaultLayer(void)
{
  enttest::StartEntityParts();
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures/Editor");
  fonttest::WriteTexture(CTString("Textures/Editor/Default.TEX"), 16, 16, [](INDEX, INDEX) { return (ULONG)0xFF0000FF; });
}

// A world whose only entity is a flat terrain of one layer with a red texture, seen through
// the world renderer from 2 m above the ground looking level: the ground fills the view below
// the horizon with the layer's red, and the world's blue background fills it above.
TEST_F(OpenGLDrawing, ATerrainFillsTheViewBelowTheHorizonWithItsLayer)
{
  InstallRedDefaultLayer();
  const CWorldRenderPrefs wrpSaved = _wrpWorldRenderPrefs;
  _wrpWorldRenderPrefs.wrp_shtShadows = 0;
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  auto Draw = [&](const char *strFile) {
    CWorld wo;
    wo.SetBackgroundColor(0x0000FFFF);
    CEntity *pen = enttest::Create(wo, "Base");
    pen->InitAsTerrain();
    CPerspectiveProjection3D pr = prtest::Perspective90(64, 64);
    pr.pr_plViewer = CPlacement3D(FLOAT3D(120, 2, 120), ANGLE3D(0, 0, 0));
    CAnyProjection3D apr;
    apr = pr;
    EXPECT_TRUE(dp.Lock());
    RenderView(wo, *pen, apr, dp);
    return Grab(dp, strFile);
  };
  Picture pic = Draw("Terrain.tga");
  const PixelRow aRows[] = {
    {"ground at the left", 4, 60, 0xFF0000FF},  {"ground in the middle", 32, 48, 0xFF0000FF},
    {"ground at the right", 60, 56, 0xFF0000FF}, {"sky at the left", 4, 4, 0x0000FFFF},
    {"sky in the middle", 32, 20, 0x0000FFFF},   {"sky at the right", 60, 12, 0x0000FFFF},
  };
  ExpectPixels(pic, aRows);
  Draw("TerrainAgain.tga");
  EXPECT_EQ(DifferingPixels("Terrain.tga", "TerrainAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  _wrpWorldRenderPrefs = wrpSaved;
}

// The same red ground drawn by the terrain alone under haze from 4 m to 20 m, white at full
// alpha and thickening evenly over that range: near the viewer, at the bottom of the view, the
// ground keeps its red; just below the horizon, 40 m off and more, it is white; the sky, where
// no terrain is, keeps the port's blue.
TEST_F(OpenGLDrawing, HazeWhitensTheFarGroundOfATerrain)
{
  InstallRedDefaultLayer();
  const CWorldRenderPrefs wrpSaved = _wrpWorldRenderPrefs;
  _wrpWorldRenderPrefs.wrp_shtShadows = 0;
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  auto Draw = [&](const char *strFile) {
    CTerrain tr;
    tr.CreateEmptyTerrain_t(257, 257);
    tr.SetTerrainSize(FLOAT3D(256, 50, 256));
    tr.ReBuildTerrain();
    CPerspectiveProjection3D pr = prtest::Perspective90(64, 64);
    pr.pr_plViewer = CPlacement3D(FLOAT3D(120, 2, 120), ANGLE3D(0, 0, 0));
    pr.Prepare();
    CAnyProjection3D apr;
    apr = pr;
    EXPECT_TRUE(dp.Lock());
    dp.Fill(0x0000FFFF);
    dp.FillZBuffer(1.0f);
    CHazeParameters hp;
    hp.hp_ulFlags = 0;
    hp.hp_fNear = 4.0f;
    hp.hp_fFar = 20.0f;
    hp.hp_iSize = 32;
    hp.hp_colHaze = 0xFFFFFFFF;
    hp.hp_iAttenuation = AT_LINEAR;
    hp.hp_fDensity = 1.0f / 16.0f;
    StartHaze(hp, pr.pr_vViewerPosition, pr.pr_mWorldToView);
    tr.te_ulFlags |= TR_HAS_HAZE;
    tr.Render(apr, &dp);
    StopHaze();
    return Grab(dp, strFile);
  };
  Picture pic = Draw("TerrainHaze.tga");
  const PixelRow aRows[] = {
    {"near ground at the left", 4, 62, 0xFF0000FF}, {"near ground in the middle", 32, 60, 0xFF0000FF},
    {"far ground at the left", 4, 33, 0xFFFFFFFF},  {"far ground in the middle", 32, 34, 0xFFFFFFFF},
    {"far ground at the right", 60, 33, 0xFFFFFFFF}, {"sky", 32, 20, 0x0000FFFF},
  };
  ExpectPixels(pic, aRows);
  Draw("TerrainHazeAgain.tga");
  EXPECT_EQ(DifferingPixels("TerrainHaze.tga", "TerrainHazeAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  _wrpWorldRenderPrefs = wrpSaved;
}

// The world editor lights a terrain from the lights of its world: a white point light 5 m above
// the middle of a terrain with a red layer, seen from 35 m straight above, leaves a red pool
// under it, and the ground beyond its 15 m fall-off black, where the shadow map multiplied
// over the layer holds no light.
TEST_F(OpenGLDrawing, AnEditorTerrainIsLitWhereItsLightReaches)
{
  enttest::StartEntityParts();
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures/Editor");
  fonttest::WriteTexture(CTString("Textures/Editor/Default.TEX"), 16, 16, [](INDEX, INDEX) { return (ULONG)0xFF0000FF; });
  const CWorldRenderPrefs wrpSaved = _wrpWorldRenderPrefs;
  const BOOL bEditorSaved = _bWorldEditorApp;
  _wrpWorldRenderPrefs.wrp_shtShadows = SHT_RECALCULATED;
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  auto Draw = [&](const char *strFile) {
    CWorld wo;
    _bWorldEditorApp = TRUE;
    wo.SetBackgroundColor(0x0000FFFF);
    CEntity *pen = enttest::Create(wo, "Base");
    pen->InitAsTerrain();
    CEntity *penLight = enttest::Create(wo, "Light");
    enttest::Property<FLOAT>(penLight, "Fall-off") = 15.0f;
    enttest::Property<FLOAT>(penLight, "Hot-spot") = 10.0f;
    enttest::Property<ULONG>(penLight, "Flags") = 0;
    penLight->Initialize(EVoid());
    penLight->SetPlacement(CPlacement3D(FLOAT3D(120, 5, 120), ANGLE3D(0, 0, 0)));
    CPerspectiveProjection3D pr = prtest::Perspective90(64, 64);
    pr.pr_plViewer = CPlacement3D(FLOAT3D(120, 35, 120), ANGLE3D(0, -90, 0));
    CAnyProjection3D apr;
    apr = pr;
    EXPECT_TRUE(dp.Lock());
    RenderView(wo, *pen, apr, dp);
    Picture pic = Grab(dp, strFile);
    // the world goes outside the editor: its lights leave nothing to relight
    _bWorldEditorApp = bEditorSaved;
    return pic;
  };
  Picture pic = Draw("LitTerrain.tga");
  const PixelRow aRows[] = {
    {"under the light", 32, 32, 0xFF0000FF},       {"within the hot spot", 36, 28, 0xFF0000FF},
    {"far at the top left", 4, 4, 0x000000FF},      {"far at the bottom right", 60, 60, 0x000000FF},
    {"far in the middle of the left", 2, 32, 0x000000FF},
  };
  ExpectPixels(pic, aRows);
  Draw("LitTerrainAgain.tga");
  EXPECT_EQ(DifferingPixels("LitTerrain.tga", "LitTerrainAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  _wrpWorldRenderPrefs = wrpSaved;
}

// The editor's overlay of a room seen from its middle, its polygons not drawn, over a black
// port: the far wall's corners, at x and y of +-2.0625 and 4 ahead, fall on the pixel centres
// 15 and 48 and wear red 3 x 3 markers, seen where no edge drawn later crosses them; the
// wall's edges between them are green; the middle of the view and of the wall, and the
// ceiling between the side walls' edges, stay black.
TEST_F(OpenGLDrawing, AnEditorSeesTheVerticesAndEdgesOfTheRoomAroundTheViewer)
{
  enttest::StartEntityParts();
  const CWorldRenderPrefs wrpSaved = _wrpWorldRenderPrefs;
  _wrpWorldRenderPrefs.wrp_shtShadows = 0;
  _wrpWorldRenderPrefs.wrp_ftPolygons = FT_NONE;
  _wrpWorldRenderPrefs.wrp_ftVertices = FT_FLAT;
  _wrpWorldRenderPrefs.wrp_colVertices = 0xFF000000;
  _wrpWorldRenderPrefs.wrp_ftEdges = FT_FLAT;
  _wrpWorldRenderPrefs.wrp_colEdges = 0x00FF0000;
  CDrawPort &dp = m_pvp->vp_Raster.ra_dpMain;
  auto Draw = [&](const char *strFile) {
    CWorld wo;
    CEntity *penHall = enttest::Create(wo, "Hall");
    penHall->Initialize(EVoid());
    CBrushSector &bsc = roomtest::AddBox(penHall->en_pbrBrush, FLOAT3D(-2.0625f, -2.0625f, -4), FLOAT3D(2.0625f, 2.0625f, 2));
    wo.wo_baBrushes->CalculateBoundingBoxes();
    CEntity *penViewer = roomtest::NewEntity(wo, FLOAT3D(0, 0, 0));
    AddRelationPair(bsc.bsc_rsEntities, penViewer->en_rdSectors);
    CAnyProjection3D apr;
    apr = prtest::Perspective90(64, 64);
    EXPECT_TRUE(dp.Lock());
    dp.Fill(0x000000FF);
    RenderView(wo, *penViewer, apr, dp);
    return Grab(dp, strFile);
  };
  Picture pic = Draw("Overlay.tga");
  const PixelRow aRows[] = {
    {"top left marker", 14, 16, 0xFF0000FF},      {"top left marker", 16, 14, 0xFF0000FF},
    {"top right marker", 47, 14, 0xFF0000FF},     {"top right marker", 49, 16, 0xFF0000FF},
    {"bottom left marker", 14, 47, 0xFF0000FF},   {"bottom left marker", 16, 49, 0xFF0000FF},
    {"bottom right marker", 49, 47, 0xFF0000FF},  {"bottom right marker", 47, 49, 0xFF0000FF},
    {"top edge", 32, 15, 0x00FF00FF},             {"left edge", 15, 32, 0x00FF00FF},
    {"bottom edge", 40, 48, 0x00FF00FF},          {"right edge", 48, 24, 0x00FF00FF},
    {"middle of the view", 32, 32, 0x000000FF},   {"inside the wall", 24, 40, 0x000000FF},
    {"above the far wall", 32, 8, 0x000000FF},    {"beside the corner's marker", 18, 18, 0x000000FF},
  };
  ExpectPixels(pic, aRows);
  Draw("OverlayAgain.tga");
  EXPECT_EQ(DifferingPixels("Overlay.tga", "OverlayAgain.tga"), "0");
  EXPECT_EQ(pglGetError(), (GLenum)GL_NO_ERROR);
  _wrpWorldRenderPrefs = wrpSaved;
}

}  // namespace
