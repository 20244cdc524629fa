#pragma once
// What the world base's source (World/WorldBase.es) offers the game's other classes besides its
// class: the colour animation of lightning flashes and the fixed forces of the sectors.

#include <Engine/Base/Anim.h>
#include <Engine/Entities/Entity.h>

// Bound to "Animations\\Lightning.ani" while the world base's class is loaded, its animation 0
// played once; the world's render hook and the lightnings read its frame.
DECL_DLL extern CAnimObject _aoLightningColor;

// The gravity of fixed force iForce (0 to 9: "Normal D" ... "ZeroG", "Unused") into fsGravity;
// nothing for another index. fsField is never touched and the point not used.
DECL_DLL void GetDefaultForce(INDEX iForce, const FLOAT3D &vPoint, CForceStrength &fsGravity, CForceStrength &fsField);
