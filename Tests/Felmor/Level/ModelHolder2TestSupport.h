#pragma once
// What the tests of the model holder, its destruction and the switch share: a box model with two
// animations ("Idle" 0.2 s, "Open" 0.4 s) and its texture, holders and destructions set up from a
// table of property values, and the live entities of a class.

#include "../Support/GameSession.h"
#include "../../Engine/Base/ResourceTestSupport.h"

#include <Engine/Entities/EntityProperties.h>
#include <Felmor/Level/AnimationChanger.h>
#include <Felmor/Level/ModelDestruction.h>

#include <map>
#include <vector>

namespace felmortest {

inline ULONG MH2(INDEX n) { return (210UL << 8) + n; }
inline ULONG MD(INDEX n) { return (217UL << 8) + n; }
inline ULONG SW(INDEX n) { return (209UL << 8) + n; }

class HolderTest : public GameTest {
protected:
  // Holders stay readable after they are destroyed: the test holds a reference to each.
  std::vector<CEntityPointer> m_apenHeld;

  void TearDown(void) override
  {
    m_apenHeld.clear();
    GameTest::TearDown();
  }
  void SetUp(void) override
  {
    GameTest::SetUp();
    LayOutGameData();
    WriteEditorModel("Models\\Editor\\Axis.mdl");
    WriteTexture("Models\\Editor\\Vector.tex");
    WriteData("Models\\Test\\Box.mdl", restest::ModelBytes({{"Idle", 0.1f, {0, 1}}, {"Open", 0.1f, {0, 1, 2, 3}}}));
    WriteTexture("Models\\Test\\Box.tex");
  }

  // A number into the property of that id, whatever scalar type it has.
  void SetNumber(CEntity *pen, ULONG ulID, FLOAT f)
  {
    CEntityProperty *pep = PropertyForID(pen, ulID);
    ASSERT_NE(pep, nullptr) << std::hex << ulID;
    void *pv = (UBYTE *)pen + pep->ep_slOffset;
    switch (pep->ep_eptType) {
      case CEntityProperty::EPT_FLOAT:
      case CEntityProperty::EPT_RANGE: *(FLOAT *)pv = f; break;
      default: *(INDEX *)pv = (INDEX)f; break;
    }
  }

  // Not yet started: the class's properties set by id, the others at their defaults.
  CEntity *Configured(const std::string &strClass, ULONG ulClassID, const std::map<INDEX, FLOAT> &mapSet,
                      const CPlacement3D &pl)
  {
    CEntity *pen = Create(strClass, pl);
    for (const auto &kv : mapSet) {
      SetNumber(pen, (ulClassID << 8) + kv.first, kv.second);
    }
    return pen;
  }

  // A started holder of the box model and texture.
  CEntity *Holder(const std::map<INDEX, FLOAT> &mapSet, CEntity *penDestruction = NULL,
                  const CPlacement3D &pl = CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)),
                  const std::string &strClass = "ModelHolder2")
  {
    CEntity *pen = Create(strClass, pl);
    Property<CTFileName>(pen, MH2(1)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.mdl"));
    Property<CTFileName>(pen, MH2(2)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.tex"));
    Property<CEntityPointer>(pen, MH2(60)) = penDestruction;
    for (const auto &kv : mapSet) {
      SetNumber(pen, strClass == "Switch" && kv.first < 30 ? SW(kv.first) : MH2(kv.first), kv.second);
    }
    m_apenHeld.push_back(pen);
    pen->Initialize(EVoid());
    return pen;
  }

  // A started destruction: no dust unless asked for.
  CEntity *Destruction(std::map<INDEX, FLOAT> mapSet, const std::vector<CEntity *> &apenModels = {})
  {
    if (mapSet.find(50) == mapSet.end()) {
      mapSet[50] = 0;
    }
    CEntity *pen = Configured("ModelDestruction", 217, mapSet, CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
    for (size_t i = 0; i < apenModels.size(); i++) {
      Property<CEntityPointer>(pen, MD(10 + (INDEX)i)) = apenModels[i];
    }
    pen->Initialize(EVoid());
    return pen;
  }
};

}  // namespace felmortest
