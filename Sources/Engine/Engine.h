#pragma once
// The engine's life: the host sets its flags, calls ZE_InitEngine once, runs its frame loop
// and calls ZE_EndEngine at the end. Start-up builds every singleton in a fixed order, finds the
// game's directories, reports the system to the log and declares the start-up settings;
// shut-down takes everything down again in a fixed order.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

class CFontData;

// Set by the host before start-up.
ENGINE_API extern BOOL _bDedicatedServer;  // a dedicated server: console also to standard output
ENGINE_API extern CTString _strLogFile;    // base name of the log and of the data directory cache; "" = "ZelkorVrem"

// Set by start-up.
ENGINE_API extern CTString _strEngineBuild;     // the build text of the banner
ENGINE_API extern BOOL _bWorldEditorApp;        // the game id is "ZelkorEditor"
ENGINE_API extern BOOL _bNeedPretouch;          // set when device caches were dropped; cleared by ZE_PretouchIfNeeded
ENGINE_API extern CFontData *_pfdDisplayFont;   // made by ZE_LoadDefaultFonts
ENGINE_API extern CFontData *_pfdConsoleFont;

// Set by the host when it likes.
ENGINE_API extern FLOAT _fPlayerFOVAdjuster;    // multiplies the player's field of view where the game corrects it; 1

ENGINE_API void ZE_InitEngine(const char *strArgv0, CTString strGameID); // start-up; FatalError when the game cannot run
ENGINE_API void ZE_EndEngine(void);                  // shut-down; a second call deletes nothing
ENGINE_API void ZE_LoadDefaultFonts(void);           // the display and console fonts; FatalError when missing
ENGINE_API void ZE_UpdateWindowHandle(void *hwndMain); // nothing on this platform
ENGINE_API void ZE_PretouchIfNeeded(void);           // clears _bNeedPretouch
