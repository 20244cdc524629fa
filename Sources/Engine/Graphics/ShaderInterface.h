#pragma once
// The shader interface: the flat set of sha* functions through which one surface of a skeletal
// mesh is drawn by a shader function (Shader.h). The caller loads the surface's geometry,
// matrices, lights, colours, textures and coordinates with the setters, then calls shaEnd,
// which runs the shader function; that reads the state back with the getters, binds textures,
// lights the vertices, sets blending and depth and draws with shaRender. Then the state is
// reset for the next surface.
//
// One set of state, module-wide: one surface at a time, on the host's thread, not re-entrant.
// Nothing here owns the arrays the caller passes in; they stay valid until the surface is done.
// The functions are exported for shader libraries, which draw through nothing else.
//
// Calling order for one surface:
//   shaBegin(projection, shader);
//   shaSetVertexArray, shaSetNormalArray, shaSetIndices (3 a triangle), shaSetFlags;
//   shaSetObjToViewMatrix, shaSetObjToAbsMatrix, shaSetLightColor, shaSetLightDirection
//   (in view space), shaSetModelColor;
//   shaSetTextureArray, shaSetUVMapsArray, shaSetColorArray, shaSetFloatArray, each only
//   for a count above zero;
//   shaEnd().
// A shader function typically binds a texture (shaSetTexture), picks coordinates
// (shaSetUVMap) and a colour (shaSetColor), lights (shaCalculateLight), sets blending and
// depth, draws (shaRender), repeats for further layers and ends with shaDoFogPass.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Graphics/DrawingState.h>

class CAnyProjection3D;
class CShader;
class CTextureObject;

typedef FLOAT Matrix12[12];    // 3 rows of rotation and translation: p maps to R·p + t

// Surface flags the interface reads.
#define SHA_FULLBRIGHT (1UL << 1)   // one constant colour instead of lighting, and no fog or haze

ENGINE_API extern GFXColor *_pcolVtxColors;   // per-vertex colours shaRender uses, NULL for none

// The life of one surface.
ENGINE_API void shaBegin(CAnyProjection3D &aprProjection, CShader *pShader); // the view's projection and the surface's shader
ENGINE_API void shaEnd(void);                // runs the shader function, then shaClean
ENGINE_API void shaClean(void);              // state reset, scratch arrays emptied, back faces culled
ENGINE_API void shaRender(void);             // draws the indexed triangles with the current coordinates and colours

// Setters of the caller: each stores its arguments.
ENGINE_API void shaSetVertexArray(GFXVertex4 *paVertices, INDEX ctVertices);
ENGINE_API void shaSetNormalArray(GFXNormal4 *paNormals);
ENGINE_API void shaSetIndices(INDEX *paIndices, INDEX ctIndices);
ENGINE_API void shaSetTextureArray(CTextureObject **paTextureObjects, INDEX ctTextures);
ENGINE_API void shaSetUVMapsArray(GFXTexCoord **paUVMaps, INDEX ctUVMaps);
ENGINE_API void shaSetColorArray(COLOR *paColors, INDEX ctColors);
ENGINE_API void shaSetFloatArray(FLOAT *paFloats, INDEX ctFloats);  // the count is not kept
ENGINE_API void shaSetFlags(ULONG ulFlags);
ENGINE_API void shaSetModelColor(COLOR &colModel);                  // copied
ENGINE_API void shaSetLightColor(COLOR colAmbient, COLOR colLight); // kept as bytes r, g, b, a
ENGINE_API void shaSetLightDirection(const FLOAT3D &vLightDir);     // copied
ENGINE_API void shaSetObjToViewMatrix(Matrix12 &mat);               // the pointer is kept
ENGINE_API void shaSetObjToAbsMatrix(Matrix12 &mat);
ENGINE_API void shaSetFogUVMap(GFXTexCoord *paFogUVMap);            // coordinates of the fog pass
ENGINE_API void shaSetHazeUVMap(GFXTexCoord *paHazeUVMap);          // coordinates of the haze pass
ENGINE_API void shaSetHazeColorArray(GFXColor *paHazeColors);       // colours of the haze pass

// Calls for the shader function.
ENGINE_API void shaSetTexture(INDEX iTexture);       // binds the texture's current frame; out of range: texturing off
ENGINE_API void shaSetUVMap(INDEX iUVMap);           // current coordinates; out of range: unchanged
ENGINE_API void shaSetColor(INDEX iColor);           // current colour, white out of range; given to the device
ENGINE_API void shaSetConstantColor(const COLOR colConstant); // to the device only
ENGINE_API void shaSetTexCoords(GFXTexCoord *pUVMap);         // current coordinates directly
ENGINE_API void shaSetVertexColors(GFXColor *paColors);       // current vertex colours directly
ENGINE_API void shaCullFace(GfxFace eFace);          // the front face follows the projection's mirroring
ENGINE_API void shaBlendFunc(GfxBlend eSrc, GfxBlend eDst);
ENGINE_API void shaEnableBlend(void);
ENGINE_API void shaDisableBlend(void);
ENGINE_API void shaEnableAlphaTest(void);
ENGINE_API void shaDisableAlphaTest(void);
ENGINE_API void shaEnableDepthTest(void);
ENGINE_API void shaDisableDepthTest(void);
ENGINE_API void shaEnableDepthWrite(void);
ENGINE_API void shaDisableDepthWrite(void);
ENGINE_API void shaDepthFunc(GfxComp eComp);
ENGINE_API void shaSetTextureWrapping(GfxWrap eWrapU, GfxWrap eWrapV);
ENGINE_API void shaSetTextureModulation(INDEX iScale);  // 2 doubles the lit colour (overbrightening)

// Lighting and fog (ShaderLighting.cpp).
ENGINE_API BOOL shaOverBrightningEnabled(void);      // allowed by mdl_bAllowOverbright and more than one texture unit
ENGINE_API void shaCalculateLight(void);             // vertex colours from normals and lights; fullbright: one colour
ENGINE_API void shaCalculateLightForSpecular(void);  // the same with each vertex's shade as its alpha
ENGINE_API void shaModifyColorForFog(void);          // fog and haze folded into the vertex colours
ENGINE_API void shaDoFogPass(void);                  // fog and haze drawn over the surface

// Getters: plain reads; references let the shader change the value.
ENGINE_API INDEX shaGetVertexCount(void);
ENGINE_API INDEX shaGetIndexCount(void);
ENGINE_API GFXVertex4 *shaGetVertexArray(void);
ENGINE_API GFXNormal4 *shaGetNormalArray(void);
ENGINE_API INDEX *shaGetIndexArray(void);
ENGINE_API CTextureObject *shaGetTexture(INDEX iTexture);  // NULL out of range
ENGINE_API GFXTexCoord *shaGetUVMap(INDEX iUVMap);         // NULL out of range
ENGINE_API COLOR &shaGetColor(INDEX iColor);               // unchecked: below the described count
ENGINE_API FLOAT shaGetFloat(INDEX iFloat);                // unchecked: below the described count
ENGINE_API ULONG &shaGetFlags(void);
ENGINE_API COLOR &shaGetModelColor(void);
ENGINE_API FLOAT3D &shaGetLightDirection(void);
ENGINE_API COLOR &shaGetLightColor(void);                  // bytes r, g, b, a
ENGINE_API COLOR &shaGetAmbientColor(void);                // bytes r, g, b, a
ENGINE_API COLOR &shaGetCurrentColor(void);
ENGINE_API GFXColor *shaGetColorArray(void);               // the lighting result
ENGINE_API CAnyProjection3D *shaGetProjection(void);
ENGINE_API Matrix12 *shaGetObjToViewMatrix(void);
ENGINE_API Matrix12 *shaGetObjToAbsMatrix(void);
// Scratch arrays of one entry a vertex for the shader's own results, contents not initialised.
ENGINE_API GFXColor *shaGetNewColorArray(void);
ENGINE_API GFXTexCoord *shaGetNewTexCoordArray(void);
ENGINE_API GFXVertex4 *shaGetNewVertexArray(void);
