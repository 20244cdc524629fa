#pragma once
// The engine's headers most of the game's sources include, precompiled once for the library:
// parsing them was half of a class's compile. A source still includes what it uses itself.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include <Engine/Base/Anim.h>
#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Base/Translation.h>
#include <Engine/Brushes/Brush.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Graphics/Color.h>
#include <Engine/Graphics/DrawPort.h>
#include <Engine/Math/Functions.h>
#include <Engine/Math/Geometry.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Sound/SoundObject.h>
#include <Engine/World/World.h>
