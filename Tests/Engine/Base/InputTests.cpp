/*
 * Feeds synthetic SDL events and a virtual joystick to the input object and checks the button and
 * axis arrays it fills. Pushed events take effect in two steps: Pump() passes them to the engine,
 * then GetInput(FALSE) turns what has gathered into one frame's readings. GetInput(TRUE) is a
 * pre-scan, which updates axes but leaves buttons alone. Wheel motion waits in the module variable
 * _iMouseZ between the steps and outlives a single frame, so leftovers can reach later frames.
 */
#include "SDL/SDLTestSupport.h"

#include <vector>

using sdltest::SDLInputTest;

namespace {

class InputTest : public SDLInputTest {
protected:
  // The base SetUp has to come first, since the calls after it use _pInput and m_pWindow.
  void SetUp() override
  {
    SDLInputTest::SetUp();
    _pInput->Initialize();
    _pInput->EnableInput(m_pWindow);
    // the wheel's press-and-release memory is module state: start each test from a quiet frame
    _pInput->GetInput(FALSE);
  }
  void TearDown() override
  {
    SDLInputTest::TearDown();
  }
  static UBYTE Button(INDEX i) { return _pInput->in_aubButtons[i]; }
};

TEST_F(InputTest, NamesWithoutJoysticks)
{
  // This text was printed during SetUp; the test itself has triggered no detection.
  EXPECT_NE(Captured().find("Detecting input devices...\n  joysticks found: 0\n  joysticks allowed: 0\n\n"),
            std::string::npos) << Captured();
  // Joystick buttons start at 256 with 36 slots per joystick: 32 buttons, then four POV
  // directions. Joy 8 POV W is therefore 256 + 7 * 36 + 35 = 543.
  struct { INDEX iButton; const char *strName; } aButtons[] = {
    {0, "None"}, {1, "None"}, {17, "1"}, {44, "\\"}, {52, "G"}, {97, "Tilde"}, {101, "Enter"},
    {154, "Num ."}, {165, "Num Enter"}, {192, "Mouse Button 1"}, {198, "Mouse Wheel Down"},
    {210, "2nd Mouse Button 3"}, {211, "None"}, {256, "Joy 1 Button 0"}, {287, "Joy 1 Button 31"},
    {288, "Joy 1 POV N"}, {291, "Joy 1 POV W"}, {543, "Joy 8 POV W"},
  };
  for (auto &c : aButtons) {
    EXPECT_STREQ(_pInput->in_astrButtonNames[c.iButton].str_String, c.strName) << c.iButton;
    EXPECT_STREQ(_pInput->in_astrButtonNamesTra[c.iButton].str_String, c.strName) << c.iButton;
  }
  // Joystick axes start at 6 with six per joystick, so Joy 8 Axis V is 6 + 7 * 6 + 5 = 53.
  struct { INDEX iAxis; const char *strName; } aAxes[] = {
    {0, "None"}, {1, "mouse X"}, {3, "mouse Z"}, {5, "2nd mouse Y"}, {6, "Joy 1 Axis X"}, {53, "Joy 8 Axis V"},
  };
  for (auto &c : aAxes) {
    EXPECT_STREQ(_pInput->in_aiaAxes[c.iAxis].ia_strName.str_String, c.strName) << c.iAxis;
    EXPECT_STREQ(_pInput->GetAxisTransName(c.iAxis).str_String, c.strName) << c.iAxis;
  }
}

TEST_F(InputTest, KeysAndMouseButtonsFromTheEventPump)
{
  PushKey(SDL_KEYDOWN, SDLK_g);
  PushKey(SDL_KEYDOWN, SDLK_BACKQUOTE);   // the Tilde row has no key
  PushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE);
  PushButton(SDL_MOUSEBUTTONDOWN, 6);     // beyond the five known buttons
  Pump();
  _pInput->GetInput(FALSE);
  EXPECT_EQ(Button(KID_G), 0xFF);
  EXPECT_EQ(Button(KID_TILDE), 0);
  EXPECT_EQ(Button(KID_MOUSE3), 0xFF);
  // Counting over the whole array shows that the backquote key and mouse button 6 did not land in
  // some other slot: only G and the middle button are down.
  INDEX ctPressed = 0;
  for (INDEX i = 0; i < MAX_OVERALL_BUTTONS; i++) {
    ctPressed += Button(i) != 0;
  }
  EXPECT_EQ(ctPressed, 2);

  // a pre-scan leaves the buttons as they were
  PushKey(SDL_KEYUP, SDLK_g);
  Pump();
  // The release has already been pumped, but it shows only in the full frame that follows.
  _pInput->GetInput(TRUE);
  EXPECT_EQ(Button(KID_G), 0xFF);
  _pInput->GetInput(FALSE);
  EXPECT_EQ(Button(KID_G), 0);
  EXPECT_EQ(Button(KID_MOUSE3), 0xFF);
}

TEST_F(InputTest, NothingIsReadWhileDisabled)
{
  _pInput->DisableInput();
  PushKey(SDL_KEYDOWN, SDLK_g);
  PushWheel(1);
  Pump();
  _pInput->GetInput(FALSE);
  EXPECT_EQ(Button(KID_G), 0);
  EXPECT_EQ(Button(KID_MOUSEWHEELUP), 0);
  EXPECT_EQ(_pInput->in_aiaAxes[AXIS_MOUSEZ].ia_fReading, 0.0f);

  // enabling forgets keys marked meanwhile
  _pInput->EnableInput(m_pWindow);
  _pInput->GetInput(FALSE);
  EXPECT_EQ(Button(KID_G), 0);
}

TEST_F(InputTest, WheelNotchesArePressAndReleasePairs)
{
  // Each notch adds 120 to _iMouseZ, negative for down, and takes two full frames: one pressed,
  // one released. Three notches make 360 and read 1 0 1 0 1 0; the extra 0 at the end of each row
  // shows that nothing is left over.
  struct { Sint32 slNotches; INDEX iButton; std::vector<int> aiStates; } aCases[] = {
    {1, KID_MOUSEWHEELUP, {1, 0, 0}},
    {3, KID_MOUSEWHEELUP, {1, 0, 1, 0, 1, 0, 0}},
    {-2, KID_MOUSEWHEELDOWN, {1, 0, 1, 0, 0}},
  };
  for (auto &c : aCases) {
    PushWheel(c.slNotches);
    Pump();
    EXPECT_EQ(_iMouseZ, c.slNotches * 120);
    for (size_t i = 0; i < c.aiStates.size(); i++) {
      _pInput->GetInput(FALSE);
      EXPECT_EQ(Button(c.iButton) != 0, c.aiStates[i] != 0) << c.slNotches << " notches, call " << i;
    }
    // The next case also depends on this, as it expects only its own notches in the counter.
    EXPECT_EQ(_iMouseZ, 0);
  }
}

TEST_F(InputTest, PrescanReadsTheAxesOnlyAndOnlyWhenAllowed)
{
  PushWheel(1);
  Pump();
  inp_bAllowPrescan = 0;
  _pInput->GetInput(TRUE);
  EXPECT_EQ(_pInput->in_aiaAxes[AXIS_MOUSEZ].ia_fReading, 0.0f);
  EXPECT_FALSE(_pInput->in_bLastPrescan);

  inp_bAllowPrescan = 1;
  _pInput->GetInput(TRUE);
  // The axis reads the raw count of 120, not the number of notches.
  EXPECT_EQ(_pInput->in_aiaAxes[AXIS_MOUSEZ].ia_fReading, 120.0f);
  EXPECT_TRUE(_pInput->in_bLastPrescan);
  // the wheel's notch is left for the next full frame
  EXPECT_EQ(Button(KID_MOUSEWHEELUP), 0);
  EXPECT_EQ(_iMouseZ, 120);
  _pInput->GetInput(FALSE);
  EXPECT_EQ(Button(KID_MOUSEWHEELUP), 0xFF);
  EXPECT_FALSE(_pInput->in_bLastPrescan);
}

TEST_F(InputTest, ClearInputZeroesButtonsAndReadings)
{
  PushKey(SDL_KEYDOWN, SDLK_a);
  Pump();
  PushWheel(2);
  Pump();
  _pInput->GetInput(FALSE);
  // Slot 48 is the A key. These are asserted first because the zeros after ClearInput() would
  // prove nothing if the values had never been set.
  ASSERT_NE(Button(48), 0);
  ASSERT_EQ(_pInput->in_aiaAxes[AXIS_MOUSEZ].ia_fReading, 240.0f);
  _pInput->ClearInput();
  EXPECT_EQ(Button(48), 0);
  EXPECT_EQ(Button(KID_MOUSEWHEELUP), 0);
  EXPECT_EQ(_pInput->in_aiaAxes[AXIS_MOUSEZ].ia_fReading, 0.0f);
}

// A virtual joystick of SDL's stands in for a device.
TEST_F(InputTest, JoystickAxesAndButtons)
{
  // Four axes, 32 buttons and one hat. The device appears after SetUp has done its detection, so
  // SetKeyNames() has to run again to find it.
  INDEX iDevice = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 32, 1);
  ASSERT_GE(iDevice, 0) << SDL_GetError();
  con_strCapture = "";
  _pInput->SetKeyNames();
  EXPECT_NE(Captured().find("  joysticks found: 1\n  joysticks allowed: 1\n  joy 1:"), std::string::npos) << Captured();
  EXPECT_NE(Captured().find("    4 axes\n    32 buttons\n    POV hat present\n"), std::string::npos) << Captured();
  ASSERT_TRUE(_pInput->in_abJoystickOn[0]);
  EXPECT_FALSE(_pInput->in_abJoystickOn[1]);

  SDL_Joystick *pJoy = SDL_JoystickOpen(iDevice);
  ASSERT_NE(pJoy, nullptr);
  SDL_JoystickSetVirtualAxis(pJoy, 0, -32768);
  SDL_JoystickSetVirtualAxis(pJoy, 1, 32767);
  SDL_JoystickSetVirtualAxis(pJoy, 2, 0);
  SDL_JoystickSetVirtualButton(pJoy, 3, SDL_PRESSED);
  // The values set on a virtual joystick become its current state only with this update.
  SDL_JoystickUpdate();

  // not polled unless asked to
  _pInput->GetInput(FALSE);
  EXPECT_EQ(_pInput->in_aiaAxes[FIRST_JOYAXIS].ia_fReading, 0.0f);

  _pInput->SetJoyPolling(TRUE);
  _pInput->GetInput(FALSE);
  EXPECT_FLOAT_EQ(_pInput->in_aiaAxes[FIRST_JOYAXIS + 0].ia_fReading, -1.0f);
  EXPECT_FLOAT_EQ(_pInput->in_aiaAxes[FIRST_JOYAXIS + 1].ia_fReading, 1.0f);
  // The middle of -32768..32767 is -0.5, so a raw 0 need not map to exactly 0 and gets a
  // tolerance.
  EXPECT_NEAR(_pInput->in_aiaAxes[FIRST_JOYAXIS + 2].ia_fReading, 0.0f, 1e-4f);
  EXPECT_EQ(_pInput->in_aiaAxes[FIRST_JOYAXIS + 4].ia_fReading, 0.0f);   // the device has four axes
  // A pressed joystick button reads 0x80 where keys and mouse buttons read 0xFF, so code that
  // handles both should test for non-zero.
  EXPECT_EQ(Button(FIRST_JOYBUTTON + 3), 0x80);
  EXPECT_EQ(Button(FIRST_JOYBUTTON + 2), 0);

  SDL_JoystickClose(pJoy);
  // The input object that used the joystick is deleted before the device is detached. A new one
  // takes its place so that _pInput is valid again when teardown runs.
  _pInput->DisableInput();
  delete _pInput;
  _pInput = new CInput;
  SDL_JoystickDetachVirtual(iDevice);
}

}  // namespace
