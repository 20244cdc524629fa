800
%{
#include <Engine/Base/IFeel.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Network/Network.h>
#include <Engine/Physics/Movable.h>
#include <Engine/Physics/PlayerEntity.h>
#include <Engine/Sound/SoundObject.h>

#include <Felmor/Player/PlayerGlobals.h>

#include <cmath>
#include <cstring>

// The item holder's attachment positions: the item's own model and the flare.
#define ITEMHOLDER_ATTACHMENT_ITEM 0
#define ITEMHOLDER_ATTACHMENT_FLARE 2
%}

uses "Engine/Physics/MovableModelEntity";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";

%{
// The item's physics, standing or floating, and what it collides with.
#define ITEM_PHYSICS 0x20000207
#define ITEM_PHYSICS_FLOATING 0x20000205
#define ITEM_COLLISION 0x200C10
#define ITEM_ENTITY_FLAG 0x40

%}

// The base of every pick-up: it waits for a player to walk through it, hands the touch to its
// class's collection, and then triggers, hides, respawns or goes away. Items are lit alike, carry
// a flare that brightens with distance, and hide from a player who took them where items stay.
class CItem : CMovableModelEntity {
name "Item";
thumbnail "";
features "IsTargetable", "HasName", "HasDescription", "CanBePredictable";

properties:
  1 CTString m_strName "Name" = "Item",              // 0x32001
  2 CTString m_strDescription = "",                 // 0x32002: written by the item's class
  5 FLOAT m_fValue = 0.0f,                          // 0x32005: the amount it gives
  6 FLOAT m_fRespawnTime = 0.0f,                    // 0x32006: the delay before a respawning item returns
 26 FLOAT m_fCustomRespawnTime "Respawn Time" = 0.0f, // 0x3201A: 0 or less, the class's own delay
  7 BOOL m_bRespawn "Respawn" = FALSE,              // 0x32007: a taken item comes back
  8 CEntityPointer m_penTarget "Target",            // 0x32008: triggered by the pick-up
  9 BOOL m_bPickupOnce "PickupOnce" = FALSE,        // 0x32009: gone when taken, also where items stay
 10 CSoundObject m_soPick,                          // 0x3200A
 12 FLOAT m_fPickSoundLen = 0.0f,                   // 0x3200C: seconds of the last pick-up sound
 14 BOOL m_bDropped = FALSE,                        // 0x3200E: thrown by a dying player
 15 INDEX m_ulPickedMask = 0,                       // 0x3200F: bit n, the player of index n took it
 16 BOOL m_bFloating "Floating" = FALSE,            // 0x32010: does not fall

components:
  1 model MODEL_ITEM "Models\\Items\\ItemHolder\\ItemHolder.mdl",

functions:
  // The name and description count with the entity.
  SLONG GetUsedMemory(void)
  {
    return CMovableModelEntity::GetUsedMemory() + strlen(m_strName) + strlen(m_strDescription) + 300;
  }

  FLOAT GetPredictionRange(void)
  {
    return cli_fPredictItemsRange;
  }

  // Items take a fixed light from the upper front; they cast no model shadow.
  BOOL AdjustShadingParameters(FLOAT3D &vLightDirection, COLOR &colLight, COLOR &colAmbient)
  {
    colLight = 0x40404040;
    colAmbient = 0x60606060;
    const FLOAT f = -1.0f / sqrtf(3.0f);
    const FLOAT3D vLight(f, f, f);
    const FLOATmatrix3D &m = GetRotationMatrix();
    vLightDirection = FLOAT3D(m(1, 1) * vLight(1) + m(1, 2) * vLight(2) + m(1, 3) * vLight(3),
                              m(2, 1) * vLight(1) + m(2, 2) * vLight(2) + m(2, 3) * vLight(3),
                              m(3, 1) * vLight(1) + m(3, 2) * vLight(2) + m(3, 3) * vLight(3));
    return FALSE;
  }

  // The flare greys in from mip factor 5 (black) to 7 (white); a player who took the item where
  // items stay does not see it.
  void AdjustMipFactor(FLOAT &fMipFactor)
  {
    CModelObject *pmo = en_pmoModelObject;
    if (pmo != NULL && pmo->GetAttachmentModel(ITEMHOLDER_ATTACHMENT_FLARE) != NULL) {
      UBYTE ubGrey = 0;
      if (fMipFactor >= 5.0f) {
        const FLOAT fRatio = ((fMipFactor < 7.0f ? fMipFactor : 7.0f) - 5.0f) * 0.5f;
        ubGrey = UBYTE(ULONG(INDEX(fRatio * 255.0f)) & 0xFF);
      }
      CModelObject &moFlare = pmo->GetAttachmentModel(ITEMHOLDER_ATTACHMENT_FLARE)->amo_moModelObject;
      moFlare.mo_colBlendColor = (COLOR(ubGrey) << 24) | (COLOR(ubGrey) << 16) | (COLOR(ubGrey) << 8) | 0xFF;
    }
    if ((ULONG(m_ulPickedMask) & _ulPlayerRenderingMask) != 0 && !plr_bRenderPicked) {
      fMipFactor = 3e38f;
    }
  }

  // What the session's difficulty makes of the item: the item's class decides.
  virtual void AdjustDifficulty(void)
  {
  }

  /*---------------------------------------------------------------- the model */

  void Initialize(void)
  {
    InitAsModel();
    SetFlags(GetFlags() | ITEM_ENTITY_FLAG);
    SetPhysicsFlags(m_bFloating ? ITEM_PHYSICS_FLOATING : ITEM_PHYSICS);
    SetCollisionFlags(ITEM_COLLISION);
    en_fDeceleration = 60.0f;
    SetModel(MODEL_ITEM);
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
  }

  // The item's own model on the holder.
  void AddItem(ULONG ulIDModel, ULONG ulIDTexture, ULONG ulIDReflectionTexture, ULONG ulIDSpecularTexture,
               ULONG ulIDBumpTexture)
  {
    AddItemSpecial(ITEMHOLDER_ATTACHMENT_ITEM, ulIDModel, ulIDTexture, ulIDReflectionTexture, ulIDSpecularTexture,
                   ulIDBumpTexture);
  }

  void AddItemSpecial(INDEX iAttachmentPos, ULONG ulIDModel, ULONG ulIDTexture, ULONG ulIDReflectionTexture,
                      ULONG ulIDSpecularTexture, ULONG ulIDBumpTexture)
  {
    AddAttachmentToModel(this, *en_pmoModelObject, iAttachmentPos, ulIDModel, ulIDTexture, ulIDReflectionTexture,
                         ulIDSpecularTexture, ulIDBumpTexture);
  }

  // The item's own model, or NULL before it has one.
  CModelObject *GetItemModel(void)
  {
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(ITEMHOLDER_ATTACHMENT_ITEM);
    return pamo == NULL ? NULL : &pamo->amo_moModelObject;
  }

  // An attachment of the item's own model; a holder model without attachment positions (damaged
  // data) has no item model to take one.
  void AddItemAttachment(INDEX iAttachmentPos, ULONG ulIDModel, ULONG ulIDTexture, ULONG ulIDReflectionTexture,
                         ULONG ulIDSpecularTexture, ULONG ulIDBumpTexture)
  {
    CModelObject *pmo = GetItemModel();
    if (pmo != NULL) {
      AddAttachmentToModel(this, *pmo, iAttachmentPos, ulIDModel, ulIDTexture, ulIDReflectionTexture,
                           ulIDSpecularTexture, ulIDBumpTexture);
    }
  }

  void SetItemAttachmentAnim(INDEX iAttachmentPos, INDEX iAnim)
  {
    CModelObject *pmo = GetItemModel();
    CAttachmentModelObject *pamo = pmo == NULL ? NULL : pmo->GetAttachmentModel(iAttachmentPos);
    if (pamo != NULL) {
      pamo->amo_moModelObject.PlayAnim(iAnim, 0);
    }
  }

  // A flare on the holder, for items that lie where they were placed only.
  void AddFlare(ULONG ulIDFlareModel, ULONG ulIDFlareTexture, const FLOAT3D &vPos, const FLOAT3D &vStretch)
  {
    if (m_bRespawn || m_bDropped) {
      return;
    }
    AddAttachmentToModel(this, *en_pmoModelObject, ITEMHOLDER_ATTACHMENT_FLARE, ulIDFlareModel, ulIDFlareTexture, 0,
                         0, 0);
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(ITEMHOLDER_ATTACHMENT_FLARE);
    if (pamo != NULL) {
      pamo->amo_moModelObject.StretchModel(vStretch);
      pamo->amo_plRelative.pl_vPosition = vPos;
    }
  }

  // An item of a type outside its class's enumeration (a world file's) has no item model.
  void StretchItem(const FLOAT3D &vStretch)
  {
    CModelObject *pmo = GetItemModel();
    if (pmo != NULL) {
      pmo->StretchModel(vStretch);
    }
    ModelChangeNotify();
  }

  /*---------------------------------------------------------------- players */

  // Marks the item taken by a player; TRUE when that player had taken it before.
  BOOL MarkPickedBy(CEntity *pen)
  {
    if (!IsOfClass(pen, "Player")) {
      return FALSE;
    }
    const INDEX iPlayer = ((CPlayerEntity *)pen)->GetMyPlayerIndex();
    const ULONG ulBit = ULONG(1) << iPlayer;
    const BOOL bPickedBefore = (ULONG(m_ulPickedMask) & ulBit) != 0;
    m_ulPickedMask = INDEX(ULONG(m_ulPickedMask) | ulBit);
    return bPickedBefore;
  }

  // Whether the item's particles show in the view being rendered.
  BOOL ShowItemParticles(void)
  {
    return plr_bRenderPickedParticles || (ULONG(m_ulPickedMask) & _ulPlayerRenderingMask) == 0;
  }

  /*---------------------------------------------------------------- collection */

  // The collection every item class runs with its own event, feedback, sound and volume: an item
  // that stays for everybody is marked taken by the player before the player is asked (a second
  // touch by the same player does nothing); the player takes it or not; a taken item sounds. TRUE
  // when the player took it.
  BOOL CollectItem(CEntity *penPlayer, BOOL bStays, const CEntityEvent &eItem, const char *strFeedback,
                   SLONG idSound, FLOAT fVolume)
  {
    if (bStays && !m_bPickupOnce && !m_bRespawn && MarkPickedBy(penPlayer)) {
      return FALSE;
    }
    if (!penPlayer->ReceiveItem(eItem)) {
      return FALSE;
    }
    if (strFeedback != NULL && _pNetwork->IsPlayerLocal(penPlayer)) {
      IFeel_PlayEffect(strFeedback);
    }
    // an item of a type its class does not know has no sound of its own: it stays silent
    m_fPickSoundLen = 0.0f;
    if (ComponentForTypeAndID(ECT_SOUND, idSound) != NULL) {
      m_soPick.Set3DParameters(50.0f, 1.0f, fVolume, 1.0f);
      PlaySound(m_soPick, idSound, SPF_3D);
      m_fPickSoundLen = GetSoundLength(idSound);
    }
    return TRUE;
  }

procedures:
  // The item's class answers a player's touch: it stays (EVoid) or goes (jumping to ItemReceived).
  ItemCollected(EPass epass) {
    return;
  }

  // The item waits for players until it is taken for good.
  ItemLoop() {
    if (!(m_fCustomRespawnTime >= 0.0f)) {
      m_fCustomRespawnTime = 0.0f;
    }
    // a touch in the first tenth of a second is lost
    autowait(0.1f);
    SetPredictable(TRUE);
    AdjustDifficulty();
    wait() {
      on (EBegin) : { resume; }
      on (EPass epass) : {
        if (!IsOfClass(epass.penOther, "Player")) {
          pass;
        }
        // an item that stays triggers its target on the first touch, taken or not
        if (!m_bPickupOnce && !m_bRespawn) {
          SendToTarget(m_penTarget, EET_TRIGGER_EVENT, epass.penOther);
          m_penTarget = NULL;
        }
        call ItemCollected(epass);
      }
      on (EEnd) : { stop; }
    }
    // the pick-up sound plays out before the item goes
    autowait(m_fPickSoundLen + 0.5f);
    Destroy();
    return;
  }

  // A taken item: hidden, and back after its delay when it respawns.
  ItemReceived() {
    SwitchToEditorModel();
    if (m_bPickupOnce || m_bRespawn) {
      SendToTarget(m_penTarget, EET_TRIGGER_EVENT, NULL);
    }
    if (m_bRespawn) {
      wait(m_fRespawnTime) {
        on (ETimer) : { stop; }
        otherwise () : { resume; }
      }
      SwitchToModel();
      return EVoid();
    } else {
      return EEnd();
    }
  }
};
