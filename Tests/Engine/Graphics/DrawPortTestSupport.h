#pragma once
// Draw ports on the recording fake: a fixture whose device forgets the projection and the
// port it last saw, so that every test sees its own calls; textures written with the engine's
// own writer and read through the stock, among them the test font (TestFont.h).

#include "GLTestSupport.h"
#include "TestFont.h"

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Raster.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/Geometry.h>

#include <functional>
#include <string>

namespace dptest {

// A texture file "Textures/<name>" of the given size in pixels (see fonttest::WriteTexture).
inline CTFileName WriteTexture(const std::string &strName, INDEX pixWidth, INDEX pixHeight,
                               const std::function<ULONG(INDEX, INDEX)> &funPixel)
{
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  const CTFileName fnm = CTString(("Textures/" + strName).c_str());
  fonttest::WriteTexture(fnm, pixWidth, pixHeight, funPixel);
  return fnm;
}

inline void MakeFont(CFontData &fd, BOOL bFixedWidth = FALSE)
{
  streamtest::MakeDirs(streamtest::InstallDir() + "Textures");
  fonttest::MakeFont(fd, CTString("Textures/Font.tex"), bFixedWidth);
}

class DrawPortTest : public gltest::FakeGLTest {
protected:
  void SetUp() override
  {
    gltest::FakeGLTest::SetUp();
    StartContext();
    GFX_fLastL = GFX_fLastR = GFX_fLastT = GFX_fLastB = GFX_fLastN = GFX_fLastF = 0;
    GFX_ulLastDrawPortID = 0;
  }
  void TearDown() override
  {
    _slTexSaturation = 256;
    _slTexHueShift = 0;
    ogl_bGrabDepthBuffer = 0;
    gfx_bDecoratedText = 1;
    gltest::FakeGLTest::TearDown();
  }
};

// The common arrays as drawn last: positions, texture coordinates and colours.
inline std::vector<std::vector<double>> Positions(void)
{
  std::vector<std::vector<double>> aad;
  for (INDEX i = 0; i < _avtxCommon.Count(); i++) {
    aad.push_back({_avtxCommon[i].x, _avtxCommon[i].y, _avtxCommon[i].z});
  }
  return aad;
}
inline std::vector<std::vector<double>> TexCoords(void)
{
  std::vector<std::vector<double>> aad;
  for (INDEX i = 0; i < _atexCommon.Count(); i++) {
    aad.push_back({_atexCommon[i].u, _atexCommon[i].v});
  }
  return aad;
}
// Colours as 0xRRGGBBAA words.
inline std::vector<ULONG> Colors(void)
{
  std::vector<ULONG> aul;
  for (INDEX i = 0; i < _acolCommon.Count(); i++) {
    const GFXColor &col = _acolCommon[i];
    aul.push_back((ULONG)col.r << 24 | (ULONG)col.g << 16 | (ULONG)col.b << 8 | col.a);
  }
  return aul;
}

inline PIXaabbox2D Box(int iMinX, int iMinY, int iMaxX, int iMaxY)
{
  return PIXaabbox2D(PIX2D(iMinX, iMinY), PIX2D(iMaxX, iMaxY));
}

// A port of 200 x 100 pixels at (100, 50) of a 640 x 480 raster, locked.
class DrawingTest : public DrawPortTest {
protected:
  CViewPort *m_pvp = nullptr;
  CDrawPort *m_pdp = nullptr;

  void SetUp() override
  {
    DrawPortTest::SetUp();
    m_pvp = new CViewPort(640, 480, NULL);
    m_pdp = new CDrawPort(&m_pvp->vp_Raster.ra_dpMain, Box(100, 50, 300, 150));
    ASSERT_TRUE(m_pdp->Lock());
    gltest::_fgl.calls.clear();
  }
  void TearDown() override
  {
    m_pdp->Unlock();
    delete m_pdp;
    delete m_pvp;
    DrawPortTest::TearDown();
  }
  // The vertices of the lines drawn, two numbers a vertex.
  std::vector<double> LineVertices(void) const
  {
    std::vector<double> ad;
    for (const gltest::GLCall *pcall : gltest::_fgl.Calls("glVertex2f")) {
      ad.insert(ad.end(), pcall->adArgs.begin(), pcall->adArgs.end());
    }
    return ad;
  }
};

} // namespace dptest
