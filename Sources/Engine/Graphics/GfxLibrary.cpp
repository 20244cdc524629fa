#include <Engine/Graphics/GfxLibrary.h>

#include <Engine/Base/ReplaceFile.h>
#include <Engine/Base/Shell.h>
#include <Engine/Graphics/ShadowTables.h>

#include <cstdlib>

CGfxLibrary *_pGfx = NULL;
CProfileForm _pfGfxProfile("Gfx", "frames", 0, 0);
INDEX wed_bIgnoreTJunctions = 0;

// The desktop mode is never changed on this platform, so there is nothing to restore.
void CDS_ResetMode(void)
{
}

CGfxLibrary::CGfxLibrary(void)
{
  gl_eCurrentAPI = GAT_NONE;
  gl_bInitialized = FALSE;
  InitShadowTables();
}

CGfxLibrary::~CGfxLibrary(void)
{
  gl_eCurrentAPI = GAT_NONE;
}

void CGfxLibrary::Init(void)
{
  // an old 3dfx driver shows its logo on every context it makes unless told not to
  setenv("FX_GLIDE_NO_SPLASH", "1", 1);
  _pShell->DeclareSymbol("persistent user INDEX wed_bUseBaseForReplacement;", &wed_bUseBaseForReplacement);
  _pShell->DeclareSymbol("user INDEX wed_bIgnoreTJunctions;", &wed_bIgnoreTJunctions);
  _pfGfxProfile.Reset();
  // no graphics API is built yet, and a dedicated server never has one
  gl_eCurrentAPI = GAT_NONE;
  gl_bInitialized = TRUE;
}
