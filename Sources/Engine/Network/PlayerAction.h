#pragma once
// One player's input for one game tick: how the player wants to move, turn and look, which
// buttons are held, and when the client took it. Actions travel in three forms: bit-coded in
// messages, as XOR differences in the game stream, and as their raw 48 bytes in saved games.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

#include <cstddef>

class CNetworkMessage;
class CTStream;

class ENGINE_API CPlayerAction {
public:
  FLOAT3D pa_vTranslation;      // wanted movement (x, y, z)
  ANGLE3D pa_aRotation;         // wanted turning of the body (heading, pitch, banking)
  ANGLE3D pa_aViewRotation;     // wanted turning of the view
  ULONG pa_ulButtons;           // one bit a button; the game gives them meaning
  SQUAD pa_llTimeStamp;         // milliseconds of the making client's timer

  CPlayerAction(void);                            // cleared
  void Clear(void);                               // zeros everywhere
  void Normalize(void);                           // every zero float becomes +0.0
  void Lerp(const CPlayerAction &paFrom, const CPlayerAction &paTo, FLOAT fFactor); // vectors between, paTo's buttons
  void ChecksumForSync(ULONG &ulCRC);             // the first 4 bytes into a running CRC-32
  void DumpSync_t(CTStream &strm);                // the vectors and buttons as text lines

  // the difference form of the game stream
  void MakeDifference(const CPlayerAction &paOld, const CPlayerAction &paNew, BOOL bForOwner); // XOR; stamp step for the owner
  void AddDifference(const CPlayerAction &paDifference); // XOR it in; stamp advanced by its step
};
// Differences and saved games treat the record as 12 words back to back.
static_assert(sizeof(CPlayerAction) == 48, "the action record is 48 bytes");
static_assert(offsetof(CPlayerAction, pa_llTimeStamp) == 40, "the time stamp ends the record");

ENGINE_API CNetworkMessage &operator<<(CNetworkMessage &nm, const CPlayerAction &pa); // stamp, bit-coded rest
ENGINE_API CNetworkMessage &operator>>(CNetworkMessage &nm, CPlayerAction &pa);
ENGINE_API CTStream &operator<<(CTStream &strm, const CPlayerAction &pa);             // the 48 bytes
ENGINE_API CTStream &operator>>(CTStream &strm, CPlayerAction &pa);
