#include <Engine/Graphics/Shader.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/VirtualFileSystem.h>

CShader::CShader(void)
  : shd_pdlLibrary(NULL), shd_pShaderFunc(NULL), shd_pGetDesc(NULL)
{
}

CShader::~CShader(void)
{
  Clear();
}

void CShader::Clear(void)
{
  shd_pShaderFunc = NULL;
  shd_pGetDesc = NULL;
  delete shd_pdlLibrary;
  shd_pdlLibrary = NULL;
}

// The loader's last error, which may quote the definition's bytes; a symbol may be missing
// without one.
static CTString LoaderError(CDynamicLoader *pdl)
{
  const char *strError = pdl->GetError();
  return RemoteText(strError != NULL ? strError : "");
}

// A function the definition names. The library's handle also finds what its dependencies
// define (the C library's abort and exit, the engine's own functions): a definition may only
// bind what the named library itself holds.
void *CShader::FindFunction_t(CTStream *istrFile, const CTString &strName, const char *strKind,
                              const CTFileName &fnmLibrary)
{
  void *pvFunction = shd_pdlLibrary->FindSymbol(strName.str_String);
  if (pvFunction == NULL) {
    istrFile->Throw_t("CDynamicLoader::GetSymbol() '%s' Error: %s", strKind, LoaderError(shd_pdlLibrary).str_String);
  }
  if (!shd_pdlLibrary->IsDefinedHere(pvFunction)) {
    istrFile->Throw_t("Shader function '%s' is not in '%s'", RemoteText(strName).str_String, fnmLibrary.str_String);
  }
  return pvFunction;
}

// A failure keeps the library opened so far; Clear or the destructor closes it.
void CShader::Read_t(CTStream *istrFile)
{
  CTFileName fnmPackage;
  CTString strShaderFunc, strShaderInfo;
  fnmPackage.ReadFromText_t(*istrFile, CTString("Package: "));
  strShaderFunc.ReadFromText_t(*istrFile, CTString("Name: "));
  strShaderInfo.ReadFromText_t(*istrFile, CTString("Info: "));

  const CTFileName fnmLibrary = CDynamicLoader::ConvertLibNameToPlatform(fnmPackage.str_String);
  CTFileName fnmExpanded;
  // library files are never taken from group archives
  const char *strRefused =
    CDynamicLoader::ExpandGameLibrary(fnmLibrary, EXPAND_READ | EXPAND_NOARCHIVES, fnmExpanded);
  if (strRefused != NULL) {
    istrFile->Throw_t("Error loading '%s' library: %s", fnmLibrary.str_String, strRefused);
  }
  shd_pdlLibrary = CDynamicLoader::GetInstance(fnmExpanded.str_String);
  if (shd_pdlLibrary->GetError() != NULL) {
    istrFile->Throw_t("Error loading '%s' library: %s", fnmExpanded.str_String, shd_pdlLibrary->GetError());
  }
  shd_pShaderFunc = (ShaderFunction)FindFunction_t(istrFile, strShaderFunc, "ShaderFunc", fnmExpanded);
  shd_pGetDesc = (ShaderDescFunction)FindFunction_t(istrFile, strShaderInfo, "ShaderDesc", fnmExpanded);
}

void CShader::Write_t(CTStream *ostrFile)
{
}

INDEX CShader::GetUsedMemory(void)
{
  return sizeof(CShader);
}
