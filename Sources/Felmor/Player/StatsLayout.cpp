// The layout of the statistics pages.

#include <Felmor/Player/StatsLayout.h>
#include <Felmor/Player/PlayerGlobals.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>

// characters per row; the pages set it from the host's width
static INDEX _ctAlignWidth = 20;

void SetStatsAlignWidth(INDEX ctChars)
{
  _ctAlignWidth = ctChars;
}

INDEX GetStatsAlignWidth(void)
{
  return _ctAlignWidth;
}

// A label that does not fit with its value still keeps one blank before it.
CTString AlignString(const CTString &str)
{
  CTString strFirst = str;
  strFirst.OnlyFirstLine();
  const char *strRest = str.str_String + strlen(strFirst.str_String);
  if (*strRest != 0) {
    strRest++;
  }
  const CTString strSecond = strRest;
  const INDEX ctBlanks = std::max(_ctAlignWidth - strFirst.LengthNaked() - strSecond.LengthNaked(), (INDEX)1);
  return strFirst + MakeEmptyString(ctBlanks, ' ') + strSecond;
}

CTString PadStringRight(const CTString &str, INDEX ct)
{
  return str + MakeEmptyString(std::max(ct - str.LengthNaked(), (INDEX)0), ' ');
}

CTString PadStringLeft(const CTString &str, INDEX ct)
{
  return MakeEmptyString(std::max(ct - str.LengthNaked(), (INDEX)0), ' ') + str;
}

CTString CenterString(const CTString &str)
{
  return MakeEmptyString(std::max((_ctAlignWidth - str.LengthNaked()) / 2, (INDEX)0), ' ') + str;
}

CTString StatsRow(const char *strFormat, ...)
{
  va_list arg;
  va_start(arg, strFormat);
  CTString str;
  str.VPrintF(strFormat, arg);
  va_end(arg);
  return AlignString(str) + "\n";
}
