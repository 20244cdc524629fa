#pragma once
// Model entities a view meets, queued to be drawn after the brushes, and the light each one
// takes from the shadow maps of the polygon or terrain below it.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Templates/DynamicStackArray.h>

class CEntity;
class CModelObject;
class CLightSource;

// Queue flags (dm_ulFlags).
#define DMF_HASALPHA  0x01UL   // needs blending
#define DMF_VISIBLE   0x02UL   // passed every test: drawn
#define DMF_FOG       0x04UL   // its sector has fog
#define DMF_HAZE      0x08UL   // its sector has haze
#define DMF_INSIDE    0x10UL   // wholly inside the frustum
#define DMF_INFRONT   0x20UL   // wholly in front of the view's clip plane

class CDelayedModel {
public:
  FLOAT dm_fDistance;                      // view z plus the depth-sort offset
  FLOAT dm_fMipFactor;                     // mip factor, or view distance of a skeletal model
  ULONG dm_ulFlags;                        // DMF_ flags
  CEntity *dm_penModel;
  CModelObject *dm_pmoModel;               // vertex-animated models only
};

// One light that reaches the model being lit.
class ModelLight {
public:
  CLightSource *ml_plsLight;
  FLOAT3D ml_vDirection;                   // unit, from the light to the model; zero when nearer than 0.001
  FLOAT ml_fShadowIntensity;               // how dark the shadow it casts is
  FLOAT ml_fR, ml_fG, ml_fB;               // its colour at the model; negative for a dark light
};

// The lights of the model lit last (CRenderer::FindModelLights), read while it is drawn.
ENGINE_API extern CDynamicStackArray<ModelLight> _amlLights;

// How the viewer's own model is lit; the game lights its first-person weapon with these.
ENGINE_API extern FLOAT3D _vViewerLightDirection;
ENGINE_API extern COLOR _colViewerLight;
ENGINE_API extern COLOR _colViewerAmbient;

// The entity's box in view space: its spatial-classification box, without the stretch the
// entity puts on it, turned by the viewer's and the entity's rotations around its view position.
ENGINE_API void CreateModelOBBox(CEntity *penModel, const FLOAT3D &vHandle, const FLOATmatrix3D &mViewer,
                                 FLOATobbox3D &boxModel);
