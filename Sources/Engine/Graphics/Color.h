#pragma once
// Colour words (0xRRGGBBAA): conversion to and from hue, saturation and value, comparison,
// blending and the hue and saturation adjustment that every colour reaching the device passes
// through. Pixels in memory are the bytes R, G, B, A, so a pixel read as a word is 0xAABBGGRR.

#include <Engine/Base/Types.h>

typedef ULONG COLOR;

// Conversion; hue runs 0..255 around the circle, red 0, green 85, blue 170.
ENGINE_API COLOR HSVToColor(UBYTE ubH, UBYTE ubS, UBYTE ubV);                  // alpha 0
ENGINE_API void ColorToHSV(COLOR col, UBYTE &ubH, UBYTE &ubS, UBYTE &ubV);     // alpha ignored
// Comparison (alpha ignored).
ENGINE_API BOOL IsGray(COLOR col);                                             // channels within 3 of each other
ENGINE_API BOOL IsBlack(COLOR col);                                            // red, green and blue below 4
ENGINE_API BOOL IsWhite(COLOR col);                                            // red, green and blue 252 or more
ENGINE_API BOOL IsBigger(COLOR col1, COLOR col2);                              // the first is brighter
ENGINE_API BOOL CompareChroma(COLOR col1, COLOR col2);                         // same hue and saturation up to brightness
// Adjustment and blending.
ENGINE_API COLOR DesaturateColor(COLOR col);                                   // grey of the brightest channel
ENGINE_API COLOR AdjustColor(COLOR col, SLONG slHueShift, SLONG slSaturation); // saturation / 256, then the hue turned
ENGINE_API COLOR AdjustGamma(COLOR col, FLOAT fGamma);                         // each channel to the power 1/gamma
ENGINE_API COLOR LerpColor(COLOR col0, COLOR col1, FLOAT fRatio);              // all four channels, truncated
ENGINE_API void LerpColor(COLOR col0, COLOR col1, FLOAT fRatio, UBYTE &ubR, UBYTE &ubG, UBYTE &ubB); // red, green, blue
ENGINE_API COLOR MulColors(COLOR col1, COLOR col2);                            // byte by byte, 255 is one
ENGINE_API COLOR AddColors(COLOR col1, COLOR col2);                            // byte by byte, clamped at 255
// Pixels 0xAABBGGRR to 0xAARRGGBB; source and destination may be the same words.
ENGINE_API void abgr2argb(const ULONG *pulSrc, ULONG *pulDst, INDEX ct);
