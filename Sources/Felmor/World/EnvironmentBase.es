900
%{
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Entities/EntityProperties.h>
#include <Engine/Models/ModelObject.h>

#include <algorithm>
#include <cmath>
%}

uses "Engine/Physics/Movable";
uses "Felmor/World/Global";
uses "Felmor/World/Common/Common";
uses "Felmor/World/EnvironmentMarker";
uses "Felmor/Level/WatchPlayers";

%{
// The physics and collision flag words of an ambient creature.
#define EPF_ENVIRONMENT_BASE 0x40000204UL
#define ECF_ENVIRONMENT_BASE 0x00037C02UL

// A destination this near counts as reached.
#define DESTINATION_REACHED 5.0f

// A name of the game's data, with backslashes, as the engine takes it.
static CTFileName EnvironmentFile(const CTString &strName)
{
  return CTString(CTFileName::convertFromWin32(strName.str_String));
}
%}

// An ambient animated model (a bird, a fish, an animal) that wanders along a route of environment
// markers while it is active: it waits at each marker, playing the marker's animation, then walks
// or flies to a point near the next one. EEnvironmentStart wakes it, EEnvironmentStop sends it to
// sleep again, EEnd removes it; its own player watcher can send the first two when a player comes
// within Range and leaves it.
class CEnvironmentBase : CMovableEntity {
name "Environment Base";
thumbnail "Thumbnails\\EnvironmentBase.tbn";
features "HasName", "IsTargetable";

properties:
  1 CTString m_strName "Name" 'N' = "Base Environment",                 // 0x38401
  2 CTString m_strDescription = "",
  3 RANGE m_fRange "Range" 'R' = 100.0f,
  4 FLOAT m_fStretch "Stretch" 'S' = 1.0f,
  5 CEntityPointer m_penTarget "Target" 'T',
  6 CEntityPointer m_penWatcher,
  7 FLOAT m_fWatcherFrequency "Watcher frequency" = 2.0f,
  8 FLOAT3D m_vDesiredPosition = FLOAT3D(0, 0, 0),
 10 FLOAT m_fMoveSpeed "Move speed" 'V' = 2.0f,                          // 0x3840A
 11 FLOAT m_fRotateSpeed "Rotate speed" 'B' = 60.0f,
 12 FLOAT m_fMoveFrequency "Move frequency" = 0.5f,
 13 BOOL m_bUseWatcher "Use watcher" = FALSE,
 14 BOOL m_bFlying "Flying" 'F' = FALSE,
 16 FLOAT m_fWaitTime = 0.0f,
 20 CTFileName m_fnModel "Model" 'M' = CTString(CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl")),   // 0x38414
 21 CTFileName m_fnTexture "Texture" 'X' = CTString(""),
 22 ANIMATION m_iAnim "Animation" = 0,
 25 CTFileName m_fnAttachment1 "Attachment 1 Model" = CTString(""),          // 0x38419
 26 CTFileName m_fnAttachment1Texture "Attachment 1 Texture" = CTString(""),
 27 INDEX m_iAttachment1Position "Attachment 1 position" = 0,
 28 ANIMATION m_iAttachment1Anim "Attachment 1 animation" = 0,
 30 CTFileName m_fnAttachment2 "Attachment 2 Model" = CTString(""),          // 0x3841E
 31 CTFileName m_fnAttachment2Texture "Attachment 2 Texture" = CTString(""),
 32 INDEX m_iAttachment2Position "Attachment 2 position" = 1,
 33 ANIMATION m_iAttachment2Anim "Attachment 2 animation" = 0,
 35 CTFileName m_fnAttachment3 "Attachment 3 Model" = CTString(""),          // 0x38423
 36 CTFileName m_fnAttachment3Texture "Attachment 3 Texture" = CTString(""),
 37 INDEX m_iAttachment3Position "Attachment 3 position" = 1,
 38 ANIMATION m_iAttachment3Anim "Attachment 3 animation" = 0,
  {
    FLOAT m_tmActionPass;   // when the current pass of the route began: a pass of no time waits a tick
  }

components:
  1 class CLASS_WATCHPLAYERS "Classes\\WatchPlayers.ecl",

functions:
  // Not saved: a game loaded amid a pass never takes that pass for one of no time.
  void CEnvironmentBase(void)
  {
    m_tmActionPass = -1.0f;
  }

  const CTString &GetDescription(void) const
  {
    CTString &strDescription = (CTString &)m_strDescription;
    strDescription.PrintF("-><none>");
    if (m_penTarget != NULL) {
      strDescription.PrintF("->%s", m_penTarget->GetName().str_String);
    }
    return m_strDescription;
  }

  BOOL MovesByTargetedRoute(CTString &strTargetProperty) const
  {
    strTargetProperty = "Target";
    return TRUE;
  }

  BOOL DropsMarker(CTFileName &fnmMarkerClass, CTString &strTargetProperty) const
  {
    fnmMarkerClass = CTString(CTFileName::convertFromWin32("Classes\\EnvironmentMarker.ecl"));
    strTargetProperty = "Target";
    return TRUE;
  }

  // The model's own animations, or those of an attachment at its position.
  CAnimData *GetAnimData(SLONG slPropertyOffset)
  {
    if (slPropertyOffset == _offsetof(CEnvironmentBase, m_iAnim)) {
      return en_pmoModelObject->GetData();
    }
    INDEX iPosition = -1;
    if (slPropertyOffset == _offsetof(CEnvironmentBase, m_iAttachment1Anim)) {
      iPosition = m_iAttachment1Position;
    } else if (slPropertyOffset == _offsetof(CEnvironmentBase, m_iAttachment2Anim)) {
      iPosition = m_iAttachment2Position;
    } else if (slPropertyOffset == _offsetof(CEnvironmentBase, m_iAttachment3Anim)) {
      iPosition = m_iAttachment3Position;
    } else {
      return CEntity::GetAnimData(slPropertyOffset);
    }
    CAttachmentModelObject *pamo = en_pmoModelObject->GetAttachmentModel(iPosition);
    return pamo != NULL ? pamo->amo_moModelObject.GetData() : NULL;
  }

  // The current marker, when the target is one.
  CEnvironmentMarker *Marker(void)
  {
    if (m_penTarget == NULL || !IsOfClass(m_penTarget, "Environment Marker")) {
      return NULL;
    }
    return (CEnvironmentMarker *)&*m_penTarget;
  }

  // A target that is no environment marker is warned about and forgotten.
  BOOL CheckMarker(CEntity *pen)
  {
    if (pen != NULL && !IsOfClass(pen, "Environment Marker")) {
      WarningMessage("Target '%s' is not of Environment Marker class!", pen->GetName().str_String);
      m_penTarget = NULL;
      return FALSE;
    }
    return TRUE;
  }

  BOOL NextMarker(void)
  {
    if (m_penTarget == NULL) {
      return FALSE;
    }
    CEntity *penNext = m_penTarget->GetTarget();
    if (penNext == NULL || !CheckMarker(penNext)) {
      return FALSE;
    }
    m_penTarget = penNext;
    return TRUE;
  }

  // A point within the range of the marker NextMarker has just reached, at the marker's height.
  void CalcDestination(void)
  {
    CEnvironmentMarker *pem = (CEnvironmentMarker *)&*m_penTarget;
    const FLOAT fR = FRnd() * pem->m_fMarkerRange;
    const FLOAT fA = FRnd() * 360.0f;
    m_vDesiredPosition = pem->GetPlacement().pl_vPosition +
                         FLOAT3D(fR * Cos(fA), 0.0f, fR * Sin(fA));
  }

  // It is a wait and a divisor: one of no time (or less, or not a number) counts as a tick, so
  // that the base neither turns the wrong way nor waits for ever within one tick.
  FLOAT MoveFrequency(void)
  {
    return m_fMoveFrequency > 0.0f ? m_fMoveFrequency : CTimer::TickQuantum;
  }

  // The heading speed that turns the heading error away within one move, at most the rotate speed.
  void CalcRotation(FLOAT fHeading, FLOAT3D &vRotation)
  {
    fHeading = std::fmod(std::fmod(fHeading + 180.0f, 360.0f) + 360.0f, 360.0f) - 180.0f;
    vRotation(1) = Clamp(fHeading / MoveFrequency(), -m_fRotateSpeed, m_fRotateSpeed);
  }

  void MoveToPosition(void)
  {
    // called only while the destination is farther than DESTINATION_REACHED
    FLOAT3D vDirection = m_vDesiredPosition - GetPlacement().pl_vPosition;
    vDirection.Normalize();
    FLOAT3D vRotation(0.0f, 0.0f, 0.0f);
    CalcRotation(GetRelativeHeading(vDirection), vRotation);
    SetDesiredRotation(ANGLE3D(vRotation(1), 0.0f, 0.0f));
    FLOAT fUp = 0.0f;
    if (m_bFlying) {
      fUp = m_fMoveSpeed * (FLOAT)((vDirection(2) > 0.0f) - (vDirection(2) < 0.0f)) / 10.0f;
    }
    SetDesiredTranslation(FLOAT3D(0.0f, fUp, -m_fMoveSpeed));
  }

  void StopMoving(void)
  {
    SetDesiredRotation(ANGLE3D(0.0f, 0.0f, 0.0f));
    SetDesiredTranslation(FLOAT3D(0.0f, 0.0f, 0.0f));
  }

  void MarkerParameters(void)
  {
    CEnvironmentMarker *pem = Marker();
    if (pem == NULL) {
      return;
    }
    if (pem->m_fMoveSpeed > 0.0f) {
      m_fMoveSpeed = pem->m_fMoveSpeed;
    }
    if (pem->m_fRotateSpeed > 0.0f) {
      m_fRotateSpeed = pem->m_fRotateSpeed;
    }
  }

  void ChangeDefaultAnim(void)
  {
    CEnvironmentMarker *pem = Marker();
    if (pem != NULL && pem->m_bChangeDefaultAnim) {
      m_iAnim = pem->m_iAnim;
    }
  }

  void WaitOnMarker(void)
  {
    CEnvironmentMarker *pem = Marker();
    if (pem == NULL) {
      return;
    }
    m_fWaitTime = pem->m_fWaitTime + FRnd() * pem->m_fRandomTime;
    if (pem->m_bFixedAnimLength) {
      m_fWaitTime = std::floor(m_fWaitTime + 0.5f);
    }
  }

  void PlayDefaultAnim(void)
  {
    GetModelObject()->PlayAnim(m_iAnim, APF_LOOPING | APF_NORESTART);
  }

  void PlayMarkerAnimation(void)
  {
    CEnvironmentMarker *pem = Marker();
    if (pem != NULL) {
      GetModelObject()->PlayAnim(pem->m_iAnim, APF_LOOPING | APF_NORESTART);
    }
  }

  CModelObject *GetModelObject(void)
  {
    return en_pmoModelObject;
  }

  // An attachment from its files, its animation started: none for an empty model name, and
  // quietly none when the model does not load, or bare when its texture does not.
  void AddAttachment(INDEX iPosition, const CTFileName &fnmModel, const CTFileName &fnmTexture, INDEX iAnim)
  {
    CEntity::AddAttachment(iPosition, EnvironmentFile(fnmModel), EnvironmentFile(fnmTexture));
    CAttachmentModelObject *pamo = GetModelObject()->GetAttachmentModel(iPosition);
    if (pamo != NULL) {
      pamo->amo_moModelObject.PlayAnim(iAnim, APF_LOOPING);
    }
  }

  void Initialize(void)
  {
    // 1.
    InitAsModel();
    SetPhysicsFlags(EPF_ENVIRONMENT_BASE);
    SetCollisionFlags(ECF_ENVIRONMENT_BASE);
    // 2.
    GetModelObject()->StretchModel(FLOAT3D(m_fStretch, m_fStretch, m_fStretch));
    SetModel(EnvironmentFile(m_fnModel));
    GetModelObject()->PlayAnim(m_iAnim, APF_LOOPING);
    // 3. the loader's error, for a skin that cannot be loaded, goes on to whoever starts the base
    if (m_fnTexture != "") {
      SetTextureData_t(GetModelObject(), EnvironmentFile(m_fnTexture));
    }
    // 4. to 6. each attachment at a position and of a model of its own
    GetModelObject()->RemoveAllAttachmentModels();
    AddAttachment(m_iAttachment1Position, m_fnAttachment1, m_fnAttachment1Texture, m_iAttachment1Anim);
    if (m_iAttachment2Position != m_iAttachment1Position && m_fnAttachment2 != m_fnAttachment1) {
      AddAttachment(m_iAttachment2Position, m_fnAttachment2, m_fnAttachment2Texture, m_iAttachment2Anim);
    }
    if (m_iAttachment3Position != m_iAttachment1Position && m_iAttachment3Position != m_iAttachment2Position &&
        m_fnAttachment3 != m_fnAttachment1 && m_fnAttachment3 != m_fnAttachment2) {
      AddAttachment(m_iAttachment3Position, m_fnAttachment3, m_fnAttachment3Texture, m_iAttachment3Anim);
    }
    // 7.
    CheckMarker(m_penTarget);
  }

  // The watcher reports players within Range of the base as environment starts and stops. It
  // checks at least a tick apart.
  void InitializeWatcher(FLOAT fWaitTime)
  {
    m_penWatcher = CreateEntity(GetPlacement(), CLASS_WATCHPLAYERS);
    m_penWatcher->Initialize(EVoid());
    CWatchPlayers *pwp = (CWatchPlayers *)&*m_penWatcher;
    pwp->m_penOwner = this;
    pwp->m_tmDelay = fWaitTime > CTimer::TickQuantum ? fWaitTime : CTimer::TickQuantum;
    pwp->m_fWatchDistance = m_fRange;
    pwp->m_bRangeWatcher = FALSE;
    pwp->m_eetCloseEvent = EET_START_ENVIRONMENT_EVENT;
    pwp->m_eetFarEvent = EET_STOP_ENVIRONMENT_EVENT;
  }

procedures:
  Main() {
    Initialize();
    autowait(1.0f + 2.0f * FRnd());
    if (m_bUseWatcher) {
      InitializeWatcher(m_fWatcherFrequency);
    }
    m_strDescription = "Environment base";
    jump MainLoop();
  }

  MainLoop() {
    wait() {
      on (EBegin) : {
        call Stop();
        resume;
      }
      on (EEnd) : {
        if (m_penWatcher != NULL) {
          m_penWatcher->SendEvent(EEnd());
        }
        Destroy();
        stop;
      }
      otherwise () : { resume; }
    }
    return;
  }

  Stop() {
    StopMoving();
    wait() {
      on (EBegin) : { resume; }
      on (EEnvironmentStart) : { jump Activate(); }
      otherwise () : { pass; }
    }
  }

  Activate() {
    UnsetTimer();
    wait() {
      on (EBegin) : {
        call DoAction();
        resume;
      }
      on (EEnvironmentStop) : { jump Stop(); }
      on (EEnvironmentStart) : { resume; }
      otherwise () : { pass; }
    }
  }

  DoAction() {
    while (TRUE) {
      m_tmActionPass = _pTimer->CurrentTick();
      // 1. at the marker
      WaitOnMarker();
      if (m_fWaitTime > 0.0f) {
        PlayMarkerAnimation();
        autowait(m_fWaitTime);
      }
      // 2.
      ChangeDefaultAnim();
      MarkerParameters();
      PlayDefaultAnim();
      // 3. to the next marker
      autocall MoveToMarker() EEnd;
      // 4. an open route ends standing; a pass that took no time waits a tick, so that a closed
      // route within reach of itself runs a tick at a time
      if (m_penTarget == NULL || m_penTarget->GetTarget() == NULL) {
        wait() {
          on (EBegin) : { resume; }
          otherwise () : { pass; }
        }
      }
      if (m_tmActionPass == _pTimer->CurrentTick()) {
        autowait(CTimer::TickQuantum);
      }
    }
  }

  MoveToMarker() {
    // 1.
    if (!NextMarker()) {
      StopMoving();
      return EEnd();
    }
    // 2.
    CalcDestination();
    // 3.
    while ((m_vDesiredPosition - GetPlacement().pl_vPosition).Length() > DESTINATION_REACHED) {
      wait(MoveFrequency()) {
        on (EBegin) : {
          MoveToPosition();
          resume;
        }
        on (ETimer) : { stop; }
        otherwise () : { pass; }
      }
    }
    // 4.
    StopMoving();
    return EEnd();
  }
};
