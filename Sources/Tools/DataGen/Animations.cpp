// Animation files: the game binds them to animation objects that drive a light's colour, reading
// each frame number as a colour 0xRRGGBBAA. "Animations/Lightning.ani" is the lightning flash the
// world base plays once (white, grey, dark, a tick each); every other one holds 16 animations of
// two frames, as the light animations of effects, effectors and players number them: 0 a steady
// white, 3 a flicker, 4 a muzzle flash, 5 off, the rest flashes of their own colour.

#include "Placeholders.h"
#include "Manifest.h"

#include <Engine/Base/Anim.h>
#include <Engine/Base/CTString.h>

namespace datagen {

namespace {

const INDEX LIGHT_ANIMATIONS = 16;
const FLOAT LIGHT_FRAME_TIME = 0.1f;

// The two colours of each light animation.
const ULONG _aaulLightColours[LIGHT_ANIMATIONS][2] = {
  {0xFFFFFF00, 0xFFFFFF00}, {0xFF000000, 0x00000000}, {0x00FF0000, 0x00000000}, {0xFFFFFF00, 0x80808000},
  {0xFFE0A000, 0x00000000}, {0x00000000, 0x00000000}, {0x0000FF00, 0x00000000}, {0xFFFF0000, 0x00000000},
  {0xFF00FF00, 0x00000000}, {0x00FFFF00, 0x00000000}, {0xFF7F3F00, 0x00000000}, {0x7F7FFF00, 0x00000000},
  {0x7FFF7F00, 0x00000000}, {0xFF7F7F00, 0x00000000}, {0xC0C0C000, 0x40404000}, {0x80808000, 0x00000000},
};

}  // namespace

void WriteAnimation_t(const std::string &strPath)
{
  CAnimData ad;
  if (ToLower(strPath) == "animations/lightning.ani") {
    INDEX aiColours[3] = {(INDEX)0xFFFFFF00, (INDEX)0x80808000, (INDEX)0x00000000};
    ad.CreateAnimations(1, "Lightning", 0, 0.05f);
    ad.SetFrames(0, 3, aiColours);
  } else {
    ad.CreateAnimations(LIGHT_ANIMATIONS, "Light", 0, LIGHT_FRAME_TIME);
    for (INDEX iAnim = 0; iAnim < LIGHT_ANIMATIONS; iAnim++) {
      INDEX aiColours[2] = {(INDEX)_aaulLightColours[iAnim][0], (INDEX)_aaulLightColours[iAnim][1]};
      ad.SetFrames(iAnim, 2, aiColours);
      CTString strName;
      strName.PrintF("Light%02d", iAnim);
      ad.SetName(iAnim, strName);
    }
  }
  SaveSerial_t(ad, strPath);
}

}  // namespace datagen
