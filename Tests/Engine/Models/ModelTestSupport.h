#pragma once
// Shared set-up of the model tests: the resource tests' engine parts with the console captured,
// the stocks emptied after each test, and model and texture files written below the
// installation directory by the engine's own writers.

#include "../Base/ResourceTestSupport.h"
#include "ModelFileSupport.h"

#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <gtest/gtest.h>

namespace modeltest {

class ModelTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { restest::StartEngineParts(); }
  void SetUp() override { streamtest::CaptureConsole(); }
  void TearDown() override
  {
    _pModelStock->FreeUnused();
    _pTextureStock->FreeUnused();
  }
};

// Model data the test owns: detached from the stock, so binding it only counts its users.
struct DetachedModel {
  CModelData dm_md;
  explicit DetachedModel(const BoxModelSpec &bms)
  {
    BuildBoxModel(dm_md, bms);
    dm_md.md_bIsEdited = TRUE;
  }
};

// Writes a texture of one 2 x 2 picture below the installation directory.
inline void MakeTexture(const char *strName)
{
  restest::WriteInstallFile(strName, "");
  SaveGreyTexture(CTFileName(CTString(strName)));
}

// Writes a box model below the installation directory.
inline void MakeModel(const char *strName, const BoxModelSpec &bms)
{
  CModelData md;
  BuildBoxModel(md, bms);
  restest::WriteInstallFile(strName, "");
  md.Save_t(CTFileName(CTString(strName)));
}

}  // namespace modeltest
