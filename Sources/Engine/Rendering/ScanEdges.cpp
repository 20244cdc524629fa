// The hidden-surface engine of the visibility renderer. The screen polygons' edges become
// 16.16 fixed-point screen edges, entered in the add list of their first line and the remove
// list of their last. The clipping rectangle is walked line by line with the edges active on
// the line sorted by column; crossing an edge puts its polygon on the surface stack or takes
// it off, nearest first, and wherever the nearest polygon changes a span ends. A polygon's
// first span adds it to the scene. A portal that shows interrupts the line: the sectors
// behind it are added and the line is scanned again with their edges. Shadow masks take the
// spans of each line instead.

#include <Engine/Rendering/Renderer.h>
#include <Engine/Rendering/RenderProfile.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/World/World.h>

#include <algorithm>
#include <cmath>

INDEX _ctMaxAddEdges = 0;
INDEX _ctMaxActiveEdges = 0;

// An edge column that is no longer on the line: it leaves at the next removal.
#define COLUMN_GONE 0x7FFFFFFF

// Far beyond any screen, yet clear of overflow when a step is added to a column.
static SLONG ToFixed(DOUBLE d)
{
  const DOUBLE dLimit = 1073741824.0;
  return SLONG(std::max(-dLimit, std::min(dLimit, d)));
}

static CScreenPolygon &PolygonOfNode(CListNode &ln)
{
  return *(CScreenPolygon *)((UBYTE *)&ln - offsetof(CScreenPolygon, scp_lnInStack));
}

static CAddEdge &AddEdgeOfNode(CListNode &ln)
{
  return *(CAddEdge *)((UBYTE *)&ln - offsetof(CAddEdge, ade_lnInAdd));
}

void CRenderer::AddScreenEdges(void)
{
  CBrushSector &bsc = *re_pbscCurrent;
  for (INDEX iPolygon = 0; iPolygon < bsc.bsc_ctspo; iPolygon++) {
    CScreenPolygon &spo = re_aspoScreenPolygons[bsc.bsc_ispo0 + iPolygon];
    if (spo.scp_ctEdgeVx == 0) {
      continue;
    }
    const INDEX ctEdges = spo.scp_ctEdgeVx / 2;
    spo.scp_iScreenEdge0 = re_asedScreenEdges.Count();
    spo.scp_ctScreenEdges = ctEdges;
    re_asedScreenEdges.Push(ctEdges);
    _sfStats.IncrementCounter(CStatForm::SCI_POLYGONEDGES, FLOAT(ctEdges));
    for (INDEX iEdge = 0; iEdge < ctEdges; iEdge++) {
      INDEX iVx0 = re_aiEdgeVxMain[spo.scp_iEdgeVx0 + 2 * iEdge];
      INDEX iVx1 = re_aiEdgeVxMain[spo.scp_iEdgeVx0 + 2 * iEdge + 1];
      if (spo.scp_bSwapEdges) {
        std::swap(iVx0, iVx1);
      }
      const CViewVertex &vvx0 = re_avvxViewVertices[iVx0], &vvx1 = re_avvxViewVertices[iVx1];
      CScreenEdge &sed = re_asedScreenEdges[spo.scp_iScreenEdge0 + iEdge];
      MakeScreenEdge(sed, vvx0.vvx_fI, vvx0.vvx_fJ, vvx1.vvx_fI, vvx1.vvx_fJ);
      if (sed.sed_iTop < sed.sed_iBottom && re_iCurrentScan < sed.sed_iBottom) {
        sed.sed_pspo = &spo;
        AddEdgeToAddAndRemoveLists(sed);
      }
    }
  }
}

void CRenderer::MakeScreenEdge(CScreenEdge &sed, FLOAT fI0, FLOAT fJ0, FLOAT fI1, FLOAT fJ1)
{
  const FLOAT fOffset = fJ0 >= fJ1 ? re_fEdgeOffsetI : -re_fEdgeOffsetI;
  const FLOAT fMinI = re_fbbClipBox.Min()(1), fMaxI = re_fbbClipBox.Max()(1);
  const FLOAT fMinJ = re_fbbClipBox.Min()(2), fMaxJ = re_fbbClipBox.Max()(2);
  const FLOAT fI0c = Clamp(fI0 + fOffset, fMinI, fMaxI);
  const FLOAT fI1c = Clamp(fI1 + fOffset, fMinI, fMaxI);

  const FLOAT fDJ = fJ1 - fJ0;
  sed.sed_ulDirection = std::signbit(fDJ) ? 0 : 1;
  sed.sed_pspo = NULL;
  sed.sed_bInAddList = FALSE;
  sed.sed_psedNextRemove = NULL;

  const FLOAT fJTop = std::min(fJ0, fJ1), fJBottom = std::max(fJ0, fJ1);
  const FLOAT fITop = fJ0 <= fJ1 ? fI0c : fI1c;
  if (fJBottom < fMinJ || fJTop > fMaxJ) {
    sed.sed_iTop = sed.sed_iBottom = 0;
    sed.sed_ulDirection = 2;
    return;
  }
  // A horizontal edge covers no line; a nearly horizontal one, a line or two at most, has a
  // step and start beyond 16.16, held to a range no line needs.
  const FLOAT fSlope = fDJ != 0.0f ? (fI1c - fI0c) / fDJ : 0.0f;
  sed.sed_xIStep = ToFixed(65536.0f * fSlope);
  // the ends only decide lines, and the lines are those of the rectangle
  sed.sed_iTop = std::max(Ceil(std::max(fJTop, fMinJ - 2.0f)), re_iCurrentScan);
  sed.sed_iBottom = std::min(Ceil(std::min(fJBottom, fMaxJ + 2.0f)), re_iEndScanLine);
  sed.sed_xI = ToFixed(65536.0f * (fSlope * (sed.sed_iTop - fJTop) + fITop));
}

void CRenderer::AddEdgeToAddAndRemoveLists(CScreenEdge &sed)
{
  const INDEX iLast = sed.sed_iBottom - 1 - re_iFirstScanLine;
  sed.sed_psedNextRemove = re_apsedRemoveFirst[iLast];
  re_apsedRemoveFirst[iLast] = &sed;

  CAddEdge &ade = re_aadeAddEdges.Push();
  ade.ade_xI = sed.sed_xI;
  ade.ade_psedEdge = &sed;
  const INDEX iFirst = sed.sed_iTop - re_iFirstScanLine;
  CListHead &lhAdd = re_alhAddLists[iFirst];
  CListNode *pln = &lhAdd.IterationHead();
  while (!pln->IsTailMarker() && AddEdgeOfNode(*pln).ade_xI <= ade.ade_xI) {
    pln = &pln->Succ();
  }
  pln->AddBefore(ade.ade_lnInAdd);
  re_actAddCounts[iFirst]++;
  sed.sed_bInAddList = TRUE;
}

void CRenderer::InitScanEdges(void)
{
  re_aaceActiveEdges.SetAllocationStep(256);
  re_aaceActiveEdgesTmp.SetAllocationStep(256);
  re_aaceActiveEdgesTmp.PopAll();

  CScreenEdge *apsed[2] = {&re_sedLeftSentinel, &re_sedRightSentinel};
  re_sedLeftSentinel.sed_xI = SLONG((re_fbbClipBox.Min()(1) - 0.4f) * 65536.0f);
  re_sedRightSentinel.sed_xI = SLONG((re_fbbClipBox.Max()(1) + 0.4f) * 65536.0f);
  re_aaceActiveEdges.PopAll();
  for (CScreenEdge *psed : apsed) {
    psed->sed_xIStep = 0;
    psed->sed_pspo = &re_spoBackground;
    psed->sed_bInAddList = FALSE;
    psed->sed_psedNextRemove = NULL;
    psed->sed_ulDirection = 2;
    psed->sed_iTop = psed->sed_iBottom = 0;
    CActiveEdge &ace = re_aaceActiveEdges.Push();
    ace.ace_xI = psed->sed_xI;
    ace.ace_xIStep = 0;
    ace.ace_psedEdge = psed;
  }

  // the background lies behind every real polygon
  CScreenPolygon &spoBack = re_spoBackground;
  spoBack.scp_fOoK0 = -999999.0f;
  spoBack.scp_fOoKdI = 0.0f;
  spoBack.scp_fOoKdJ = 0.0f;
  spoBack.scp_ctInStack = 1;
  spoBack.scp_psedSpanStart = &re_sedLeftSentinel;
  spoBack.scp_pbpoBrushPolygon = NULL;
  spoBack.scp_bActive = TRUE;
  spoBack.scp_bHasSpans = FALSE;
  spoBack.scp_ubIllumination = 0;
  ScenePolygon &sppo = spoBack.scp_spoScenePolygon;
  sppo.spo_colFlat = re_pwoWorld->GetBackgroundColor();
  sppo.spo_aptoTextures[0] = sppo.spo_aptoTextures[1] = sppo.spo_aptoTextures[2] = NULL;
  sppo.spo_psmShadowMap = NULL;
  sppo.spo_pbpoPolygon = NULL;
  sppo.spo_iFirstVertex = sppo.spo_ctVertices = sppo.spo_ctElements = 0;
  sppo.spo_piElements = NULL;
  sppo.spo_ulFlags = SPOF_BACKGROUND;
  sppo.spo_pspoNext = re_pspoFirstBackground;
  re_pspoFirstBackground = &sppo;
  re_lhSurfaceStack.AddTail(spoBack.scp_lnInStack);
}

void CRenderer::ScanEdges(void)
{
  InitScanEdges();
  for (re_iScanLineIndex = 0; re_iScanLineIndex < re_ctScanLines; re_iScanLineIndex++) {
    re_iCurrentScan = re_iFirstScanLine + re_iScanLineIndex;
    re_fCurrentScanJ = FLOAT(re_iCurrentScan);
    _pfRenderProfile->IncrementCounter(CRenderProfile::PCI_SCANLINES);

    AddAddListToActiveList(re_iScanLineIndex);
    CScreenPolygon *pspoPortal = ScanOneLine();
    while (pspoPortal != NULL) {
      _pfRenderProfile->IncrementCounter(CRenderProfile::PCI_PORTALPASSES);
      EmptySurfaceStack();
      PassPortal(*pspoPortal);
      AddAddListToActiveList(re_iScanLineIndex);
      pspoPortal = ScanOneLine();
    }
    if (re_bRenderingShadows) {
      AddSpansToScene();
    }

    CScreenEdge *psedRemove = re_apsedRemoveFirst[re_iScanLineIndex];
    if (psedRemove != NULL) {
      for (; psedRemove != NULL; psedRemove = psedRemove->sed_psedNextRemove) {
        psedRemove->sed_xI = COLUMN_GONE;
      }
      INDEX iKept = 1;
      for (INDEX i = 1; i < re_aaceActiveEdges.Count(); i++) {
        if (re_aaceActiveEdges[i].ace_psedEdge->sed_xI != COLUMN_GONE) {
          re_aaceActiveEdges[iKept++] = re_aaceActiveEdges[i];
        }
      }
      re_aaceActiveEdges.PopUntil(iKept - 1);
    }

    // edges seldom cross, so sorting by moving the few that do is cheap
    const INDEX ctActive = re_aaceActiveEdges.Count();
    for (INDEX i = 1; i < ctActive - 1; i++) {
      CActiveEdge ace = re_aaceActiveEdges[i];
      ace.ace_xI += ace.ace_xIStep;
      INDEX j = i;
      while (j > 1 && re_aaceActiveEdges[j - 1].ace_xI > ace.ace_xI) {
        re_aaceActiveEdges[j] = re_aaceActiveEdges[j - 1];
        j--;
      }
      re_aaceActiveEdges[j] = ace;
    }
  }
  EndScanEdges();
}

void CRenderer::EndScanEdges(void)
{
  if (re_spoBackground.scp_lnInStack.IsLinked()) {
    re_spoBackground.scp_lnInStack.Remove();
  }
  re_spoBackground.scp_ctInStack = 0;
}

void CRenderer::AddAddListToActiveList(INDEX iScanLine)
{
  const INDEX ctAdded = re_actAddCounts[iScanLine];
  if (ctAdded == 0) {
    return;
  }
  CStaticStackArray<CActiveEdge> &aaceOld = re_aaceActiveEdges;
  CStaticStackArray<CActiveEdge> &aaceNew = re_aaceActiveEdgesTmp;
  const INDEX ctOld = aaceOld.Count();
  aaceNew.PopAll();
  CActiveEdge *paceNew = &aaceNew.Push(ctOld + ctAdded);
  INDEX iOld = 0;
  CListHead &lhAdd = re_alhAddLists[iScanLine];
  FOREACHINLIST(CAddEdge, ade_lnInAdd, lhAdd, itade) {
    // the right sentinel always stays last
    while (iOld < ctOld - 1 && aaceOld[iOld].ace_xI < itade->ade_xI) {
      *paceNew++ = aaceOld[iOld++];
    }
    CScreenEdge &sed = *itade->ade_psedEdge;
    paceNew->ace_xI = sed.sed_xI;
    paceNew->ace_xIStep = sed.sed_xIStep;
    paceNew->ace_psedEdge = &sed;
    paceNew++;
  }
  while (iOld < ctOld) {
    *paceNew++ = aaceOld[iOld++];
  }
  SwapStackArrays(re_aaceActiveEdges, re_aaceActiveEdgesTmp);
  lhAdd.RemAll();
  re_actAddCounts[iScanLine] = 0;
  _ctMaxAddEdges = std::max(_ctMaxAddEdges, ctAdded);
  _ctMaxActiveEdges = std::max(_ctMaxActiveEdges, re_aaceActiveEdges.Count());
}

// A portal opens the sectors behind it, except the polygons of the light whose mask is made:
// those are the lit surfaces themselves.
static BOOL IsOpenPortal(const CRenderer &re, const CScreenPolygon &spo)
{
  return spo.scp_pbpoBrushPolygon != NULL && (spo.scp_pbpoBrushPolygon->bpo_ulFlags & BPOF_RENDERASPORTAL) &&
         !(re.re_ubLightIllum != 0 && re.re_ubLightIllum == spo.scp_ubIllumination);
}

CScreenPolygon *CRenderer::ScanOneLine(void)
{
  re_spoBackground.scp_ctInStack = 1;
  re_spoBackground.scp_psedSpanStart = &re_sedLeftSentinel;
  re_aspSpans.PopAll();

  const INDEX ctActive = re_aaceActiveEdges.Count();
  if (ctActive < 2 || re_aaceActiveEdges[0].ace_psedEdge != &re_sedLeftSentinel ||
      re_aaceActiveEdges[ctActive - 1].ace_psedEdge != &re_sedRightSentinel) {
    return NULL;
  }
  for (INDEX i = 1; i < ctActive - 1; i++) {
    const CActiveEdge &ace = re_aaceActiveEdges[i];
    CScreenEdge &sed = *ace.ace_psedEdge;
    sed.sed_xI = ace.ace_xI;
    re_xCurrentI = ace.ace_xI;
    _pfRenderProfile->IncrementCounter(CRenderProfile::PCI_EDGETRANSITIONS);
    _sfStats.IncrementCounter(CStatForm::SCI_EDGETRANSITIONS);
    CScreenPolygon *pspo = sed.sed_pspo;
    if (pspo == NULL || !pspo->scp_bActive) {
      sed.sed_xI = COLUMN_GONE;
      continue;
    }
    CScreenPolygon &spo = *pspo;
    if (sed.sed_ulDirection == 0) {
      // the polygon ends here
      spo.scp_ctInStack--;
      if (spo.scp_ctInStack == 0 && spo.scp_lnInStack.IsLinked()) {
        const BOOL bWasNearest = &re_lhSurfaceStack.IterationHead() == &spo.scp_lnInStack;
        spo.scp_lnInStack.Remove();
        if (bWasNearest) {
          if (IsOpenPortal(*this, spo)) {
            return &spo;
          }
          MakeSpan(spo, spo.scp_psedSpanStart, &sed);
          PolygonOfNode(re_lhSurfaceStack.IterationHead()).scp_psedSpanStart = &sed;
        }
      }
    } else if (AddPolygonToSurfaceStack(spo)) {
      // the polygon begins here, in front of what was nearest
      CScreenPolygon &spoCovered = PolygonOfNode(spo.scp_lnInStack.Succ());
      if (IsOpenPortal(*this, spoCovered)) {
        if (PixelColumn(re_xCurrentI) > PixelColumn(spoCovered.scp_psedSpanStart->sed_xI)) {
          return &spoCovered;
        }
      } else {
        MakeSpan(spoCovered, spoCovered.scp_psedSpanStart, &sed);
      }
      spo.scp_psedSpanStart = &sed;
    }
  }

  CScreenPolygon &spoNearest = PolygonOfNode(re_lhSurfaceStack.IterationHead());
  if (&spoNearest != &re_spoBackground) {
    if (!IsOpenPortal(*this, spoNearest)) {
      MakeSpan(spoNearest, spoNearest.scp_psedSpanStart, &re_sedRightSentinel);
    }
    while (&re_lhSurfaceStack.IterationHead() != &re_spoBackground.scp_lnInStack) {
      CScreenPolygon &spo = PolygonOfNode(re_lhSurfaceStack.IterationHead());
      spo.scp_ctInStack--;
      if (spo.scp_ctInStack <= 0) {
        spo.scp_ctInStack = 0;
        spo.scp_lnInStack.Remove();
      }
    }
    re_spoBackground.scp_psedSpanStart = &re_sedRightSentinel;
  }
  MakeSpan(re_spoBackground, re_spoBackground.scp_psedSpanStart, &re_sedRightSentinel);
  return NULL;
}

// Every polygon but the background leaves the stack, those sunk behind it too.
void CRenderer::EmptySurfaceStack(void)
{
  CListNode *pln = &re_lhSurfaceStack.IterationHead();
  while (!pln->IsTailMarker()) {
    CListNode *plnNext = &pln->Succ();
    if (pln != &re_spoBackground.scp_lnInStack) {
      pln->Remove();
      PolygonOfNode(*pln).scp_ctInStack = 0;
    }
    pln = plnNext;
  }
}

// A polygon deeper than every one in the stack, the background included (a plane far behind
// it, or of no number), goes to the stack's end.
BOOL CRenderer::AddPolygonToSurfaceStack(CScreenPolygon &spo)
{
  spo.scp_ctInStack++;
  if (spo.scp_ctInStack != 1) {
    return FALSE;
  }
  const FLOAT fI = re_xCurrentI / 65536.0f + 1.0f, fJ = re_fCurrentScanJ;
  const FLOAT fDepth = (spo.scp_fOoK0 + spo.scp_fOoKdI * fI + spo.scp_fOoKdJ * fJ) * re_fEdgeAdjustK;
  const BOOL bPerspective = re_prProjection.IsPerspective();
  CListNode *pln = &re_lhSurfaceStack.IterationHead();
  for (; !pln->IsTailMarker(); pln = &pln->Succ()) {
    CScreenPolygon &spoX = PolygonOfNode(*pln);
    if (!bPerspective && &spoX == &re_spoBackground) {
      break;
    }
    const FLOAT fDiff = fDepth - (spoX.scp_fOoK0 + spoX.scp_fOoKdI * fI + spoX.scp_fOoKdJ * fJ);
    // at equal depth the newcomer goes in front; -0.0 counts as behind in a perspective
    if (bPerspective ? !std::signbit(fDiff) : !(fDiff < 0.0f)) {
      break;
    }
  }
  if (pln->IsTailMarker()) {
    re_lhSurfaceStack.AddTail(spo.scp_lnInStack);
  } else {
    pln->AddBefore(spo.scp_lnInStack);
  }
  return &re_lhSurfaceStack.IterationHead() == &spo.scp_lnInStack;
}

void CRenderer::MakeSpan(CScreenPolygon &spo, CScreenEdge *psedLeft, CScreenEdge *psedRight)
{
  if (re_bRenderingShadows) {
    CSpan &sp = re_aspSpans.Push();
    sp.sp_psedLeft = psedLeft;
    sp.sp_psedRight = psedRight;
    sp.sp_pspoPolygon = &spo;
    return;
  }
  const INDEX iLeft = PixelColumn(psedLeft->sed_xI), iRight = PixelColumn(psedRight->sed_xI);
  if (!spo.scp_bHasSpans) {
    spo.scp_bHasSpans = TRUE;
    AddMirror(spo);
    AddPolygonToScene(&spo);
    spo.scp_pixMinI = iLeft;
    spo.scp_pixMaxI = iRight;
    spo.scp_pixMinJ = spo.scp_pixMaxJ = re_iCurrentScan;
    spo.scp_ctPixels = iRight - iLeft;
    return;
  }
  spo.scp_pixMinI = std::min(spo.scp_pixMinI, iLeft);
  spo.scp_pixMaxI = std::max(spo.scp_pixMaxI, iRight);
  spo.scp_pixMinJ = std::min(spo.scp_pixMinJ, re_iCurrentScan);
  spo.scp_pixMaxJ = std::max(spo.scp_pixMaxJ, re_iCurrentScan);
  spo.scp_ctPixels += iRight - iLeft;
}
