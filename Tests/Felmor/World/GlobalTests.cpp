// The shared events: their codes, their copies and the defaults of their fields.

#include "../Support/GameSession.h"

#include <Engine/Entities/EventDefaults.h>
#include <Felmor/World/Global.h>
#include <Felmor/Level/AnimationChanger.h>

#include <memory>

using namespace felmortest;

namespace {

class GlobalEventsTest : public GameTest {};

// Class id 0: each event's code is its place in the table.
TEST(GlobalEventsCodesTest, AreTheirNumbers)
{
  const SLONG aslCodes[] = {
    EVENTCODE_EStop, EVENTCODE_EStart, EVENTCODE_EActivate, EVENTCODE_EDeactivate, EVENTCODE_EEnvironmentStart,
    EVENTCODE_EEnvironmentStop, EVENTCODE_EEnd, EVENTCODE_ETrigger, EVENTCODE_ETeleportMovingBrush, EVENTCODE_EReminder,
    EVENTCODE_EStartAttack, EVENTCODE_EStopAttack, EVENTCODE_EStopBlindness, EVENTCODE_EStopDeafness,
    EVENTCODE_EReceiveScore, EVENTCODE_EKilledEnemy, EVENTCODE_ESecretFound, EVENTCODE_ESound, EVENTCODE_EScroll,
    EVENTCODE_ETextFX, EVENTCODE_EHudPicFX, EVENTCODE_ECredits, EVENTCODE_ECenterMessage, EVENTCODE_EComputerMessage,
    EVENTCODE_EVoiceMessage, EVENTCODE_EHitBySpaceShipBeam,
  };
  for (SLONG i = 0; i < (SLONG)ARRAYCOUNT(aslCodes); i++) {
    EXPECT_EQ(aslCodes[i], i);
  }
  EXPECT_EQ(EVENTCODE_ECenterMessage, 0x16);
  EXPECT_EQ(EVENTCODE_EHitBySpaceShipBeam, 0x19);
  EXPECT_EQ(EStop().ee_slEvent, 0);
  EXPECT_EQ(EHitBySpaceShipBeam().ee_slEvent, 0x19);
}

// A copy of an event with an entity holds one reference more until it is deleted; NULL stays NULL.
TEST_F(GlobalEventsTest, CopiesHoldTheirEntity)
{
  CEntity *pen = Probe();
  const INDEX ctBefore = pen->en_ctReferences;
  ETrigger eTrigger;
  eTrigger.penCaused = pen;
  ESound eSound;
  eSound.penTarget = pen;
  eSound.stType = ST_PLAYER;
  EScroll eScroll;
  eScroll.penSender = pen;
  eScroll.bStart = TRUE;
  const struct {
    const char *strName;
    CEntityEvent *pee;
  } aCases[] = {{"ETrigger", &eTrigger}, {"ESound", &eSound}, {"EScroll", &eScroll}};
  for (const auto &c : aCases) {
    SCOPED_TRACE(c.strName);
    const INDEX ctHeld = pen->en_ctReferences;   // the original's own
    EXPECT_EQ(ctHeld, ctBefore + 3);
    std::unique_ptr<CEntityEvent> peeCopy(c.pee->MakeCopy());
    EXPECT_EQ(peeCopy->ee_slEvent, c.pee->ee_slEvent);
    EXPECT_EQ(pen->en_ctReferences, ctHeld + 1);
    peeCopy.reset();
    EXPECT_EQ(pen->en_ctReferences, ctHeld);
  }
  std::unique_ptr<ESound> peSound((ESound *)eSound.MakeCopy());
  EXPECT_EQ(peSound->stType, ST_PLAYER);
  ETrigger eNone;
  std::unique_ptr<ETrigger> peNone((ETrigger *)eNone.MakeCopy());
  EXPECT_EQ((CEntity *)peNone->penCaused, nullptr);
}

// A copied centre message owns its text, and keeps its length and sound, once the original is gone.
TEST(GlobalEventsCopyTest, CenterMessageOwnsItsText)
{
  std::unique_ptr<ECenterMessage> pemOriginal(new ECenterMessage);
  pemOriginal->strMessage = "The door is locked";
  pemOriginal->tmLength = 3.5f;
  pemOriginal->msSound = MS_INFO;
  std::unique_ptr<ECenterMessage> pemCopy((ECenterMessage *)pemOriginal->MakeCopy());
  pemOriginal->strMessage = "overwritten";
  pemOriginal.reset();
  EXPECT_STREQ(pemCopy->strMessage.str_String, "The door is locked");
  EXPECT_EQ(pemCopy->tmLength, 3.5f);
  EXPECT_EQ(pemCopy->msSound, MS_INFO);
}

// Every type an event field may have starts at its default: first each overload alone, then the
// fields of events as they are built.
TEST(EventDefaultsTest, EveryFieldTypeStartsAtItsDefault)
{
  INDEX i = 7;
  BOOL b = TRUE;
  FLOAT f = 7.0f;
  COLOR col = 0;
  CTString str = "x";
  CTFileName fnm = CTString("x.tex");
  CEntityPointer pen;
  CEntity *penRaw = (CEntity *)&i;
  FLOAT3D v(7, 7, 7);
  ANGLE3D a(7, 7, 7);
  ClearToDefault(i);
  ClearToDefault(b);
  ClearToDefault(f);
  ClearToDefault(col);
  ClearToDefault(str);
  ClearToDefault(fnm);
  ClearToDefault(pen);
  ClearToDefault(penRaw);
  ClearToDefault(v);
  ClearToDefault(a);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(b, FALSE);
  EXPECT_EQ(f, 0.0f);
  EXPECT_EQ(col, 0xFFFFFFFFu);
  EXPECT_STREQ(str.str_String, "");
  EXPECT_STREQ(fnm.str_String, "");
  EXPECT_EQ((CEntity *)pen, nullptr);
  EXPECT_EQ(penRaw, nullptr);
  EXPECT_EQ(v, FLOAT3D(0, 1, 0));
  EXPECT_EQ(a, ANGLE3D(0, 1, 0));

  EXPECT_EQ((CEntity *)EStart().penCaused, nullptr);
  EXPECT_EQ(EReminder().iValue, 0);
  EXPECT_EQ(EScroll().bStart, FALSE);
  EXPECT_EQ(ESound().stType, ST_NONE);
  ECenterMessage em;
  EXPECT_STREQ(em.strMessage.str_String, "");
  EXPECT_EQ(em.tmLength, 0.0f);
  EXPECT_EQ(em.msSound, MS_NONE);
  EXPECT_STREQ(EComputerMessage().fnmMessage.str_String, "");
  // a COLOR field is opaque white, a FLOAT3D one points up
  EChangeAnim eca;
  EXPECT_EQ(eca.colAmbientLight, 0xFFFFFFFFu);
  EXPECT_EQ(eca.colDiffuseLight, 0xFFFFFFFFu);
  EXPECT_EQ(eca.iModelAnim, 0);
  EDamage ed;
  EXPECT_EQ(ed.vDirection, FLOAT3D(0, 1, 0));
}

}  // namespace
