#pragma once
// The graphics library front end.

#include <Engine/Base/Types.h>

ENGINE_API void CDS_ResetMode(void);  // back to the desktop display mode; nothing to do here
