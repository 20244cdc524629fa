// A flight over a terrain of 257 x 257 heights (512 m a side, rolling sine hills up to 60 m
// high) with two layers: a base layer over everything and a second one under a sine mask. The
// viewer flies straight across it at 10 m/s, 40 m above the ground under it and looking ahead
// 20 degrees down, one frame every 50 ms of flight: 60 frames warm up, then 600 are measured.
// Each frame first brings the tiles' levels of detail up to date (the regeneration: tiles
// rebuilt and their top maps baked), then draws the terrain. The report gives the first frame
// apart (the tiles near the start are built then), and over the measured frames the median,
// mean, 99th percentile and largest regeneration time, the frames over 2 ms (listed, the
// slowest first), the same figures in the thread's CPU time (which a loaded machine's other
// programs do not stretch), the tiles rebuilt and tile top maps baked, and per frame the
// triangles and draw calls and the frame's time.
//
// Usage: TerrainBenchmark [none|window] [frames]
//   none:   without a graphics API: a null OpenGL behind the engine's function table, so only
//           the engine's work counts and draw calls are counted as they are made
//   window: a real context in an 800 x 600 SDL window (Xvfb with LIBGL_ALWAYS_SOFTWARE=1
//           GALLIUM_DRIVER=llvmpipe will do); draw calls are counted on their way to the driver
//   (defaults: none, 600 frames). It lies in the laid-out installation's Bin/ and takes its
//   layer textures from the installation's Textures/.

#include "BenchmarkCommandLine.h"
#include "BenchmarkReport.h"
#include "BenchmarkTiming.h"
#include "NullGL.h"
#include "Math/ProjectionTestSupport.h"

#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Math/Projection.h>
#include <Engine/Terrain/Terrain.h>
#include <Engine/Terrain/TerrainMisc.h>
#include <Engine/Terrain/TerrainRender.h>

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

static const char *_strUsage =
  "Usage: TerrainBenchmark [none|window] [frames]   (default none 600, after 60 frames of warm-up)\n";

static const INDEX _ctWarmUp = 60;
static const INDEX _iSize = 257;
static const FLOAT _fSide = 512.0f;       // metres along x and z
static const FLOAT _fHeightRange = 60.0f; // metres of the largest height value
static const FLOAT _fFrameSeconds = 0.05f;
static const FLOAT _fSpeed = 10.0f;       // metres per second
static const FLOAT _fAltitude = 40.0f;    // above the ground under the viewer

static double Now(void)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds of CPU time this thread has used.
static double ThreadNow(void)
{
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec + ts.tv_nsec * 1e-9;
}

// The installation the program lies in: the directory above its Bin/.
static std::string InstallationDir(void)
{
  char ach[4096];
  const ssize_t ct = readlink("/proc/self/exe", ach, sizeof(ach) - 1);
  if (ct <= 0) {
    return ".";
  }
  std::string str(ach, ct);
  for (int i = 0; i < 2; i++) {
    const size_t iSlash = str.find_last_of('/');
    str = iSlash == std::string::npos ? std::string(".") : str.substr(0, iSlash);
  }
  return str;
}

// Rolling hills: two crossed sine waves, between 0 and the full height value.
static UWORD HeightAt(INDEX iX, INDEX iZ)
{
  const double dX = iX * 2.0 * M_PI / 64.0;
  const double dZ = iZ * 2.0 * M_PI / 96.0;
  const double d = 0.5 + 0.3 * std::sin(dX) * std::cos(dZ) + 0.2 * std::sin(0.37 * dX + 0.81 * dZ);
  return (UWORD)std::lround(std::clamp(d, 0.0, 1.0) * 65535.0);
}

static void BuildTerrain(CTerrain &tr)
{
  tr.CreateEmptyTerrain_t(_iSize, _iSize);
  tr.SetTerrainSize(FLOAT3D(_fSide, _fHeightRange, _fSide));
  for (INDEX iZ = 0; iZ < _iSize; iZ++) {
    for (INDEX iX = 0; iX < _iSize; iX++) {
      tr.te_puwHeightMap[iX + iZ * _iSize] = HeightAt(iX, iZ);
    }
  }
  tr.GetLayer(0).SetLayerTexture_t(CTString("Textures/ZT_Floor.tex"));
  CTerrainLayer &tl = tr.AddLayer_t(CTString("Textures/ZT_Wall.tex"), LT_NORMAL, FALSE);
  for (INDEX iZ = 0; iZ < tl.tl_iMaskHeight; iZ++) {
    for (INDEX iX = 0; iX < tl.tl_iMaskWidth; iX++) {
      const double d = 0.5 + 0.5 * std::sin(iX * 2.0 * M_PI / 48.0 + iZ * 2.0 * M_PI / 80.0);
      tl.tl_pubMask[iX + iZ * tl.tl_iMaskWidth] = (UBYTE)std::lround(d * 255.0);
    }
  }
  tr.ReBuildTerrain();
}

// Metres of the ground under a point, bilinear between the four heights around it.
static FLOAT GroundAt(const CTerrain &tr, FLOAT fX, FLOAT fZ)
{
  const FLOAT fStep = tr.te_vStretch(1);
  const FLOAT fCellX = std::clamp(fX / fStep, 0.0f, (FLOAT)(_iSize - 1) - 0.001f);
  const FLOAT fCellZ = std::clamp(fZ / fStep, 0.0f, (FLOAT)(_iSize - 1) - 0.001f);
  const INDEX iX = (INDEX)fCellX, iZ = (INDEX)fCellZ;
  const FLOAT fU = fCellX - iX, fV = fCellZ - iZ;
  auto H = [&](INDEX i, INDEX j) { return tr.te_puwHeightMap[i + j * _iSize] * tr.te_vStretch(2); };
  const FLOAT fTop = H(iX, iZ) * (1 - fU) + H(iX + 1, iZ) * fU;
  const FLOAT fBottom = H(iX, iZ + 1) * (1 - fU) + H(iX + 1, iZ + 1) * fU;
  return fTop * (1 - fV) + fBottom * fV;
}

// Along the terrain's middle in +x, from 16 m inside its edge.
static CPlacement3D ViewerAt(const CTerrain &tr, INDEX iFrame)
{
  const FLOAT fX = 16.0f + iFrame * _fFrameSeconds * _fSpeed;
  const FLOAT fZ = _fSide * 0.5f;
  // heading -90 looks along +x; pitch down by 20 degrees
  return CPlacement3D(FLOAT3D(fX, GroundAt(tr, fX, fZ) + _fAltitude, fZ), ANGLE3D(-90.0f, -20.0f, 0.0f));
}

struct FrameFigures {
  INDEX ctTiles = 0;          // tiles rebuilt
  INDEX ctTopMaps = 0;        // tile top maps baked
  double dRegeneration = 0;   // seconds
  double dRegenerationCpu = 0; // seconds of the thread's CPU time
  double dFrame = 0;          // seconds, regeneration and drawing
  INDEX ctTriangles = 0;
  INDEX ctDrawCalls = 0;
};

// One frame: the levels of detail for the viewer, the queued tiles rebuilt (timed), then the
// terrain drawn with its own regeneration switched off, so the draw is timed apart.
static FrameFigures Frame(CTerrain &tr, CAnyProjection3D &apr, CDrawPort &dp, const CPlacement3D &plViewer, BOOL bWindow)
{
  FrameFigures ff;
  apr->pr_plViewer = plViewer;
  const double t0 = Now();
  TerrainRender::PrepareScene(apr, &dp, &tr);
  // the tiles the new levels queue: counted before they are rebuilt
  for (INDEX iTile = 0; iTile < tr.te_ctTiles; iTile++) {
    tr.te_atiTiles[iTile].CalculateLOD();
  }
  std::set<INDEX> setQueued;
  for (INDEX i = 0; i < tr.te_aiRegenQueue.Count(); i++) {
    setQueued.insert(tr.te_aiRegenQueue[i]);
  }
  ff.ctTiles = (INDEX)setQueued.size();
  const INDEX ctTopMapsBefore = ctGeneratedTopMaps;
  const double tCpu1 = ThreadNow();
  const double t1 = Now();
  tr.ReGenerate();
  const double t2 = Now();
  ff.dRegenerationCpu = ThreadNow() - tCpu1;
  ff.dRegeneration = t2 - t1;
  ff.ctTopMaps = ctGeneratedTopMaps - ctTopMapsBefore;

  const int ctDrawCallsBefore = nullgl::_ctDrawCalls;
  ter_bNoRegeneration = 1;
  tr.Render(apr, &dp);
  ter_bNoRegeneration = 0;
  if (bWindow) {
    gfxFinish();
  }
  ff.dFrame = Now() - t0;
  ff.ctTriangles = TerrainRender::_ctTris;
  ff.ctDrawCalls = nullgl::_ctDrawCalls - ctDrawCallsBefore;
  return ff;
}

// In the window the driver's draw calls are counted on their way to it.
static std::remove_reference_t<decltype(pglDrawElements)> _pDriverDrawElements = NULL;
static std::remove_reference_t<decltype(pglDrawArrays)> _pDriverDrawArrays = NULL;
static void APIENTRY CountedDrawElements(GLenum eMode, GLsizei ct, GLenum eType, const GLvoid *pIndices)
{
  nullgl::_ctDrawCalls++;
  _pDriverDrawElements(eMode, ct, eType, pIndices);
}
static void APIENTRY CountedDrawArrays(GLenum eMode, GLint iFirst, GLsizei ct)
{
  nullgl::_ctDrawCalls++;
  _pDriverDrawArrays(eMode, iFirst, ct);
}

// A window with an OpenGL context made current.
static bool StartWindow(SDL_Window *&pWindow, CViewPort *&pvp)
{
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fprintf(stderr, "TerrainBenchmark: no video: %s\n", SDL_GetError());
    return false;
  }
  _pShell->Execute("gap_iDepthBits=24; gap_iStencilBits=0; con_bNoWarnings=1;");
  _pGfx->SetupPixelFormat_OGL(NULL);
  pWindow = SDL_CreateWindow("TerrainBenchmark", 0, 0, 800, 600, SDL_WINDOW_OPENGL);
  if (pWindow == NULL || !_pGfx->ResetDisplayMode(GAT_OGL)) {
    fprintf(stderr, "TerrainBenchmark: no OpenGL window: %s\n", SDL_GetError());
    return false;
  }
  CDrawPort *pdp = NULL;
  _pGfx->CreateWindowCanvas(pWindow, pvp, pdp);
  // the terrain's textures are made before the first frame: the context must be current
  if (!pdp->Lock()) {
    fprintf(stderr, "TerrainBenchmark: the window's context cannot be made\n");
    return false;
  }
  pdp->Unlock();
  _pDriverDrawElements = pglDrawElements;
  _pDriverDrawArrays = pglDrawArrays;
  pglDrawElements = &CountedDrawElements;
  pglDrawArrays = &CountedDrawArrays;
  return true;
}

int main(int argc, char *argv[])
{
  CheckCommandLine(argc, argv, 2, _strUsage);
  const std::string strMode = argc > 1 ? argv[1] : "none";
  if (strMode != "none" && strMode != "window") {
    fprintf(stderr, "'%s' is neither none nor window\n%s", strMode.c_str(), _strUsage);
    return 2;
  }
  const INDEX ctFrames = argc > 2 ? CountArgument(argv[2], _strUsage) : 600;
  const BOOL bWindow = strMode == "window";
  PrintReportHead("TerrainBenchmark", 1);
  if (bWindow) {
    const char *strThreads = getenv("LP_NUM_THREADS");
    printf("LP_NUM_THREADS=%s\n", strThreads != NULL ? strThreads : "(not set)");
  }

  nullgl::StartGraphicsEngine(InstallationDir());
  SDL_Window *pWindow = NULL;
  CViewPort *pvp = NULL;
  if (!bWindow) {
    nullgl::StartContext();
    pvp = new CViewPort(800, 600, NULL);
  } else if (!StartWindow(pWindow, pvp)) {
    return 1;
  }
  CDrawPort &dp = pvp->vp_Raster.ra_dpMain;

  CAnyProjection3D apr;
  apr = prtest::Perspective90(800, 600, 0.1f);

  int iResult = 0;
  {
    CTerrain tr;
    try {
      BuildTerrain(tr);
    } catch (char *strError) {
      fprintf(stderr, "TerrainBenchmark: %s\n", strError);
      return 1;
    }
    printf("terrain: %d x %d heights, %.0f m a side, %d x %d tiles of %d quads, %d levels of detail, 2 layers\n", _iSize,
           _iSize, _fSide, tr.te_ctTilesX, tr.te_ctTilesZ, tr.te_ctQuadsPerTileRow, tr.te_iMaxTileLod + 1);
    printf("flight: %.0f m/s, %.0f m above the ground, a frame every %.0f ms; %d frames of warm-up, %d measured (%s)\n",
           _fSpeed, _fAltitude, _fFrameSeconds * 1000.0f, _ctWarmUp, ctFrames,
           bWindow ? "OpenGL in a window" : "no graphics API: null OpenGL");

    RunTimes rtRegeneration, rtRegenerationCpu, rtFrame;
    INDEX ctMaxTiles = 0, ctMaxTopMaps = 0, ctOver2ms = 0, ctCpuOver2ms = 0;
    struct SlowFrame {
      INDEX iFrame;
      FrameFigures ff;
    };
    std::vector<SlowFrame> aSlow;
    double dTiles = 0, dTopMaps = 0, dTriangles = 0, dDrawCalls = 0;
    for (INDEX iFrame = 0; iFrame < _ctWarmUp + ctFrames; iFrame++) {
      if (bWindow) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
      }
      if (!dp.Lock()) {
        fprintf(stderr, "TerrainBenchmark: the draw port cannot be locked\n");
        iResult = 1;
        break;
      }
      dp.Fill(0x6080A0FF);
      dp.FillZBuffer(1.0f);
      const FrameFigures ff = Frame(tr, apr, dp, ViewerAt(tr, iFrame), bWindow);
      dp.Unlock();
      if (bWindow) {
        pvp->SwapBuffers();
      }
      if (iFrame == 0) {
        printf("first frame: %d tiles rebuilt, %d tile top maps baked, regeneration %.2f ms, frame %.2f ms\n", ff.ctTiles,
               ff.ctTopMaps, ff.dRegeneration * 1000.0, ff.dFrame * 1000.0);
      }
      if (iFrame < _ctWarmUp) {
        continue;
      }
      ctOver2ms += ff.dRegeneration > 0.002;
      ctCpuOver2ms += ff.dRegenerationCpu > 0.002;
      if (ff.dRegeneration > 0.002 || ff.dRegenerationCpu > 0.002) {
        aSlow.push_back({iFrame, ff});
      }
      rtRegeneration.Add(ff.dRegeneration);
      rtRegenerationCpu.Add(ff.dRegenerationCpu);
      rtFrame.Add(ff.dFrame);
      ctMaxTiles = std::max(ctMaxTiles, ff.ctTiles);
      ctMaxTopMaps = std::max(ctMaxTopMaps, ff.ctTopMaps);
      dTiles += ff.ctTiles;
      dTopMaps += ff.ctTopMaps;
      dTriangles += ff.ctTriangles;
      dDrawCalls += ff.ctDrawCalls;
    }
    if (iResult == 0) {
      const double dFrames = ctFrames;
      PrintFigure("regeneration median", rtRegeneration.Quantile(0.5) * 1000.0, "ms a frame", 3);
      PrintFigure("regeneration mean", rtRegeneration.Sum() / dFrames * 1000.0, "ms a frame", 3);
      PrintFigure("regeneration p99", rtRegeneration.Quantile(0.99) * 1000.0, "ms a frame", 3);
      PrintFigure("regeneration max", rtRegeneration.Quantile(1.0) * 1000.0, "ms a frame", 3);
      PrintFigure("frames regenerating over 2 ms", ctOver2ms, "", 0);
      PrintFigure("regeneration CPU median", rtRegenerationCpu.Quantile(0.5) * 1000.0, "ms a frame", 3);
      PrintFigure("regeneration CPU p99", rtRegenerationCpu.Quantile(0.99) * 1000.0, "ms a frame", 3);
      PrintFigure("regeneration CPU max", rtRegenerationCpu.Quantile(1.0) * 1000.0, "ms a frame", 3);
      PrintFigure("frames regenerating over 2 ms of CPU", ctCpuOver2ms, "", 0);
      // the slowest first, by either measure, with what they rebuilt
      std::sort(aSlow.begin(), aSlow.end(), [](const SlowFrame &a, const SlowFrame &b) {
        return std::max(a.ff.dRegeneration, a.ff.dRegenerationCpu) > std::max(b.ff.dRegeneration, b.ff.dRegenerationCpu);
      });
      for (size_t i = 0; i < aSlow.size() && i < 10; i++) {
        const SlowFrame &sf = aSlow[i];
        printf("  frame %d: regeneration %.3f ms, CPU %.3f ms, %d tiles rebuilt, %d tile top maps baked\n", sf.iFrame,
               sf.ff.dRegeneration * 1000.0, sf.ff.dRegenerationCpu * 1000.0, sf.ff.ctTiles, sf.ff.ctTopMaps);
      }
      PrintFigure("tiles rebuilt, mean", dTiles / dFrames, "a frame", 2);
      PrintFigure("tiles rebuilt, max", ctMaxTiles, "a frame", 0);
      PrintFigure("tile top maps baked, mean", dTopMaps / dFrames, "a frame", 2);
      PrintFigure("tile top maps baked, max", ctMaxTopMaps, "a frame", 0);
      PrintFigure("triangles", dTriangles / dFrames, "a frame", 0);
      PrintFigure("draw calls", dDrawCalls / dFrames, "a frame", 1);
      PrintFigure("frame median", rtFrame.Quantile(0.5) * 1000.0, "ms", 3);
      PrintFigure("frame max", rtFrame.Quantile(1.0) * 1000.0, "ms", 3);
    }
  }
  if (bWindow) {
    _pGfx->DestroyWindowCanvas(pvp);
    SDL_DestroyWindow(pWindow);
    SDL_Quit();
  } else {
    delete pvp;
  }
  return iResult;
}
