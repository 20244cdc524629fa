#pragma once
// Settings the host makes before the engine starts.

#include <Engine/Base/Types.h>

ENGINE_API extern BOOL _bDedicatedServer;  // a dedicated server: console also to standard output
