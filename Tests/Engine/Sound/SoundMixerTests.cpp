// The mixer on plain buffers: hand-made sound data and objects, ResetMixer, MixSound and
// NormalizeMixerBuffer called directly, and the inner loops against a reference of the lane
// arithmetic written here from its formulas.

#include "MixerTestSupport.h"

#include <Engine/Base/Memory.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

using mixertest::TestData;
using mixertest::TestObject;

namespace {

class SoundMixerTest : public ::testing::Test {
protected:
  mixertest::SoundEnvironment m_env;
  std::vector<SLONG> m_aslBuffer;

  // a mixing pass of ctFrames output frames into the test's buffer
  void Reset(SLONG ctFrames)
  {
    m_aslBuffer.assign(2 * ctFrames + 2, 0x5A5A5A5A);
    ResetMixer(m_aslBuffer.data(), ctFrames * 4);
  }
  // frames whose sums are not both 0
  SLONG AudibleFrames(void) const
  {
    SLONG ct = 0;
    for (SLONG i = 0; i < slMixerBufferSize; i++) {
      ct += m_aslBuffer[2 * i] != 0 || m_aslBuffer[2 * i + 1] != 0;
    }
    return ct;
  }
};

std::vector<SWORD> Ramp(INDEX ctSamples, SWORD swFirst, SWORD swStep)
{
  std::vector<SWORD> asw;
  for (INDEX i = 0; i < ctSamples; i++) {
    asw.push_back((SWORD)(swFirst + i * swStep));
  }
  return asw;
}

TEST_F(SoundMixerTest, ResetClearsExactlyThePassAndClampsTheMasterVolumes)
{
  snd_fSoundVolume = 3.0f;
  snd_fMusicVolume = -1.0f;
  Reset(100);
  EXPECT_EQ(slMixerBufferSize, 100);
  EXPECT_EQ(slMixerBufferSampleRate, 44100);
  EXPECT_EQ(m_aslBuffer[199], 0);
  EXPECT_EQ(m_aslBuffer[200], 0x5A5A5A5A);
  EXPECT_EQ(snd_fSoundVolume, 1.0f);
  EXPECT_EQ(snd_fMusicVolume, 0.0f);
}

// A non-looping sound of N frames ends at its last frame, which only partners the one before
// it; the rest of the pass stays untouched and the object stops with a clean filter state.
TEST_F(SoundMixerTest, NonLoopingSoundWritesAllButItsLastFrameAndEnds)
{
  for (INDEX ctChannels : {1, 2}) {
    TestData td(ctChannels, 44100, Ramp(10 * ctChannels, 1000, 700));
    TestObject to(td, 0);
    Reset(64);
    MixSound(&to.so);
    EXPECT_EQ(AudibleFrames(), 9) << ctChannels;
    EXPECT_EQ(m_aslBuffer[2 * 9], 0);
    EXPECT_FALSE(to.so.so_slFlags & SPF_PLAYING);
    EXPECT_EQ(to.so.so_swLastLeftSample, 0);
    EXPECT_EQ(to.so.so_fElapsedTime, 0.0f);
  }
}

// The end of a non-looping sound is the last frame before its partner, reached by either
// channel: of 100 frames, a channel at 98 mixes one frame and the sound ends, wherever the
// other channel stands.
TEST_F(SoundMixerTest, NonLoopingSoundEndsWhereEitherChannelReachesItsLastFrame)
{
  struct Row {
    FLOAT fLeft, fRight;
  } arows[] = {{98, 90}, {90, 98}};
  for (const Row &r : arows) {
    SCOPED_TRACE(testing::Message() << r.fLeft << ", " << r.fRight);
    TestData td(2, 44100, Ramp(200, 1000, 10));
    TestObject to(td, 0);
    to.so.so_fLeftOffset = r.fLeft;
    to.so.so_fRightOffset = r.fRight;
    to.so.so_fLastLeftVolume = to.so.so_fLastRightVolume = 1.0f;
    Reset(16);
    MixSound(&to.so);
    EXPECT_EQ(AudibleFrames(), 1);
    EXPECT_EQ(m_aslBuffer[2], 0);
    EXPECT_FALSE(to.so.so_slFlags & SPF_PLAYING);
  }
}

TEST_F(SoundMixerTest, LoopingSoundAtANegativeOffsetWrapsAndReportsIt)
{
  TestData td(1, 44100, Ramp(100, -5000, 100));
  TestObject toNegative(td, SPF_LOOP);
  toNegative.so.so_fLeftOffset = toNegative.so.so_fRightOffset = -3.0f;
  Reset(16);
  con_strCapture = "";
  MixSound(&toNegative.so);
  EXPECT_EQ(std::string(con_strCapture), "BUG: negative offset (-3) encountered in sound: 'Sounds/Test.wav' !\n");
  const std::vector<SLONG> aslNegative = m_aslBuffer;
  EXPECT_EQ(toNegative.so.so_fLeftOffset, 113.0f - 100.0f);

  // the same as starting at 97
  TestObject to97(td, SPF_LOOP);
  to97.so.so_fLeftOffset = to97.so.so_fRightOffset = 97.0f;
  Reset(16);
  MixSound(&to97.so);
  EXPECT_EQ(m_aslBuffer, aslNegative);
  EXPECT_TRUE(to97.so.so_slFlags & SPF_PLAYING);
}

// A position a hair below 0 wraps to one that rounds to the whole size, which is the start
// again: a non-looping sound there plays from its first frame instead of ending at once.
TEST_F(SoundMixerTest, APositionJustBelowZeroWrapsToTheStart)
{
  TestData td(1, 44100, Ramp(100, -5000, 100));
  TestObject toBelow(td, 0);
  toBelow.so.so_fLeftOffset = toBelow.so.so_fRightOffset = -1e-6f;
  Reset(16);
  con_strCapture = "";
  MixSound(&toBelow.so);
  EXPECT_EQ(std::string(con_strCapture), "BUG: negative offset (-1e-06) encountered in sound: 'Sounds/Test.wav' !\n");
  EXPECT_TRUE(toBelow.so.so_slFlags & SPF_PLAYING);
  EXPECT_EQ(toBelow.so.so_fLeftOffset, 16.0f);
  const std::vector<SLONG> aslBelow = m_aslBuffer;

  TestObject toStart(td, 0);
  Reset(16);
  MixSound(&toStart.so);
  EXPECT_EQ(m_aslBuffer, aslBelow);
}

// All four volumes below 0.001: no sample work, a non-looping object stops wherever it is,
// a looping one moves on by the pass.
TEST_F(SoundMixerTest, SilentObjectsAreSkipped)
{
  TestData td(1, 22050, Ramp(1000, 1, 1));
  for (ULONG ulFlags : {0UL, SPF_LOOP}) {
    TestObject to(td, ulFlags);
    to.so.so_sp.sp_fLeftVolume = to.so.so_sp.sp_fRightVolume = 0.0005f;
    to.so.so_fLastLeftVolume = to.so.so_fLastRightVolume = 0.0f;
    to.so.so_swLastLeftSample = 77;
    Reset(100);
    MixSound(&to.so);
    EXPECT_EQ(AudibleFrames(), 0);
    EXPECT_EQ(to.so.so_swLastLeftSample, 0);
    EXPECT_EQ(to.so.so_fLastLeftVolume, 0.0005f);
    EXPECT_EQ((to.so.so_slFlags & SPF_PLAYING) != 0, ulFlags == SPF_LOOP);
    EXPECT_FLOAT_EQ(to.so.so_fLeftOffset, 50.0f);
  }
}

// A ramp from 0 to 1 over 2205 frames: gain nearest(2147418112 / 2205) = 973886, and the
// object remembers the volume the integer ramp reaches, not the 1 it was asked for.
TEST_F(SoundMixerTest, VolumeRampReachesWhatTheIntegerRampGives)
{
  TestData td(1, 44100, std::vector<SWORD>(4000, 20000));
  TestObject to(td, SPF_LOOP);
  to.so.so_fLastLeftVolume = to.so.so_fLastRightVolume = 0.0f;
  to.so.so_sp.sp_fRightVolume = 0.0f;
  Reset(2205);
  MixSound(&to.so);
  EXPECT_EQ(mmVolumeGain[0], 973886);
  EXPECT_EQ(mmVolumeGain[1], 0);
  EXPECT_EQ(to.so.so_fLastLeftVolume, (FLOAT)(973886 * 2205) / 2147418112.0f);
  EXPECT_EQ(to.so.so_fLastRightVolume, 0.0f);
  EXPECT_EQ(m_aslBuffer[0], 0);                 // the ramp starts at 0
  EXPECT_GT(m_aslBuffer[2 * 2204], 19000);      // and ends near full volume
  EXPECT_EQ(m_aslBuffer[2 * 2204 + 1], 0);
}

// A looping sound shorter than one step wraps as often as the step needs: a one-frame loop at a
// pitch above 1 plays its frame throughout and stays within its one frame.
TEST_F(SoundMixerTest, ALoopShorterThanAStepWrapsAsOftenAsTheStepNeeds)
{
  TestData td(1, 44100, {1000});
  TestObject to(td, SPF_LOOP);
  to.so.so_sp.sp_fPitchShift = 2.5f;
  Reset(64);
  MixSound(&to.so);
  EXPECT_TRUE(to.so.so_slFlags & SPF_PLAYING);
  EXPECT_EQ(AudibleFrames(), 64);
  for (SLONG i = 0; i < 64; i++) {
    ASSERT_EQ(m_aslBuffer[2 * i], m_aslBuffer[0]) << i;
  }
}

TEST_F(SoundMixerTest, BinaryStepsStayExactAcrossPasses)
{
  struct { INDEX iRate; FLOAT fStep; } aCases[] = {{22050, 0.5f}, {11025, 0.25f}};
  for (auto &c : aCases) {
    TestData td(2, c.iRate, Ramp(2000, -1000, 1));
    TestObject to(td, SPF_LOOP);
    for (INDEX iPass = 1; iPass <= 7; iPass++) {
      Reset(333);
      MixSound(&to.so);
      const FLOAT fExpected = fmodf(333.0f * c.fStep * iPass, 1000.0f);
      EXPECT_EQ(to.so.so_fLeftOffset, fExpected) << c.iRate << " pass " << iPass;
      EXPECT_EQ(to.so.so_fRightOffset, fExpected) << c.iRate << " pass " << iPass;
    }
  }
}

// With snd_bMono both channels get the averages of volume, filter, offset and step: a mono
// source then comes out the same on both sides.
TEST_F(SoundMixerTest, MonoMixAveragesBothChannels)
{
  snd_bMono = 1;
  TestData td(1, 44100, Ramp(500, -8000, 37));
  TestObject to(td, SPF_LOOP);
  to.so.so_sp.sp_fLeftVolume = to.so.so_fLastLeftVolume = 1.0f;
  to.so.so_sp.sp_fRightVolume = to.so.so_fLastRightVolume = 0.5f;
  to.so.so_sp.sp_slLeftFilter = 32767;
  to.so.so_sp.sp_slRightFilter = 1000;
  to.so.so_fLeftOffset = 10.0f;
  to.so.so_fRightOffset = 20.0f;
  Reset(200);
  MixSound(&to.so);
  EXPECT_EQ(slLeftVolume, slRightVolume);
  EXPECT_EQ(slLeftFilter, (32767 + 1000) / 2);
  EXPECT_EQ(slRightFilter, slLeftFilter);
  EXPECT_EQ(fixLeftOfs, fixRightOfs);
  EXPECT_EQ(to.so.so_fLeftOffset, 215.0f);
  for (SLONG i = 0; i < 200; i++) {
    ASSERT_EQ(m_aslBuffer[2 * i], m_aslBuffer[2 * i + 1]) << i;
  }
}

TEST_F(SoundMixerTest, DelayedObjectWaitsItsDelay)
{
  TestData td(1, 44100, Ramp(100, 100, 100));
  TestObject to(td, SPF_LOOP);
  to.so.so_sp.sp_fDelay = 0.01f;   // 441 frames
  Reset(300);
  MixSound(&to.so);
  EXPECT_EQ(AudibleFrames(), 0);
  EXPECT_FLOAT_EQ(to.so.so_fElapsedTime, 300.0f / 44100);
  Reset(300);
  MixSound(&to.so);
  EXPECT_EQ(AudibleFrames(), 300);
  EXPECT_EQ(to.so.so_fElapsedTime, 10000.0f);
}

// Data without a single frame: a non-looping object ends, a looping one is left waiting.
TEST_F(SoundMixerTest, EmptyDataEndsOrWaits)
{
  TestData td(2, 44100, {});
  for (ULONG ulFlags : {0UL, SPF_LOOP}) {
    TestObject to(td, ulFlags);
    Reset(50);
    MixSound(&to.so);
    EXPECT_EQ(AudibleFrames(), 0);
    EXPECT_EQ((to.so.so_slFlags & SPF_PLAYING) != 0, ulFlags == SPF_LOOP);
  }
}

// A positive phase shift puts the right channel ahead: each pass it gains at most half a step
// a frame, and the accumulated difference comes to the shift in source frames.
TEST_F(SoundMixerTest, PhaseShiftMovesTheRightChannelAhead)
{
  TestData td(1, 44100, Ramp(5000, 0, 1));
  TestObject to(td, SPF_LOOP);
  to.so.so_sp.sp_fPhaseShift = 0.001f;   // 44.1 source frames
  Reset(100);
  MixSound(&to.so);
  EXPECT_FLOAT_EQ(to.so.so_fOffsetDelta, 44.1f);
  EXPECT_NEAR(to.so.so_fRightOffset - to.so.so_fLeftOffset, 44.1f, 0.01f);
  Reset(100);
  MixSound(&to.so);
  EXPECT_NEAR(to.so.so_fOffsetDelta, 44.1f, 0.001f);
  EXPECT_NEAR(to.so.so_fRightOffset - to.so.so_fLeftOffset, 44.1f, 0.01f);
}

// ---- the inner loops against the reference -------------------------------------------------

int32_t Sat16(int32_t x)
{
  return x < -32768 ? -32768 : (x > 32767 ? 32767 : x);
}

struct LoopState {
  int32_t iSize, iChannels;
  const int16_t *psw;
  float fLeftOfs, fRightOfs, fLeftStep, fRightStep;
  int32_t slVolL, slVolR, slGainL, slGainR, slFilterL, slFilterR, slPrevL, slPrevR;
  bool bSurround, bNotLoop;
};

struct LoopResult {
  std::vector<int32_t> aslSums;
  int64_t llLeft, llRight;
  int32_t slPrevL, slPrevR;
  bool bEnd;
};

// One output channel of a frame, as the lanes compute it.
int32_t ReferenceLane(int32_t a, int32_t b, uint32_t uFrac, int32_t &slPrev, int32_t slFilter, uint32_t uVolume)
{
  const int32_t w = (int32_t)(uFrac >> 1);
  const int32_t x = Sat16((a * (32767 - w) + b * w) >> 15);
  const int32_t y = Sat16(slPrev + 2 * ((Sat16(x - slPrev) * (int16_t)slFilter) >> 16));
  slPrev = y;
  return (int16_t)(uint16_t)(2 * ((y * (int16_t)(uVolume >> 16)) >> 16));
}

// Integer frame indexes and 16-bit fractions with their carries, the positions set up from
// the floats: left step nearest × 65536, right step nearest × 2^32 with the low 16 bits cleared.
LoopResult ReferenceLoop(const LoopState &s, std::vector<int32_t> aslSums)
{
  int64_t iL = llrintf(s.fLeftOfs * 65536.0f) >> 16, fL = llrintf(s.fLeftOfs * 65536.0f) & 0xFFFF;
  int64_t iR = llrintf(s.fRightOfs * 65536.0f) >> 16, fR = llrintf(s.fRightOfs * 65536.0f) & 0xFFFF;
  const int64_t llStepL = llrintf(s.fLeftStep * 65536.0f);
  const int64_t llStepR = (llrintf(s.fRightStep * 4294967296.0f) & ~(int64_t)0xFFFF) >> 16;
  int32_t prevL = s.slPrevL, prevR = s.slPrevR;
  uint32_t vL = (uint32_t)s.slVolL, vR = (uint32_t)s.slVolR;
  bool bEnd = false;
  const int32_t ch = s.iChannels;
  for (size_t n = 0; n < aslSums.size() / 2; n++) {
    if (iL >= s.iSize) { iL -= s.iSize; bEnd = s.bNotLoop; }
    if (iR >= s.iSize) { iR -= s.iSize; bEnd = s.bNotLoop; }
    if (bEnd) break;
    int32_t oL = ReferenceLane(s.psw[iL * ch], s.psw[(iL + 1) * ch], (uint32_t)fL, prevL, s.slFilterL, vL);
    const int32_t oR = ReferenceLane(s.psw[iR * ch + ch - 1], s.psw[(iR + 1) * ch + ch - 1], (uint32_t)fR, prevR,
                                     s.slFilterR, vR);
    if (s.bSurround) oL = -oL - 1;
    vL += (uint32_t)s.slGainL;
    vR += (uint32_t)s.slGainR;
    aslSums[2 * n] = (int32_t)((uint32_t)aslSums[2 * n] + (uint32_t)oL);
    aslSums[2 * n + 1] = (int32_t)((uint32_t)aslSums[2 * n + 1] + (uint32_t)oR);
    fR += llStepR & 0xFFFF; iR += (llStepR >> 16) + (fR >> 16); fR &= 0xFFFF;
    fL += llStepL & 0xFFFF; iL += (llStepL >> 16) + (fL >> 16); fL &= 0xFFFF;
  }
  return {aslSums, iL * 65536 + fL, iR * 65536 + fR, prevL, prevR, bEnd};
}

TEST_F(SoundMixerTest, LoopsEqualTheReferenceBitForBit)
{
  std::mt19937 rng(75);
  auto Uniform = [&](int32_t iMin, int32_t iMax) { return std::uniform_int_distribution<int32_t>(iMin, iMax)(rng); };
  for (INDEX iCase = 0; iCase < 400; iCase++) {
    LoopState s;
    s.iChannels = 1 + iCase % 2;
    s.iSize = Uniform(4, 300);
    std::vector<int16_t> asw((s.iSize + 1) * s.iChannels);
    for (int16_t &sw : asw) {
      sw = (int16_t)Uniform(-32768, 32767);
    }
    s.psw = asw.data();
    s.fLeftOfs = Uniform(0, s.iSize * 1000 - 1) / 1000.0f;
    s.fRightOfs = Uniform(0, s.iSize * 1000 - 1) / 1000.0f;
    s.fLeftStep = Uniform(1, 3000) / 997.0f;
    s.fRightStep = iCase % 3 == 0 ? s.fLeftStep : Uniform(1, 3000) / 991.0f;
    const SLONG ctFrames = Uniform(1, 700);
    // volumes whose ramps stay within 0..32767 in their integer part
    s.slVolL = Uniform(0, 0x7FFF0000);
    s.slVolR = Uniform(0, 0x7FFF0000);
    s.slGainL = Uniform(-s.slVolL / ctFrames, (0x7FFF0000 - s.slVolL) / ctFrames);
    s.slGainR = Uniform(-s.slVolR / ctFrames, (0x7FFF0000 - s.slVolR) / ctFrames);
    s.slFilterL = iCase % 4 == 0 ? 32767 : Uniform(0, 32766);
    s.slFilterR = iCase % 4 == 0 ? 32767 : Uniform(0, 32766);
    if (iCase % 17 == 3) {
      s.slFilterR = Uniform(32768, 65535);   // set out of range by a game: a negative 16-bit factor
    }
    s.slPrevL = Uniform(-32768, 32767);
    s.slPrevR = Uniform(-32768, 32767);
    s.bSurround = iCase % 5 == 1;
    s.bNotLoop = iCase % 3 == 1;

    Reset(ctFrames);
    for (SLONG &sl : m_aslBuffer) {
      sl = Uniform(INT32_MIN, INT32_MAX);   // sums near the 32-bit limits wrap
    }
    const LoopResult r = ReferenceLoop(s, std::vector<int32_t>(m_aslBuffer.begin(), m_aslBuffer.begin() + 2 * ctFrames));

    pswSrcBuffer = asw.data();
    slSoundBufferSize = s.iSize;
    fLeftOfs = s.fLeftOfs;
    fRightOfs = s.fRightOfs;
    fLeftStep = s.fLeftStep;
    fRightStep = s.fRightStep;
    slLeftVolume = s.slVolL;
    slRightVolume = s.slVolR;
    mmVolumeGain[0] = s.slGainL;
    mmVolumeGain[1] = s.slGainR;
    slLeftFilter = s.slFilterL;
    slRightFilter = s.slFilterR;
    slLastLeftSample = s.slPrevL;
    slLastRightSample = s.slPrevR;
    mmSurroundFactor = s.bSurround ? 0xFFFF : 0;
    bNotLoop = s.bNotLoop;
    bEndOfSound = FALSE;
    if (s.iChannels == 2) {
      MixStereo_asm(NULL);
    } else {
      MixMono_asm(NULL);
    }
    ASSERT_EQ(std::vector<int32_t>(m_aslBuffer.begin(), m_aslBuffer.begin() + 2 * ctFrames), r.aslSums) << iCase;
    ASSERT_EQ(fixLeftOfs, r.llLeft) << iCase;
    ASSERT_EQ(fixRightOfs, r.llRight) << iCase;
    ASSERT_EQ(slLastLeftSample, r.slPrevL) << iCase;
    ASSERT_EQ(slLastRightSample, r.slPrevR) << iCase;
    ASSERT_EQ(bEndOfSound != 0, r.bEnd) << iCase;
  }
}

// ---- the normaliser ----------------------------------------------------------------------------

std::vector<SWORD> Samples(const std::vector<SLONG> &asl, size_t ct)
{
  std::vector<SWORD> asw(ct);
  memcpy(asw.data(), asl.data(), ct * 2);
  return asw;
}

TEST_F(SoundMixerTest, NormaliserWithoutStrengthSaturates)
{
  Reset(2);
  m_aslBuffer = {40000, -40000, 100, -100};
  pvMixerBuffer = m_aslBuffer.data();
  FLOAT fLast = 0.7f;
  NormalizeMixerBuffer(0.005f, 8, fLast);
  EXPECT_EQ(Samples(m_aslBuffer, 4), (std::vector<SWORD>{32767, -32768, 100, -100}));
  EXPECT_EQ(fLast, 0.7f);

  // fewer than 8 bytes change nothing
  m_aslBuffer = {40000, -40000};
  pvMixerBuffer = m_aslBuffer.data();
  NormalizeMixerBuffer(1.0f, 4, fLast);
  EXPECT_EQ(m_aslBuffer, (std::vector<SLONG>{40000, -40000}));
}

// Strength 1, peak 65534: the target gain is 0.5, reached after a quarter of the pass and kept.
TEST_F(SoundMixerTest, NormaliserSlidesTheGainWithinAQuarterOfThePass)
{
  const SLONG ctFrames = 8192;
  Reset(ctFrames);
  for (SLONG i = 0; i < 2 * ctFrames; i++) {
    m_aslBuffer[i] = i % 2 == 0 ? 20000 : -20000;
  }
  m_aslBuffer[0] = 65534;
  m_aslBuffer[1] = -65534;
  FLOAT fLast = 1.0f;
  NormalizeMixerBuffer(1.0f, ctFrames * 4, fLast);
  const std::vector<SWORD> asw = Samples(m_aslBuffer, 2 * ctFrames);
  EXPECT_EQ(asw[0], 32767);
  EXPECT_EQ(asw[1], -32767);   // not -32768
  EXPECT_NEAR(asw[2000], 20000 * (1.0 - 2000.0 / 8192.0), 2.0);
  for (SLONG i = 2; i < 2 * ctFrames; i++) {
    ASSERT_LE(abs(asw[i]), abs(asw[i - 1]) + 1) << i;
    if (i > 2 * ctFrames / 4) {
      ASSERT_EQ(asw[i], i % 2 == 0 ? 10000 : -10000) << i;
    }
  }
  EXPECT_EQ(fLast, 0.5f);
}

TEST_F(SoundMixerTest, NormaliserPassesQuietSoundAndSilence)
{
  struct { SLONG slSum; FLOAT fLastBefore; FLOAT fLastAfter; SWORD swOut; } aCases[] = {
    {1000, 1.0f, 1.0f, 1000},    // gain above 0.99 at gain 1: plain
    {0, 0.3f, 1.0f, 0},          // silence: zeros, and the gain back at 1
  };
  for (auto &c : aCases) {
    Reset(16);
    for (SLONG i = 0; i < 32; i++) {
      m_aslBuffer[i] = i % 2 ? -c.slSum : c.slSum;
    }
    FLOAT fLast = c.fLastBefore;
    NormalizeMixerBuffer(1.0f, 64, fLast);
    const std::vector<SWORD> asw = Samples(m_aslBuffer, 32);
    EXPECT_EQ(asw[0], c.swOut);
    EXPECT_EQ(asw[31], -c.swOut);
    EXPECT_EQ(fLast, c.fLastAfter);
  }
}

// ---- the pause, through MixSounds on a ring of the test's --------------------------------------

// The game's pause lets only SPF_NONGAME objects play; a local pause counts only where the
// game is served.
TEST_F(SoundMixerTest, PausedGameMixesOnlyNonGameObjects)
{
  _pNetwork = new CNetworkLibrary;
  struct { BOOL bPaused, bLocalPause, bServing; bool bGameMixed; } aCases[] = {
    {FALSE, FALSE, FALSE, true}, {TRUE, FALSE, FALSE, false},
    {FALSE, TRUE, FALSE, true}, {FALSE, TRUE, TRUE, false},
  };
  TestData td(1, 44100, Ramp(1000, 1, 1));
  for (auto &c : aCases) {
    _pNetwork->nl_psesState->sst_bPause = c.bPaused;
    _pNetwork->nl_bPausedLocally = c.bLocalPause;
    _pNetwork->nl_bServing = c.bServing;
    _pSound->sl_EsfFormat = CSoundLibrary::SF_44100_16;
    sdl_backbuffer_allocation = 400;
    sdl_backbuffer = (UBYTE *)AllocMemory(sdl_backbuffer_allocation);
    _pSound->sl_pslMixerBuffer = (SLONG *)AllocMemory(2 * sdl_backbuffer_allocation);
    _pSound->AddSoundAware(td.sd);
    TestObject toGame(td, SPF_LOOP);
    TestObject toNonGame(td, SPF_LOOP | SPF_NONGAME);
    _pSound->MixSounds();
    EXPECT_EQ(sdl_backbuffer_remain, 400);
    EXPECT_EQ(toNonGame.so.so_fLeftOffset, 100.0f);
    EXPECT_EQ(toGame.so.so_fLeftOffset, c.bGameMixed ? 100.0f : 0.0f) << c.bPaused << c.bLocalPause << c.bServing;
    _pSound->RemoveSoundAware(td.sd);
    _pSound->ClearLibrary();
  }
  delete _pNetwork;
  _pNetwork = NULL;
}

}  // namespace
