#pragma once
// Shared set-up of the resource tests: the stream tests' installation directory, a timer on
// a counter the test drives (game time is set with SetCurrentTick), and the stocks that
// engine start-up would make.

#include "StreamTestSupport.h"

#include <Engine/Base/Timer.h>
#include <Engine/Templates/Stock_CAnimData.h>
#include <Engine/Templates/Stock_CTextureData.h>
#include <Engine/Templates/Stock_CSoundData.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Engine/Templates/Stock_CEntityClass.h>
#include <Engine/Templates/Stock_CMesh.h>
#include <Engine/Templates/Stock_CSkeleton.h>
#include <Engine/Templates/Stock_CAnimSet.h>
#include <Engine/Templates/Stock_CShader.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>

#include <algorithm>
#include <string>
#include <vector>

namespace restest {

inline SQUAD FrozenCounter(void) { return 0; }

// Stream handling, the installation directory, a timer at game time 0 and the nine stocks.
inline void StartEngineParts(void)
{
  streamtest::InstallDir();
  if (_pTimer == NULL) {
    new CTimer(CTimerCounter{&FrozenCounter, 1000000});
  }
  _pTimer->SetCurrentTick(0.0f);
  _pTimer->SetLerp(0.0f);
  if (_pAnimStock == NULL) {
    _pAnimStock = new CStock_CAnimData;
    _pTextureStock = new CStock_CTextureData;
    _pSoundStock = new CStock_CSoundData;
    _pModelStock = new CStock_CModelData;
    _pEntityClassStock = new CStock_CEntityClass;
    _pMeshStock = new CStock_CMesh;
    _pSkeletonStock = new CStock_CSkeleton;
    _pAnimSetStock = new CStock_CAnimSet;
    _pShaderStock = new CStock_CShader;
  }
}

// Moves the timer's last handler pass, from which the ages of drawn things are measured, to the
// given counter reading (the counter runs at 1 MHz).
inline void SetLastHandlerPass(SQUAD llCounter)
{
  _pTimer->tm_tvLastHandlerPass = CTimerValue(llCounter);
}

// Writes a file below the installation directory, making its directories.
inline void WriteInstallFile(const std::string &strRelative, const std::string &strData)
{
  const std::string strPath = streamtest::InstallDir() + strRelative;
  streamtest::MakeDirs(strPath.substr(0, strPath.rfind('/')));
  streamtest::WriteFile(strPath, strData);
}

// Removes a file below the installation directory, when it is there.
inline void RemoveInstallFile(const std::string &strRelative)
{
  remove((streamtest::InstallDir() + strRelative).c_str());
}

// Drops from the stocks what nothing holds any more, so that what an earlier test loaded is
// loaded again from the files as they are now: the entity classes go first, as their components
// hold models, textures and sounds, and models and skeletal meshes hold textures.
inline void FreeUnusedResources(void)
{
  _pEntityClassStock->FreeUnused();
  _pModelStock->FreeUnused();
  _pMeshStock->FreeUnused();
  _pSkeletonStock->FreeUnused();
  _pAnimSetStock->FreeUnused();
  _pShaderStock->FreeUnused();
  _pTextureStock->FreeUnused();
  _pSoundStock->FreeUnused();
  _pAnimStock->FreeUnused();
}

// Bytes of an "ADAT" chunk: per animation its name, frame time and frames.
struct AnimSpec {
  std::string strName;
  float fFrameTime;
  std::vector<int32_t> aiFrames;
};
inline std::string AdatBytes(const std::vector<AnimSpec> &aas)
{
  std::string str = "ADAT";
  auto put = [&](const void *pv, size_t ct) { str.append((const char *)pv, ct); };
  const int32_t ct = (int32_t)aas.size();
  put(&ct, 4);
  for (const AnimSpec &as : aas) {
    char achName[32] = {0};
    strncpy(achName, as.strName.c_str(), 31);
    put(achName, 32);
    put(&as.fFrameTime, 4);
    const int32_t ctFrames = (int32_t)as.aiFrames.size();
    put(&ctFrames, 4);
    for (int32_t i : as.aiFrames) {
      put(&i, 4);
    }
  }
  return str;
}

// Bytes of a texture file without frames: its version, then only its animations.
inline std::string TextureBytes(const std::vector<AnimSpec> &aas)
{
  const int32_t iVersion = 4;
  return "TVER" + std::string((const char *)&iVersion, 4) + "ANIM" + AdatBytes(aas);
}

// Bytes of a model file as the engine writes it: the builder's box 1 wide and 2 high standing on
// its origin, one frame box and one collision box of that size, with the animations given in
// place of its own and as many frames as they name.
inline std::string ModelBytes(const std::vector<AnimSpec> &aas)
{
  BoxModelSpec bms;
  bms.bms_ctFrames = 1;
  for (const AnimSpec &as : aas) {
    for (int32_t iFrame : as.aiFrames) {
      bms.bms_ctFrames = std::max(bms.bms_ctFrames, (INDEX)iFrame + 1);
    }
  }
  CModelData md;
  BuildBoxModel(md, bms);
  CTMemoryStream strm;
  md.Write_t(&strm);
  const std::string strFile = streamtest::MemoryStreamData(strm);
  // the animations are the last chunk but the four colours
  const size_t iAnims = strFile.rfind("ADAT");
  return strFile.substr(0, iAnims) + AdatBytes(aas) + strFile.substr(strFile.size() - 16);
}

using streamtest::MemoryStreamData;

}  // namespace restest
