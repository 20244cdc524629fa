#pragma once
// The stock of CSoundData resources.

#include <Engine/Templates/Stock.h>
#include <Engine/Sound/SoundData.h>

class ENGINE_API CStock_CSoundData : public CStock<CSoundData, CNameTable_CSoundData> {};

ENGINE_API extern CStock_CSoundData *_pSoundStock;   // made at engine start-up, NULL after shut-down
