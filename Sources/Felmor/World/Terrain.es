108
%{
#include <Engine/Entities/Entity.h>
%}

uses "Felmor/World/Common/Common";

// The entity that owns a height-map terrain of the level.
class CTerrainEntity : CEntity {
name "Terrain";
thumbnail "Thumbnails\\Terrain.tbn";

properties:

components:

functions:

procedures:
  Main() {
    InitAsTerrain();
    TerrainChangeNotify();
    SetCollisionFlags(ECF_BRUSH);
    return;
  }
};
