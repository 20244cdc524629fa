#include <Engine/Engine.h>

BOOL _bDedicatedServer = FALSE;
CTString _strLogFile;
