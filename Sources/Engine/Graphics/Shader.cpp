#include <Engine/Graphics/Shader.h>
#include <Engine/Base/Stream.h>

void CShader::Read_t(CTStream *istrFile)
{
  shd_strPackage.ReadFromText_t(*istrFile, "Package: ");
  shd_strName.ReadFromText_t(*istrFile, "Name: ");
  shd_strInfo.ReadFromText_t(*istrFile, "Info: ");
}

void CShader::Write_t(CTStream *ostrFile)
{
  ostrFile->FPrintF_t("Package: %s\n", (const char *)shd_strPackage);
  ostrFile->FPrintF_t("Name: %s\n", (const char *)shd_strName);
  ostrFile->FPrintF_t("Info: %s\n", (const char *)shd_strInfo);
}
