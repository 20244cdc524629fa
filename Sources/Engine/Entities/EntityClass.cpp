#include <Engine/Entities/EntityClass.h>
#include <Engine/Base/Stream.h>

#include <cstring>

void CEntityClass::Read_t(CTStream *istr)
{
  (void)istr;
}

void CEntityClass::Write_t(CTStream *ostr)
{
  (void)ostr;
}

BOOL CEntityClass::IsAutoFreed(void)
{
  return FALSE;
}

INDEX CEntityClass::GetUsedMemory(void)
{
  return (INDEX)sizeof(CEntityClass) + (INDEX)strlen(ser_FileName) + 1;
}
