613
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>

// The slowest speed the controller sets: a factor of 0 would stop game time for good.
static const FLOAT TIMECONTROLLER_MIN_FACTOR = 0.01f;

// The session's real-time factor as a divisor: one at or below 0 counts as normal speed.
static FLOAT RealTimeDivisor(void)
{
  const FLOAT fFactor = _pNetwork->GetRealTimeFactor();
  return fFactor > 0.0f ? fFactor : 1.0f;
}
%}

uses "Felmor/World/Global";

// Slow or fast motion for the whole session: on EStart it fades the session's real-time factor
// to "Time speed" over "Fade in time" real seconds, and may fade it back to normal some game
// seconds later; EStop sets normal speed at once.
class CTimeController : CRationalEntity {
name "TimeController";
thumbnail "Thumbnails\\TimeController.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 FLOAT m_fTimeStretch "Time speed" COLOR(0x7F0000FF) = 1.0f,                    // 0x26501
  2 FLOAT m_tmFadeIn "Fade in time" COLOR(0x7F0000FF) = 0.25f,                     // 0x26502: real seconds
  3 FLOAT m_tmAutoClear "Auto clear stretch after..." COLOR(0x7F0000FF) = -1.0f,   // 0x26503: 0 or less never
  4 BOOL m_bAbsolute "Absolute" COLOR(0x7F0000FF) = TRUE,                          // 0x26504: not used
  5 FLOAT m_tmElapsed = 0.0f,                                                      // 0x26505: real seconds faded
  6 FLOAT m_fUnused = 0.0f,                                                        // 0x26506
  7 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Time controller",           // 0x26507
  8 FLOAT m_fFactorStart = 0.0f,                                                   // 0x26508
  9 FLOAT m_fFactorTarget = 0.0f,                                                  // 0x26509

components:
  1 model   MODEL_TIMECONTROLLER   "ModelsMP\\Editor\\TimeControler.mdl",
  2 texture TEXTURE_TIMECONTROLLER "ModelsMP\\Editor\\TimeController.tex",

functions:
  // Never so low, nor so undefined, that game time stops.
  void SetFactor(FLOAT fFactor)
  {
    _pNetwork->SetRealTimeFactor(!(fFactor >= TIMECONTROLLER_MIN_FACTOR) ? TIMECONTROLLER_MIN_FACTOR : fFactor);
  }

procedures:
  // From m_fFactorStart to m_fFactorTarget, linearly in real time, one step a game tick.
  ChangeTimeStretch() {
    m_tmElapsed = 0.0f;
    while (m_tmElapsed < m_tmFadeIn - 0.5f * CTimer::TickQuantum) {
      autowait(CTimer::TickQuantum);
      m_tmElapsed += CTimer::TickQuantum / RealTimeDivisor();
      const FLOAT fRatio = Clamp(m_tmElapsed / m_tmFadeIn, 0.0f, 1.0f);
      if (fRatio == 0.0f) {
        SetFactor(m_fFactorStart);
      } else if (fRatio == 1.0f) {
        SetFactor(m_fFactorTarget);
      } else {
        SetFactor(m_fFactorStart + (m_fFactorTarget - m_fFactorStart) * fRatio);
      }
    }
    SetFactor(m_fFactorTarget);
    return EReturn();
  }

  // The fade, then, when asked for, the fade back to normal speed after the given game time.
  ApplyTimeStretch() {
    wait() {
      on (EBegin) : { call ChangeTimeStretch(); }
      on (EReturn) : { stop; }
    }
    if (m_tmAutoClear > 0.0f) {
      autowait(m_tmAutoClear);
      wait() {
        on (EBegin) : { call ResetTimeStretch(); }
        on (EReturn) : { stop; }
      }
    }
    return EReturn();
  }

  // Back to normal speed over the fade time; nothing when the speed is normal already.
  ResetTimeStretch() {
    if (_pNetwork->GetRealTimeFactor() != 1.0f) {
      m_fFactorStart = _pNetwork->GetRealTimeFactor();
      m_fFactorTarget = 1.0f;
      wait() {
        on (EBegin) : { call ChangeTimeStretch(); }
        on (EReturn) : { stop; }
      }
    }
    return EReturn();
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_TIMECONTROLLER);
    SetModelMainTexture(TEXTURE_TIMECONTROLLER);
    // what arrives meanwhile is lost
    autowait(0.1f);
    // a start abandons a running fade and fades on from the speed reached
    wait() {
      on (EBegin) : { resume; }
      on (EStart) : {
        m_fFactorStart = _pNetwork->GetRealTimeFactor();
        m_fFactorTarget = m_fTimeStretch;
        call ApplyTimeStretch();
      }
      on (EStop) : {
        SetFactor(1.0f);
        resume;
      }
      on (EReturn) : { resume; }
    }
  }
};
