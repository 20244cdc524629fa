/*
 * Builds linked lists of shell declarations and hands their entries to the shell. Each constructor
 * records what its text binds and appends the entry to a list, which keeps only its address, so an
 * entry must outlive the list.
 */
#include <Engine/Base/ShellDeclarations.h>

CShellDeclaration::CShellDeclaration(CShellDeclarations &sds, const char *strText, void *pvValue)
  : sd_strText(strText), sd_pvValue(pvValue)
{
  sds.Add(*this);
}

CShellDeclaration::CShellDeclaration(CShellDeclarations &sds, const char *strText, CShellFieldAddress sfa)
  : sd_strText(strText), sd_pfnAddress(sfa.sfa_pfnAddress)
{
  sds.Add(*this);
}

CShellDeclaration::CShellDeclaration(CShellDeclarations &sds, const char *strText, ShellPreFunction pPreFunc)
  : sd_strText(strText), sd_pPreFunc(pPreFunc)
{
  sds.Add(*this);
}

CShellDeclaration::CShellDeclaration(CShellDeclarations &sds, const char *strText, ShellPostFunction pPostFunc)
  : sd_strText(strText), sd_pPostFunc(pPostFunc)
{
  sds.Add(*this);
}

CShellDeclaration::CShellDeclaration(CShellDeclarations &sds, const CShellDeclarations &sdsIncluded)
  : sd_psdsIncluded(&sdsIncluded)
{
  sds.Add(*this);
}

void CShellDeclaration::Declare(CShell &sh) const
{
  // An included list is tested for first because its entry has no text to pass on.
  if (sd_psdsIncluded != NULL) {
    sh.DeclareSymbols(*sd_psdsIncluded);
  } else if (sd_pPreFunc != NULL) {
    sh.DeclareSymbol(sd_strText, sd_pPreFunc);
  } else if (sd_pPostFunc != NULL) {
    sh.DeclareSymbol(sd_strText, sd_pPostFunc);
  } else {
    // The field's address is asked for only now, so the object holding it must already exist.
    sh.DeclareSymbol(sd_strText, sd_pfnAddress != NULL ? sd_pfnAddress() : sd_pvValue);
  }
}

// An entry has a single link, so it can stand in one list, once.
void CShellDeclarations::Add(CShellDeclaration &sd)
{
  if (sds_psdLast == NULL) {
    sds_psdFirst = &sd;
  } else {
    sds_psdLast->sd_psdNext = &sd;
  }
  sds_psdLast = &sd;
}
