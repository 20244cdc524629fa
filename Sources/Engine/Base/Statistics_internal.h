#pragma once
// The statistics form that the engine's modules feed: counters of rendered and processed
// things and timers of the stages of a frame, reported as one coloured text.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Statistics.h>
#include <Engine/Templates/StaticArray.h>

// One entry of the form: a tag and its printf format.
class ENGINE_API CStatEntry {
public:
  INDEX ste_iTag;                                            // given at initialisation, read by nobody
  CTString ste_strFormat;                                    // printf format (a label's text)

  CStatEntry(void) : ste_iTag(-1) {}
  virtual CTString Report(void) = 0;                         // the entry's text
};

// An amount counted since the last reset.
class ENGINE_API CStatCounter : public CStatEntry {
public:
  FLOAT stc_fCount;                                          // counted amount
  FLOAT stc_fScale;                                          // factor applied when reporting

  CStatCounter(void) : stc_fCount(0.0f), stc_fScale(1.0f) {}
  CTString Report(void) override;                            // format of amount × scale
};

// Time measured since the last reset.
class ENGINE_API CStatTimer : public CStatEntry {
public:
  CTimerValue stt_tvStarted;                                 // start of the running measurement, -1 stopped
  CTimerValue stt_tvElapsed;                                 // measured time
  FLOAT stt_fScale;                                          // factor applied to seconds (1000: ms)

  CStatTimer(void) : stt_tvStarted(-1), stt_tvElapsed(0), stt_fScale(1.0f) {}
  CTString Report(void) override;                            // format of seconds × scale
};

// A fixed text.
class ENGINE_API CStatLabel : public CStatEntry {
public:
  CTString Report(void) override;                            // the text itself
};

class ENGINE_API CStatForm {
public:
  // The engine form's counters, in report order.
  enum StatCounterIndex {
    SCI_SCENE_TRIANGLES = 0, SCI_SCENE_TRIANGLEPASSES, SCI_SECTORS, SCI_POLYGONS, SCI_DETAILPOLYGONS,
    SCI_POLYGONEDGES, SCI_EDGETRANSITIONS, SCI_SOUNDSMIXING, SCI_SOUNDSACTIVE,
    SCI_CACHEDSHADOWS, SCI_FLATSHADOWS, SCI_CACHEDSHADOWBYTES, SCI_DYNAMICSHADOWS, SCI_DYNAMICSHADOWBYTES,
    SCI_SHADOWBINDS, SCI_SHADOWBINDBYTES, SCI_TEXTUREBINDS, SCI_TEXTUREBINDBYTES,
    SCI_TEXTUREUPLOADS, SCI_TEXTUREUPLOADBYTES, SCI_PARTICLES, SCI_MODELS, SCI_MODELSHADOWS,
    SCI_MODELTRIANGLES, SCI_MODELTRIANGLES0, SCI_SHADOWTRIANGLES, SCI_SHADOWTRIANGLES0,
    SCI_COUNT
  };
  // The engine form's timers, in report order.
  enum StatTimerIndex {
    STI_WORLDTRANSFORM = 0, STI_WORLDVISIBILITY, STI_WORLDRENDERING, STI_MODELSETUP, STI_MODELRENDERING,
    STI_PARTICLERENDERING, STI_FLARESRENDERING, STI_SOUNDUPDATE, STI_SOUNDMIXING, STI_TIMER,
    STI_MAINLOOP, STI_RAYCAST, STI_SHADOWUPDATE, STI_EFFECTRENDER, STI_BINDTEXTURE, STI_GFXAPI,
    STI_SWAPBUFFERS,
    STI_COUNT
  };

  CStaticArray<CStatCounter> sfm_aCounters;
  CStaticArray<CStatTimer> sfm_aTimers;
  CStaticArray<CStatLabel> sfm_aLabels;
  BOOL sfm_bEnabled;                                         // whether timers measure

  CStatForm(void);                                           // the engine's 27 counters and 17 timers
  ~CStatForm(void);                                          // frees all entries

  void InitCounter(INDEX isc, INDEX iTag, const char *strFormat, FLOAT fScale); // set up one counter
  void InitTimer(INDEX ist, INDEX iTag, const char *strFormat, FLOAT fScale);   // set up one timer, stopped
  void InitLabel(INDEX isl, INDEX iTag, const char *strText);                   // set up one label
  void Reset(void);                                          // zero amounts and times; running timers run on
  void Clear(void);                                          // free all entries
  void Report(CTString &strReport);                          // every entry's text, counters first

  inline void IncrementCounter(INDEX isc, FLOAT fAmount = 1.0f) {
    sfm_aCounters[isc].stc_fCount += fAmount;
  }
  inline void StartTimer(INDEX ist) {
    if (sfm_bEnabled) {
      sfm_aTimers[ist].stt_tvStarted = _pTimer->GetHighPrecisionTimer();
    }
  }
  inline void StopTimer(INDEX ist) {
    CStatTimer &stt = sfm_aTimers[ist];
    // A timer started while statistics were off has no start to measure from.
    if (sfm_bEnabled && stt.stt_tvStarted.tv_llValue != -1) {
      stt.stt_tvElapsed += _pTimer->GetHighPrecisionTimer() - stt.stt_tvStarted;
    }
    stt.stt_tvStarted = -1;
  }
};

ENGINE_API extern CStatForm _sfStats;                        // the engine's form
