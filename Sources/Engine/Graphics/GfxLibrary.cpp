#include <Engine/Graphics/GfxLibrary.h>

// The desktop mode is never changed on this platform, so there is nothing to restore.
void CDS_ResetMode(void)
{
}
