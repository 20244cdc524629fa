#pragma once
// Colour words (0xRRGGBBAA) and the arithmetic the shadow maps and lights share.

#include <Engine/Base/Types.h>

typedef ULONG COLOR;

ENGINE_API COLOR LerpColor(COLOR col0, COLOR col1, FLOAT fRatio);              // red, green, blue blended; alpha 0
ENGINE_API void LerpColor(COLOR col0, COLOR col1, FLOAT fRatio, UBYTE &ubR, UBYTE &ubG, UBYTE &ubB); // the channels
ENGINE_API COLOR AdjustColor(COLOR col, SLONG slHueShift, SLONG slSaturation); // saturation / 256 around the luminance, hue turned
ENGINE_API COLOR MulColors(COLOR col1, COLOR col2);                            // byte by byte, 255 is one
ENGINE_API COLOR AddColors(COLOR col1, COLOR col2);                            // byte by byte, clamped at 255
ENGINE_API BOOL IsBlack(COLOR col);                                            // red, green and blue below 4
