#pragma once
// The engine's scalar types. Every one that is streamed, hashed or sent keeps its exact
// size on every platform: files and the network protocol are made of these widths.

#include <cstdint>
#include <cstddef>
#include <cassert>

typedef int32_t  INDEX;    // counts and indices
typedef int32_t  SLONG;
typedef uint32_t ULONG;
typedef int16_t  SWORD;
typedef uint16_t UWORD;
typedef int8_t   SBYTE;
typedef uint8_t  UBYTE;
typedef int64_t  SQUAD;
typedef uint64_t UQUAD;
typedef float    FLOAT;
typedef double   DOUBLE;
typedef int32_t  BOOL;     // 4 bytes, as streamed

#ifndef TRUE
#define TRUE  1
#endif
#ifndef FALSE
#define FALSE 0
#endif

static_assert(sizeof(INDEX) == 4 && sizeof(SLONG) == 4 && sizeof(ULONG) == 4, "32-bit integers");
static_assert(sizeof(SWORD) == 2 && sizeof(UWORD) == 2, "16-bit integers");
static_assert(sizeof(SBYTE) == 1 && sizeof(UBYTE) == 1, "8-bit integers");
static_assert(sizeof(SQUAD) == 8 && sizeof(UQUAD) == 8, "64-bit integers");
static_assert(sizeof(FLOAT) == 4 && sizeof(DOUBLE) == 8, "IEEE floats");
static_assert(sizeof(BOOL) == 4, "BOOL is streamed as 4 bytes");

// Symbols of the engine library are exported by default (the entity library binds to them
// at load time); ENGINE_API marks them for readers and for a future visibility switch.
#define ENGINE_API

// Debug-build checks only: release builds check no index, count or pointer.
#ifndef NDEBUG
#define ASSERT(expr) assert(expr)
#define ASSERTALWAYS(msg) assert(!(msg))
#else
#define ASSERT(expr) ((void)0)
#define ASSERTALWAYS(msg) ((void)0)
#endif

#define ARRAYCOUNT(array) (sizeof(array) / sizeof((array)[0]))
