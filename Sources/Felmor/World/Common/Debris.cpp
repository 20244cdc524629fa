// Bursts of debris: the parameters a burst shares, set once, and the pieces thrown from a
// spawner's body, from an explicit placement, or copied from a template model holder.

#include <Felmor/World/Common/Common.h>

#include <Engine/Base/Console.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Entities/EntityClassRecord.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Physics/Movable.h>
#include <Engine/World/World.h>
#include <Felmor/Effects/Debris.h>

EntityInfoBodyType _Eeibt = (EntityInfoBodyType)0;
DebrisParticlesType _dptParticles = (DebrisParticlesType)0;
BasicEffectType _betStain = (BasicEffectType)0;
FLOAT3D _vSpeed(0.0f, 0.0f, 0.0f);
FLOAT3D _vSpawnerSpeed(0.0f, 0.0f, 0.0f);
FLOAT _fEntitySize = 0.0f;
FLOAT _fConeSize = 0.0f;
FLOAT _fSpeedUp = 0.0f;
COLOR _colDebris = 0;

void Debris_Begin(EntityInfoBodyType eibt, INDEX dptParticles, INDEX betStain, FLOAT fEntitySize,
                  const FLOAT3D &vSpeed, const FLOAT3D &vSpawnerSpeed, FLOAT fConeSize, FLOAT fSpeedUp, COLOR colDebris)
{
  _Eeibt = eibt;
  _dptParticles = (DebrisParticlesType)dptParticles;
  _betStain = (BasicEffectType)betStain;
  _fEntitySize = fEntitySize;
  _vSpeed = vSpeed;
  _vSpawnerSpeed = vSpawnerSpeed;
  _fConeSize = fConeSize;
  _fSpeedUp = fSpeedUp;
  _colDebris = colDebris;
}

INDEX Debris_Count(CEntity *pen, const char *strProperty, INDEX ct)
{
  if (ct <= DEBRIS_MAX_COUNT) {
    return ct;
  }
  CPrintF("%s '%s': \"%s\" %d is more than %d, %d are made\n", pen->en_pecClass->ecl_pdecDLLClass->dec_strName,
          (const char *)pen->GetName(), strProperty, ct, DEBRIS_MAX_COUNT, DEBRIS_MAX_COUNT);
  return DEBRIS_MAX_COUNT;
}

namespace {

// A piece of the debris class in the world, not yet started; the loader's error, when the class
// cannot be loaded, goes on to the caller.
CEntity *NewPiece(CWorld *pwo, const CPlacement3D &pl)
{
  return pwo->CreateEntity_t(pl, CTString(CTFileName::convertFromWin32("Classes\\Debris.ecl")));
}

// The event of a piece of the owner's components, with the burst's body, trail, stain and colour.
ESpawnDebris PieceOfComponents(CEntity *penOwner, INDEX iModel, INDEX iTexture, INDEX iReflection, INDEX iSpecular,
                               INDEX iBump, INDEX iAnim, FLOAT fSize)
{
  ESpawnDebris esd;
  esd.eibtBodyType = _Eeibt;
  esd.pmdModel = penOwner->GetModelDataForComponent(iModel);
  esd.ptdTexture = penOwner->GetTextureDataForComponent(iTexture);
  esd.ptdReflection = penOwner->GetTextureDataForComponent(iReflection);
  esd.ptdSpecular = penOwner->GetTextureDataForComponent(iSpecular);
  esd.ptdBump = penOwner->GetTextureDataForComponent(iBump);
  esd.iModelAnim = iAnim;
  esd.dptParticles = _dptParticles;
  esd.betStain = _betStain;
  esd.colDebris = _colDebris;
  esd.bCustomShading = FALSE;
  esd.bSmallCollisionOnTouch = FALSE;
  esd.vStretch = FLOAT3D(1.0f, 1.0f, 1.0f);
  esd.fSize = fSize;
  return esd;
}

// Launched and spun; a piece that ended at once (no model) is left alone. A launcher that cannot
// move is no movable entity, and is not passed as one.
void Launch(CEntity *penPiece, const FLOAT3D &vSpeed, CEntity *penLauncher, const ANGLE3D &aRotation)
{
  if (penPiece->GetFlags() & ENF_DELETED) {
    return;
  }
  CMovableEntity *pmen = (CMovableEntity *)penPiece;
  pmen->LaunchAsFreeProjectile(vSpeed, (penLauncher->en_ulPhysicsFlags & EPF_ISMOVABLE) ? (CMovableEntity *)penLauncher : NULL);
  pmen->SetDesiredRotation(aRotation);
}

}  // namespace

// Placed on the spawner's body at the ratio, thrown with the burst's speed and a random spread,
// and spun at random.
CEntityPointer Debris_Spawn(CEntity *penSpawner, CEntity *penComponents, SLONG idModelComponent,
                            SLONG idTextureComponent, SLONG idReflectionTextureComponent,
                            SLONG idSpecularTextureComponent, SLONG idBumpTextureComponent, INDEX iModelAnim,
                            FLOAT fSize, const FLOAT3D &vPosRatio)
{
  FLOAT3D vPos;
  penSpawner->GetEntityPointRatio(vPosRatio, vPos);
  CEntityPointer penPiece = NewPiece(penSpawner->GetWorld(), CPlacement3D(vPos, ANGLE3D(0, 0, 0)));
  penPiece->Initialize(PieceOfComponents(penComponents, idModelComponent, idTextureComponent,
                                         idReflectionTextureComponent, idSpecularTextureComponent, idBumpTextureComponent,
                                         iModelAnim, fSize == 0.0f ? 1.0f : _fEntitySize * fSize));
  const FLOAT fSpread = _vSpeed == FLOAT3D(0, 0, 0) ? 0.0f : _fEntitySize;
  const FLOAT r1 = penSpawner->FRnd(), r2 = penSpawner->FRnd(), r3 = penSpawner->FRnd();
  const FLOAT3D vSpread = FLOAT3D(2.0f * r1 - 1.0f, 2.0f * r2 - 1.0f, 2.0f * r3 - 1.0f) * fSpread * _fConeSize;
  const FLOATmatrix3D &m = penSpawner->GetRotationMatrix();
  const FLOAT3D vUp(m(1, 2), m(2, 2), m(3, 2));
  const FLOAT3D vLaunch = _vSpeed + _vSpawnerSpeed + vSpread + vUp * _fSpeedUp;
  const FLOAT h = penSpawner->FRnd(), p = penSpawner->FRnd(), b = penSpawner->FRnd();
  Launch(penPiece, vLaunch, penSpawner, ANGLE3D(h * 360.0f - 180.0f, p * 360.0f - 180.0f, b * 360.0f - 180.0f));
  return penPiece;
}

// At the placement, with the speeds given: the launch in the piece's own frame.
CEntityPointer Debris_Spawn_Independent(CEntity *penSpawner, CEntity *penComponents, SLONG idModelComponent,
                                        SLONG idTextureComponent, SLONG idReflectionTextureComponent,
                                        SLONG idSpecularTextureComponent, SLONG idBumpTextureComponent,
                                        INDEX iModelAnim, FLOAT fSize, const CPlacement3D &plAbsolute,
                                        const FLOAT3D &vTranslation, const ANGLE3D &aRotation)
{
  CEntityPointer penPiece = NewPiece(penSpawner->GetWorld(), plAbsolute);
  penPiece->Initialize(PieceOfComponents(penComponents, idModelComponent, idTextureComponent,
                                         idReflectionTextureComponent, idSpecularTextureComponent, idBumpTextureComponent,
                                         iModelAnim, fSize));
  Launch(penPiece, vTranslation, penSpawner, aRotation);
  return penPiece;
}

// A piece with the template holder's model, touching off the template's children on its first
// hit, lit as the destroyed holder asks; NULL without a template with a model.
CEntityPointer Debris_Spawn_Template(EntityInfoBodyType eibt, INDEX dptParticles, INDEX betStain,
                                     CEntity *penmhDestroyed, CEntity *penComponents, CEntity *penmhTemplate,
                                     FLOAT3D vStretch, FLOAT fSize, const CPlacement3D &plAbsolute,
                                     const FLOAT3D &vTranslation, const ANGLE3D &aRotation, BOOL bDebrisOnTouch,
                                     FLOAT fDustStretch, COLOR colDebris)
{
  (void)penComponents;
  (void)fSize;
  // one gone has no model object
  if (penmhTemplate == NULL || penmhTemplate->en_pmoModelObject == NULL) {
    return CEntityPointer();
  }
  CEntityPointer penPiece = NewPiece(penmhDestroyed->GetWorld(), plAbsolute);
  CModelObject &mo = *penmhTemplate->en_pmoModelObject;
  ESpawnDebris esd;
  esd.eibtBodyType = eibt;
  esd.dptParticles = (DebrisParticlesType)dptParticles;
  esd.betStain = (BasicEffectType)betStain;
  esd.pmdModel = mo.GetData();
  esd.ptdTexture = mo.mo_toTexture.GetData();
  esd.ptdReflection = mo.mo_toReflection.GetData();
  esd.ptdSpecular = mo.mo_toSpecular.GetData();
  esd.ptdBump = mo.mo_toBump.GetData();
  esd.iModelAnim = mo.GetAnim();
  esd.fSize = 1.0f;
  esd.colDebris = colDebris;
  esd.vStretch = vStretch;
  esd.bSmallCollisionOnTouch = bDebrisOnTouch;
  esd.fDustStretch = fDustStretch;
  esd.penTouchEffects = penmhTemplate;
  // the holder's custom light, when it is "Full customized"; anything else (or none) is the world's
  const INDEX *piShading = PropertyByName<INDEX>(penmhDestroyed, CEntityProperty::EPT_ENUM, "Custom shading");
  esd.bCustomShading = FALSE;
  if (piShading != NULL && *piShading == 1) {
    esd.bCustomShading = TRUE;
    esd.aShadingDirection = *PropertyByName<ANGLE3D>(penmhDestroyed, CEntityProperty::EPT_ANGLE3D, "Light direction");
    esd.colCustomDiffuse = *PropertyByName<COLOR>(penmhDestroyed, CEntityProperty::EPT_COLOR, "Light color");
    esd.colCustomAmbient = *PropertyByName<COLOR>(penmhDestroyed, CEntityProperty::EPT_COLOR, "Ambient color");
  }
  penPiece->Initialize(esd);
  // the launch is given in the piece's own frame, which LaunchAsFreeProjectile turns back
  FLOATmatrix3D mToOwn = penPiece->GetRotationMatrix();
  mToOwn.Transpose();
  const FLOAT3D vOwn = mToOwn * vTranslation;
  Launch(penPiece, vOwn, penmhDestroyed, aRotation);
  return penPiece;
}
