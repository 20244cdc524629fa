#pragma once
// A shader as a stocked resource: its definition file names the shader library and function.
// Binding the library's functions joins with the shader interface.

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>

class ENGINE_API CShader : public CSerial {
public:
  CTString shd_strPackage;   // "Package: " line, the shader library
  CTString shd_strName;      // "Name: " line, the shader function
  CTString shd_strInfo;      // "Info: " line, the description function

  CShader(void) {}                             // empty shader
  void Read_t(CTStream *istrFile) override;    // the definition's three lines
  void Write_t(CTStream *ostrFile) override;   // the same three lines
  INDEX GetUsedMemory(void) override { return 32; }
};
