#pragma once
// Box models without the modelling tools: a box standing on its origin, its 8 corners packed in
// 8 or 16 bits, each mip the same 6 quads with 24 texture vertices in one or more surfaces, every frame
// the same box with its frame box, animations each through all frames, and as many collision
// boxes, attachment positions, patches and colour names as asked. The host's player model and
// the engine's tests make their models here and write them with the model writer.

#include <Engine/Base/Types.h>
#include <Engine/Math/Geometry.h>

class CModelData;

// What BuildBoxModel makes.
struct BoxModelSpec {
  FLOAT3D bms_vSize = FLOAT3D(1.0f, 2.0f, 1.0f); // width, height, depth
  INDEX bms_ctMips = 1;                          // 1..32
  INDEX bms_ctFrames = 2;
  INDEX bms_ctAnimations = 1;                    // "Default", "Anim1"... each through every frame
  BOOL bms_b16Bit = FALSE;                       // 16-bit vertices and packed normals
  INDEX bms_ctCollisionBoxes = 1;                // the first the box itself, each next one larger
  INDEX bms_ctAttachments = 0;                   // positions on the corners, one above the other
  INDEX bms_ctSurfaces = 1;                      // 1..8: face f on surface f % count, "Box", "Box1"...
  INDEX bms_ctPatches = 0;                       // named patches without textures, 0..32
  INDEX bms_ctColorNames = 0;                    // names of the even bits, 0..16
};

ENGINE_API void BuildBoxModel(CModelData &md, const BoxModelSpec &bms); // into cleared model data, ready to write
