// The graphics library's OpenGL back end, apart from its SDL half.

#include <Engine/Graphics/GfxLibrary.h>

#include <Engine/Graphics/Fog.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Graphics/SDL/SDLOpenGL.h>
#include <Engine/Templates/Stock_CTextureData.h>

// Its parameters are applied anew and it uploads again when next bound.
static void ForgetTexture(CTextureData &td)
{
  td.td_tpParams.Clear();
  td.Unbind();
}

// Nothing outlives the context: every texture name goes with it.
void CGfxLibrary::EndDriver_OGL(void)
{
  if (_pTextureStock != NULL) {
    for (INDEX iTexture = 0; iTexture < _pTextureStock->st_ctObjects.Count(); iTexture++) {
      ForgetTexture(_pTextureStock->st_ctObjects[iTexture]);
    }
  }
  gfxDeleteTexture(_fog_ulTexture);
  gfxDeleteTexture(_haze_ulTexture);
  if (_ptdFlat != NULL) {
    ForgetTexture(*_ptdFlat);
  }
  PlatformEndDriver_OGL();
  OGL_ClearFunctionPointers();
}

// The device's known state and capabilities join with the device capabilities.
void CGfxLibrary::InitContext_OGL(void)
{
}
