// Direct damage: an inflictor hurts one victim, whose ReceiveDamage decides what that means.
// The engine's entities only queue the events; game classes add armour, blood and the like.

#include <Engine/Entities/Entity.h>
#include <Engine/Network/Network.h>

// While predicting, only predictors may hurt predictors: predicted play never damages the
// real entities.
void CEntity::InflictDirectDamage(CEntity *penToDamage, CEntity *penInflictor, enum DamageType dmtType,
                                  FLOAT fDamageAmmount, const FLOAT3D &vHitPoint,
                                  const FLOAT3D &vDirection)
{
  if (_pNetwork->IsPredicting()) {
    if (!IsPredictor() || !penToDamage->IsPredictor() || !penInflictor->IsPredictor()) {
      return;
    }
  }
  if (fDamageAmmount > 0.0f) {
    penToDamage->ReceiveDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  }
}

static EDamage MakeDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                          const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
{
  EDamage eDamage;
  eDamage.penInflictor = penInflictor;
  eDamage.vDirection = vDirection;
  eDamage.vHitPoint = vHitPoint;
  eDamage.fAmount = fDamageAmmount;
  eDamage.dmtType = dmtType;
  return eDamage;
}

void CEntity::ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                            const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
{
  SendEvent(MakeDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection));
}

// Every hit at or below zero health dies again: the game decides what a second death means.
void CLiveEntity::ReceiveDamage(CEntity *penInflictor, enum DamageType dmtType, FLOAT fDamageAmmount,
                                const FLOAT3D &vHitPoint, const FLOAT3D &vDirection)
{
  en_fHealth -= fDamageAmmount;
  const EDamage eDamage = MakeDamage(penInflictor, dmtType, fDamageAmmount, vHitPoint, vDirection);
  SendEvent(eDamage);
  if (en_fHealth <= 0.0f) {
    EDeath eDeath;
    eDeath.eLastDamage = eDamage;
    SendEvent(eDeath);
  }
}
