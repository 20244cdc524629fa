#pragma once
// Fatal errors end the process; recoverable ones are thrown as a char* message.

#include <Engine/Base/Types.h>

ENGINE_API void FatalError(const char *strFormat, ...);  // report, then exit(1)
