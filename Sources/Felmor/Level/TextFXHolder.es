239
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
// The lines of the text loaded last, one text for every text effect holder.
DECL_DLL CStaticStackArray<CTString> _astrLines;
static CTFileName _fnLastLoaded;   // kept empty
%}

// Shows the lines of a text file in the middle of the player's screen, fading them in when
// started and out when stopped or after a set time. The world settings controller names the
// holder that shows, and each player's view draws it through TextFX_Render.
class CTextFXHolder : CRationalEntity {
name "TextFXHolder";
thumbnail "Thumbnails\\TextFXHodler.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Text FX holder",           // 0xEF01
  2 CTString m_strDescription = "",                                              // 0xEF02
  3 CTFileName m_fnmMessage "Text file" 'T' COLOR(0x7F0000FF) = CTString(""),    // 0xEF03
  4 FLOAT m_tmShowStart = 1000000.0f,                                            // 0xEF04
  5 FLOAT m_tmFadeOutStart = 1000000.0f,                                         // 0xEF05
  6 FLOAT m_tmFadeInTime "Fade in time" 'I' COLOR(0x7F0000FF) = 0.5f,            // 0xEF06
  7 FLOAT m_tmFadeOutTime "Fade out time" 'O' COLOR(0x7F0000FF) = 0.5f,          // 0xEF07
  8 FLOAT m_tmAutoFadeOutTime "Auto fade out time" 'A' COLOR(0x7F0000FF) = -1.0f, // 0xEF08: -1 never
 20 BOOL m_bDataError = FALSE,                                                   // 0xEF14
  {
    BOOL m_bDataLoaded;   // the lines are loaded for drawing; not saved
  }

components:
  1 model   MODEL_MARKER   "Models\\Editor\\MessageHolder.mdl",
  2 texture TEXTURE_MARKER "Models\\Editor\\MessageHolder.tex",

functions:
  // A new entity's unsaved members, before anything reads them.
  void CTextFXHolder(void)
  {
    m_bDataLoaded = FALSE;
  }

  // The text file's name, without its folder and extension.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CTextFXHolder *)this)->m_strDescription;
    strDescription.PrintF("%s", m_fnmMessage.FileName().str_String);
    return m_strDescription;
  }

  BOOL LoadOneFile(const CTFileName &fnm)
  {
    return LoadTextLines(_astrLines, fnm);
  }

  BOOL ReloadData(void)
  {
    m_bDataError = FALSE;
    _astrLines.PopAll();
    if (!LoadOneFile(m_fnmMessage)) {
      _astrLines.Clear();
      return FALSE;
    }
    return TRUE;
  }

  BOOL Text_On(CTFileName fnm)
  {
    _astrLines.PopAll();
    return LoadOneFile(fnm);
  }

  void Text_Off(void)
  {
    _astrLines.Clear();
  }

  // Draws the lines that fit, centred on the locked port, in the fade's brightness: 1 when it
  // drew or loaded the lines (the loading call draws nothing), 0 when nothing was drawn, as on
  // a port too low for a line.
  static FLOAT TextFX_Render(CTextFXHolder *penThis, CDrawPort *pdp)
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

    const FLOAT t = _pTimer->CurrentTick();
    if (penThis->m_tmShowStart > t || t > penThis->m_tmFadeOutStart + penThis->m_tmFadeOutTime) {
      return 0.0f;
    }
    FLOAT fScaling;
    const INDEX pixLine = TextLineHeight(pdp->dp_pixHeight, fScaling);
    if (pixLine <= 0) {
      return 0.0f;
    }
    pdp->Unlock();
    pdp->Lock();

    const INDEX pixWidth = pdp->dp_pixWidth;
    const INDEX pixHeight = pdp->dp_pixHeight;
    pdp->SetFont(_pfdDisplayFont);
    const INDEX ctLines = std::min(_astrLines.Count(), pixHeight / pixLine);
    INDEX pixX = 0;
    INDEX pixY = 0;
    if (ctLines > 0) {
      pixY = (INDEX)(pixLine * (ctLines * -0.5f) + pixHeight / 2);
      pixX = pixWidth / 2;
    }
    for (INDEX iLine = 0; iLine < ctLines; iLine++) {
      pdp->SetFont(_pfdDisplayFont);
      pdp->dp_fTextScale = fScaling;
      pdp->dp_fTextStretchX = 1.0f;
      const FLOAT fFade = ScreenFade(t, penThis->m_tmShowStart, penThis->m_tmFadeInTime, penThis->m_tmFadeOutStart,
                                     penThis->m_tmFadeOutTime);
      const COLOR col = 0xFFFFFF00 | (UBYTE)(INDEX)(fFade * 255.0f);
      pdp->PutTextC(_astrLines[iLine], pixX, pixY, col);
      pixY += pixLine;
    }

    pdp->Unlock();
    pdp->Lock();
    return 1.0f;
  }

procedures:
  // The automatic fade-out after its time.
  WaitAndFadeOut() {
    autowait(m_tmAutoFadeOutTime);
    jump ApplyFadeOut();
  }

  // The fade-out from now; the controller forgets the holder when it is over.
  ApplyFadeOut() {
    m_tmFadeOutStart = _pTimer->CurrentTick();
    if (GetWSC(this) != NULL) {
      autowait(m_tmFadeOutTime);
      CWorldSettingsController *pwsc = GetWSC(this);
      if (pwsc != NULL) {
        ETextFX eFX;
        eFX.bStart = FALSE;
        eFX.penSender = this;
        pwsc->SendEvent(eFX);
      }
    }
    return EReturn();
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_MARKER);
    SetModelMainTexture(TEXTURE_MARKER);

    autowait(0.05f);

    // a text that does not load leaves the holder inert
    _astrLines.PopAll();
    if (!LoadOneFile(m_fnmMessage)) {
      _astrLines.Clear();
      return;
    }
    m_bDataError = FALSE;

    wait() {
      on (EBegin) : { resume; }
      on (EReturn) : { resume; }
      on (EStop) : { call ApplyFadeOut(); }
      on (EStart) : {
        CWorldSettingsController *pwsc = GetWSC(this);
        if (pwsc == NULL) {
          resume;
        }
        m_tmShowStart = _pTimer->CurrentTick();
        ETextFX eFX;
        eFX.bStart = TRUE;
        eFX.penSender = this;
        pwsc->SendEvent(eFX);
        if (m_tmAutoFadeOutTime != -1.0f) {
          call WaitAndFadeOut();
        }
        resume;
      }
    }
  }
};
