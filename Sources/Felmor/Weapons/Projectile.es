501
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Physics/Movable.h>
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";

// The kind of a projectile; the table keeps 64 right after 60, as worlds and editors list it.
enum ProjectileType {
  0 PT_ROCKET "Rocket",
  1 PT_GRENADE "Grenade",
  2 PT_FLAME "Flame",
  3 PT_LASER "Laser",
  4 PT_WALKERROCKET "WalkerRocket",
  10 PT_CATMAN "Catman",
  11 PT_FIRECRACKER "Firecracker",
  12 PT_ROCKETMAN "Rocketman",
  13 PT_BOMBERMAN "Bomberman",
  14 PT_BONEMAN "Boneman",
  15 PT_WOMAN "Woman",
  16 PT_DRAGONMAN "Dragonman",
  17 PT_DRAGONMAN_STRONG "Dragonman Strong",
  18 PT_STONEMAN "Stoneman",
  19 PT_STONEMAN_BIG "Stoneman Big",
  20 PT_STONEMAN_LARGE "Stoneman Large",
  21 PT_LAVAMAN_BIG_BOMB "Lavaman Big Bomb",
  22 PT_LAVAMAN_BOMB "Lavaman Bomb",
  23 PT_LAVAMAN_STONE "Lavaman Stone",
  27 PT_ICEMAN "Iceman",
  28 PT_ICEMAN_BIG "Iceman Big",
  29 PT_ICEMAN_LARGE "Iceman Large",
  41 PT_HUANMAN "Huanman",
  42 PT_FISHMAN "Fishman",
  43 PT_MANTAMAN "Mantaman",
  44 PT_CYBORG_LASER "Cyborg Laser",
  45 PT_CYBORG_BOMB "Cyborg Bomb",
  50 PT_LAVA_COMET "Lava Comet",
  51 PT_BEAST_PROJECTILE "Beast Projectile",
  52 PT_BEAST_BIG_PROJECTILE "Beast Big Projectile",
  53 PT_BEAST_DEBRIS "Beast Debris",
  54 PT_BEAST_BIG_DEBRIS "Beast Big Debris",
  55 PT_DEVIL_LASER "Devil Laser",
  56 PT_DEVIL_ROCKET "Devil Rocket",
  57 PT_DEVIL_GUIDED_PROJECTILE "Devil Guided Projectile",
  60 PT_GRUNT_SOLDIER_LASER "Grunt Soldier Laser",
  64 PT_GRUNT_COMMANDER_LASER "Grunt Commander Laser",
  61 PT_GUFFY_PROJECTILE "Guffy Projectile",
  62 PT_DEMON_FIREBALL "Demon Fireball",
  63 PT_DEMON_FIREBALL_DEBRIS "Demon Fireball Debris",
  70 PT_SHOOTER_WOODEN_DART "Shooter Wooden Dart",
  71 PT_SHOOTER_FIREBALL "Shooter Fireball",
  72 PT_SHOOTER_FLAME "Shooter Flame",
  73 PT_EXOTECHLARVA_PLASMA "ExotechLarva Plasma",
  74 PT_EXOTECHLARVA_TAIL_PROJECTILE "ExotechLarva Tail Projectile",
  75 PT_AIR_ELEMENTAL_WIND_BLAST "Air Elemental Wind Blast",
  76 PT_AFTERBURNER_DEBRIS "Afterburner debris",
  77 PT_METEOR "Meteor",
};

// The launcher, the kind, the speed (thrown kinds) and the size factor: a projectile's start.
event ELaunchProjectile {   // 0x1F50000
  CEntityPointer penLauncher,
  enum ProjectileType prtType,
  FLOAT fSpeed,
  FLOAT fStretch,
};

// Every projectile of the game, of the player and of the creatures. So far it keeps what its
// launch gives it and does nothing else.
class CProjectile : CMovableModelEntity {
name "Projectile";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penLauncher,              // 0x1F501
  2 enum ProjectileType m_prtType = PT_ROCKET, // 0x1F502
 10 FLOAT m_fLaunchSpeed = 0.0f,               // 0x1F50A
 28 FLOAT m_fStretch = 1.0f,                   // 0x1F51C

components:

functions:

procedures:
  Main(ELaunchProjectile elp) {
    m_penLauncher = elp.penLauncher;
    m_prtType = elp.prtType;
    m_fLaunchSpeed = elp.fSpeed;
    m_fStretch = elp.fStretch;
    wait() {
      on (EBegin) : { resume; }
      otherwise () : { resume; }
    }
  }
};
