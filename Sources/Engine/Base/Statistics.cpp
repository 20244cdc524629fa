/*
 * Keeps counters, timers and labels in one global form and turns them into a single display text.
 * The constructor makes the counters and timers and gives each its print format and scale. Report
 * formats the amounts without changing them, so a new measuring period begins only when Reset
 * zeroes them. The STAT_ functions pass their work on to the global form.
 */
#include <Engine/Base/Statistics_internal.h>

// Every member of the form's arrays is compiled here, whether the engine calls it or not.
template class CStaticArray<CStatCounter>;
template class CStaticArray<CStatTimer>;
template class CStaticArray<CStatLabel>;

// The constructor run here uses STAT_TAG and BYTES_TO_KB, which are defined further down. That
// works because both have constant initialisers and hold their values before any constructor runs;
// a value computed at start-up would still be zero at this point.
CStatForm _sfStats;

// Every entry of the engine's form carries this tag.
static const INDEX STAT_TAG = 101;

// Byte amounts are shown in kilobytes.
static const FLOAT BYTES_TO_KB = 1.0f / 1024.0f;

// The format must hold exactly one floating-point conversion, which receives the scaled count. A
// count of 2048 with BYTES_TO_KB and "/%.0fK" gives "/2K".
CTString CStatCounter::Report(void)
{
  CTString str;
  str.PrintF(ste_strFormat, (DOUBLE)(stc_fCount * stc_fScale));
  return str;
}

// Elapsed seconds times the scale: 0.004 s at scale 1000 with "%2.0f ms" gives " 4 ms", padded to
// two places so that the column keeps its width.
CTString CStatTimer::Report(void)
{
  CTString str;
  str.PrintF(ste_strFormat, (DOUBLE)(stt_fScale * stt_tvElapsed.GetSeconds()));
  return str;
}

CTString CStatLabel::Report(void)
{
  // The text is returned without going through PrintF, so a percent sign in a label is an ordinary
  // character.
  return ste_strFormat;
}

CStatForm::CStatForm(void) : sfm_bEnabled(FALSE)
{
  // The elements must exist before the Init calls below index them. No labels are made here, so
  // sfm_aLabels needs its own New before InitLabel is called.
  sfm_aCounters.New(SCI_COUNT);
  sfm_aTimers.New(STI_COUNT);

  InitCounter(SCI_SCENE_TRIANGLES,      STAT_TAG, "^c00DF00tris=%.0f", 1.0f);
  InitCounter(SCI_SCENE_TRIANGLEPASSES, STAT_TAG, "\ntpas=%.0f", 1.0f);
  InitCounter(SCI_SECTORS,              STAT_TAG, "\nsecs=%.0f", 1.0f);
  // Some formats are halves of one line and rely on the next index to finish it, since Report goes
  // by index and not by the order of these calls. With 120 polygons and 30 detail polygons this
  // one and the next read "plys=120+30".
  InitCounter(SCI_POLYGONS,             STAT_TAG, "\nplys=%.0f+", 1.0f);
  InitCounter(SCI_DETAILPOLYGONS,       STAT_TAG, "%.0f", 1.0f);
  InitCounter(SCI_POLYGONEDGES,         STAT_TAG, "\npled=%.0f", 1.0f);
  InitCounter(SCI_EDGETRANSITIONS,      STAT_TAG, "\nedtr=%.0f", 1.0f);
  InitCounter(SCI_SOUNDSMIXING,         STAT_TAG, "^cDFDFAF\nsnds=%.0f", 1.0f);
  InitCounter(SCI_SOUNDSACTIVE,         STAT_TAG, "/%.0f", 1.0f);
  // Three entries share this line: 12 cached shadows, 3 flat ones and 2048 bytes read "csh= 12+
  // 3/2K".
  InitCounter(SCI_CACHEDSHADOWS,        STAT_TAG, "^cDFDF00\n\ncsh=%3.0f+", 1.0f);
  InitCounter(SCI_FLATSHADOWS,          STAT_TAG, "%2.0f", 1.0f);
  InitCounter(SCI_CACHEDSHADOWBYTES,    STAT_TAG, "/%.0fK", BYTES_TO_KB);
  InitCounter(SCI_DYNAMICSHADOWS,       STAT_TAG, "\ndyn=%3.0f", 1.0f);
  InitCounter(SCI_DYNAMICSHADOWBYTES,   STAT_TAG, "/%.0fK", BYTES_TO_KB);
  InitCounter(SCI_SHADOWBINDS,          STAT_TAG, "^cEFEF00\nshd=%3.0f", 1.0f);
  InitCounter(SCI_SHADOWBINDBYTES,      STAT_TAG, "/%.0fK", BYTES_TO_KB);
  InitCounter(SCI_TEXTUREBINDS,         STAT_TAG, "\ntex=%3.0f", 1.0f);
  InitCounter(SCI_TEXTUREBINDBYTES,     STAT_TAG, "/%.0fK", BYTES_TO_KB);
  InitCounter(SCI_TEXTUREUPLOADS,       STAT_TAG, "\nupl=%3.0f", 1.0f);
  InitCounter(SCI_TEXTUREUPLOADBYTES,   STAT_TAG, "/%.0fK", BYTES_TO_KB);
  InitCounter(SCI_PARTICLES,            STAT_TAG, "^c00EFEF\n\npart=%.0f", 1.0f);
  InitCounter(SCI_MODELS,               STAT_TAG, "^c00DFDF\nmdls=%.0f", 1.0f);
  InitCounter(SCI_MODELSHADOWS,         STAT_TAG, "\nshds=%.0f", 1.0f);
  InitCounter(SCI_MODELTRIANGLES,       STAT_TAG, "\ntris=%.0f", 1.0f);
  InitCounter(SCI_MODELTRIANGLES0,      STAT_TAG, "/%.0f", 1.0f);
  InitCounter(SCI_SHADOWTRIANGLES,      STAT_TAG, "\nstri=%.0f", 1.0f);
  InitCounter(SCI_SHADOWTRIANGLES0,     STAT_TAG, "/%.0f", 1.0f);

  // Timers hold seconds, so the scale of 1000 turns them into the milliseconds their texts name.
  InitTimer(STI_WORLDTRANSFORM,    STAT_TAG, "^C\n\nwldtra=%2.0f ms", 1000.0f);
  InitTimer(STI_WORLDVISIBILITY,   STAT_TAG, "\nwldvis=%2.0f ms", 1000.0f);
  InitTimer(STI_WORLDRENDERING,    STAT_TAG, "\nwldren=%2.0f ms", 1000.0f);
  InitTimer(STI_MODELSETUP,        STAT_TAG, "^c00FFFF\nmdlset=%2.0f ms", 1000.0f);
  InitTimer(STI_MODELRENDERING,    STAT_TAG, "\nmdlren=%2.0f ms", 1000.0f);
  InitTimer(STI_PARTICLERENDERING, STAT_TAG, "\npartic=%2.0f ms", 1000.0f);
  InitTimer(STI_FLARESRENDERING,   STAT_TAG, "\nflares=%2.0f ms", 1000.0f);
  InitTimer(STI_SOUNDUPDATE,       STAT_TAG, "^cFFFFCF\nsndupd=%2.0f ms", 1000.0f);
  InitTimer(STI_SOUNDMIXING,       STAT_TAG, "\nsndmix=%2.0f ms", 1000.0f);
  InitTimer(STI_TIMER,             STAT_TAG, "\ntimer =%2.0f ms", 1000.0f);
  InitTimer(STI_MAINLOOP,          STAT_TAG, "\nmainlp=%2.0f ms", 1000.0f);
  InitTimer(STI_RAYCAST,           STAT_TAG, "\nraycst=%2.0f ms", 1000.0f);
  InitTimer(STI_SHADOWUPDATE,      STAT_TAG, "^cFFFF00\nshdupd=%2.0f ms", 1000.0f);
  InitTimer(STI_EFFECTRENDER,      STAT_TAG, "\nefftex=%2.0f ms", 1000.0f);
  InitTimer(STI_BINDTEXTURE,       STAT_TAG, "\nbindtx=%2.0f ms", 1000.0f);
  InitTimer(STI_GFXAPI,            STAT_TAG, "^cFFFFFF\n\ngfxapi=%2.0f ms", 1000.0f);
  InitTimer(STI_SWAPBUFFERS,       STAT_TAG, "\nswpbuf=%2.0f ms^C", 1000.0f);
}

CStatForm::~CStatForm(void)
{
  Clear();
}

// The index must lie below the count given to New. Setting up a counter again also discards what
// it has counted.
void CStatForm::InitCounter(INDEX isc, INDEX iTag, const char *strFormat, FLOAT fScale)
{
  CStatCounter &stc = sfm_aCounters[isc];
  stc.ste_iTag = iTag;
  stc.ste_strFormat = strFormat;
  stc.stc_fScale = fScale;
  stc.stc_fCount = 0.0f;
}

void CStatForm::InitTimer(INDEX ist, INDEX iTag, const char *strFormat, FLOAT fScale)
{
  CStatTimer &stt = sfm_aTimers[ist];
  stt.ste_iTag = iTag;
  stt.ste_strFormat = strFormat;
  stt.stt_fScale = fScale;
  stt.stt_tvStarted = -1;
  stt.stt_tvElapsed = 0;
}

void CStatForm::InitLabel(INDEX isl, INDEX iTag, const char *strText)
{
  CStatLabel &stl = sfm_aLabels[isl];
  stl.ste_iTag = iTag;
  stl.ste_strFormat = strText;
}

void CStatForm::Reset(void)
{
  for (INDEX isc = 0; isc < sfm_aCounters.Count(); isc++) {
    sfm_aCounters[isc].stc_fCount = 0.0f;
  }
  for (INDEX ist = 0; ist < sfm_aTimers.Count(); ist++) {
    // Only the elapsed time is zeroed; stt_tvStarted keeps its value, as do formats and scales.
    sfm_aTimers[ist].stt_tvElapsed = 0;
  }
}

// Unlike Reset this drops the entries themselves with their formats and scales, which only the
// constructor sets up, so a later Report has nothing to string together.
void CStatForm::Clear(void)
{
  sfm_aCounters.Clear();
  sfm_aTimers.Clear();
  sfm_aLabels.Clear();
}

// Line breaks and colours come from the entries' own texts: the report only strings them
// together, counters first, then timers, then labels.
void CStatForm::Report(CTString &strReport)
{
  // The caller's text is replaced, not added to.
  strReport = "";
  for (INDEX isc = 0; isc < sfm_aCounters.Count(); isc++) {
    strReport += sfm_aCounters[isc].Report();
  }
  for (INDEX ist = 0; ist < sfm_aTimers.Count(); ist++) {
    strReport += sfm_aTimers[ist].Report();
  }
  for (INDEX isl = 0; isl < sfm_aLabels.Count(); isl++) {
    strReport += sfm_aLabels[isl].Report();
  }
}

void STAT_Enable(BOOL bEnabled)
{
  // The flag is only stored here: STAT_Reset and STAT_Report do their work whatever its value.
  _sfStats.sfm_bEnabled = bEnabled;
}

void STAT_Reset(void)
{
  _sfStats.Reset();
}

void STAT_Report(CTString &strReport)
{
  _sfStats.Report(strReport);
}
