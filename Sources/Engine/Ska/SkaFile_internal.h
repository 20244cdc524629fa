#pragma once
// What the readers of skeleton and animation-set files share: counts are checked before
// anything is allocated for them, and a damaged file throws "File '<name>'\n<what>".

#include <Engine/Base/Types.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Serial.h>
#include <Engine/Base/Stream.h>

// A count from the file: not negative, and that many records of at least sqRecordBytes each fit
// in what the stream has left.
inline void SkaCheckCount_t(CTStream *pstr, INDEX ct, SQUAD sqRecordBytes, CSerial &ser, const char *strInvalid)
{
  const SQUAD sqLeft = (SQUAD)pstr->GetStreamSize() - pstr->GetPos_t();
  if (ct < 0 || (SQUAD)ct * sqRecordBytes > sqLeft) {
    ThrowF_t("File '%s'\n%s", (const char *)ser.ser_FileName, strInvalid);
  }
}

// The same for the count read next.
inline INDEX SkaReadCount_t(CTStream *pstr, SQUAD sqRecordBytes, CSerial &ser, const char *strInvalid)
{
  INDEX ct;
  *pstr >> ct;
  SkaCheckCount_t(pstr, ct, sqRecordBytes, ser, strInvalid);
  return ct;
}
