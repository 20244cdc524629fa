#pragma once
// The Blowfish block cipher: 64-bit blocks as two 32-bit halves, keys of 1 to 56 bytes.

#include <Engine/Base/Types.h>

typedef struct {
  ULONG P[16 + 2];   // P-array
  ULONG S[4][256];   // S-boxes
} BLOWFISH_CTX;

ENGINE_API void Blowfish_Init(BLOWFISH_CTX *ctx, const UBYTE *key, INDEX keyLen); // key schedule
ENGINE_API void Blowfish_Encrypt(BLOWFISH_CTX *ctx, ULONG *xl, ULONG *xr);        // one block, in place
ENGINE_API void Blowfish_Decrypt(BLOWFISH_CTX *ctx, ULONG *xl, ULONG *xr);        // one block, in place
