// The text, picture and locking members of the engine's draw port, recorded: these definitions
// stand in for the engine's in a program that is built with them.

#include "DrawPortRecorder.h"

#include <Engine/Base/Timer.h>
#include <Engine/Engine.h>
#include <Engine/Math/AABBox.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Graphics/Particles.h>
#include <Engine/Rendering/Renderer.h>

#include <gtest/gtest.h>

namespace felmortest {

// Every recording definition below reaches its recorder through this pointer, because the engine's
// calls carry only a port. One recorder is current at a time: a newer one takes over, and when
// that one ends none is current, since the earlier pointer is not kept.
static DrawPortRecorder *_pdrCurrent = nullptr;

DrawPortRecorder::DrawPortRecorder(INDEX pixWidth, INDEX pixHeight) : dr_dp((CRaster *)NULL)
{
  // the whole screen: its halves and boxes are placed from its corner
  dr_dp.dp_pixLeft = dr_dp.dp_pixTop = 0;
  // Right and bottom are the last pixel inside, so a port 640 wide has its right edge at 639. The
  // clip rectangle covers the same area.
  dr_dp.dp_pixWidth = pixWidth;
  dr_dp.dp_pixHeight = pixHeight;
  dr_dp.dp_pixRight = pixWidth - 1;
  dr_dp.dp_pixBottom = pixHeight - 1;
  dr_dp.dp_pixClipLeft = dr_dp.dp_pixClipTop = 0;
  dr_dp.dp_pixClipRight = pixWidth - 1;
  dr_dp.dp_pixClipBottom = pixHeight - 1;
  _pdrCurrent = this;
}

DrawPortRecorder::~DrawPortRecorder(void)
{
  // A recorder that has already been replaced must leave the newer one current.
  if (_pdrCurrent == this) {
    _pdrCurrent = nullptr;
  }
}

DrawPortRecorder *DrawPortRecorder::Current(void)
{
  return _pdrCurrent;
}

std::vector<DrawCall> DrawPortRecorder::Texts(void) const
{
  std::vector<DrawCall> acalls;
  for (const DrawCall &dc : dr_acalls) {
    // "PutTexture" also begins with "PutText", so the prefix test alone would count pictures as
    // texts.
    if (dc.strCall.rfind("PutText", 0) == 0 && dc.strCall != "PutTexture") {
      acalls.push_back(dc);
    }
  }
  return acalls;
}

std::vector<DrawCall> DrawPortRecorder::Calls(const std::string &strCall) const
{
  std::vector<DrawCall> acalls;
  for (const DrawCall &dc : dr_acalls) {
    if (dc.strCall == strCall) {
      acalls.push_back(dc);
    }
  }
  return acalls;
}

std::vector<DrawCall> DrawPortRecorder::Pictures(void) const
{
  std::vector<DrawCall> acalls;
  for (const DrawCall &dc : dr_acalls) {
    if (dc.strCall == "PutTexture") {
      acalls.push_back(dc);
    }
  }
  return acalls;
}

// The call recorded with the port's settings; a port drawn on while unlocked fails the test.
static DrawCall &Record(const CDrawPort &dp, const char *strCall, bool bNeedsLock = true)
{
  // Without a recorder, callers still get something to write to. The entry is cleared each time
  // and is never added to a list.
  static DrawCall dcStray;
  DrawPortRecorder *pdr = DrawPortRecorder::Current();
  if (pdr == nullptr) {
    dcStray = DrawCall();
    return dcStray;
  }
  if (bNeedsLock) {
    // EXPECT_GT marks the test as failed but does not stop it, so the call is still recorded. The
    // count belongs to the recorder, not to one port: a lock taken on a base also covers drawing
    // on its clones.
    EXPECT_GT(pdr->dr_ctLocked, 0) << strCall << " on an unlocked port";
  }
  DrawCall dc;
  dc.strCall = strCall;
  dc.fTextScale = dp.dp_fTextScale;
  dc.fTextAspect = dp.dp_fTextStretchX;
  dc.pfd = dp.dp_pFont;
  // The pointer identifies the port and may outlive it, as clones can end before the test reads
  // the calls. Compare it, but do not follow it. The left edge and size are copied for that
  // reason.
  dc.pdp = (CDrawPort *)&dp;
  dc.pixLeft = dp.dp_pixLeft;
  dc.pixWidth = dp.dp_pixWidth;
  dc.pixHeight = dp.dp_pixHeight;
  pdr->dr_acalls.push_back(dc);
  // The reference points into the vector and holds only until the next call is recorded, so
  // callers fill in their fields at once.
  return pdr->dr_acalls.back();
}

static void RecordText(const CDrawPort &dp, const char *strCall, const CTString &strText, INDEX pixX, INDEX pixY,
                       COLOR col)
{
  DrawCall &dc = Record(dp, strCall);
  // The text is copied, so the entry does not depend on the caller's string. The position is kept
  // as passed, with no shift for centred or right-aligned text; strCall tells which alignment was
  // asked for.
  dc.strText = strText.str_String;
  dc.pixX = pixX;
  dc.pixY = pixY;
  dc.col = col;
}

void ScreenTest::SetUp(void)
{
  GameTest::SetUp();
  // The old font is kept because m_fdDisplay ends with the fixture, and the global pointer would
  // otherwise be left pointing at it.
  m_pfdOldDisplay = _pfdDisplayFont;
  _pfdDisplayFont = &m_fdDisplay;
  _pNetwork->nl_psesState->sst_fRealTimeFactor = 1.0f;
  WriteEditorModel("Models\\Editor\\MessageHolder.mdl");
  WriteTexture("Models\\Editor\\MessageHolder.tex");
}

void ScreenTest::TearDown(void)
{
  _pfdDisplayFont = m_pfdOldDisplay;
  _pNetwork->nl_psesState->sst_fRealTimeFactor = 1.0f;
  GameTest::TearDown();
}

CTString ScreenTest::WriteText(const std::string &strFile, const std::string &strText)
{
  WriteData(strFile, strText);
  return CTString(strFile.c_str());
}

CEntity *ScreenTest::Holder(const std::string &strClass, ULONG ulFileProperty, const CTString &strFile)
{
  CEntity *pen = Create(strClass);
  // The file has to be in the property before Initialize starts the entity, and the ticks then let
  // it run.
  Property<CTFileName>(pen, ulFileProperty) = strFile;
  pen->Initialize(EVoid());
  Ticks(2);
  return pen;
}

void ScreenTest::RenderAt(FLOAT tmTick, FLOAT fLerp)
{
  _pTimer->SetCurrentTick(tmTick);
  _pTimer->SetLerp(fLerp);
}

}  // namespace felmortest

using namespace felmortest;

BOOL CDrawPort::Lock(void)
{
  // Recorded before the count goes up, so the lock check is turned off here.
  Record(*this, "Lock", false);
  if (DrawPortRecorder::Current() != nullptr) {
    DrawPortRecorder::Current()->dr_ctLocked++;
  }
  return TRUE;
}

void CDrawPort::Unlock(void)
{
  // Recorded while the lock still counts, so a matched Unlock passes the check and one without a
  // Lock fails the test.
  Record(*this, "Unlock");
  if (DrawPortRecorder::Current() != nullptr) {
    DrawPortRecorder::Current()->dr_ctLocked--;
  }
}

void CDrawPort::SetFont(CFontData *pfd)
{
  dp_pFont = pfd;
  // Choosing a font resets scale and stretch, so a caller's own values show in the recorded texts
  // only if set after this call.
  dp_fTextScale = 1.0f;
  dp_fTextStretchX = 1.0f;
}

void CDrawPort::PutText(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  RecordText(*this, "PutText", strText, pixX0, pixY0, colBlend);
}

void CDrawPort::PutTextC(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  RecordText(*this, "PutTextC", strText, pixX0, pixY0, colBlend);
}

void CDrawPort::PutTextR(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  RecordText(*this, "PutTextR", strText, pixX0, pixY0, colBlend);
}

void CDrawPort::PutTexture(CTextureObject *ptoTexture, const PIXaabbox2D &boxScreen, const COLOR colBlend) const
{
  DrawCall &dc = Record(*this, "PutTexture");
  dc.pto = ptoTexture;
  // Box axes count from 1: the first is horizontal, the second vertical.
  dc.pixX = boxScreen.Min()(1);
  dc.pixY = boxScreen.Min()(2);
  dc.pixX1 = boxScreen.Max()(1);
  dc.pixY1 = boxScreen.Max()(2);
  dc.col = colBlend;
}

void CDrawPort::PutTextCXY(const CTString &strText, INDEX pixX0, INDEX pixY0, const COLOR colBlend) const
{
  RecordText(*this, "PutTextCXY", strText, pixX0, pixY0, colBlend);
}

void CDrawPort::Fill(COLOR col) const
{
  // A fill of the whole port leaves the box at zeros, which tells it apart from the "Fill" with a
  // rectangle below.
  Record(*this, "Fill").col = col;
}

void CDrawPort::Fill(INDEX pixI, INDEX pixJ, INDEX pixWidth, INDEX pixHeight, COLOR col) const
{
  DrawCall &dc = Record(*this, "Fill");
  dc.pixX = pixI;
  dc.pixY = pixJ;
  // The far corner lies just past the filled area: a start of 10 and a width of 100 give 110.
  dc.pixX1 = pixI + pixWidth;
  dc.pixY1 = pixJ + pixHeight;
  dc.col = col;
}

// The tint asked for is recorded, then cleared as a drawn one is.
void CDrawPort::BlendScreen(void)
{
  DrawCall &dc = Record(*this, "BlendScreen");
  dc.aulBlend[0] = dp_ulBlendRed;
  dc.aulBlend[1] = dp_ulBlendGreen;
  dc.aulBlend[2] = dp_ulBlendBlue;
  dc.aulBlend[3] = dp_ulBlendAlpha;
  dp_ulBlendRed = dp_ulBlendGreen = dp_ulBlendBlue = dp_ulBlendAlpha = 0;
}

// Clones take their rectangle from the base's pixels (the recorder's port has no raster).
void CDrawPort::InitCloned(CDrawPort *pdpBase, DOUBLE rMinI, DOUBLE rMinJ, DOUBLE rSizeI, DOUBLE rSizeJ)
{
  dp_pRaster = pdpBase->dp_pRaster;
  // Fractions become whole pixels by truncation and are offset by the base's corner, so clones of
  // clones stay in screen pixels.
  dp_pixLeft = pdpBase->dp_pixLeft + (INDEX)(rMinI * pdpBase->dp_pixWidth);
  dp_pixTop = pdpBase->dp_pixTop + (INDEX)(rMinJ * pdpBase->dp_pixHeight);
  dp_pixWidth = (INDEX)(rSizeI * pdpBase->dp_pixWidth);
  dp_pixHeight = (INDEX)(rSizeJ * pdpBase->dp_pixHeight);
  dp_pixRight = dp_pixLeft + dp_pixWidth - 1;
  dp_pixBottom = dp_pixTop + dp_pixHeight - 1;
  // Settings are copied before recording, so the "Clone" entry shows what the new port starts
  // with.
  CopySettings(pdpBase);
  Record(*this, "Clone", false);
}

CDrawPort::CDrawPort(CDrawPort *pdpBase, INDEX iLeftHalf)
{
  if (!pdpBase->IsDualHead()) {
    InitCloned(pdpBase, 0.0, 0.0, 1.0, 1.0);
  } else {
    // On a dual-head base 1280 wide, a nonzero iLeftHalf gives left 0 and width 640; zero gives
    // left 640 and the same width.
    InitCloned(pdpBase, iLeftHalf != 0 ? 0.0 : 0.5, 0.0, 0.5, 1.0);
  }
}

// A port that goes is recorded, with whether it was still linked to a raster.
CDrawPort::~CDrawPort(void)
{
  DrawPortRecorder *pdr = DrawPortRecorder::Current();
  // The recorder's own port is not reported. Ports that end after the recorder are not either, as
  // none is current by then.
  if (pdr != nullptr && this != &pdr->dr_dp) {
    // Here col holds the link state, not a colour: zero means the port was not linked.
    Record(*this, "Release", false).col = dp_lnInRaster.IsLinked();
  }
  if (dp_lnInRaster.IsLinked()) {
    // Unlinking keeps the raster's list from holding a node of a destroyed port.
    dp_lnInRaster.Remove();
  }
}

void CDrawPort::MakeWideScreen(CDrawPort *pdpWide)
{
  // Multiplying first keeps the precision: 640 * 9 / 16 is 360. A 640x480 port then gets bars of
  // 60 and a clone at top 60, 360 high. At 640x360 the bars would be under 10 pixels together, so
  // the clone covers the whole port.
  const INDEX pixH = dp_pixWidth * 9 / 16;
  if (IsWideScreen() || pixH > dp_pixHeight - 10) {
    pdpWide->InitCloned(this, 0.0, 0.0, 1.0, 1.0);
    return;
  }
  const INDEX pixBar = (dp_pixHeight - pixH) / 2;
  pdpWide->InitCloned(this, 0.0, (FLOAT)pixBar / dp_pixHeight, 1.0, (FLOAT)pixH / dp_pixHeight);
}

// Nothing is rendered, so the projection is ignored and no call is recorded.
void CDrawPort::SetProjection(CAnyProjection3D &apr) const
{
}

// The world is not rendered: the viewer and the port are recorded.
void RenderView(CWorld &woWorld, CEntity &enViewer, CAnyProjection3D &prProjection, CDrawPort &dpDrawport)
{
  Record(dpDrawport, "RenderView").penViewer = &enViewer;
}

void Particle_PrepareSystem(CDrawPort *pdpDrawPort, CAnyProjection3D &prProjection)
{
  Record(*pdpDrawPort, "Particle_PrepareSystem");
}

void Particle_EndSystem(BOOL bRestoreOrtho)
{
}

// Queued quads are kept until the flush records them as one batch.
void CDrawPort::InitTexture(CTextureObject *ptoTexture, const BOOL bClamp) const
{
  if (DrawPortRecorder::Current() != nullptr) {
    DrawCall &dc = DrawPortRecorder::Current()->dr_dcQueue;
    // Starting a new texture drops quads that were queued but not flushed.
    dc = DrawCall();
    dc.strCall = "Batch";
    dc.pto = ptoTexture;
    dc.bClamp = bClamp != FALSE;
  }
}

static void Queue(const DrawQuad &dq)
{
  if (DrawPortRecorder::Current() != nullptr) {
    DrawPortRecorder::Current()->dr_dcQueue.aQuads.push_back(dq);
  }
}

void CDrawPort::AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const COLOR col) const
{
  AddTexture(fI0, fJ0, fI1, fJ1, 0.0f, 0.0f, 1.0f, 1.0f, col);
}

void CDrawPort::AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fI1, const FLOAT fJ1, const FLOAT fU0,
                           const FLOAT fV0, const FLOAT fU1, const FLOAT fV1, const COLOR col) const
{
  // The corners run around the box: 10, 20, 30, 40 gives (10,20), (30,20), (30,40), (10,40), each
  // with its matching texture coordinates and the one colour.
  Queue(DrawQuad{{{fI0, fJ0, fU0, fV0, col}, {fI1, fJ0, fU1, fV0, col}, {fI1, fJ1, fU1, fV1, col}, {fI0, fJ1, fU0, fV1, col}}});
}

void CDrawPort::AddTexture(const FLOAT fI0, const FLOAT fJ0, const FLOAT fU0, const FLOAT fV0, const COLOR col0,
                           const FLOAT fI1, const FLOAT fJ1, const FLOAT fU1, const FLOAT fV1, const COLOR col1,
                           const FLOAT fI2, const FLOAT fJ2, const FLOAT fU2, const FLOAT fV2, const COLOR col2,
                           const FLOAT fI3, const FLOAT fJ3, const FLOAT fU3, const FLOAT fV3, const COLOR col3) const
{
  Queue(DrawQuad{{{fI0, fJ0, fU0, fV0, col0}, {fI1, fJ1, fU1, fV1, col1}, {fI2, fJ2, fU2, fV2, col2}, {fI3, fJ3, fU3, fV3, col3}}});
}

void CDrawPort::FlushRenderingQueue(void) const
{
  DrawPortRecorder *pdr = DrawPortRecorder::Current();
  if (pdr == nullptr) {
    return;
  }
  DrawCall dcQueued = pdr->dr_dcQueue;
  // Only the quads are cleared. A second flush without InitTexture records another "Batch" with
  // the same texture and no quads.
  pdr->dr_dcQueue.aQuads.clear();
  // Queueing does not check the lock; the flush does, and its port and settings are the ones
  // recorded.
  DrawCall &dc = Record(*this, "Batch");
  dc.pto = dcQueued.pto;
  dc.bClamp = dcQueued.bClamp;
  dc.aQuads = dcQueued.aQuads;
}
