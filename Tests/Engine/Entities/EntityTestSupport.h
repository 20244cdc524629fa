#pragma once
// Shared set-up of the entity tests: the resource tests' installation directory with libZTest
// copied into its Bin/ and a class file for each of its classes, a network library with its
// session state, and helpers that read properties through the class records.

#include "../Base/ResourceTestSupport.h"

#include <Engine/Entities/Entity.h>
#include <Engine/Entities/EntityClass.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/World/World.h>

#include <gtest/gtest.h>

#include <string>

namespace enttest {

// Class files of the test library, by class name without its "CZ".
inline CTFileName ClassFile(const std::string &strClass)
{
  return streamtest::Fnm(("Classes/ZTest/" + strClass + ".ecl").c_str());
}

inline void StartEntityParts(void)
{
  restest::StartEngineParts();
  if (_pNetwork == NULL) {
    _pNetwork = new CNetworkLibrary;
  }
  static bool bInstalled = false;
  if (bInstalled) {
    return;
  }
  const std::string strBin = streamtest::InstallDir() + "Bin";
  const std::string strCommand = "mkdir -p '" + strBin + "' && cp '" ZE_TEST_BINARY_DIR "/Bin/libZTest.so' '" +
                                 strBin + "/libZTest.so'";
  ASSERT_EQ(system(strCommand.c_str()), 0);
  for (const char *strClass : {"Machine", "Holder", "Base", "Derived", "WorldBase", "Everything", "Room", "RoomBase", "Field", "Light", "Lamp", "Mover", "Player", "Pusher", "Live", "Predictable", "Block", "Hall", "Marker"}) {
    restest::WriteInstallFile("Classes/ZTest/" + std::string(strClass) + ".ecl",
                              "Package: TFNM Bin\\ZTest.dll\nClass: CZ" + std::string(strClass) + "\n");
  }
  bInstalled = true;
}

// A property of an entity by its display name, as the member type it stands for.
template<class Type>
Type &Property(CEntity *pen, const char *strName)
{
  CEntityProperty *pep = pen->PropertyForName(CTString(strName));
  EXPECT_NE(pep, nullptr) << strName;
  return *(Type *)((UBYTE *)pen + pep->ep_slOffset);
}

inline std::string Log(CEntity *pen)
{
  return Property<CTString>(pen, "Log").str_String;
}

// An entity of a test class, created in the world at the origin and not started.
inline CEntity *Create(CWorld &wo, const std::string &strClass)
{
  CEntity *pen = NULL;
  const std::string strError = streamtest::Thrown([&] { pen = wo.CreateEntity_t(CPlacement3D(), ClassFile(strClass)); });
  EXPECT_EQ(strError, "") << strClass;
  return pen;
}

}  // namespace enttest
