#pragma once
// What the screen-text holders share: the line loader of the scroll and the text effect (every
// line of a text file, up to its line feed, appended to the holder's array as it stands), the
// text's line height, the fades of a text or a picture, and the step of the clocks that the
// scroll and the credits run on.

#include <Engine/Base/CTString.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Stream.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Templates/StaticStackArray.h>

// The stream's lines counted, the stream read again from its start and each line appended as it
// stands (a line holds at most 1023 characters, carriage returns dropped); throws its errors.
DECL_DLL void ReadTextLines_t(CTStream &strm, CStaticStackArray<CTString> &astrLines);

// The lines counted, the file read again from its start and each line appended; FALSE for an
// empty name, or when the file cannot be opened or read (the error printed to the console, the
// lines read so far kept).
DECL_DLL BOOL LoadTextLines(CStaticStackArray<CTString> &astrLines, const CTFileName &fnm);

// The step of a screen clock in one tick: a tick of real time however fast the game runs, the
// session's real-time factor taken as 1 where it is 0, negative or not finite.
DECL_DLL FLOAT ScreenClockStep(void);

// Text scaled by the port's height / 360, in lines of floor(20 x that scale) pixels; 0 for a
// port less than 18 pixels high, which shows no line.
DECL_DLL INDEX TextLineHeight(INDEX pixPortHeight, FLOAT &fScaling);

// The brightness of a text or a picture, from 0 to 1, at game time t: up from its start over the
// fade-in, which alone decides while it lasts, and down from the fade-out's start over the
// fade-out.
DECL_DLL FLOAT ScreenFade(FLOAT t, FLOAT tmShowStart, FLOAT tmFadeIn, FLOAT tmFadeOutStart, FLOAT tmFadeOut);
