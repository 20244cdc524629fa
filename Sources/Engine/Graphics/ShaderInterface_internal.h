#pragma once
// The one set of state of the shader interface, shared by the interface's calls and its
// lighting and fog pass. Counts read -1 and pointers NULL after a reset; the model colour,
// the light colours and the light direction keep the last surface's values. A namespace of
// its own keeps these short names apart from the other renderers' state.

#include <Engine/Graphics/ShaderInterface.h>
#include <Engine/Templates/StaticStackArray.h>

namespace ShaderState {

extern CAnyProjection3D *_paprProjection;   // projection of the current view
extern CShader *_pShader;                   // shader of the surface being drawn
extern GFXVertex4 *_paVertices;
extern INDEX _ctVertices;
extern GFXNormal4 *_paNormals;              // one a vertex
extern INDEX *_paIndices;
extern INDEX _ctIndices;                    // 3 a triangle
extern CTextureObject **_paTextures;
extern INDEX _ctTextures;
extern GFXTexCoord **_paUVMaps;             // one GFXTexCoord a vertex each
extern INDEX _ctUVMaps;
extern COLOR *_paColors;
extern INDEX _ctColors;
extern FLOAT *_paFloats;                    // no count is kept
extern ULONG _ulFlags;                      // SHA_ bits
extern COLOR _colModel;                     // colour of the whole model, 0xRRGGBBAA
extern COLOR _colConstant;                  // the colour shaSetColor chose
extern COLOR _colAmbient;                   // bytes r, g, b, a in memory
extern COLOR _colLight;                     // bytes r, g, b, a in memory
extern FLOAT3D _vLightDir;                  // in the space of the normals
extern Matrix12 *_pmObjToView;
extern Matrix12 *_pmObjToAbs;
extern GFXTexCoord *_pCurrentUVMap;         // coordinates shaRender uses
extern GFXTexCoord *_paFogUVMap;            // of the fog pass
extern GFXTexCoord *_paHazeUVMap;           // of the haze pass
extern GFXColor *_pacolVtxHaze;             // of the haze pass

// Scratch arrays, allocated in steps of 256 and kept over resets.
extern CStaticStackArray<GFXColor> _acolVtxColors;        // the lighting result
extern CStaticStackArray<GFXColor> _acolVtxModifyColors;  // shaGetNewColorArray
extern CStaticStackArray<GFXVertex4> _vModifyVertices;    // shaGetNewVertexArray
extern CStaticStackArray<GFXTexCoord> _uvUVMapForModify;  // shaGetNewTexCoordArray

// A scratch array with one entry a vertex, growing by its step and keeping what it held.
template<class Type>
Type *VertexScratch(CStaticStackArray<Type> &aScratch)
{
  aScratch.PopAll();
  if (_ctVertices > 0) {
    aScratch.Push(_ctVertices);
  }
  return aScratch.sa_pElements;
}

} // namespace ShaderState
