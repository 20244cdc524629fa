#pragma once
// Model entities a view meets, queued to be drawn after the brushes.

#include <Engine/Base/Types.h>

class CEntity;
class CModelObject;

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
