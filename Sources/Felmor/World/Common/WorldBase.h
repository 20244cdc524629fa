#pragma once
// What the world base's source (World/WorldBase.es) offers the game's other classes besides its
// class: the colour animation of lightning flashes and the fixed forces of the sectors. Its world
// hooks lie in World/WorldBase/, a file for each concern:
//   TypeTables.cpp   the world's six type tables, written when a world is made
//   Animation.cpp    the animated transformations and blendings, before each rendering
//   Maintenance.cpp  the console commands that help a level's designer

#include <Engine/Base/Anim.h>
#include <Engine/Entities/Entity.h>

// Bound to "Animations\\Lightning.ani" while the world base's class is loaded, its animation 0
// played once; the world's render hook and the lightnings read its frame.
DECL_DLL extern CAnimObject _aoLightningColor;

// The gravity of fixed force iForce (0 to 9: "Normal D" ... "ZeroG", "Unused") into fsGravity;
// nothing for another index. fsField is never touched and the point not used.
DECL_DLL void GetDefaultForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField);

// A pyramid blending lit by the current tick: a plate appears over 2 seconds from its activation
// and fades over 2 seconds from its deactivation, pulsating twice a second with bPulsate; the
// morph room pulses faster and faster until it stays lit 10 seconds after its activation. A
// blending of type 0x20 (add) is set grey, one of type 0x10 (blend) white with that alpha, and
// one of another type is left as it is.
DECL_DLL void SetPyramidPlateActivateAlpha(CWorld *pwo, INDEX iBlending, FLOAT tmActivated, FLOAT tmDeactivated,
                                           BOOL bPulsate);
DECL_DLL void SetPyramidMorphRoomAlpha(CWorld *pwo, INDEX iBlending, FLOAT tmActivated);

// The console commands, on the shell's current world; each reports on the console.
DECL_DLL void MakeWorldStatistics(void);   // what the level holds, counted by name, into "Temp\\Statistics.txt"
DECL_DLL void ReoptimizeAllBrushes(void);  // every mip of every brush re-optimised
DECL_DLL void DoLevelSafetyChecks(void);   // model holders without destruction, default sounds, the controller
