#include <Engine/Graphics/Shader.h>
#include <Engine/Base/DynamicLoader.h>
#include <Engine/Base/Stream.h>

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

// The loader's last error; a symbol may be missing without one.
static const char *LoaderError(CDynamicLoader *pdl)
{
  const char *strError = pdl->GetError();
  return strError != NULL ? strError : "";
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
  const char *strRefused = CDynamicLoader::ExpandGameLibrary(fnmLibrary, fnmExpanded);
  if (strRefused != NULL) {
    istrFile->Throw_t("Error loading '%s' library: %s", fnmLibrary.str_String, strRefused);
  }
  delete shd_pdlLibrary;
  shd_pdlLibrary = CDynamicLoader::GetInstance(fnmExpanded.str_String);
  if (shd_pdlLibrary->GetError() != NULL) {
    istrFile->Throw_t("Error loading '%s' library: %s", fnmExpanded.str_String, shd_pdlLibrary->GetError());
  }
  shd_pShaderFunc = (ShaderFunction)shd_pdlLibrary->FindSymbol(strShaderFunc.str_String);
  if (shd_pShaderFunc == NULL) {
    istrFile->Throw_t("CDynamicLoader::GetSymbol() 'ShaderFunc' Error: %s", LoaderError(shd_pdlLibrary));
  }
  shd_pGetDesc = (ShaderDescFunction)shd_pdlLibrary->FindSymbol(strShaderInfo.str_String);
  if (shd_pGetDesc == NULL) {
    istrFile->Throw_t("CDynamicLoader::GetSymbol() 'ShaderDesc' Error: %s", LoaderError(shd_pdlLibrary));
  }
}

void CShader::Write_t(CTStream *ostrFile)
{
}

INDEX CShader::GetUsedMemory(void)
{
  return sizeof(CShader);
}
