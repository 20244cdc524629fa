#include <Engine/Engine.h>

BOOL _bDedicatedServer = FALSE;
