#pragma once
// Block compressors behind one interface: run-length coding of bytes, LZRW1 and zlib. Their
// packed forms travel between machines. The unpackers read outside input: they never write
// beyond the room they are given nor read beyond their source, and refuse what does not fit.

#include <Engine/Base/Types.h>

class CTStream;
class CTMemoryStream;

class ENGINE_API CCompressor {
public:
  virtual ~CCompressor(void) {}
  // slDstSize: the room on entry, the produced size on return
  virtual SLONG NeededDestinationSize(SLONG slSourceSize) = 0;  // room packing may need
  virtual BOOL Pack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) = 0;
  virtual BOOL Unpack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) = 0;

  void PackStream_t(CTMemoryStream &strmSrc, CTStream &strmDst);   // sizes, then packed data
  void UnpackStream_t(CTMemoryStream &strmSrc, CTStream &strmDst); // the data, target rewound
};

// Packets of a signed header h: 0..127 means h + 1 literal bytes, -127..-1 one byte 1 - h times.
class ENGINE_API CRLEBBCompressor : public CCompressor {
public:
  SLONG NeededDestinationSize(SLONG slSourceSize) override;  // n * 129 / 128 + 5
  BOOL Pack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) override;
  BOOL Unpack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) override;
};

// LZRW1 with a flag byte in front: 1 the input follows as it is, 0 it follows coded.
class ENGINE_API CLZCompressor : public CCompressor {
public:
  SLONG NeededDestinationSize(SLONG slSourceSize) override;  // n + 256
  BOOL Pack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) override;
  BOOL Unpack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) override;
};

// zlib's compress and uncompress at the default level.
class ENGINE_API CzlibCompressor : public CCompressor {
public:
  SLONG NeededDestinationSize(SLONG slSourceSize) override;  // trunc(n * 1.1f) + 32
  BOOL Pack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) override;
  BOOL Unpack(const void *pvSrc, SLONG slSrcSize, void *pvDst, SLONG &slDstSize) override;
};

// LZRW1 as plain functions. Packing needs len + 256 bytes of destination; unpacking writes
// at most *pulDstLen bytes (the room on entry) and returns FALSE for damaged or oversized input.
ENGINE_API void lzrw1_compress(const UBYTE *pubSrc, ULONG ulSrcLen, UBYTE *pubDst, ULONG *pulDstLen);
ENGINE_API BOOL lzrw1_decompress(const UBYTE *pubSrc, ULONG ulSrcLen, UBYTE *pubDst, ULONG *pulDstLen);
