#include <Engine/Base/Serial.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/FileReplacement.h>
#include <Engine/Base/CRCTable.h>

CSerial::CSerial(void) : ser_ctUsed(0)
{
}

CSerial::~CSerial(void)
{
}

CTString CSerial::GetDescription(void)
{
  return CTString("<no description>");
}

void CSerial::Clear(void)
{
  MarkChanged();
  ser_FileName = CTString("");
}

BOOL CSerial::IsAutoFreed(void)
{
  return TRUE;
}

INDEX CSerial::GetUsedMemory(void)
{
  return -1;
}

void CSerial::AddToCRCTable(void)
{
  CRCT_AddFile_t(ser_FileName, 0);
}

void CSerial::Load_t(const CTFileName &fnFileName)
{
  MarkChanged();
  // the stream closes itself when an error leaves this function; the name is taken only on success
  CTFileStream istrFile;
  istrFile.Open_t(fnFileName);
  Read_t(&istrFile);
  ser_FileName = fnFileName;
  istrFile.Close();
}

void CSerial::Reload(void)
{
  MarkChanged();
  // a copy: Clear empties the name that Load_t is given
  const CTFileName fnmOld = ser_FileName;
  Clear();
  Load_t(fnmOld);
}

void CSerial::Save_t(const CTFileName &fnFileName)
{
  CTFileReplacement ostrFile;
  ostrFile.CreateTemp_t(fnFileName);
  Write_t(&ostrFile);
  // the name is taken once the file is on the disk
  ostrFile.Commit_t();
  ser_FileName = fnFileName;
}
