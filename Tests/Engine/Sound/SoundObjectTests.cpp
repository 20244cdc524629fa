// Sound objects: their defaults, the 3D effects of the listeners, the prediction check with its
// keys, replaying, copying, moving and the saved state. Owners are entities of the test library.

#include "SoundDataTestSupport.h"
#include "../Physics/MoverTestSupport.h"

#include <Engine/Base/CRC.h>
#include <Engine/Network/SessionState.h>
#include <Engine/Sound/SoundObject.h>

#include <zlib.h>

#include <cmath>
#include <deque>
#include <functional>

namespace {

using enttest::Create;
using enttest::Property;
using streamtest::Fnm;

class SoundObject : public movertest::MoverTest {
protected:
  std::deque<CSoundListener> m_asli;
  CSoundData *m_psd = NULL;

  void SetUp() override
  {
    MoverTest::SetUp();
    soundtest::StartSoundParts();
    streamtest::CaptureConsole();
    soundtest::SetLibraryRate(44100);
    wavetest::WaveShape ws;
    ws.ctFrames = 100;
    soundtest::PutFile("Sounds/Hundred.wav", wavetest::WaveBytes(ws));
    m_psd = _pSoundStock->Obtain_t(Fnm("Sounds/Hundred.wav"));
  }
  void TearDown() override
  {
    ForgetListeners();
    snd_fDopplerSoundSpeed = 330.0f;
    snd_fDelaySoundSpeed = 1e10f;
    m_wo.DeletePredictors();
    m_wo.UnmarkForPrediction();
    _pSoundStock->Release(m_psd);
    MoverTest::TearDown();
    _pSoundStock->FreeUnused();
    soundtest::SetLibraryRate(0);
  }
  void ForgetListeners(void)
  {
    for (CSoundListener &sli : m_asli) {
      if (sli.sli_lnInActiveListeners.IsLinked()) {
        sli.sli_lnInActiveListeners.Remove();
      }
    }
    m_asli.clear();
  }
  // A listener facing the default way (x right, y up, z backward) for the next update.
  CSoundListener &Listen(const FLOAT3D &vPosition, const FLOAT3D &vSpeed = FLOAT3D(0, 0, 0), FLOAT fFilter = 0.0f)
  {
    CSoundListener &sli = m_asli.emplace_back();
    sli.sli_vPosition = vPosition;
    sli.sli_mRotation.Identity();
    sli.sli_vSpeed = vSpeed;
    sli.sli_fVolume = 1.0f;
    sli.sli_fFilter = fFilter;
    sli.sli_penEntity = NULL;
    _pSound->Listen(sli);
    return sli;
  }
};

TEST_F(SoundObject, StartsSilentInNoSpace)
{
  CSoundObject so;
  for (const CSoundParameters *psp : {&so.so_sp, &so.so_spNew}) {
    EXPECT_EQ(psp->sp_fLeftVolume, 1.0f);
    EXPECT_EQ(psp->sp_fRightVolume, 1.0f);
    EXPECT_EQ(psp->sp_slLeftFilter, 32767);
    EXPECT_EQ(psp->sp_slRightFilter, 32767);
    EXPECT_EQ(psp->sp_fPitchShift, 1.0f);
    EXPECT_EQ(psp->sp_fPhaseShift, 0.0f);
    EXPECT_EQ(psp->sp_fDelay, 0.0f);
  }
  EXPECT_EQ(so.so_fLastLeftVolume, 1.0f);
  EXPECT_EQ(so.so_fLastRightVolume, 1.0f);
  EXPECT_EQ(so.so_fPitch, 1.0f);
  EXPECT_EQ(so.so_fFalloff, 0.0f);
  EXPECT_EQ(so.so_fHotSpot, 0.0f);
  EXPECT_EQ(so.so_fMaxVolume, 0.0f);
  EXPECT_EQ(so.so_slFlags, 0u);
  EXPECT_EQ(so.so_psdData, nullptr);
  EXPECT_EQ(so.so_penEntity, nullptr);
}

TEST_F(SoundObject, ListenersGiveVolumesFiltersPitchAndDelay)
{
  CMovableEntity *penMover = Mover(1, FLOAT3D(0, 0, 0), FALSE);
  struct Row {
    const char *strName;
    std::function<void()> fnSetUp;   // listeners, settings
    ULONG ulFlags;
    FLOAT3D vSourceSpeed;            // of the owner, a mover at the origin
    FLOAT fLeft, fRight;             // expected new volumes
    SLONG slLeftFilter, slRightFilter;
    FLOAT fPitch;
  };
  const FLOAT3D v0(0, 0, 0);
  const Row aRows[] = {
    // P = 0.1: the far ear gets 0.9 of the volume, both a quarter; FLR = 3: its filter 32767 / 4
    {"a source straight to the right", [&] { Listen(FLOAT3D(-5, 0, 0)); }, SPF_3D, v0, 0.225f, 0.25f, 8192, 32767, 1.0f},
    {"a listener at the source", [&] { Listen(v0, FLOAT3D(33, 0, 0)); }, SPF_3D, v0, 0.25f, 0.25f, 32767, 32767, 1.0f},
    {"a listener moving towards the source", [&] { Listen(FLOAT3D(-5, 0, 0), FLOAT3D(33, 0, 0)); }, SPF_3D, v0, 0.225f,
     0.25f, 8192, 32767, 1.1f},
    {"a source moving away", [&] { Listen(FLOAT3D(-5, 0, 0)); }, SPF_3D, FLOAT3D(33, 0, 0), 0.225f, 0.25f, 8192, 32767,
     330.0f / 363.0f},
    // no direction: no filter, no Doppler, and no panning inside the hot spot
    {"volumetric", [&] { Listen(FLOAT3D(-5, 0, 0), FLOAT3D(33, 0, 0)); }, SPF_3D | SPF_VOLUMETRIC, v0, 0.25f, 0.25f,
     32767, 32767, 1.0f},
    // each channel from the listener that hears it best; the pitch is the mean
    {"two listeners",
     [&] {
       Listen(FLOAT3D(-5, 0, 0), FLOAT3D(33, 0, 0));
       Listen(FLOAT3D(5, 0, 0), v0, 1.0f);
     },
     SPF_3D, v0, 0.25f, 0.25f, 16384, 32767, 1.05f},
    {"the listener's filter ignored", [&] { Listen(FLOAT3D(-5, 0, 0), v0, 1.0f); }, SPF_3D | SPF_NOFILTER, v0, 0.225f,
     0.25f, 8192, 32767, 1.0f},
    {"halfway to the falloff, in front", [&] { Listen(FLOAT3D(0, 0, 25)); }, SPF_3D, v0, 0.125f, 0.125f, 32767, 32767, 1.0f},
    // a speed of sound of 0 (or below, or not a number) is taken as 1, and the Doppler
    // denominator keeps a tenth of it: ten times the pitch, with no ceiling
    {"a source faster than sound",
     [&] {
       snd_fDopplerSoundSpeed = 0.0f;
       Listen(FLOAT3D(-5, 0, 0));
     },
     SPF_3D, FLOAT3D(-1000, 0, 0), 0.225f, 0.25f, 8192, 32767, 10.0f},
    {"a speed of sound that is not a number",
     [&] {
       snd_fDopplerSoundSpeed = NAN;
       Listen(FLOAT3D(-5, 0, 0));
     },
     SPF_3D, FLOAT3D(-1000, 0, 0), 0.225f, 0.25f, 8192, 32767, 10.0f},
  };
  for (const Row &r : aRows) {
    SCOPED_TRACE(r.strName);
    CSoundObject so;
    so.SetOwner(penMover);
    penMover->en_vCurrentTranslation = r.vSourceSpeed;
    so.Set3DParameters(40.0f, 10.0f, 1.0f, 1.0f);
    so.so_slFlags = r.ulFlags;
    r.fnSetUp();
    so.Update3DEffects();
    EXPECT_NEAR(so.so_spNew.sp_fLeftVolume, r.fLeft, 1e-6f);
    EXPECT_NEAR(so.so_spNew.sp_fRightVolume, r.fRight, 1e-6f);
    EXPECT_EQ(so.so_spNew.sp_slLeftFilter, r.slLeftFilter);
    EXPECT_EQ(so.so_spNew.sp_slRightFilter, r.slRightFilter);
    EXPECT_NEAR(so.so_spNew.sp_fPitchShift, r.fPitch, 1e-5f);
    // sound travels at 1e10: the arrival delay and the ears' phase shift are nil
    EXPECT_NEAR(so.so_spNew.sp_fDelay, 0.0f, 1e-8f);
    EXPECT_NEAR(so.so_spNew.sp_fPhaseShift, 0.0f, 1e-8f);
    ForgetListeners();
    snd_fDopplerSoundSpeed = 330.0f;
  }
}

TEST_F(SoundObject, UnheardSoundsFallSilentAndKeepTheRest)
{
  CSoundObject so;
  so.Set3DParameters(40.0f, 10.0f, 1.0f, 1.0f);
  so.so_slFlags = SPF_3D;
  so.so_spNew.sp_slLeftFilter = 1000;
  so.so_spNew.sp_slRightFilter = 2000;
  so.so_spNew.sp_fPitchShift = 0.5f;
  so.so_spNew.sp_fPhaseShift = 0.25f;
  so.so_spNew.sp_fDelay = 0.125f;
  // beyond the falloff, and a listener that is not the owner's for a local sound
  Listen(FLOAT3D(-50, 0, 0));
  so.Update3DEffects();
  so.so_slFlags = SPF_3D | SPF_LOCAL;
  so.SetOwner(Mover(1, FLOAT3D(0, 0, 0), FALSE));
  Listen(FLOAT3D(-5, 0, 0));
  so.Update3DEffects();
  EXPECT_EQ(so.so_spNew.sp_fLeftVolume, 0.0f);
  EXPECT_EQ(so.so_spNew.sp_fRightVolume, 0.0f);
  EXPECT_EQ(so.so_spNew.sp_slLeftFilter, 1000);
  EXPECT_EQ(so.so_spNew.sp_slRightFilter, 2000);
  EXPECT_EQ(so.so_spNew.sp_fPitchShift, 0.5f);
  EXPECT_EQ(so.so_spNew.sp_fPhaseShift, 0.25f);
  EXPECT_EQ(so.so_spNew.sp_fDelay, 0.125f);
  // and without SPF_3D nothing is computed at all
  so.so_slFlags = 0;
  so.so_penEntity = NULL;
  so.so_spNew.sp_fLeftVolume = 0.75f;
  so.Update3DEffects();
  EXPECT_EQ(so.so_spNew.sp_fLeftVolume, 0.75f);
}

TEST_F(SoundObject, SlowSoundArrivesLateAtTheFarEar)
{
  // ears 0.2 m apart, the source 5 m to the right; a speed of 0 or not a number is taken as
  // 1 m/s, any other as it is (a negative one gives negative delays: no wait, the phase turned)
  const struct {
    FLOAT fSpeed, fDelay, fPhaseShift;
  } aCases[] = {{0.0f, 4.9f, 0.2f}, {NAN, 4.9f, 0.2f}, {-3.0f, 0.0f, -0.2f / 3.0f}, {0.5f, 9.8f, 0.4f}};
  for (const auto &c : aCases) {
    snd_fDelaySoundSpeed = c.fSpeed;
    CSoundObject so;
    so.Set3DParameters(40.0f, 10.0f, 1.0f, 1.0f);
    so.so_slFlags = SPF_3D;
    Listen(FLOAT3D(-5, 0, 0));
    so.Update3DEffects();
    EXPECT_NEAR(so.so_spNew.sp_fDelay, c.fDelay, 1e-5f) << c.fSpeed;
    EXPECT_NEAR(so.so_spNew.sp_fPhaseShift, c.fPhaseShift, 1e-5f) << c.fSpeed;
    ForgetListeners();
  }
}

// A movable flag stored with an entity that is no mover is dropped when it is read: teleporting
// it, and a 3D sound it owns, never take it for a mover and read past it.
TEST_F(SoundObject, AStoredMovableFlagOnAnotherKindIsDropped)
{
  CEntity *penLamp = Create(m_wo, "Lamp");
  penLamp->Initialize(EVoid());
  penLamp->en_ulPhysicsFlags |= EPF_ISMOVABLE;
  CTMemoryStream strm;
  penLamp->Write_t(&strm);
  strm.SetPos_t(0);
  CEntity *penRead = Create(m_wo, "Lamp");
  penRead->Read_t(&strm);
  EXPECT_EQ(penRead->en_ulPhysicsFlags & EPF_ISMOVABLE, 0u);

  penRead->Teleport(CPlacement3D(FLOAT3D(3, 0, 0), ANGLE3D(90, 0, 0)), TRUE);
  EXPECT_EQ(penRead->GetPlacement().pl_vPosition, FLOAT3D(3, 0, 0));
  CSoundObject so;
  so.SetOwner(penRead);
  so.Set3DParameters(40.0f, 10.0f, 1.0f, 1.0f);
  so.so_slFlags = SPF_3D;
  Listen(FLOAT3D(-2, 0, 0));
  so.Update3DEffects();
  EXPECT_EQ(so.so_spNew.sp_fPitchShift, 1.0f);
}

// zlib's CRC-32 of the object's offset in its owner, then the event, most significant byte first.
ULONG PredictionKey(CEntity *pen, CSoundObject &so, ULONG ulEvent)
{
  const ULONG ulOffset = (ULONG)((UBYTE *)&so - (UBYTE *)pen);
  const UBYTE aub[8] = {UBYTE(ulOffset >> 24), UBYTE(ulOffset >> 16), UBYTE(ulOffset >> 8), UBYTE(ulOffset),
                        UBYTE(ulEvent >> 24),  UBYTE(ulEvent >> 16),  UBYTE(ulEvent >> 8),  UBYTE(ulEvent)};
  return (ULONG)crc32(0, aub, 8);
}

TEST_F(SoundObject, PlaysOncePerTickForAnEntityAndItsPredictor)
{
  CEntity *pen = Create(m_wo, "Predictable");
  pen->Initialize(EVoid());
  CDynamicContainer<CEntity> cen;
  cen.Add(pen);
  m_wo.CopyEntitiesToPredictors(cen);
  CEntity *penPredictor = pen->GetPredictor();
  ASSERT_NE(penPredictor, pen);
  CSoundObject &so = Property<CSoundObject>(pen, "Sound");
  CSoundObject &soPredictor = Property<CSoundObject>(penPredictor, "Sound");
  ASSERT_EQ(soPredictor.so_penEntity, penPredictor);
  CStaticStackArray<CPredictedEvent> &ape = _pNetwork->nl_psesState->sst_apeEvents;

  // the keys of play, stop and set offset
  const struct { ULONG ulEvent; std::function<void()> fn; } aEvents[] = {
    {257, [&] { so.Play(m_psd, SPF_LOOP); }},
    {258, [&] { so.Stop(); }},
    {259, [&] { so.SetOffset(1.0f); }},
  };
  for (const auto &e : aEvents) {
    const INDEX ctBefore = ape.Count();
    e.fn();
    ASSERT_EQ(ape.Count(), ctBefore + 1) << e.ulEvent;
    EXPECT_EQ(ape[ape.Count() - 1].pe_ulTypeID, PredictionKey(pen, so, e.ulEvent)) << e.ulEvent;
  }

  // the entity first: its predictor's same call is skipped
  _pTimer->SetCurrentTick(11.0f);
  so.Play(m_psd, SPF_LOOP);
  so.so_fLeftOffset = 5.0f;
  soPredictor.Play(m_psd, SPF_LOOP);
  EXPECT_EQ(so.so_fLeftOffset, 5.0f);
  EXPECT_FALSE(soPredictor.IsPlaying());
  // the predictor first: it plays the entity's object, and the entity's own call is skipped
  _pTimer->SetCurrentTick(12.0f);
  soPredictor.Play(m_psd, SPF_LOOP);
  EXPECT_EQ(so.so_fLeftOffset, 0.0f);
  EXPECT_FALSE(soPredictor.IsPlaying());
  so.so_fLeftOffset = 5.0f;
  so.Play(m_psd, SPF_LOOP);
  EXPECT_EQ(so.so_fLeftOffset, 5.0f);

  // while predicting, the head's 3D parameters go to the entity's object
  _bPredictionActive = TRUE;
  soPredictor.Set3DParameters(40.0f, 10.0f, 0.5f, 2.0f);
  EXPECT_EQ(so.so_fFalloff, 40.0f);
  EXPECT_EQ(so.so_fPitch, 2.0f);
  EXPECT_EQ(soPredictor.so_fFalloff, 0.0f);
  _bPredictionActive = FALSE;

  // an entity made by a predictor plays nothing
  so.Stop();
  penPredictor->en_ulFlags |= ENF_TEMPORARYPREDICTOR;
  soPredictor.Play(m_psd, SPF_LOOP);
  EXPECT_FALSE(so.IsPlaying());
  EXPECT_FALSE(soPredictor.IsPlaying());
  penPredictor->en_ulFlags &= ~ENF_TEMPORARYPREDICTOR;
}

TEST_F(SoundObject, ReplaysSmoothlyCopiesAndStops)
{
  CSoundObject so;
  so.so_spNew.sp_fLeftVolume = 0.5f;
  so.so_spNew.sp_fRightVolume = 0.25f;
  so.Play(m_psd, SPF_LOOP);
  EXPECT_EQ(so.so_slFlags, SPF_LOOP | SPF_PLAYING);
  EXPECT_TRUE(so.so_Node.IsLinked());
  EXPECT_EQ(m_psd->GetUsedCount(), 2);
  // as the library's update prepares it, and as the mixer leaves it
  so.so_slFlags |= SPF_PREPARED;
  so.so_swLastLeftSample = 100;
  so.so_fLeftOffset = 50.0f;
  snd_fSoundVolume = 0.5f;

  // a smooth replay goes on being mixed, its filter state kept and its volumes ramped from the mix's
  so.Play(m_psd, SPF_LOOP | SPF_SMOOTHCHANGE);
  EXPECT_EQ(so.so_slFlags, SPF_LOOP | SPF_SMOOTHCHANGE | SPF_PLAYING | SPF_PREPARED);
  EXPECT_EQ(so.so_swLastLeftSample, 100);
  EXPECT_EQ(so.so_fLastLeftVolume, 0.25f);
  EXPECT_EQ(so.so_fLeftOffset, 0.0f);
  // another replay waits for the next update
  so.Play(m_psd, SPF_LOOP);
  EXPECT_EQ(so.so_slFlags, SPF_LOOP | SPF_PLAYING);
  EXPECT_EQ(so.so_swLastLeftSample, 0);
  EXPECT_EQ(so.so_fLastLeftVolume, 0.5f);
  snd_fSoundVolume = 1.0f;
  EXPECT_EQ(m_psd->GetUsedCount(), 2);

  CSoundObject soCopy;
  soCopy.Copy(so);
  EXPECT_EQ(soCopy.so_psdData, m_psd);
  EXPECT_EQ(soCopy.so_slFlags, so.so_slFlags);
  EXPECT_EQ(soCopy.so_spNew.sp_fLeftVolume, 0.5f);
  EXPECT_EQ(m_psd->GetUsedCount(), 3);
  EXPECT_EQ(m_psd->sd_ClhLinkList.Count(), 2);

  so.Stop();
  EXPECT_EQ(so.so_psdData, nullptr);
  EXPECT_FALSE(so.so_Node.IsLinked());
  EXPECT_EQ(m_psd->GetUsedCount(), 2);
  // an ended sound that the update unlinked still holds its data until it goes
  {
    CSoundObject soEnded;
    soEnded.Play(m_psd, 0);
    soEnded.so_slFlags &= ~SPF_PLAYING;
    m_psd->RemoveObjectLink(soEnded);
    EXPECT_EQ(m_psd->GetUsedCount(), 3);
  }
  EXPECT_EQ(m_psd->GetUsedCount(), 2);
}

TEST_F(SoundObject, SetOffsetMovesBothChannels)
{
  struct Row {
    ULONG ulFlags;
    FLOAT fOffset, fExpected;
  };
  const Row aRows[] = {
    {SPF_LOOP, 30.0f, 30.0f}, {SPF_LOOP, 250.0f, 50.0f}, {0, 250.0f, 99.0f}, {0, 30.5f, 30.5f},
  };
  for (const Row &r : aRows) {
    CSoundObject so;
    so.Play(m_psd, r.ulFlags);
    so.so_fOffsetDelta = 3.0f;
    so.SetOffset(r.fOffset);
    EXPECT_EQ(so.so_fLeftOffset, r.fExpected) << r.fOffset;
    EXPECT_EQ(so.so_fRightOffset, r.fExpected) << r.fOffset;
    EXPECT_EQ(so.so_fOffsetDelta, 0.0f);
  }
  CSoundObject so;
  so.Play(m_psd, SPF_LOOP);
  so.so_fLeftOffset = 7.0f;
  con_strCapture = "";
  so.SetOffset(-2.0f);
  EXPECT_EQ(so.so_fLeftOffset, 7.0f);
  EXPECT_STREQ(con_strCapture.str_String, "BUG: Trying to set negative offset (-2) in sound 'Sounds/Hundred.wav' !\n");
}

TEST_F(SoundObject, SavedPlayingObjectResumesWhereItWas)
{
  CSoundObject so;
  so.Play(m_psd, SPF_LOOP | SPF_3D);
  so.so_slFlags |= SPF_PREPARED;
  so.so_fLeftOffset = 12.5f;
  so.so_fRightOffset = 13.5f;
  so.so_fOffsetDelta = 1.0f;
  so.so_fElapsedTime = 10000.0f;
  so.so_swLastRightSample = -7;
  so.so_spNew.sp_fPitchShift = 1.5f;
  so.Set3DParameters(40.0f, 10.0f, 0.5f, 2.0f);

  CTMemoryStream strm;
  so.Write_t(&strm);
  CTMemoryStream strmName;
  strmName << m_psd->GetName();
  EXPECT_EQ(streamtest::MemoryStreamData(strm).size() - streamtest::MemoryStreamData(strmName).size(),
            (size_t)SO_SAVEDSTATEBYTES);

  strm.SetPos_t(0);
  CSoundObject soRead;
  soRead.SetOwner(Mover(1));
  soRead.Read_t(&strm);
  EXPECT_EQ(soRead.so_psdData, m_psd);
  EXPECT_TRUE(soRead.so_Node.IsLinked());
  EXPECT_EQ(soRead.so_penEntity, nullptr);
  EXPECT_EQ(soRead.so_slFlags, SPF_LOOP | SPF_3D | SPF_PLAYING | SPF_RESTORING);
  EXPECT_EQ(soRead.so_fLeftOffset, 12.5f);
  EXPECT_EQ(soRead.so_fRightOffset, 13.5f);
  EXPECT_EQ(soRead.so_fOffsetDelta, 1.0f);
  EXPECT_EQ(soRead.so_fElapsedTime, 10000.0f);
  EXPECT_EQ(soRead.so_swLastRightSample, -7);
  EXPECT_EQ(soRead.so_sp.sp_fPitchShift, 1.5f);
  EXPECT_EQ(soRead.so_fMaxVolume, 0.5f);
  EXPECT_EQ(soRead.so_fPitch, 2.0f);
  EXPECT_EQ(strm.GetPos_t(), strm.GetStreamSize());
}

// A saved object can say it plays though it names no data: it is read so, and a copy of it
// plays nothing, where playing its data would reference a null one.
TEST_F(SoundObject, ACopyOfAPlayingObjectWithoutDataPlaysNothing)
{
  CSoundObject so;
  so.so_slFlags = SPF_PLAYING | SPF_LOOP;
  CTMemoryStream strm;
  so.Write_t(&strm);
  strm.SetPos_t(0);
  CSoundObject soRead;
  soRead.Read_t(&strm);
  EXPECT_EQ(soRead.so_psdData, nullptr);
  EXPECT_TRUE(soRead.IsPlaying());

  CSoundObject soCopy;
  soCopy.Copy(soRead);
  EXPECT_EQ(soCopy.so_psdData, nullptr);
  EXPECT_FALSE(soCopy.so_Node.IsLinked());
  EXPECT_EQ(soCopy.so_psdcDecoder, nullptr);
}

// The engine deletes the stocks before the network library clears a world still loaded; the
// world's sound objects then go without a stock to release their data to.
TEST_F(SoundObject, AnObjectOutlivingTheSoundStockReleasesNothing)
{
  CStock_CSoundData *pStock = _pSoundStock;
  {
    CSoundObject so;
    so.Play(m_psd, SPF_LOOP);
    EXPECT_EQ(m_psd->GetUsedCount(), 2);
    _pSoundStock = NULL;
  }
  _pSoundStock = pStock;
  EXPECT_EQ(m_psd->GetUsedCount(), 2);
  m_psd->MarkUnused();
}

}  // namespace
