#include <Engine/Ska/AnimSet.h>
#include <Engine/Base/Stream.h>

#include <cstring>

void CAnimSet::Read_t(CTStream *istrFile)
{
  (void)istrFile;
}

void CAnimSet::Write_t(CTStream *ostrFile)
{
  (void)ostrFile;
}

INDEX CAnimSet::GetUsedMemory(void)
{
  return (INDEX)sizeof(CAnimSet) + (INDEX)strlen(ser_FileName) + 1;
}
