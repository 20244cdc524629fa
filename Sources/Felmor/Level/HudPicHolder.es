241
%{
#include <Engine/Base/Console.h>
#include <Engine/Base/Timer.h>
#include <Engine/Engine.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Felmor/Level/TextLines.h>

#include <algorithm>
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/World/WorldSettingsController";

%{
// One picture for every holder of the process: the one loaded last, by a holder's start or by
// the first drawing after a saved game was loaded.
DECL_DLL CTextureObject _toTexture;
DECL_DLL BOOL _bDataLoaded = FALSE;   // loaded for drawing
DECL_DLL BOOL _bDataError = FALSE;    // the last load for drawing failed: nothing is drawn

%}

// Shows a picture over the player's view, centred on a point given as fractions of the screen
// and scaled with the screen's height; it fades in when started and out when stopped or after
// a set time. The world settings controller names the holder that shows, and each player's
// view draws it through HudPic_Render.
class CHudPicHolder : CRationalEntity {
name "HudPicHolder";
thumbnail "Thumbnails\\HudPicHolder.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Hud pic holder",            // 0xF101
  2 CTString m_strDescription = "",                                                // 0xF102
  3 CTFileName m_fnmPicture "Picture file" 'P' COLOR(0x7F0000FF) = CTString(""),   // 0xF103
  4 FLOAT m_tmShowStart = 1000000.0f,                                              // 0xF104
  5 FLOAT m_tmFadeOutStart = 1000000.0f,                                           // 0xF105
  6 FLOAT m_tmFadeInTime "Fade in time" 'I' COLOR(0x7F0000FF) = 0.5f,              // 0xF106
  7 FLOAT m_tmFadeOutTime "Fade out time" 'O' COLOR(0x7F0000FF) = 0.5f,            // 0xF107
  8 FLOAT m_tmAutoFadeOutTime "Auto fade out time" 'A' COLOR(0x7F0000FF) = -1.0f,  // 0xF108: -1 never
  9 FLOAT m_fYRatio "Vertical position ratio" 'Y' COLOR(0x7F0000FF) = 0.5f,        // 0xF109
 10 FLOAT m_fXRatio "Horizontal position ratio" 'X' COLOR(0x7F0000FF) = 0.5f,      // 0xF10A
 11 FLOAT m_fPictureStretch "Picture stretch" 'S' COLOR(0x7F0000FF) = 1.0f,        // 0xF10B

components:
  1 model   MODEL_MARKER   "Models\\Editor\\MessageHolder.mdl",
  2 texture TEXTURE_MARKER "Models\\Editor\\MessageHolder.tex",

functions:
  // The picture file's name, without its folder and extension.
  const CTString &GetDescription(void) const
  {
    CTString &strDescription = ((CHudPicHolder *)this)->m_strDescription;
    strDescription.PrintF("%s", m_fnmPicture.FileName().str_String);
    return m_strDescription;
  }

  // The picture into the shared texture; an empty name loads nothing.
  BOOL LoadOneFile(const CTFileName &fnm)
  {
    if (fnm == "") {
      return FALSE;
    }
    try {
      _toTexture.SetData_t(fnm);
      return TRUE;
    } catch (char *strError) {
      CPrintF("%s\n", strError);
      return FALSE;
    }
  }

  BOOL ReloadData(void)
  {
    _bDataError = FALSE;
    if (!LoadOneFile(m_fnmPicture)) {
      _toTexture.SetData(NULL);
      return FALSE;
    }
    return TRUE;
  }

  BOOL Picture_On(CTFileName fnm)
  {
    return LoadOneFile(fnm);
  }

  void Picture_Off(void)
  {
    _toTexture.SetData(NULL);
  }

  // Draws the holder's picture into a locked port: 1 when it drew it or loaded it (the first
  // call after a load draws nothing), 0 when nothing was drawn. A picture without texels (no
  // data, or a side of 0) is never drawn: its sides' quotient is not defined.
  static FLOAT HudPic_Render(CHudPicHolder *penThis, CDrawPort *pdp)
  {
    if (_bDataError) {
      return 0.0f;
    }
    if (!_bDataLoaded) {
      if (penThis->ReloadData()) {
        _bDataLoaded = TRUE;
        return 1.0f;
      }
      _bDataError = TRUE;
      return 0.0f;
    }

    const FLOAT t = _pTimer->CurrentTick();
    if (t < penThis->m_tmShowStart || t > penThis->m_tmFadeOutStart + penThis->m_tmFadeOutTime) {
      return 0.0f;
    }
    if (_toTexture.GetData() == NULL) {
      return 0.0f;
    }
    const INDEX iWidth = _toTexture.GetWidth();
    const INDEX iHeight = _toTexture.GetHeight();
    if (iWidth <= 0 || iHeight <= 0) {
      return 0.0f;
    }

    pdp->Unlock();
    pdp->Lock();

    const FLOAT fFade = ScreenFade(t, penThis->m_tmShowStart, penThis->m_tmFadeInTime, penThis->m_tmFadeOutStart,
                                   penThis->m_tmFadeOutTime);
    const COLOR col = 0xFFFFFF00 | (UBYTE)(INDEX)(fFade * 255.0f);

    // the shorter side is 128 pixels on a port 480 high at stretch 1; the longer a whole multiple
    const FLOAT fBase = pdp->dp_pixHeight / 480.0f * (penThis->m_fPictureStretch * 128.0f);
    INDEX iWidthFactor = 1;
    INDEX iHeightFactor = 1;
    if (iWidth > iHeight) {
      iWidthFactor = iWidth / iHeight;
    } else {
      iHeightFactor = iHeight / iWidth;
    }
    const INDEX pixWidth = (INDEX)(iWidthFactor * fBase);
    const INDEX pixHeight = (INDEX)(fBase * iHeightFactor);

    const FLOAT fCenterX = pdp->dp_pixWidth * penThis->m_fXRatio;
    const FLOAT fCenterY = pdp->dp_pixHeight * penThis->m_fYRatio;
    const INDEX pixX0 = (INDEX)(fCenterX - pixWidth / 2);
    const INDEX pixX1 = (INDEX)(fCenterX + pixWidth / 2);
    const INDEX pixY0 = (INDEX)(fCenterY - pixHeight / 2);
    const INDEX pixY1 = (INDEX)(fCenterY + pixHeight / 2);
    const PIXaabbox2D boxPicture(PIX2D(std::min(pixX0, pixX1), std::min(pixY0, pixY1)),
                                 PIX2D(std::max(pixX0, pixX1), std::max(pixY0, pixY1)));
    pdp->PutTexture(&_toTexture, boxPicture, col);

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
        EHudPicFX eFX;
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

    // a picture that does not load leaves the holder inert
    if (!LoadOneFile(m_fnmPicture)) {
      _toTexture.SetData(NULL);
      return;
    }
    _bDataError = FALSE;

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
        EHudPicFX eFX;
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
