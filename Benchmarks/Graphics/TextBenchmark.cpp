// Text and the textured quad queue of draw ports on a null OpenGL, so that only the engine's
// work counts: a text of 2000 drawn characters in 25 lines (a fifth of it bold, with colour
// codes) printed with PutText and measured with GetTextWidth, and a queue of quads flushed at
// once. Reports the CPU time per character and per queued quad and the draw calls made.
//
// Usage: TextBenchmark [work directory]   (default /tmp/ze_text_bench; the font texture is
//   written there with the engine's texture writer)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "NullGL.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <cstdio>
#include <string>

static const char *_strUsage = "Usage: TextBenchmark [work directory]   (default /tmp/ze_text_bench)\n";

static const int _ctLines = 25, _ctLineChars = 80, _ctQuads = 1000;

// 25 lines of 80 drawn characters; every fifth word bold, every third coloured.
static std::string MakeText(void)
{
  std::string str;
  int iWord = 0;
  for (int iLine = 0; iLine < _ctLines; iLine++) {
    int ctChars = 0;
    while (ctChars < _ctLineChars) {
      const int ctWord = std::min(_ctLineChars - ctChars, 8);
      const bool bBold = iWord % 5 == 0, bColour = iWord % 3 == 0;
      str += bColour ? "^c40C0FF" : "";
      str += bBold ? "^b" : "";
      for (int i = 0; i < ctWord; i++) {
        str += (char)('a' + (iWord * 7 + i) % 26);
      }
      str += bBold ? "^B" : "";
      str += bColour ? "^C" : "";
      ctChars += ctWord;
      iWord++;
    }
    str += "\n";
  }
  return str;
}

// A font of 16 x 16 cells of 8 x 16 texels, proportional, ink in columns 1..6.
static void MakeFont(CFontData &fd)
{
  const INDEX pixW = 128, pixH = 256;
  ULONG *pul = (ULONG *)AllocMemory(pixW * pixH * 4);
  for (INDEX i = 0; i < pixW * pixH; i++) {
    pul[i] = (i % 8) >= 1 && (i % 8) <= 6 ? 0xFFFFFFFF : 0x00FFFFFF;
  }
  CImageInfo ii;
  ii.Attach((UBYTE *)pul, pixW, pixH, 32);
  CTextureData td;
  td.Create_t(&ii, pixW, 1, TRUE);
  td.Save_t(CTString("Font.tex"));
  fd.fd_ptdTexture = _pTextureStock->Obtain_t(CTString("Font.tex"));
  fd.fd_pixCharWidth = 8;
  fd.fd_pixCharHeight = 16;
  for (INDEX c = 0; c < 256; c++) {
    fd.fd_afcdChars[c].fcd_pixX = (c % 16) * 8;
    fd.fd_afcdChars[c].fcd_pixY = (c / 16) * 16;
    fd.fd_afcdChars[c].fcd_pixStart = 1;
    fd.fd_afcdChars[c].fcd_pixEnd = 7;
  }
}

int main(int argc, char *argv[])
{
  CheckCommandLine(argc, argv, 1, _strUsage);
  const std::string strDir = argc > 1 ? argv[1] : "/tmp/ze_text_bench";
  PrintReportHead("TextBenchmark", 1);
  if (system(("mkdir -p '" + strDir + "'").c_str()) != 0) {
    fprintf(stderr, "TextBenchmark: %s cannot be made\n", strDir.c_str());
    return 1;
  }

  new CTimer(FALSE);
  CTStream::EnableStreamHandling();
  _fnmApplicationPath = CTString((strDir + "/").c_str());
  _pShell = new CShell;
  _pShell->Initialize();
  _pTextureStock = new CStock_CTextureData;
  _pGfx = new CGfxLibrary;
  _pGfx->Init();
  nullgl::StartContext();

  CFontData fd;
  CTextureObject to;
  try {
    MakeFont(fd);
    to.SetData_t(CTString("Font.tex"));
  } catch (char *strError) {
    fprintf(stderr, "TextBenchmark: %s\n", strError);
    return 1;
  }
  CViewPort vp(1024, 768, NULL);
  CDrawPort &dp = vp.vp_Raster.ra_dpMain;
  dp.SetFont(&fd);
  if (!dp.Lock()) {
    fprintf(stderr, "TextBenchmark: the port cannot be locked\n");
    return 1;
  }

  const CTString strText = MakeText().c_str();
  const int ctChars = _ctLines * _ctLineChars;
  const int ctRepeats = 200, ctRuns = 9;
  int ctDrawCalls = nullgl::_ctDrawCalls;
  dp.PutText(strText, 0, 0, 0xFFFFFFFF);
  const int ctTextDraws = nullgl::_ctDrawCalls - ctDrawCalls;
  const int ctTextVertices = _avtxCommon.Count();
  const double dPut = MedianTime(ctRuns, [&] {
    for (int i = 0; i < ctRepeats; i++) {
      dp.PutText(strText, 0, 0, 0xFFFFFFFF);
    }
  }) / ctRepeats;
  volatile INDEX pixWidth = 0;
  const double dWidth = MedianTime(ctRuns, [&] {
    for (int i = 0; i < ctRepeats; i++) {
      pixWidth = pixWidth + dp.GetTextWidth(strText);
    }
  }) / ctRepeats;

  auto Queue = [&] {
    dp.InitTexture(&to);
    for (int i = 0; i < _ctQuads; i++) {
      const FLOAT fX = (FLOAT)(i % 40) * 16, fY = (FLOAT)(i / 40) * 16;
      dp.AddTexture(fX, fY, fX + 16, fY + 16, 0.0f, 0.0f, 0.5f, 0.5f, 0xFFFFFFC0);
    }
    dp.FlushRenderingQueue();
  };
  ctDrawCalls = nullgl::_ctDrawCalls;
  Queue();
  const int ctQueueDraws = nullgl::_ctDrawCalls - ctDrawCalls;
  const double dQueue = MedianTime(ctRuns, [&] {
    for (int i = 0; i < ctRepeats / 10; i++) {
      Queue();
    }
  }) / (ctRepeats / 10);
  dp.Unlock();

  printf("null OpenGL: %d characters in %d lines (%d quads with the bold copies), %d quads a queue, "
         "median of %d runs\n", ctChars, _ctLines, ctTextVertices / 4, _ctQuads, ctRuns);
  PrintFigure("PutText per character", dPut * 1e6 / ctChars, "us", 4);
  PrintFigure("PutText of the whole text", dPut * 1e3, "ms (target under 0.5 ms)", 4);
  PrintFigure("GetTextWidth per character", dWidth * 1e6 / ctChars, "us", 4);
  PrintFigure("queued quad (AddTexture and its share of the flush)", dQueue * 1e6 / _ctQuads, "us", 4);
  PrintFigure("draw calls a text", ctTextDraws, "(target 1)", 0);
  PrintFigure("draw calls a queue", ctQueueDraws, "(target 1)", 0);
  return 0;
}
