/*
 * Takes events from SDL, records keys, buttons and wheel for the input layer, and turns events
 * into Windows-style messages. ZE_SDL_InputEventPoll handles one event under the input lock;
 * PeekMessage calls it until an event maps to a message. ZE_RegisterMessageCodes has to run before
 * that, since the registered codes are zero until then. The key, cursor and window queries go
 * straight to SDL and do not use the recorded state.
 */
#include <Engine/Base/SDL/SDLEvents.h>

#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Input.h>

#include <SDL.h>

#include <cstring>

ULONG WM_SYSKEYDOWN = 0;
ULONG WM_LBUTTONDOWN = 0;
ULONG WM_LBUTTONUP = 0;
ULONG WM_RBUTTONDOWN = 0;
ULONG WM_RBUTTONUP = 0;
ULONG WM_PAINT = 0;

static INDEX _iShowCursorCounter = 0;

void ZE_RegisterMessageCodes(void)
{
  // SDL hands out these codes from its user event range, so they do not collide with its own event
  // types in ZVRM_SDL_MSG::message.
  WM_SYSKEYDOWN = SDL_RegisterEvents(1);
  WM_LBUTTONDOWN = SDL_RegisterEvents(1);
  WM_LBUTTONUP = SDL_RegisterEvents(1);
  WM_RBUTTONDOWN = SDL_RegisterEvents(1);
  WM_RBUTTONUP = SDL_RegisterEvents(1);
  WM_PAINT = SDL_RegisterEvents(1);
}

static void MarkKey(SDL_Scancode iScan, UBYTE ubPressed)
{
  INDEX iKid = _aiScancodeToKid[iScan];
  // The table can yield a value that is no index into the 0 to 255 range; such a key is left
  // unrecorded.
  if (iKid >= 0 && iKid <= 255) {
    _abKeysPressed[iKid] = ubPressed;
  }
}

static INDEX MouseButtonKid(Uint8 ubButton)
{
  switch (ubButton) {
  case SDL_BUTTON_LEFT:   return KID_MOUSE1;
  case SDL_BUTTON_MIDDLE: return KID_MOUSE3;
  // SDL counts left, middle, right, while the second key code here is the right button, so the two
  // cross over.
  case SDL_BUTTON_RIGHT:  return KID_MOUSE2;
  case SDL_BUTTON_X1:     return KID_MOUSE4;
  case SDL_BUTTON_X2:     return KID_MOUSE5;
  default:                return -1;
  }
}

int ZE_SDL_InputEventPoll(SDL_Event *pevent)
{
  CTSingleLock slInput(&sl_csInput, FALSE);
  // If the lock is held elsewhere the call reports no event, the same as an empty queue. Nothing
  // is lost, as the event stays with SDL for a later call.
  if (!slInput.TryToLock()) {
    return 0;
  }
  if (!SDL_PollEvent(pevent)) {
    return 0;
  }
  switch (pevent->type) {
  case SDL_KEYDOWN:
    // Control+G releases or takes the mouse, so a windowed player can leave the game
    if ((pevent->key.keysym.mod & KMOD_CTRL) && pevent->key.keysym.sym == SDLK_g && inp_bSDLPermitCtrlG) {
      // This press is not recorded as a key, yet the event is still returned to the host. The grab
      // flag is kept in step with the mouse mode.
      if (SDL_GetRelativeMouseMode()) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        inp_bSDLGrabInput = 0;
      } else {
        SDL_SetRelativeMouseMode(SDL_TRUE);
        inp_bSDLGrabInput = 1;
      }
      break;
    }
    MarkKey(pevent->key.keysym.scancode, 1);
    break;
  case SDL_KEYUP:
    MarkKey(pevent->key.keysym.scancode, 0);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    INDEX iKid = MouseButtonKid(pevent->button.button);
    if (iKid >= 0) {
      _abKeysPressed[iKid] = pevent->button.state == SDL_PRESSED ? 1 : 0;
    }
    break;
  }
  case SDL_MOUSEWHEEL:
    // Steps add up at 120 each: a wheel.y of 2 adds 240 and one of -1 takes 120 away.
    _iMouseZ += pevent->wheel.y * 120;
    break;
  default:
    break;
  }
  return 1;
}

// The event is taken out of the queue whatever ulRemove says, and the window and filter arguments
// have no effect. Events that map to no message are dropped here, after the poll has recorded
// them.
BOOL PeekMessage(ZVRM_SDL_MSG *pmsg, void *pvWindow, ULONG ulFilterMin, ULONG ulFilterMax, ULONG ulRemove)
{
  (void)pvWindow;
  (void)ulFilterMin;
  (void)ulFilterMax;
  (void)ulRemove;
  SDL_Event event;
  while (ZE_SDL_InputEventPoll(&event)) {
    memset(pmsg, 0, sizeof(*pmsg));
    // SDL's own type is the default; the cases below replace it where a registered code fits.
    pmsg->message = event.type;
    switch (event.type) {
    case SDL_QUIT:
      return TRUE;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
        pmsg->message = WM_PAINT;
        return TRUE;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      // Only a press with Alt held changes its code; the release keeps SDL_KEYUP.
      if (event.type == SDL_KEYDOWN && (event.key.keysym.mod & KMOD_ALT)) {
        pmsg->message = WM_SYSKEYDOWN;
      }
      pmsg->wParam = (ULONG)event.key.keysym.sym;
      if (event.key.keysym.sym == SDLK_BACKQUOTE) {
        pmsg->unicode = 0x7E;
      }
      return TRUE;
    case SDL_TEXTINPUT:
      pmsg->wParam = (ULONG)(SLONG)(SBYTE)event.text.text[0];
      return TRUE;
    case SDL_MOUSEMOTION:
      // For x 300 and y 200 this gives 200 * 65536 + 300 = 13107500. The mask keeps a negative x
      // from spilling into the half that holds y.
      pmsg->lParam = ((ULONG)event.motion.y << 16) | ((ULONG)event.motion.x & 0xFFFF);
      return TRUE;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      BOOL bPressed = event.button.state == SDL_PRESSED;
      if (event.button.button == SDL_BUTTON_LEFT) {
        pmsg->message = bPressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        pmsg->message = bPressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      }
      return TRUE;
    }
    case SDL_MOUSEWHEEL:
      // Just the direction is passed on: a turn of three steps still gives one 120, unlike the
      // running sum in _iMouseZ.
      pmsg->wParam = event.wheel.y > 0 ? 0x00780000UL : (event.wheel.y < 0 ? 0xFF880000UL : 0UL);
      return TRUE;
    default:
      break;
    }
  }
  return FALSE;
}

void TranslateMessage(ZVRM_SDL_MSG *pmsg)
{
  (void)pmsg;
}

void DispatchMessage(ZVRM_SDL_MSG *pmsg)
{
  (void)pmsg;
}

int GetKeyState(int iKey)
{
  BOOL bDown = FALSE;
  // Values 1 to 3 stand for the left, right and middle mouse button, in the order of the mask
  // table.
  if (iKey >= 1 && iKey <= 3) {
    static const Uint32 aulMask[] = {SDL_BUTTON_LMASK, SDL_BUTTON_RMASK, SDL_BUTTON_MMASK};
    bDown = (SDL_GetMouseState(NULL, NULL) & aulMask[iKey - 1]) != 0;
  } else {
    STUBBED_AT("this can't possibly be right, yeah?", "Sources/Engine/Base/SDL/SDLEvents", 147);
    const Uint8 *pubKeys = SDL_GetKeyboardState(NULL);
    bDown = pubKeys[SDL_GetScancodeFromKey(iKey)] != 0;
  }
  // The cast makes the result negative, so both a test for below zero and a test of bit 0x8000 see
  // a held key.
  return bDown ? (int)(SWORD)0x8000 : 0;
}

int GetAsyncKeyState(int iKey)
{
  return GetKeyState(iKey);
}

BOOL GetCursorPos(POINT *ppt)
{
  int iX = 0, iY = 0;
  SDL_GetMouseState(&iX, &iY);
  ppt->x = iX;
  ppt->y = iY;
  return TRUE;
}

BOOL ScreenToClient(void *pvWindow, POINT *ppt)
{
  (void)pvWindow;
  (void)ppt;
  return TRUE;
}

int ShowCursor(BOOL bShow)
{
  // Calls nest: after two hides the counter is -2, one show leaves it at -1 with the cursor still
  // hidden, and the second brings it back to 0 and shows it.
  _iShowCursorCounter += bShow ? 1 : -1;
  SDL_ShowCursor(_iShowCursorCounter >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return _iShowCursorCounter;
}

BOOL IsIconic(void *pvWindow)
{
  // No window counts as not minimised, and SDL is not asked about it.
  if (pvWindow == NULL) {
    return FALSE;
  }
  return (SDL_GetWindowFlags(static_cast<SDL_Window *>(pvWindow)) & SDL_WINDOW_MINIMIZED) != 0;
}
