// The model holder: its set-up, stretch, distance fading, shading and animation changes.

#include "ModelHolder2TestSupport.h"
#include "../Support/ScriptedHost.h"

#include <Engine/Base/Stream.h>
#include <Engine/Base/Timer.h>
#include <Engine/Entities/EntityStats.h>
#include <Engine/Models/ModelBuilder.h>
#include <Engine/Models/ModelData.h>
#include <Engine/Network/Network.h>
#include <Engine/Network/SessionState.h>
#include <Engine/World/World.h>

#include <cmath>

using namespace felmortest;

namespace {

// The side file of a model: its main texture and one attachment, a model of its own.
void WriteSideFile(const char *strModel, const char *strTexture, const char *strAttachment)
{
  // The side file lies beside the model under the same name with the ending .ini, so the model's
  // name alone leads to it. The three chunks are written in a fixed order, each id straight before
  // its data, and the casts to INDEX matter because the stream writes each value in the size of
  // its type.
  CTFileStream strm;
  CTFileName fnm = CTString(CTFileName::convertFromWin32(strModel));
  strm.Create_t(fnm.NoExt() + ".ini");
  strm.WriteID_t(CChunkID("WTEX"));
  strm << (INDEX)0 << CTFileName(CTString(CTFileName::convertFromWin32(strTexture)));
  strm.WriteID_t(CChunkID("ATTM"));
  strm << (INDEX)1 << (INDEX)TRUE << CTString("Lamp") << CTFileName(CTString(CTFileName::convertFromWin32(strAttachment)));
  strm.WriteID_t(CChunkID("AMAN"));
  strm << (INDEX)0;
}

// Adds nothing to HolderTest; the separate name gives these tests a suite of their own.
class ModelHolder2Test : public HolderTest {};

TEST_F(ModelHolder2Test, SetUpNamesFlagsAndDescription)
{
  // Built by hand rather than with Holder(), which would set the model and texture and start the
  // entity before the names under test could be written.
  CEntity *pen = Create("ModelHolder2");
  // An empty model name is replaced by the editor's axis model. For the reflection and bump slots
  // the editor's vector texture counts as none, and the set-up empties both names.
  Property<CTFileName>(pen, MH2(1)) = CTString("");
  Property<CTFileName>(pen, MH2(22)) = CTString(CTFileName::convertFromWin32("Models\\Editor\\Vector.tex"));
  Property<CTFileName>(pen, MH2(24)) = CTString(CTFileName::convertFromWin32("Models\\Editor\\Vector.tex"));
  Property<BOOL>(pen, MH2(8)) = TRUE;
  Property<BOOL>(pen, MH2(13)) = TRUE;
  pen->Initialize(EVoid());
  EXPECT_STREQ(Property<CTFileName>(pen, MH2(1)).str_String, CTFileName::convertFromWin32("Models\\Editor\\Axis.mdl"));
  EXPECT_STREQ(Property<CTFileName>(pen, MH2(22)).str_String, "");
  EXPECT_STREQ(Property<CTFileName>(pen, MH2(24)).str_String, "");
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  // The flags follow from Colliding together with Active, which is on by default; the inactive
  // holder further down has Colliding set as well and still gets 0.
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3F840u);
  // Both bits of 0x300 are set here, with the background flag on and the shadows at their default,
  // and both are clear in the holder below that has its shadows at 0.
  EXPECT_EQ(pen->GetFlags() & 0x300, 0x300u);
  // The texture was not set above, so the name Vector is the property's default.
  EXPECT_STREQ(pen->GetDescription().str_String, "Axis,Vector undestroyable");

  // colliding but inactive: an editor model that does not collide; no shadows
  CEntity *penInactive = Holder({{26, 0}, {8, 1}, {11, 0}});
  EXPECT_EQ(penInactive->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(penInactive->GetCollisionFlags(), 0u);
  EXPECT_EQ(penInactive->GetFlags() & 0x300, 0u);

  // The name is given after the destruction was started; the holder's description asks for it when
  // it is built, so it still shows.
  CEntity *penDest = Destruction({});
  Property<CTString>(penDest, MD(1)) = "Dest";
  CEntity *penBox = Holder({}, penDest);
  EXPECT_STREQ(penBox->GetDescription().str_String, "Box,Box -> Dest");
  EntityStats es;
  // With a destruction the statistics carry its health as the value and add the word destroyable
  // to the name; without one the value is 0, as the end of this test shows.
  EXPECT_TRUE(penBox->FillEntityStatistics(&es));
  EXPECT_STREQ(es.es_strName.str_String, "Box, Box (destroyable)");
  EXPECT_FLOAT_EQ(es.es_fValue, 50.0f);
  // The entity info exists only along with a destruction: the wronged holder below returns NULL.
  EXPECT_NE(penBox->GetEntityInfo(), nullptr);

  // a destruction of another class is no destruction; the warning names the holder to mend
  Console();
  // A probe is a valid entity pointer but not a destruction, so the set-up must warn and clear the
  // property. The quotes in the warning are empty because this holder has no name.
  CProbe *penWrong = Probe();
  CEntity *penWronged = Holder({}, penWrong);
  EXPECT_NE(Console().find("Destruction '' is wrong class!"), std::string::npos);
  // The same mistake on a holder named Rock shows that the quoted name is the holder's and not the
  // destruction's.
  CEntity *penNamed = Create("ModelHolder2");
  Property<CTString>(penNamed, MH2(7)) = "Rock";
  Property<CEntityPointer>(penNamed, MH2(60)) = Create("AnimationChanger");
  penNamed->Initialize(EVoid());
  EXPECT_NE(Console().find("Destruction 'Rock' is wrong class!"), std::string::npos);
  // The wrong pointer is gone after the set-up, so later code can take a non-NULL destruction to
  // be of the right class.
  EXPECT_EQ((CEntity *)Property<CEntityPointer>(penWronged, MH2(60)), nullptr);
  EXPECT_EQ(penWronged->GetEntityInfo(), nullptr);
  EXPECT_TRUE(penWronged->FillEntityStatistics(&es));
  EXPECT_STREQ(es.es_strName.str_String, "Box, Box");
  EXPECT_FLOAT_EQ(es.es_fValue, 0.0f);
}

// A changed model takes its own textures and attachments at the next set-up; the first set-up,
// a world's load, keeps the stored textures, and the stretch reaches the attachments too. A
// texture that cannot be loaded ends the loading.
TEST_F(ModelHolder2Test, TexturesFromTheModelAndLoadFailures)
{
  // a box with one attachment position
  BoxModelSpec bms;
  // The side file can only attach a model where the model has a position for it, hence the one
  // position here.
  bms.bms_ctAttachments = 1;
  CModelData md;
  BuildBoxModel(md, bms);
  md.Save_t(CTString(CTFileName::convertFromWin32("Models\\Test\\Lamp.mdl")));
  WriteTexture("Models\\Test\\Lamp.tex");
  // Must be written before the first holder uses the lamp model, since the set-up reads the side
  // file.
  WriteSideFile("Models\\Test\\Lamp.mdl", "Models\\Test\\Lamp.tex", "Models\\Test\\Box.mdl");

  // The stored texture deliberately differs from the one the side file names: after the first
  // set-up it must still be the box texture, while the attachment does come from the side file.
  CEntity *penLoaded = Create("ModelHolder2");
  Property<CTFileName>(penLoaded, MH2(1)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Lamp.mdl"));
  Property<CTFileName>(penLoaded, MH2(2)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.tex"));
  Property<FLOAT>(penLoaded, MH2(3)) = 2.0f;
  penLoaded->Initialize(EVoid());
  EXPECT_STREQ(Property<CTFileName>(penLoaded, MH2(2)).str_String, CTFileName::convertFromWin32("Models\\Test\\Box.tex"));
  ASSERT_EQ(penLoaded->en_pmoModelObject->mo_lhAttachments.Count(), 1);
  // The attached model gets the holder's stretch of 2 on each axis as well.
  EXPECT_EQ(penLoaded->en_pmoModelObject->GetAttachmentModel(0)->amo_moModelObject.mo_Stretch, FLOAT3D(2, 2, 2));

  CEntity *pen = Holder({{25, 0}});
  // The box model has no side file, so there is nothing to attach.
  EXPECT_EQ(pen->en_pmoModelObject->mo_lhAttachments.Count(), 0);
  Property<CTFileName>(pen, MH2(1)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Lamp.mdl"));
  // The model name differs from that of the last set-up, so the box texture is given up for the
  // one the lamp's side file names.
  pen->Reinitialize();
  EXPECT_STREQ(Property<CTFileName>(pen, MH2(2)).str_String, CTFileName::convertFromWin32("Models\\Test\\Lamp.tex"));
  EXPECT_STREQ(pen->GetDescription().str_String, "Lamp,Lamp undestroyable");
  // Once more with the model unchanged: the texture must stay as it is.
  pen->Reinitialize();
  EXPECT_STREQ(Property<CTFileName>(pen, MH2(2)).str_String, CTFileName::convertFromWin32("Models\\Test\\Lamp.tex"));

  // Empties the console first, so that both messages looked for below stem from this one holder.
  Console();
  CEntity *penMissing = Create("ModelHolder2");
  Property<CTFileName>(penMissing, MH2(1)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.mdl"));
  Property<CTFileName>(penMissing, MH2(2)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Missing.tex"));
  // This texture exists and would load; it is here to show that the set-up stops at the missing
  // main texture before it gets to the reflection.
  Property<CTFileName>(penMissing, MH2(22)) = CTString(CTFileName::convertFromWin32("Models\\Test\\Box.tex"));
  Property<CTFileName>(penMissing, MH2(18)) = CTString("Animations/Missing.ani");
  penMissing->Initialize(EVoid());
  const std::string strConsole = Console();
  EXPECT_NE(strConsole.find("Missing.tex"), std::string::npos);
  EXPECT_NE(strConsole.find("Cannot load 'Animations/Missing.ani': "), std::string::npos);
  // The name of an animation file that does not load is cleared, so the holder goes on without a
  // light animation.
  EXPECT_STREQ(Property<CTFileName>(penMissing, MH2(18)).str_String, "");
  // No reflection data, although its file is there: loading ended with the main texture.
  EXPECT_EQ(penMissing->en_pmoModelObject->mo_toReflection.GetData(), nullptr);
}

// First the limits of the single stretch values, then the random part: it is drawn once, stored,
// and used again at each later set-up.
TEST_F(ModelHolder2Test, StretchIsClampedAndTheRandomPartKept)
{
  // X may be negative, which mirrors the model, so it is held to 0.01 up to 1000 in size, with
  // -0.005 going to the positive 0.01. The common stretch may not, so -1 becomes 0.01.
  struct Case {
    INDEX n;
    FLOAT fSet, fAfter;
  } aCases[] = {{4, -0.005f, 0.01f}, {4, -2000.0f, -1000.0f}, {4, 2000.0f, 1000.0f}, {3, -1.0f, 0.01f}, {3, 5000.0f, 1000.0f}};
  for (const Case &c : aCases) {
    CEntity *pen = Holder({{c.n, c.fSet}});
    EXPECT_FLOAT_EQ(Property<FLOAT>(pen, MH2(c.n)), c.fAfter) << c.n << " " << c.fSet;
    // The model's stretch is the common value times that of the axis. The other factor is 1 in
    // each case, so the clamped value shows up unchanged.
    EXPECT_FLOAT_EQ(pen->en_pmoModelObject->mo_Stretch(1), c.fAfter) << c.fSet;
  }

  // The seed is set before the holder and again before the draws below, so both take the same four
  // random numbers. A change in the number or order of draws in the set-up breaks the comparison.
  _pNetwork->nl_psesState->sst_ulRandomSeed = 1234;
  CEntity *pen = Holder({{50, 1}, {4, 2}, {52, 0.5f}, {51, 1.5f}, {53, 0.0f}, {54, 0.25f}});
  _pNetwork->nl_psesState->sst_ulRandomSeed = 1234;
  // One declaration each, so the draws happen from left to right: x, y, z, then the common factor.
  const FLOAT r1 = pen->FRnd(), r2 = pen->FRnd(), r3 = pen->FRnd(), r4 = pen->FRnd();
  // A draw r between 0 and 1 becomes 1 + (2r - 1) * range; with a range of 0.25 the factor lies
  // between 0.75 and 1.25.
  const FLOAT fAll = 1.0f + (2.0f * r4 - 1.0f) * 0.25f;
  // The ids do not follow the axes: 52 is x with 0.5, and 51 is y, where the 1.5 given is cut to
  // 1. The range of 0 for z leaves just the common factor there.
  const FLOAT3D vExpected((1.0f + (2.0f * r1 - 1.0f) * 0.5f) * fAll, (1.0f + (2.0f * r2 - 1.0f) * 1.0f) * fAll,
                          (1.0f + (2.0f * r3 - 1.0f) * 0.0f) * fAll);
  // The request is switched off once it has been met; that is what keeps the next set-up from
  // drawing again.
  EXPECT_FALSE(Property<BOOL>(pen, MH2(50)));
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, MH2(51)), 1.0f);
  const FLOAT3D vRandom = Property<FLOAT3D>(pen, MH2(55));
  for (INDEX i = 1; i <= 3; i++) {
    EXPECT_NEAR(vRandom(i), vExpected(i), 1e-5f) << i;
  }
  // The axis value of 2 times the random factor for x.
  EXPECT_NEAR(pen->en_pmoModelObject->mo_Stretch(1), 2.0f * vExpected(1), 1e-5f);
  pen->Reinitialize();
  // Compared exactly, since the stored vector must not be drawn or calculated anew.
  EXPECT_EQ(Property<FLOAT3D>(pen, MH2(55)), vRandom);
  EXPECT_NEAR(pen->en_pmoModelObject->mo_Stretch(1), 2.0f * vExpected(1), 1e-5f);
}

TEST_F(ModelHolder2Test, MipFadeAndOffsets)
{
  CEntity *pen = Holder({{35, 10}, {36, 20}, {31, 0.5f}, {32, 2.0f}});
  // The fade length of 20 is longer than the fade distance of 10 and is cut down to it.
  EXPECT_FLOAT_EQ(Property<FLOAT>(pen, MH2(36)), 10.0f);
  // From here on the two metric values exist as mip factors: the model is gone beyond 5, and fades
  // over the 1 before that.
  EXPECT_NEAR(Property<FLOAT>(pen, MH2(33)), 5.0f, 1e-5f);
  EXPECT_NEAR(Property<FLOAT>(pen, MH2(34)), 1.0f, 1e-5f);

  // Beyond the fade distance the factor becomes so large that it stands for not drawn at all.
  FLOAT fMip = 5.5f;
  pen->AdjustMipFactor(fMip);
  EXPECT_FLOAT_EQ(fMip, 3.0e38f);
  // Alpha is 255 * (5 - factor) / 1, held to the range 0 to 255: 4.5 gives 127.5, cut to 127, and
  // 3 would give 510 and stays at 255.
  struct Case {
    FLOAT fMip;
    ULONG ulAlpha;
  } aCases[] = {{5.0f, 0}, {4.5f, 127}, {3.0f, 255}};
  for (const Case &c : aCases) {
    // Set anew for each case, to show that only the lowest byte, the alpha, is replaced and the
    // colour is left alone.
    pen->en_pmoModelObject->mo_colBlendColor = 0x12345678;
    FLOAT f = c.fMip;
    pen->AdjustMipFactor(f);
    EXPECT_EQ(pen->en_pmoModelObject->mo_colBlendColor, 0x12345600u | c.ulAlpha) << c.fMip;
    // Multiplied first, then added to: 3 becomes 6.5. That is beyond 5, yet the model was opaque,
    // so the fade is judged by the factor as it came in.
    EXPECT_FLOAT_EQ(f, c.fMip * 2.0f + 0.5f);
  }

  // With no fade distance the limit is 0, which means no fading rather than always hidden: 7 is
  // merely multiplied by 3.
  CEntity *penNoFade = Holder({{32, 3.0f}});
  EXPECT_FLOAT_EQ(Property<FLOAT>(penNoFade, MH2(33)), 0.0f);
  FLOAT f = 7.0f;
  penNoFade->AdjustMipFactor(f);
  EXPECT_FLOAT_EQ(f, 21.0f);
}

TEST_F(ModelHolder2Test, Shading)
{
  // a light animation of two colour frames
  CAnimData ad;
  // Each frame lasts 1 s and holds a colour as its number, which is what lets the light blend from
  // one frame to the next.
  ad.CreateAnimations(1, "Shade", 0, 1.0f);
  INDEX aiFrames[2] = {(INDEX)0x80FF0000, (INDEX)0x00FF4000};
  ad.SetFrames(0, 2, aiFrames);
  ad.Save_t(CTString("Animations/Holder2Shade.ani"));

  // Each case starts from a light of 0xC0 and an ambient of 0x80 per channel. Constant shading
  // adds them, 0xC0 + 0x80, which is cut off at 0xFF. A tint of 0x80 halves both, to 0x60 and
  // 0x40.
  struct Case {
    INDEX iShading, iShadows;
    COLOR colTint;
    const char *strAnim;
    COLOR colLight, colAmbient;
    BOOL bShadows;
  } aCases[] = {
      {2, 1, 0xFFFFFFFF, "", 0x00000000, 0xFFFFFF00, TRUE},    // constant: the sum, light off
      {2, 0, 0xFFFFFFFF, "", 0x00000000, 0xFFFFFF00, FALSE},   // no shadows
      {0, 0, 0x80808080, "", 0x60606000, 0x40404000, TRUE},    // tinted: halved, with shadows
      {1, 1, 0xFFFFFFFF, "", 0x11223300, 0x44556600, TRUE},    // customized: its own colours
      {1, 1, 0xFFFFFFFF, "Animations/Holder2Shade.ani", 0x04FF0600, 0x11550C00, TRUE},   // shaded halfway
  };
  // Halfway between the frames the animation gives 0x40FF20. It scales both own colours channel by
  // channel: the light's red 0x11 * 0x40 / 0xFF gives 4 and its blue 0x33 * 0x20 / 0xFF gives 6,
  // while green, times 0xFF, stays as it is.
  for (const Case &c : aCases) {
    CEntity *pen = Holder({{14, (FLOAT)c.iShading}, {11, (FLOAT)c.iShadows}});
    Property<COLOR>(pen, MH2(16)) = 0x11FF3300;
    Property<COLOR>(pen, MH2(17)) = 0x44556600;
    // The case without an animation expects its own light colour back as it was set, so it gets
    // the one from its row in the table.
    if (c.iShading == 1 && c.strAnim[0] == 0) {
      Property<COLOR>(pen, MH2(16)) = 0x11223300;
    }
    Property<COLOR>(pen, MH2(80)) = c.colTint;
    // The angles point straight down, yet the light vector is expected with y at +1: it is the
    // reverse of the direction that the angles give.
    Property<ANGLE3D>(pen, MH2(15)) = ANGLE3D(0, -90, 0);
    Property<CTFileName>(pen, MH2(18)) = CTString(c.strAnim);
    // The animation file is loaded here, so the start time can be changed only after this.
    pen->Reinitialize();
    if (c.strAnim[0] != 0) {
      // halfway between the two frames
      CAnimObject &ao = Property<CAnimObject>(pen, MH2(20));
      // The light animation is read at the current tick plus the fraction of a tick passed since.
      // Counting back 0.5 s from that very moment lands midway in a frame of 1 s, whatever the
      // fraction is.
      ao.ao_tmStart = _pTimer->CurrentTick() + _pTimer->tm_fLerp * CTimer::TickQuantum - 0.5f;
    }
    FLOAT3D vLight(1, 0, 0);
    COLOR colLight = 0xC0C0C000, colAmbient = 0x80808000;
    EXPECT_EQ(pen->AdjustShadingParameters(vLight, colLight, colAmbient), c.bShadows) << c.iShading << c.strAnim;
    EXPECT_EQ(colLight, c.colLight) << c.iShading << c.strAnim;
    EXPECT_EQ(colAmbient, c.colAmbient) << c.iShading << c.strAnim;
    // Only customized shading turns the light; in the other kinds the vector passed in, along x,
    // keeps its y of 0.
    EXPECT_NEAR(vLight(2), c.iShading == 1 ? 1.0f : 0.0f, 1e-5f);
  }
}

// An animation change plays the three animations on what has animations.
TEST_F(ModelHolder2Test, AnimationChange)
{
  // The animation chosen in the property is played in a loop from the start.
  CEntity *pen = Holder({{9, 1}});
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 1);
  EXPECT_TRUE(pen->en_pmoModelObject->ao_ulPlayFlags & APF_LOOPING);
  Tick();
  EChangeAnim eChange;
  eChange.iModelAnim = 0;
  eChange.bModelLoop = FALSE;
  eChange.iTextureAnim = 0;
  // No light animation file is set, so the number 3 is only stored: the animation object has no
  // data and must not be played.
  eChange.iDiffuseLightAnim = 3;
  // The event is handled by the entity's own state, so the tick before it lets the holder get
  // there, and the tick after lets the change take effect.
  Send(pen, eChange);
  Tick();
  EXPECT_EQ(Property<INDEX>(pen, MH2(9)), 0);
  EXPECT_EQ(Property<INDEX>(pen, MH2(19)), 3);
  EXPECT_EQ(pen->en_pmoModelObject->GetAnim(), 0);
  // The loop flag of the event replaces the looping that the set-up had begun.
  EXPECT_FALSE(pen->en_pmoModelObject->ao_ulPlayFlags & APF_LOOPING);
  EXPECT_EQ(Property<CAnimObject>(pen, MH2(20)).GetData(), nullptr);

  // a random animation from the first random one on
  _pNetwork->nl_psesState->sst_ulRandomSeed = 77;
  // The box model has two animations, 0 and 1, so a random choice starting at 1 leaves just that
  // one, whatever number is drawn.
  CEntity *penRandom = Holder({{93, 1}});
  EXPECT_EQ(penRandom->en_pmoModelObject->GetAnim(), 1);
}

// Takes one holder through inactive, active and inactive again, and at last destroys it by the
// range event.
TEST_F(ModelHolder2Test, ActivationAndRangeDestruction)
{
  CEntity *pen = Holder({{26, 0}, {8, 1}});
  Tick();
  Send(pen, EActivate());
  Tick();
  // Activation turns the editor model into a real one and brings back the collision that Colliding
  // asked for from the beginning.
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_MODEL);
  EXPECT_TRUE(Property<BOOL>(pen, MH2(26)));
  EXPECT_EQ(pen->GetCollisionFlags(), 0x3F840u);
  Send(pen, EDeactivate());
  // This holder has no destruction, so the death event must leave it standing; the deactivation
  // sent before it still takes effect.
  Send(pen, EDeath());
  Tick();
  EXPECT_EQ(pen->GetRenderType(), CEntity::RT_EDITORMODEL);
  EXPECT_EQ(pen->GetCollisionFlags(), 0u);
  EXPECT_FALSE(pen->GetFlags() & ENF_DELETED);

  CProbe *penChild = Probe();
  penChild->SetParent(pen);
  CEntityPointer penHeld = pen;
  // Unlike the death event, this one removes a holder that has no destruction, and the holder
  // hands it on to its children.
  Send(pen, ERangeModelDestruction());
  Ticks(2);
  EXPECT_TRUE(penHeld->GetFlags() & ENF_DELETED);
  EXPECT_EQ(penChild->Count(EVENTCODE_ERangeModelDestruction), 1);
}

// The three classes' own property tables, in order, and the colours the editor draws them in.
TEST_F(ModelHolder2Test, PropertyTables)
{
  typedef CEntityProperty P;
  CEntity *pen = Create("ModelHolder2");
  // The rows stand in the order of the class's table, which is not that of the ids: 22 to 24 come
  // before 3, and 52 before 51. An empty name marks a property without a label for the editor.
  ExpectPropertyTable(pen, {
    {1, P::EPT_FILENAME, "Model", 'M'}, {2, P::EPT_FILENAME, "Texture", 'T'}, {22, P::EPT_FILENAME, "Reflection", 0},
    {23, P::EPT_FILENAME, "Specular", 0}, {24, P::EPT_FILENAME, "Bump", 0}, {3, P::EPT_FLOAT, "StretchAll", 'S'},
    {4, P::EPT_FLOAT, "StretchX", 'X'}, {5, P::EPT_FLOAT, "StretchY", 'Y'}, {6, P::EPT_FLOAT, "StretchZ", 'Z'},
    {7, P::EPT_STRING, "Name", 'N'}, {12, P::EPT_STRING, "", 0}, {8, P::EPT_BOOL, "Colliding", 'L'},
    {9, P::EPT_ANIMATION, "Model animation", 0}, {10, P::EPT_ANIMATION, "Texture animation", 0},
    {11, P::EPT_ENUM, "Shadows", 'W'}, {13, P::EPT_BOOL, "Background", 'B'}, {21, P::EPT_BOOL, "Targetable", 0},
    {14, P::EPT_ENUM, "Custom shading", 'H'}, {15, P::EPT_ANGLE3D, "Light direction", 'D'},
    {16, P::EPT_COLOR, "Light color", 'O'}, {17, P::EPT_COLOR, "Ambient color", 'A'},
    {18, P::EPT_FILENAME, "Light animation file", 0}, {19, P::EPT_ANIMATION, "Light animation", 0},
    {20, P::EPT_ANIMOBJECT, "", 0}, {25, P::EPT_BOOL, "Attachments", 0}, {26, P::EPT_BOOL, "Active", 0},
    {31, P::EPT_FLOAT, "Mip Add", 0}, {32, P::EPT_FLOAT, "Mip Mul", 0}, {33, P::EPT_FLOAT, "", 0}, {34, P::EPT_FLOAT, "", 0},
    {35, P::EPT_RANGE, "Mip Fade Dist (Metric)", 0}, {36, P::EPT_FLOAT, "Mip Fade Len (Metric)", 0},
    {50, P::EPT_BOOL, "Apply RND stretch", 0}, {52, P::EPT_FLOAT, "Stretch RND X (%)", 0},
    {51, P::EPT_FLOAT, "Stretch RND Y (%)", 0}, {53, P::EPT_FLOAT, "Stretch RND Z (%)", 0},
    {54, P::EPT_FLOAT, "Stretch RND All (%)", 0}, {55, P::EPT_FLOAT3D, "", 0}, {60, P::EPT_ENTITYPTR, "Destruction", 'Q'},
    {61, P::EPT_FLOAT3D, "", 0}, {62, P::EPT_FLOAT, "", 0}, {63, P::EPT_ENTITYPTR, "Destruction Target", 0},
    {64, P::EPT_ENTITYPTR, "", 0}, {65, P::EPT_FLOAT, "", 0}, {66, P::EPT_FLOAT, "", 0}, {67, P::EPT_ENTITYPTR, "", 0},
    {68, P::EPT_FLOAT, "", 0}, {70, P::EPT_FLOAT, "Classification stretch", 0}, {80, P::EPT_COLOR, "", 0},
    {90, P::EPT_ENUM, "", 0}, {91, P::EPT_FLOAT, "Chain saw cut dammage", 'C'},
    {93, P::EPT_INDEX, "First random animation", 'R'}, {100, P::EPT_FLOAT, "Max tessellation level", 0},
  });
  // Colours are checked on a few rows only, as the rows above hold id, type, name and shortcut but
  // no colour.
  EXPECT_EQ(PropertyForID(pen, MH2(60))->ep_colColor, 0x00000020u);
  EXPECT_EQ(PropertyForID(pen, MH2(63))->ep_colColor, 0xFFFFFFFFu);
  EXPECT_EQ(PropertyForID(pen, MH2(1))->ep_colColor, 0x7F0000FFu);

  CEntity *penDest = Create("ModelDestruction");
  std::vector<PropertyRow> aRows = {{1, P::EPT_STRING, "Name", 'N'}, {2, P::EPT_STRING, "", 0}};
  // The five model slots differ in number only, and just the first has a shortcut. The
  // destruction's tests fill them as ids 10 and up.
  for (INDEX i = 0; i < 5; i++) {
    aRows.push_back({10 + i, P::EPT_ENTITYPTR, "Model " + std::to_string(i), i == 0 ? 'M' : (char)0});
  }
  const std::vector<PropertyRow> aRest = {
    {20, P::EPT_FLOAT, "Health", 'H'}, {22, P::EPT_ENUM, "Debris", 'D'}, {23, P::EPT_INDEX, "Debris Count", 0},
    {24, P::EPT_FLOAT, "Debris Size", 0}, {25, P::EPT_ENUM, "Body Type", 0}, {26, P::EPT_ENUM, "Particle Type", 0},
    {27, P::EPT_FLOAT, "Particle Size", 'Z'}, {28, P::EPT_BOOL, "Requires Explosion", 0},
    {29, P::EPT_FLOAT, "CC: Debris Launch Power", 'L'}, {30, P::EPT_INDEX, "CC: Trail particles", 0},
    {31, P::EPT_INDEX, "CC: Leave stain", 0}, {32, P::EPT_FLOAT, "CC: Launch cone", 0},
    {33, P::EPT_FLOAT, "CC: Rotation heading", 0}, {34, P::EPT_FLOAT, "CC: Rotation pitch", 0},
    {35, P::EPT_FLOAT, "CC: Rotation banking", 0}, {36, P::EPT_FLOAT, "Particle Launch Power", 'P'},
    {37, P::EPT_COLOR, "Central Particle Color", 'C'}, {40, P::EPT_ANIMATION, "Start anim", 0},
    {41, P::EPT_BOOL, "Immaterial ASAP", 0}, {50, P::EPT_INDEX, "Dusts Count", 0},
    {51, P::EPT_FLOAT, "Dust Min Height Ratio", 0}, {52, P::EPT_FLOAT, "Dust Max Height Ratio", 0},
    {53, P::EPT_FLOAT, "Dust Stretch", 0}, {54, P::EPT_FLOAT, "Dust Debris Random", 0},
    {55, P::EPT_FLOAT, "Dust Debris Stretch", 0}, {56, P::EPT_ENTITYPTR, "Shake marker", 'A'},
  };
  // Joined in this order because the table is compared as a sequence: the model slots come after
  // the two strings and before the health.
  aRows.insert(aRows.end(), aRest.begin(), aRest.end());
  ExpectPropertyTable(penDest, aRows);
  EXPECT_EQ(PropertyForID(penDest, MD(12))->ep_colColor, 0xFF000080u);

  CEntity *penSwitch = Create("Switch");
  // Lists what the switch adds itself; the holder's properties belong to its base class and do not
  // appear again.
  ExpectPropertyTable(penSwitch, {
    {4, P::EPT_ANIMATION, "Model ON animation", 'D'}, {5, P::EPT_ANIMATION, "Texture ON animation", 0},
    {6, P::EPT_ANIMATION, "Model OFF animation", 'G'}, {7, P::EPT_ANIMATION, "Texture OFF animation", 0},
    {10, P::EPT_ENTITYPTR, "ON-OFF Target", 'T'}, {11, P::EPT_ENUM, "ON  Event type", 'U'},
    {12, P::EPT_ENUM, "OFF Event type", 'I'}, {13, P::EPT_ENTITYPTR, "OFF Target", 0}, {18, P::EPT_ENUM, "Type", 'Y'},
    {19, P::EPT_STRING, "Message", 'M'}, {20, P::EPT_BOOL, "", 0}, {21, P::EPT_ENTITYPTR, "", 0}, {22, P::EPT_BOOL, "", 0},
    {23, P::EPT_BOOL, "Invisible", 0},
  });
  EXPECT_EQ(PropertyForID(penSwitch, SW(13))->ep_colColor, 0x00007FFFu);
  // Compares the class records by address, which proves that the switch derives from the very
  // class the holder uses. The extra holder is created just to get at its record.
  EXPECT_EQ(penSwitch->en_pecClass->ecl_pdecDLLClass->dec_pdecBase, Create("ModelHolder2")->en_pecClass->ecl_pdecDLLClass);
}

// Whatever "First random animation" a level text gives, the level builds and saves the same
// twice: one past the model's animations plays the first (R1, --mkworld of the game's data, whose
// models have 48 animations).
TEST(ModelHolder2Level, AnyFirstRandomAnimationSavesTheSameTwice)
{
  // Uses the scripted host instead of the game fixture, since the level is built and saved by a
  // run of its own with its own command line.
  ScriptedHost host;
  // The values lie around the limits: below zero, the first and last valid ones of 48 animations,
  // the first one past them, one far beyond, and the largest INDEX, where adding even 1 would
  // overflow.
  for (INDEX iFirst : {-5, 0, 47, 48, 1000, 0x7FFFFFFF}) {
    SCOPED_TRACE(iFirst);
    // Each round overwrites the same level text: one room with one holder, whose only property set
    // is the number under test.
    host.WriteFile("Levels/Holder.zlv", "world \"Rig\" WorldBase\nroom hall -16 -4 -16 16 12 16\n"
                                        "entity ModelHolder2 at 0 0 0 0 0 0 \"First random animation\"=" +
                                            std::to_string(iFirst) + "\n");
    const ScriptRun run = host.Host("--mkworld Levels/Holder.zlv Levels/Holder.wld");
    EXPECT_EQ(run.iExit, 0) << run.strOut;
    // The exit code alone is not enough: the second save must also match the first, which fails if
    // the set-up leaves a value that differs from one build to the next.
    EXPECT_NE(run.strOut.find("resave identical"), std::string::npos) << run.strOut;
  }
}

}  // namespace
