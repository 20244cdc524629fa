232
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>

#include <cmath>

// Bits the counter can show, one display model each.
#define COUNTER_BITS 10
%}

uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

%{
// The bits, by number.
static CEntityPointer CCounter::*const _apenBits[COUNTER_BITS] = {
  &CCounter::m_penBit0, &CCounter::m_penBit1, &CCounter::m_penBit2, &CCounter::m_penBit3,
  &CCounter::m_penBit4, &CCounter::m_penBit5, &CCounter::m_penBit6, &CCounter::m_penBit7,
  &CCounter::m_penBit8, &CCounter::m_penBit9};
%}

// A visible count-down: once triggered it counts from its start to zero in base two on up to ten
// display models (each model's texture shows animation 0 or 1), slowly at first and ever faster,
// clicking as the lowest bit changes, and triggers its zero target at zero. It counts once.
class CCounter : CRationalEntity {
name "Counter";
thumbnail "Thumbnails\\Counter.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 FLOAT m_fCountdownSpeed "Countdown speed" 'S' COLOR(0x7F0000FF) = 12.0f,  // 0xE801
  2 CEntityPointer m_penZeroTarget "Zero target" 'T' COLOR(0xFFFFFF80),       // 0xE802
  3 FLOAT m_fNumber = 0.0f,                                                   // 0xE803
  4 FLOAT m_tmStart = -1.0f,                                                  // 0xE804
  5 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "",                     // 0xE805
  6 CSoundObject m_soSound,                                                   // 0xE806
  7 INDEX m_iCountFrom "Count start" 'A' COLOR(0x7F0000FF) = 1023,            // 0xE807
 10 CEntityPointer m_penBit0 "Bit 0" COLOR(0xFF000030),                       // 0xE80A
 11 CEntityPointer m_penBit1 "Bit 1" COLOR(0xFF000030),
 12 CEntityPointer m_penBit2 "Bit 2" COLOR(0xFF000030),
 13 CEntityPointer m_penBit3 "Bit 3" COLOR(0xFF000030),
 14 CEntityPointer m_penBit4 "Bit 4" COLOR(0xFF000030),
 15 CEntityPointer m_penBit5 "Bit 5" COLOR(0xFF000030),
 16 CEntityPointer m_penBit6 "Bit 6" COLOR(0xFF000030),
 17 CEntityPointer m_penBit7 "Bit 7" COLOR(0xFF000030),
 18 CEntityPointer m_penBit8 "Bit 8" COLOR(0xFF000030),
 19 CEntityPointer m_penBit9 "Bit 9" COLOR(0xFF000030),                       // 0xE813

components:
  0 sound   SOUND_TICK     "Sounds\\Menu\\Select.wav",
  1 model   MODEL_COUNTER  "Models\\Editor\\Axis.mdl",
  2 texture TEXTURE_COUNTER "Models\\Editor\\Vector.tex",

functions:
  void Precache(void)
  {
    PrecacheSound(SOUND_TICK);
    CRationalEntity::Precache();
  }

  CEntity *Bit(INDEX i)
  {
    return MemberOf(this, _apenBits[i]);
  }

  // The click rises from pitch 1 to 3 as the count falls; a counter that starts at 0 has
  // nothing to count and stays at 1.
  FLOAT ClickPitch(void)
  {
    if (m_iCountFrom == 0) {
      return 1.0f;
    }
    const FLOAT fStart = (FLOAT)m_iCountFrom;
    return Clamp(1.0f + 2.0f * (fStart - m_fNumber) / fStart, 1.0f, 3.0f);
  }

  // The value in base two on the bit models; the lowest bit clicks as it changes.
  void DisplayNumber(void)
  {
    const INDEX iNumber = (INDEX)m_fNumber;
    for (INDEX i = 0; i < COUNTER_BITS; i++) {
      CEntity *pen = Bit(i);
      if (pen == NULL) {
        continue;
      }
      const CEntity::RenderType rt = pen->en_RenderType;
      CModelObject *pmo = rt == CEntity::RT_MODEL || rt == CEntity::RT_EDITORMODEL ? pen->en_pmoModelObject : NULL;
      if (pmo == NULL || pmo->mo_toTexture.GetData() == NULL) {
        continue;
      }
      const INDEX iOldAnim = pmo->mo_toTexture.GetAnim();
      const INDEX iNewAnim = (iNumber >> i) & 1;
      pmo->mo_toTexture.PlayAnim(iNewAnim, 0);
      m_soSound.Set3DParameters(200.0f, 100.0f, 1.0f, ClickPitch());
      if (i == 0 && iNewAnim != iOldAnim && !m_soSound.IsPlaying()) {
        PlaySound(m_soSound, SOUND_TICK, SPF_3D | SPF_VOLUMETRIC);
      }
    }
  }

procedures:
  // A step a tick: slowly at first, from "Countdown speed" seconds on one a tick.
  CountDown() {
    while (TRUE) {
      autowait(CTimer::TickQuantum);
      FLOAT fStep = (_pTimer->CurrentTick() - m_tmStart) / m_fCountdownSpeed;
      // not a number falls to the slowest step too
      if (!(fStep >= 0.01f)) {
        fStep = 0.01f;
      }
      if (fStep > 1.0f) {
        fStep = 1.0f;
      }
      m_fNumber = Clamp(m_fNumber - fStep, 0.0f, (FLOAT)m_iCountFrom);
      DisplayNumber();
      if (m_fNumber == 0.0f) {
        return EReturn();
      }
    }
  }

  Main() {
    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_COUNTER);
    SetModelMainTexture(TEXTURE_COUNTER);

    autowait(0.1f);

    m_fNumber = (FLOAT)m_iCountFrom;
    DisplayNumber();

    wait() {
      on (EBegin) : { resume; }
      on (ETrigger) : {
        m_fNumber = (FLOAT)m_iCountFrom;
        DisplayNumber();
        m_tmStart = _pTimer->CurrentTick();
        call CountDown();
      }
      on (EReturn) : {
        SendToTarget(m_penZeroTarget, EET_TRIGGER_EVENT, NULL);
        stop;
      }
    }
    return;
  }
};
