#pragma once
// Keyboard, mouse and up to eight joysticks as one table of 544 buttons and 54 axes, sampled
// once per frame by the host. Keys and mouse buttons arrive through the event pump
// (ZE_SDL_InputEventPoll), which marks them in _abKeysPressed; GetInput copies that table into
// the button states, reads the mouse motion and the wheel, and polls the joysticks.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Synchronization.h>

class CViewPort;

#define MAX_JOYSTICKS        8
#define MAX_AXES_PER_JOYSTICK 6
#define MAX_BUTTONS_PER_JOYSTICK 36   // 32 buttons and four hat directions
#define MAX_OVERALL_BUTTONS  (256 + MAX_JOYSTICKS * MAX_BUTTONS_PER_JOYSTICK)  // 544
#define FIRST_JOYAXIS        6
#define MAX_OVERALL_AXES     (FIRST_JOYAXIS + MAX_JOYSTICKS * MAX_AXES_PER_JOYSTICK) // 54
#define FIRST_JOYBUTTON      256

// Button indices of the keyboard and mouse: the key identifiers of the key table.
#define KID_NONE          0
#define KID_G             52
#define KID_TILDE         97
#define KID_MOUSE1        192
#define KID_MOUSE2        193
#define KID_MOUSE3        194
#define KID_MOUSE4        195
#define KID_MOUSE5        196
#define KID_MOUSEWHEELUP  197
#define KID_MOUSEWHEELDOWN 198

// Axis indices.
#define AXIS_NONE   0
#define AXIS_MOUSEX 1
#define AXIS_MOUSEY 2
#define AXIS_MOUSEZ 3

struct ENGINE_API InputAxis {
  CTString ia_strName;    // the axis name
  FLOAT ia_fReading;      // joystick -1 to +1; mouse: scaled motion of the last frame (Z: wheel counter)
  BOOL ia_bExisting;      // the joystick has this axis
  INDEX ia_slMax;         // the device's largest raw value
  INDEX ia_slMin;         // the device's smallest raw value
};

class ENGINE_API CInput {
public:
  BOOL in_bLastPrescan;                                  // pre-scan flag of the last GetInput that ran
  BOOL in_bEnabled;                                      // between EnableInput and DisableInput
  BOOL in_bPollJoysticks;                                // joysticks are polled (SetJoyPolling)
  InputAxis in_aiaAxes[MAX_OVERALL_AXES];                // the axes
  CTString in_astrButtonNames[MAX_OVERALL_BUTTONS];      // button names
  CTString in_astrButtonNamesTra[MAX_OVERALL_BUTTONS];   // translated button names
  UBYTE in_aubButtons[MAX_OVERALL_BUTTONS];              // 0 released; keys 0xFF, joystick buttons 0x80
  BOOL in_abJoystickOn[MAX_JOYSTICKS];                   // opened at detection, may be read

  CInput(void);                                          // nothing enabled; declares the SDL settings
  ~CInput(void);                                         // closes the joysticks
  void Initialize(void);                                 // names the buttons and detects joysticks
  void SetKeyNames(void);                                // (re)names everything; also after translation
  void EnableInput(void *pvWindow);                      // start reading for an SDL window
  void EnableInput(CViewPort *pvp);                      // the same for a view port's window
  void DisableInput(void);                               // stop reading
  void GetInput(BOOL bPreScan);                          // sample the devices for this frame
  void ClearInput(void);                                 // all buttons and readings to 0
  void ClearRelativeMouseMotion(void);                   // discard the motion SDL has gathered
  void SetJoyPolling(BOOL bPoll);                        // joysticks polled or not
  const CTString &GetAxisTransName(INDEX iAxis) const;   // translated axis name
  BOOL ScanJoystick(INDEX iJoy, BOOL bPreScan);          // read one joystick's axes and buttons
  BOOL CheckJoystick(INDEX iJoy);                        // open and describe one joystick
  void AddJoystickAbbilities(INDEX iJoy);                // name one joystick's axes and buttons
  INDEX PlatformGetJoystickCount(void);                  // SDL's count; makes the handle array
};

ENGINE_API extern CInput *_pInput;                       // the one input object, made at start-up
ENGINE_API extern CTCriticalSection csInput;             // a further lock of the input; never taken

// Written by the event pump, read by GetInput.
ENGINE_API extern UBYTE _abKeysPressed[256];             // 1 while a key or mouse button is down
ENGINE_API extern INDEX _iMouseZ;                        // wheel: +120 a notch up, -120 down
ENGINE_API extern INDEX _aiScancodeToKid[512];           // key identifier per SDL scancode, or -1
ENGINE_API extern CTCriticalSection sl_csInput;          // the input lock the event pump takes

// Settings. The SDL ones are declared by the input; the others by the network library.
ENGINE_API extern INDEX inp_bSDLPermitCtrlG;             // Control+G toggles the mouse grab
ENGINE_API extern INDEX inp_bSDLGrabInput;               // relative mouse mode while input is on
ENGINE_API extern INDEX inp_bAllowPrescan;
ENGINE_API extern FLOAT inp_fMouseSensitivity;
ENGINE_API extern INDEX inp_bAllowMouseAcceleration;
ENGINE_API extern INDEX inp_bMousePrecision;
ENGINE_API extern FLOAT inp_fMousePrecisionThreshold;
ENGINE_API extern FLOAT inp_fMousePrecisionTimeout;
ENGINE_API extern FLOAT inp_fMousePrecisionFactor;
ENGINE_API extern INDEX inp_bFilterMouse;
ENGINE_API extern INDEX inp_bInvertMouse;
ENGINE_API extern INDEX inp_bForceJoystickPolling;
ENGINE_API extern INDEX inp_ctJoysticksAllowed;
