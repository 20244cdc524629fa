#pragma once
// The movable entity, the engine class of everything that moves under physics, with what goes
// with it, and the engine classes built on it: the movable model and brush entities and the
// player's base. The classes are translated at build time from their entity sources; include
// this header, not the generated ones, so that the types their declarations name are known.

#include <Engine/Entities/Entity.h>
#include <Engine/World/WorldTypes.h>
#include <Engine/Templates/StaticStackArray.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Network/PlayerAction.h>

class CBrushPolygon;
class CBrushSector;
class CClipMove;

// Physics flags (en_ulPhysicsFlags) of movers; EPF_ISMOVABLE comes with the entity.
#define EPF_ALIGNTOGRAVITY             0x00000001UL   // up axis turns toward -gravity
#define EPF_FOLLOWSGRAVITY             0x00000002UL   // falls, and can stand on polygons
#define EPF_CANBEPUSHED                0x00000004UL   // pushers push it
#define EPF_GRAVITYTONEARESTPOLYGON    0x00000008UL   // gravity points at the nearest polygon
#define EPF_MOVESINONEPIECE            0x00000010UL   // translation and rotation in one try
#define EPF_ABSOLUTEDESIREDTRANSLATION 0x00000020UL   // wanted translation is absolute
#define EPF_INSTANTSPEED               0x00000040UL   // takes the wanted speed at once
#define EPF_BREATHESAIR                0x00000080UL   // breathes with lungs
#define EPF_BREATHESLIQUID             0x00000100UL   // breathes with gills
#define EPF_NOIMPACTTOHITTERS          0x00000400UL   // who hits it takes no impact damage
#define EPF_NOIMPACTTHISTICK           0x00000800UL   // no impact damage this tick
#define EPF_SPINDAMPEDINLIQUID         0x00001000UL   // liquids damp its wanted rotation
#define EPF_SLIDINGONSLOPE             0x00002000UL   // stands on a slope too steep for it
#define EPF_ALIGNINGTOGRAVITY          0x00004000UL   // turning its up axis this tick
#define EPF_SWIMMING                   0x00008000UL   // buoyancy controls its vertical speed
#define EPF_ADDEDDURINGMOVING          0x00010000UL   // joined the movers during this tick's moves
#define EPF_BLOCKREACT_MASK            0xE0000000UL   // how a blocked move reacts:
#define EPF_BLOCKREACT_STOP            0x00000000UL   //   stops
#define EPF_BLOCKREACT_SLIDE           0x20000000UL   //   slides along
#define EPF_BLOCKREACT_CLIMBORSLIDE    0x40000000UL   //   climbs or slides
#define EPF_BLOCKREACT_BOUNCE          0x60000000UL   //   bounces off
#define EPF_BLOCKREACT_PUSH            0x80000000UL   //   pushes what blocks it
#define EPF_BLOCKREACT_SLIDEALONGNORMAL 0xA0000000UL  //   slides along the obstacle's normal

// One force owner met by the field test, with its weight.
class ENGINE_API CEntityForce {
public:
  CEntityPointer ef_penEntity;   // owner of the force
  INDEX ef_iForceType;           // its force index
  FLOAT ef_fRatio;               // accumulated weight
};

#include <Engine/Physics/MovableEntity.h>
#include <Engine/Physics/MovableModelEntity.h>
#include <Engine/Physics/MovableBrushEntity.h>
#include <Engine/Physics/PlayerEntity.h>

ENGINE_API void ClearMovableEntityCaches(void);       // the shared force cache released and freed
ENGINE_API CEntity *GetPredictedSafe(CEntity *pen);   // a predictor's predicted entity, else pen
