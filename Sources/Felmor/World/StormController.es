606
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
%}

uses "Felmor/World/Common/Common";
uses "Felmor/World/WorldSettingsController";

%{
#define STORM_LIGHTNINGS 20

// The lightning slots in their order, "Lightning 1" first.
static CEntityPointer CStormController::*const _apenLightnings[STORM_LIGHTNINGS] = {
  &CStormController::m_penLightning01,
  &CStormController::m_penLightning02,
  &CStormController::m_penLightning03,
  &CStormController::m_penLightning04,
  &CStormController::m_penLightning05,
  &CStormController::m_penLightning06,
  &CStormController::m_penLightning07,
  &CStormController::m_penLightning08,
  &CStormController::m_penLightning09,
  &CStormController::m_penLightning10,
  &CStormController::m_penLightning11,
  &CStormController::m_penLightning12,
  &CStormController::m_penLightning13,
  &CStormController::m_penLightning14,
  &CStormController::m_penLightning15,
  &CStormController::m_penLightning16,
  &CStormController::m_penLightning17,
  &CStormController::m_penLightning18,
  &CStormController::m_penLightning19,
  &CStormController::m_penLightning20,
};

// A lightning slot by its number, counted from 0.
static CEntityPointer &LightningSlot(const CStormController &sc, INDEX i)
{
  return (CEntityPointer &)(sc.*_apenLightnings[i]);
}

// The storm's end while it lasts: later than any level runs.
static const FLOAT STORM_ENDLESS = 1000000.0f;
%}

// Runs a thunderstorm: started by an event, it writes the storm's times and colours into the
// world settings controller, which darkens the world as the storm comes and goes, and meanwhile
// triggers its lightnings at random, ever more often as the storm gains power.
class CStormController : CRationalEntity {
name "Storm controller";
thumbnail "Thumbnails\\StormController.tbn";
features "HasName", "IsTargetable";

properties:
  1 CEntityPointer m_penWSC,                                                  // 0x25E01
  2 CTString m_strName "Name" 'N' = "Storm controller",                       // 0x25E02
  3 FLOAT m_fReserved = 0.0f,                                                 // 0x25E03: saved, never read
  4 BOOL m_bStormOn = FALSE,                                                  // 0x25E04
  5 FLOAT m_tmNextLightning = 0.0f,                                           // 0x25E05
 10 CEntityPointer m_penLightning01 "Lightning 1" 'T' COLOR(0xFF00FFFF),      // 0x25E0A
 11 CEntityPointer m_penLightning02 "Lightning 2" 'Y' COLOR(0xFF00FFFF),      // 0x25E0B
 12 CEntityPointer m_penLightning03 "Lightning 3" 'U' COLOR(0xFF00FFFF),      // 0x25E0C
 13 CEntityPointer m_penLightning04 "Lightning 4" 'I' COLOR(0xFF00FFFF),      // 0x25E0D
 14 CEntityPointer m_penLightning05 "Lightning 5" 'O' COLOR(0xFF00FFFF),      // 0x25E0E
 15 CEntityPointer m_penLightning06 "Lightning 6" 'P' COLOR(0xFF00FFFF),      // 0x25E0F
 16 CEntityPointer m_penLightning07 "Lightning 7" COLOR(0xFF00FFFF),          // 0x25E10
 17 CEntityPointer m_penLightning08 "Lightning 8" COLOR(0xFF00FFFF),          // 0x25E11
 18 CEntityPointer m_penLightning09 "Lightning 9" COLOR(0xFF00FFFF),          // 0x25E12
 19 CEntityPointer m_penLightning10 "Lightning 10" COLOR(0xFF00FFFF),         // 0x25E13
 20 CEntityPointer m_penLightning11 "Lightning 11" COLOR(0xFF00FFFF),         // 0x25E14
 21 CEntityPointer m_penLightning12 "Lightning 12" COLOR(0xFF00FFFF),         // 0x25E15
 22 CEntityPointer m_penLightning13 "Lightning 13" COLOR(0xFF00FFFF),         // 0x25E16
 23 CEntityPointer m_penLightning14 "Lightning 14" COLOR(0xFF00FFFF),         // 0x25E17
 24 CEntityPointer m_penLightning15 "Lightning 15" COLOR(0xFF00FFFF),         // 0x25E18
 25 CEntityPointer m_penLightning16 "Lightning 16" COLOR(0xFF00FFFF),         // 0x25E19
 26 CEntityPointer m_penLightning17 "Lightning 17" COLOR(0xFF00FFFF),         // 0x25E1A
 27 CEntityPointer m_penLightning18 "Lightning 18" COLOR(0xFF00FFFF),         // 0x25E1B
 28 CEntityPointer m_penLightning19 "Lightning 19" COLOR(0xFF00FFFF),         // 0x25E1C
 29 CEntityPointer m_penLightning20 "Lightning 20" COLOR(0xFF00FFFF),         // 0x25E1D
 40 FLOAT m_tmStormAppearTime "Storm appear time" = 10.0f,                    // 0x25E28
 41 FLOAT m_tmStormDisappearTime "Storm disappear time" = 10.0f,              // 0x25E29
 42 FLOAT m_tmFirstLightningDelay "First lightning delay" = 10.0f,            // 0x25E2A
 43 FLOAT m_tmMaxLightningPeriod "Max lightning period" = 10.0f,              // 0x25E2B
 44 FLOAT m_tmMinLightningPeriod "Min lightning period" = 1.0f,               // 0x25E2C
 45 FLOAT m_tmMaxStormPowerTime "Max storm power time" = 120.0f,              // 0x25E2D
 50 COLOR m_colBlendStart "Color blend start" 'B' = 0xFFFFFF00,               // 0x25E32
 51 COLOR m_colBlendStop "Color blend stop" = 0xFFFFFFFF,                     // 0x25E33
 52 COLOR m_colShadeStart "Color shade start" 'S' = 0xFFFFFFFF,               // 0x25E34
 53 COLOR m_colShadeStop "Color shade stop" = 0x7F7F7FFF,                     // 0x25E35

components:
  1 model   MODEL_STORMCONTROLLER   "Models\\Editor\\StormController.mdl",
  2 texture TEXTURE_STORMCONTROLLER "Models\\Editor\\StormController.tex",

functions:
  // A slot that holds anything but a lightning is warned about and cleared.
  void CheckOneLightningTarget(CEntityPointer &penLightning)
  {
    if (penLightning != NULL && !IsOfClass(penLightning, "Lightning")) {
      WarningMessage("Target '%s' is not of class Lightning!", penLightning->GetName().str_String);
      penLightning = NULL;
    }
  }

  // The lightnings of the leading slots that are set: a gap ends them.
  INDEX GetLightningsCount(void) const
  {
    for (INDEX i = 0; i < STORM_LIGHTNINGS; i++) {
      if (LightningSlot(*this, i) == NULL) {
        return i;
      }
    }
    return STORM_LIGHTNINGS;
  }

  // Set once Main has found it; only then do the storm's procedures run. NULL when a saved game
  // names an entity of another class there: the storm then blows no more.
  CWorldSettingsController *WSC(void)
  {
    CEntity *pen = m_penWSC;
    return pen != NULL && IsOfClass(pen, "WorldSettingsController") ? (CWorldSettingsController *)pen : NULL;
  }

  // From 0 until the first lightning is due to 1 once the storm has blown for its max storm
  // power time after that; a time of 0 or less jumps from 0 to 1 and never divides.
  FLOAT StormPower(FLOAT tmNow)
  {
    if (WSC() == NULL) {
      return 0.0f;
    }
    const FLOAT tmStart = WSC()->m_tmStormStart + m_tmFirstLightningDelay;
    const FLOAT tmFull = tmStart + m_tmMaxStormPowerTime;
    if (tmNow <= tmStart) {
      return 0.0f;
    }
    if (tmNow >= tmFull) {
      return 1.0f;
    }
    return Clamp((tmNow - tmStart) / (tmFull - tmStart), 0.0f, 1.0f);
  }

  // The next lightning comes sooner as the storm gains power, give or take an eighth of the span;
  // one of the lightnings strikes now.
  void StrikeLightning(void)
  {
    const FLOAT tmNow = _pTimer->CurrentTick();
    const FLOAT fPower = StormPower(tmNow);
    const FLOAT fSpread = 1.0f + (FRnd() - 0.5f) * 0.25f;
    const FLOAT tmDelay = m_tmMinLightningPeriod + (1.0f - fPower) * (m_tmMaxLightningPeriod - m_tmMinLightningPeriod) * fSpread;
    m_tmNextLightning = tmNow + tmDelay;
    const INDEX ctLightnings = GetLightningsCount();
    if (ctLightnings > 0) {
      SendToTarget(LightningSlot(*this, IRnd() % ctLightnings), EET_TRIGGER_EVENT, NULL);
    }
  }

  // While the storm blows, and has not yet died down since its end.
  BOOL StormBlows(void)
  {
    return m_bStormOn && WSC() != NULL && _pTimer->CurrentTick() < WSC()->m_tmStormEnd + WSC()->m_tmStormDisappearTime;
  }

procedures:
  Main() {
    // 1. and 2.
    for (INDEX i = 0; i < STORM_LIGHTNINGS; i++) {
      CheckOneLightningTarget(LightningSlot(*this, i));
    }
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_STORMCONTROLLER);
    SetModelMainTexture(TEXTURE_STORMCONTROLLER);

    // 3. and 4. inert without a controller
    autowait(0.1f);
    m_penWSC = GetWSC(this);
    if (m_penWSC == NULL) {
      return;
    }

    // 5.
    WSC()->m_colBlendStart = m_colBlendStart;
    WSC()->m_colBlendStop = m_colBlendStop;
    WSC()->m_colShadeStart = m_colShadeStart;
    WSC()->m_colShadeStop = m_colShadeStop;
    WSC()->m_tmStormAppearTime = m_tmStormAppearTime;
    WSC()->m_tmStormDisappearTime = m_tmStormDisappearTime;
    m_bStormOn = FALSE;

    // 6. the storm's procedures come back to this wait, and what their waits pass down is
    // answered here
    while (TRUE) {
      wait() {
        on (EBegin) : { resume; }
        on (EStop) : {
          // the storm starts to die down
          if (m_bStormOn && WSC() != NULL) {
            WSC()->m_tmStormEnd = _pTimer->CurrentTick();
          }
          resume;
        }
        on (EStart) : {
          if (!m_bStormOn && WSC() != NULL) {
            WSC()->m_tmStormStart = _pTimer->CurrentTick();
            WSC()->m_tmStormEnd = STORM_ENDLESS;
            m_bStormOn = TRUE;
            call Storm();
          }
          resume;
        }
        on (EEnvironmentStart) : {
          // a storm already in full swing, as when a level is entered during one
          if (WSC() == NULL) {
            resume;
          }
          WSC()->m_tmStormStart = _pTimer->CurrentTick() - m_tmStormAppearTime;
          WSC()->m_tmStormEnd = STORM_ENDLESS;
          m_bStormOn = TRUE;
          m_tmNextLightning = _pTimer->CurrentTick() + 2.0f;
          call StormInternal();
          resume;
        }
        otherwise () : { resume; }
      }
    }
  }

  Storm() {
    autowait(10.0f);
    // counted from now: a storm started late in a level does not strike at once
    m_tmNextLightning = _pTimer->CurrentTick() + m_tmFirstLightningDelay;
    jump StormInternal();
  }

  StormInternal() {
    while (StormBlows()) {
      // 1. until the next lightning is due; an environment stop puts it off by a second
      while (_pTimer->CurrentTick() < m_tmNextLightning && StormBlows()) {
        wait(CTimer::TickQuantum) {
          on (EBegin) : { resume; }
          on (EEnvironmentStop) : {
            m_tmNextLightning += 1.0f;
            resume;
          }
          on (ETimer) : { stop; }
          otherwise () : { pass; }
        }
      }
      // 2.
      autowait(CTimer::TickQuantum);
      // 3. and 4. a storm that has begun to die down strikes no more
      if (WSC() == NULL || _pTimer->CurrentTick() > WSC()->m_tmStormEnd - WSC()->m_tmStormDisappearTime) {
        m_bStormOn = FALSE;
      } else {
        StrikeLightning();
      }
    }
    // 5.
    m_bStormOn = FALSE;
    return;
  }
};
