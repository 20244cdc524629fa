// Skeletal model instances: defaults, the tree, offsets, stretch and colour, collision boxes,
// and copying with the stocks' use counts. Assets are files written by the engine's own
// writers into the installation directory and obtained through the stocks.

#include "InstanceTreeSupport.h"
#include "../Base/ResourceTestSupport.h"
#include "../Graphics/TestFont.h"

#include <Engine/Ska/AnimSet.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using skatest::ID;
using streamtest::Thrown;

namespace {

// Exercises skeletal model instances by calling them and reading their fields back. The fixture
// writes one mesh, skeleton, animation set and texture to disk for the whole suite, and the tests
// obtain them by path through four global stocks. Those stocks outlive a single test, so a test
// that adds assets has to give them back with Clear or DeleteModelInstance before it ends. Leaks
// show up in UseCounts, whose result is compared with zero, a fixed number or a snapshot taken
// earlier. BuildTree provides the populated tree that the copying tests start from.
const char *const MESH_FILE = "Models/Instance/Box.bm";
const char *const SKELETON_FILE = "Models/Instance/Box.bs";
const char *const ANIMSET_FILE = "Models/Instance/Box.ba";
const char *const TEXTURE_FILE = "Models/Instance/Red.tex";

class ModelInstance : public ::testing::Test {
protected:
  // Runs once, before the first test, so the four files are common to the suite; a test that
  // rewrote one would change what later tests load.
  static void SetUpTestSuite()
  {
    restest::StartEngineParts();
    _ulMaxLenghtOfSavingFile = 1 << 20;
    CMesh msh;
    skatest::BuildBoxMesh(msh);
    restest::WriteInstallFile(MESH_FILE, skatest::MeshBytes(msh));
    CSkeleton skl;
    skl.Save_t(CTString(SKELETON_FILE));
    CAnimSet as;
    as.Save_t(CTString(ANIMSET_FILE));
    // The lambda ignores its two arguments and returns one constant, so the texture has a single
    // colour throughout.
    fonttest::WriteTexture(CTString(TEXTURE_FILE), 4, 4, [](INDEX, INDEX) { return 0xFF0000FFUL; });
  }
  // The re-parenting test compares con_strCapture with the complete expected text, so messages
  // from an earlier test must not remain in it.
  void SetUp() override { streamtest::CaptureConsole(); }
  // Runs even when a fatal ASSERT has left the test early. Such an exit skips the
  // DeleteModelInstance calls, so assets held by those instances still count as used here.
  void TearDown() override { skatest::FreeUnusedSkaAssets(); }
};

// The use counts of the test's four assets (0 when not stocked).
std::vector<INDEX> UseCounts(void)
{
  // A generic lambda, because each stock has its own type. It only looks the file up and does not
  // obtain it, so taking a measurement leaves the counts unchanged.
  auto count = [](auto *pStock, const char *strFile) -> INDEX {
    auto *p = pStock->st_ntObjects.Find(CTFileName(CTString(strFile)));
    return p == NULL ? 0 : p->GetUsedCount();
  };
  // The order is fixed: 0 mesh, 1 skeleton, 2 animation set, 3 texture. Tests index the result
  // with these numbers.
  return {count(_pMeshStock, MESH_FILE), count(_pSkeletonStock, SKELETON_FILE),
          count(_pAnimSetStock, ANIMSET_FILE), count(_pTextureStock, TEXTURE_FILE)};
}

// A root with every kind of asset and two children, the second with a child of its own.
CModelInstance *BuildTree(void)
{
  CModelInstance *pmi = CreateModelInstance("Root");
  pmi->AddMesh_t(CTString(MESH_FILE));
  // Has to follow AddMesh_t: a NULL mesh argument means the mesh added last, and without any mesh
  // the call throws.
  pmi->AddTexture_t(CTString(TEXTURE_FILE), "Skin", NULL);
  pmi->AddSkeleton_t(CTString(SKELETON_FILE));
  pmi->AddAnimSet_t(CTString(ANIMSET_FILE));
  pmi->AddColisionBox("Stand", FLOAT3D(-1, 0, -1), FLOAT3D(1, 2, 1));
  CModelInstance *pmiHead = CreateModelInstance("Head");
  // The same file as the root's mesh, so one tree uses the mesh twice and the other three assets
  // once.
  pmiHead->AddMesh_t(CTString(MESH_FILE));
  pmi->AddChild(pmiHead, ID("Neck"));
  CModelInstance *pmiArm = CreateModelInstance("Arm");
  pmiArm->AddChild(CreateModelInstance("Hand"), ID("Wrist"));
  pmi->AddChild(pmiArm, ID("Shoulder"));
  // The caller owns the root and frees the whole tree with one DeleteModelInstance, since the
  // children go with their parent.
  return pmi;
}

void ExpectVector(const FLOAT3D &v, FLOAT x, FLOAT y, FLOAT z)
{
  // FLOAT3D components are numbered from 1, not 0.
  EXPECT_FLOAT_EQ(v(1), x);
  EXPECT_FLOAT_EQ(v(2), y);
  EXPECT_FLOAT_EQ(v(3), z);
}

TEST_F(ModelInstance, NewInstanceHasTheDefaults)
{
  CModelInstance *pmi = CreateModelInstance("Soldier");
  EXPECT_EQ(pmi->mi_iParentBoneID, -1);
  EXPECT_EQ(pmi->mi_iCurrentBox, -1);
  EXPECT_EQ(pmi->mi_colModelColor, 0xFFFFFFFFUL);
  EXPECT_FALSE(pmi->HasAlpha());
  ExpectVector(pmi->mi_vStretch, 1, 1, 1);
  ExpectVector(pmi->mi_vOffsetPos, 0, 0, 0);
  EXPECT_EQ(pmi->mi_qOffsetRot.q_w, 1.0f);
  EXPECT_EQ(pmi->mi_qOffsetRot.q_x + pmi->mi_qOffsetRot.q_y + pmi->mi_qOffsetRot.q_z, 0.0f);
  ExpectVector(pmi->mi_boxAllFrames.Min(), -0.5f, 0, -0.5f);
  ExpectVector(pmi->mi_boxAllFrames.Max(), 0.5f, 2, 0.5f);
  EXPECT_EQ(pmi->mi_pSkeleton, nullptr);
  EXPECT_EQ(pmi->mi_aAnimQueue.Count(), 0);
  EXPECT_EQ(pmi->GetID(), ID("Soldier"));
  EXPECT_STREQ(pmi->GetName().str_String, "Soldier");
  // a copy made by the language copies nothing
  pmi->SetModelColor(0x80808080UL);
  // The source colour was changed first, so finding the default in the new object proves that
  // nothing was taken over. Duplicating an instance needs Copy.
  CModelInstance miCopy(*pmi);
  EXPECT_EQ(miCopy.mi_colModelColor, 0xFFFFFFFFUL);
  EXPECT_EQ(miCopy.mi_iModelID, -1);
  DeleteModelInstance(pmi);
  // Null is accepted and does nothing.
  DeleteModelInstance(NULL);
}

TEST_F(ModelInstance, ChildrenAreAddedRemovedFoundAndMoved)
{
  CModelInstance *pmiRoot = CreateModelInstance("Root");
  CModelInstance *apmi[3];
  const char *astrNames[3] = {"First", "Second", "Third"};
  for (INDEX i = 0; i < 3; i++) {
    apmi[i] = CreateModelInstance(astrNames[i]);
    // Bone 7 is preset so that the checks below can tell whether AddChild replaced it. Only the
    // positive ID 5 does; 0 and -1 keep the 7.
    apmi[i]->SetParentBone(7);
  }
  pmiRoot->AddChild(apmi[0], 0);
  pmiRoot->AddChild(apmi[1], 5);
  pmiRoot->AddChild(apmi[2], -1);
  pmiRoot->AddChild(NULL, 5);
  EXPECT_EQ(apmi[0]->mi_iParentBoneID, 7);
  EXPECT_EQ(apmi[1]->mi_iParentBoneID, 5);
  EXPECT_EQ(apmi[2]->mi_iParentBoneID, 7);
  ASSERT_EQ(pmiRoot->mi_aChildren.Count(), 3);

  CModelInstance *pmiGrandchild = CreateModelInstance("Grandchild");
  apmi[1]->AddChild(pmiGrandchild, -1);
  // FALSE looks at direct children only, TRUE searches the whole subtree.
  EXPECT_EQ(pmiRoot->GetChild(ID("Grandchild"), FALSE), nullptr);
  EXPECT_EQ(pmiRoot->GetChild(ID("Grandchild"), TRUE), pmiGrandchild);
  // An instance is not asked for its parent directly: GetParent searches downwards from the given
  // root. The root itself therefore has no parent, and a null root finds nothing.
  EXPECT_EQ(pmiGrandchild->GetParent(pmiRoot), apmi[1]);
  EXPECT_EQ(apmi[1]->GetParent(pmiRoot), pmiRoot);
  EXPECT_EQ(pmiRoot->GetParent(pmiRoot), nullptr);
  EXPECT_EQ(apmi[0]->GetParent(NULL), nullptr);

  // a stranger, the instance itself and null change nothing
  CModelInstance *pmiStranger = CreateModelInstance("Stranger");
  pmiRoot->RemoveChild(pmiStranger);
  pmiRoot->RemoveChild(pmiRoot);
  pmiRoot->RemoveChild(NULL);
  ASSERT_EQ(pmiRoot->mi_aChildren.Count(), 3);
  // The last child fills the gap, so First, Second, Third becomes Third, Second. Indices and order
  // do not survive a removal. The removed child is detached, not destroyed, which is why it is
  // deleted separately at the end.
  pmiRoot->RemoveChild(apmi[0]);
  ASSERT_EQ(pmiRoot->mi_aChildren.Count(), 2);
  EXPECT_EQ(pmiRoot->mi_aChildren.Pointer(0), apmi[2]);
  EXPECT_EQ(pmiRoot->mi_aChildren.Pointer(1), apmi[1]);

  // A null old or new parent is reported on the console and leaves the tree as it was. The capture
  // accumulates, so the second check expects both messages.
  pmiGrandchild->ChangeParent(NULL, pmiRoot);
  EXPECT_EQ(con_strCapture, "Model Instance doesn't have a parent\n");
  pmiGrandchild->ChangeParent(apmi[1], NULL);
  EXPECT_EQ(con_strCapture, "Model Instance doesn't have a parent\nNew parent of model instance is NULL\n");
  EXPECT_EQ(pmiGrandchild->GetParent(pmiRoot), apmi[1]);
  pmiGrandchild->ChangeParent(apmi[1], pmiRoot);
  EXPECT_EQ(pmiGrandchild->GetParent(pmiRoot), pmiRoot);
  EXPECT_EQ(apmi[1]->mi_aChildren.Count(), 0);
  EXPECT_EQ(pmiRoot->mi_aChildren.Count(), 3);

  // Neither the removed child nor the stranger belongs to the root's tree, so each needs its own
  // delete. The grandchild now goes with the root.
  DeleteModelInstance(apmi[0]);
  DeleteModelInstance(pmiStranger);
  DeleteModelInstance(pmiRoot);
}

TEST_F(ModelInstance, FirstNonReferencedParentStopsAtAnotherSourceFile)
{
  CModelInstance *pmiRoot = CreateModelInstance("Root");
  CModelInstance *pmiWeapon = CreateModelInstance("Weapon");
  CModelInstance *pmiBarrel = CreateModelInstance("Barrel");
  pmiRoot->mi_fnmSourceFile = CTString("Models/Player.smc");
  pmiWeapon->mi_fnmSourceFile = CTString("Models/Gun.smc");
  // Differs from the weapon's file only in letter case, and the two must count as the same source.
  pmiBarrel->mi_fnmSourceFile = CTString("MODELS/GUN.SMC");
  pmiRoot->AddChild(pmiWeapon, -1);
  pmiWeapon->AddChild(pmiBarrel, -1);
  // The search climbs while the source file stays the same. Barrel and Weapon share one and Root
  // has another, so it stops at Weapon.
  EXPECT_EQ(pmiBarrel->GetFirstNonReferencedParent(pmiRoot), pmiWeapon);
  EXPECT_EQ(pmiWeapon->GetFirstNonReferencedParent(pmiRoot), pmiWeapon);
  // Now all three share one source, so the climb passes the root without meeting a change and
  // yields null.
  pmiRoot->mi_fnmSourceFile = CTString("Models/Gun.smc");
  EXPECT_EQ(pmiBarrel->GetFirstNonReferencedParent(pmiRoot), nullptr);
  EnableSrcRememberFN(TRUE);
  EXPECT_TRUE(bRememberSourceFN);
  // The flag is global, so it is switched off again for the tests that follow.
  EnableSrcRememberFN(FALSE);
  DeleteModelInstance(pmiRoot);
}

TEST_F(ModelInstance, OffsetsStretchAndColourReachTheTree)
{
  CModelInstance *pmi = CreateModelInstance("Root");
  pmi->SetOffsetRot(ANGLE3D(0, 0, 0));
  EXPECT_EQ(pmi->mi_qOffsetRot.q_w, 1.0f);
  // A quaternion holds the half angle: 90 degrees of heading gives cos 45 = 0.7071 in w and sin 45
  // = 0.7071 in y.
  pmi->SetOffsetRot(ANGLE3D(90, 0, 0));
  EXPECT_NEAR(pmi->mi_qOffsetRot.q_w, 0.7071f, 1e-4f);
  EXPECT_NEAR(pmi->mi_qOffsetRot.q_x, 0.0f, 1e-6f);
  EXPECT_NEAR(pmi->mi_qOffsetRot.q_y, 0.7071f, 1e-4f);
  EXPECT_NEAR(pmi->mi_qOffsetRot.q_z, 0.0f, 1e-6f);
  // The first three numbers are the position, the last three the angles in degrees.
  FLOAT afOffset[6] = {1, 2, 3, 30, 45, 60};
  pmi->SetOffset(afOffset);
  ExpectVector(pmi->GetOffsetPos(), 1, 2, 3);
  const ANGLE3D a = pmi->GetOffsetRot();
  // The rotation is stored as a quaternion, so the angles come back through a conversion and are
  // compared with a tolerance.
  EXPECT_NEAR(a(1), 30, 0.25f);
  EXPECT_NEAR(a(2), 45, 0.25f);
  EXPECT_NEAR(a(3), 60, 0.25f);

  CModelInstance *pmiChild = CreateModelInstance("Child");
  CModelInstance *pmiGrandchild = CreateModelInstance("Grandchild");
  pmi->AddChild(pmiChild, -1);
  pmiChild->AddChild(pmiGrandchild, -1);
  // Each level below receives the inverse of its parent's stretch: 2 for the root, 1/2 = 0.5 for
  // the child, 1/0.5 = 2 for the grandchild.
  pmi->StretchSingleModel(FLOAT3D(2, 2, 2));
  ExpectVector(pmi->mi_vStretch, 2, 2, 2);
  ExpectVector(pmiChild->mi_vStretch, 0.5f, 0.5f, 0.5f);
  ExpectVector(pmiGrandchild->mi_vStretch, 2, 2, 2);
  // Unlike StretchSingleModel, this leaves the children's stretch untouched.
  pmi->StretchModel(FLOAT3D(3, 3, 3));
  ExpectVector(pmiChild->mi_vStretch, 0.5f, 0.5f, 0.5f);

  // The colour is passed down the whole tree. Its last byte, 0x80, is the alpha, so the grandchild
  // reports being translucent.
  pmi->SetModelColor(0x11223380UL);
  EXPECT_EQ(pmiGrandchild->GetModelColor(), 0x11223380UL);
  EXPECT_TRUE(pmiGrandchild->HasAlpha());
  EXPECT_TRUE(pmi->IsModelVisible(1.0f) && pmi->HasShadow(1.0f));
  DeleteModelInstance(pmi);
}

TEST_F(ModelInstance, CollisionBoxes)
{
  CModelInstance mi;
  // without boxes every getter answers the all-frames box
  FLOATaabbox3D box;
  mi.GetCurrentColisionBox(box);
  ExpectVector(box.Min(), -0.5f, 0, -0.5f);
  ExpectVector(box.Max(), 0.5f, 2, 0.5f);
  ExpectVector(mi.GetCollisionBoxMax(3), 0.5f, 2, 0.5f);
  EXPECT_EQ(mi.GetCollisionBoxDimensionEquality(0), 1);   // 1 x 2 x 1

  mi.AddColisionBox("Swapped", FLOAT3D(1, 0, 3), FLOAT3D(-1, 2, 1));
  // Adding the first box moves the current index from -1 to 0. Below, a current index of 4,
  // outside the array, is likewise 0 after the next addition.
  EXPECT_EQ(mi.mi_iCurrentBox, 0);
  mi.mi_iCurrentBox = 4;
  mi.AddColisionBox("YZ", FLOAT3D(0, 0, 0), FLOAT3D(1, 2, 2));
  EXPECT_EQ(mi.mi_iCurrentBox, 0);
  mi.AddColisionBox("XY", FLOAT3D(0, 0, 0), FLOAT3D(2, 2, 3));
  mi.AddColisionBox("None", FLOAT3D(0, 0, 0), FLOAT3D(1, 2, 3));

  // This getter puts the corners in order, so (1, 0, 3) and (-1, 2, 1) give minimum (-1, 0, 1) and
  // maximum (1, 2, 3).
  mi.GetCurrentColisionBox(box);
  ExpectVector(box.Min(), -1, 0, 1);
  ExpectVector(box.Max(), 1, 2, 3);
  ExpectVector(mi.GetCollisionBoxMin(0), 1, 0, 3);   // stored as given
  ExpectVector(mi.GetCollisionBoxMin(-5), 1, 0, 3);
  // Indices are clamped to the ends of the array: -5 reads box 0 and 9 reads the last box, "None",
  // whose maximum is (1, 2, 3). Box 0 would have answered (-1, 2, 1).
  ExpectVector(mi.GetCollisionBoxMax(9), 1, 2, 3);

  // The result is 0 when x equals y, 2 when y equals z, and 1 when x equals z or no sides match.
  // Box 1 measures 1 x 2 x 2 and gives 2; box 2 measures 2 x 2 x 3 and gives 0; box 3 has three
  // different sides and gives 1.
  const struct {
    INDEX iBox;
    INDEX iEquality;
  } acase[] = {{1, 2}, {2, 0}, {3, 1}, {9, 1}};
  for (const auto &c : acase) {
    EXPECT_EQ(mi.GetCollisionBoxDimensionEquality(c.iBox), c.iEquality) << c.iBox;
  }

  EXPECT_EQ(mi.GetColisionBoxIndex(ID("XY")), 2);
  // An unknown ID also answers 0, so the result alone does not tell a miss from the first box.
  EXPECT_EQ(mi.GetColisionBoxIndex(ID("NoSuchBox")), 0);
  EXPECT_EQ(mi.mi_aColisionBoxes[2].cb_iBoxID, ID("XY"));

  // a stale current box reads box 0, never outside the array
  for (INDEX iCurrent : {-1, 4, 100}) {
    mi.mi_iCurrentBox = iCurrent;
    EXPECT_STREQ(mi.GetCurrentColisionBox().cb_strName.str_String, "Swapped") << iCurrent;
  }

  mi.mi_iCurrentBox = 3;
  // Removes "YZ" and closes the gap in order. Three boxes remain, so -1 and 3 are both out of
  // range and ignored.
  mi.RemoveColisionBox(1);
  mi.RemoveColisionBox(-1);
  mi.RemoveColisionBox(3);
  ASSERT_EQ(mi.mi_aColisionBoxes.Count(), 3);
  EXPECT_STREQ(mi.GetColisionBox(1).cb_strName.str_String, "XY");
  EXPECT_STREQ(mi.GetColisionBox(2).cb_strName.str_String, "None");
  // Removal does not adjust the current index, which now lies past the end.
  EXPECT_EQ(mi.mi_iCurrentBox, 3);
  mi.Clear();
}

TEST_F(ModelInstance, TexturesMoveTheirBindingAndAreFoundById)
{
  TextureInstance ti1, ti2;
  ti1.SetData_t(CTString(TEXTURE_FILE));
  ti1.SetName("Skin");
  // Assignment transfers the texture: ti1 is left empty and the use count stays at 1.
  ti2 = ti1;
  EXPECT_EQ(ti1.GetData(), nullptr);
  ASSERT_NE(ti2.GetData(), nullptr);
  EXPECT_EQ(ti2.ti_iTextureID, ID("Skin"));
  EXPECT_EQ(UseCounts()[3], 1);

  CModelInstance mi;
  EXPECT_EQ(Thrown([&] { mi.AddTexture_t(CTString(TEXTURE_FILE), "Skin", NULL); }),
            "Error adding texture\nMesh instance does not exists");
  mi.AddMesh_t(CTString(MESH_FILE));
  // A second instance of the same mesh. The three textures added with NULL go to this one, the
  // last.
  mi.AddMesh_t(CTString(MESH_FILE));
  // growing the array keeps every texture bound exactly once
  for (const char *strName : {"A", "B", "C"}) {
    mi.AddTexture_t(CTString(TEXTURE_FILE), strName, NULL);
  }
  mi.AddTexture_t(CTString(TEXTURE_FILE), "B", &mi.mi_aMeshInstances[0]);
  // One use by ti2, three by A, B and C on the second mesh, and one by the extra B on the first.
  EXPECT_EQ(UseCounts()[3], 5);
  // Points into the mesh array, so it must not be used once another mesh has been added.
  MeshInstance &mshi = mi.mi_aMeshInstances[1];
  // Without a mesh argument the meshes are searched from the first on, so the B of mesh 0 wins
  // over the B of mesh 1.
  EXPECT_EQ(mi.FindTexureInstance(ID("B")), &mi.mi_aMeshInstances[0].mshi_aTextures[0]);
  EXPECT_EQ(mi.FindTexureInstance(ID("B"), mshi), &mshi.mshi_aTextures[1]);
  EXPECT_EQ(mi.FindTexureInstance(ID("NoSuchTexture")), nullptr);

  mi.RemoveTexture(&ti2, &mshi);   // not a member
  EXPECT_EQ(mshi.mshi_aTextures.Count(), 3);
  // Later textures move down in order and keep their binding: A, B, C becomes A, C, and one use is
  // given back.
  mi.RemoveTexture(&mshi.mshi_aTextures[1], &mshi);
  ASSERT_EQ(mshi.mshi_aTextures.Count(), 2);
  EXPECT_EQ(mshi.mshi_aTextures[0].ti_iTextureID, ID("A"));
  EXPECT_EQ(mshi.mshi_aTextures[1].ti_iTextureID, ID("C"));
  EXPECT_NE(mshi.mshi_aTextures[1].GetData(), nullptr);
  EXPECT_EQ(UseCounts()[3], 4);

  // a failed load leaves the new elements behind, empty
  EXPECT_NE(Thrown([&] { mi.AddTexture_t(CTString("Models/Instance/Missing.tex"), "D", NULL); }), "");
  EXPECT_EQ(mshi.mshi_aTextures.Count(), 3);
  EXPECT_EQ(mshi.mshi_aTextures[2].GetData(), nullptr);
  EXPECT_NE(Thrown([&] { mi.AddMesh_t(CTString("Models/Instance/Missing.bm")); }), "");
  ASSERT_EQ(mi.mi_aMeshInstances.Count(), 3);
  EXPECT_EQ(mi.mi_aMeshInstances[2].mshi_pMesh, nullptr);
  mi.Clear();
  // ti2 is not part of the instance, so Clear does not reach it and it has to let go of its
  // texture itself.
  ti2.SetData(NULL);
  EXPECT_EQ(UseCounts(), std::vector<INDEX>({0, 0, 0, 0}));
}

TEST_F(ModelInstance, CopyObtainsEveryAssetAgainAndClearGivesThemBack)
{
  const std::vector<INDEX> actBefore = UseCounts();
  CModelInstance *pmiSource = BuildTree();
  pmiSource->mi_colModelColor = 0x12345678UL;
  pmiSource->mi_boxAllFrames = FLOATaabbox3D(FLOAT3D(-3, 0, -3), FLOAT3D(3, 6, 3));
  pmiSource->mi_aAnimQueue.Push().al_fFadeTime = 0.2f;
  pmiSource->mi_aAnimQueue[0].al_aAnims.Push().ae_iAnimID = ID("Walk");
  const std::vector<INDEX> actSource = UseCounts();
  EXPECT_EQ(actSource, std::vector<INDEX>({actBefore[0] + 2, actBefore[1] + 1, actBefore[2] + 1, actBefore[3] + 1}));

  CModelInstance *pmiCopy = CreateModelInstance("Target");
  pmiCopy->Copy(*pmiSource);
  const std::vector<INDEX> actCopy = UseCounts();
  for (INDEX i = 0; i < 4; i++) {
    // The copy must add exactly as many uses as the source did. Starting from zero, the mesh goes
    // from 2 to 4 and the others from 1 to 2.
    EXPECT_EQ(actCopy[i], actBefore[i] + 2 * (actSource[i] - actBefore[i])) << i;
  }
  EXPECT_STREQ(pmiCopy->GetName().str_String, "Root");
  EXPECT_EQ(pmiCopy->mi_colModelColor, 0x12345678UL);
  // The all-frames box is not copied: the target keeps its default although the source was set to
  // (3, 6, 3).
  ExpectVector(pmiCopy->mi_boxAllFrames.Max(), 0.5f, 2, 0.5f);
  ASSERT_EQ(pmiCopy->mi_aChildren.Count(), 2);
  EXPECT_STREQ(pmiCopy->mi_aChildren[0].GetName().str_String, "Head");
  EXPECT_STREQ(pmiCopy->mi_aChildren[1].GetName().str_String, "Arm");
  EXPECT_EQ(pmiCopy->mi_aChildren[1].mi_iParentBoneID, ID("Shoulder"));
  ASSERT_NE(pmiCopy->GetChild(ID("Hand"), TRUE), nullptr);
  // Children are new objects, whereas the skeleton below is the same stocked object, used once
  // more.
  EXPECT_NE(pmiCopy->mi_aChildren.Pointer(0), pmiSource->mi_aChildren.Pointer(0));
  ASSERT_EQ(pmiCopy->mi_aAnimQueue.Count(), 1);
  EXPECT_EQ(pmiCopy->mi_aAnimQueue[0].al_aAnims[0].ae_iAnimID, ID("Walk"));
  EXPECT_EQ(pmiCopy->mi_aMeshInstances[0].mshi_aTextures[0].ti_iTextureID, ID("Skin"));
  EXPECT_EQ(pmiCopy->mi_aColisionBoxes.Count(), 1);
  EXPECT_EQ(pmiCopy->mi_pSkeleton, pmiSource->mi_pSkeleton);
  EXPECT_GT(pmiCopy->GetUsedMemory(), pmiCopy->mi_aChildren[0].GetUsedMemory());

  // synchronising pairs children by ID and leaves assets and names alone
  pmiSource->mi_aChildren[1].mi_vOffsetPos = FLOAT3D(4, 5, 6);
  pmiSource->mi_aChildren[1].mi_aChildren[0].mi_colModelColor = 0xABCDEF01UL;
  // SetName changes the ID as well, so the copy's "Head" no longer finds a partner.
  pmiSource->mi_aChildren[0].SetName("Renamed");
  pmiSource->mi_aChildren[0].mi_colModelColor = 0x01010101UL;
  pmiSource->SetName("Source");
  // The animation queue is synchronised too, so emptying it here must empty the copy's queue.
  pmiSource->mi_aAnimQueue.PopAll();
  pmiCopy->Synchronize(*pmiSource);
  ExpectVector(pmiCopy->mi_aChildren[1].mi_vOffsetPos, 4, 5, 6);
  EXPECT_EQ(pmiCopy->mi_aChildren[1].mi_aChildren[0].mi_colModelColor, 0xABCDEF01UL);
  EXPECT_EQ(pmiCopy->mi_aChildren[0].mi_colModelColor, 0xFFFFFFFFUL);   // renamed: no partner
  EXPECT_STREQ(pmiCopy->GetName().str_String, "Root");
  EXPECT_EQ(pmiCopy->mi_aAnimQueue.Count(), 0);
  EXPECT_EQ(UseCounts(), actCopy);

  DeleteModelInstance(pmiCopy);
  EXPECT_EQ(UseCounts(), actSource);
  // Clear keeps the scalar settings
  pmiSource->Clear();
  EXPECT_EQ(UseCounts(), actBefore);
  EXPECT_EQ(pmiSource->mi_aChildren.Count(), 0);
  EXPECT_EQ(pmiSource->mi_colModelColor, 0x12345678UL);
  EXPECT_EQ(pmiSource->mi_iCurrentBox, 0);
  DeleteModelInstance(pmiSource);
}

// A mesh instance left without its mesh by a failed load is copied as it is and makes a round
// trip through a stream; a mesh that cannot be obtained again leaves out that mesh alone, not
// the textures, the skeleton or the sets after it.
TEST_F(ModelInstance, MeshlessInstancesAreCopiedAsTheyAre)
{
  const std::vector<INDEX> actBefore = UseCounts();
  CModelInstance *pmiSource = BuildTree();
  EXPECT_NE(Thrown([&] { pmiSource->AddMesh_t(CTString("Models/Instance/Missing.bm")); }), "");
  // NULL picks the last mesh instance, which is the one the failed load left without a mesh.
  pmiSource->AddTexture_t(CTString(TEXTURE_FILE), "Eyes", NULL);
  ASSERT_EQ(pmiSource->mi_aMeshInstances.Count(), 2);
  EXPECT_EQ(pmiSource->mi_aMeshInstances[1].mshi_pMesh, nullptr);
  CModelInstance miCopy;
  miCopy.Copy(*pmiSource);
  ASSERT_EQ(miCopy.mi_aMeshInstances.Count(), 2);
  EXPECT_EQ(miCopy.mi_aMeshInstances[0].mshi_pMesh, pmiSource->mi_aMeshInstances[0].mshi_pMesh);
  EXPECT_EQ(miCopy.mi_aMeshInstances[1].mshi_pMesh, nullptr);
  for (INDEX iMesh = 0; iMesh < 2; iMesh++) {
    ASSERT_EQ(miCopy.mi_aMeshInstances[iMesh].mshi_aTextures.Count(), 1) << iMesh;
  }
  EXPECT_EQ(miCopy.mi_aMeshInstances[1].mshi_aTextures[0].ti_iTextureID, ID("Eyes"));
  EXPECT_EQ(miCopy.mi_pSkeleton, pmiSource->mi_pSkeleton);
  EXPECT_EQ(miCopy.mi_aAnimSets.Count(), 1);
  EXPECT_EQ(miCopy.mi_aChildren.Count(), 2);

  CTMemoryStream strm;
  ASSERT_EQ(Thrown([&] { WriteModelInstance_t(strm, miCopy); }), "");
  // Writing leaves the position at the end, so the stream is rewound before reading.
  strm.SetPos_t(0);
  CModelInstance miRead;
  ASSERT_EQ(Thrown([&] { ReadModelInstance_t(strm, miRead); }), "");
  ASSERT_EQ(miRead.mi_aMeshInstances.Count(), 2);
  EXPECT_EQ(miRead.mi_aMeshInstances[1].mshi_pMesh, nullptr);
  EXPECT_EQ(miRead.mi_aMeshInstances[1].mshi_aTextures[0].ti_iTextureID, ID("Eyes"));
  EXPECT_EQ(miRead.mi_aChildren.Count(), 2);
  // The read instance, the copy and the source each hold their own uses, so all three must be
  // released before the counts can match the snapshot.
  miRead.Clear();
  miCopy.Clear();
  DeleteModelInstance(pmiSource);
  EXPECT_EQ(UseCounts(), actBefore);
}

TEST_F(ModelInstance, ASecondSkeletonGivesTheFirstBack)
{
  CModelInstance mi;
  mi.AddSkeleton_t(CTString(SKELETON_FILE));
  // Loading the same file twice would show 2 uses if the earlier skeleton were not released.
  mi.AddSkeleton_t(CTString(SKELETON_FILE));
  EXPECT_EQ(UseCounts()[1], 1);
  mi.Clear();
  EXPECT_EQ(UseCounts()[1], 0);
}

TEST_F(ModelInstance, ModelVerticesAreAppendedToTheCallersArray)
{
  CModelInstance mi;
  CStaticStackArray<FLOAT3D> avVertices;
  avVertices.Push() = FLOAT3D(1, 2, 3);
  FLOATmatrix3D m;
  m.Diagonal(1.0f);
  FLOAT3D v(0, 0, 0);
  // The instance has no meshes and adds nothing, so the vertex already in the array must survive:
  // the call does not clear the array first.
  mi.GetModelVertices(avVertices, m, v, 0.0f, 1.0f);
  EXPECT_EQ(avVertices.Count(), 1);
}

}  // namespace
