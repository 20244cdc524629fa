// LensFlares: the sixteen lens-flare types that light sources point to, built from the table
// below when the light class loads and released when it goes.

#include <Felmor/World/Common/Common.h>

#include <Engine/Base/FileName.h>

// Constant tables are turned into engine flare objects here. InitLensFlares walks _aftTypes and
// has BuildType fill the global each row points to, one element per piece; CloseLensFlares walks
// the same rows and empties the element arrays. The globals last for the whole run, so a pointer
// to one stays valid across a close and a later init, though a closed type has no elements.
// _bLensFlaresLoaded ties the two calls together: a load that throws leaves it FALSE and the
// element arrays empty.
CLensFlareType _lftStandard;
CLensFlareType _lftStandardReflections;
CLensFlareType _lftYellowStarRedRing;
CLensFlareType _lftYellowStarRedRingFar;
CLensFlareType _lftWhiteGlowStarRedRing;
CLensFlareType _lftWhiteGlowStar;
CLensFlareType _lftWhiteGlowStarNG;
CLensFlareType _lftWhiteStarRedRingStreaks;
CLensFlareType _lftWhiteStarRedReflections;
CLensFlareType _lftBlueStarBlueReflections;
CLensFlareType _lftProjectileStarGlow;
CLensFlareType _lftProjectileWhiteBubbleGlow;
CLensFlareType _lftProjectileYellowBubbleGlow;
CLensFlareType _lftPVSpaceShipWindowFlare;
CLensFlareType _lftCatmanFireGlow;
CLensFlareType _lftWhiteGlowFar;
// TRUE from the end of a complete build until the next CloseLensFlares. It is a flag and not a
// count: after several calls of InitLensFlares, a single close still empties the types.
BOOL _bLensFlaresLoaded = FALSE;

namespace {

// One piece: its picture, where it lies on the line from the light (0) through the screen centre
// (1), and its width, which is also its height.
struct FlarePiece {
  const char *fp_strTexture;
  // At 0.5 a piece lies halfway from the light to the screen centre, at 2.0 as far beyond the
  // centre as the light is before it, and a negative value puts it on the far side of the light.
  FLOAT fp_fPosition;
  FLOAT fp_fSize;
};

// A type: its pieces, the first of them the star at the light and the rest reflections, and the
// values that set it apart. Every piece of a type shares its intensity, desaturation and fall-off.
struct FlareType {
  CLensFlareType *ft_plft;
  // Not owned, and two types may share one array: _lftWhiteGlowStar and _lftWhiteGlowStarNG both
  // use _afpWhiteGlowStar and differ only in glare.
  const FlarePiece *ft_afpPieces;
  INDEX ft_ctPieces;
  // This and the values below stand in for whatever a row of _aftTypes leaves off its end. Rows
  // are filled by position, so one that changes a late value must spell out those before it: 7.0f,
  // 0.5f, 10.0f changes only the fall-off. Moving a field here would shift the values of those
  // rows.
  FLOAT ft_fIntensity = 7.0f;
  FLOAT ft_fDesaturation = 0.5f;
  FLOAT ft_fFallOffFactor = 5.0f;
  FLOAT ft_fStarRotation = 180.0f;    // a reflection never turns
  BOOL ft_bGlare = TRUE;
};

const FlarePiece _afpStandard[] = {{"Textures\\Effects\\Flares\\01\\WhiteRedRing2.tex", 0.0f, 0.2f}};
// The star must come first, since BuildType tells it by index 0 and not by its position. The
// reflections need no sorting: 0.59 stands before 0.55 here.
const FlarePiece _afpStandardReflections[] = {
  {"Textures\\Effects\\Flares\\01\\WhiteRedRing2.tex", 0.0f, 1.36f},
  {"Textures\\Effects\\Flares\\01\\WhiteRing.tex", -0.3f, 0.1f},
  {"Textures\\Effects\\Flares\\01\\BlueDisc.tex", 0.5f, 0.047f},
  {"Textures\\Effects\\Flares\\01\\BlueDisc.tex", 0.59f, 0.078f},
  {"Textures\\Effects\\Flares\\01\\BlueDiscWeak.tex", 0.55f, 0.15f},
  {"Textures\\Effects\\Flares\\01\\BrownDisc.tex", 0.8f, 0.05f},
  {"Textures\\Effects\\Flares\\01\\WhiteGradient.tex", 0.9f, 0.016f},
  {"Textures\\Effects\\Flares\\01\\WhiteGradient.tex", 1.29f, 0.027f},
  {"Textures\\Effects\\Flares\\01\\BrownDisc.tex", 1.5f, 0.05f},
  {"Textures\\Effects\\Flares\\01\\BrownDisc.tex", 1.43f, 0.11f},
  {"Textures\\Effects\\Flares\\01\\BrownRing.tex", 1.49f, 0.19f},
  {"Textures\\Effects\\Flares\\01\\BlueDisc.tex", 1.68f, 0.08f},
  {"Textures\\Effects\\Flares\\01\\BlueGradient.tex", 1.7f, 0.043f},
  {"Textures\\Effects\\Flares\\01\\GreenRing.tex", 2.04f, 0.27f},
  {"Textures\\Effects\\Flares\\01\\RainbowRing.tex", 2.35f, 0.53f},
};
const FlarePiece _afpYellowStarRedRing[] = {{"Textures\\Effects\\Flares\\02\\Flare05.tex", 0.0f, 0.2f}};
// The same picture as the type above at a width of about 0.083 instead of 0.2; its row also lowers
// the intensity to 0.25 and raises the fall-off factor to 128.
const FlarePiece _afpYellowStarRedRingFar[] = {{"Textures\\Effects\\Flares\\02\\Flare05.tex", 0.0f, 1.0f / 12.0f}};
const FlarePiece _afpWhiteGlowStarRedRing[] = {{"Textures\\Effects\\Flares\\03\\Flare06.tex", 0.0f, 0.2f}};
const FlarePiece _afpWhiteGlowStar[] = {{"Textures\\Effects\\Flares\\04\\Flare07.tex", 0.0f, 0.2f}};
const FlarePiece _afpWhiteStarRedRingStreaks[] = {{"Textures\\Effects\\Flares\\05\\Flare09.tex", 0.0f, 0.2f}};
const FlarePiece _afpWhiteStarRedReflections[] = {
  {"Textures\\Effects\\Flares\\06\\WhiteStarManyStreaks.tex", 0.0f, 0.20625f},
  {"Textures\\Effects\\Flares\\06\\DarkRedPentagram.tex", -0.924242f, 0.06875f},
  {"Textures\\Effects\\Flares\\06\\LillaPentagram.tex", 0.287879f, 0.0296875f},
  {"Textures\\Effects\\Flares\\06\\MagentaPentagram.tex", 0.439394f, 0.05f},
  {"Textures\\Effects\\Flares\\06\\MagentaGlow.tex", 1.52273f, 0.009375f},
  {"Textures\\Effects\\Flares\\06\\DarkRedPentagram.tex", 1.94697f, 0.06875f},
  {"Textures\\Effects\\Flares\\06\\MagentaGlow.tex", 1.96212f, 0.05f},
  {"Textures\\Effects\\Flares\\06\\DarkRedPentagram.tex", 1.08333f, 0.06875f},
  {"Textures\\Effects\\Flares\\06\\DarkRedPentagram.tex", 1.59848f, 0.06875f},
  {"Textures\\Effects\\Flares\\06\\DarkRedPentagram.tex", 1.67424f, 0.06875f},
  {"Textures\\Effects\\Flares\\06\\DarkRedPentagram.tex", -0.128788f, 0.03125f},
  {"Textures\\Effects\\Flares\\06\\BrownPentagram.tex", 0.030303f, 0.021875f},
};
// Pieces may share a position, as the three at 2.0 do; each still becomes an element of its own.
const FlarePiece _afpBlueStarBlueReflections[] = {
  {"Textures\\Effects\\Flares\\07\\BlueStarManyStreaks.tex", 0.0f, 0.4f},
  {"Textures\\Effects\\Flares\\07\\BlueGlow.tex", -0.5f, 0.05f},
  {"Textures\\Effects\\Flares\\07\\BluePentagram.tex", -0.25f, 0.03f},
  {"Textures\\Effects\\Flares\\07\\GreenGlow.tex", -0.05f, 0.04f},
  {"Textures\\Effects\\Flares\\07\\GreenGlow.tex", 0.3f, 0.02f},
  {"Textures\\Effects\\Flares\\07\\BluePentagram.tex", 0.5f, 0.05f},
  {"Textures\\Effects\\Flares\\07\\DarkBluePentagram.tex", 0.8f, 0.04f},
  {"Textures\\Effects\\Flares\\07\\LittleBluePentagram.tex", 1.2f, 0.02f},
  {"Textures\\Effects\\Flares\\07\\MagentaPentagram.tex", 1.13f, 0.08f},
  {"Textures\\Effects\\Flares\\07\\DarkBluePentagram.tex", 1.24f, 0.03f},
  {"Textures\\Effects\\Flares\\07\\BlueGlow.tex", 1.4f, 0.06f},
  {"Textures\\Effects\\Flares\\07\\GreenGlow.tex", 1.5f, 0.02f},
  {"Textures\\Effects\\Flares\\07\\BluePentagram.tex", 1.64f, 0.05f},
  {"Textures\\Effects\\Flares\\07\\LittleBluePentagram.tex", 1.7f, 0.05f},
  {"Textures\\Effects\\Flares\\07\\BluePentagram.tex", 1.8f, 0.06f},
  {"Textures\\Effects\\Flares\\07\\MagentaPentagram.tex", 2.0f, 0.01f},
  {"Textures\\Effects\\Flares\\07\\BlueGlow.tex", 2.0f, 0.06f},
  {"Textures\\Effects\\Flares\\07\\MagentaPentagram.tex", 2.0f, 0.02f},
  {"Textures\\Effects\\Flares\\07\\GreenGlow.tex", 2.1f, 0.015f},
  {"Textures\\Effects\\Flares\\07\\BluePentagram.tex", 2.4f, 0.05f},
  {"Textures\\Effects\\Flares\\07\\DarkBluePentagram.tex", 2.8f, 0.03f},
};
const FlarePiece _afpProjectileStarGlow[] = {{"Textures\\Effects\\Flares\\08\\FlarePower.tex", 0.0f, 0.2f}};
const FlarePiece _afpProjectileWhiteBubbleGlow[] = {
  {"Textures\\Effects\\Flares\\09\\FlareWhiteBubble.tex", 0.0f, 0.2f},
};
const FlarePiece _afpProjectileYellowBubbleGlow[] = {
  {"Textures\\Effects\\Flares\\10\\FlareYellowBubble.tex", 0.0f, 0.1f},
};
const FlarePiece _afpPVSpaceShipWindowFlare[] = {{"Textures\\Effects\\Flares\\05\\Flare09.tex", 0.0f, 0.1f}};
const FlarePiece _afpCatmanFireGlow[] = {{"Textures\\Effects\\Flares\\12\\Flare12.tex", 0.0f, 1.0f / 12.0f}};
const FlarePiece _afpWhiteGlowFar[] = {{"Textures\\Effects\\Flares\\13\\Flare13.tex", 0.0f, 0.0625f}};

// Gives the array and its length from one name, filling two fields of a row, so the count follows
// when pieces are added or removed. It needs the array itself, not a pointer to it.
#define PIECES(afp) afp, ARRAYCOUNT(afp)

// In the order they are built.
FlareType _aftTypes[] = {
  {&_lftStandard, PIECES(_afpStandard)},
  {&_lftStandardReflections, PIECES(_afpStandardReflections)},
  {&_lftYellowStarRedRing, PIECES(_afpYellowStarRedRing)},
  {&_lftYellowStarRedRingFar, PIECES(_afpYellowStarRedRingFar), 0.25f, 0.5f, 128.0f},
  {&_lftWhiteGlowStarRedRing, PIECES(_afpWhiteGlowStarRedRing)},
  {&_lftWhiteGlowStar, PIECES(_afpWhiteGlowStar)},
  {&_lftWhiteGlowStarNG, PIECES(_afpWhiteGlowStar), 7.0f, 0.5f, 5.0f, 180.0f, FALSE},
  {&_lftWhiteStarRedRingStreaks, PIECES(_afpWhiteStarRedRingStreaks)},
  {&_lftWhiteStarRedReflections, PIECES(_afpWhiteStarRedReflections), 7.0f, 0.5f, 5.0f, 0.0f},
  {&_lftBlueStarBlueReflections, PIECES(_afpBlueStarBlueReflections), 7.0f, 0.5f, 5.0f, 0.0f},
  {&_lftProjectileStarGlow, PIECES(_afpProjectileStarGlow), 7.0f, 0.5f, 10.0f},
  {&_lftProjectileWhiteBubbleGlow, PIECES(_afpProjectileWhiteBubbleGlow), 7.0f, 0.5f, 10.0f},
  {&_lftProjectileYellowBubbleGlow, PIECES(_afpProjectileYellowBubbleGlow), 7.0f, 0.5f, 10.0f},
  {&_lftPVSpaceShipWindowFlare, PIECES(_afpPVSpaceShipWindowFlare), 1.0f, 0.0f, 10.0f, 180.0f, FALSE},
  {&_lftCatmanFireGlow, PIECES(_afpCatmanFireGlow), 7.0f, 0.5f, 128.0f, 180.0f, FALSE},
  {&_lftWhiteGlowFar, PIECES(_afpWhiteGlowFar), 7.0f, 0.5f, 128.0f, 180.0f, FALSE},
};
// Compares the number of rows with the number of globals above: a new type needs its global, its
// row and a new count here.
static_assert(ARRAYCOUNT(_aftTypes) == 16, "every type once");

#undef PIECES

// Binds every piece's picture; throws the texture loader's message.
void BuildType(const FlareType &ft)
{
  CLensFlareType &lft = *ft.ft_plft;
  // The array must be empty at this point; the loaded flag and the cleanup after a failed load see
  // to that.
  lft.lft_alfeElements.New(ft.ft_ctPieces);
  for (INDEX i = 0; i < ft.ft_ctPieces; i++) {
    const FlarePiece &fp = ft.ft_afpPieces[i];
    CLensFlareElement &lfe = lft.lft_alfeElements[i];
    // The step that can throw. Nothing is undone here: the pieces bound so far, in this type and
    // earlier ones, stay until InitLensFlares catches the error and closes them all.
    lfe.lfe_toTexture.SetData_t(CTString(CTFileName::convertFromWin32(fp.fp_strTexture)));
    lfe.lfe_fAxisPosition = fp.fp_fPosition;
    lfe.lfe_fSizeI = fp.fp_fSize;
    lfe.lfe_fSizeJ = fp.fp_fSize;
    lfe.lfe_fIntensity = ft.ft_fIntensity;
    lfe.lfe_fDesaturation = ft.ft_fDesaturation;
    lfe.lfe_fFallOffFactor = ft.ft_fFallOffFactor;
    // The star takes its type's rotation and fades by size; reflections get no rotation and fade
    // by intensity and at the edge. In the two types with a star rotation of 0, no piece turns at
    // all.
    if (i == 0) {
      lfe.lfe_fRotationFactor = ft.ft_fStarRotation;
      lfe.lfe_ulFlags = LFEF_SIZE_FADES;
    } else {
      lfe.lfe_fRotationFactor = 0.0f;
      lfe.lfe_ulFlags = LFEF_INTENSITY_FADES | LFEF_EDGE_FADES;
    }
  }
  // The four glare values go together: a type has this one fixed set or all zeros.
  lft.lft_fGlareCompression = ft.ft_bGlare ? 20.0f : 0.0f;
  lft.lft_fGlareIntensity = ft.ft_bGlare ? 0.3f : 0.0f;
  lft.lft_fGlareFallOffFactor = ft.ft_bGlare ? 1.0f : 0.0f;
  lft.lft_fGlareDesaturation = ft.ft_bGlare ? 0.8f : 0.0f;
}

}  // namespace

// All or nothing: on return every type is built, and on a throw of the loader's message none keeps
// any elements.
void InitLensFlares(void)
{
  // Without this a second call would allocate over arrays already filled.
  if (_bLensFlaresLoaded) {
    return;
  }
  try {
    for (const FlareType &ft : _aftTypes) {
      BuildType(ft);
    }
  } catch (char *) {
    // nothing half built stays: the next call starts from empty types
    CloseLensFlares();
    // Passes on the same message, so the caller learns which load failed although the types are
    // already emptied.
    throw;
  }
  // Set only after the last row, so a failed load is tried again by the next call.
  _bLensFlaresLoaded = TRUE;
}

// Also runs on a partial load, where some types are full, one is half bound and the rest were
// never begun, so it goes through all rows without looking at the flag. The glare values stay as
// they were and are written again by the next build.
void CloseLensFlares(void)
{
  for (const FlareType &ft : _aftTypes) {
    // each piece's texture object lets go of its texture with it
    ft.ft_plft->lft_alfeElements.Clear();
  }
  // Lets the next InitLensFlares build again instead of returning early with empty types.
  _bLensFlaresLoaded = FALSE;
}
