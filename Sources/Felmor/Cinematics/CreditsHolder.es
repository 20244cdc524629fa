240
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Engine.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Font.h>
#include <Engine/Math/Functions.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Felmor/Cinematics/CreditsFile.h>
#include <Felmor/Level/TextLines.h>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/World/WorldSettingsController";

%{
// The entries of the credits loaded last, one set for every credits holder; it grows 256
// entries at a time, the stack's own step.
static CStaticStackArray<CCreditEntry> _acceEntries;

#define CREDITS_FONT "Fonts\\Display3-normal.fnt"

// A line of an entry, placed by its alignment: centred on x, ending at x, or from x.
static void PutCreditLine(CDrawPort *pdp, INDEX iAlign, const CTString &strLine, INDEX pixX, INDEX pixY, COLOR col)
{
  if (iAlign == 3) {
    pdp->PutTextC(strLine, pixX, pixY, col);
  } else if (iAlign == 2) {
    pdp->PutTextR(strLine, pixX, pixY, col);
  } else {
    pdp->PutText(strLine, pixX, pixY, col);
  }
}

// How far into the page the credits are: 0 before its visible part and in its last second,
// fading in over the first fifth of the visible part and out over the last fifth. A page whose
// visible part is empty (a time of 1 or less) is never visible and never divides.
static FLOAT CreditsPageAlpha(FLOAT tmNow, FLOAT tmStart, FLOAT tmEnd)
{
  const FLOAT tmLast = tmEnd - 1.0f;
  if (!(tmStart < tmNow && tmNow < tmLast)) {
    return 0.0f;
  }
  const FLOAT d = (tmNow - tmStart) / (tmLast - tmStart);
  if (d < 0.2f) {
    return Clamp(d / 0.2f, 0.0f, 1.0f);
  }
  if (d > 0.8f) {
    return Clamp((1.0f - d) / 0.2f, 0.0f, 1.0f);
  }
  return 1.0f;
}

static void Credits_Off(void)
{
  _acceEntries.Clear();
}
%}

// Shows the end credits page by page over the picture, each page's entries fading in, staying
// and fading out on the holder's own clock. The world settings controller names the holder that
// shows, and each player's view draws it through Credits_Render; a stop triggers a target.
class CCreditsHolder : CRationalEntity {
name "CreditsHolder";
thumbnail "Thumbnails\\ScrollHolder.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Credits holder",            // 0xF001
  2 CTString m_strDescription = "",                                              // 0xF002
  3 CTFileName m_fnmMessage "Scroll Text" 'T' COLOR(0x7F0000FF) = CTString(""),  // 0xF003
  4 FLOAT m_fMyTimer = 0.0f,                                                     // 0xF004: seconds since the start
  6 FLOAT m_fMyTimerLast = 0.0f,                                                 // 0xF006: a tick earlier
  5 FLOAT m_fEntryCount = 0.0f,                                                  // 0xF005: entries of the last load
 10 BOOL m_bUnused = FALSE,                                                      // 0xF00A
 15 CEntityPointer m_penEndCreditsTrigger "EndCredits trigger" COLOR(0x7F0000FF), // 0xF00F
 20 BOOL m_bDataError = FALSE,                                                   // 0xF014
  {
    BOOL m_bDataLoaded;   // the entries and the font are loaded for drawing; not saved
    CFontData m_fdCredits;        // the font of the lower lines of centred entries
  }

components:
  1 model   MODEL_MARKER   "Models\\Editor\\MessageHolder.mdl",
  2 texture TEXTURE_MARKER "Models\\Editor\\MessageHolder.tex",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CCreditsHolder(void)
  {
    m_bDataLoaded = FALSE;
  }

  // The credits file's name, without its folder and extension.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CCreditsHolder *)this)->m_strDescription;
    strDescription.PrintF("%s", m_fnmMessage.FileName().str_String);
    return m_strDescription;
  }

  // Appends the file's entries. An empty name, a first line other than "CREDITS" or an unknown
  // keyword fail (the keyword's failure drops the entries this load read); a stream's error is
  // printed and fails, keeping them.
  BOOL LoadOneFile(const CTFileName &fnm)
  {
    if (fnm == "") {
      return FALSE;
    }
    const INDEX iFirst = _acceEntries.Count();
    BOOL bLoaded = FALSE;
    try {
      CTFileStream strm;
      strm.Open_t(fnm);
      bLoaded = ReadCredits_t(strm, _acceEntries);
    } catch (char *strError) {
      CPrintF("%s\n", strError);
      bLoaded = FALSE;
    }
    m_fEntryCount = FLOAT(_acceEntries.Count() - iFirst);
    return bLoaded;
  }

  BOOL LoadFont(void)
  {
    try {
      m_fdCredits.Load_t(CTString(CTFileName::convertFromWin32(CREDITS_FONT)));
      return TRUE;
    } catch (char *strError) {
      CPrintF("%s\n", strError);
      return FALSE;
    }
  }

  BOOL ReloadData(void)
  {
    m_bDataError = FALSE;
    _acceEntries.PopAll();
    const BOOL bEntries = LoadOneFile(m_fnmMessage);
    const BOOL bFont = LoadFont();
    if (!bEntries || !bFont) {
      Credits_Off();
      return FALSE;
    }
    return TRUE;
  }

  BOOL Credits_On(CTFileName fnm)
  {
    _acceEntries.PopAll();
    return LoadOneFile(fnm);
  }

  // Draws the current page of the holder's credits into a locked port. 1 in the call that loads
  // the entries and the font after a saved game was loaded, which draws nothing; 0 otherwise.
  static FLOAT Credits_Render(CCreditsHolder *penThis, CDrawPort *pdp)
  {
    if (penThis->m_bDataError) {
      return 0.0f;
    }
    if (!penThis->m_bDataLoaded) {
      if (penThis->ReloadData()) {
        penThis->m_bDataLoaded = TRUE;
        return 1.0f;
      }
      penThis->m_bDataError = TRUE;
      return 0.0f;
    }

    pdp->Unlock();
    pdp->Lock();
    const INDEX pixHeight = pdp->dp_pixHeight;
    pdp->SetFont(_pfdDisplayFont);

    const FLOAT fLerp = _pTimer->tm_fLerp;
    const FLOAT tmNow = penThis->m_fMyTimerLast + (penThis->m_fMyTimer - penThis->m_fMyTimerLast) * fLerp;

    // the first page that ends after now: a run of entries closed by one with a time
    const INDEX ctEntries = _acceEntries.Count();
    FLOAT tmStart = 0.0f;
    FLOAT tmEnd = 0.0f;
    INDEX iPageFirst = 0;
    INDEX iPageLast = -1;
    for (INDEX i = 0; i < ctEntries; i++) {
      const FLOAT tmPage = _acceEntries[i].cce_fTime;
      if (tmPage == 0.0f) {
        continue;
      }
      tmEnd = tmStart + tmPage;
      if (tmEnd > tmNow) {
        iPageLast = i;
        break;
      }
      tmStart = tmEnd;
      iPageFirst = i + 1;
    }
    // past the last timed page, the entries after it form a page that never shows
    if (iPageLast < 0 && ctEntries > 0 && _acceEntries[ctEntries - 1].cce_fTime == 0.0f) {
      iPageLast = ctEntries - 1;
      tmEnd = tmStart;
    }

    const FLOAT fAlpha = CreditsPageAlpha(tmNow, tmStart, tmEnd);
    const COLOR col = 0xFFFFFF00 | (UBYTE)(INDEX)(fAlpha * 255.0f);
    const FLOAT fUnit = pixHeight / 480.0f;
    for (INDEX i = iPageFirst; i <= iPageLast && i < ctEntries; i++) {
      const CCreditEntry &cce = _acceEntries[i];
      pdp->SetFont(_pfdDisplayFont);
      pdp->dp_fTextStretchX = 1.0f;
      const FLOAT fScale1 = cce.cce_fSize * 1.2f * fUnit;
      const FLOAT fScale2 = cce.cce_fSize * 2.0f * fUnit;
      const FLOAT fScale3 = cce.cce_fSize * 0.75f * fUnit;
      const INDEX pixX = (INDEX)(cce.cce_iX * fUnit);
      const FLOAT fY1 = cce.cce_iY * fUnit;
      const FLOAT fY2 = fY1 + fScale1 * 15.0f * 1.2f;
      const FLOAT fY3 = fY2 + fScale2 * 15.0f * 1.1f;
      pdp->dp_fTextScale = fScale1;
      PutCreditLine(pdp, cce.cce_iAlign, cce.cce_strTitle, pixX, (INDEX)fY1, col);
      // centred entries draw their lower lines in the holder's font
      if (cce.cce_iAlign == 3) {
        pdp->SetFont(&penThis->m_fdCredits);
      }
      pdp->dp_fTextScale = fScale2;
      PutCreditLine(pdp, cce.cce_iAlign, cce.cce_strName, pixX, (INDEX)fY2, col);
      pdp->dp_fTextScale = fScale3;
      PutCreditLine(pdp, cce.cce_iAlign, cce.cce_strQuote, pixX, (INDEX)fY3, col);
    }

    pdp->Unlock();
    pdp->Lock();
    return 0.0f;
  }

procedures:
  // The credits clock, a tick of real time each game tick, until the credits are stopped.
  WaitScrollingToEnd() {
    while (TRUE) {
      autowait(CTimer::TickQuantum);
      m_fMyTimerLast = m_fMyTimer;
      m_fMyTimer += ScreenClockStep();
    }
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);

    autowait(0.05f);

    // credits that do not load leave the holder idle
    _acceEntries.PopAll();
    if (!LoadOneFile(m_fnmMessage)) {
      CPrintF("Error loading credits file '%s'!\n", m_fnmMessage.str_String);
      Credits_Off();
      return;
    }
    m_bDataError = FALSE;

    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        CWorldSettingsController *pwsc = GetWSC(this);
        if (pwsc != NULL) {
          m_fMyTimer = 0.0f;
          m_fMyTimerLast = 0.0f;
          ECredits eCredits;
          eCredits.bStart = TRUE;
          eCredits.penSender = this;
          pwsc->SendEvent(eCredits);
        }
        call WaitScrollingToEnd();
      }
      on (EStop) : {
        CWorldSettingsController *pwsc = GetWSC(this);
        if (pwsc != NULL) {
          ECredits eCredits;
          eCredits.bStart = FALSE;
          eCredits.penSender = this;
          pwsc->SendEvent(eCredits);
        }
        UnsetTimer();
        Credits_Off();
        if (m_penEndCreditsTrigger != NULL) {
          SendToTarget(m_penEndCreditsTrigger, EET_TRIGGER_EVENT, FixupCausedToPlayer(this, NULL, FALSE));
        }
        stop;
      }
    }
    return;
  }
};
