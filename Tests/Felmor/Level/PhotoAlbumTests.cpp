// The photo album: closed until started, then it opens and turns its seven pictures, each turn
// with the page-flip sound, and stays open on the last one; its size stretches the pages too.

#include "../Support/GameSession.h"

#include <Engine/Base/Timer.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
#include <Felmor/Level/PhotoAlbum.h>

using namespace felmortest;

namespace {

const ULONG TEXTURE_OF_PAGE = (614 << 8) + 13;   // the first page's texture component
const ULONG TEXTURE_OF_BACK = (614 << 8) + 21;   // the back of a turning page

class PhotoAlbumTest : public GameTest {
protected:
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
  }
  CPhotoAlbum *Album(FLOAT fStretch)
  {
    CPhotoAlbum *pen = (CPhotoAlbum *)Create("PhotoAlbum");
    Property<FLOAT>(pen, 0x26601) = fStretch;
    pen->Initialize(EVoid());
    return pen;
  }
  CSoundObject &Sound(CPhotoAlbum *pen) { return Property<CSoundObject>(pen, 0x2660A); }
  static CModelObject *Page(CPhotoAlbum *pen, INDEX iAttachment)
  {
    CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(iAttachment);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }
  // the texture component a page shows, 0 for another texture
  static ULONG TextureOf(CPhotoAlbum *pen, INDEX iAttachment)
  {
    CModelObject *pmo = Page(pen, iAttachment);
    for (ULONG ul = TEXTURE_OF_PAGE; pmo != NULL && ul <= TEXTURE_OF_BACK; ul++) {
      if (pmo->mo_toTexture.GetData() == pen->GetTextureDataForComponent(ul)) {
        return ul;
      }
    }
    return 0;
  }
};

TEST_F(PhotoAlbumTest, OpensAndTurnsSevenPages)
{
  CPhotoAlbum *pen = Album(1.0f);
  ASSERT_NE(Page(pen, 1), nullptr);
  EXPECT_EQ(TextureOf(pen, 0), TEXTURE_OF_BACK);
  EXPECT_EQ(TextureOf(pen, 1), TEXTURE_OF_PAGE);
  EXPECT_EQ(Page(pen, 2), nullptr);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 0);
  Ticks(5);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 0);

  Send(pen, EStart());
  Tick();
  const FLOAT tmStart = _pTimer->CurrentTick();
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 1);
  EXPECT_EQ(Page(pen, 0)->GetAnim(), 2);
  EXPECT_EQ(Page(pen, 1)->GetAnim(), 4);
  EXPECT_EQ(Sound(pen).so_fFalloff, 1000.0f);
  EXPECT_EQ(Sound(pen).so_fHotSpot, 500.0f);
  EXPECT_EQ(Sound(pen).so_fMaxVolume, 2.0f);
  EXPECT_EQ(Sound(pen).so_fPitch, 1.0f);
  EXPECT_TRUE(Sound(pen).so_slFlags & SPF_3D);
  INDEX ctFlips = 1;
  Sound(pen).so_slFlags &= ~SPF_PLAYING;

  // each turn: the page turned over, the next beneath it; the sound again
  std::vector<ULONG> aulTurned, aulBeneath;
  std::vector<FLOAT> atmTurns;
  bool bTurning = false;
  for (INDEX iTick = 0; iTick < 2000 && Property<INDEX>(pen, 0x26603) != (INDEX)TEXTURE_OF_PAGE + 7; iTick++) {
    Tick();
    if (Sound(pen).so_slFlags & SPF_PLAYING) {
      ctFlips++;
      Sound(pen).so_slFlags &= ~SPF_PLAYING;
    }
    const bool bNow = Page(pen, 2) != nullptr;
    if (bNow && !bTurning) {
      atmTurns.push_back(_pTimer->CurrentTick() - tmStart);
      aulTurned.push_back(TextureOf(pen, 2));
      aulBeneath.push_back(TextureOf(pen, 1));
      EXPECT_EQ(Page(pen, 2)->GetAnim(), 2);
    }
    bTurning = bNow;
  }
  ASSERT_EQ(atmTurns.size(), 7u);
  EXPECT_EQ(ctFlips, 8);
  for (INDEX i = 0; i < 7; i++) {
    EXPECT_EQ(aulTurned[i], TEXTURE_OF_PAGE + i) << i;
    EXPECT_EQ(aulBeneath[i], TEXTURE_OF_PAGE + i + 1) << i;
  }
  // the first turn after the opening animation, a tenth and the page wait
  const FLOAT tmFirst = pen->en_pmoModelObject->GetAnimLength(1) + 0.1f + 0.5f;
  EXPECT_NEAR(atmTurns[0], tmFirst, 2 * CTimer::TickQuantum + 0.001f);
  // it ends open on the last picture
  EXPECT_EQ(Page(pen, 2), nullptr);
  EXPECT_EQ(TextureOf(pen, 1), TEXTURE_OF_PAGE + 7);
  EXPECT_EQ(Property<INDEX>(pen, 0x26603), (INDEX)TEXTURE_OF_PAGE + 7);
}

TEST_F(PhotoAlbumTest, StretchSizesTheBookAndItsPages)
{
  CPhotoAlbum *pen = Album(2.0f);
  EXPECT_EQ(pen->en_pmoModelObject->mo_Stretch, FLOAT3D(2, 2, 2));
  EXPECT_EQ(Page(pen, 0)->mo_Stretch, FLOAT3D(2, 2, 2));
  EXPECT_EQ(Page(pen, 1)->mo_Stretch, FLOAT3D(2, 2, 2));
  Send(pen, EStart());
  for (INDEX iTick = 0; iTick < 100 && Page(pen, 2) == nullptr; iTick++) {
    Tick();
  }
  ASSERT_NE(Page(pen, 2), nullptr);
  EXPECT_EQ(Page(pen, 2)->mo_Stretch, FLOAT3D(2, 2, 2));
}

}  // namespace
