#pragma once
// The engine's heap. No function here ever returns NULL: an exhausted heap ends the
// process through FatalError ("Not enough memory (%d bytes needed)!").

#include <Engine/Base/Types.h>

ENGINE_API void *AllocMemory(INDEX memsize);                       // new block, content undefined
ENGINE_API void *AllocMemoryAligned(INDEX memsize, INDEX alignment); // block at a multiple of alignment
ENGINE_API void  FreeMemory(void *memory);                         // NULL allowed
ENGINE_API void  FreeMemoryAligned(void *memory);                  // block from AllocMemoryAligned
ENGINE_API void  ResizeMemory(void **memory, INDEX memsize);       // realloc through the pointer
ENGINE_API void  GrowMemory(void **memory, INDEX memsize);         // same, when growing
ENGINE_API void  ShrinkMemory(void **memory, INDEX memsize);       // same, when shrinking
ENGINE_API char *StringDuplicate(const char *strOriginal);         // heap copy of a text
ENGINE_API INDEX FindZero(const UBYTE *pubMemory, INDEX size);     // first zero byte, or size
