// Effect sources: each kind's initializer, placing it by two corners (uA, vA) and (uB, vB),
// and its animation, which draws into the draw buffer once per tick before the preset's step.
// Coordinates are buffer cells (u a column, v a row); every access masks the linear index
// v x W + u, so positions wrap and a step off a row's end lands in the neighbouring row.
//
// Parameter blocks (bytes from the start; others unused), read and written by offset:
//   Raindrops        five drops at 0, 6, 12, 18, 24: UBYTE u, UBYTE v, SWORD height, SWORD counter
//   Random Surfer    FLOAT u 0, FLOAT v 4, FLOAT angle 8
//   Oscilator        UBYTE u 0, UBYTE v 1, FLOAT phase 4
//   Lines            UBYTE u 0, UBYTE v 1, UWORD length 2, FLOAT phase 4
//   Points           UBYTE u 0, UBYTE v 1
//   Fire Place       UBYTE u 0, UBYTE v 1, UBYTE length 2, UBYTE heat[length] from 3
//   Roler            UBYTE u 0, UBYTE v 1, FLOAT radius u 4, radius v 8, angle 12, angle step 16
//   Fall             UBYTE u 0, UBYTE v 1, ULONG width 4, INDEX next respawn 8
//                    records: UBYTE u 0, UBYTE v 1, UBYTE speed 2
//   Fountain         UBYTE u 0, UBYTE v 1, INDEX spread 4, base speed 8, speed range 12
//   Side Fountain    UBYTE u 0, UBYTE v 1, INDEX base speed 4, speed range 8, BOOL leftwards 12
//                    particles of both over two records: SWORD u x 64 at 0, SWORD v x 64 at 2,
//                    UBYTE last u 4, UBYTE last v 5, SWORD du 6, SWORD dv 8
//   Lightning        FLOAT start u 0, v 4, end u 8, v 12, direction u 16, v 20, normal u 24, v 28,
//                    length 32; INDEX countdown 36
//   Lightning Ball   FLOAT centre u 0, v 4, radius u 8, v 12
//   Smoke            FLOAT u 0, FLOAT v 4; particles over two records: FLOAT u 0, v 4, speed 8
// What a file gives is made safe where it is used: floats that are not finite count as 0,
// divisors are at least 1, a fire place's length stays within its block, bolts walk a bounded way.

#include <Engine/Graphics/TextureEffectSources.h>
#include <Engine/Graphics/TextureEffect_internal.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

TextureEffectSourceType atestWater[TEG_WATERKINDS] = {
  {"Raindrops", InitializeRaindropsStandard, AnimateRaindropsStandard},
  {"RaindropsBig", InitializeRaindropsBig, AnimateRaindropsBig},
  {"RaindropsSmall", InitializeRaindropsSmall, AnimateRaindropsSmall},
  {"Random Surfer", InitializeRandomSurfer, AnimateRandomSurfer},
  {"Oscilator", InitializeOscilator, AnimateOscilator},
  {"Vertical Line", InitializeVertLine, AnimateVertLine},
  {"Horizontal Line", InitializeHortLine, AnimateHortLine},
};

TextureEffectSourceType atestFire[TEG_FIREKINDS] = {
  {"Point", InitializeFirePoint, AnimateFirePoint},
  {"Random Point", InitializeRandomFirePoint, AnimateRandomFirePoint},
  {"Shake Point", InitializeFireShakePoint, AnimateFireShakePoint},
  {"Fire Place", InitializeFirePlace, AnimateFirePlace},
  {"Roler", InitializeFireRoler, AnimateFireRoler},
  {"Fall", InitializeFireFall, AnimateFireFall},
  {"Fountain", InitializeFireFountain, AnimateFireFountain},
  {"Side Fountain", InitializeFireSideFountain, AnimateFireSideFountain},
  {"Lightning", InitializeFireLightning, AnimateFireLightning},
  {"Lightning Ball", InitializeFireLightningBall, AnimateFireLightningBall},
  {"Smoke", InitializeFireSmoke, AnimateFireSmoke},
};

// weights of the stamps' edges and corners, in 1/65536 of the centre
static const SLONG EDGE_WEIGHT = 28053;
static const SLONG CORNER_WEIGHT = 12008;
static const FLOAT PHASE_STEP = 0.5233334f;   // of the oscillator and the lines, and the default roll
static const INDEX FIREPLACE_MIN = 10;
static const INDEX FIREPLACE_MAX = 60;        // the heat array ends within the 64-byte block

CTextureEffectSource::CTextureEffectSource(void)
{
  tes_ptegGlobal = NULL;
  tes_ulKind = 0;
  memset(tes_aubParameters, 0, sizeof(tes_aubParameters));
}

// The kind's row of its preset's table.
static const TextureEffectSourceType &SourceType(const CTextureEffectSource &tes)
{
  return _ategtTextureEffectGlobalPresets[tes.tes_ptegGlobal->teg_ulPreset].tegt_atestSourceTypes[tes.tes_ulKind];
}

void CTextureEffectSource::Initialize(CTextureEffectGlobal *ptegGlobal, ULONG ulKind, INDEX iU0, INDEX iV0, INDEX iU1,
                                      INDEX iV1)
{
  tes_ptegGlobal = ptegGlobal;
  tes_ulKind = ulKind;
  SourceType(*this).test_Initialize(this, iU0, iV0, iU1, iV1);
}

void CTextureEffectSource::Animate(void)
{
  SourceType(*this).test_Animate(this);
}

// ---- buffer access and stamps

static inline ULONG Cell(INDEX iU, INDEX iV)
{
  // unsigned, so that far coordinates wrap as the mask does instead of overflowing
  return ((ULONG)iV * (ULONG)_pixBufferWidth + (ULONG)iU) & _ulBufferMask;
}

static inline void AddWater(INDEX iU, INDEX iV, SLONG slAmount)
{
  SWORD &sw = _pswDrawBuffer[Cell(iU, iV)];
  sw = (SWORD)(sw + slAmount);
}

static inline void AddFire(INDEX iU, INDEX iV, SLONG slAmount)
{
  UBYTE &ub = _pubDrawBuffer[Cell(iU, iV)];
  ub = (UBYTE)std::clamp(ub + slAmount, (SLONG)0, (SLONG)255);
}

// The eight cells around (u, v), each with its weight: the edges' or the corners'. (Additions
// that wrap or saturate upwards come out the same in any order.)
template <class Fn>
static inline void AroundCell(INDEX iU, INDEX iV, SLONG slEdge, SLONG slCorner, Fn fn)
{
  for (INDEX dv = -1; dv <= 1; dv++) {
    for (INDEX du = -1; du <= 1; du++) {
      if (du != 0 || dv != 0) {
        fn(iU + du, iV + dv, du != 0 && dv != 0 ? slCorner : slEdge);
      }
    }
  }
}

static void WaterStamp(INDEX iU, INDEX iV, SLONG slCentre, SLONG slEdge, SLONG slCorner)
{
  AddWater(iU, iV, slCentre);
  AroundCell(iU, iV, slEdge, slCorner, AddWater);
}

static void WaterStampOf(INDEX iU, INDEX iV, SLONG slAmplitude)
{
  WaterStamp(iU, iV, slAmplitude, (slAmplitude * EDGE_WEIGHT) >> 16, (slAmplitude * CORNER_WEIGHT) >> 16);
}

// The centre set to 255 or raised, the neighbours raised, all saturating.
static void FireStamp(INDEX iU, INDEX iV, BOOL bSetCentre, SLONG slCentre, SLONG slEdge, SLONG slCorner)
{
  if (bSetCentre) {
    _pubDrawBuffer[Cell(iU, iV)] = 255;
  } else {
    AddFire(iU, iV, slCentre);
  }
  AroundCell(iU, iV, slEdge, slCorner, AddFire);
}

static void FirePointStamp(INDEX iU, INDEX iV)
{
  FireStamp(iU, iV, TRUE, 255, 109, 46);
}

void PutPixel9UBYTE_FIRE(INDEX iU, INDEX iV, INDEX iAmplitude)
{
  const SLONG sl = iAmplitude;
  FireStamp(iU, iV, FALSE, sl, (sl * EDGE_WEIGHT) >> 16, (sl * CORNER_WEIGHT) >> 16);
}

void PutPixel25UBYTE_FIRE(INDEX iU, INDEX iV, INDEX iAmplitude)
{
  // 0: corners, 1: the edge weight, 2: the full amplitude
  static const UBYTE aubPattern[5][5] = {
    {0, 1, 1, 1, 0}, {1, 1, 2, 1, 1}, {1, 2, 2, 2, 1}, {1, 1, 2, 1, 1}, {0, 1, 1, 1, 0},
  };
  const SLONG sl = iAmplitude;
  const SLONG aslValue[3] = {(sl * CORNER_WEIGHT) >> 16, (sl * EDGE_WEIGHT) >> 16, sl};
  for (INDEX j = 0; j < 5; j++) {
    for (INDEX i = 0; i < 5; i++) {
      AddFire(iU + i - 2, iV + j - 2, aslValue[aubPattern[j][i]]);
    }
  }
}

// ---- shared pieces of the initializers

// |b - a|, kept within an INDEX.
static INDEX Distance(INDEX a, INDEX b)
{
  return (INDEX)std::min<SQUAD>(std::llabs((SQUAD)b - a), INT_MAX);
}

// A draw modulo a divisor from a block; a divisor of 0 counts as 1.
static INDEX DrawMod(INDEX iDivisor)
{
  const INDEX iDraw = (INDEX)RNDW();
  return iDivisor == 0 ? 0 : iDraw % iDivisor;
}

// The kind's particle records, zeroed.
static UBYTE *NewRecords(CTextureEffectSource *ptes, INDEX ctRecords)
{
  ptes->tes_aParticles.Clear();
  ptes->tes_aParticles.New(ctRecords);
  UBYTE *pub = (UBYTE *)&ptes->tes_aParticles[0];
  memset(pub, 0, ctRecords * sizeof(TextureEffectParticle));
  return pub;
}

static UBYTE *Records(CTextureEffectSource *ptes)
{
  return ptes->tes_aParticles.Count() > 0 ? (UBYTE *)&ptes->tes_aParticles[0] : NULL;
}

// ---- water kinds

static const INDEX RAINDROPS = 5;
static const INDEX RAINDROP_BYTES = 6;

void InitializeRaindrops(CTextureEffectSource *ptes, INDEX, INDEX, INDEX, INDEX, INDEX iHeightMask)
{
  for (INDEX iDrop = 0; iDrop < RAINDROPS; iDrop++) {
    UBYTE *pub = ptes->tes_aubParameters + iDrop * RAINDROP_BYTES;
    pub[0] = (UBYTE)(RNDW() & (_pixBufferWidth - 1));
    pub[1] = (UBYTE)(RNDW() & (_pixBufferHeight - 1));
    SetField<SWORD>(pub, 2, (SWORD)(RNDW() & iHeightMask));
    // staggered, so that the drops fall one after another
    SetField<SWORD>(pub, 4, (SWORD)(iDrop * 8));
  }
}

void AnimateRaindrops(CTextureEffectSource *ptes, INDEX iHeightMask)
{
  for (INDEX iDrop = 0; iDrop < RAINDROPS; iDrop++) {
    UBYTE *pub = ptes->tes_aubParameters + iDrop * RAINDROP_BYTES;
    SWORD swCounter = GetField<SWORD>(pub, 4);
    if (swCounter >= 48) {
      pub[0] = (UBYTE)(RNDW() & (_pixBufferWidth - 1));
      pub[1] = (UBYTE)(RNDW() & (_pixBufferHeight - 1));
      SetField<SWORD>(pub, 2, (SWORD)(RNDW() & iHeightMask));
      SetField<SWORD>(pub, 4, (SWORD)0);
      continue;
    }
    swCounter = (SWORD)(swCounter + 1);
    SetField<SWORD>(pub, 4, swCounter);
    if (swCounter <= 7) {
      const INDEX iAmplitude = (INDEX)(sinf(swCounter * 0.25f * -3.14f) * GetField<SWORD>(pub, 2));
      WaterStampOf(pub[0], pub[1], iAmplitude);
    }
  }
}

void InitializeRaindropsStandard(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  InitializeRaindrops(ptes, iU0, iV0, iU1, iV1, 255);
}

void AnimateRaindropsStandard(CTextureEffectSource *ptes)
{
  AnimateRaindrops(ptes, 255);
}

void InitializeRaindropsBig(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  InitializeRaindrops(ptes, iU0, iV0, iU1, iV1, 1023);
}

void AnimateRaindropsBig(CTextureEffectSource *ptes)
{
  AnimateRaindrops(ptes, 1023);
}

void InitializeRaindropsSmall(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  InitializeRaindrops(ptes, iU0, iV0, iU1, iV1, 31);
}

void AnimateRaindropsSmall(CTextureEffectSource *ptes)
{
  AnimateRaindrops(ptes, 31);
}

void InitializeRandomSurfer(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX, INDEX)
{
  UBYTE *pub = ptes->tes_aubParameters;
  SetField<FLOAT>(pub, 0, (FLOAT)iU0);
  SetField<FLOAT>(pub, 4, (FLOAT)iV0);
  SetField<FLOAT>(pub, 8, (FLOAT)(RNDW() & 7));
}

void AnimateRandomSurfer(CTextureEffectSource *ptes)
{
  UBYTE *pub = ptes->tes_aubParameters;
  FLOAT fU = GetFloat(pub, 0), fV = GetFloat(pub, 4), fAngle = GetFloat(pub, 8);
  WaterStamp(TruncCoordinate(fU), TruncCoordinate(fV), 125, 53, 22);
  fU += 2.0f * sinf(fAngle);
  fV += 2.0f * cosf(fAngle);
  WaterStamp(TruncCoordinate(fU), TruncCoordinate(fV), 250, 107, 45);
  // now and then it turns one way, now and then the other
  if ((RNDW() & 15) == 0) {
    fAngle += 0.44857144f;
  }
  if ((RNDW() & 15) == 0) {
    fAngle -= 0.628f;
  }
  SetField<FLOAT>(pub, 0, fU);
  SetField<FLOAT>(pub, 4, fV);
  SetField<FLOAT>(pub, 8, fAngle);
}

void InitializeOscilator(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX, INDEX)
{
  UBYTE *pub = ptes->tes_aubParameters;
  pub[0] = (UBYTE)iU0;
  pub[1] = (UBYTE)iV0;
  SetField<FLOAT>(pub, 4, -3.14f);
}

void AnimateOscilator(CTextureEffectSource *ptes)
{
  UBYTE *pub = ptes->tes_aubParameters;
  const FLOAT fPhase = GetFloat(pub, 4);
  WaterStampOf(pub[0], pub[1], (INDEX)(sinf(fPhase) * 150.0f));
  SetField<FLOAT>(pub, 4, fPhase + PHASE_STEP);
}

static void InitializeLine(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iLength)
{
  UBYTE *pub = ptes->tes_aubParameters;
  pub[0] = (UBYTE)iU0;
  pub[1] = (UBYTE)iV0;
  SetField<UWORD>(pub, 2, (UWORD)(iLength == 0 ? 16 : iLength));
  SetField<FLOAT>(pub, 4, -3.14f);
}

// A wave along a column or a row, its phase advancing cell by cell.
static void AnimateLine(CTextureEffectSource *ptes, BOOL bVertical)
{
  UBYTE *pub = ptes->tes_aubParameters;
  const INDEX ctLength = GetField<UWORD>(pub, 2);
  FLOAT fPhase = GetFloat(pub, 4);
  for (INDEX i = 0; i < ctLength; i++) {
    const INDEX iAmount = (INDEX)(sinf(fPhase) * 25.0f);
    if (bVertical) {
      AddWater(pub[0], (pub[1] + i) & (_pixBufferHeight - 1), iAmount);
    } else {
      AddWater((pub[0] + i) & (_pixBufferWidth - 1), pub[1], iAmount);
    }
    fPhase += PHASE_STEP;
  }
  SetField<FLOAT>(pub, 4, fPhase);
}

void InitializeVertLine(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX, INDEX iV1)
{
  InitializeLine(ptes, iU0, iV0, Distance(iV0, iV1));
}

void AnimateVertLine(CTextureEffectSource *ptes)
{
  AnimateLine(ptes, TRUE);
}

void InitializeHortLine(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX)
{
  InitializeLine(ptes, iU0, iV0, Distance(iU0, iU1));
}

void AnimateHortLine(CTextureEffectSource *ptes)
{
  AnimateLine(ptes, FALSE);
}

// ---- fire kinds: points and flames

static void InitializePoint(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0)
{
  ptes->tes_aubParameters[0] = (UBYTE)iU0;
  ptes->tes_aubParameters[1] = (UBYTE)iV0;
}

void InitializeFirePoint(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX, INDEX)
{
  InitializePoint(ptes, iU0, iV0);
}

void AnimateFirePoint(CTextureEffectSource *ptes)
{
  FirePointStamp(ptes->tes_aubParameters[0], ptes->tes_aubParameters[1]);
}

void InitializeRandomFirePoint(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX, INDEX)
{
  InitializePoint(ptes, iU0, iV0);
}

void AnimateRandomFirePoint(CTextureEffectSource *ptes)
{
  PutPixel9UBYTE_FIRE(ptes->tes_aubParameters[0], ptes->tes_aubParameters[1], RNDW() & 255);
}

void InitializeFireShakePoint(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX, INDEX)
{
  InitializePoint(ptes, iU0, iV0);
}

void AnimateFireShakePoint(CTextureEffectSource *ptes)
{
  const INDEX iDU = (INDEX)(RNDW() % 3) - 1;
  const INDEX iDV = (INDEX)(RNDW() % 3) - 1;
  FirePointStamp(ptes->tes_aubParameters[0] + iDU, ptes->tes_aubParameters[1] + iDV);
}

void InitializeFirePlace(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX)
{
  UBYTE *pub = ptes->tes_aubParameters;
  InitializePoint(ptes, iU0, iV0);
  pub[2] = (UBYTE)std::clamp(Distance(iU0, iU1), FIREPLACE_MIN, FIREPLACE_MAX);
  memset(pub + 3, 0, sizeof(ptes->tes_aubParameters) - 3);
}

void AnimateFirePlace(CTextureEffectSource *ptes)
{
  UBYTE *pub = ptes->tes_aubParameters;
  const INDEX iU = pub[0], iV = pub[1];
  const INDEX ctLength = std::clamp((INDEX)pub[2], FIREPLACE_MIN, FIREPLACE_MAX);
  UBYTE *pubHeat = pub + 3;
  // now and then a burst of five, now and then ten cold spots
  const INDEX r = (INDEX)(RNDW() & 255);
  if (r >= 201) {
    const INDEX iFirst = r % (ctLength - 5);
    for (INDEX i = 0; i < 5; i++) {
      pubHeat[iFirst + i] = 255;
    }
  } else if (r <= 49) {
    for (INDEX i = 0; i < 10; i++) {
      pubHeat[RNDW() % ctLength] = 0;
    }
  }
  // the cold grows, the coldest faster
  for (INDEX i = 0; i < ctLength; i++) {
    if (pubHeat[i] < 50) {
      pubHeat[i] = (UBYTE)(pubHeat[i] + RNDW() % 30 + (pubHeat[i] <= 10 ? 30 : 0));
    }
  }
  // both ends cool
  for (INDEX i = 0; i < 4; i++) {
    const INDEX iEnd = (INDEX)(RNDW() & 3);
    pubHeat[iEnd] = 0;
    pubHeat[ctLength - 1 - iEnd] = 0;
  }
  for (INDEX i = 1; i < ctLength - 1; i++) {
    pubHeat[i] = (UBYTE)((pubHeat[i - 1] + pubHeat[i] + pubHeat[i + 1]) / 3);
  }
  for (INDEX i = 0; i < ctLength; i++) {
    PutPixel9UBYTE_FIRE(iU + i, iV, pubHeat[i]);
  }
}

void InitializeFireRoler(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  UBYTE *pub = ptes->tes_aubParameters;
  InitializePoint(ptes, iU0, iV0);
  if (iU0 == iU1 && iV0 == iV1) {
    SetField<FLOAT>(pub, 4, 3.0f);
    SetField<FLOAT>(pub, 8, 3.0f);
    SetField<FLOAT>(pub, 16, PHASE_STEP);
  } else {
    SetField<FLOAT>(pub, 4, (FLOAT)((SQUAD)iU1 - iU0));
    SetField<FLOAT>(pub, 8, (FLOAT)((SQUAD)iV1 - iV0));
    SetField<FLOAT>(pub, 16, 3.14f / ((FLOAT)Distance(iV0, iV1) + (FLOAT)Distance(iU0, iU1)));
  }
  SetField<FLOAT>(pub, 12, 0.0f);
}

void AnimateFireRoler(CTextureEffectSource *ptes)
{
  UBYTE *pub = ptes->tes_aubParameters;
  const FLOAT fRadiusU = GetFloat(pub, 4), fRadiusV = GetFloat(pub, 8), fStep = GetFloat(pub, 16);
  FLOAT fAngle = GetFloat(pub, 12);
  // three stamps along the ellipse, each fainter
  static const SLONG aslStamps[3][3] = {{255, 109, 46}, {200, 85, 36}, {150, 64, 27}};
  for (INDEX iStamp = 0; iStamp < 3; iStamp++) {
    const INDEX iU = TruncCoordinate(pub[0] + fRadiusU * cosf(fAngle));
    const INDEX iV = TruncCoordinate(pub[1] + fRadiusV * sinf(fAngle));
    const SLONG *psl = aslStamps[iStamp];
    FireStamp(iU, iV, iStamp == 0, psl[0], psl[1], psl[2]);
    fAngle += fStep;
  }
  SetField<FLOAT>(pub, 12, fAngle);
}

// ---- fire kinds with particles

static const INDEX FALL_PARTICLES = TES_FALLRECORDS;

static INDEX FallWidth(const UBYTE *pub)
{
  return (INDEX)std::min<ULONG>(GetField<ULONG>(pub, 4), INT_MAX);
}

static UBYTE FallSpeed(void)
{
  return (RNDW() & 1) ? 3 : 2;
}

void InitializeFireFall(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX)
{
  UBYTE *pub = ptes->tes_aubParameters;
  InitializePoint(ptes, iU0, iV0);
  const INDEX iWidth = iU0 == iU1 ? 15 : Distance(iU0, iU1);
  SetField<ULONG>(pub, 4, (ULONG)iWidth);
  SetField<INDEX>(pub, 8, 0);
  UBYTE *pubRecords = NewRecords(ptes, FALL_PARTICLES);
  for (INDEX i = 0; i < FALL_PARTICLES; i++) {
    UBYTE *pubParticle = pubRecords + i * sizeof(TextureEffectParticle);
    pubParticle[0] = (UBYTE)((SQUAD)iU0 + DrawMod(iWidth));
    pubParticle[1] = (UBYTE)((SQUAD)iV0 + DrawMod(_pixBufferHeight));
    pubParticle[2] = FallSpeed();
  }
}

void AnimateFireFall(CTextureEffectSource *ptes)
{
  UBYTE *pub = ptes->tes_aubParameters;
  const INDEX iWidth = FallWidth(pub);
  INDEX iNextRespawn = GetField<INDEX>(pub, 8);
  UBYTE *pubRecords = Records(ptes);
  const INDEX ctParticles = ptes->tes_aParticles.Count();
  for (INDEX i = 0; i < ctParticles; i++) {
    UBYTE *pubParticle = pubRecords + i * sizeof(TextureEffectParticle);
    const INDEX iU = pubParticle[0], iV = pubParticle[1], iSpeed = pubParticle[2];
    const SLONG slStrength = 64 * (SLONG)(RNDW() & 3);
    if (iSpeed == 2) {
      AddFire(iU + (INDEX)(RNDW() % 3) - 1, iV, slStrength + 40);
      AddFire(iU + (INDEX)(RNDW() % 3) - 1, iV + 1, slStrength);
    } else {
      AddFire(iU, iV, slStrength + 40);
      AddFire(iU, iV + 1, slStrength);
    }
    INDEX iNewV = (UBYTE)(iV + iSpeed);
    if (iNewV >= _pixBufferHeight) {
      iNewV -= _pixBufferHeight;
      // one particle at a time moves to a new column as it falls off the bottom
      if (i == iNextRespawn) {
        iNextRespawn = iNextRespawn < FALL_PARTICLES - 1 ? iNextRespawn + 1 : 0;
        pubParticle[0] = (UBYTE)(pub[0] + DrawMod(iWidth));
        pubParticle[2] = FallSpeed();
      }
    }
    pubParticle[1] = (UBYTE)iNewV;
  }
  SetField<INDEX>(pub, 8, iNextRespawn);
}

static const INDEX FOUNTAIN_PARTICLES = TES_FOUNTAINRECORDS / 2;
static const INDEX PARTICLE_BYTES = 2 * sizeof(TextureEffectParticle);

static void InitializeFountainParticles(CTextureEffectSource *ptes, INDEX iU0)
{
  UBYTE *pubRecords = NewRecords(ptes, TES_FOUNTAINRECORDS);
  const INDEX iFirstRow = _pixBufferHeight / 8;
  for (INDEX i = 0; i < FOUNTAIN_PARTICLES; i++) {
    UBYTE *pubParticle = pubRecords + i * PARTICLE_BYTES;
    const INDEX iV = iFirstRow + DrawMod(_pixBufferHeight - iFirstRow);
    SetField<SWORD>(pubParticle, 0, (SWORD)((SQUAD)iU0 * 64));
    SetField<SWORD>(pubParticle, 2, (SWORD)(iV * 64));
    pubParticle[4] = (UBYTE)iU0;
    pubParticle[5] = (UBYTE)iV;
  }
}

// Particles fly and fall under gravity; one falling below the last rows starts again at the
// source in the same tick, with a speed of the fountain's kind.
static void AnimateFountain(CTextureEffectSource *ptes, BOOL bSide)
{
  const UBYTE *pub = ptes->tes_aubParameters;
  UBYTE *pubRecords = Records(ptes);
  const INDEX ctParticles = ptes->tes_aParticles.Count() / 2;
  for (INDEX i = 0; i < ctParticles; i++) {
    UBYTE *pubParticle = pubRecords + i * PARTICLE_BYTES;
    INDEX iU = GetField<SWORD>(pubParticle, 0), iV = GetField<SWORD>(pubParticle, 2);
    INDEX iDU = GetField<SWORD>(pubParticle, 6), iDV = GetField<SWORD>(pubParticle, 8);
    AddFire(iU >> 6, iV >> 6, 200);
    AddFire(pubParticle[4], pubParticle[5], 150);
    pubParticle[4] = (UBYTE)(iU >> 6);
    pubParticle[5] = (UBYTE)(iV >> 6);
    iU = (SWORD)(iU + iDU);
    iV = (SWORD)(iV - iDV);
    iDV = (SWORD)(iDV - 8);
    if ((iV >> 6) >= _pixBufferHeight - 5) {
      iU = (SWORD)(pub[0] * 64);
      iV = (SWORD)(pub[1] * 64);
      pubParticle[4] = pub[0];
      pubParticle[5] = pub[1];
      if (bSide) {
        const SQUAD sqSpeed = (SQUAD)GetField<INDEX>(pub, 4) + DrawMod(GetField<INDEX>(pub, 8));
        iDU = (SWORD)(GetField<BOOL>(pub, 12) ? -sqSpeed : sqSpeed);
        iDV = 0;
      } else {
        const INDEX iSpread = GetField<INDEX>(pub, 4);
        iDU = (SWORD)((SQUAD)DrawMod(iSpread) - iSpread / 2 + 1);
        iDV = (SWORD)((SQUAD)GetField<INDEX>(pub, 8) + DrawMod(GetField<INDEX>(pub, 12)));
      }
    }
    SetField<SWORD>(pubParticle, 0, (SWORD)iU);
    SetField<SWORD>(pubParticle, 2, (SWORD)iV);
    SetField<SWORD>(pubParticle, 6, (SWORD)iDU);
    SetField<SWORD>(pubParticle, 8, (SWORD)iDV);
  }
}

void InitializeFireFountain(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  UBYTE *pub = ptes->tes_aubParameters;
  InitializePoint(ptes, iU0, iV0);
  const INDEX iAcross = Distance(iU0, iU1), iUp = Distance(iV0, iV1);
  SetField<INDEX>(pub, 4, iU0 == iU1 ? 31 : (INDEX)std::min<SQUAD>(2 * (SQUAD)iAcross, INT_MAX));
  SetField<INDEX>(pub, 8, iV0 == iV1 ? 120 : (INDEX)std::min<SQUAD>(3 * (SQUAD)iUp, INT_MAX));
  SetField<INDEX>(pub, 12, iV0 == iV1 ? 40 : iUp);
  InitializeFountainParticles(ptes, iU0);
}

void AnimateFireFountain(CTextureEffectSource *ptes)
{
  AnimateFountain(ptes, FALSE);
}

void InitializeFireSideFountain(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX)
{
  UBYTE *pub = ptes->tes_aubParameters;
  InitializePoint(ptes, iU0, iV0);
  const INDEX iAcross = Distance(iU0, iU1);
  SetField<INDEX>(pub, 4, iU0 == iU1 ? 80 : (INDEX)std::min<SQUAD>(2 * (SQUAD)iAcross, INT_MAX));
  SetField<INDEX>(pub, 8, iU0 == iU1 ? 40 : iAcross);
  // without a second corner it sprays towards the middle
  const INDEX iTowards = iU0 == iU1 ? _pixBufferWidth / 2 : iU1;
  SetField<BOOL>(pub, 12, iTowards < iU0);
  InitializeFountainParticles(ptes, iU0);
}

void AnimateFireSideFountain(CTextureEffectSource *ptes)
{
  AnimateFountain(ptes, TRUE);
}

// ---- lightning

// A bolt: a line set to full heat, its points walking from the start to the end in strides of
// 5 to 9 cells, each thrown sideways by up to 5; at most four times the buffer's larger side
// in steps, however far its ends lie.
struct Bolt {
  FLOAT fStartU, fStartV, fEndU, fEndV;
  FLOAT fDirU, fDirV, fNormalU, fNormalV;
  FLOAT fLength;
};

static void BoltLine(FLOAT fU0, FLOAT fV0, FLOAT fU1, FLOAT fV1, INDEX &ctSteps)
{
  const FLOAT fDU = fU1 - fU0, fDV = fV1 - fV0;
  FLOAT fLeft = std::max(std::fabs(fDU), std::fabs(fDV));
  if (!std::isfinite(fLeft) || fLeft <= 0.0f) {
    return;
  }
  const FLOAT fStepU = fDU / fLeft, fStepV = fDV / fLeft;
  FLOAT fU = fU0, fV = fV0;
  while (fLeft > 0.0f && ctSteps > 0) {
    _pubDrawBuffer[Cell(TruncCoordinate(fU), TruncCoordinate(fV))] = 255;
    fU += fStepU;
    fV += fStepV;
    fLeft -= 1.0f;
    ctSteps--;
  }
}

static void DrawBolt(const Bolt &b)
{
  INDEX ctSteps = 4 * std::max(_pixBufferWidth, _pixBufferHeight);
  FLOAT fU = b.fStartU, fV = b.fStartV, fT = 0.0f;
  for (;;) {
    fT += 5 + RNDW() % 5;
    const BOOL bEnd = !(fT < b.fLength);
    FLOAT fNextU = b.fEndU, fNextV = b.fEndV;
    if (!bEnd) {
      const FLOAT fAside = (FLOAT)((INDEX)(RNDW() % 11) - 5);
      fNextU = b.fStartU + b.fDirU * fT + b.fNormalU * fAside;
      fNextV = b.fStartV + b.fDirV * fT + b.fNormalV * fAside;
    }
    BoltLine(fU, fV, fNextU, fNextV, ctSteps);
    fU = fNextU;
    fV = fNextV;
    // each stride counts as a step too: a bolt whose points do not move still ends
    ctSteps--;
    if (bEnd || ctSteps <= 0) {
      break;
    }
  }
}

// Direction, normal and length of a bolt between its two ends.
static void AimBolt(Bolt &b)
{
  const FLOAT fDU = b.fEndU - b.fStartU, fDV = b.fEndV - b.fStartV;
  b.fLength = sqrtf(fDU * fDU + fDV * fDV);
  const BOOL bAimed = std::isfinite(b.fLength) && b.fLength > 0.0f;
  b.fDirU = bAimed ? fDU / b.fLength : 0.0f;
  b.fDirV = bAimed ? fDV / b.fLength : 0.0f;
  b.fNormalU = -b.fDirV;
  b.fNormalV = b.fDirU;
}

void InitializeFireLightning(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  UBYTE *pub = ptes->tes_aubParameters;
  Bolt b;
  b.fStartU = (FLOAT)iU0;
  b.fStartV = (FLOAT)iV0;
  if (iU0 == iU1 && iV0 == iV1) {
    b.fEndU = (FLOAT)Distance(iU0, _pixBufferWidth);
    b.fEndV = (FLOAT)Distance(iV0, _pixBufferHeight);
  } else {
    b.fEndU = (FLOAT)iU1;
    b.fEndV = (FLOAT)iV1;
  }
  AimBolt(b);
  const FLOAT afFields[9] = {b.fStartU, b.fStartV, b.fEndU, b.fEndV, b.fDirU, b.fDirV, b.fNormalU, b.fNormalV, b.fLength};
  for (INDEX i = 0; i < 9; i++) {
    SetField<FLOAT>(pub, 4 * i, afFields[i]);
  }
  SetField<INDEX>(pub, 36, 2);
}

void AnimateFireLightning(CTextureEffectSource *ptes)
{
  UBYTE *pub = ptes->tes_aubParameters;
  // every second tick: 2, 1, a bolt and back to 2
  INDEX iCountdown = GetField<INDEX>(pub, 36);
  iCountdown = iCountdown > INT_MIN ? iCountdown - 1 : 0;
  if (iCountdown <= 0) {
    Bolt b;
    FLOAT *apf[9] = {&b.fStartU, &b.fStartV, &b.fEndU, &b.fEndV, &b.fDirU, &b.fDirV, &b.fNormalU, &b.fNormalV, &b.fLength};
    for (INDEX i = 0; i < 9; i++) {
      *apf[i] = GetFloat(pub, 4 * i);
    }
    DrawBolt(b);
    iCountdown = 2;
  }
  SetField<INDEX>(pub, 36, iCountdown);
}

void InitializeFireLightningBall(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX iU1, INDEX iV1)
{
  UBYTE *pub = ptes->tes_aubParameters;
  SetField<FLOAT>(pub, 0, (FLOAT)iU0);
  SetField<FLOAT>(pub, 4, (FLOAT)iV0);
  const BOOL bEqual = iU0 == iU1 && iV0 == iV1;
  SetField<FLOAT>(pub, 8, bEqual ? 20.0f : (FLOAT)((SQUAD)iU1 - iU0));
  SetField<FLOAT>(pub, 12, bEqual ? 20.0f : (FLOAT)((SQUAD)iV1 - iV0));
}

void AnimateFireLightningBall(CTextureEffectSource *ptes)
{
  const UBYTE *pub = ptes->tes_aubParameters;
  for (INDEX iBolt = 0; iBolt < 2; iBolt++) {
    Bolt b;
    b.fStartU = GetFloat(pub, 0);
    b.fStartV = GetFloat(pub, 4);
    const FLOAT fAngle = (FLOAT)(RNDW() & 65535) / 10000.0f;
    b.fEndU = b.fStartU + GetFloat(pub, 8) * cosf(fAngle);
    b.fEndV = b.fStartV + GetFloat(pub, 12) * sinf(fAngle);
    AimBolt(b);
    DrawBolt(b);
  }
}

// ---- smoke

static const INDEX SMOKE_PARTICLES = TES_SMOKERECORDS / 2;

void InitializeFireSmoke(CTextureEffectSource *ptes, INDEX iU0, INDEX iV0, INDEX, INDEX)
{
  UBYTE *pub = ptes->tes_aubParameters;
  SetField<FLOAT>(pub, 0, (FLOAT)iU0);
  SetField<FLOAT>(pub, 4, (FLOAT)iV0);
  UBYTE *pubRecords = NewRecords(ptes, TES_SMOKERECORDS);
  for (INDEX k = 0; k < SMOKE_PARTICLES; k++) {
    UBYTE *pubParticle = pubRecords + k * PARTICLE_BYTES;
    SetField<FLOAT>(pubParticle, 0, (FLOAT)((SQUAD)iU0 + (2 * k - SMOKE_PARTICLES) / 8));
    SetField<FLOAT>(pubParticle, 4, (FLOAT)iV0);
    SetField<FLOAT>(pubParticle, 8, 0.0f);
  }
}

// Resting particles glow on their row until one starts to rise; a rising one puffs, fainter
// the higher it is, and goes back to rest on its start row once it passes the top.
void AnimateFireSmoke(CTextureEffectSource *ptes)
{
  const FLOAT fStartV = GetFloat(ptes->tes_aubParameters, 4);
  UBYTE *pubRecords = Records(ptes);
  const INDEX ctParticles = ptes->tes_aParticles.Count() / 2;
  for (INDEX k = 0; k < ctParticles; k++) {
    UBYTE *pubParticle = pubRecords + k * PARTICLE_BYTES;
    const FLOAT fU = GetFloat(pubParticle, 0);
    FLOAT fV = GetFloat(pubParticle, 4), fSpeed = GetFloat(pubParticle, 8);
    const INDEX iD1 = (INDEX)RNDW(), iD2 = (INDEX)RNDW(), iD3 = (INDEX)RNDW();
    if (fSpeed < 0.1f) {
      AddFire(TruncCoordinate(fU), TruncCoordinate(fV), iD3 & 127);
    } else {
      const INDEX iDivisor = std::max(TruncCoordinate(32.0f / _pixBufferHeight * fV + 1.0f), (INDEX)1);
      PutPixel25UBYTE_FIRE(TruncCoordinate(fU) + iD1 % 3 - 1, TruncCoordinate(fV) + iD2 % 3 - 1, iD3 % iDivisor);
    }
    if (fSpeed < 0.1f && (RNDW() & 255) == 0) {
      fSpeed = 1.0f;
    }
    fV -= fSpeed;
    if (fV < 0.0f) {
      fV = fStartV;
      fSpeed = 0.0f;
    }
    SetField<FLOAT>(pubParticle, 4, fV);
    SetField<FLOAT>(pubParticle, 8, fSpeed);
  }
}

// ---- exported names, never called

extern "C" {
void asm_force_mm1LO(void) {}
void asm_force_mm1HI(void) {}
void asm_force_mm2LO(void) {}
void asm_force_mm2HI(void) {}
void asm_force_mmBaseWidthMask(void) {}
void asm_force_mmBaseHeightMask(void) {}
void asm_force_mmBaseWidthShift(void) {}
void asm_force_mmShift(void) {}
void asm_force_mmEdgeWeight(void) {}
void asm_force_mmCornerWeight(void) {}
void asm_force_mmCellStep(void) {}
void asm_force_mmRowStep(void) {}
}
