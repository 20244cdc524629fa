#pragma once
// The event pump and a small emulation of the Windows message calls over SDL2 events. The host
// drains SDL's queue through ZE_SDL_InputEventPoll (or PeekMessage, which calls it), so the
// input layer sees every key, mouse button and wheel event before the host does.

#include <Engine/Base/Types.h>

union SDL_Event;

// Message codes that SDL has no event type for, registered with SDL at engine start-up.
ENGINE_API extern ULONG WM_SYSKEYDOWN;
ENGINE_API extern ULONG WM_LBUTTONDOWN;
ENGINE_API extern ULONG WM_LBUTTONUP;
ENGINE_API extern ULONG WM_RBUTTONDOWN;
ENGINE_API extern ULONG WM_RBUTTONUP;
ENGINE_API extern ULONG WM_PAINT;

// One message, cleared before it is filled.
struct ZVRM_SDL_MSG {
  ULONG message;    // an SDL event type or one of the registered codes
  ULONG wParam;     // keycode; first text byte, sign-extended; wheel +-120 in the high 16 bits
  ULONG lParam;     // mouse motion: y in the high 16 bits, x in the low 16 bits
  UWORD unicode;    // 0x7E for the back-quote key, else 0
};

struct POINT {
  SLONG x;
  SLONG y;
};

ENGINE_API void ZE_RegisterMessageCodes(void);                  // six SDL event types, in declaration order

ENGINE_API int ZE_SDL_InputEventPoll(SDL_Event *pevent);        // next event, recorded for the input; 0 when none
ENGINE_API BOOL PeekMessage(ZVRM_SDL_MSG *pmsg, void *pvWindow, ULONG ulFilterMin, ULONG ulFilterMax,
                            ULONG ulRemove);                    // next event that maps to a message
ENGINE_API void TranslateMessage(ZVRM_SDL_MSG *pmsg);           // nothing
ENGINE_API void DispatchMessage(ZVRM_SDL_MSG *pmsg);            // nothing
ENGINE_API int GetKeyState(int iKey);                           // -32768 while down, else 0
ENGINE_API int GetAsyncKeyState(int iKey);                      // the same
ENGINE_API BOOL GetCursorPos(POINT *ppt);                       // mouse position in the focus window
ENGINE_API BOOL ScreenToClient(void *pvWindow, POINT *ppt);     // positions are window-relative already
ENGINE_API int ShowCursor(BOOL bShow);                          // counter; cursor shown while >= 0
ENGINE_API BOOL IsIconic(void *pvWindow);                       // the SDL window is minimised
