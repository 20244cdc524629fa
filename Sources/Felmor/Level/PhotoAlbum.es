614
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Sound/SoundObject.h>
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";

%{
// The book's attachments: the cover pages, the page lying open, the page being turned.
#define ALBUM_COVER 0
#define ALBUM_OPEN_PAGE 1
#define ALBUM_TURNING_PAGE 2
%}

// A book for a cut sequence: closed until started, then it opens and turns its seven pictures
// one after the other with a page-flip sound, and stays open on the last one.
class CPhotoAlbum : CMovableModelEntity {
name "PhotoAlbum";
thumbnail "Thumbnails\\PhotoAlbum.tbn";
features "HasName", "IsTargetable", "IsImportant";

properties:
  1 FLOAT m_fStretch "Stretch" 'S' COLOR(0x7F0000FF) = 1.0f,              // 0x26601
  2 CTString m_strName "Name" 'N' COLOR(0x7F0000FF) = "Photo album",      // 0x26602
  3 INDEX m_iPageTexture = -1,                                           // 0x26603: the turning page's texture
  4 FLOAT m_fPageWait "Page wait" 'W' COLOR(0x7F0000FF) = 0.5f,          // 0x26604
 10 CSoundObject m_soPage,                                               // 0x2660A

components:
 10 model   MODEL_BOOK         "ModelsMP\\CutSequences\\Book\\Book.mdl",
 11 texture TEXTURE_BOOK       "ModelsMP\\CutSequences\\Book\\Book.tex",
 12 model   MODEL_COVERPAGES   "ModelsMP\\CutSequences\\Book\\CoverPages.mdl",
 13 texture TEXTURE_PAGE01     "ModelsMP\\CutSequences\\Book\\Page01.tex",
 14 texture TEXTURE_PAGE02     "ModelsMP\\CutSequences\\Book\\Page02.tex",
 15 texture TEXTURE_PAGE03     "ModelsMP\\CutSequences\\Book\\Page03.tex",
 16 texture TEXTURE_PAGE04     "ModelsMP\\CutSequences\\Book\\Page04.tex",
 17 texture TEXTURE_PAGEJOKE   "ModelsMP\\CutSequences\\Book\\PageJoke.tex",
 18 texture TEXTURE_PAGE05     "ModelsMP\\CutSequences\\Book\\Page05.tex",
 19 texture TEXTURE_PAGE06     "ModelsMP\\CutSequences\\Book\\Page06.tex",
 20 texture TEXTURE_PAGE07     "ModelsMP\\CutSequences\\Book\\Page07.tex",
 21 texture TEXTURE_BLANK_PAGE "ModelsMP\\CutSequences\\Book\\Blank_Page.tex",
 50 sound   SOUND_PAGEFLIP     "ModelsMP\\CutSequences\\Book\\Sounds\\PageFlip.wav",

functions:
  void Precache(void)
  {
    for (SLONG slTexture = TEXTURE_PAGE01; slTexture <= TEXTURE_BLANK_PAGE; slTexture++) {
      PrecacheTexture(slTexture);
    }
    PrecacheSound(SOUND_PAGEFLIP);
  }

  // The model of an attachment of the book, NULL where the book holds none.
  CModelObject *Page(INDEX iAttachment)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(iAttachment);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  void PlayPageAnim(INDEX iAttachment, INDEX iAnim)
  {
    CModelObject *pmo = Page(iAttachment);
    if (pmo != NULL) {
      pmo->PlayAnim(iAnim, 0);
    }
  }

  void SetPageTexture(INDEX iAttachment, SLONG slTexture)
  {
    CModelObject *pmo = Page(iAttachment);
    if (pmo != NULL) {
      pmo->mo_toTexture.SetData(GetTextureDataForComponent(slTexture));
    }
  }

  void AddPage(INDEX iAttachment, SLONG slTexture)
  {
    AddAttachment(iAttachment, MODEL_COVERPAGES, slTexture);
  }

  // The book and its pages at the album's size.
  void StretchBook(void)
  {
    en_pmoModelObject->StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
  }

  void PlayPageSound(void)
  {
    PlaySound(m_soPage, SOUND_PAGEFLIP, SPF_3D);
  }

  // The rest of a turn after the page has shown its back for a second.
  FLOAT TurnRest(void)
  {
    CModelObject *pmo = Page(ALBUM_TURNING_PAGE);
    return pmo == NULL ? 0.0f : pmo->GetAnimLength(2) - 1.0f;
  }

procedures:
  // Opens the book and turns every page.
  OpenBook() {
    en_pmoModelObject->PlayAnim(1, 0);
    PlayPageAnim(ALBUM_COVER, 2);
    PlayPageAnim(ALBUM_OPEN_PAGE, 4);
    m_soPage.Set3DParameters(1000.0f, 500.0f, 2.0f, 1.0f);
    PlayPageSound();
    autowait(en_pmoModelObject->GetAnimLength(1));
    autowait(0.1f);

    // pages 1 to 7 turned over, each showing the next beneath it
    m_iPageTexture = TEXTURE_PAGE01;
    while (m_iPageTexture <= TEXTURE_PAGE06) {
      autowait(m_fPageWait);
      AddPage(ALBUM_TURNING_PAGE, m_iPageTexture);
      StretchBook();
      PlayPageAnim(ALBUM_TURNING_PAGE, 2);
      PlayPageSound();
      SetPageTexture(ALBUM_OPEN_PAGE, m_iPageTexture + 1);
      autowait(1.0f);
      SetPageTexture(ALBUM_TURNING_PAGE, TEXTURE_BLANK_PAGE);
      autowait(TurnRest());
      RemoveAttachment(ALBUM_TURNING_PAGE);
      m_iPageTexture++;
    }
    return EReturn();
  }

  Main() {
    InitAsModel();
    SetPhysicsFlags(0);
    SetCollisionFlags(0);
    SetModel(MODEL_BOOK);
    SetModelMainTexture(TEXTURE_BOOK);
    en_pmoModelObject->StartAnim(0);

    AddPage(ALBUM_COVER, TEXTURE_BLANK_PAGE);
    AddPage(ALBUM_OPEN_PAGE, TEXTURE_PAGE01);
    PlayPageAnim(ALBUM_COVER, 0);
    PlayPageAnim(ALBUM_OPEN_PAGE, 3);

    StretchBook();
    ModelChangeNotify();

    wait() {
      on (EBegin) : { resume; }
      on (EReturn) : { resume; }
      on (EStart) : { call OpenBook(); }
    }
  }
};
