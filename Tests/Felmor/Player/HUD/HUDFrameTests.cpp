// The HUD's resources, its frame set-up and its primitives: the textures and font the player
// class loads, the settings a frame clamps, the players it draws nothing for, the snooping
// blink, the coordinate rule, border boxes, bars, icons and the shaker.

#include "HUDTestSupport.h"

#include <Engine/Graphics/Color.h>

#include <cmath>

using namespace felmortest;
using namespace hud;

namespace {

// Only the port's locking: the frame drew nothing.
bool DrewNothing(const DrawPortRecorder &rec)
{
  // One call other than the port's own locking settles it as drawn. A recording with no calls at
  // all also counts as nothing drawn.
  for (const DrawCall &dc : rec.dr_acalls) {
    if (dc.strCall != "Lock" && dc.strCall != "Unlock") {
      return false;
    }
  }
  return true;
}

}  // namespace

TEST_F(HUDTest, TexturesAndFontAreLoadedInTableOrderAndConstant)
{
  // The order must match _ahtTextures entry by entry, since both are walked with the same index. A
  // new HUD texture needs its name here at the same place: too many names do not compile, while
  // too few leave a null pointer that the string concatenation below cannot take.
  const char *astrFiles[HUD_TEXTURES] = {
    "HSuper", "Oxygen-2", "IBead", "ISkull", "IScore", "IHiScore", "IMessage", "IValue", "ArSmall", "ArMedium",
    "ArStrong", "AmShells", "AmBullets", "AmRockets", "AmGrenades", "AmFuelReservoir", "AmElectricity",
    "AmCannonBall", "AmSniperBullets", "AmZelkorBomb", "WKnife", "WColt", "WSingleShotgun", "WDoubleShotgun",
    "WTommygun", "WMinigun", "WRocketLauncher", "WGrenadeLauncher", "WLaser", "WCannon", "WChainsaw", "WSniper",
    "WFlamer", "PInvisibility", "PInvulnerability", "PZelkorDamage", "PZelkorSpeed", "SniperMask", "SniperWheel",
    "SniperArrow", "SniperEye", "SniperLed", "Tile"};
  for (INDEX i = 0; i < HUD_TEXTURES; i++) {
    const HUDTexture &ht = _ahtTextures[i];
    // The last entry, the tile of the borders, comes from the Textures folder; the ones before it
    // come from TexturesMP.
    const std::string strFolder = i == HUD_TEXTURES - 1 ? "Textures\\Interface\\" : "TexturesMP\\Interface\\";
    EXPECT_EQ(std::string(ht.ht_strFile), strFolder + astrFiles[i] + ".tex");
    // This one is an assertion that ends the test, because the next check asks the same texture
    // object for its flags and needs its data to be there.
    ASSERT_NE(ht.ht_pto->GetData(), nullptr) << ht.ht_strFile;
    EXPECT_NE(ht.ht_pto->GetFlags() & TEX_CONSTANT, 0u) << ht.ht_strFile;
  }
  // Counting from zero, entry 33 is PInvisibility, so this ties the table to the start of the
  // power-up array. Inserting a texture before it moves the index.
  EXPECT_EQ(_ahtTextures[33].ht_pto, &_atoPowerups[0]);
  EXPECT_GT(_fdNumbersFont.fd_pixCharWidth, 0);
  EXPECT_NE(_fdNumbersFont.fd_ptdTexture, nullptr);
}

// The scaling and opacity are clamped and written back; the alpha is the opacity of 255.
TEST_F(HUDTest, ScalingAndOpacityAreClampedAndWrittenBack)
{
  // The first case is beyond the upper scaling limit and below the lower opacity limit, the last
  // one the other way round, and the middle one passes unchanged. The alpha is cut off, not
  // rounded: 0.9 * 255 is 229.5 and gives 229, 0.1 * 255 is 25.5 and gives 25.
  struct Case {
    FLOAT fScaling, fOpacity;
    FLOAT fScalingBack, fOpacityBack;
    ULONG ulAlpha;
  } aCases[] = {{3.0f, 0.0f, 1.2f, 0.1f, 25}, {1.0f, 0.9f, 1.0f, 0.9f, 229}, {0.1f, 7.0f, 0.5f, 1.0f, 255}};
  for (const Case &c : aCases) {
    hud_fScaling = c.fScaling;
    hud_fOpacity = c.fOpacity;
    Settle();
    Draw();
    EXPECT_FLOAT_EQ(hud_fScaling, c.fScalingBack);
    EXPECT_FLOAT_EQ(hud_fOpacity, c.fOpacityBack);
    EXPECT_EQ(_ulAlphaHUD, c.ulAlpha);
    // the health value is drawn with it
    const std::vector<DrawCall> adc = Calls("PutTextCXY");
    ASSERT_FALSE(adc.empty());
    // The lowest byte of a COLOR is its alpha.
    EXPECT_EQ(adc[0].col & 0xFF, c.ulAlpha);
    // The text follows the clamped scaling, not the one asked for: 3.0 becomes 1.2, so the text
    // scale is 0.6.
    EXPECT_FLOAT_EQ(adc[0].fTextScale, 0.5f * c.fScalingBack);
  }
}

TEST_F(HUDTest, NothingIsDrawnForAMissingDeletedOrUnstartedPlayerOrAnOwnerlessSnoop)
{
  // The null player is passed to DrawHUD directly, so the test makes its own recorder and does the
  // locking itself; DrewNothing skips those two calls.
  DrawPortRecorder rec(640, 480);
  rec.Port()->Lock();
  DrawHUD(NULL, rec.Port(), FALSE, pplr);
  rec.Port()->Unlock();
  EXPECT_TRUE(DrewNothing(rec));

  EXPECT_TRUE(DrewNothing(Draw(640, 480, 1.0f, TRUE, NULL)));

  // The smart pointer keeps a reference to the weapons while the player has none, so the same
  // entity can be put back afterwards.
  CEntityPointer penWeapons = pplr->m_penWeapons;
  pplr->m_penWeapons = NULL;
  EXPECT_TRUE(DrewNothing(Draw()));
  pplr->m_penWeapons = penWeapons;
  // The counter-check: the same frame with the weapons back does draw, so the empty frame before
  // it came from the missing weapons.
  EXPECT_FALSE(DrewNothing(Draw()));

  // Only the flag is set and the entity is not destroyed, so clearing it again brings the player
  // back as it was.
  pplr->en_ulFlags |= ENF_DELETED;
  EXPECT_TRUE(DrewNothing(Draw()));
  pplr->en_ulFlags &= ~ENF_DELETED;
}

// While snooping the boxes blink at 5 Hz, and shrink in the second colour.
TEST_F(HUDTest, SnoopingBlinksTheBordersAndShrinks)
{
  CPlayer *pplrOther = Join(1, "Al");
  // Each colour lasts a fifth of a second. Time times five gives 50.5, 51.5 and 50 for the three
  // cases: an even whole part goes with the first colour at full size, an odd one with the second
  // colour at 0.933.
  struct Case {
    FLOAT tmNow;
    COLOR col;
    FLOAT fScale;
  } aCases[] = {{10.1f, 0xEE9C0000, 1.0f}, {10.3f, 0x9B4B0000, 0.933f}, {10.0f, 0xEE9C0000, 1.0f}};
  for (const Case &c : aCases) {
    At(c.tmNow);
    Draw(640, 480, 1.0f, TRUE, pplr, pplrOther);
    const std::vector<DrawCall> adc = Batches(_toTile);
    ASSERT_FALSE(adc.empty());
    // the health icon box: adjustment 0.7
    EXPECT_EQ(adc[0].aQuads[0].dq_av[0].col, c.col | 229) << c.tmNow;
    // A corner tile is 8 pixels wide at this port size, so the box has 5.6 in the first colour and
    // about 5.22 in the second.
    EXPECT_NEAR(QuadW(adc[0].aQuads[0]), 8.0f * 0.7f * c.fScale, 1e-4f) << c.tmNow;
  }
  // not snooping: the HUD's own colour
  Draw();
  EXPECT_EQ(Batches(_toTile)[0].aQuads[0].dq_av[0].col, 0x4C80BB00u | 229);
}

/*------------------------------------------------------------------------- primitives */

TEST_F(HUDTest, CoordinatesFollowThePortAndItsWideScreenFactor)
{
  // Positions are given on a 640 by 480 screen and scaled by the port's width; the vertical one is
  // also divided by the wide-screen factor. At 1024 wide the scale is 1.6, so 320 becomes 512, and
  // 180 becomes 288, then 384 after dividing by 0.75.
  struct Case {
    INDEX pixW, pixH;
    FLOAT fWide, fX, fY, fPixX, fPixY;
  } aCases[] = {{1024, 768, 0.75f, 320, 180, 512, 384}, {640, 480, 1.0f, 320, 240, 320, 240},
                {512, 384, 1.0f, 640, 480, 512, 384}};
  for (const Case &c : aCases) {
    Primitives(c.pixW, c.pixH, c.fWide);
    EXPECT_FLOAT_EQ(PixelX(c.fX), c.fPixX);
    EXPECT_FLOAT_EQ(PixelY(c.fY), c.fPixY);
  }
}

TEST_F(HUDTest, ABorderIsNineClampedTileQuads)
{
  Primitives(640, 480);
  // The position is the box's centre. Half the size plus one pixel is added on each side, so the
  // box runs from 83 to 117 across and from 191 to 209 down.
  HUD_DrawBorder(100, 200, 32, 16, 0x11223300);
  const std::vector<DrawCall> adc = Batches(_toTile);
  ASSERT_EQ(adc.size(), 1u);
  EXPECT_TRUE(adc[0].bClamp);
  ASSERT_EQ(adc[0].aQuads.size(), 9u);
  const DrawQuad &dqCorner = adc[0].aQuads[0];
  EXPECT_FLOAT_EQ(dqCorner.dq_av[0].fX, 100 - 16 - 1);
  EXPECT_FLOAT_EQ(dqCorner.dq_av[0].fY, 200 - 8 - 1);
  EXPECT_FLOAT_EQ(QuadW(dqCorner), 8);
  EXPECT_FLOAT_EQ(QuadH(dqCorner), 8);
  // The colour is passed with a zero alpha byte, and the HUD's alpha goes in: 0xE5 is 229, the
  // opacity 0.9.
  EXPECT_EQ(dqCorner.dq_av[0].col, 0x112233E5u);
  // the opposite corner mirrored: its first point is the outer one
  EXPECT_FLOAT_EQ(adc[0].aQuads[2].dq_av[0].fX, 100 + 16 + 1);
  EXPECT_FLOAT_EQ(QuadW(adc[0].aQuads[2]), -8);
  // the top edge from the texture's middle, the centre quad between the tiles
  EXPECT_FLOAT_EQ(adc[0].aQuads[4].dq_av[0].fU, 0.4f);
  EXPECT_FLOAT_EQ(adc[0].aQuads[4].dq_av[2].fU, 0.6f);
  // The outer width is 34, and the two corner tiles of 8 leave 18 for the centre.
  EXPECT_FLOAT_EQ(QuadW(adc[0].aQuads[8]), 34 - 16);
  EXPECT_FLOAT_EQ(adc[0].aQuads[8].dq_av[0].fV, 0.4f);
}

TEST_F(HUDTest, BarsFillTheirOrientationsShare)
{
  // The box is 20 by 20 around 100, 100. Half from the bottom is 10 rows, starting at 110 - 10 =
  // 100; a quarter from the right is 5 columns, starting at 110 - 5 = 105. The orientation is kept
  // as a plain INDEX so that 5 can be passed through the cast: it fills the whole box, whatever
  // the share.
  struct Case {
    INDEX eOrientation;
    FLOAT fNorm;
    INDEX pixX, pixY, pixW, pixH;   // the box's left top is 90, 90
  } aCases[] = {{BO_FROM_BOTTOM, 0.5f, 90, 100, 20, 10}, {BO_FROM_RIGHT, 0.25f, 105, 90, 5, 20},
                {BO_FROM_LEFT, 0.5f, 90, 90, 10, 20}, {BO_FROM_TOP, 0.25f, 90, 90, 20, 5},
                {5, 0.1f, 90, 90, 20, 20}};
  for (const Case &c : aCases) {
    Primitives(640, 480);
    HUD_DrawBar(100, 100, 20, 20, (BarOrientations)c.eOrientation, 0x10203000, c.fNorm);
    const std::vector<DrawCall> adc = Calls("Fill");
    ASSERT_EQ(adc.size(), 1u);
    EXPECT_EQ(adc[0].pixX, c.pixX) << c.eOrientation;
    EXPECT_EQ(adc[0].pixY, c.pixY) << c.eOrientation;
    // The fill's second corner is exclusive, so the plain difference is the width.
    EXPECT_EQ(adc[0].pixX1 - adc[0].pixX, c.pixW) << c.eOrientation;
    EXPECT_EQ(adc[0].pixY1 - adc[0].pixY, c.pixH) << c.eOrientation;
    EXPECT_EQ(adc[0].col, 0x102030E5u);
  }
  // colour 0 takes the table's: 0.1 is low
  Primitives(640, 480);
  HUD_DrawBar(100, 100, 20, 20, BO_FROM_LEFT, 0, 0.1f);
  EXPECT_EQ(Calls("Fill")[0].col, 0xFF0000E5u);
}

TEST_F(HUDTest, ColourChoiceFollowsTheThresholds)
{
  Primitives(640, 480);
  SetColors(0x11111111, 0x22222222, 0x33333333, 0.5f, 0.25f);
  // Both thresholds belong to the middle colour: 0.25 is not yet low, and 0.5 is not yet high.
  // Above 1 a colour comes back that is none of the three set, and a negative share counts as low.
  // The alpha byte is cleared in each result, ready for the HUD's own.
  const struct {
    FLOAT fNorm;
    COLOR col;
  } aCases[] = {{0.2f, 0x33333300}, {0.25f, 0x22222200}, {0.5f, 0x22222200}, {0.51f, 0x11111100},
                {1.0f, 0x11111100}, {1.01f, 0x6CFF6C00}, {-1.0f, 0x33333300}};
  for (const auto &c : aCases) {
    EXPECT_EQ(ChooseColor(c.fNorm), c.col) << c.fNorm;
  }
}

TEST_F(HUDTest, IconsTakeTheirTexturesSizeAndBlinkWhenLow)
{
  // The test writes its own texture so that the size is known: 64 texels at an adjustment of 0.5
  // must give 32 pixels.
  WriteTexture("Textures\\HUDTest\\Icon64.tex", 64, 64);
  CTextureObject to;
  to.SetData_t(CTString("Textures/HUDTest/Icon64.tex"));
  // The first two cases differ only in time and show both phases of the blink. The third has the
  // time of the dark phase but a share of 0.13, just above the low limit, and keeps its colour.
  struct Case {
    FLOAT tmNow, fNorm;
    COLOR col;
  } aCases[] = {{0.25f, 0.125f, 0x1F1F1F00}, {0.5f, 0.125f, 0xAABBCC00}, {0.25f, 0.13f, 0xAABBCC00}};
  for (const Case &c : aCases) {
    At(c.tmNow);
    Primitives(640, 480);
    _fCustomScalingAdjustment = 0.5f;
    HUD_DrawIcon(100, 100, to, 0xAABBCC00, c.fNorm, TRUE);
    const std::vector<DrawCall> adc = Batches(to);
    ASSERT_EQ(adc.size(), 1u);
    EXPECT_FLOAT_EQ(QuadW(adc[0].aQuads[0]), 32.0f);
    EXPECT_FLOAT_EQ(QuadH(adc[0].aQuads[0]), 32.0f);
    EXPECT_FLOAT_EQ(QuadX(adc[0].aQuads[0]), 100.0f);
    EXPECT_EQ(adc[0].aQuads[0].dq_av[0].col, c.col | 0xE5) << c.tmNow << " " << c.fNorm;
  }
}

/*---------------------------------------------------------------------------- shaker */

TEST_F(HUDTest, AShakerStopsTwoSecondsAfterTheLastChange)
{
  Primitives(640, 480);
  // The last value equals the one passed below, so there is no change to notice. The offsets start
  // at 1 so that the zeros expected afterwards prove they were written.
  INDEX iLast = 7;
  FLOAT tmChanged = 0.0f, fX = 1.0f, fY = 1.0f;
  At(2.5f);
  EXPECT_EQ(AddShaker(5, 7, iLast, tmChanged, fX, fY), 0u);
  EXPECT_EQ(fX, 0.0f);
  EXPECT_EQ(fY, 0.0f);
  EXPECT_EQ(tmChanged, 0.0f);

  // a change: white for two thirds of a second, trembling within the amount
  At(1.0f);
  EXPECT_EQ(AddShaker(5, 8, iLast, tmChanged, fX, fY), 0xFFFFFF00u);
  EXPECT_EQ(iLast, 8);
  EXPECT_EQ(tmChanged, 1.0f);
  // The noise is worked out again here, so this must stay in step with AddShaker. 8 * 511 * 5 is
  // 20440; xor with itself shifted by 9 and masked gives 1023, so fX is about 2.5. With a shift of
  // 7 it gives 839, and fY is about 1.6.
  const ULONG ul = (ULONG)(int)(8 * (1.0f * 511.0f * 5.0f));
  EXPECT_FLOAT_EQ(fX, std::max(-5.0f, std::min(5.0f, ((((ul ^ (ul >> 9)) & 0x3FF) * 0.0009775f) - 0.5f) * 5.0f)));
  EXPECT_FLOAT_EQ(fY, std::max(-5.0f, std::min(5.0f, ((((ul ^ (ul >> 7)) & 0x3FF) * 0.0009775f) - 0.5f) * 5.0f)));
  // The value stays 8, so the change time stays at 1.0 and the steps run through the two seconds
  // after it. The white ends first, while the offsets need only keep within the amount.
  for (FLOAT tm = 1.05f; tm < 3.0f; tm += 0.05f) {
    At(tm);
    const COLOR col = AddShaker(5, 8, iLast, tmChanged, fX, fY);
    EXPECT_EQ(col, tm - 1.0f < 0.6666667f ? 0xFFFFFF00u : 0u) << tm;
    EXPECT_LE(fabsf(fX), 5.0f);
    EXPECT_LE(fabsf(fY), 5.0f);
  }
  At(3.1f);
  EXPECT_EQ(AddShaker(5, 8, iLast, tmChanged, fX, fY), 0u);
  EXPECT_EQ(fX, 0.0f);
}

// After hours of play at a high resolution the noise's product leaves the range of an int; it
// wraps, and the offsets stay within the amount.
TEST_F(HUDTest, AShakerLateInAGameAtAHighResolutionIsDefined)
{
  Primitives(2560, 1440);
  _fCustomScaling = 1.2f;
  INDEX iLast = 0;
  // The offsets are left unset, so AddShaker has to write both before they are read.
  FLOAT tmChanged = -9.0f, fX, fY;
  At(10000.0f);
  EXPECT_EQ(AddShaker(5, 999, iLast, tmChanged, fX, fY), 0xFFFFFF00u);
  // The port is four times 640 wide, so the amount of 5 grows to 5 * 4 * 1.2 = 24 pixels. The
  // value, the time and 511 alone multiply to about 5.1 billion, already more than an int can
  // hold.
  const FLOAT fScale = 5 * 4.0f * 1.2f;
  EXPECT_LE(fabsf(fX), fScale);
  EXPECT_LE(fabsf(fY), fScale);
  // A tick later the value is the same, so this checks the trembling that goes on, not the change
  // itself.
  At(10000.05f);
  AddShaker(5, 999, iLast, tmChanged, fX, fY);
  EXPECT_LE(fabsf(fX), fScale);
}
