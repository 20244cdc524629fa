// The holders that address the player on screen: the message holder's computer message, and the
// HUD picture, the scroll and the text effect, drawn into a recording draw port; the controller
// names the holder that shows.

#include "../Support/DrawPortRecorder.h"

#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Felmor/Level/HudPicHolder.h>
#include <Felmor/Level/ScrollHolder.h>
#include <Felmor/Level/TextFXHolder.h>
#include <Felmor/Player/Player.h>

#include <cmath>
#include <limits>

// the HUD picture holders' shared picture and its state
extern CTextureObject _toTexture;
extern BOOL _bDataLoaded;
extern BOOL _bDataError;

// This file's names, apart from those of the files compiled with it.
namespace screentexttests {

using namespace felmortest;

namespace {

// the world settings controller's slots of the scroll, text effect and HUD picture holders
const ULONG WSC_SCROLL = 0x25D46, WSC_TEXTFX = 0x25D47, WSC_HUDPIC = 0x25D49;

class CPlayerProbe : public TProbe<CPlayer> {};

// Lines "Line 0", "Line 1" ... each ended by a line feed.
std::string Lines(INDEX ct)
{
  std::string str;
  for (INDEX i = 0; i < ct; i++) {
    str += "Line " + std::to_string(i) + "\n";
  }
  return str;
}

class ScreenTextTest : public ScreenTest {
protected:
  CPlayerProbe *PlayerProbe(void)
  {
    static CDLLEntityClass _decPlayerProbe = {NULL, 0, NULL, 0, NULL, 0, "PlayerProbe", "", 32003, &CPlayer_DLLClass,
                                              [](void) -> CEntity * { return new CPlayerProbe; },
                                              NULL, NULL, NULL, NULL, NULL, NULL, NULL};
    return (CPlayerProbe *)CreateOfRecord(_decPlayerProbe);
  }
  CEntity *Slot(CEntity *penController, ULONG ulSlot) { return Property<CEntityPointer>(penController, ulSlot); }
  // A holder of a text of that many lines, drawn once: the first drawing loads and draws nothing.
  template<class Holder>
  Holder *Loaded(const char *strClass, ULONG ulFileProperty, INDEX ctLines, FLOAT (*pRender)(Holder *, CDrawPort *))
  {
    Holder *pen = (Holder *)ScreenTest::Holder(strClass, ulFileProperty, WriteText("Data/Texts/Text.txt", Lines(ctLines)));
    DrawPortRecorder rec(640, 480);
    EXPECT_EQ(pRender(pen, rec.Port()), 1.0f);
    EXPECT_TRUE(rec.Texts().empty());
    return pen;
  }
};

/*------------------------------------------------------------------------------ Message holder */

TEST_F(ScreenTextTest, MessageHolderGivesItsMessageToTheCreditedPlayerWhileActive)
{
  CPlayerProbe *penPlayer = PlayerProbe();
  PlacePlayer(0, penPlayer);
  CEntity *pen = Create("MessageHolder");
  Property<CTFileName>(pen, 0xE202) = CTString("Data/Messages/Information/Door.txt");
  pen->Initialize(EVoid());
  EXPECT_EQ(pen->GetDescription(), "Door");

  // (event sent, active after it, messages the player holds after it)
  const struct {
    SLONG slEvent;
    BOOL bActive;
    INDEX ctMessages;
  } aSteps[] = {
    {EVENTCODE_ETrigger, TRUE, 1},  {EVENTCODE_EDeactivate, FALSE, 1}, {EVENTCODE_ETrigger, FALSE, 1},
    {EVENTCODE_EActivate, TRUE, 1}, {EVENTCODE_ETrigger, TRUE, 2},
  };
  for (const auto &step : aSteps) {
    if (step.slEvent == EVENTCODE_ETrigger) {
      ETrigger eTrigger;
      eTrigger.penCaused = penPlayer;
      Send(pen, eTrigger);
    } else if (step.slEvent == EVENTCODE_EActivate) {
      Send(pen, EActivate());
    } else {
      Send(pen, EDeactivate());
    }
    Ticks(2);
    EXPECT_EQ(Property<BOOL>(pen, 0xE205), step.bActive) << step.slEvent;
    EXPECT_EQ(penPlayer->Count(EVENTCODE_EComputerMessage), step.ctMessages) << step.slEvent;
  }
  const EComputerMessage *pecm = penPlayer->Last<EComputerMessage>(EVENTCODE_EComputerMessage);
  ASSERT_NE(pecm, nullptr);
  EXPECT_EQ(pecm->fnmMessage, "Data/Messages/Information/Door.txt");

  // an empty message is sent as it is
  Property<CTFileName>(pen, 0xE202) = CTString("");
  Send(pen, ETrigger());
  Ticks(2);
  ASSERT_EQ(penPlayer->Count(EVENTCODE_EComputerMessage), 3);
  EXPECT_EQ(penPlayer->Last<EComputerMessage>(EVENTCODE_EComputerMessage)->fnmMessage, "");
}

TEST_F(ScreenTextTest, MessageHolderWithoutAPlayerSendsNothing)
{
  CProbe *penCaused = Probe();
  CEntity *pen = Create("MessageHolder");
  Property<CTFileName>(pen, 0xE202) = CTString("Data/Messages/Information/Door.txt");
  pen->Initialize(EVoid());
  ETrigger eTrigger;
  eTrigger.penCaused = penCaused;
  Send(pen, eTrigger);
  Ticks(2);
  EXPECT_EQ(penCaused->Count(EVENTCODE_EComputerMessage), 0);
  EXPECT_EQ(Property<BOOL>(pen, 0xE205), TRUE);
}

// A start marker names the first of two holders that name each other as the next: the player
// who starts there holds each of their messages once, the inactive holder's too.
TEST_F(ScreenTextTest, StartMarkersChainOfTwoHoldersGivesEachMessageOnce)
{
  LayOutGameData();
  const ULONG MARKER_MESSAGE = 0x19408, HOLDER_MESSAGE = 0xE202, HOLDER_ACTIVE = 0xE205, HOLDER_NEXT = 0xE206;
  const char *const astrFiles[] = {"Data/Messages/Information/One.txt", "Data/Messages/Information/Two.txt"};
  CEntity *apenHolders[2];
  for (INDEX i = 0; i < 2; i++) {
    apenHolders[i] = Create("MessageHolder");
    Property<CTFileName>(apenHolders[i], HOLDER_MESSAGE) = CTString(astrFiles[i]);
    apenHolders[i]->Initialize(EVoid());
  }
  Property<CEntityPointer>(apenHolders[0], HOLDER_NEXT) = apenHolders[1];
  Property<CEntityPointer>(apenHolders[1], HOLDER_NEXT) = apenHolders[0];
  Send(apenHolders[1], EDeactivate());
  Ticks(2);
  ASSERT_FALSE(Property<BOOL>(apenHolders[1], HOLDER_ACTIVE));
  CEntity *penMarker = Create("PlayerMarker");
  Property<CEntityPointer>(penMarker, MARKER_MESSAGE) = apenHolders[0];
  penMarker->Initialize(EVoid());

  CPlayer *pplr = (CPlayer *)JoinPlayer(0, "Bo");
  ASSERT_NE(pplr, nullptr);
  for (const char *strFile : astrFiles) {
    INDEX ct = 0;
    for (INDEX iMessage = 0; iMessage < pplr->m_acmiMessages.Count(); iMessage++) {
      ct += pplr->m_acmiMessages[iMessage].cmi_fnmFileName == strFile;
    }
    EXPECT_EQ(ct, 1) << strFile;
  }
}

/*-------------------------------------------------------------------------------- HUD picture */

class HudPicTest : public ScreenTextTest {
protected:
  void SetUp(void) override
  {
    ScreenTextTest::SetUp();
    _bDataLoaded = FALSE;
    _bDataError = FALSE;
  }
  void TearDown(void) override
  {
    _toTexture.SetData(NULL);
    ScreenTextTest::TearDown();
  }
  CTString Picture(const std::string &strName, INDEX pixWidth, INDEX pixHeight)
  {
    const std::string strFile = "Data/Pictures/" + strName + ".tex";
    WriteTexture(strFile, pixWidth, pixHeight);
    return CTString(strFile.c_str());
  }
  CHudPicHolder *HudPic(const CTString &strPicture)
  {
    return (CHudPicHolder *)Holder("HudPicHolder", 0xF103, strPicture);
  }
  // what the holder draws at that time on a port of that size
  std::vector<DrawCall> Draw(CHudPicHolder *pen, FLOAT tmNow, INDEX pixWidth = 640, INDEX pixHeight = 480)
  {
    DrawPortRecorder rec(pixWidth, pixHeight);
    RenderAt(tmNow);
    rec.Port()->Lock();
    CHudPicHolder::HudPic_Render(pen, rec.Port());
    rec.Port()->Unlock();
    EXPECT_EQ(rec.dr_ctLocked, 0);
    return rec.Pictures();
  }
};

TEST_F(HudPicTest, PictureIsSizedByItsSidesAndPlacedByTheRatios)
{
  CHudPicHolder *pen = HudPic(Picture("Wide", 256, 128));
  Property<FLOAT>(pen, 0xF104) = 0.0f;
  // the first drawing only loads the picture
  {
    DrawPortRecorder rec(640, 480);
    EXPECT_EQ(CHudPicHolder::HudPic_Render(pen, rec.Port()), 1.0f);
    EXPECT_TRUE(rec.Pictures().empty());
  }
  std::vector<DrawCall> adc = Draw(pen, 10.0f);
  ASSERT_EQ(adc.size(), 1u);
  EXPECT_EQ(adc[0].pto, &_toTexture);
  EXPECT_EQ(adc[0].col, 0xFFFFFFFFu);
  EXPECT_EQ(std::vector<INDEX>({adc[0].pixX, adc[0].pixY, adc[0].pixX1, adc[0].pixY1}),
            std::vector<INDEX>({192, 176, 448, 304}));

  // (picture, stretch, x ratio, y ratio, port, box)
  const struct {
    INDEX pixW, pixH;
    FLOAT fStretch, fX, fY;
    INDEX pixPortW, pixPortH;
    INDEX aBox[4];
  } aCases[] = {
    {300, 200, 1.0f, 0.5f, 0.5f, 640, 480, {256, 176, 384, 304}},   // drawn square
    {128, 256, 1.0f, 0.5f, 0.5f, 640, 480, {256, 112, 384, 368}},   // tall: twice as high
    {256, 128, 0.5f, 0.25f, 0.75f, 640, 480, {96, 328, 224, 392}},
    {256, 128, 1.0f, 0.5f, 0.5f, 1280, 960, {384, 352, 896, 608}},  // scaled with the height
    {256, 128, -1.0f, 0.5f, 0.5f, 640, 480, {192, 176, 448, 304}},  // a negative stretch, ordered
  };
  // a picture of any size: its texture's sides as it reports them
  ASSERT_TRUE(pen->Picture_On(Picture("Sized", 4, 4)));
  CTextureData *ptd = (CTextureData *)_toTexture.GetData();
  for (const auto &c : aCases) {
    Property<FLOAT>(pen, 0xF10B) = c.fStretch;
    Property<FLOAT>(pen, 0xF10A) = c.fX;
    Property<FLOAT>(pen, 0xF109) = c.fY;
    ptd->td_mexWidth = c.pixW;
    ptd->td_mexHeight = c.pixH;
    adc = Draw(pen, 10.0f, c.pixPortW, c.pixPortH);
    ASSERT_EQ(adc.size(), 1u) << c.pixW << "x" << c.pixH;
    EXPECT_EQ(std::vector<INDEX>({adc[0].pixX, adc[0].pixY, adc[0].pixX1, adc[0].pixY1}),
              std::vector<INDEX>(c.aBox, c.aBox + 4))
      << c.pixW << "x" << c.pixH << " stretch " << c.fStretch;
  }

  // a picture without texels, or without data, is not drawn
  ptd->td_mexWidth = 0;
  EXPECT_TRUE(Draw(pen, 10.0f).empty());
  pen->Picture_Off();
  EXPECT_TRUE(Draw(pen, 10.0f).empty());
}

TEST_F(HudPicTest, FadesInAndOut)
{
  CHudPicHolder *pen = HudPic(Picture("Wide", 256, 128));
  {
    DrawPortRecorder rec(640, 480);
    CHudPicHolder::HudPic_Render(pen, rec.Port());
  }
  Property<FLOAT>(pen, 0xF104) = 10.0f;
  Property<FLOAT>(pen, 0xF105) = 20.0f;
  Property<FLOAT>(pen, 0xF106) = 0.5f;
  Property<FLOAT>(pen, 0xF107) = 1.0f;
  // (time, alpha; -1 nothing drawn)
  const struct {
    FLOAT tm;
    INDEX iAlpha;
  } aCases[] = {{9.95f, -1}, {10.0f, 0}, {10.25f, 127}, {10.5f, 255}, {15.0f, 255},
                {20.0f, 255}, {20.5f, 127}, {21.0f, 0}, {21.05f, -1}};
  for (const auto &c : aCases) {
    const std::vector<DrawCall> adc = Draw(pen, c.tm);
    if (c.iAlpha < 0) {
      EXPECT_TRUE(adc.empty()) << c.tm;
    } else {
      ASSERT_EQ(adc.size(), 1u) << c.tm;
      EXPECT_EQ(adc[0].col, 0xFFFFFF00u | c.iAlpha) << c.tm;
    }
  }
  // stopped right after the start: the fade-in alone decides while it lasts
  Property<FLOAT>(pen, 0xF105) = 10.05f;
  std::vector<DrawCall> adc = Draw(pen, 10.25f);
  ASSERT_EQ(adc.size(), 1u);
  EXPECT_EQ(adc[0].col, 0xFFFFFF7Fu);
}

TEST_F(HudPicTest, StartAndStopRegisterWithTheController)
{
  CEntity *penController = StartController();
  CHudPicHolder *pen = HudPic(Picture("Wide", 256, 128));
  Property<FLOAT>(pen, 0xF107) = 0.5f;
  Send(pen, EStart());
  Tick();
  const FLOAT tmStart = Property<FLOAT>(pen, 0xF104);
  EXPECT_FLOAT_EQ(tmStart, _pTimer->CurrentTick());
  Tick();
  EXPECT_EQ(Slot(penController, WSC_HUDPIC), pen);

  Send(pen, EStop());
  Tick();
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, 0xF105), _pTimer->CurrentTick());
  Ticks(10);
  EXPECT_EQ(Slot(penController, WSC_HUDPIC), nullptr);

  // started again after its fade-out, it registers but draws nothing: the fade-out lies behind
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController, WSC_HUDPIC), pen);
  {
    DrawPortRecorder rec(640, 480);
    CHudPicHolder::HudPic_Render(pen, rec.Port());
  }
  EXPECT_TRUE(Draw(pen, Property<FLOAT>(pen, 0xF104) + 1.0f).empty());
}

TEST_F(HudPicTest, AutomaticFadeOutAndNoController)
{
  CEntity *penController = StartController();
  CHudPicHolder *pen = HudPic(Picture("Wide", 256, 128));
  Property<FLOAT>(pen, 0xF108) = 1.0f;
  Property<FLOAT>(pen, 0xF107) = 0.5f;
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController, WSC_HUDPIC), pen);
  Ticks(30);
  EXPECT_NEAR(Property<FLOAT>(pen, 0xF105) - Property<FLOAT>(pen, 0xF104), 1.0f, CTimer::TickQuantum + 0.001f);
  EXPECT_EQ(Slot(penController, WSC_HUDPIC), nullptr);
}

// The picture's and the text effect's holders alike: a world whose background viewer lets go of
// its controller while a fade-out waits sends the controller nothing at the fade's end, and the
// fade-out ends.
TEST_F(HudPicTest, AControllerGoneDuringTheFadeOutIsSentNothing)
{
  const struct {
    const char *strClass;
    ULONG ulFile, ulFadeOut, ulSlot;
  } aRows[] = {{"HudPicHolder", 0xF103, 0xF107, WSC_HUDPIC}, {"TextFXHolder", 0xEF03, 0xEF07, WSC_TEXTFX}};
  for (const auto &r : aRows) {
    SCOPED_TRACE(r.strClass);
    CEntity *penController = StartController();
    CEntity *penViewer = m_wo.GetBackgroundViewer();
    const CTString strFile = r.ulSlot == WSC_HUDPIC ? Picture("Wide", 256, 128) : WriteText("Data/Texts/Text.txt", Lines(3));
    CEntity *pen = Holder(r.strClass, r.ulFile, strFile);
    Property<FLOAT>(pen, r.ulFadeOut) = 0.5f;
    Send(pen, EStart());
    Ticks(2);
    ASSERT_EQ(Slot(penController, r.ulSlot), pen);
    const INDEX ctStack = ((CRationalEntity *)pen)->en_stslStateStack.Count();
    Send(pen, EStop());
    Tick();
    Property<CEntityPointer>(penViewer, 0xD302) = NULL;   // "World settings controller"
    Ticks(12);
    EXPECT_EQ(Slot(penController, r.ulSlot), pen);
    EXPECT_EQ(((CRationalEntity *)pen)->en_stslStateStack.Count(), ctStack) << "the fade-out ended";
    penViewer->Destroy();
    penController->Destroy();
    pen->Destroy();
  }
}

TEST_F(HudPicTest, WithoutAControllerAStartDoesNothing)
{
  CHudPicHolder *pen = HudPic(Picture("Wide", 256, 128));
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Property<FLOAT>(pen, 0xF104), 1000000.0f);
  // and a stop fades out at once, without waiting
  Send(pen, EStop());
  Ticks(2);
  EXPECT_LT(Property<FLOAT>(pen, 0xF105), 1000.0f);
}

/*------------------------------------------------------------------------------------- Scroll */

class ScrollTest : public ScreenTextTest {
protected:
  CScrollHolder *Scroll(INDEX ctLines) { return Loaded("ScrollHolder", 0xEE03, ctLines, &CScrollHolder::Credits_Render); }
  FLOAT Draw(CScrollHolder *pen, FLOAT tmScroll, std::vector<DrawCall> &adc, INDEX pixHeight = 480)
  {
    Property<FLOAT>(pen, 0xEE06) = tmScroll;
    Property<FLOAT>(pen, 0xEE04) = tmScroll;
    DrawPortRecorder rec(640, pixHeight);
    RenderAt(0.0f, 1.0f);
    rec.Port()->Lock();
    const FLOAT fResult = CScrollHolder::Credits_Render(pen, rec.Port());
    rec.Port()->Unlock();
    adc = rec.Texts();
    return fResult;
  }
};

TEST_F(ScrollTest, LinesRollUpFromTheBottom)
{
  CScrollHolder *pen = Scroll(10);
  std::vector<DrawCall> adc;
  Draw(pen, 0.0f, adc);
  ASSERT_EQ(adc.size(), 19u);
  for (INDEX i = 0; i < 19; i++) {
    EXPECT_EQ(adc[i].strCall, "PutTextC");
    EXPECT_EQ(adc[i].pixX, 320);
    EXPECT_EQ(adc[i].pixY, i * 26);
    EXPECT_EQ(adc[i].col, 0xFFFFFFFFu);
    EXPECT_NEAR(adc[i].fTextScale, 480.0f / 360.0f, 1e-5f);
    EXPECT_EQ(adc[i].fTextAspect, 1.0f);
    EXPECT_EQ(adc[i].pfd, &m_fdDisplay);
    EXPECT_EQ(adc[i].strText, i == 18 ? "Line 0" : "") << i;
  }
  EXPECT_EQ(adc[18].pixY, 468);

  // at 2.5 s lines -16 .. 2 from y -13: lines 0, 1 and 2 the last three rows
  Draw(pen, 2.5f, adc);
  ASSERT_EQ(adc.size(), 19u);
  EXPECT_EQ(adc[0].pixY, -13);
  EXPECT_EQ(adc[16].strText, "Line 0");
  EXPECT_EQ(adc[17].strText, "Line 1");
  EXPECT_EQ(adc[18].strText, "Line 2");
  EXPECT_EQ(adc[18].pixY, -13 + 18 * 26);

  // the share of the screen the text still fills
  for (INDEX iT = 0; iT <= 30; iT++) {
    const FLOAT fExpected = iT <= 10 ? 1.0f : iT < 28 ? (28 - iT) / 18.0f : 0.0f;
    EXPECT_FLOAT_EQ(Draw(pen, FLOAT(iT), adc), fExpected) << iT;
  }

  // a port too low for a line draws nothing
  EXPECT_EQ(Draw(pen, 2.0f, adc, 16), 0.0f);
  EXPECT_TRUE(adc.empty());
}

TEST_F(ScrollTest, EndsAfterItsLinesAndTriggers)
{
  CEntity *penController = StartController();
  CProbe *penTarget = Probe();
  CScrollHolder *pen = Scroll(10);
  Property<CEntityPointer>(pen, 0xEE0F) = penTarget;
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController, WSC_SCROLL), pen);
  INDEX ctTicks = 0;
  while (penTarget->Count(EVENTCODE_ETrigger) == 0 && ctTicks < 700) {
    Tick();
    ctTicks++;
  }
  // 28 s of scroll time, 560 ticks, give or take the deliveries
  EXPECT_NEAR(ctTicks, 560, 3);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(Slot(penController, WSC_SCROLL), nullptr);
  EXPECT_NEAR(Property<FLOAT>(pen, 0xEE04), 28.0f, CTimer::TickQuantum + 0.001f);
}

TEST_F(ScrollTest, StopEndsEarlyAndStillTriggers)
{
  CEntity *penController = StartController();
  CProbe *penTarget = Probe();
  CScrollHolder *pen = Scroll(10);
  Property<CEntityPointer>(pen, 0xEE0F) = penTarget;
  Send(pen, EStart());
  Ticks(10);
  Send(pen, EStop());
  Ticks(3);
  EXPECT_EQ(penTarget->Count(EVENTCODE_ETrigger), 1);
  EXPECT_EQ(Slot(penController, WSC_SCROLL), nullptr);
  EXPECT_LT(Property<FLOAT>(pen, 0xEE04), 1.0f);
  // it has ended: a new start does nothing
  Send(pen, EStart());
  Ticks(3);
  EXPECT_EQ(Slot(penController, WSC_SCROLL), nullptr);
}

TEST_F(ScrollTest, ClockKeepsItsPaceAgainstTheRealTimeFactor)
{
  StartController();
  // (factor, scroll time a tick): a factor of 0, below 0 or not finite counts as 1
  const struct {
    FLOAT fFactor, fStep;
  } aCases[] = {{1.0f, 0.05f}, {0.5f, 0.1f}, {2.0f, 0.025f}, {0.0f, 0.05f}, {-1.0f, 0.05f},
                {std::numeric_limits<FLOAT>::quiet_NaN(), 0.05f}, {std::numeric_limits<FLOAT>::infinity(), 0.05f}};
  for (const auto &c : aCases) {
    CScrollHolder *pen = Scroll(10);
    Send(pen, EStart());
    Ticks(3);
    _pNetwork->nl_psesState->sst_fRealTimeFactor = c.fFactor;
    const FLOAT tmBefore = Property<FLOAT>(pen, 0xEE04);
    Tick();
    _pNetwork->nl_psesState->sst_fRealTimeFactor = 1.0f;
    EXPECT_NEAR(Property<FLOAT>(pen, 0xEE04) - tmBefore, c.fStep, 1e-5f) << c.fFactor;
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, 0xEE06), tmBefore);
    Send(pen, EStop());
    Ticks(2);
  }
}

TEST_F(ScrollTest, TextThatCannotBeLoadedLeavesItInert)
{
  CEntity *penController = StartController();
  CScrollHolder *pen = (CScrollHolder *)Holder("ScrollHolder", 0xEE03, CTString("Data/Texts/Missing.txt"));
  EXPECT_NE(Console().find("Missing.txt"), std::string::npos);
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController, WSC_SCROLL), nullptr);
  // drawing finds it missing too, and draws nothing from then on
  DrawPortRecorder rec(640, 480);
  EXPECT_EQ(CScrollHolder::Credits_Render(pen, rec.Port()), 0.0f);
  EXPECT_TRUE(Property<BOOL>(pen, 0xEE14));
  WriteText("Data/Texts/Missing.txt", Lines(3));
  EXPECT_EQ(CScrollHolder::Credits_Render(pen, rec.Port()), 0.0f);
  EXPECT_TRUE(rec.Texts().empty());
}

/*-------------------------------------------------------------------------------- Text effect */

class TextFXTest : public ScreenTextTest {
protected:
  CTextFXHolder *TextFX(INDEX ctLines) { return Loaded("TextFXHolder", 0xEF03, ctLines, &CTextFXHolder::TextFX_Render); }
  std::vector<DrawCall> Draw(CTextFXHolder *pen, FLOAT tmNow, INDEX pixHeight = 480)
  {
    DrawPortRecorder rec(640, pixHeight);
    RenderAt(tmNow);
    rec.Port()->Lock();
    CTextFXHolder::TextFX_Render(pen, rec.Port());
    rec.Port()->Unlock();
    return rec.Texts();
  }
};

TEST_F(TextFXTest, LinesAreCentredAndFade)
{
  CTextFXHolder *pen = TextFX(3);
  Property<FLOAT>(pen, 0xEF04) = 10.0f;
  Property<FLOAT>(pen, 0xEF06) = 1.0f;
  std::vector<DrawCall> adc = Draw(pen, 12.0f);
  ASSERT_EQ(adc.size(), 3u);
  for (INDEX i = 0; i < 3; i++) {
    EXPECT_EQ(adc[i].strCall, "PutTextC");
    EXPECT_EQ(adc[i].strText, "Line " + std::to_string(i));
    EXPECT_EQ(adc[i].pixX, 320);
    EXPECT_EQ(adc[i].pixY, 201 + 26 * i);
    EXPECT_EQ(adc[i].col, 0xFFFFFFFFu);
    EXPECT_NEAR(adc[i].fTextScale, 480.0f / 360.0f, 1e-5f);
    EXPECT_EQ(adc[i].pfd, &m_fdDisplay);
  }
  adc = Draw(pen, 10.5f);
  ASSERT_EQ(adc.size(), 3u);
  EXPECT_EQ(adc[0].col, 0xFFFFFF7Fu);
  EXPECT_TRUE(Draw(pen, 9.0f).empty());
  // a port too low for a line
  EXPECT_TRUE(Draw(pen, 12.0f, 16).empty());
}

TEST_F(TextFXTest, OnlyTheLinesThatFitAreDrawn)
{
  CTextFXHolder *pen = TextFX(30);
  Property<FLOAT>(pen, 0xEF04) = 0.0f;
  const std::vector<DrawCall> adc = Draw(pen, 5.0f);
  ASSERT_EQ(adc.size(), 18u);
  EXPECT_EQ(adc[0].strText, "Line 0");
  EXPECT_EQ(adc[17].strText, "Line 17");
  EXPECT_EQ(adc[0].pixY, 240 - 9 * 26);
}

TEST_F(TextFXTest, AutomaticFadeOutStartsAfterItsTime)
{
  CEntity *penController = StartController();
  CTextFXHolder *pen = TextFX(3);
  Property<FLOAT>(pen, 0xEF08) = 2.0f;
  Property<FLOAT>(pen, 0xEF07) = 0.5f;
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController, WSC_TEXTFX), pen);
  EXPECT_EQ(Property<FLOAT>(pen, 0xEF05), 1000000.0f);
  Ticks(40);
  EXPECT_NEAR(Property<FLOAT>(pen, 0xEF05) - Property<FLOAT>(pen, 0xEF04), 2.0f, CTimer::TickQuantum + 0.001f);
  Ticks(12);
  EXPECT_EQ(Slot(penController, WSC_TEXTFX), nullptr);
  // started again, it registers but draws nothing: its fade-out lies behind
  Send(pen, EStart());
  Ticks(2);
  EXPECT_EQ(Slot(penController, WSC_TEXTFX), pen);
  EXPECT_TRUE(Draw(pen, Property<FLOAT>(pen, 0xEF04) + 1.0f).empty());
}

}  // namespace

}  // namespace screentexttests
