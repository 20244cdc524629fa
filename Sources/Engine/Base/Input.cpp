/*
 * Turns SDL's keyboard, mouse and joystick state into the button and axis tables of CInput.
 * Construction builds the scancode table, Initialize names everything and opens the joysticks, and
 * EnableInput must come before GetInput does anything. Each full GetInput rebuilds the buttons
 * from _abKeysPressed, then adds the wheel and any polled joysticks; a pre-scan refreshes only the
 * axes. Mouse filtering, precision and wheel notches depend on file-level variables that carry
 * over from one call to the next.
 */
#include <Engine/Base/Input.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ShellDeclarations.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Graphics/ViewPort.h>

#include <SDL.h>

#include <cmath>

CInput *_pInput = NULL;
CTCriticalSection csInput;
CTCriticalSection sl_csInput;

// Indexed by key identifier, not by scancode; _aiScancodeToKid gives the way from one to the
// other.
UBYTE _abKeysPressed[256];
INDEX _iMouseZ = 0;
INDEX _aiScancodeToKid[512];

// The platform's own settings, declared when the input starts.
static CShellDeclarations _sdsInput;
SHELL_SETTING(_sdsInput, "persistent user ", INDEX, inp_bSDLPermitCtrlG, 1);
SHELL_SETTING(_sdsInput, "persistent user ", INDEX, inp_bSDLGrabInput, 1);

static CTString inp_astrAxisTran[MAX_OVERALL_AXES];

// These remember that the last full GetInput reported a wheel press, so that the next one reports
// a release.
static BOOL _bWheelUp = FALSE;
static BOOL _bWheelDn = FALSE;

// Holds ctJoysticks handles indexed by SDL's device index, with NULL for a device that is not
// open. CloseJoysticks frees both the handles and the array.
static SDL_Joystick **sticks = NULL;
static INDEX ctJoysticks = 0;

// GetInput's memory between frames.
static FLOAT _tmTime = 0.0f;
// Motion and duration of the previous call, kept before filtering and scaling, so the mouse filter
// spans two calls and does not feed on its own output.
static FLOAT fDXOld = 0.0f;
static FLOAT fDYOld = 0.0f;
static FLOAT tmOldDelta = 0.0f;
static SQUAD tvBefore = -1;

// One row ties a button index to the SDL key that triggers it and to the names shown for it.
struct KeyConversion {
  INDEX kc_iKID;                  // key identifier, the button index
  INDEX kc_iSDLKey;               // SDL keycode, -1 when no keyboard event reaches the row
  const char *kc_strName;         // the name
  const char *kc_strTranslated;   // translatable literal, or "" when the name is used as it is
};

#define NOKEY (-1)

// The identifiers have gaps between groups and index both _abKeysPressed and in_aubButtons, so
// each must stay below 256. NOKEY rows still get names and are still copied by GetInput, but no
// scancode leads to them.
static const KeyConversion _akcKeys[] = {
  {0, NOKEY, "None", "ETRSNone"},

  {17, SDLK_1, "1", ""}, {18, SDLK_2, "2", ""}, {19, SDLK_3, "3", ""}, {20, SDLK_4, "4", ""},
  {21, SDLK_5, "5", ""}, {22, SDLK_6, "6", ""}, {23, SDLK_7, "7", ""}, {24, SDLK_8, "8", ""},
  {25, SDLK_9, "9", ""}, {26, SDLK_0, "0", ""}, {27, SDLK_MINUS, "-", ""}, {28, SDLK_EQUALS, "=", ""},

  {32, SDLK_q, "Q", ""}, {33, SDLK_w, "W", ""}, {34, SDLK_e, "E", ""}, {35, SDLK_r, "R", ""},
  {36, SDLK_t, "T", ""}, {37, SDLK_y, "Y", ""}, {38, SDLK_u, "U", ""}, {39, SDLK_i, "I", ""},
  {40, SDLK_o, "O", ""}, {41, SDLK_p, "P", ""}, {42, SDLK_LEFTBRACKET, "[", ""},
  {43, SDLK_RIGHTBRACKET, "]", ""}, {44, SDLK_BACKSLASH, "\\", ""},

  {48, SDLK_a, "A", ""}, {49, SDLK_s, "S", ""}, {50, SDLK_d, "D", ""}, {51, SDLK_f, "F", ""},
  {52, SDLK_g, "G", ""}, {53, SDLK_h, "H", ""}, {54, SDLK_j, "J", ""}, {55, SDLK_k, "K", ""},
  {56, SDLK_l, "L", ""}, {57, SDLK_SEMICOLON, ";", ""}, {58, SDLK_QUOTE, "'", ""},

  {64, SDLK_z, "Z", ""}, {65, SDLK_x, "X", ""}, {66, SDLK_c, "C", ""}, {67, SDLK_v, "V", ""},
  {68, SDLK_b, "B", ""}, {69, SDLK_n, "N", ""}, {70, SDLK_m, "M", ""}, {71, SDLK_COMMA, ",", ""},
  {72, SDLK_PERIOD, ".", ""}, {73, SDLK_SLASH, "/", ""},

  {81, SDLK_F1, "F1", ""}, {82, SDLK_F2, "F2", ""}, {83, SDLK_F3, "F3", ""}, {84, SDLK_F4, "F4", ""},
  {85, SDLK_F5, "F5", ""}, {86, SDLK_F6, "F6", ""}, {87, SDLK_F7, "F7", ""}, {88, SDLK_F8, "F8", ""},
  {89, SDLK_F9, "F9", ""}, {90, SDLK_F10, "F10", ""}, {91, SDLK_F11, "F11", ""}, {92, SDLK_F12, "F12", ""},

  {96, SDLK_ESCAPE, "Escape", "ETRSEscape"}, {97, NOKEY, "Tilde", "ETRSTilde"},
  {98, SDLK_BACKSPACE, "Backspace", "ETRSBackspace"}, {99, SDLK_TAB, "Tab", "ETRSTab"},
  {100, SDLK_CAPSLOCK, "Caps Lock", "ETRSCaps Lock"}, {101, SDLK_RETURN, "Enter", "ETRSEnter"},
  {102, SDLK_SPACE, "Space", "ETRSSpace"},

  {112, SDLK_LSHIFT, "Left Shift", "ETRSLeft Shift"}, {113, SDLK_RSHIFT, "Right Shift", "ETRSRight Shift"},
  {114, SDLK_LCTRL, "Left Control", "ETRSLeft Control"}, {115, SDLK_RCTRL, "Right Control", "ETRSRight Control"},
  {116, SDLK_LALT, "Left Alt", "ETRSLeft Alt"}, {117, SDLK_RALT, "Right Alt", "ETRSRight Alt"},

  {128, SDLK_UP, "Arrow Up", "ETRSArrow Up"}, {129, SDLK_DOWN, "Arrow Down", "ETRSArrow Down"},
  {130, SDLK_LEFT, "Arrow Left", "ETRSArrow Left"}, {131, SDLK_RIGHT, "Arrow Right", "ETRSArrow Right"},
  {132, SDLK_INSERT, "Insert", "ETRSInsert"}, {133, SDLK_DELETE, "Delete", "ETRSDelete"},
  {134, SDLK_HOME, "Home", "ETRSHome"}, {135, SDLK_END, "End", "ETRSEnd"},
  {136, SDLK_PAGEUP, "Page Up", "ETRSPage Up"}, {137, SDLK_PAGEDOWN, "Page Down", "ETRSPage Down"},
  {138, SDLK_PRINTSCREEN, "Print Screen", "ETRSPrint Screen"},
  {139, SDLK_SCROLLLOCK, "Scroll Lock", "ETRSScroll Lock"}, {140, SDLK_PAUSE, "Pause", "ETRSPause"},

  {144, SDLK_KP_0, "Num 0", ""}, {145, SDLK_KP_1, "Num 1", ""}, {146, SDLK_KP_2, "Num 2", ""},
  {147, SDLK_KP_3, "Num 3", ""}, {148, SDLK_KP_4, "Num 4", ""}, {149, SDLK_KP_5, "Num 5", ""},
  {150, SDLK_KP_6, "Num 6", ""}, {151, SDLK_KP_7, "Num 7", ""}, {152, SDLK_KP_8, "Num 8", ""},
  {153, SDLK_KP_9, "Num 9", ""}, {154, SDLK_KP_PERIOD, "Num .", ""},

  {160, SDLK_NUMLOCKCLEAR, "Num Lock", ""}, {161, SDLK_KP_DIVIDE, "Num /", ""},
  {162, SDLK_KP_MULTIPLY, "Num *", ""}, {163, SDLK_KP_MINUS, "Num -", ""},
  {164, SDLK_KP_PLUS, "Num +", ""}, {165, SDLK_KP_ENTER, "Num Enter", "ETRSNum Enter"},

  {192, NOKEY, "Mouse Button 1", "ETRSMouse Button 1"}, {193, NOKEY, "Mouse Button 2", "ETRSMouse Button 2"},
  {194, NOKEY, "Mouse Button 3", "ETRSMouse Button 3"}, {195, NOKEY, "Mouse Button 4", "ETRSMouse Button 4"},
  {196, NOKEY, "Mouse Button 5", "ETRSMouse Button 5"},
  {197, NOKEY, "Mouse Wheel Up", "ETRSMouse Wheel Up"}, {198, NOKEY, "Mouse Wheel Down", "ETRSMouse Wheel Down"},

  {208, NOKEY, "2nd Mouse Button 1", "ETRS2nd Mouse Button 1"},
  {209, NOKEY, "2nd Mouse Button 2", "ETRS2nd Mouse Button 2"},
  {210, NOKEY, "2nd Mouse Button 3", "ETRS2nd Mouse Button 3"},
};
// A row added to or removed from the table must be counted here too.
static_assert(ARRAYCOUNT(_akcKeys) == 112, "the key table has 112 rows");

static void PlatformSetup(void)
{
  _pShell->DeclareSymbols(_sdsInput);
  // Scancodes without a row must read -1, because 0 is itself a valid identifier, KID_NONE.
  for (INDEX i = 0; i < (INDEX)ARRAYCOUNT(_aiScancodeToKid); i++) {
    _aiScancodeToKid[i] = -1;
  }
  for (const KeyConversion &kc : _akcKeys) {
    if (kc.kc_iSDLKey == NOKEY) {
      continue;
    }
    // SDL resolves the keycode through its current keyboard layout, so the table reflects the
    // layout at construction and is not rebuilt later in this code.
    _aiScancodeToKid[SDL_GetScancodeFromKey(kc.kc_iSDLKey)] = kc.kc_iKID;
  }
  // scancode 0 stands for "no scancode": keys SDL cannot place must not land on a row
  _aiScancodeToKid[0] = -1;
  sl_csInput.cs_iIndex = 3000;
}

CInput::CInput(void)
{
  in_bLastPrescan = FALSE;
  in_bEnabled = FALSE;
  in_bPollJoysticks = FALSE;
  for (INDEX i = 0; i < MAX_OVERALL_AXES; i++) {
    InputAxis &ia = in_aiaAxes[i];
    ia.ia_fReading = 0.0f;
    ia.ia_bExisting = FALSE;
  }
  for (INDEX i = 0; i < MAX_OVERALL_BUTTONS; i++) {
    in_aubButtons[i] = 0;
  }
  PlatformSetup();
}

// Leaves the same state as at program start, so it can be repeated, and it does nothing harmful
// when no joystick was ever found.
static void CloseJoysticks(void)
{
  for (INDEX i = 0; i < ctJoysticks; i++) {
    if (sticks[i] != NULL) {
      SDL_JoystickClose(sticks[i]);
    }
  }
  delete[] sticks;
  sticks = NULL;
  ctJoysticks = 0;
}

CInput::~CInput(void)
{
  CloseJoysticks();
}

void CInput::Initialize(void)
{
  CPrintF("Detecting input devices...\n");
  SetKeyNames();
  CPrintF("\n");
}

// Besides the names this also closes and reopens the joysticks, so handles taken from the array
// earlier are no longer valid afterwards.
void CInput::SetKeyNames(void)
{
  // The key table covers only part of the range, so every button first gets a name that marks it
  // as unused.
  for (INDEX i = 0; i < MAX_OVERALL_BUTTONS; i++) {
    in_astrButtonNames[i] = "None";
    in_astrButtonNamesTra[i] = Translate("ETRSNone");
  }
  for (const KeyConversion &kc : _akcKeys) {
    in_astrButtonNames[kc.kc_iKID] = kc.kc_strName;
    in_astrButtonNamesTra[kc.kc_iKID] = kc.kc_strTranslated[0] != 0 ? TranslateConst(kc.kc_strTranslated, 4) : kc.kc_strName;
  }

  static const char *const astrMouseAxes[] = {"None", "mouse X", "mouse Y", "mouse Z", "2nd mouse X", "2nd mouse Y"};
  static const char *const astrMouseAxesTra[] = {"ETRSNone", "ETRSmouse X", "ETRSmouse Y", "ETRSmouse Z",
                                                 "ETRS2nd mouse X", "ETRS2nd mouse Y"};
  // The axes below FIRST_JOYAXIS are the fixed ones, so both name arrays need exactly that many
  // entries.
  for (INDEX i = 0; i < FIRST_JOYAXIS; i++) {
    in_aiaAxes[i].ia_strName = astrMouseAxes[i];
    inp_astrAxisTran[i] = Translate(astrMouseAxesTra[i]);
  }

  // handles of an earlier detection are closed before the devices are counted again
  CloseJoysticks();
  INDEX ctFound = PlatformGetJoystickCount();
  CPrintF("  joysticks found: %d\n", ctFound);
  // The smaller number wins: with 3 found and 2 allowed, only joysticks 0 and 1 are opened. A
  // negative count from SDL opens none.
  INDEX ctAllowed = ctFound < inp_ctJoysticksAllowed ? ctFound : inp_ctJoysticksAllowed;
  CPrintF("  joysticks allowed: %d\n", ctAllowed);

  for (INDEX iJoy = 0; iJoy < MAX_JOYSTICKS; iJoy++) {
    // The comparison comes first so that CheckJoystick is not called for an index outside the
    // handle array. Names are given to all eight places, present or not.
    in_abJoystickOn[iJoy] = iJoy < ctAllowed && CheckJoystick(iJoy);
    AddJoystickAbbilities(iJoy);
  }
}

// PlatformGetJoystickCount must have made the handle array, and iJoy must lie inside it. On
// failure the array keeps its NULL and the axes are left as they were.
BOOL CInput::CheckJoystick(INDEX iJoy)
{
  CPrintF("  joy %d:", iJoy + 1);
  CPrintF(" '%s'\n", SDL_JoystickNameForIndex(iJoy));
  SDL_Joystick *pJoy = SDL_JoystickOpen(iJoy);
  if (pJoy == NULL) {
    CPrintF("   ...can't open joystick.\n   reason: %s\n", SDL_GetError());
    return FALSE;
  }
  sticks[iJoy] = pJoy;
  INDEX ctAxes = SDL_JoystickNumAxes(pJoy);
  CPrintF("    %d axes\n", ctAxes);
  CPrintF("    %d buttons\n", SDL_JoystickNumButtons(pJoy));
  if (SDL_JoystickNumHats(pJoy) > 0) {
    CPrintF("    POV hat present\n");
  }
  for (INDEX iAxis = 0; iAxis < MAX_AXES_PER_JOYSTICK; iAxis++) {
    // Each joystick owns a block of six axes: the third axis of the second joystick is 6 + 1 * 6 +
    // 2 = 14.
    InputAxis &ia = in_aiaAxes[FIRST_JOYAXIS + iJoy * MAX_AXES_PER_JOYSTICK + iAxis];
    ia.ia_slMax = 32767;
    ia.ia_slMin = -32768;
    // Axes the device lacks are marked absent, and ScanJoystick then reports them as 0.
    ia.ia_bExisting = ctAxes > iAxis;
  }
  return TRUE;
}

void CInput::AddJoystickAbbilities(INDEX iJoy)
{
  // Joysticks are numbered from 1 in the names, while their buttons are numbered from 0.
  CTString strPrefix(0, "Joy %d", iJoy + 1);
  CTString strPrefixTra(0, TranslateConst("Joy %d", 0), iJoy + 1);

  static const char *const astrAxes[] = {" Axis X", " Axis Y", " Axis Z", " Axis R", " Axis U", " Axis V"};
  static const char *const astrAxesTra[] = {"ETRS Axis X", "ETRS Axis Y", "ETRS Axis Z",
                                            "ETRS Axis R", "ETRS Axis U", "ETRS Axis V"};
  for (INDEX iAxis = 0; iAxis < MAX_AXES_PER_JOYSTICK; iAxis++) {
    INDEX iOverall = FIRST_JOYAXIS + iJoy * MAX_AXES_PER_JOYSTICK + iAxis;
    in_aiaAxes[iOverall].ia_strName = strPrefix + astrAxes[iAxis];
    inp_astrAxisTran[iOverall] = strPrefixTra + Translate(astrAxesTra[iAxis]);
  }

  // For the second joystick this is 256 + 36 = 292, so its buttons take 292 to 323 and its hat
  // directions 324 to 327.
  INDEX iFirst = FIRST_JOYBUTTON + iJoy * MAX_BUTTONS_PER_JOYSTICK;
  for (INDEX iButton = 0; iButton < 32; iButton++) {
    in_astrButtonNames[iFirst + iButton] = strPrefix + CTString(0, " Button %d", iButton);
    in_astrButtonNamesTra[iFirst + iButton] = strPrefixTra + CTString(0, Translate("ETRS Button %d"), iButton);
  }
  static const char *const astrPOV[] = {" POV N", " POV E", " POV S", " POV W"};
  static const char *const astrPOVTra[] = {"ETRS POV N", "ETRS POV E", "ETRS POV S", "ETRS POV W"};
  for (INDEX iPOV = 0; iPOV < 4; iPOV++) {
    in_astrButtonNames[iFirst + 32 + iPOV] = strPrefix + astrPOV[iPOV];
    in_astrButtonNamesTra[iFirst + 32 + iPOV] = strPrefixTra + Translate(astrPOVTra[iPOV]);
  }
}

// Overwrites the handle array without freeing it, so CloseJoysticks has to run first, as
// SetKeyNames does. With no joysticks no array is made and sticks stays NULL.
INDEX CInput::PlatformGetJoystickCount(void)
{
  INDEX ct = SDL_NumJoysticks();
  if (ct > 0) {
    sticks = new SDL_Joystick *[ct];
    // CheckJoystick fills only the entries it opens; the NULLs let CloseJoysticks and ScanJoystick
    // recognise the rest.
    for (INDEX i = 0; i < ct; i++) {
      sticks[i] = NULL;
    }
    ctJoysticks = ct;
  }
  return ct;
}

void CInput::EnableInput(void *pvWindow)
{
  (void)pvWindow;
  if (in_bEnabled) {
    return;
  }
  // With joystick events on, SDL refreshes the joystick state while events are pumped, and that
  // state is what ScanJoystick reads.
  SDL_JoystickEventState(SDL_ENABLE);
  SDL_SetRelativeMouseMode(inp_bSDLGrabInput != 0 ? SDL_TRUE : SDL_FALSE);
  // Key releases may have gone unseen while input was off, so keys marked earlier must not count
  // as still held.
  memset(_abKeysPressed, 0, sizeof(_abKeysPressed));
  in_bEnabled = TRUE;
  // Polling starts switched off after each enable, so SetJoyPolling has to be called after this,
  // not before.
  in_bPollJoysticks = FALSE;
}

void CInput::EnableInput(CViewPort *pvp)
{
  // The cast selects the void pointer overload.
  EnableInput(static_cast<void *>(pvp->vp_hWndParent));
}

// The button states and axis readings keep their last values; ClearInput resets them.
void CInput::DisableInput(void)
{
  if (!in_bEnabled) {
    return;
  }
  SDL_JoystickEventState(SDL_DISABLE);
  SDL_SetRelativeMouseMode(SDL_FALSE);
  in_bEnabled = FALSE;
  in_bPollJoysticks = FALSE;
}

// Keys marked in _abKeysPressed are not touched, so a key still held shows up again at the next
// full GetInput.
void CInput::ClearInput(void)
{
  memset(in_aubButtons, 0, sizeof(in_aubButtons));
  for (INDEX i = 0; i < MAX_OVERALL_AXES; i++) {
    in_aiaAxes[i].ia_fReading = 0.0f;
  }
}

void CInput::ClearRelativeMouseMotion(void)
{
  // SDL restarts its count of relative motion on every read, so reading without keeping the result
  // discards it.
  SDL_GetRelativeMouseState(NULL, NULL);
}

void CInput::SetJoyPolling(BOOL bPoll)
{
  in_bPollJoysticks = bPoll;
}

const CTString &CInput::GetAxisTransName(INDEX iAxis) const
{
  return inp_astrAxisTran[iAxis];
}

// Seconds since the previous call, from the timer's counter; at least a millisecond.
static FLOAT FrameTime(void)
{
  SQUAD llNow = _pTimer->GetHighPrecisionTimer().tv_llValue;
  FLOAT tmDelta = (FLOAT)((DOUBLE)(llNow - tvBefore) / (DOUBLE)_pTimer->tm_llCounterFrequency);
  tvBefore = llNow;
  // The lower limit keeps the divisor in the mouse filter above zero even when two calls fall on
  // the same counter value.
  return tmDelta < 0.001f ? 0.001f : tmDelta;
}

void CInput::GetInput(BOOL bPreScan)
{
  if (!in_bEnabled || (bPreScan && !inp_bAllowPrescan)) {
    return;
  }

  if (!bPreScan) {
    // Starting from zero releases every button not set again below, including those of joysticks
    // that are no longer polled.
    memset(in_aubButtons, 0, sizeof(in_aubButtons));
    for (const KeyConversion &kc : _akcKeys) {
      if (_abKeysPressed[kc.kc_iKID]) {
        in_aubButtons[kc.kc_iKID] = 0xFF;
      }
    }
  }

  int iDX = 0, iDY = 0;
  // The read uses up the motion, so what a pre-scan picks up is not seen again by the full call
  // that follows.
  SDL_GetRelativeMouseState(&iDX, &iDY);
  FLOAT fDX = (FLOAT)(SWORD)iDX;
  FLOAT fDY = (FLOAT)(SWORD)iDY;

  FLOAT fSensitivity = inp_fMouseSensitivity;
  if (inp_bAllowMouseAcceleration) {
    fSensitivity *= 0.25f;
  }
  if (inp_bMousePrecision) {
    FLOAT fDistance = sqrtf(fDX * fDX + fDY * fDY);
    // The counter grows by a fixed 0.05 per slow call, whatever the frame rate, and one faster
    // movement resets it. With a timeout of 0.12 the third slow call in a row, at 0.15, is the
    // first with reduced sensitivity.
    _tmTime = fDistance < inp_fMousePrecisionThreshold ? _tmTime + 0.05f : 0.0f;
    if (_tmTime > inp_fMousePrecisionTimeout) {
      fSensitivity /= inp_fMousePrecisionFactor;
    }
  }

  FLOAT tmDelta = FrameTime();
  FLOAT fDXPrev = fDXOld, fDYPrev = fDYOld, tmPrev = tmOldDelta;
  fDXOld = fDX;
  fDYOld = fDY;
  tmOldDelta = tmDelta;
  if (inp_bFilterMouse) {
    // The average is weighted by duration: a motion of 10 over 0.02 s after one of 4 over 0.01 s
    // gives (0.2 + 0.04) / 0.03 = 8. On the first call the previous duration is 0, so the motion
    // passes unchanged.
    fDX = (fDX * tmDelta + fDXPrev * tmPrev) / (tmDelta + tmPrev);
    fDY = (fDY * tmDelta + fDYPrev * tmPrev) / (tmDelta + tmPrev);
  }

  fDX *= fSensitivity;
  fDY *= fSensitivity;
  // screen y grows downwards, the view's pitch upwards
  if (!inp_bInvertMouse) {
    fDY = -fDY;
  }
  in_aiaAxes[AXIS_MOUSEX].ia_fReading = fDX;
  in_aiaAxes[AXIS_MOUSEY].ia_fReading = fDY;
  // Taken before the notch handling below reduces the counter, so the reading still includes the
  // notch reported in this call.
  in_aiaAxes[AXIS_MOUSEZ].ia_fReading = (FLOAT)_iMouseZ;

  // each wheel notch is one press followed by one frame released, so that bound
  // actions see separate presses
  if (!bPreScan) {
    // A counter of 240 gives a press leaving 120, a release, a press leaving 0, then a release. A
    // remainder smaller than a notch still counts as one press, since the counter stops at zero.
    if (_iMouseZ > 0) {
      if (_bWheelUp) {
        in_aubButtons[KID_MOUSEWHEELUP] = 0x00;
        _bWheelUp = FALSE;
      } else {
        in_aubButtons[KID_MOUSEWHEELUP] = 0xFF;
        _iMouseZ = _iMouseZ - 120 > 0 ? _iMouseZ - 120 : 0;
        _bWheelUp = TRUE;
      }
    } else {
      _bWheelUp = FALSE;
      if (_iMouseZ < 0) {
        if (_bWheelDn) {
          in_aubButtons[KID_MOUSEWHEELDOWN] = 0x00;
        } else {
          in_aubButtons[KID_MOUSEWHEELDOWN] = 0xFF;
          _iMouseZ = _iMouseZ + 120 < 0 ? _iMouseZ + 120 : 0;
        }
      }
    }
    // The button was cleared at the start of this call, so the flag is set only if this very call
    // reported a downward press.
    _bWheelDn = in_aubButtons[KID_MOUSEWHEELDOWN] != 0;
  }

  in_bLastPrescan = bPreScan;

  if (inp_bForceJoystickPolling || in_bPollJoysticks) {
    for (INDEX iJoy = 0; iJoy < MAX_JOYSTICKS; iJoy++) {
      // The setting is compared again here, so lowering it takes effect at once, while raising it
      // needs a new detection to open more joysticks.
      if (in_abJoystickOn[iJoy] && iJoy < inp_ctJoysticksAllowed) {
        ScanJoystick(iJoy, bPreScan);
      }
    }
  }
}

BOOL CInput::ScanJoystick(INDEX iJoy, BOOL bPreScan)
{
  // Without an open handle the axes read 0 and the buttons released, and the result is still TRUE.
  SDL_Joystick *pJoy = iJoy < ctJoysticks ? sticks[iJoy] : NULL;
  for (INDEX iAxis = 0; iAxis < MAX_AXES_PER_JOYSTICK; iAxis++) {
    InputAxis &ia = in_aiaAxes[FIRST_JOYAXIS + iJoy * MAX_AXES_PER_JOYSTICK + iAxis];
    if (ia.ia_bExisting && pJoy != NULL) {
      INDEX slRaw = SDL_JoystickGetAxis(pJoy, iAxis);
      // Maps the raw range onto -1 to +1: -32768 gives -1 and 32767 gives +1. As the range is not
      // symmetric, a raw 0 comes out slightly above 0, at about 0.000015.
      ia.ia_fReading = 2.0f * (FLOAT)(slRaw - ia.ia_slMin) / (FLOAT)(ia.ia_slMax - ia.ia_slMin) - 1.0f;
    } else {
      ia.ia_fReading = 0.0f;
    }
  }
  if (!bPreScan) {
    INDEX iFirst = FIRST_JOYBUTTON + iJoy * MAX_BUTTONS_PER_JOYSTICK;
    for (INDEX iButton = 0; iButton < 32; iButton++) {
      // All 32 buttons are asked for even if the device has fewer; SDL answers 0 for those it
      // lacks.
      BOOL bDown = pJoy != NULL && SDL_JoystickGetButton(pJoy, iButton);
      in_aubButtons[iFirst + iButton] = bDown ? 0x80 : 0x00;
    }
  }
  return TRUE;
}
