#include <Engine/Network/PlayerAction.h>

#include <Engine/Base/ByteOrder.h>
#include <Engine/Base/Stream.h>
#include <Engine/Network/NetworkMessage.h>

#include <cstring>

// The record as 12 words: the only way differences and checksums see it.
typedef uint32_t ActionWords[12];

static void ToWords(const CPlayerAction &pa, ActionWords &aul)
{
  memcpy(aul, (const void *)&pa, sizeof(aul));
}

static void FromWords(CPlayerAction &pa, const ActionWords &aul)
{
  memcpy((void *)&pa, aul, sizeof(aul));
}

// The nine floats in record order: translation, rotation, view rotation.
static FLOAT *Floats(CPlayerAction &pa, INDEX i)
{
  FLOAT3D *apv[3] = {&pa.pa_vTranslation, &pa.pa_aRotation, &pa.pa_aViewRotation};
  return &(*apv[i / 3])(i % 3 + 1);
}

static FLOAT Float(const CPlayerAction &pa, INDEX i)
{
  return *Floats(const_cast<CPlayerAction &>(pa), i);
}

static ULONG FloatBits(FLOAT f)
{
  ULONG ul;
  memcpy(&ul, &f, sizeof(ul));
  return ul;
}

CPlayerAction::CPlayerAction(void)
{
  Clear();
}

void CPlayerAction::Clear(void)
{
  pa_vTranslation = FLOAT3D(0.0f, 0.0f, 0.0f);
  pa_aRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  pa_aViewRotation = ANGLE3D(0.0f, 0.0f, 0.0f);
  pa_ulButtons = 0;
  pa_llTimeStamp = 0;
}

void CPlayerAction::Normalize(void)
{
  // -0.0 compares equal to 0.0 but would cost 33 bits on the wire
  for (INDEX i = 0; i < 9; i++) {
    FLOAT *pf = Floats(*this, i);
    if (*pf == 0.0f) {
      *pf = 0.0f;
    }
  }
}

static FLOAT3D LerpVector(const FLOAT3D &vFrom, const FLOAT3D &vTo, FLOAT fFactor)
{
  if (fFactor == 0.0f) {
    return vFrom;
  }
  if (fFactor == 1.0f) {
    return vTo;
  }
  FLOAT3D v;
  for (INDEX i = 1; i <= 3; i++) {
    v(i) = vFrom(i) + (vTo(i) - vFrom(i)) * fFactor;
  }
  return v;
}

void CPlayerAction::Lerp(const CPlayerAction &paFrom, const CPlayerAction &paTo, FLOAT fFactor)
{
  pa_vTranslation = LerpVector(paFrom.pa_vTranslation, paTo.pa_vTranslation, fFactor);
  pa_aRotation = LerpVector(paFrom.pa_aRotation, paTo.pa_aRotation, fFactor);
  pa_aViewRotation = LerpVector(paFrom.pa_aViewRotation, paTo.pa_aViewRotation, fFactor);
  pa_ulButtons = paTo.pa_ulButtons;
}

void CPlayerAction::ChecksumForSync(ULONG &ulCRC)
{
  // only the first 4 bytes take part: peers compare exactly these
  UBYTE aub[4];
  WriteLE32(aub, FloatBits(pa_vTranslation(1)));
  for (INDEX i = 0; i < 4; i++) {
    ulCRC = (ulCRC >> 8) ^ crc_aulCRCTable[(ulCRC ^ aub[i]) & 0xFF];
  }
}

void CPlayerAction::DumpSync_t(CTStream &strm)
{
  static const char *astrFormats[3] = {
    "pa_vTranslation:  %g,%g,%g %08x,%08x,%08x\n",
    "pa_aRotation:  %g,%g,%g %08x,%08x,%08x\n",
    "pa_aViewRotation:  %g,%g,%g %08x,%08x,%08x\n",
  };
  for (INDEX iVector = 0; iVector < 3; iVector++) {
    const FLOAT f0 = Float(*this, iVector * 3), f1 = Float(*this, iVector * 3 + 1);
    const FLOAT f2 = Float(*this, iVector * 3 + 2);
    strm.FPrintF_t(astrFormats[iVector], f0, f1, f2, FloatBits(f0), FloatBits(f1), FloatBits(f2));
  }
  strm.FPrintF_t("pa_ulButtons:  %08x\n", pa_ulButtons);
}

void CPlayerAction::MakeDifference(const CPlayerAction &paOld, const CPlayerAction &paNew, BOOL bForOwner)
{
  ActionWords aulOld, aulNew;
  ToWords(paOld, aulOld);
  ToWords(paNew, aulNew);
  for (INDEX i = 0; i < 12; i++) {
    aulNew[i] ^= aulOld[i];
  }
  FromWords(*this, aulNew);
  // only the client that made the actions gets its own stamps back; a client may send any
  // stamp, so the step wraps around as the adding side unwraps it
  pa_llTimeStamp = bForOwner ? SQUAD(UQUAD(paNew.pa_llTimeStamp) - UQUAD(paOld.pa_llTimeStamp)) : 0;
}

void CPlayerAction::AddDifference(const CPlayerAction &paDifference)
{
  const SQUAD llNewStamp = SQUAD(UQUAD(pa_llTimeStamp) + UQUAD(paDifference.pa_llTimeStamp));
  ActionWords aulThis, aulDifference;
  ToWords(*this, aulThis);
  ToWords(paDifference, aulDifference);
  for (INDEX i = 0; i < 12; i++) {
    aulThis[i] ^= aulDifference[i];
  }
  FromWords(*this, aulThis);
  pa_llTimeStamp = llNewStamp;
}

// Buttons go out with a prefix code: k zero bits and a one select how many value bits follow
// (and what is added to them); six zero bits mean all 32.
struct ButtonCode {
  ULONG bc_ulFirst;     // smallest value of this length
  INDEX bc_ctBits;      // value bits after the prefix
  ULONG bc_ulAdd;       // added to the value bits when read
};
static const ButtonCode _abcButtons[7] = {
  {0, 0, 0}, {1, 0, 1}, {2, 1, 2}, {4, 4, 0}, {16, 8, 0}, {256, 16, 0}, {65536, 32, 0},
};

static void WriteBit(CNetworkMessage &nm, UBYTE ub)
{
  nm.WriteBits(&ub, 1);
}

static void WriteBits32(CNetworkMessage &nm, ULONG ul, INDEX ctBits)
{
  UBYTE aub[4];
  WriteLE32(aub, ul);
  nm.WriteBits(aub, ctBits);
}

static UBYTE ReadBit(CNetworkMessage &nm)
{
  UBYTE ub = 0;
  nm.ReadBits(&ub, 1);
  return ub;
}

static ULONG ReadBits32(CNetworkMessage &nm, INDEX ctBits)
{
  UBYTE aub[4] = {0, 0, 0, 0};
  nm.ReadBits(aub, ctBits);
  return ReadLE32(aub);
}

CNetworkMessage &operator<<(CNetworkMessage &nm, const CPlayerAction &pa)
{
  nm << pa.pa_llTimeStamp;
  for (INDEX i = 0; i < 9; i++) {
    const ULONG ulBits = FloatBits(Float(pa, i));
    WriteBit(nm, ulBits != 0);
    if (ulBits != 0) {
      WriteBits32(nm, ulBits, 32);
    }
  }
  INDEX iCode = 6;
  while (pa.pa_ulButtons < _abcButtons[iCode].bc_ulFirst) {
    iCode--;
  }
  for (INDEX i = 0; i < iCode; i++) {
    WriteBit(nm, 0);
  }
  if (iCode < 6) {
    WriteBit(nm, 1);
  }
  WriteBits32(nm, pa.pa_ulButtons - _abcButtons[iCode].bc_ulAdd, _abcButtons[iCode].bc_ctBits);
  return nm;
}

CNetworkMessage &operator>>(CNetworkMessage &nm, CPlayerAction &pa)
{
  nm >> pa.pa_llTimeStamp;
  for (INDEX i = 0; i < 9; i++) {
    const ULONG ulBits = ReadBit(nm) ? ReadBits32(nm, 32) : 0;
    memcpy(Floats(pa, i), &ulBits, sizeof(ulBits));
  }
  INDEX iCode = 0;
  while (iCode < 6 && !ReadBit(nm)) {
    iCode++;
  }
  pa.pa_ulButtons = ReadBits32(nm, _abcButtons[iCode].bc_ctBits) + _abcButtons[iCode].bc_ulAdd;
  return nm;
}

CTStream &operator<<(CTStream &strm, const CPlayerAction &pa)
{
  strm.Write_t(&pa, sizeof(pa));
  return strm;
}

CTStream &operator>>(CTStream &strm, CPlayerAction &pa)
{
  strm.Read_t(&pa, sizeof(pa));
  return strm;
}
