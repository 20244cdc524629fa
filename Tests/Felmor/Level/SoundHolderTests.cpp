// The sound holder (a placed 3D sound: its ranges, volume and flags made sound at start, when it
// starts playing, what stops and ends it) and the voice holder (a voice message to the player who
// caused a trigger, a set number of times).

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Level/ModelDestruction.h>
#include <Felmor/Level/SoundHolder.h>
#include <Felmor/Level/VoiceHolder.h>
#include <Felmor/Player/Player.h>

#include <cmath>

using namespace felmortest;

namespace {

ULONG SH(INDEX n) { return (204UL << 8) + n; }
ULONG VH(INDEX n) { return (231UL << 8) + n; }

class CVoicePlayerProbe : public TProbe<CPlayer> {};
CDLLEntityClass _decVoicePlayer = {NULL, 0, NULL, 0, NULL, 0, "VoicePlayerProbe", "", 32051, &CPlayer_DLLClass,
                                   [](void) -> CEntity * { return new CVoicePlayerProbe; }, NULL, NULL, NULL, NULL, NULL, NULL, NULL};

class SoundHolderTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CSoundHolder *Holder(FLOAT fFallOff, FLOAT fHotSpot, FLOAT fVolume, BOOL bLoop = TRUE, BOOL bSurround = FALSE,
                       BOOL bVolumetric = TRUE)
  {
    CSoundHolder *pen = (CSoundHolder *)Create("SoundHolder");
    Property<FLOAT>(pen, SH(2)) = fFallOff;
    Property<FLOAT>(pen, SH(3)) = fHotSpot;
    Property<FLOAT>(pen, SH(4)) = fVolume;
    Property<BOOL>(pen, SH(6)) = bLoop;
    Property<BOOL>(pen, SH(7)) = bSurround;
    Property<BOOL>(pen, SH(8)) = bVolumetric;
    pen->Initialize(EVoid());
    return pen;
  }
  CSoundObject &Sound(CEntity *pen) { return Property<CSoundObject>(pen, SH(13)); }
};

// Ranges and volume are made sound at start and played as they are then; the play flags and
// the editor model's size follow the settings.
TEST_F(SoundHolderTest, SettingsAtStart)
{
  const struct {
    FLOAT fFallOff, fHotSpot, fVolume;
    BOOL bLoop, bSurround, bVolumetric;
    FLOAT fFallOffAfter, fHotSpotAfter, fVolumeAfter;
    INDEX iFlags;
    FLOAT fStretch;
  } aCases[] = {
      {10.0f, 20.0f, 1.0f, TRUE, FALSE, TRUE, 20.0f, 20.0f, 1.0f, 0x07, 4.3219f},
      {100.0f, -5.0f, 7.5f, TRUE, FALSE, TRUE, 100.0f, 0.0f, 4.0f, 0x07, 6.6439f},
      {1.0f, 0.5f, -1.0f, TRUE, TRUE, FALSE, 1.0f, 0.5f, 0.0f, 0x0B, 1.0f},
      {50.0f, 5.0f, 2.0f, FALSE, FALSE, FALSE, 50.0f, 5.0f, 2.0f, 0x02, 5.6439f},
  };
  for (const auto &c : aCases) {
    CSoundHolder *pen = Holder(c.fFallOff, c.fHotSpot, c.fVolume, c.bLoop, c.bSurround, c.bVolumetric);
    EXPECT_EQ(pen->m_rFallOffRange, c.fFallOffAfter) << c.fFallOff;
    EXPECT_EQ(pen->m_rHotSpotRange, c.fHotSpotAfter) << c.fFallOff;
    EXPECT_EQ(pen->m_fVolume, c.fVolumeAfter) << c.fFallOff;
    EXPECT_EQ(Property<INDEX>(pen, SH(12)), c.iFlags) << c.fFallOff;
    EXPECT_NEAR(pen->en_pmoModelObject->mo_Stretch(1), c.fStretch, 1e-3f) << c.fFallOff;
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch(2), pen->en_pmoModelObject->mo_Stretch(1));
    EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch(3), pen->en_pmoModelObject->mo_Stretch(1));
    // its range is the stretched model's
    FLOATaabbox3D boxModel;
    pen->en_pmoModelObject->GetAllFramesBBox(boxModel);
    EXPECT_NEAR(pen->en_boxSpatialClassification.Size()(1), boxModel.Size()(1) * c.fStretch, 1e-2f) << c.fFallOff;
    Ticks(11);
    Send(pen, EStart());
    Tick();
    CSoundObject &so = Sound(pen);
    EXPECT_TRUE(so.IsPlaying()) << c.fFallOff;
    EXPECT_EQ(so.so_fFalloff, c.fFallOffAfter);
    EXPECT_EQ(so.so_fHotSpot, c.fHotSpotAfter);
    EXPECT_EQ(so.so_fMaxVolume, c.fVolumeAfter);
    EXPECT_EQ(so.so_fPitch, 1.0f);
    EXPECT_EQ(so.so_slFlags & 0x0F, (ULONG)c.iFlags);
    pen->Destroy();
  }
  // a holder that has not started has no play flags yet
  CEntity *pen = Create("SoundHolder");
  EXPECT_EQ(Property<INDEX>(pen, SH(12)), 0);
  EXPECT_EQ(pen->GetDescription(), "");
}

// One started with the level waits 0.5 s before it answers; one made later answers at once.
TEST_F(SoundHolderTest, OnlyAHolderOfTheLevelsStartWaits)
{
  CSoundHolder *penEarly = Holder(100.0f, 50.0f, 1.0f);
  Send(penEarly, EStart());
  Tick();
  EXPECT_FALSE(Sound(penEarly).IsPlaying());
  Ticks(10);
  Send(penEarly, EStart());
  Tick();
  EXPECT_TRUE(Sound(penEarly).IsPlaying());

  ASSERT_GT(_pTimer->CurrentTick(), 0.1f);
  CSoundHolder *penLate = Holder(100.0f, 50.0f, 1.0f);
  Send(penLate, EStart());
  Tick();
  EXPECT_TRUE(Sound(penLate).IsPlaying());
  Send(penLate, EStop());
  Tick();
  EXPECT_FALSE(Sound(penLate).IsPlaying());

  // "Auto start" plays when the wait begins
  CSoundHolder *penAuto = (CSoundHolder *)Create("SoundHolder");
  Property<BOOL>(penAuto, SH(11)) = TRUE;
  Property<CTFileName>(penAuto, SH(1)) = CTString("Sounds/Default.wav");
  penAuto->Initialize(EVoid());
  EXPECT_TRUE(Sound(penAuto).IsPlaying());
  EXPECT_EQ(penAuto->GetDescription(), "Default");
}

// EEnd destroys it; ERangeModelDestruction stops the sound only when "Destroyable", and ends its
// handling either way.
TEST_F(SoundHolderTest, EndAndDestruction)
{
  Ticks(3);
  for (BOOL bDestroyable : {FALSE, TRUE}) {
    CSoundHolder *pen = (CSoundHolder *)Create("SoundHolder");
    Property<BOOL>(pen, SH(14)) = bDestroyable;
    pen->Initialize(EVoid());
    Send(pen, EStart());
    Tick();
    ASSERT_TRUE(Sound(pen).IsPlaying());
    Send(pen, ERangeModelDestruction());
    Tick();
    EXPECT_EQ(Sound(pen).IsPlaying(), !bDestroyable) << bDestroyable;
    Send(pen, EStop());
    Tick();
    EXPECT_EQ(Sound(pen).IsPlaying(), !bDestroyable) << bDestroyable;
    EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
  }
  CEntityPointer pen = Holder(10.0f, 5.0f, 1.0f);
  Send(pen, EEnd());
  Tick();
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
}

TEST_F(SoundHolderTest, StretchScalesTheRanges)
{
  CSoundHolder *pen = Holder(100.0f, 50.0f, 1.0f);
  pen->MirrorAndStretch(2.0f, TRUE);
  EXPECT_EQ(pen->m_rFallOffRange, 200.0f);
  EXPECT_EQ(pen->m_rHotSpotRange, 100.0f);
}

/*------------------------------------------------------------------------------ Voice holder */

class VoiceHolderTest : public SoundHolderTest {
protected:
  CEntity *Voice(INDEX ctMaxTrigs)
  {
    CEntity *pen = Create("VoiceHolder");
    Property<CTFileName>(pen, VH(2)) = CTString("Sounds/Voices/Hello.wav");
    Property<INDEX>(pen, VH(6)) = ctMaxTrigs;
    pen->Initialize(EVoid());
    return pen;
  }
  void Trigger(CEntity *pen, CEntity *penCaused)
  {
    ETrigger eTrigger;
    eTrigger.penCaused = penCaused;
    Send(pen, eTrigger);
    Tick();
    Tick();
  }
};

TEST_F(VoiceHolderTest, GivesTheMessageToTheCreditedPlayer)
{
  CVoicePlayerProbe *penPlayer = (CVoicePlayerProbe *)CreateOfRecord(_decVoicePlayer);
  PlacePlayer(0, penPlayer);

  CEntityPointer penOnce = Voice(1);
  EXPECT_EQ(penOnce->GetDescription(), "Hello");
  Trigger(penOnce, penPlayer);
  ASSERT_EQ(penPlayer->Count(EVENTCODE_EVoiceMessage), 1);
  EXPECT_EQ(penPlayer->Last<EVoiceMessage>(EVENTCODE_EVoiceMessage)->fnmMessage, CTString("Sounds/Voices/Hello.wav"));
  EXPECT_TRUE(penOnce->GetFlags() & ENF_DELETED);

  CEntityPointer penAlways = Voice(0);
  for (INDEX i = 0; i < 3; i++) {
    Trigger(penAlways, penPlayer);
  }
  EXPECT_EQ(penPlayer->Count(EVENTCODE_EVoiceMessage), 4);
  EXPECT_FALSE(penAlways->GetFlags() & ENF_DELETED);

  // deactivated: neither sent nor counted
  CEntityPointer penTwice = Voice(2);
  Send(penTwice, EDeactivate());
  Trigger(penTwice, penPlayer);
  Trigger(penTwice, penPlayer);
  EXPECT_EQ(penPlayer->Count(EVENTCODE_EVoiceMessage), 4);
  Send(penTwice, EActivate());
  Trigger(penTwice, penPlayer);
  EXPECT_EQ(penPlayer->Count(EVENTCODE_EVoiceMessage), 5);
  EXPECT_EQ(Property<INDEX>(penTwice, VH(6)), 1);
  EXPECT_FALSE(penTwice->GetFlags() & ENF_DELETED);
}

// With no player in the world nothing is sent, and the trigger still counts.
TEST_F(VoiceHolderTest, NobodyToHearIt)
{
  CProbe *penCause = Probe();
  CEntityPointer pen = Voice(1);
  Trigger(pen, penCause);
  EXPECT_EQ(penCause->Count(EVENTCODE_EVoiceMessage), 0);
  EXPECT_TRUE(pen->GetFlags() & ENF_DELETED);
}

}  // namespace
