#pragma once
// What the mesh's services, its file and its tools share: how many parameters of each kind a
// surface's shader asks for, and the shader stock's side of a surface.

#include <Engine/Ska/Mesh.h>

// The number of textures, UV maps, colours and floats a shader's description names.
struct MeshShaderCounts {
  INDEX msc_ctTextures;
  INDEX msc_ctUVMaps;
  INDEX msc_ctColors;
  INDEX msc_ctFloats;
};

MeshShaderCounts Mesh_CountShaderParams(CShader &sh);  // asks the shader's description
CShader *Mesh_ObtainShader_t(const CTString &strWin32Name); // from the stock, by a file's name
void Mesh_ReleaseShader(CShader *psh);                 // one stock reference back
