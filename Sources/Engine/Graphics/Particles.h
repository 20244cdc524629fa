#pragma once
// How the game draws particles: camera-facing squares, lines stretched between two points and
// free quads, all of one texture (or one cell of an atlas) per batch, coloured, darkened or
// thinned by fog and haze, optionally sorted by depth and drawn with one call.
//
// The world renderer opens a system on its port and projection, tells the particle code about
// each entity (Particle_PrepareEntity) and asks the entity for its particles; each effect then
// runs one or more batches:
//   Particle_PrepareTexture, Particle_SetTexturePart, Particle_Render* ..., [Particle_Sort],
//   Particle_Flush
// and the renderer closes the system. Particles gather in view space in the device's common
// arrays, one quad of four vertices each, so a batch is flushed before any other drawing.
// Particles that cannot show are dropped before they cost anything: by alpha, by the view
// frustum, by size on the screen and by the light fog and haze leave of them.

#include <Engine/Base/Types.h>

typedef ULONG COLOR;
class CDrawPort;
class CAnyProjection3D;
class CProjection3D;
class CTextureObject;
class CEntity;
template<class Type, int iDimensions> class Vector;
typedef Vector<FLOAT, 3> FLOAT3D;

// How a batch is blended; the comment says what fog and haze take away.
enum ParticleBlendType {
  PBT_BLEND = 0,        // source alpha over: fog and haze lower the alpha
  PBT_ADD = 1,          // added: fog and haze darken the colour
  PBT_DARKEN = 2,       // darkens what lies behind by the colour: fog and haze darken the colour
  PBT_ADDALPHA = 3,     // added in proportion to alpha: fog and haze lower the alpha
  PBT_FLEX = 4,         // premultiplied alpha: not attenuated
  PBT_ALPHATEST = 5,    // opaque where alpha passes, writes depth: fog and haze in a second pass
};

// What the world renderer sets before an entity draws its particles (Particle_PrepareEntity).
ENGINE_API extern CEntity *_Particle_penCurrentViewer;   // from whose view the scene is drawn
ENGINE_API extern FLOAT _Particle_fCurrentMip;           // the entity's mip factor
ENGINE_API extern BOOL _Particle_bHasFog;                // its particles are in the view's fog
ENGINE_API extern BOOL _Particle_bHasHaze;               // its particles are in the view's haze

ENGINE_API void Particle_PrepareEntity(FLOAT fMipFactor, BOOL bHasFog, BOOL bHasHaze, CEntity *penViewer);
ENGINE_API FLOAT Particle_GetMipFactor(void);
ENGINE_API CEntity *Particle_GetViewer(void);
ENGINE_API CProjection3D *Particle_GetProjection(void);  // the projection in use
ENGINE_API ULONG Particle_GetDrawPortID(void);           // GetID of the system's port

// The system and its batches.
ENGINE_API void Particle_PrepareSystem(CDrawPort *pdpDrawPort, CAnyProjection3D &prProjection); // opens a system
ENGINE_API void Particle_EndSystem(BOOL bRestoreOrtho = TRUE);                   // closes it, 2D again when asked
ENGINE_API void Particle_PrepareTexture(CTextureObject *pto, enum ParticleBlendType pbt); // starts a batch
ENGINE_API void Particle_SetTexturePart(INDEX mexWidth, INDEX mexHeight, INDEX iCol, INDEX iRow); // one atlas cell, texture units
ENGINE_API void Particle_RenderSquare(const FLOAT3D &vPos, FLOAT fSize, FLOAT fAngle, COLOR col,
                                      FLOAT fYRatio = 1.0f);                     // facing the viewer, radius fSize
ENGINE_API void Particle_RenderLine(const FLOAT3D &vPos0, const FLOAT3D &vPos1, FLOAT fWidth, COLOR col); // stretched
ENGINE_API void Particle_RenderQuad3D(const FLOAT3D &vPos0, const FLOAT3D &vPos1, const FLOAT3D &vPos2,
                                      const FLOAT3D &vPos3, COLOR col);          // four free corners
ENGINE_API void Particle_Sort(BOOL b3D = FALSE);         // nearest first; by the average depth when set
ENGINE_API void Particle_Flush(void);                    // draws the batch and empties it
