// The device's texture reload (RefreshTextures) over textures of 256 x 256 pixels read from a
// group archive: every texture is read, prepared (mip maps, size limit, format, dithering at the
// default settings) and uploaded. Reports the whole reload, then preparation and upload apart:
// preparation is a reload of the same textures kept static (read and prepared, not uploaded),
// upload is a forced upload of the frames those keep.
//
// Usage: TextureBenchmark [fake|window] [textures] [work directory]
//   fake:   a null OpenGL behind the engine's function table, so only the engine's work counts
//   window: a real context in an SDL window (Xvfb with LIBGL_ALWAYS_SOFTWARE=1
//           GALLIUM_DRIVER=llvmpipe will do)
//   (defaults: fake, 200 textures, /tmp/ze_texture_bench; the archive is made there on first use
//   with the engine's texture writer and Python's zipfile, and kept for later runs)

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "NullGL.h"

#include <Engine/Base/Memory.h>
#include <Engine/Base/Shell.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Unzip.h>
#include <Engine/Base/VirtualFileSystem.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ImageInfo.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>
#include <Engine/Templates/Stock_CTextureData.h>

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

static const char *_strUsage =
  "Usage: TextureBenchmark [fake|window] [textures] [work directory]   (default fake 200 /tmp/ze_texture_bench)\n";

static const char *_strMakeArchive = R"PY(
import os, sys, zipfile
count = int(sys.argv[1])
with zipfile.ZipFile('Textures.gro.tmp', 'w') as z:
    for i in range(count):
        name = 'Textures/Bench%03d.tex' % i
        z.write(name, name, compress_type=zipfile.ZIP_DEFLATED)
        os.remove(name)
os.rename('Textures.gro.tmp', 'Textures.gro')
)PY";

// Textures of varied noise, written by the engine's own writer, then packed into the archive.
static bool MakeArchive(const std::string &strDir, int ctTextures)
{
  if (system(("mkdir -p '" + strDir + "/Textures'").c_str()) != 0) {
    return false;
  }
  printf("making %s/Textures.gro ...\n", strDir.c_str());
  for (int iTexture = 0; iTexture < ctTextures; iTexture++) {
    const INDEX ctPixels = 256 * 256;
    UBYTE *pub = (UBYTE *)AllocMemory(ctPixels * 3);
    ULONG ulSeed = 12345 + iTexture * 7919;
    for (INDEX i = 0; i < ctPixels * 3; i++) {
      ulSeed = ulSeed * 1103515245 + 12345;
      // smooth stripes under a little noise, as pictures have
      pub[i] = (UBYTE)(((i / 3) % 256 + iTexture * 11 + (ulSeed >> 27)) & 0xFF);
    }
    CImageInfo ii;
    ii.Attach(pub, 256, 256, 24);
    CTextureData td;
    td.Create_t(&ii, 2048, 15, FALSE);
    char strName[64];
    snprintf(strName, sizeof(strName), "Textures/Bench%03d.tex", iTexture);
    td.Save_t(CTFileName(CTString(strName)));
  }
  FILE *fScript = fopen((strDir + "/make.py").c_str(), "w");
  if (fScript == NULL) {
    return false;
  }
  fputs(_strMakeArchive, fScript);
  fclose(fScript);
  return system(("cd '" + strDir + "' && python3 make.py " + std::to_string(ctTextures)).c_str()) == 0;
}

// A window with an OpenGL context made current.
static bool StartWindow(SDL_Window *&pWindow, CViewPort *&pvp, CDrawPort *&pdp)
{
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "TextureBenchmark: no video: %s\n", SDL_GetError());
    return false;
  }
  _pShell->Execute("gap_iDepthBits=24; gap_iStencilBits=0; con_bNoWarnings=1;");
  _pGfx->SetupPixelFormat_OGL(NULL);
  pWindow = SDL_CreateWindow("TextureBenchmark", 0, 0, 320, 240, SDL_WINDOW_OPENGL);
  if (pWindow == NULL || !_pGfx->ResetDisplayMode(GAT_OGL)) {
    fprintf(stderr, "TextureBenchmark: no OpenGL window: %s\n", SDL_GetError());
    return false;
  }
  _pGfx->CreateWindowCanvas(pWindow, pvp, pdp);
  if (!pdp->Lock()) {
    fprintf(stderr, "TextureBenchmark: the window's context cannot be made\n");
    return false;
  }
  pdp->Unlock();
  return true;
}

int main(int argc, char *argv[])
{
  CheckCommandLine(argc, argv, 3, _strUsage);
  const std::string strMode = argc > 1 ? argv[1] : "fake";
  if (strMode != "fake" && strMode != "window") {
    fprintf(stderr, "'%s' is neither fake nor window\n%s", strMode.c_str(), _strUsage);
    return 2;
  }
  const int ctTextures = argc > 2 ? CountArgument(argv[2], _strUsage) : 200;
  const std::string strDir = argc > 3 ? argv[3] : "/tmp/ze_texture_bench";
  PrintReportHead("TextureBenchmark", 1);

  new CTimer(FALSE);
  CTStream::EnableStreamHandling();
  _fnmApplicationPath = CTString((strDir + "/").c_str());
  _pShell = new CShell;
  _pShell->Initialize();
  _pTextureStock = new CStock_CTextureData;
  _pGfx = new CGfxLibrary;
  _pGfx->Init();

  const std::string strArchive = strDir + "/Textures.gro";
  FILE *f = fopen(strArchive.c_str(), "rb");
  if (f != NULL) {
    fclose(f);
  } else if (!MakeArchive(strDir, ctTextures)) {
    fprintf(stderr, "TextureBenchmark: the archive cannot be made in %s\n", strDir.c_str());
    return 1;
  }
  UNZIPAddArchive(CTString(strArchive.c_str()));
  UNZIPReadDirectoriesReverse_t();

  SDL_Window *pWindow = NULL;
  CViewPort *pvp = NULL;
  CDrawPort *pdp = NULL;
  if (strMode == "fake") {
    nullgl::StartContext();
  } else if (!StartWindow(pWindow, pvp, pdp)) {
    return 1;
  }

  std::vector<CTextureData *> aptd;
  for (int iTexture = 0; iTexture < ctTextures; iTexture++) {
    char strName[64];
    snprintf(strName, sizeof(strName), "Textures/Bench%03d.tex", iTexture);
    try {
      aptd.push_back(_pTextureStock->Obtain_t(CTFileName(CTString(strName))));
    } catch (char *strError) {
      fprintf(stderr, "TextureBenchmark: %s (an archive of fewer textures? remove %s)\n", strError, strArchive.c_str());
      return 1;
    }
  }
  const int ctRuns = 5;
  // gfxFinish: the reload is over when the device has the textures
  const double dReload = MedianTime(ctRuns, [] {
    RefreshTextures();
    gfxFinish();
  });
  for (CTextureData *ptd : aptd) {
    ptd->td_ulFlags |= TEX_STATIC;
  }
  const double dPrepare = MedianTime(ctRuns, [] { RefreshTextures(); });
  const double dUpload = MedianTime(ctRuns, [&] {
    for (CTextureData *ptd : aptd) {
      ptd->SetAsCurrent(0, TRUE);
    }
    gfxFinish();
  });

  // what was timed: every texture named and holding its frames
  int ctUploaded = 0;
  for (CTextureData *ptd : aptd) {
    ctUploaded += ptd->td_ulName != 0 && ptd->td_pulFrames != NULL;
  }
  printf("%s: %d textures of 256x256 (%d uploaded) from %s, median of %d runs\n", strMode.c_str(), ctTextures, ctUploaded,
         strArchive.c_str(), ctRuns);
  PrintFigure("reload (RefreshTextures)", ctTextures / dReload, "textures/s");
  PrintFigure("reload per texture", dReload * 1000 / ctTextures, "ms", 3);
  PrintFigure("preparation (read and prepare) per texture", dPrepare * 1000 / ctTextures, "ms", 3);
  PrintFigure("preparation", ctTextures / dPrepare, "textures/s");
  PrintFigure("upload per texture", dUpload * 1e6 / ctTextures, "us", 1);
  PrintFigure("upload", ctTextures / dUpload, "textures/s");
  PrintFigure("a level's 150 textures reloaded", dReload * 150 / ctTextures, "s (target under 1 s on llvmpipe)", 3);

  for (CTextureData *ptd : aptd) {
    _pTextureStock->Release(ptd);
  }
  _pTextureStock->FreeUnused();
  if (pvp != NULL) {
    _pGfx->DestroyWindowCanvas(pvp);
  }
  if (strMode == "fake") {
    // no SDL context to end
    _pGfx->gl_eCurrentAPI = GAT_NONE;
  }
  delete _pGfx;
  _pGfx = NULL;
  if (pWindow != NULL) {
    SDL_DestroyWindow(pWindow);
    SDL_Quit();
  }
  return 0;
}
