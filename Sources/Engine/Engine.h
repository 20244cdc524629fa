#pragma once
// Settings the host makes before the engine starts.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

ENGINE_API extern BOOL _bDedicatedServer;  // a dedicated server: console also to standard output
ENGINE_API extern CTString _strLogFile;   // base name of the log and of the data directory cache; "" = "ZelkorVrem"
