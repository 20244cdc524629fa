#include <Engine/Ska/StringTable.h>

// a stack array's own allocation step is the table's, 256 entries
CStaticStackArray<stTable> _arStringTable;

// First entry equal to the name ignoring case, -1 for none and for "".
static INDEX FindName(const CTString &strName)
{
  if (strName == "") {
    return -1;
  }
  const INDEX ctEntries = _arStringTable.Count();
  for (INDEX i = 0; i < ctEntries; i++) {
    if (_arStringTable[i].st_strName == strName) {
      return i;
    }
  }
  return -1;
}

INDEX AddIndexToTable(CTString strName)
{
  stTable &st = _arStringTable.Push();
  st.st_iNumber = _arStringTable.Count();
  st.st_strName = strName;
  return _arStringTable.Count() - 1;
}

INDEX ska_GetIDFromStringTable(CTString strName)
{
  if (strName == "") {
    return -1;
  }
  const INDEX iFound = FindName(strName);
  if (iFound >= 0) {
    return iFound;
  }
  return AddIndexToTable(strName);
}

INDEX ska_FindStringInTable(CTString strName)
{
  return FindName(strName);
}

CTString ska_GetStringFromTable(INDEX iIndex)
{
  if (iIndex < 0 || iIndex >= _arStringTable.Count()) {
    return CTString("");
  }
  return _arStringTable[iIndex].st_strName;
}
