#pragma once
// What one entity adds to a level's statistics, from its FillEntityStatistics: entities of one
// name add up, amount, value and score each taken count times.

#include <Engine/Base/Types.h>
#include <Engine/Base/CTString.h>

class EntityStats {
public:
  CTString es_strName;       // the line it is counted in
  INDEX es_ctCount = 0;
  INDEX es_ctAmmount = 0;
  FLOAT es_fValue = 0.0f;    // the health of one
  INDEX es_iScore = 0;
};
