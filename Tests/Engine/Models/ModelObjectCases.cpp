// Model objects: binding, attachments by position and path, copies and synchronised copies,
// their stream record, mips and visibility, looks and surfaces, stretch down the attachment
// tree; and the model render preferences and profile. Models are the builder's boxes, written
// as files for the model stock or kept detached in the test.

#include "ModelFileSupport.h"
#include "ModelTestSupport.h"

#include <Engine/Graphics/GfxLibrary.h>
#include <Engine/Graphics/GfxProfile.h>
#include <Engine/Models/ModelObject.h>
#include <Engine/Models/ModelProfile.h>
#include <Engine/Models/ModelRenderPrefs.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using streamtest::Fnm;
using streamtest::Thrown;

namespace {

// The rich box (3 mips, 4 attachment positions, position i at (0, 2 + i, 0)), a box without
// positions, and a taller rich box whose positions stand at (0, 4 + i, 0).
class ModelObject : public modeltest::ModelTest {
protected:
  // Hides the base class's function of the same name, so that one has to be called by name, before
  // the models are written. The files are made once for the whole suite.
  static void SetUpTestSuite()
  {
    ModelTest::SetUpTestSuite();
    modeltest::MakeModel("Models/Rich.mdl", modeltest::RichModel());
    modeltest::MakeModel("Models/Plain.mdl", BoxModelSpec());
    BoxModelSpec bmsTall = modeltest::RichModel();
    bmsTall.bms_vSize = FLOAT3D(1.0f, 4.0f, 1.0f);
    modeltest::MakeModel("Models/Tall.mdl", bmsTall);
  }
};

using modeltest::DetachedModel;

// Six faces on three surfaces give each surface two polygons, so a change to one surface can be
// told from a change to all of them.
BoxModelSpec ThreeSurfaces(void)
{
  BoxModelSpec bms = modeltest::RichModel();
  bms.bms_ctSurfaces = 3;
  return bms;
}

}  // namespace

// Builds up attachments at positions 3, 0 and 2, with one more below position 2, then looks them
// up, removes them and resets one. The later counts depend on this order.
TEST_F(ModelObject, AttachmentsByPositionAndByPath)
{
  CModelObject mo;
  mo.SetData_t(Fnm("Models/Rich.mdl"));
  // the position is clamped, its placement copied; lookups go by the stored position
  CAttachmentModelObject *pamo3 = mo.AddAttachmentModel(99);
  ASSERT_NE(pamo3, nullptr);
  EXPECT_EQ(pamo3->amo_iAttachedPosition, 3);
  // Rich's position i is at height 2 + i, so position 3 gives 5.
  EXPECT_EQ(pamo3->amo_plRelative.pl_vPosition, FLOAT3D(0, 5, 0));
  EXPECT_EQ(pamo3->amo_prmRenderModel, nullptr);
  EXPECT_EQ(mo.GetAttachmentModel(99), nullptr);
  EXPECT_EQ(mo.GetAttachmentModel(3), pamo3);
  EXPECT_EQ(mo.AddAttachmentModel(-4)->amo_iAttachedPosition, 0);

  CAttachmentModelObject *pamo2 = mo.AddAttachmentModel(2);
  // The attached model needs data of its own before anything can be added below it: without data
  // it has no positions, and AddAttachmentModel would return null.
  pamo2->amo_moModelObject.SetData_t(Fnm("Models/Rich.mdl"));
  CAttachmentModelObject *pamo20 = pamo2->amo_moModelObject.AddAttachmentModel(0);
  // A path is a list of positions from the top down, ended by -1. In the third row the end comes
  // first, so the 2 behind it must not be looked at. In the last row the attachment at 3 is found,
  // but has nothing below it.
  const struct { const char *strPath; INDEX i0, i1; CAttachmentModelObject *pamo; } aPaths[] = {
    {"2, 0", 2, 0, pamo20}, {"2", 2, -1, pamo2}, {"-1", -1, 2, nullptr},
    {"2, 1: no such attachment below", 2, 1, nullptr}, {"1: no such attachment", 1, 0, nullptr},
    {"3, 0: an attachment without data", 3, 0, nullptr},
  };
  for (const auto &p : aPaths) {
    // The closing -1 is needed even after two positions, as the list has no other end.
    EXPECT_EQ(mo.GetAttachmentModelList(p.i0, p.i1, -1), p.pamo) << p.strPath;
  }

  // removing and resetting take the first at a position
  CAttachmentModelObject *pamo3b = mo.AddAttachmentModel(3);
  // The attachments now stand in the order 3, 0, 2, 3. The first goes, which leaves three and
  // makes the later one the answer for position 3. pamo3 must not be used from here on.
  mo.RemoveAttachmentModel(3);
  EXPECT_EQ(mo.GetAttachmentModel(3), pamo3b);
  EXPECT_EQ(mo.GetAttachmentsCount(), 3);
  // Both position and turn are moved off their defaults, so that the reset has to bring back each
  // of them from the data.
  pamo3b->amo_plRelative = CPlacement3D(FLOAT3D(1, 1, 1), ANGLE3D(90, 0, 0));
  mo.ResetAttachmentModelPosition(3);
  EXPECT_EQ(pamo3b->amo_plRelative.pl_vPosition, FLOAT3D(0, 5, 0));
  EXPECT_EQ(pamo3b->amo_plRelative.pl_aOrientation, ANGLE3D(0, 0, 0));
  mo.RemoveAllAttachmentModels();
  EXPECT_EQ(mo.GetAttachmentsCount(), 0);

  // nothing attaches to a model without positions, nor to an unbound one
  CModelObject moPlain, moUnbound;
  moPlain.SetData_t(Fnm("Models/Plain.mdl"));
  EXPECT_EQ(moPlain.AddAttachmentModel(0), nullptr);
  EXPECT_EQ(moUnbound.AddAttachmentModel(0), nullptr);
  // A refused attachment must leave no entry behind; the sum is zero only if both counts are.
  EXPECT_EQ(moPlain.GetAttachmentsCount() + moUnbound.GetAttachmentsCount(), 0);
}

// Goes through binding by file name and by pointer, with attachments added again before each step
// that should drop them.
TEST_F(ModelObject, BindingDropsAttachmentsAndAFailureChangesNothing)
{
  CModelObject mo;
  // All bits but the topmost are set in a new object.
  EXPECT_EQ(mo.mo_ColorMask, 0x7FFFFFFFu);
  EXPECT_TRUE(mo.IsAutoMipModeling());
  EXPECT_EQ(mo.GetName(), "");
  mo.SetData_t(Fnm("Models/Rich.mdl"));
  CModelData *pmd = mo.GetData();
  ASSERT_NE(pmd, nullptr);
  EXPECT_EQ(mo.GetName(), "Models/Rich.mdl");
  EXPECT_EQ(mo.GetWidth(), 1024);
  EXPECT_EQ(mo.GetHeight(), 1024);
  mo.AddAttachmentModel(1);
  mo.AddAttachmentModel(2);

  // Loading has to fail before the old data is let go: the same pointer and both attachments must
  // still be there afterwards.
  EXPECT_NE(Thrown([&] { mo.SetData_t(Fnm("Models/Missing.mdl")); }), "");
  EXPECT_EQ(mo.GetData(), pmd);
  EXPECT_EQ(mo.GetAttachmentsCount(), 2);

  mo.SetData(pmd);
  EXPECT_EQ(mo.GetAttachmentsCount(), 0) << "binding, even the same data, drops the attachments";
  mo.AddAttachmentModel(1);
  // Leaves the object without data, and the attachment added just above goes with it.
  mo.SetData_t(Fnm(""));
  EXPECT_EQ(mo.GetData(), nullptr);
  EXPECT_EQ(mo.GetAttachmentsCount(), 0);
  EXPECT_EQ(mo.GetName(), "");

  modeltest::MakeTexture("Textures/Skin.tex");
  // The test holds the texture through Obtain_t and has to give it back with Release. The object
  // is set to no texture first, so it does not point at one the test has given up.
  CTextureData *ptd = _pTextureStock->Obtain_t(Fnm("Textures/Skin.tex"));
  mo.SetTextureData(ptd);
  EXPECT_EQ(mo.mo_toTexture.GetData(), ptd);
  mo.SetTextureData(NULL);
  _pTextureStock->Release(ptd);
}

TEST_F(ModelObject, CopyTakesEverythingAndAddsToTheAttachmentsItHas)
{
  modeltest::MakeTexture("Textures/Skin.tex");
  modeltest::MakeTexture("Textures/Bump.tex");
  CModelObject moSource;
  moSource.SetData_t(Fnm("Models/Rich.mdl"));
  // The animation starts at 3 and the clock then goes back to 0. A start time of 3 in the copy can
  // thus come only from the source; an animation started anew by the copy would show 0.
  _pTimer->SetCurrentTick(3.0f);
  moSource.PlayAnim(0, 0);
  _pTimer->SetCurrentTick(0.0f);
  moSource.mo_toTexture.SetData_t(Fnm("Textures/Skin.tex"));
  moSource.mo_toBump.SetData_t(Fnm("Textures/Bump.tex"));
  // The values from here on differ from one another, so a field that is left out or mixed up with
  // its neighbour shows in the checks below.
  moSource.mo_colBlendColor = 0x11223344;
  moSource.mo_PatchMask = 5;
  moSource.mo_Stretch = FLOAT3D(1, 2, 3);
  moSource.mo_ColorMask = 0x0F;
  moSource.mo_iManualMipLevel = 2;
  moSource.mo_AutoMipModeling = FALSE;
  moSource.mo_iLastRenderMipLevel = 1;
  CAttachmentModelObject *pamo = moSource.AddAttachmentModel(1);
  pamo->amo_plRelative.pl_aOrientation(1) = 45.0f;
  pamo->amo_moModelObject.SetData_t(Fnm("Models/Rich.mdl"));
  pamo->amo_moModelObject.mo_colBlendColor = 0xAABBCCDD;
  // A second level below the attachment, to show that the copy goes down the tree and does not
  // stop at the first attachments.
  pamo->amo_moModelObject.AddAttachmentModel(0)->amo_moModelObject.SetData_t(Fnm("Models/Plain.mdl"));

  CModelObject mo;
  mo.SetData_t(Fnm("Models/Rich.mdl"));
  // The target's own attachment is at position 0 and the source's at 1, so the two can be told
  // apart after the copy. Binding would drop pamoOwn even for the same data; Copy has to keep it.
  CAttachmentModelObject *pamoOwn = mo.AddAttachmentModel(0);
  mo.Copy(moSource);

  EXPECT_EQ(mo.GetData(), moSource.GetData());
  EXPECT_EQ(mo.ao_tmStart, 3.0f);
  EXPECT_EQ(mo.ao_ulPlayFlags, moSource.ao_ulPlayFlags);
  EXPECT_EQ(mo.mo_toTexture.GetName(), "Textures/Skin.tex");
  EXPECT_EQ(mo.mo_toBump.GetName(), "Textures/Bump.tex");
  EXPECT_EQ(mo.mo_colBlendColor, 0x11223344u);
  EXPECT_EQ(mo.mo_PatchMask, 5u);
  EXPECT_EQ(mo.mo_Stretch, FLOAT3D(1, 2, 3));
  EXPECT_EQ(mo.mo_ColorMask, 0x0Fu);
  EXPECT_EQ(mo.mo_iManualMipLevel, 2);
  EXPECT_FALSE(mo.mo_AutoMipModeling);
  EXPECT_EQ(mo.mo_iLastRenderMipLevel, 1);
  ASSERT_EQ(mo.GetAttachmentsCount(), 2);
  EXPECT_EQ(mo.GetAttachmentModel(0), pamoOwn);
  CAttachmentModelObject *pamoCopy = mo.GetAttachmentModel(1);
  ASSERT_NE(pamoCopy, nullptr);
  // The attachment must be a new object: with a shared one, a change to the copy would reach the
  // source as well.
  EXPECT_NE(pamoCopy, pamo);
  EXPECT_EQ(pamoCopy->amo_plRelative.pl_aOrientation(1), 45.0f);
  EXPECT_EQ(pamoCopy->amo_moModelObject.mo_colBlendColor, 0xAABBCCDDu);
  // Position 1 and then position 0 below it, the same path as in the source.
  CAttachmentModelObject *pamoNested = mo.GetAttachmentModelList(1, 0, -1);
  ASSERT_NE(pamoNested, nullptr);
  EXPECT_EQ(pamoNested->amo_moModelObject.GetName(), "Models/Plain.mdl");
}

TEST_F(ModelObject, SynchronizeMovesMatchingAttachmentsByTheOthersOffset)
{
  modeltest::MakeTexture("Textures/Skin.tex");
  CModelObject mo, moOther;
  mo.SetData_t(Fnm("Models/Rich.mdl"));
  moOther.SetData_t(Fnm("Models/Tall.mdl"));
  // These lines write to the loaded data, not to the objects. The two headings differ, 10 and 40,
  // so that taking over the other's placement as it stands gives another result than taking over
  // its offset.
  mo.GetData()->md_aampAttachedPosition[1].amp_plRelativePlacement.pl_aOrientation(1) = 10.0f;
  moOther.GetData()->md_aampAttachedPosition[1].amp_plRelativePlacement.pl_aOrientation(1) = 40.0f;
  // The texture and the manual mip level are set on this side alone; both must still be there at
  // the end, as Synchronize does not take them from the other object.
  mo.mo_toTexture.SetData_t(Fnm("Textures/Skin.tex"));
  mo.mo_iManualMipLevel = 2;
  CAttachmentModelObject *pamo1 = mo.AddAttachmentModel(1);
  pamo1->amo_moModelObject.SetData_t(Fnm("Models/Plain.mdl"));
  // Position 2 is used on this side only, and position 3 on the other side only. Neither has a
  // partner, so pamo2 must stay where it is and nothing may be added for 3.
  CAttachmentModelObject *pamo2 = mo.AddAttachmentModel(2);

  moOther.mo_colBlendColor = 0x80808080;
  moOther.mo_PatchMask = 6;
  moOther.mo_Stretch = FLOAT3D(2, 2, 2);
  moOther.mo_ColorMask = 3;
  // The state of the animation is taken over too, which IsPaused shows below.
  moOther.PauseAnim();
  CAttachmentModelObject *pamoOther1 = moOther.AddAttachmentModel(1);
  // moved half a metre along x from Tall's position 1 at (0, 5, 0), turned to 50 and banked
  pamoOther1->amo_plRelative = CPlacement3D(FLOAT3D(0.5f, 5.0f, 0.0f), ANGLE3D(50, 0, 7));
  pamoOther1->amo_moModelObject.SetData_t(Fnm("Models/Plain.mdl"));
  pamoOther1->amo_moModelObject.mo_colBlendColor = 0x12345678;
  moOther.AddAttachmentModel(3);

  // The offset is the other's placement less its own default: (0.5, 5, 0) - (0, 5, 0) = (0.5, 0,
  // 0), with a heading of 50 - 40 = 10 and a bank of 7. Added to Rich's default it gives (0.5, 3,
  // 0), heading 10 + 10 = 20 and bank 7.
  mo.Synchronize(moOther);
  // Rich's position 1 is at (0, 3, 0) turned to 10
  EXPECT_EQ(pamo1->amo_plRelative.pl_vPosition, FLOAT3D(0.5f, 3.0f, 0.0f));
  EXPECT_EQ(pamo1->amo_plRelative.pl_aOrientation, ANGLE3D(20, 0, 7));
  EXPECT_EQ(pamo1->amo_moModelObject.mo_colBlendColor, 0x12345678u);
  // Still the default of Rich's position 2, at 2 + 2 = 4.
  EXPECT_EQ(pamo2->amo_plRelative.pl_vPosition, FLOAT3D(0, 4, 0));
  EXPECT_EQ(mo.GetAttachmentsCount(), 2);
  EXPECT_EQ(mo.mo_colBlendColor, 0x80808080u);
  EXPECT_EQ(mo.mo_PatchMask, 6u);
  EXPECT_EQ(mo.mo_Stretch, FLOAT3D(2, 2, 2));
  EXPECT_EQ(mo.mo_ColorMask, 3u);
  EXPECT_TRUE(mo.IsPaused());
  EXPECT_EQ(mo.mo_toTexture.GetName(), "Textures/Skin.tex");
  EXPECT_EQ(mo.mo_iManualMipLevel, 2);
  EXPECT_EQ(mo.GetData()->GetName(), "Models/Rich.mdl");
}

TEST_F(ModelObject, StreamRecordWithAndWithoutTheColour)
{
  CModelObject moWritten;
  moWritten.mo_colBlendColor = 0x80402010;
  moWritten.mo_PatchMask = 5;
  moWritten.mo_Stretch = FLOAT3D(1, 2, -3);
  moWritten.mo_ColorMask = 3;
  // The first pass writes the record with the object's own Write_t, the second puts the older one
  // together by hand; both are read by the same Read_t.
  for (const bool bColour : {true, false}) {
    SCOPED_TRACE(bColour ? "MODT" : "older record");
    CTMemoryStream strm;
    if (bColour) {
      moWritten.Write_t(&strm);
    } else {
      // The qualified call writes the animation part alone. The fields after it must keep this
      // order, since nothing in the record names them.
      moWritten.CAnimObject::Write_t(&strm);
      strm << moWritten.mo_PatchMask << moWritten.mo_Stretch(1) << moWritten.mo_Stretch(2) << moWritten.mo_Stretch(3)
           << moWritten.mo_ColorMask;
    }
    strm.SetPos_t(0);
    CModelObject mo;
    // A colour that neither pass expects, so a reader that leaves the field alone is noticed. A
    // record without a colour has to give opaque white.
    mo.mo_colBlendColor = 0x12345678;
    ASSERT_EQ(Thrown([&] { mo.Read_t(&strm); }), "");
    // The record must be used up to its last byte; reading a field too few or too many would show
    // here or as an exception.
    EXPECT_TRUE(strm.AtEOF());
    EXPECT_EQ(mo.mo_colBlendColor, bColour ? 0x80402010u : 0xFFFFFFFFu);
    EXPECT_EQ(mo.mo_PatchMask, 5u);
    EXPECT_EQ(mo.mo_Stretch, FLOAT3D(1, 2, -3));
    EXPECT_EQ(mo.mo_ColorMask, 3u);
  }
}

TEST_F(ModelObject, MipSelectionAndItsChangeStamps)
{
  // The data is declared before the object that is bound to it, so it is destroyed after it.
  DetachedModel dm(modeltest::RichModel());
  const FLOAT afFactors[3] = {1, 2, 3};
  memcpy(dm.dm_md.md_MipSwitchFactors, afFactors, sizeof(afFactors));
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  // Each factor reached moves one mip on: 1.0 is already mip 1, and 2.5 has passed 1 and 2, so it
  // is mip 2. 10 is past all three factors, but the last mip is 2. Anything below the first factor
  // is mip 0.
  const struct { FLOAT fMipFactor; INDEX iMip; } aMips[] = {{-1.0f, 0}, {0.5f, 0}, {1.0f, 1}, {2.5f, 2}, {10.0f, 2}};
  for (const auto &m : aMips) {
    EXPECT_EQ(mo.GetMipModel(m.fMipFactor), m.iMip) << m.fMipFactor;
  }

  // each change stamps the object with the game time; a step past either end is none
  _pTimer->SetCurrentTick(7.0f);
  FLOAT &tmChanged = mo.ao_Changeable.ch_tmLastChangeTime;
  // The rows build on each other and cannot be reordered: the level goes 0, 2, 2, 1, 0, 0, 1.
  const struct { const char *strStep; std::function<void()> fStep; INDEX iLevel; bool bMarked; } aSteps[] = {
    {"off", [&] { mo.AutoMipModelingOff(); }, 0, true},
    {"set 2", [&] { mo.SetManualMipLevel(2); }, 2, true},
    {"next on the last", [&] { mo.NextManualMipLevel(); }, 2, false},
    {"previous", [&] { mo.PrevManualMipLevel(); }, 1, true},
    {"previous to the first", [&] { mo.PrevManualMipLevel(); }, 0, true},
    {"previous on the first", [&] { mo.PrevManualMipLevel(); }, 0, false},
    {"next", [&] { mo.NextManualMipLevel(); }, 1, true},
  };
  for (const auto &s : aSteps) {
    // The clock stands at 7, so -1 survives only if the step did not stamp the object.
    tmChanged = -1.0f;
    s.fStep();
    EXPECT_EQ(mo.GetManualMipLevel(), s.iLevel) << s.strStep;
    EXPECT_EQ(tmChanged, s.bMarked ? 7.0f : -1.0f) << s.strStep;
  }
  EXPECT_EQ(mo.GetMipModel(10.0f), 1) << "the manual level while automatic selection is off";
  tmChanged = -1.0f;
  // The factor goes into the data, while the stamp goes to the object it was set through.
  mo.SetMipSwitchFactor(0, 0.25f);
  EXPECT_EQ(dm.dm_md.md_MipSwitchFactors[0], 0.25f);
  EXPECT_EQ(tmChanged, 7.0f);
  tmChanged = -1.0f;
  mo.AutoMipModelingOn();
  EXPECT_EQ(tmChanged, 7.0f);
  // 0.5 has now passed the lowered first factor of 0.25 but not the second, so it gives mip 1,
  // where the table above had mip 0.
  EXPECT_EQ(mo.GetMipModel(0.5f), 1);
  _pTimer->SetCurrentTick(0.0f);
}

TEST_F(ModelObject, VisibilityByLastMipStretchAndSettings)
{
  DetachedModel dm(modeltest::RichModel());
  // The last mip's factor, 6, is the limit: a model is visible while its factor is below it and
  // gone when it is reached.
  const FLOAT afFactors[3] = {1, 2, 6};
  memcpy(dm.dm_md.md_MipSwitchFactors, afFactors, sizeof(afFactors));
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  // The largest stretch by absolute value counts, through its base 2 logarithm: with 2 the factor
  // falls by 1, so 6.9 becomes 5.9. In mode 2 this comes before the scaling: 3.4 - 1 = 2.4 and
  // then 2.4 x 2 + 1 = 5.8, while scaling first would give 6.8 and hide the model. Mode 1 ignores
  // the scale and shift, and mode 0 hides nothing here.
  const struct { INDEX iMode; FLOAT3D vStretch; FLOAT fMul, fAdd, fMipFactor; BOOL bVisible; } aRows[] = {
    {1, FLOAT3D(1, 1, 1), 1, 0, 5.9f, TRUE},
    {1, FLOAT3D(1, 1, 1), 1, 0, 6.0f, FALSE},
    // twice as large: one less
    {1, FLOAT3D(2, 2, 2), 1, 0, 6.9f, TRUE},
    {1, FLOAT3D(2, 2, 2), 1, 0, 7.0f, FALSE},
    {1, FLOAT3D(1, 2, 0.5f), 1, 0, 6.9f, TRUE},
    // a mirrored model is as large as its unmirrored self
    {1, FLOAT3D(-2, 1, 1), 1, 0, 6.9f, TRUE},
    {1, FLOAT3D(-2, 1, 1), 1, 0, 7.0f, FALSE},
    // mode 2 scales and shifts the factor: 2.4 x 2 + 1 = 5.8, 2.5 x 2 + 1 = 6
    {2, FLOAT3D(1, 1, 1), 2, 1, 2.4f, TRUE},
    {2, FLOAT3D(1, 1, 1), 2, 1, 2.5f, FALSE},
    {2, FLOAT3D(2, 2, 2), 2, 1, 3.4f, TRUE},
    {2, FLOAT3D(2, 2, 2), 2, 1, 3.5f, FALSE},
    {1, FLOAT3D(1, 1, 1), 2, 1, 5.9f, TRUE},
    {0, FLOAT3D(1, 1, 1), 1, 0, 1000.0f, TRUE},
  };
  for (const auto &r : aRows) {
    mdl_iLODDisappear = r.iMode;
    mdl_fLODMul = r.fMul;
    mdl_fLODAdd = r.fAdd;
    mo.mo_Stretch = r.vStretch;
    EXPECT_EQ(mo.IsModelVisible(r.fMipFactor), r.bVisible)
      << "mode " << r.iMode << ", stretch " << r.vStretch(1) << ", factor " << r.fMipFactor;
  }
  // These settings are global, so they go back to mode 1 with no scale or shift for the tests that
  // follow.
  mdl_iLODDisappear = 1;
  mdl_fLODMul = 1.0f;
  mdl_fLODAdd = 0.0f;
  // Without mips there is no last factor to compare with. The count is put back before the data is
  // destroyed.
  dm.dm_md.md_MipCt = 0;
  EXPECT_TRUE(mo.IsModelVisible(1000.0f)) << "a model without mips";
  dm.dm_md.md_MipCt = 3;
}

TEST_F(ModelObject, AlphaShadowsAndPatches)
{
  DetachedModel dm(modeltest::RichModel());
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  // The alpha is the lowest byte of the colour: 0xFFFFFFFE is just short of opaque, while
  // 0x00FFFFFF is opaque in spite of its zero top byte. Alpha in the data counts whatever the
  // colour.
  const struct { BOOL bDataAlpha; COLOR col; BOOL bAlpha; } aAlpha[] = {
    {FALSE, 0xFFFFFF80, TRUE}, {FALSE, 0xFFFFFFFE, TRUE}, {FALSE, 0xFFFFFFFF, FALSE},
    {FALSE, 0x00FFFFFF, FALSE}, {TRUE, 0xFFFFFFFF, TRUE},
  };
  for (const auto &a : aAlpha) {
    dm.dm_md.md_bHasAlpha = a.bDataAlpha;
    mo.mo_colBlendColor = a.col;
    EXPECT_EQ(mo.HasAlpha(), a.bAlpha) << std::hex << a.col << " on data with alpha " << a.bDataAlpha;
  }

  // 3 mips: a shadow while mip + the preferences' + the model's quality stays below 3
  const struct { INDEX iMip, iPrefs, iModel; BOOL bShadow; } aShadows[] = {
    {0, 0, 0, TRUE}, {2, 0, 0, TRUE}, {3, 0, 0, FALSE}, {1, 1, 0, TRUE}, {1, 1, 1, FALSE},
    {0, 2, 0, TRUE}, {0, 2, 1, FALSE}, {0, 0, 3, FALSE},
  };
  for (const auto &s : aShadows) {
    _mrpModelRenderPrefs.SetShadowQuality(s.iPrefs);
    dm.dm_md.md_ShadowQuality = s.iModel;
    EXPECT_EQ(mo.HasShadow(s.iMip), s.bShadow) << s.iMip << " + " << s.iPrefs << " + " << s.iModel;
  }
  // The preferences are shared by all models, so the change must not outlast the test.
  _mrpModelRenderPrefs.SetShadowQuality(0);

  mo.SetPatchesMask(0xFF);
  // Patch numbers wrap at 32: 33 is bit 1, which takes 0xFF to 0xFD, and 63 is bit 31, which gives
  // the 0x80000000 in the second check.
  mo.HidePatch(33);
  EXPECT_EQ(mo.GetPatchesMask(), 0xFDu);
  mo.ShowPatch(33);
  mo.ShowPatch(63);
  EXPECT_EQ(mo.GetPatchesMask(), 0x800000FFu);
  CModelObject moUnbound;
  moUnbound.ShowPatch(1);
  EXPECT_EQ(moUnbound.GetPatchesMask(), 0u) << "patches belong to data";
}

TEST_F(ModelObject, SurfaceColoursFlagsAndNames)
{
  // faces 0 to 5 on surfaces 0, 1, 2, 0, 1, 2
  DetachedModel dm(ThreeSurfaces());
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  ModelMipInfo &mmi = dm.dm_md.md_MipInfos[0];
  EXPECT_EQ(mo.SurfacesCt(0), 3);
  EXPECT_EQ(mo.PolygonsInSurfaceCt(0, 1), 2);

  // Collects the colours of the polygons first and those of the surfaces after them, so with six
  // faces surface s is at 6 + s. One comparison then covers both places a colour is kept in.
  auto Colours = [&](ModelMipInfo &mmiOf) {
    std::vector<COLOR> acol;
    for (INDEX i = 0; i < mmiOf.mmpi_Polygons.Count(); i++) {
      acol.push_back(mmiOf.mmpi_Polygons[i].mp_ColorAndAlpha);
    }
    for (INDEX i = 0; i < mmiOf.mmpi_MappingSurfaces.Count(); i++) {
      acol.push_back(mmiOf.mmpi_MappingSurfaces[i].ms_colColor);
    }
    return acol;
  };
  const std::vector<COLOR> acolBefore = Colours(mmi);
  // A surface too high, one below zero and a mip past the last.
  mo.SetSurfaceColor(0, 7, 0x11223344);
  mo.SetSurfaceColor(0, -1, 0x11223344);
  mo.SetSurfaceColor(3, 0, 0x11223344);
  EXPECT_EQ(Colours(mmi), acolBefore) << "out of range nothing changes";
  const std::vector<COLOR> acolMip1 = Colours(dm.dm_md.md_MipInfos[1]);
  mo.SetSurfaceColor(0, 1, 0x11223344);
  std::vector<COLOR> acolAfter = acolBefore;
  // Faces 1 and 4 lie on surface 1, and the last entry is the surface itself; the other six
  // colours must be as before.
  acolAfter[1] = acolAfter[4] = acolAfter[6 + 1] = 0x11223344;
  EXPECT_EQ(Colours(mmi), acolAfter);
  EXPECT_EQ(Colours(dm.dm_md.md_MipInfos[1]), acolMip1);

  // Leaves surface 2 without polygons. Only the polygons' own field changes, not the list in the
  // surface, so the getter is held to what the polygons say.
  mmi.mmpi_Polygons[2].mp_Surface = mmi.mmpi_Polygons[5].mp_Surface = 0;
  // The getter has two ways of finding nothing: 0 for a surface that exists but has no polygon,
  // and 0xFFFFFFFF for a mip or surface out of range.
  const struct { INDEX iMip, iSurface; COLOR col; } aColours[] = {
    {0, 1, 0x11223344}, {0, 0, 0x7F7F7FFF}, {0, 2, 0}, {-1, 0, 0xFFFFFFFF}, {3, 0, 0xFFFFFFFF},
    {0, -1, 0xFFFFFFFF}, {0, 3, 0xFFFFFFFF},
  };
  for (const auto &c : aColours) {
    EXPECT_EQ(mo.GetSurfaceColor(c.iMip, c.iSurface), c.col) << c.iMip << ", " << c.iSurface;
  }

  mo.SetSurfaceRenderFlags(1, 2, SST_FLAT, STT_ADD, SRF_BUMP);
  // Surface 3 is one past the last and must be ignored, not clamped; the values differ from the
  // line above so that a stray write to surface 2 would show.
  mo.SetSurfaceRenderFlags(1, 3, SST_FULLBRIGHT, STT_OPAQUE, 0);
  // Start values unlike those just set, so the getter has to fill in all three.
  SurfaceShadingType sst = SST_MATTE;
  SurfaceTranslucencyType stt = STT_OPAQUE;
  ULONG ulFlags = 0;
  mo.GetSurfaceRenderFlags(1, 2, sst, stt, ulFlags);
  EXPECT_EQ(sst, SST_FLAT);
  EXPECT_EQ(stt, STT_ADD);
  EXPECT_EQ(ulFlags, SRF_BUMP);
  mo.GetSurfaceRenderFlags(1, 3, sst, stt, ulFlags);
  EXPECT_EQ(sst, SST_FLAT) << "out of range the results are left alone";
  EXPECT_EQ(dm.dm_md.md_MipInfos[1].mmpi_MappingSurfaces[0].ms_sstShadingType, SST_MATTE);

  CTString strRed = "Red";
  mo.SetColorName(5, strRed);
  EXPECT_EQ(dm.dm_md.md_ColorNames[5], "Red");
  EXPECT_EQ(mo.GetColorName(5), "Red");
}

TEST_F(ModelObject, StretchDownTheTreeBoxesMemoryAndInfo)
{
  DetachedModel dm(modeltest::RichModel());
  CModelObject mo;
  mo.SetData(&dm.dm_md);
  CAttachmentModelObject *pamo = mo.AddAttachmentModel(0);
  // Parent and child share one data, while each object has a stretch of its own. The two deeper
  // attachments stay without data and must be stretched all the same.
  pamo->amo_moModelObject.SetData(&dm.dm_md);
  CAttachmentModelObject *pamoNested = pamo->amo_moModelObject.AddAttachmentModel(1);
  CAttachmentModelObject *pamoOther = mo.AddAttachmentModel(2);
  CModelObject &moChild = pamo->amo_moModelObject, &moNested = pamoNested->amo_moModelObject;
  mo.mo_Stretch = FLOAT3D(1.5f, 1, 1);
  moChild.mo_Stretch = FLOAT3D(1, 2, 1);
  // Multiplies what each object has, component by component: (1.5, 1, 1) becomes (3, 1, 1), the
  // child's (1, 2, 1) becomes (2, 2, 1), and the untouched ones go from 1 to 2 along x.
  mo.StretchModelRelative(FLOAT3D(2, 1, 1));
  EXPECT_EQ(mo.mo_Stretch, FLOAT3D(3, 1, 1));
  EXPECT_EQ(moChild.mo_Stretch, FLOAT3D(2, 2, 1));
  EXPECT_EQ(moNested.mo_Stretch, FLOAT3D(2, 1, 1));
  EXPECT_EQ(pamoOther->amo_moModelObject.mo_Stretch, FLOAT3D(2, 1, 1));
  // Sets the stretch instead of multiplying it, again down the whole tree; StretchSingleModel
  // below stops at the object itself.
  mo.StretchModel(FLOAT3D(4, 4, 4));
  EXPECT_EQ(moNested.mo_Stretch, FLOAT3D(4, 4, 4));
  mo.StretchSingleModel(FLOAT3D(5, 5, 5));
  EXPECT_EQ(mo.mo_Stretch, FLOAT3D(5, 5, 5));
  EXPECT_EQ(moChild.mo_Stretch, FLOAT3D(4, 4, 4));
  // Attachments of every depth count, two on the object and one below the child; the data is not
  // part of the sum.
  EXPECT_EQ(mo.GetUsedMemory(), (SLONG)(sizeof(CModelObject) + 3 * sizeof(CAttachmentModelObject)));

  // boxes are the data's, without the object's stretch
  dm.dm_md.md_FrameInfos[1].mfi_Box = FLOATaabbox3D(FLOAT3D(-1, -1, -1), FLOAT3D(3, 3, 3));
  EXPECT_EQ(mo.GetFrameBBox(1).Max(), FLOAT3D(3, 3, 3));
  FLOATaabbox3D box;
  // The box around all frames equals frame 1's, since that one was made large enough to hold the
  // others.
  mo.GetAllFramesBBox(box);
  EXPECT_EQ(box.Min(), FLOAT3D(-1, -1, -1));
  EXPECT_EQ(box.Max(), FLOAT3D(3, 3, 3));
  // The index is clamped to the last box, so 9 gives box 1.
  EXPECT_EQ(mo.GetCollisionBoxMax(9), dm.dm_md.md_acbCollisionBox[1].mcb_vCollisionBoxMax);

  // mip 1's first polygon made a triangle, and vertex 7 left out of mip 2
  ModelPolygon &mp = dm.dm_md.md_MipInfos[1].mmpi_Polygons[0];
  // The three vertices are kept aside, because Clear empties the polygon's array before the
  // shorter one is copied in.
  CStaticArray<ModelPolygonVertex> ampv;
  ampv.New(3);
  for (INDEX i = 0; i < 3; i++) {
    ampv[i] = mp.mp_PolygonVertices[i];
  }
  mp.mp_PolygonVertices.Clear();
  mp.mp_PolygonVertices.CopyArray(ampv);
  // Bit 2 of the mask stands for mip 2, so the vertex still counts in mips 0 and 1.
  dm.dm_md.md_VertexMipMask[7] &= ~(1UL << 2);
  dm.dm_md.md_ShadowQuality = 2;
  CModelInfo mi;
  mo.GetModelInfo(mi);
  EXPECT_EQ(mi.mi_ctVertices, 8);
  EXPECT_EQ(mi.mi_ctFrames, 3);
  EXPECT_EQ(mi.mi_ctMips, 3);
  // Triangles, polygons and vertices of each mip. A polygon of n vertices makes n - 2 triangles:
  // six quads give 12, and five quads with one triangle give 5 x 2 + 1 = 11.
  const INDEX aaiMips[3][3] = {{12, 6, 8}, {11, 6, 8}, {12, 6, 7}};
  for (INDEX iMip = 0; iMip < 3; iMip++) {
    EXPECT_EQ(mi.mi_aMips[iMip].mi_ctTriangles, aaiMips[iMip][0]) << iMip;
    EXPECT_EQ(mi.mi_aMips[iMip].mi_ctPolygons, aaiMips[iMip][1]) << iMip;
    EXPECT_EQ(mi.mi_aMips[iMip].mi_ctVertices, aaiMips[iMip][2]) << iMip;
  }
  EXPECT_EQ(mi.mi_iWidth, 1024);
  EXPECT_EQ(mi.mi_ulFlags, MF_COMPRESSED_16BIT);
  EXPECT_EQ(mi.mi_iShadowQuality, 2);
  EXPECT_EQ(mi.mi_vStretch, dm.dm_md.md_Stretch);
}

TEST(ModelRenderPrefs, RenderTypeBitsAndShadowQuality)
{
  CModelRenderPrefs mrp;
  // The render type is made of separate fields in one word: 0x400 for shading and 0x80 for texture
  // at the start. Setting one type must replace its own bits and keep the other's.
  EXPECT_EQ(mrp.GetRenderType(), 0x480u);
  EXPECT_EQ(mrp.GetInkColor(), 0u);
  EXPECT_EQ(mrp.GetPaperColor(), 0xBFBFBF00u);
  EXPECT_FALSE(mrp.BBoxFrameVisible() || mrp.BBoxAllVisible());
  EXPECT_EQ(_mrpModelRenderPrefs.GetRenderType(), 0x480u);
  mrp.SetTextureType(0x40);
  EXPECT_EQ(mrp.GetRenderType(), 0x440u);
  mrp.SetShadingType(0x200);
  EXPECT_EQ(mrp.GetRenderType(), 0x240u);
  // Wire is bit 0 and hidden lines bit 1, so with both on and wire then off, 0x240 + 2 = 0x242 is
  // left.
  mrp.SetWire(TRUE);
  EXPECT_TRUE(mrp.WireOn());
  EXPECT_EQ(mrp.GetRenderType(), 0x241u);
  mrp.SetHiddenLines(TRUE);
  mrp.SetWire(FALSE);
  EXPECT_EQ(mrp.GetRenderType(), 0x242u);
  EXPECT_TRUE(mrp.HiddenLines());

  // A lower number means better shadows: raising the quality stops at 0, and two steps down give
  // 2.
  mrp.IncreaseShadowQuality();
  EXPECT_EQ(mrp.GetShadowQuality(), 0);
  mrp.DesreaseShadowQuality();
  mrp.DesreaseShadowQuality();
  EXPECT_EQ(mrp.GetShadowQuality(), 2);
  mrp.IncreaseShadowQuality();
  EXPECT_EQ(mrp.GetShadowQuality(), 1);
}

TEST(ModelProfile, FormAveragedOverTheGraphicsFrames)
{
  EXPECT_EQ(_pfModelProfile, &mpModelProfile);
  EXPECT_EQ(mpModelProfile.pfm_strTitle, "Model");
  EXPECT_EQ(mpModelProfile.pfm_strAveragingUnit, "frames");
  ASSERT_EQ(mpModelProfile.pfm_aCounters.Count(), 15);
  ASSERT_EQ(mpModelProfile.pfm_aTimers.Count(), 48);
  EXPECT_EQ(mpModelProfile.GetCounterName(14), "");
  EXPECT_EQ(mpModelProfile.GetTimerName(47), "");
  // The model profile shows the graphics profile's frame count in place of its own, so these 100
  // must not appear in it.
  mpModelProfile.IncrementAveragingCounter(100);
  _pfGfxProfile->IncrementAveragingCounter(3);
  EXPECT_EQ(_pfModelProfile->GetAveragingCounter(), _pfGfxProfile->GetAveragingCounter());
  // At least 3 and not exactly 3, since the profile is global and may have counted frames before
  // this test.
  EXPECT_GE(_pfModelProfile->GetAveragingCounter(), 3);
}
