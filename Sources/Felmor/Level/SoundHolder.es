204
%{
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>

#include <cmath>
%}

uses "Engine/Entities/AutoPrecache";
uses "Felmor/World/Global";
uses "Felmor/Level/ModelDestruction";

// A sound source placed in the level: its file plays in 3D from here on EStart (or by itself at
// the start), stops on EStop, and the holder ends on EEnd. Moving brushes and wall shooters play
// a holder's sound on their own channels with its ranges, volume and play flags.
class CSoundHolder : CRationalEntity {
name "SoundHolder";
thumbnail "Thumbnails\\SoundHolder.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTFileName m_fnSound "Sound" 'S' COLOR(0x7f0000ff) = CTString(CTFileName::convertFromWin32("Sounds\\Default.wav")), // 0xCC01
  2 RANGE m_rFallOffRange "Fall-off" 'F' COLOR(0x7f0000ff) = 100.0f,   // 0xCC02
  3 RANGE m_rHotSpotRange "Hot-spot" 'H' COLOR(0x7f0000ff) = 50.0f,    // 0xCC03
  4 FLOAT m_fVolume "Volume" 'V' COLOR(0x7f0000ff) = 1.0f,             // 0xCC04
  6 BOOL m_bLoop "Looping" 'L' COLOR(0x7f0000ff) = TRUE,               // 0xCC06
  7 BOOL m_bSurround "Surround" 'R' COLOR(0x7f0000ff) = FALSE,         // 0xCC07
  8 BOOL m_bVolumetric "Volumetric" 'O' COLOR(0x7f0000ff) = TRUE,      // 0xCC08
  9 CTString m_strName "Name" 'N' COLOR(0x7f0000ff) = "",              // 0xCC09
 10 CTString m_strDescription = "",                                     // 0xCC0A
 11 BOOL m_bAutoStart "Auto start" 'A' COLOR(0x7f0000ff) = FALSE,      // 0xCC0B
 12 INDEX m_iPlayFlags = 0,                                             // 0xCC0C: the play flags, made in Main
 13 CSoundObject m_soSound,                                             // 0xCC0D
 14 BOOL m_bDestroyable "Destroyable" 'Q' COLOR(0x7f0000ff) = FALSE,   // 0xCC0E

{
  CAutoPrecacheSound m_aps;
}

components:
  1 model   MODEL_SOUNDHOLDER   "Models\\Editor\\SoundHolder.mdl",
  2 texture TEXTURE_SOUNDHOLDER "Models\\Editor\\SoundHolder.tex",

functions:
  const CTString &GetDescription(void) const
  {
    return m_strDescription;
  }

  void Precache(void)
  {
    m_aps.Precache(m_fnSound);
  }

  // A stretched level keeps the sound's reach in proportion; mirroring changes nothing.
  void MirrorAndStretch(FLOAT fStretch, BOOL bMirrorX)
  {
    m_rFallOffRange *= fStretch;
    m_rHotSpotRange *= fStretch;
  }

  void Play(void)
  {
    m_soSound.Set3DParameters(m_rFallOffRange, m_rHotSpotRange, m_fVolume, 1.0f);
    PlaySound(m_soSound, m_fnSound, m_iPlayFlags);
  }

procedures:
  Main() {
    if (m_rHotSpotRange < 0.0f) {
      m_rHotSpotRange = 0.0f;
    }
    if (m_rFallOffRange < m_rHotSpotRange) {
      m_rFallOffRange = m_rHotSpotRange;
    }
    m_fVolume = Clamp(m_fVolume, 0.0f, 4.0f);

    m_iPlayFlags = SPF_3D;
    if (m_bLoop) {
      m_iPlayFlags |= SPF_LOOP;
    }
    if (m_bSurround) {
      m_iPlayFlags |= SPF_SURROUND;
    }
    if (m_bVolumetric) {
      m_iPlayFlags |= SPF_VOLUMETRIC;
    }

    InitAsEditorModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    // the editor shows the reach: the farther it is heard, the bigger the model; stretched before
    // the model is set, so that its range and sectors are the stretched model's
    const FLOAT fLog = (FLOAT)log2(m_rFallOffRange);
    const FLOAT fStretch = fLog > 1.0f ? fLog : 1.0f;
    en_pmoModelObject->StretchModel(FLOAT3D(fStretch, fStretch, fStretch));
    SetModel(MODEL_SOUNDHOLDER);
    SetModelMainTexture(TEXTURE_SOUNDHOLDER);
    m_strDescription.PrintF("%s", m_fnSound.FileName().str_String);

    // one that starts with the level lets the rest of the level start first
    if (_pTimer->CurrentTick() <= 0.1f) {
      autowait(0.5f);
    }

    wait() {
      on (EBegin) : {
        if (m_bAutoStart) {
          Play();
        }
        resume;
      }
      on (EStart) : {
        Play();
        resume;
      }
      on (EStop) : {
        m_soSound.Stop();
        resume;
      }
      on (EEnd) : {
        Destroy();
        stop;
      }
      on (ERangeModelDestruction) : {
        if (m_bDestroyable) {
          m_soSound.Stop();
        }
        stop;
      }
    }
    return;
  }
};
