#include <Engine/Ska/Mesh.h>
#include <Engine/Base/Stream.h>

#include <cstring>

void CMesh::Read_t(CTStream *istrFile)
{
  (void)istrFile;
}

void CMesh::Write_t(CTStream *ostrFile)
{
  (void)ostrFile;
}

INDEX CMesh::GetUsedMemory(void)
{
  return (INDEX)sizeof(CMesh) + (INDEX)strlen(ser_FileName) + 1;
}
