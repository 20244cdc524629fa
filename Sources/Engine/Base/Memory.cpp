#include <Engine/Base/Memory.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Translation.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

// A failed standard new ends the process the same way as a failed engine allocation.
static void NewHandler(void)
{
  FatalError(TRANS("Not enough memory!"));
}

class CMemHandlerInit {
public:
  CMemHandlerInit(void) { std::set_new_handler(NewHandler); }
};
static CMemHandlerInit _mhiInstance;

// A negative size reaches the heap as a huge unsigned request, fails there and is reported
// with the number the caller gave.
static void OutOfMemory(INDEX memsize)
{
  FatalError(TRANS("Not enough memory (%d bytes needed)!"), memsize);
}

void *AllocMemory(INDEX memsize)
{
  void *pmem = malloc((size_t)(ptrdiff_t)memsize);
  if (pmem == NULL) {
    OutOfMemory(memsize);
  }
  return pmem;
}

void *AllocMemoryAligned(INDEX memsize, INDEX alignment)
{
  INDEX ctRaw = memsize + 2 * alignment;
  void *pmemRaw = malloc((size_t)(ptrdiff_t)ctRaw);
  if (pmemRaw == NULL) {
    OutOfMemory(ctRaw);
  }
  // at least one alignment in front of the block, so the raw address always has a slot
  uintptr_t ulRaw = (uintptr_t)pmemRaw;
  uintptr_t ulAligned = ((ulRaw + alignment - 1) & ~(uintptr_t)(alignment - 1)) + alignment;
  ((void **)ulAligned)[-1] = pmemRaw;
  return (void *)ulAligned;
}

void FreeMemory(void *memory)
{
  free(memory);
}

void FreeMemoryAligned(void *memory)
{
  if (memory == NULL) {
    return;
  }
  free(((void **)memory)[-1]);
}

void ResizeMemory(void **memory, INDEX memsize)
{
  // a resize to 0 keeps a valid minimum block instead of freeing it
  size_t size = memsize == 0 ? 1 : (size_t)(ptrdiff_t)memsize;
  void *pmemNew = realloc(*memory, size);
  if (pmemNew == NULL) {
    OutOfMemory(memsize);
  }
  *memory = pmemNew;
}

void GrowMemory(void **memory, INDEX memsize)
{
  ResizeMemory(memory, memsize);
}

void ShrinkMemory(void **memory, INDEX memsize)
{
  ResizeMemory(memory, memsize);
}

char *StringDuplicate(const char *strOriginal)
{
  INDEX ctLen = (INDEX)strlen(strOriginal);
  char *strCopy = (char *)AllocMemory(ctLen + 1);
  memcpy(strCopy, strOriginal, ctLen + 1);
  return strCopy;
}

INDEX FindZero(const UBYTE *pubMemory, INDEX size)
{
  for (INDEX i = 0; i < size; i++) {
    if (pubMemory[i] == 0) {
      return i;
    }
  }
  return size;
}
