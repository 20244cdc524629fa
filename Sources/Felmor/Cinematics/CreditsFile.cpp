// The credits file that the credits holder shows.

#include <Felmor/Cinematics/CreditsFile.h>

// A line with its trailing blanks removed.
static CTString TrimmedLine_t(CTStream &strm)
{
  CTString strLine;
  strm.GetLine_t(strLine);
  strLine.TrimSpacesRight();
  return strLine;
}

// One entry's lines after its keyword.
static void ReadCreditEntry_t(CTStream &strm, CCreditEntry &cce)
{
  CTString strLine;
  strm.GetLine_t(strLine);
  // Zeroed first because ScanF leaves a number it can't read untouched: "12" alone gives x 12 and
  // y 0.
  cce.cce_iX = 0;
  cce.cce_iY = 0;
  strLine.ScanF("%d,%d", &cce.cce_iX, &cce.cce_iY);
  strm.GetLine_t(strLine);
  cce.cce_fSize = 0.0f;
  strLine.ScanF("%f", &cce.cce_fSize);
  strLine = TrimmedLine_t(strm);
  // Any other word, a misspelt one included, means left.
  cce.cce_iAlign = strLine == "CENTER" ? 3 : strLine == "RIGHT" ? 2 : 1;
  strm.GetLine_t(cce.cce_strTitle);
  strm.GetLine_t(cce.cce_strName);
  strm.GetLine_t(cce.cce_strQuote);
  strm.GetLine_t(strLine);
  cce.cce_fTime = 0.0f;
  strLine.ScanF("%f", &cce.cce_fTime);
}

BOOL ReadCredits_t(CTStream &strm, CStaticStackArray<CCreditEntry> &acceEntries)
{
  if (TrimmedLine_t(strm) != "CREDITS") {
    return FALSE;
  }
  // Entries already in the array belong to the caller and must survive a failed read.
  const INDEX iFirst = acceEntries.Count();
  while (!strm.AtEOF()) {
    CTString strSkipped;
    strm.GetLine_t(strSkipped);
    const CTString strKeyword = TrimmedLine_t(strm);
    if (strKeyword == "END") {
      break;
    }
    if (strKeyword != "ENTRY") {
      // PopUntil takes the index of the last entry to keep, so -1 empties an array that started
      // empty.
      acceEntries.PopUntil(iFirst - 1);
      return FALSE;
    }
    CCreditEntry cce;
    ReadCreditEntry_t(strm, cce);
    // Pushed only once completely read, so an error thrown inside a record leaves no partial entry
    // behind.
    acceEntries.Push() = cce;
  }
  return TRUE;
}
