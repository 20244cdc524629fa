238
%{
#include <Engine/Base/Timer.h>
#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Felmor/Level/TextLines.h>

#include <algorithm>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/World/WorldSettingsController";

%{
// The lines of the text loaded last, one text for every scroll holder; it grows 256 lines at a
// time, the stack's own step.
DECL_DLL CStaticStackArray<CTString> _astrCredits;
static CTFileName _fnLastLoaded;   // kept empty
%}

// Rolls a text file up the player's screen, a line a second from the bottom to the top, then
// triggers a target. The world settings controller names the holder that shows, and each
// player's view draws it through Credits_Render.
class CScrollHolder : CRationalEntity {
name "ScrollHolder";
thumbnail "Thumbnails\\ScrollHolder.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Scroll holder",            // 0xEE01
  2 CTString m_strDescription = "",                                              // 0xEE02
  3 CTFileName m_fnmMessage "Scroll Text" 'T' COLOR(0x7F0000FF) = CTString(""),  // 0xEE03
  4 FLOAT m_fScrollTime = 0.0f,                                                  // 0xEE04: seconds of scrolling
  6 FLOAT m_fScrollTimeLast = 0.0f,                                              // 0xEE06: a tick earlier
  5 FLOAT m_fScrollSpeed = 1.0f,                                                 // 0xEE05: lines a second
 15 CEntityPointer m_penEndScrollTrigger "EndScroll trigger" COLOR(0x7F0000FF),  // 0xEE0F
 20 BOOL m_bDataError = FALSE,                                                   // 0xEE14
  {
    BOOL m_bDataLoaded;   // the lines are loaded for drawing; not saved
  }

components:
  1 model   MODEL_MARKER   "Models\\Editor\\MessageHolder.mdl",
  2 texture TEXTURE_MARKER "Models\\Editor\\MessageHolder.tex",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CScrollHolder(void)
  {
    m_bDataLoaded = FALSE;
  }

  // The text file's name, without its folder and extension.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CScrollHolder *)this)->m_strDescription;
    strDescription.PrintF("%s", m_fnmMessage.FileName().str_String);
    return m_strDescription;
  }

  BOOL LoadOneFile(const CTFileName &fnm)
  {
    return LoadTextLines(_astrCredits, fnm);
  }

  BOOL ReloadData(void)
  {
    m_bDataError = FALSE;
    _astrCredits.PopAll();
    if (!LoadOneFile(m_fnmMessage)) {
      _astrCredits.Clear();
      return FALSE;
    }
    return TRUE;
  }

  BOOL Credits_On(CTFileName fnm)
  {
    _astrCredits.PopAll();
    return LoadOneFile(fnm);
  }

  void Credits_Off(void)
  {
    _astrCredits.Clear();
  }

  // Draws the scroll into a locked port, the lines moving up smoothly between whole lines. The
  // result is the share of the screen still filled with the text: 1 while the text fills it, 0
  // once no line of it is drawn (and for a port too low for a line); 1 in the call that loads
  // the lines after a saved game was loaded, which draws nothing.
  static FLOAT Credits_Render(CScrollHolder *penThis, CDrawPort *pdp)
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

    const FLOAT fLerp = _pTimer->tm_fLerp;
    FLOAT t;
    if (fLerp == 0.0f) {
      t = penThis->m_fScrollTimeLast;
    } else if (fLerp == 1.0f) {
      t = penThis->m_fScrollTime;
    } else {
      t = penThis->m_fScrollTimeLast + (penThis->m_fScrollTime - penThis->m_fScrollTimeLast) * fLerp;
    }

    FLOAT fScaling;
    const INDEX pixLine = TextLineHeight(pdp->dp_pixHeight, fScaling);
    if (pixLine <= 0) {
      return 0.0f;
    }
    pdp->Unlock();
    pdp->Lock();

    const INDEX pixWidth = pdp->dp_pixWidth;
    pdp->SetFont(_pfdDisplayFont);
    const INDEX ctVisible = pdp->dp_pixHeight / pixLine;
    const FLOAT fLines = t * penThis->m_fScrollSpeed;
    const INDEX iLines = (INDEX)fLines;
    INDEX pixY = (INDEX)(iLines * pixLine - fLines * pixLine);
    const INDEX ctText = _astrCredits.Count();
    BOOL bTextDrawn = FALSE;
    for (INDEX iLine = iLines - ctVisible; iLine <= iLines; iLine++) {
      pdp->SetFont(_pfdDisplayFont);
      pdp->dp_fTextScale = fScaling;
      pdp->dp_fTextStretchX = 1.0f;
      CTString strLine;
      if (iLine >= 0 && iLine < ctText) {
        strLine = _astrCredits[iLine];
        bTextDrawn = TRUE;
      }
      pdp->PutTextC(strLine, pixWidth / 2, pixY, 0xFFFFFFFF);
      pixY += pixLine;
    }

    pdp->Unlock();
    pdp->Lock();

    if (!bTextDrawn) {
      return 0.0f;
    }
    const INDEX ctLeft = ctText - (iLines - ctVisible);
    return ctLeft >= ctVisible ? 1.0f : FLOAT(ctLeft) / ctVisible;
  }

procedures:
  // The scroll time runs until the last line has left the screen.
  WaitScrollingToEnd() {
    while ((_astrCredits.Count() + 18) * m_fScrollSpeed > m_fScrollTime) {
      autowait(CTimer::TickQuantum);
      m_fScrollTimeLast = m_fScrollTime;
      m_fScrollTime += ScreenClockStep();
    }
    return EStop();
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);

    autowait(0.05f);

    // a text that does not load leaves the holder inert
    _astrCredits.PopAll();
    if (!LoadOneFile(m_fnmMessage)) {
      _astrCredits.Clear();
      return;
    }
    m_bDataError = FALSE;

    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        CWorldSettingsController *pwsc = GetWSC(this);
        if (pwsc != NULL) {
          m_fScrollTime = 0.0f;
          m_fScrollTimeLast = 0.0f;
          EScroll eScroll;
          eScroll.bStart = TRUE;
          eScroll.penSender = this;
          pwsc->SendEvent(eScroll);
        }
        call WaitScrollingToEnd();
      }
      on (EStop) : {
        CWorldSettingsController *pwsc = GetWSC(this);
        if (pwsc != NULL) {
          EScroll eScroll;
          eScroll.bStart = FALSE;
          eScroll.penSender = this;
          pwsc->SendEvent(eScroll);
        }
        UnsetTimer();
        _astrCredits.Clear();
        if (m_penEndScrollTrigger != NULL) {
          SendToTarget(m_penEndScrollTrigger, EET_TRIGGER_EVENT, FixupCausedToPlayer(this, NULL, FALSE));
        }
        stop;
      }
    }
    return;
  }
};
