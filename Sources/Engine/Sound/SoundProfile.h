#pragma once
// The sound library's profiling form: the mixer counts its passes and the objects it mixes,
// skips or delays into it, and every UpdateSounds is one of its units.

#include <Engine/Base/Profiling.h>

class ENGINE_API CSoundProfile : public CProfileForm {
public:
  // counters
  enum {
    PCI_MIXINGS = 0,        // MixSounds passes that mixed
    PCI_SOUNDSMIXED,        // objects mixed
    PCI_SOUNDSSKIPPED,      // objects skipped as silent
    PCI_SOUNDSDELAYED,      // objects still waiting for their delay
    PCI_SAMPLES,            // output frames mixed
    PCI_COUNT
  };
  // timers
  enum {
    PTI_MIXSOUNDS = 0,      // a whole MixSounds
    PTI_UPDATESOUNDS,       // a whole UpdateSounds
    PTI_MIXSOUND,           // one object in MixSound
    PTI_DECODESOUND,        // decoding a streamed object
    PTI_NORMALIZE,          // the normaliser
    PTI_COUNT
  };

  CSoundProfile(void);      // "Sound" per "updates": 5 unnamed counters, 5 unnamed timers
};

ENGINE_API extern CProfileForm *const _pfSoundProfile;   // the one sound profile
