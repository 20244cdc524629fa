#pragma once
// How a light seen on screen flares: pieces drawn along the line from the light through the
// screen centre, and a glare that tints the whole screen as the light nears the centre. The
// game makes the types; a light source points at one; the renderer only reads them.

#include <Engine/Base/Types.h>
#include <Engine/Graphics/Texture.h>
#include <Engine/Templates/StaticArray.h>

// Piece flags (lfe_ulFlags).
#define LFEF_SIZE_FADES       0x01UL   // the size follows the flare's fade and the light's reach
#define LFEF_INTENSITY_FADES  0x02UL   // so does the brightness
#define LFEF_EDGE_FADES       0x04UL   // the piece fades towards the screen edges

// One piece of a flare.
class ENGINE_API CLensFlareElement {
public:
  CTextureObject lfe_toTexture;            // its picture
  FLOAT lfe_fAxisPosition = 0.0f;          // 0 at the light, 1 at the screen centre
  FLOAT lfe_fSizeI = 0.0f;                 // width as a fraction of the view's width
  FLOAT lfe_fSizeJ = 0.0f;                 // height, also of the view's width
  FLOAT lfe_fIntensity = 0.0f;             // multiplies the (desaturated) light colour
  FLOAT lfe_fDesaturation = 0.0f;          // 0 the light's colour, 1 grey
  FLOAT lfe_fFallOffFactor = 0.0f;         // whole within this times the hot spot, gone at this times the fall-off
  FLOAT lfe_fRotationFactor = 0.0f;        // turn per view width of the light off the centre
  ULONG lfe_ulFlags = 0;                   // LFEF_ flags
};

class ENGINE_API CLensFlareType {
public:
  CStaticArray<CLensFlareElement> lft_alfeElements; // the pieces, drawn in order
  FLOAT lft_fGlareCompression = 0.0f;      // how sharply the glare falls off away from the centre
  FLOAT lft_fGlareIntensity = 0.0f;        // no glare at 0.01 or less
  FLOAT lft_fGlareFallOffFactor = 0.0f;    // the glare's reach, as the pieces' fall-off factor
  FLOAT lft_fGlareDesaturation = 0.0f;     // 0 the light's colour, 1 grey
};
