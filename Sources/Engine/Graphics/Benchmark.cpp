// Each figure is the mean of ten samples, after five discarded, with its spread. A drawing
// sample is the mean difference of ten pairs of frames, one with three draws and one with two,
// so the fixed costs of a frame (clears, state, finish, swap) cancel and one draw remains.

#include <Engine/Graphics/Benchmark.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/Memory.h>
#include <Engine/Base/Timer.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/Mipmaps.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/ViewPort.h>
#include <Engine/Templates/StaticStackArray.h>

#include <cmath>

// Times texture uploads, port-sized quads and a dense triangle mesh, and prints each rate in
// millions per second with its spread. The parts talk through the statics below: a test sets the
// state flags or the texture format, MeasureRate calls a sample function, and the sample runs code
// that reads those settings. The result lands in _dX and _dD, which the next measurement
// overwrites, so it is printed at once. Texture and mesh must exist before the tests start, and
// the shared state allows one run at a time.
static CDrawPort *_pdp = NULL;
static CViewPort *_pvp = NULL;
static INDEX _pixSizeI = 0;
static INDEX _pixSizeJ = 0;
static ULONG *_pubTexture = NULL;
static ULONG _ulTexObject = 0;
static CTexParams _tpLocal;
static ULONG _ulTexFormat = 0;
static UBYTE _bSubImage = FALSE;
static UBYTE _bTexture = FALSE;
static UBYTE _bMultiTexture = FALSE;
static UBYTE _bBlend = FALSE;
static UBYTE _bDepth = FALSE;
static CStaticStackArray<GFXVertex4> _avtx;
static CStaticStackArray<GFXTexCoord> _atex;
static CStaticStackArray<GFXColor> _acol;
static CStaticStackArray<INDEX> _aiElements;
static CTimerValue _tv = CTimerValue((SQUAD)-1);
BOOL _bStarted = FALSE;
static DOUBLE _dX = 0;
static DOUBLE _dD = 0;

static const INDEX _pixTexture = 256;
// For 256 texels a side this gives 349525, one byte more than the nine levels from 256 x 256 down
// to 1 x 1 take at four bytes a texel.
static const INDEX _slTextureBytes = _pixTexture * _pixTexture * 4 * 4 / 3;   // the whole mip chain, about
static const INDEX _ctMeshSide = 100;
// 99 x 99 cells of two triangles make 19602. TrisSample divides this count by the time of one
// draw, so it must match the indices that MakeMesh pushes.
static const INDEX _ctMeshTriangles = (_ctMeshSide - 1) * (_ctMeshSide - 1) * 2;

CTString FillRateString(void)
{
  CTString str;
  // The multitexture flag shows only while texturing is on, so a leftover flag cannot mislabel an
  // untextured row.
  str.PrintF("%s, %s, %s ", !_bTexture ? "no texture" : _bMultiTexture ? "multitexture" : "texture",
             _bBlend ? "blending" : "no blending", _bDepth ? "z-buffer:" : "no z-buffer:");
  return str;
}

static void StartTimer(void)
{
  _tv = _pTimer->GetHighPrecisionTimer();
  _bStarted = TRUE;
}

static DOUBLE StopTimer(void)
{
  _bStarted = FALSE;
  return (DOUBLE)(_pTimer->GetHighPrecisionTimer() - _tv).tv_llValue / (DOUBLE)_pTimer->tm_llCounterFrequency;
}

// Units per second; a section that took no time measured nothing.
static DOUBLE Rate(DOUBLE dUnits, DOUBLE dSeconds)
{
  // Noise can make the frames with three draws no slower than those with two. The mean difference
  // is then zero or negative, and the rate becomes 0 instead of infinite or negative.
  return dSeconds > 0 ? dUnits / dSeconds : 0.0;
}

// Five samples discarded, ten kept: their mean and spread into _dX and _dD.
static void MeasureRate(DOUBLE (*pSample)(void))
{
  for (INDEX i = 0; i < 5; i++) {
    pSample();
  }
  DOUBLE dSum = 0, dSumSquares = 0;
  for (INDEX i = 0; i < 10; i++) {
    const DOUBLE dRate = pSample();
    dSum += dRate;
    dSumSquares += dRate * dRate;
  }
  _dX = dSum / 10;
  // The squared distances from the mean, expanded so that the two sums suffice, over one less than
  // the ten samples. Nine samples of 10 and one of 20 have mean 11 and squares 1300: (1300 - 2420
  // + 1210) / 9 = 10, a spread of about 3.16.
  FLOAT fVariance = (FLOAT)((dSumSquares - 2 * _dX * dSum + 10 * _dX * _dX) / 9);
  // Written as a negated test so that a NaN, which fails every ordered comparison, also becomes 0.
  if (!(fVariance >= 0)) {
    fVariance = 0;   // rounding can make equal samples vary a little below nothing
  }
  _dD = sqrtf(fVariance);
}

// Millions per second, mean and spread.
static DOUBLE Millions(DOUBLE d)
{
  return d / 1000 / 1000;
}

static DOUBLE UploadSample(void)
{
  // The upload goes into the texture that is bound, which Benchmark has set before the tests
  // begin.
  StartTimer();
  gfxUploadTexture(_pubTexture, _pixTexture, _pixTexture, _ulTexFormat, _bSubImage);
  return Rate(_slTextureBytes, StopTimer());
}

// The second texture unit, where the device has one: multitexture rows run on one unit otherwise.
static BOOL SecondUnit(void)
{
  return _bMultiTexture && _pGfx->gl_ctTextureUnits >= 2;
}

static void EnableSecondUnit(GFXTexCoord *ptex)
{
  // The multitexture flag must stay the same from here to DisableSecondUnit, or the second unit
  // would remain on for later frames. Both functions end with unit 0 current, because the other
  // texture calls of a pass are meant for it.
  if (!SecondUnit()) {
    return;
  }
  gfxSetTextureUnit(1);
  gfxEnableTexture();
  gfxSetTexture(_ulTexObject, _tpLocal);
  gfxSetTexCoordArray(ptex, FALSE);
  gfxSetTextureUnit(0);
}

static void DisableSecondUnit(void)
{
  if (!SecondUnit()) {
    return;
  }
  gfxSetTextureUnit(1);
  gfxDisableTexture();
  gfxSetTextureUnit(0);
}

static void SetDepth(void)
{
  if (_bDepth) {
    gfxEnableDepthTest();
    gfxEnableDepthWrite();
  } else {
    gfxDisableDepthTest();
    gfxDisableDepthWrite();
  }
}

static void ClearPort(void)
{
  _pdp->Fill(0x7F7F7FFF);
  _pdp->FillZBuffer(1.0f);
}

// The queued drawing completes inside the timed section.
static DOUBLE EndPass(void)
{
  _pdp->Unlock();
  gfxFinish();
  _pvp->SwapBuffers();
  return StopTimer();
}

static DOUBLE FillRatePass(INDEX ctQuads)
{
  // The port is locked before the clock starts, so waiting for the lock is not timed. A failed
  // lock returns 0 without touching the timer; if every pass fails, the mean difference is 0 and
  // so is the rate.
  if (!_pdp->Lock()) {
    return 0;
  }
  StartTimer();
  ClearPort();
  const FLOAT fW = (FLOAT)_pixSizeI, fH = (FLOAT)_pixSizeJ;
  GFXVertex4 avtx[4] = {{0, 0, 0.5f, 0, 0}, {0, fH, 0.5f, 0, 0}, {fW, fH, 0.5f, 0, 0}, {fW, 0, 0.5f, 0, 0}};
  GFXTexCoord atex[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  GFXColor acol[4] = {{255, 0, 0, 255}, {255, 0, 255, 0}, {255, 255, 0, 0}, {255, 255, 0, 255}};
  // Two triangles sharing the diagonal from corner 0 to corner 2 cover the port once, so one draw
  // fills width times height pixels, the amount FillRateSample counts.
  INDEX aiElements[6] = {0, 1, 2, 0, 2, 3};
  gfxSetVertexArray(avtx, 4);
  gfxSetTexCoordArray(atex, FALSE);
  gfxSetColorArray(acol);
  if (_bTexture) {
    gfxEnableTexture();
    EnableSecondUnit(atex);
  } else {
    gfxDisableTexture();
  }
  if (_bBlend) {
    gfxEnableBlend();
    if (_bTexture) {
      gfxBlendFunc(GFX_SRC_ALPHA, GFX_ONE_MINUS_SRC_ALPHA);
    } else {
      gfxBlendFunc(GFX_ONE, GFX_ONE);
    }
  } else {
    gfxDisableBlend();
  }
  SetDepth();
  gfxDisableAlphaTest();
  for (INDEX i = 0; i < ctQuads; i++) {
    gfxDrawElements(6, aiElements);
  }
  DisableSecondUnit();
  return EndPass();
}

static DOUBLE TrisTroughputPass(INDEX ctDraws)
{
  if (!_pdp->Lock()) {
    return 0;
  }
  StartTimer();
  gfxSetFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 0.5f, 2.0f);
  gfxSetViewMatrix(NULL);
  // With culling off the winding of the mesh does not matter. Its plane at z = -1 lies between the
  // near and far distances, 0.5 and 2.
  gfxCullFace(GFX_FACE_NONE);
  ClearPort();
  if (_bTexture) {
    gfxEnableTexture();
  } else {
    gfxDisableTexture();
  }
  if (_bBlend) {
    gfxEnableBlend();
    gfxBlendFunc(GFX_ONE, GFX_ONE);
  } else {
    gfxDisableBlend();
  }
  SetDepth();
  gfxDisableAlphaTest();
  gfxSetVertexArray(&_avtx[0], _avtx.Count());
  // The vertex positions must not change while locked, which lets the driver reuse its work on
  // them across the draws. The unlock therefore follows the last draw.
  gfxLockArrays();
  gfxSetTexCoordArray(&_atex[0], FALSE);
  gfxSetColorArray(&_acol[0]);
  EnableSecondUnit(&_atex[0]);
  for (INDEX i = 0; i < ctDraws; i++) {
    gfxDrawElements(_aiElements.Count(), &_aiElements[0]);
  }
  gfxUnlockArrays();
  DisableSecondUnit();
  return EndPass();
}

// Ten pairs of frames with three and with two draws: the mean time of one draw.
static DOUBLE MeanDrawTime(DOUBLE (*pPass)(INDEX ct))
{
  DOUBLE dSum = 0;
  for (INDEX i = 0; i < 10; i++) {
    const DOUBLE dThree = pPass(3);
    const DOUBLE dTwo = pPass(2);
    // With 5 ms of fixed cost and 2 ms a draw, the two frames take 11 and 9 ms, and the pair adds
    // 2 ms.
    dSum += dThree - dTwo;
  }
  return dSum / 10;
}

static DOUBLE FillRateSample(void)
{
  const DOUBLE dSeconds = MeanDrawTime(FillRatePass);
  return Rate(_pixSizeI * _pixSizeJ, dSeconds);
}

static DOUBLE TrisSample(void)
{
  return Rate(_ctMeshTriangles, MeanDrawTime(TrisTroughputPass));
}

// Level 0 row by row, then the averaged levels behind it.
static void MakeTexture(void)
{
  _pubTexture = (ULONG *)AllocMemory(_slTextureBytes + 16);
  UBYTE *pub = (UBYTE *)_pubTexture;
  for (INDEX i = 0; i < _pixTexture; i++) {
    for (INDEX j = 0; j < _pixTexture; j++) {
      UBYTE *pubTexel = pub + (i * _pixTexture + j) * 4;
      // The bytes wrap at 256: at row 200, column 100 the third is 300 - 256 = 44 and the fourth
      // is 100 - 200 + 256 = 156.
      pubTexel[0] = (UBYTE)j;
      pubTexel[1] = (UBYTE)i;
      pubTexel[2] = (UBYTE)(i + j);
      pubTexel[3] = (UBYTE)(j - i);
    }
  }
  MakeMipmaps(15, _pubTexture, _pixTexture, _pixTexture, 0);
}

// A plane of 100 x 100 vertices at z = -1, two triangles a cell.
static void MakeMesh(void)
{
  const INDEX ctVertices = _ctMeshSide * _ctMeshSide;
  // The arrays must be empty at this point: Push adds behind what is there, while the indices made
  // below count from 0.
  GFXVertex4 *pvtx = &_avtx.Push(ctVertices);
  GFXTexCoord *ptex = &_atex.Push(ctVertices);
  GFXColor *pcol = &_acol.Push(ctVertices);
  for (INDEX r = 0; r < _ctMeshSide; r++) {
    for (INDEX c = 0; c < _ctMeshSide; c++) {
      const INDEX iVertex = r * _ctMeshSide + c;
      // Columns run from x = -2 to 1.96 and rows from y = 2 down to -1.96, in steps of 0.04.
      pvtx[iVertex].x = (FLOAT)c / 100.0f * 4.0f + (-2.0f);
      pvtx[iVertex].y = (FLOAT)r / (-100.0f) * 4.0f + 2.0f;
      pvtx[iVertex].z = -1.0f;
      // The coordinates alternate between 0 and 1 from vertex to vertex, so each cell spans the
      // whole texture.
      ptex[iVertex].u = (FLOAT)((r + c) % 2);
      ptex[iVertex].v = (FLOAT)(r % 2);
      pcol[iVertex] = GFXColor{255, 255, 255, 255};
    }
  }
  INDEX *pi = &_aiElements.Push(_ctMeshTriangles * 3);
  for (INDEX r = 0; r < _ctMeshSide - 1; r++) {
    for (INDEX c = 0; c < _ctMeshSide - 1; c++) {
      const INDEX i = r * _ctMeshSide + c;
      // The 100 and 101 are one row down, and one row down plus a column; they must change along
      // with _ctMeshSide. Cell 0 gives 100, 101, 0 and 0, 101, 1, and the last cell, at i = 9898,
      // reaches vertex 9999.
      const INDEX aiCell[6] = {i + 100, i + 101, i, i, i + 101, i + 1};
      for (INDEX k = 0; k < 6; k++) {
        *pi++ = aiCell[k];
      }
    }
  }
}

static void TestUpload(void)
{
  CPrintF("\n--- Texture upload\n");
  const struct {
    ULONG *pulFormat;
    const char *strFull;
  } aFormats[] = {
    {&TS.ts_ulRGBA8, "RGBA8 full: %6.02f +- %5.02f Mtex/s;"},
    {&TS.ts_ulRGB8, "RGB8  full: %6.02f +- %5.02f Mtex/s;"},
    {&TS.ts_ulRGBA4, "RGBA4 full: %6.02f +- %5.02f Mtex/s;"},
    {&TS.ts_ulRGB5, "RGB5  full: %6.02f +- %5.02f Mtex/s;"},
  };
  for (const auto &f : aFormats) {
    _ulTexFormat = *f.pulFormat;
    // The full upload runs first and defines the texture in this format; the partial one then
    // replaces the contents of an existing image.
    _bSubImage = FALSE;
    MeasureRate(UploadSample);
    CPrintF(f.strFull, Millions(_dX), Millions(_dD));
    _bSubImage = TRUE;
    MeasureRate(UploadSample);
    CPrintF("   sub: %6.02f +- %5.02f Mtex/s\n", Millions(_dX), Millions(_dD));
  }
}

// One row of a state table; -1 keeps the flag of the row before.
struct StateRow {
  INDEX iTexture, iMultiTexture, iBlend, iDepth;
};

static void SetFlags(const StateRow &row)
{
  const INDEX ai[] = {row.iTexture, row.iMultiTexture, row.iBlend, row.iDepth};
  UBYTE *apb[] = {&_bTexture, &_bMultiTexture, &_bBlend, &_bDepth};
  for (INDEX i = 0; i < 4; i++) {
    if (ai[i] >= 0) {
      *apb[i] = (UBYTE)ai[i];
    }
  }
}

static void TestFillRate(void)
{
  CPrintF("\n--- Fill rate\n");
  // The first row sets all four flags, so nothing carries over from an earlier run. The last row
  // turns on multitexturing alone and keeps texture, blending and depth from the row before.
  static const StateRow aRows[] = {{0, 0, 0, 0}, {1, -1, 0, 0}, {1, -1, 0, 1}, {1, -1, 1, 1}, {-1, 1, -1, -1}};
  for (const StateRow &row : aRows) {
    SetFlags(row);
    MeasureRate(FillRateSample);
    CPrintF("%-38s %6.02f +- %5.02f Mpix/s\n", (const char *)FillRateString(), Millions(_dX), Millions(_dD));
  }
}

static void TestGeometry(void)
{
  const INDEX ctHundreds = _pixSizeI / 100;
  CPrintF("\n--- Geometry speed (%dpix tris)\n", ctHundreds * ctHundreds / 2);
  // Multitexturing is cleared explicitly here, since the last fill rate row left it on.
  static const StateRow aRows[] = {{1, 0, 0, 1}, {1, -1, 1, 1}, {-1, 1, -1, -1}};
  for (const StateRow &row : aRows) {
    SetFlags(row);
    MeasureRate(TrisSample);
    CPrintF("%-34s %6.02f +- %5.02f Mtri/s\n", (const char *)FillRateString(), Millions(_dX), Millions(_dD));
  }
}

void CGfxLibrary::Benchmark(CViewPort *pvp, CDrawPort *pdp)
{
  _pvp = pvp;
  _pdp = pdp;
  _pixSizeI = pdp->dp_pixWidth;
  _pixSizeJ = pdp->dp_pixHeight;
  const CTString strAPI = _pGfx->gl_eCurrentAPI == GAT_OGL ? "OpenGL" : "";
  CPrintF("=====================================\n");
  CPrintF("%s performance testing ...\n", (const char *)strAPI);

  MakeTexture();
  _tpLocal.tp_bSingleMipmap = FALSE;
  gfxGenerateTexture(_ulTexObject);
  gfxSetTexture(_ulTexObject, _tpLocal);
  MakeMesh();

  // Uploads come first because they put the image into the texture object. The drawing tests
  // sample what the last upload left there, in the last format of its table.
  TestUpload();
  TestFillRate();
  TestGeometry();

  // Without this a second run would append another mesh, and each draw would take twice the
  // indices while TrisSample still counted 19602 triangles.
  _avtx.Clear();
  _atex.Clear();
  _acol.Clear();
  _aiElements.Clear();
  gfxDeleteTexture(_ulTexObject);
  FreeMemory(_pubTexture);
  _pubTexture = NULL;
}
