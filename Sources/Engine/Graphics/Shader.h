#pragma once
// A shader as a shared resource: its definition file names a shader library on disk and two
// functions the library exports, the shader function that draws one surface through the sha*
// interface (ShaderInterface.h) and the description function that tells what the shader takes.
// The library stays open while its shader lives. A shader may also be made in code by filling
// in both functions and leaving the loader null.
//
// Definition file, three lines, each keyword exact and its value running to the line's end:
//   "Package: TFNM <library file relative to the installation, \ separators>"
//   "Name: <symbol of the shader function>"
//   "Info: <symbol of the description function>"

#include <Engine/Base/Types.h>
#include <Engine/Base/Serial.h>
#include <Engine/Templates/StaticArray.h>

class CDynamicLoader;

// What a shader takes, in the order of the indices a surface's parameters use; the counts of
// the first four arrays are the numbers of textures, UV maps, colours and floats it expects.
class ENGINE_API ShaderDesc {
public:
  CStaticArray<CTString> sd_astrTextureNames;    // labels of the textures
  CStaticArray<CTString> sd_astrTexCoordNames;   // labels of the UV maps
  CStaticArray<CTString> sd_astrColorNames;      // labels of the colours
  CStaticArray<CTString> sd_astrFloatNames;      // labels of the floats
  CStaticArray<CTString> sd_astrFlagNames;       // labels of the flags
  CTString sd_strShaderInfo;                     // one line about the shader, "" by default
};

typedef void (*ShaderFunction)(void);            // draws the current surface
typedef void (*ShaderDescFunction)(ShaderDesc &shDesc); // fills the description

class ENGINE_API CShader : public CSerial {
public:
  CDynamicLoader *shd_pdlLibrary;                // the open shader library, owned; NULL for none
  ShaderFunction shd_pShaderFunc;                // NULL until loaded
  ShaderDescFunction shd_pGetDesc;               // NULL until loaded

  CShader(void);                                 // no library, no functions
  ~CShader(void);                                // clears

  void Clear(void) override;                     // functions forgotten, library closed
  void Read_t(CTStream *istrFile) override;      // the definition, then the library and both functions
  void Write_t(CTStream *ostrFile) override;     // nothing: shaders are never written
  INDEX GetUsedMemory(void) override;            // the object alone, not its library

private:
  void *FindFunction_t(CTStream *istrFile, const CTString &strName, const char *strKind,
                       const CTFileName &fnmLibrary); // defined by the library itself, or thrown
};
