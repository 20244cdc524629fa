#pragma once
// The input form shared by the network message fuzz target and its seed program. The first
// byte chooses what the rest is; anything else is a received message, first byte included.

#define FUZZ_PACKED_STREAM  0xFF  // then the compressor (0 RLE, 1 LZRW1, 2 zlib) and a packed stream
#define FUZZ_DEMO_RECORDS   0xFE  // then game-stream block records as a demo holds them
