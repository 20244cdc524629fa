// Monsters whose model file has lost its attachment positions (a damaged or foreign model of the
// same name): each starts, attacks and is drawn without the parts it would attach there.

#include "CreatureRig.h"

#include <Engine/Models/ModelObject.h>
#include <Engine/Templates/Stock_CModelData.h>
#include <Felmor/Monsters/AirShockwave.h>
#include <Felmor/Monsters/CannonRotating.h>
#include <Felmor/Monsters/CannonStatic.h>
#include <Felmor/Monsters/Demon.h>
#include <Felmor/Monsters/Fish.h>
#include <Felmor/Monsters/Guffy.h>
#include <Felmor/Monsters/Scorpman.h>
#include <Felmor/Monsters/Woman.h>

#include <functional>

using namespace felmortest;

namespace {

// While it lives, the model component of that number of the entity's class gives the rig's box
// model, which has no attachment positions, as a model file without them would.
class BoxInPlaceOfComponent {
public:
  BoxInPlaceOfComponent(CEntity *pen, INDEX iComponent, const char *strBox)
  {
    const CDLLEntityClass &dec = *pen->en_pecClass->ecl_pdecDLLClass;
    for (INDEX i = 0; i < dec.dec_ctComponents; i++) {
      if (dec.dec_aecComponents[i].ec_slID == (dec.dec_iID << 8) + iComponent) {
        bc_pec = &dec.dec_aecComponents[i];
      }
    }
    if (bc_pec == nullptr) {
      ADD_FAILURE() << "no component " << iComponent;
      return;
    }
    bc_pec->Obtain_t();
    bc_pvKept = bc_pec->ec_pvData;
    bc_pmdBox = _pModelStock->Obtain_t(CTString(CTFileName::convertFromWin32(strBox)));
    bc_pec->ec_pvData = bc_pmdBox;
  }
  ~BoxInPlaceOfComponent(void)
  {
    if (bc_pec != nullptr) {
      bc_pec->ec_pvData = bc_pvKept;
      _pModelStock->Release(bc_pmdBox);
    }
  }
  CModelData *Box(void) const { return bc_pmdBox; }

private:
  CEntityComponent *bc_pec = nullptr;
  void *bc_pvKept = nullptr;
  CModelData *bc_pmdBox = nullptr;
};

// The model objects in the tree that wear that model, each without attachments.
INDEX BareOnes(CModelObject &mo, CModelData *pmd)
{
  INDEX ct = 0;
  if (mo.GetData() == pmd) {
    ct += mo.mo_lhAttachments.IsEmpty() ? 1 : -1000;
  }
  FOREACHINLIST(CAttachmentModelObject, amo_lnInMain, mo.mo_lhAttachments, itamo) {
    ct += BareOnes(itamo->amo_moModelObject, pmd);
  }
  return ct;
}

class MonsterModelsTest : public UnwatchedCreatureTest {};

// Each row: the class, the number of its model component that loses its positions, how it is
// started, and the steps of its play that reach for what those positions held.
TEST_F(MonsterModelsTest, ModelsWithoutAttachmentPositionsLeaveTheMonstersBare)
{
  auto fnShade = [](CEntity *pen) {
    FLOAT3D vLight(0, -1, 0);
    COLOR colLight = 0xFFFFFFFF, colAmbient = 0x404040FF;
    pen->AdjustShadingParameters(vLight, colLight, colAmbient);
  };
  auto fnStart = [](CEntity *pen) { pen->Initialize(EVoid()); };
  const struct {
    const char *strClass;
    INDEX iComponent;
    std::function<void(CEntity *)> fnStart, fnPlay;
  } aRows[] = {
      {"Demon", 10, fnStart, [](CEntity *pen) { ((CDemon *)pen)->HoldFireball(); ((CDemon *)pen)->RemoveFireball(); }},
      {"Woman", 1,
       [](CEntity *pen) {
         ((CWoman *)pen)->m_bKamikazeCarrier = TRUE;
         pen->Initialize(EVoid());
       },
       [](CEntity *pen) { ((CWoman *)pen)->DropKamikaze(); }},
      {"Fish", 1, fnStart, [](CEntity *pen) { ((CFish *)pen)->AttachGlow(); ((CFish *)pen)->DetachGlow(); }},
      {"CannonRotating", 10, fnStart, [&](CEntity *pen) { fnShade(pen); ((CCannonRotating *)pen)->UpdateFiringPos(); }},
      {"CannonRotating", 11, fnStart, [&](CEntity *pen) { fnShade(pen); ((CCannonRotating *)pen)->UpdateFiringPos(); }},
      {"CannonStatic", 10, fnStart, [&](CEntity *pen) { fnShade(pen); ((CCannonStatic *)pen)->UpdateFiringPos(); }},
      {"AirShockwave", 10,
       [](CEntity *pen) {
         EAirShockwave eas;
         eas.fHeight = 4.0f;
         eas.fEndWidth = 20.0f;
         eas.fDuration = 1.0f;
         pen->Initialize(eas);
       },
       fnShade},
      {"Guffy", 10, fnStart, [](CEntity *) {}},
      {"Scorpman", 5, fnStart, [](CEntity *pen) { ((CScorpman *)pen)->MinigunOn(); ((CScorpman *)pen)->MinigunOff(); }},
  };
  for (const auto &r : aRows) {
    SCOPED_TRACE(testing::Message() << r.strClass << " " << r.iComponent);
    CEntity *pen = Create(r.strClass, At(FLOAT3D(0, 0.05f, 0)));
    const CEntityPointer penKept = pen;
    {
      const BoxInPlaceOfComponent box(pen, r.iComponent, BODY_MODEL);
      r.fnStart(pen);
      Ticks(2);
      r.fnPlay(pen);
      Tick();
      EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);
      EXPECT_GT(BareOnes(*pen->en_pmoModelObject, box.Box()), 0);
      pen->Destroy();
      Tick();
    }
  }
}

}  // namespace
