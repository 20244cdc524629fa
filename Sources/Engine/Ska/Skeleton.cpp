#include <Engine/Ska/Skeleton.h>
#include <Engine/Base/Stream.h>

#include <cstring>

void CSkeleton::Read_t(CTStream *istrFile)
{
  (void)istrFile;
}

void CSkeleton::Write_t(CTStream *ostrFile)
{
  (void)ostrFile;
}

INDEX CSkeleton::GetUsedMemory(void)
{
  return (INDEX)sizeof(CSkeleton) + (INDEX)strlen(ser_FileName) + 1;
}
