0
%{
#include <Engine/Entities/Entity.h>
%}

// The events every game class may send or answer, and the enumerations many classes' editor
// settings share. The class CGlobal only gives them their home: class id 0 makes the events'
// codes their plain numbers, 0 to 25, in the order they are declared here.

// A three-way setting: a receiver applies it to a BOOL of its own, or leaves that alone.
enum BoolEType {
  0 BOOLE_TRUE "True",
  1 BOOLE_FALSE "False",
  2 BOOLE_IGNORE "Ignore",
};

// The event a level-logic entity sends its target (SendToTarget).
enum EventEType {
  0 EET_START_EVENT "Start event",
  1 EET_STOP_EVENT "Stop event",
  2 EET_TRIGGER_EVENT "Trigger event",
  3 EET_DONT_SEND_EVENT "Don't send event",
  4 EET_ACTIVATE_EVENT "Activate event",
  5 EET_DEACTIVATE_EVENT "Deactivate event",
  6 EET_START_ENVIRONMENT_EVENT "Start environment event",
  7 EET_STOP_ENVIRONMENT_EVENT "Stop environment event",
  8 EET_START_ATTACK_EVENT "OBSOLETE! - Start attack event",
  9 EET_STOP_ATTACK_EVENT "OBSOLETE! - Stop attack event",
  10 EET_STOP_BLINDNESS_EVENT "Stop blindness event",
  11 EET_STOP_DEAFNESS_EVENT "Stop deafness event",
  12 EET_TELEPORT_MOVING_BRUSH "Teleport moving brush",
};

// The body material of an entity's information record; it chooses debris and hit effects.
// The trailing blanks of some names are part of them: worlds and editors show them so.
enum EntityInfoBodyType {
  1 EIBT_FLESH "Flesh",
  2 EIBT_WATER "Water",
  3 EIBT_ROCK "Rock ",
  4 EIBT_FIRE "Fire ",
  5 EIBT_AIR "Air  ",
  6 EIBT_BONES "Bones",
  7 EIBT_WOOD "Wood ",
  8 EIBT_METAL "Metal",
  9 EIBT_ROBOT "Robot",
  10 EIBT_ICE "Ice",
};

// The sound of a centre message.
enum MessageSound {
  0 MS_NONE "None",
  1 MS_INFO "Info",
};

// A particle texture chosen in the editor; the particle module maps each value to its texture.
enum ParticleTexture {
  1 PT_STAR01 "Star01",
  2 PT_STAR02 "Star02",
  3 PT_STAR03 "Star03",
  4 PT_STAR04 "Star04",
  5 PT_STAR05 "Star05",
  6 PT_STAR06 "Star06",
  7 PT_STAR07 "Star07",
  8 PT_STAR08 "Star08",
  9 PT_BOUBBLE01 "Boubble01",
  10 PT_BOUBBLE02 "Boubble02",
  11 PT_WATER01 "Water01",
  12 PT_WATER02 "Water02",
  13 PT_SAND_FLOW "Sand flow",
  14 PT_WATER_FLOW "Water flow",
  15 PT_LAVA_FLOW "Lava flow",
};

// Who made the sound of an ESound; hearers treat every kind alike.
enum SoundType {
  0 ST_NONE "",
  1 ST_ENEMY_SPOTTED "",
  2 ST_ENEMY_WOUNDED "",
  3 ST_PROJECTILE_HIT "",
  4 ST_PLAYER "",
};

// The effect a bullet hit spawns, chosen from the surface or the body it hits.
enum BulletHitType {
  0 BHT_NONE "",
  1 BHT_FLESH "",
  2 BHT_STONE "",
  3 BHT_SAND "",
  4 BHT_WATER "",
  5 BHT_UNDER_WATER "",
  6 BHT_GREEN_FLESH "",
  7 BHT_RED_SAND "",
  8 BHT_GRASS "",
  9 BHT_WOOD "",
  10 BHT_SNOW "",
};

// The chips and sparks drawn where a bullet or a blade hits.
enum EffectParticlesType {
  0 EFPT_NONE "",
  1 EFPT_BULLET_STONE "",
  2 EFPT_BULLET_SAND "",
  3 EFPT_BULLET_WATER "",
  4 EFPT_BULLET_UNDER_WATER "",
  5 EFPT_BULLET_RED_SAND "",
  6 EFPT_BULLET_GRASS "",
  7 EFPT_BULLET_WOOD "",
  8 EFPT_BULLET_SNOW "",
};

// The kind of a spray of particles, blood from a wound for one.
enum SprayParticlesType {
  0 SPT_NONE "None",
  1 SPT_BLOOD "Blood",
  2 SPT_BONES "Bones",
  3 SPT_FEATHER "Feather",
  4 SPT_STONES "Stones",
  5 SPT_WOOD "Wood",
  6 SPT_SLIME "Slime",
  7 SPT_LAVA_STONES "Lava Stones",
  8 SPT_ELECTRICITY_SPARKS "Electricity sparks",
  9 SPT_BEAST_PROJECTILE_SPRAY "Beast projectile spray",
  10 SPT_SMALL_LAVA_STONES "Small Lava Stones",
  11 SPT_AIR "Air",
  12 SPT_ELECTRICITY_WO_BLOOD "Electricity w/o blood",
  13 SPT_PLASMA "Plasma",
  14 SPT_GOO "Goo",
  15 SPT_TREE_01 "Tree 01",
  16 SPT_COLORED_STONE "Colored stone",
};

// Bit numbers of a mask of weapons; bits 14 to 31 have no name.
enum WeaponBits {
  0 WB_KNIFE "Knife",
  1 WB_COLT "Colt",
  2 WB_DOUBLE_COLT "Double colt",
  3 WB_SINGLE_SHOTGUN "Single shotgun",
  4 WB_DOUBLE_SHOTGUN "Double shotgun",
  5 WB_TOMMYGUN "Tommygun",
  6 WB_MINIGUN "Minigun",
  7 WB_ROCKET_LAUNCHER "Rocket launcher",
  8 WB_GRENADE_LAUNCHER "Grenade launcher",
  9 WB_CHAINSAW "Chainsaw",
  10 WB_FLAMER "Flamer",
  11 WB_LASER "Laser",
  12 WB_SNIPER "Sniper",
  13 WB_IRONCANNON "Ironcannon",
  14 WB_BIT_14 "",
  15 WB_BIT_15 "",
  16 WB_BIT_16 "",
  17 WB_BIT_17 "",
  18 WB_BIT_18 "",
  19 WB_BIT_19 "",
  20 WB_BIT_20 "",
  21 WB_BIT_21 "",
  22 WB_BIT_22 "",
  23 WB_BIT_23 "",
  24 WB_BIT_24 "",
  25 WB_BIT_25 "",
  26 WB_BIT_26 "",
  27 WB_BIT_27 "",
  28 WB_BIT_28 "",
  29 WB_BIT_29 "",
  30 WB_BIT_30 "",
  31 WB_BIT_31 "",
};

// Bit numbers 16 to 31 of an entity's classification mask.
enum ClasificationBits {
  16 CB_BIT_16 "Bit 16",
  17 CB_BIT_17 "Bit 17",
  18 CB_BIT_18 "Bit 18",
  19 CB_BIT_19 "Bit 19",
  20 CB_BIT_20 "Bit 20",
  21 CB_BIT_21 "Bit 21",
  22 CB_BIT_22 "Bit 22",
  23 CB_BIT_23 "Bit 23",
  24 CB_BIT_24 "Bit 24",
  25 CB_BIT_25 "Bit 25",
  26 CB_BIT_26 "Bit 26",
  27 CB_BIT_27 "Bit 27",
  28 CB_BIT_28 "Bit 28",
  29 CB_BIT_29 "Bit 29",
  30 CB_BIT_30 "Bit 30",
  31 CB_BIT_31 "Bit 31",
};

// Bit numbers 0 to 15 of an entity's visibility mask.
enum VisibilityBits {
  0 VB_BIT_00 "Bit 00",
  1 VB_BIT_01 "Bit 01",
  2 VB_BIT_02 "Bit 02",
  3 VB_BIT_03 "Bit 03",
  4 VB_BIT_04 "Bit 04",
  5 VB_BIT_05 "Bit 05",
  6 VB_BIT_06 "Bit 06",
  7 VB_BIT_07 "Bit 07",
  8 VB_BIT_08 "Bit 08",
  9 VB_BIT_09 "Bit 09",
  10 VB_BIT_10 "Bit 10",
  11 VB_BIT_11 "Bit 11",
  12 VB_BIT_12 "Bit 12",
  13 VB_BIT_13 "Bit 13",
  14 VB_BIT_14 "Bit 14",
  15 VB_BIT_15 "Bit 15",
};

event EStop {};  // 0
// Start; penCaused set off the chain (a player, say).
event EStart {  // 1
  CEntityPointer penCaused,
};
event EActivate {};  // 2
event EDeactivate {};  // 3
event EEnvironmentStart {};  // 4
event EEnvironmentStop {};  // 5
// End; many procedures also return with it.
event EEnd {};  // 6
event ETrigger {  // 7
  CEntityPointer penCaused,
};
// A moving brush jumps to its stop position.
event ETeleportMovingBrush {};  // 8
// From a reminder after the wait its owner asked for, with the owner's number.
event EReminder {  // 9
  INDEX iValue,
};
event EStartAttack {};  // 10
event EStopAttack {};  // 11
event EStopBlindness {};  // 12
event EStopDeafness {};  // 13
// Score points for a player.
event EReceiveScore {  // 14
  INDEX iPoints,
};
event EKilledEnemy {};  // 15
event ESecretFound {};  // 16
// A sound enemies hear; penTarget is whom they may turn to.
event ESound {  // 17
  enum SoundType stType,
  CEntityPointer penTarget,
};
// A screen-text holder starts or stops showing, sent to the world settings controller.
event EScroll {  // 18
  BOOL bStart,
  CEntityPointer penSender,
};
event ETextFX {  // 19
  BOOL bStart,
  CEntityPointer penSender,
};
event EHudPicFX {  // 20
  BOOL bStart,
  CEntityPointer penSender,
};
event ECredits {  // 21
  BOOL bStart,
  CEntityPointer penSender,
};
// A text in the middle of the player's screen for tmLength seconds.
event ECenterMessage {  // 22
  CTString strMessage,
  FLOAT tmLength,
  enum MessageSound msSound,
};
// A message file for the player's computer.
event EComputerMessage {  // 23
  CTFileName fnmMessage,
};
// A sound file the player plays as a voice message.
event EVoiceMessage {  // 24
  CTFileName fnmMessage,
};
// What the pyramid space ship's beam hits.
event EHitBySpaceShipBeam {};  // 25

class CGlobal : CEntity {
name "";
thumbnail "";

properties:

components:

functions:

procedures:
  Main() {
    return;
  }
};
