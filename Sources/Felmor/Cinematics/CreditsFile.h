#pragma once
// The credits file that the credits holder shows: a first line "CREDITS" (any case, trailing
// blanks allowed), then records of a skipped line and a keyword line; "ENTRY" is followed by the
// entry's x and y ("%d,%d"), its size ("%f"), its alignment word, its three lines of text and its
// time ("%f"); "END", or the file's end where a record would start, ends it.

#include <Engine/Base/CTString.h>
#include <Engine/Base/Stream.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Templates/StaticStackArray.h>

// One entry of the credits: a heading and two lines below it, placed in 1/480 of the screen's
// height. An entry with a time closes a page shown that long; one without joins the next page.
class DECL_DLL CCreditEntry {
public:
  CTString cce_strTitle;    // drawn large, always in the display font
  CTString cce_strName;     // below it, largest
  CTString cce_strQuote;    // below that, smallest
  INDEX cce_iAlign = 1;     // 1 left, 2 right ("RIGHT"), 3 centred on x ("CENTER")
  INDEX cce_iX = 0;
  INDEX cce_iY = 0;         // of the heading
  FLOAT cce_fSize = 0.0f;   // text size factor
  FLOAT cce_fTime = 0.0f;   // seconds its page is shown; 0 joins the next entry's page
};

// The file's entries appended. FALSE for another first line, or for an unknown keyword, which
// takes back the entries this read appended. Throws the stream's error, such as a file that ends
// inside a record, keeping them. Numbers a line does not hold are read as 0.
DECL_DLL BOOL ReadCredits_t(CTStream &strm, CStaticStackArray<CCreditEntry> &acceEntries);
