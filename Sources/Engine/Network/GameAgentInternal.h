#pragma once
// What the agent's two halves share besides the module state of GameAgent.h.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

const char *GameAgent_Stamp(void);                   // refreshes _datetime; the stamp of one log line
SQUAD GameAgent_Milliseconds(void);                  // the high-precision timer in milliseconds
void GameAgent_CloseFinished(void);                  // closes _socket once a probe thread has ended
