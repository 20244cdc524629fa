#pragma once
// Session states for the difference tests, fuzzing and seeds: entity blocks ("ENT4", ID,
// length, data) between a head and a tail of other bytes, and the two operations run over byte
// vectors through memory streams.

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/Diff.h>

#include <string>
#include <vector>

namespace difftest {

typedef std::vector<UBYTE> Bytes;

inline void Append(Bytes &aub, const std::string &str)
{
  aub.insert(aub.end(), str.begin(), str.end());
}

inline void AppendLE32(Bytes &aub, ULONG ul)
{
  UBYTE aubValue[4];
  WriteLE32(aubValue, ul);
  aub.insert(aub.end(), aubValue, aubValue + 4);
}

// One entity block with the given ID and data.
inline void AppendEntity(Bytes &aub, ULONG ulID, const Bytes &aubData)
{
  Append(aub, "ENT4");
  AppendLE32(aub, ulID);
  AppendLE32(aub, ULONG(aubData.size()));
  aub.insert(aub.end(), aubData.begin(), aubData.end());
}

struct Entity {
  ULONG ulID;
  Bytes aubData;
};

// A state: the head, the entity blocks in order, the tail.
inline Bytes State(const std::string &strHead, const std::vector<Entity> &aen, const std::string &strTail)
{
  Bytes aub;
  Append(aub, strHead);
  for (const Entity &en : aen) {
    AppendEntity(aub, en.ulID, en.aubData);
  }
  Append(aub, strTail);
  return aub;
}

// A memory stream holding the bytes, at its start.
inline void Load(CTMemoryStream &strm, const Bytes &aub)
{
  if (!aub.empty()) {
    strm.Write_t(aub.data(), SLONG(aub.size()));
  }
  strm.SetPos_t(0);
}

inline Bytes StreamBytes(CTMemoryStream &strm)
{
  return Bytes(strm.ms_pubBuffer, strm.ms_pubBuffer + strm.GetStreamSize());
}

// An operation on two byte strings: its output, and its thrown message ("" when none).
inline Bytes Run(void (*pfnOperation)(CTStream *, CTStream *, CTStream *), const Bytes &aubFirst,
                 const Bytes &aubSecond, std::string &strError)
{
  CTMemoryStream strmFirst, strmSecond, strmOut;
  Load(strmFirst, aubFirst);
  Load(strmSecond, aubSecond);
  strError = "";
  try {
    pfnOperation(&strmFirst, &strmSecond, &strmOut);
  } catch (char *strMessage) {
    strError = strMessage;
  }
  return StreamBytes(strmOut);
}

inline Bytes Diff(const Bytes &aubOld, const Bytes &aubNew, std::string &strError)
{
  return Run(&DIFF_Diff_t, aubOld, aubNew, strError);
}

inline Bytes Undiff(const Bytes &aubOld, const Bytes &aubDiff, std::string &strError)
{
  return Run(&DIFF_Undiff_t, aubOld, aubDiff, strError);
}

}  // namespace difftest
