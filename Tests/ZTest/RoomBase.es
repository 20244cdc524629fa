308
%{
#include <Engine/Entities/Entity.h>
#include <Engine/World/World.h>

// The first blendings of a world, as the game's world base names them: its polygons' layers
// and shadow maps are drawn through them.
void CZRoomBase_OnWorldInit(CWorld *pwo)
{
  static const struct {
    const char *strName;
    UBYTE ubType;
  } aBlendings[] = {{"Opaque", 0x00}, {"Shade", 0x30}, {"Blend", 0x10}, {"Add", 0x20}};
  for (INDEX i = 0; i < 4; i++) {
    pwo->wo_atbTextureBlendings[i].tb_strName = aBlendings[i].strName;
    pwo->wo_atbTextureBlendings[i].tb_ubBlendingType = aBlendings[i].ubType;
  }
}
%}

uses "ZTest/Room";

// The room as the world base of a level: game code finds the world's brushes by this name.
class CZRoomBase : CZRoom {
name "WorldBase";
thumbnail "";
features "ImplementsOnWorldInit";

properties:

components:

functions:

procedures:
};
