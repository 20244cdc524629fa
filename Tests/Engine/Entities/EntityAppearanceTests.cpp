#include "EntityTestSupport.h"
#include "../Sound/WaveBuilder.h"
#include "../Brushes/RoomTestSupport.h"
#include "../Terrain/TerrainTestSupport.h"
#include "../Ska/SkaTestSupport.h"

#include <Engine/Base/DynamicLoader.h>
#include <Engine/Entities/AutoPrecache.h>
#include <Engine/Entities/LastPositions.h>
#include <Engine/Entities/ShadingInfo.h>
#include <Engine/Physics/CollisionInfo.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/Skeleton.h>
#include <Engine/Sound/SoundData.h>
#include <Engine/Terrain/TerrainArchive.h>

namespace {

using enttest::Create;
using streamtest::Fnm;

// An empty model file: the model stock reads its animations and gives it the default box.
void InstallModel(const std::string &strName)
{
  restest::WriteInstallFile(strName, restest::ModelBytes({}));
}

class EntityAppearance : public ::testing::Test {
protected:
  // each test loads what it uses from the files as they now are
  void SetUp() override
  {
    enttest::StartEntityParts();
    restest::FreeUnusedResources();
  }
  CWorld m_wo;

  // A started model entity at a placement, its model's only collision box given.
  CEntity *Model(const CPlacement3D &pl, const FLOAT3D &vBoxMin, const FLOAT3D &vBoxMax)
  {
    InstallModel("Models/Box.mdl");
    CEntity *pen = Create(m_wo, "Machine");
    pen->SetPlacement(pl);
    pen->InitAsModel();
    pen->SetModel(Fnm("Models/Box.mdl"));
    pen->en_pmoModelObject->GetData()->md_acbCollisionBox[0].SetBox(vBoxMin, vBoxMax);
    pen->ModelChangeNotify();
    return pen;
  }
};

TEST_F(EntityAppearance, AMissingDefaultModelEndsTheProcess)
{
  restest::RemoveInstallFile("Models/Editor/Axis.mdl");
  CEntity *pen = Create(m_wo, "Machine");
  pen->InitAsModel();
  EXPECT_EXIT(pen->SetModel(Fnm("Models/Missing.mdl")), ::testing::ExitedWithCode(1),
              "Cannot load default model 'Models.Editor.Axis.mdl'");
}

// The defaults are the files the build installs, under the names the code asks for; a model,
// texture or sound that does not load, damaged or missing, is replaced without a line.
TEST_F(EntityAppearance, MissingResourcesFallBackToTheEditorDefaults)
{
  for (const char *strDefault : {"Models/Editor/Axis.mdl", "Textures/Editor/Default.tex", "Sounds/Default.wav"}) {
    restest::WriteInstallFile(strDefault, streamtest::ReadFile(std::string(ZE_TEST_BINARY_DIR "/") + strDefault));
  }
  restest::WriteInstallFile("Models/Empty.mdl", "");
  restest::WriteInstallFile("Sounds/Empty.wav", "");
  streamtest::CaptureConsole();
  CEntity *pen = Create(m_wo, "Machine");
  pen->InitAsModel();
  for (const char *strModel : {"Models/Empty.mdl", "Models/Missing.mdl"}) {
    pen->SetModel(Fnm(strModel));
    EXPECT_STREQ(pen->GetModel().str_String, "Models/Editor/Axis.mdl") << strModel;
  }
  pen->SetModelMainTexture(Fnm("Textures/Missing.tex"));
  EXPECT_STREQ(pen->GetModelMainTexture().str_String, "Textures/Editor/Default.tex");
  for (const char *strSound : {"Sounds/Empty.wav", "Sounds/Missing.wav"}) {
    CSoundObject so;
    pen->PlaySound(so, Fnm(strSound), SPF_LOOP);
    ASSERT_NE(so.so_psdData, nullptr) << strSound;
    EXPECT_STREQ(so.so_psdData->GetName().str_String, "Sounds/Default.wav") << strSound;
    EXPECT_EQ(so.so_slFlags, SPF_LOOP | SPF_PLAYING) << strSound;
  }
  EXPECT_STREQ(con_strCapture.str_String, "");
  // a model file that loads is taken as it is
  InstallModel("Models/Box.mdl");
  pen->SetModel(Fnm("Models/Box.mdl"));
  EXPECT_STREQ(pen->GetModel().str_String, "Models/Box.mdl");
}

TEST_F(EntityAppearance, SwitchingBetweenModelAndEditorModelLeavesOtherKinds)
{
  struct {
    CEntity::RenderType rtFrom, rtToModel, rtToEditor;
  } aCases[] = {
    {CEntity::RT_MODEL, CEntity::RT_MODEL, CEntity::RT_EDITORMODEL},
    {CEntity::RT_EDITORMODEL, CEntity::RT_MODEL, CEntity::RT_EDITORMODEL},
    {CEntity::RT_SKAMODEL, CEntity::RT_SKAMODEL, CEntity::RT_SKAEDITORMODEL},
    {CEntity::RT_SKAEDITORMODEL, CEntity::RT_SKAMODEL, CEntity::RT_SKAEDITORMODEL},
    {CEntity::RT_BRUSH, CEntity::RT_BRUSH, CEntity::RT_BRUSH},
    {CEntity::RT_VOID, CEntity::RT_VOID, CEntity::RT_VOID},
  };
  for (const auto &c : aCases) {
    CEntity en;
    en.en_RenderType = c.rtFrom;
    en.SwitchToModel();
    EXPECT_EQ(en.en_RenderType, c.rtToModel) << c.rtFrom;
    en.en_RenderType = c.rtFrom;
    en.SwitchToEditorModel();
    EXPECT_EQ(en.en_RenderType, c.rtToEditor) << c.rtFrom;
  }
}

TEST_F(EntityAppearance, ABrushStartedAgainKeepsItsBrush)
{
  CEntity *pen = Create(m_wo, "Room");
  pen->Initialize(EVoid());
  ASSERT_EQ(pen->en_RenderType, CEntity::RT_BRUSH);
  CBrush3D *pbr = pen->en_pbrBrush;
  EXPECT_EQ(pbr->br_penEntity, pen);
  EXPECT_EQ(pbr->GetFirstMip()->bm_pbrBrush, pbr);
  EXPECT_EQ(pen->en_ulFlags & ENF_ZONING, ENF_ZONING);
  // a model's change is nothing to a brush, which shares the model's pointer
  pen->en_fSpatialClassificationRadius = 5.0f;
  pen->ModelChangeNotify();
  EXPECT_EQ(pen->en_fSpatialClassificationRadius, 5.0f);
  pen->Reinitialize();
  EXPECT_EQ(pen->en_pbrBrush, pbr);
  EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 1);

  CEntity *penField = Create(m_wo, "Field");
  penField->Initialize(EVoid());
  EXPECT_EQ(penField->en_RenderType, CEntity::RT_FIELDBRUSH);
  EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 2);
  // a started field hands its settings to its brush; a room has none
  EXPECT_NE(penField->GetFieldSettings(), nullptr);
  EXPECT_EQ(penField->en_pbrBrush->br_pfsFieldSettings, penField->GetFieldSettings());
  EXPECT_EQ(pbr->br_pfsFieldSettings, nullptr);

  // a kept brush is no terrain, nor a kept terrain a brush: the other kind is given up
  penField->End();
  terraintest::InstallDefaultLayerTexture();
  penField->InitAsTerrain();
  EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 1);
  ASSERT_EQ(m_wo.wo_taTerrains->tar_atrTerrains.Count(), 1);
  EXPECT_EQ(penField->en_ptrTerrain, &m_wo.wo_taTerrains->tar_atrTerrains[0]);
  EXPECT_EQ(penField->en_ptrTerrain->te_penEntity, penField);
  penField->End();
  penField->InitAsFieldBrush();
  EXPECT_EQ(m_wo.wo_taTerrains->tar_atrTerrains.Count(), 0);
  ASSERT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 2);
  EXPECT_EQ(penField->en_pbrBrush->br_penEntity, penField);
  EXPECT_EQ(penField->en_pbrBrush->GetFirstMip()->bm_pbrBrush, penField->en_pbrBrush);
  // nor is a kept brush a model, and a void entity keeps nothing
  penField->End();
  penField->InitAsModel();
  EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 1);
  EXPECT_EQ(penField->en_pmoModelObject->GetData(), nullptr);
  pen->End();
  pen->InitAsVoid();
  EXPECT_EQ(m_wo.wo_baBrushes->ba_abrBrushes.Count(), 0);
}

TEST_F(EntityAppearance, RoomsPullDownwardsAndOneOfThemIsTheWorldBase)
{
  for (const char *strClass : {"Room", "RoomBase"}) {
    CEntity *pen = Create(m_wo, strClass);
    pen->Initialize(EVoid());
    CForceStrength fsGravity, fsField;
    pen->GetForce(0, FLOAT3D(0, 0, 0), fsGravity, fsField);
    EXPECT_EQ(fsGravity.fs_vDirection, FLOAT3D(0, -1, 0)) << strClass;
    EXPECT_EQ(fsGravity.fs_fAcceleration, 30.0f) << strClass;
    EXPECT_EQ(fsGravity.fs_fVelocity, 100.0f) << strClass;
    EXPECT_EQ(pen->en_RenderType, CEntity::RT_BRUSH) << strClass;
  }
  EXPECT_TRUE(IsOfClass(&m_wo.wo_cenEntities[1], "WorldBase"));
}

TEST_F(EntityAppearance, TerrainsAreMadeOnceWithTheirDefaultSize)
{
  terraintest::InstallDefaultLayerTexture();
  // in the editor without live shadows a shadow-map update waits for the next render
  terraintest::EditorShadows es(0);
  CEntity *pen = Create(m_wo, "Machine");
  pen->InitAsTerrain();
  CTerrain *ptr = pen->en_ptrTerrain;
  EXPECT_EQ(ptr->te_penEntity, pen);
  EXPECT_EQ(ptr->te_iHeightMapWidth, 257);
  EXPECT_EQ(ptr->te_vTerrainSize, FLOAT3D(256, 50, 256));
  EXPECT_EQ(ptr->te_vStretch, FLOAT3D(1, 50 / 65535.0f, 1));
  EXPECT_EQ(ptr->te_ctQuadsPerTileRow, 32);
  ASSERT_EQ(ptr->te_atlLayers.Count(), 1);
  // the stock names a file without regard to case: the same texture as the defaults' "Default.tex"
  EXPECT_STRCASEEQ(ptr->GetLayer(0).tl_ptdTexture->GetName().str_String, "Textures/Editor/Default.TEX");
  EXPECT_EQ(ptr->GetLayer(0).tl_pubMask[257 * 257 - 1], 255);
  EXPECT_EQ(ptr->GetShadowMapWidth(), 256);
  EXPECT_EQ(ptr->GetShadingMapHeight(), 256);
  EXPECT_EQ(ptr->te_ulFlags & TR_UPDATE_SHADOWMAP, TR_UPDATE_SHADOWMAP);
  // the spatial range is the box of the surface, flat here
  EXPECT_FLOAT_EQ(pen->en_fSpatialClassificationRadius, FLOAT3D(256, 0, 256).Length());
  // a changed size reaches the stretch when the terrain is rebuilt
  ptr->te_vTerrainSize = FLOAT3D(512, 50, 256);
  pen->TerrainChangeNotify();
  EXPECT_EQ(ptr->te_vStretch(1), 2.0f);
  EXPECT_FLOAT_EQ(pen->en_fSpatialClassificationRadius, FLOAT3D(512, 0, 256).Length());
  pen->InitAsTerrain();
  EXPECT_EQ(pen->en_ptrTerrain, ptr);
  EXPECT_EQ(m_wo.wo_taTerrains->tar_atrTerrains.Count(), 1);
  // a moved terrain renews its whole shadow map
  ptr->te_ulFlags &= ~TR_UPDATE_SHADOWMAP;
  pen->SetPlacement(CPlacement3D(FLOAT3D(1, 0, 0), ANGLE3D(0, 0, 0)));
  EXPECT_EQ(ptr->te_ulFlags & TR_UPDATE_SHADOWMAP, TR_UPDATE_SHADOWMAP);

  // a cleared terrain lets the models it lit look for light again
  CEntity *penLit = Create(m_wo, "Machine");
  penLit->InitAsModel();
  CShadingInfo &si = *penLit->en_psiShadingInfo;
  si.shi_penEntity = penLit;
  si.shi_ptrTerrain = ptr;
  ptr->te_lhShadingInfos.AddTail(si.shi_lnInShadingList);
  penLit->en_ulFlags |= ENF_SHADINGVALID;
  ptr->Clear();
  EXPECT_EQ(si.shi_ptrTerrain, nullptr);
  EXPECT_FALSE(si.shi_lnInShadingList.IsLinked());
  EXPECT_EQ(penLit->en_ulFlags & ENF_SHADINGVALID, 0u);
}

TEST_F(EntityAppearance, PointRatioIsTakenInTheCollisionBox)
{
  const CPlacement3D pl(FLOAT3D(10, 0, 0), ANGLE3D(180, 0, 0));
  CEntity *pen = Model(pl, FLOAT3D(0, 1, 0), FLOAT3D(2, 3, 2));
  pen->en_pmoModelObject->mo_Stretch = FLOAT3D(2, 2, 2);
  FLOAT3D vPoint;
  // the bottom centre of the stretched box (0, 2, 0)..(4, 6, 4), turned half round
  pen->GetEntityPointRatio(FLOAT3D(0.5f, 0, 0.5f), vPoint);
  EXPECT_NEAR(vPoint(1), 8.0f, 1e-5f);
  EXPECT_NEAR(vPoint(2), 2.0f, 1e-5f);
  EXPECT_NEAR(vPoint(3), -2.0f, 1e-5f);
  pen->GetEntityPointRatio(FLOAT3D(0.5f, 0, 0.5f), vPoint, TRUE);
  EXPECT_NEAR(vPoint(1), 8.0f, 1e-5f);
  // old games measured the unstretched box
  const INDEX iOldVersion = _pNetwork->nl_iGameVersion;
  _pNetwork->nl_iGameVersion = 2;
  pen->GetEntityPointRatio(FLOAT3D(0.5f, 0, 0.5f), vPoint);
  _pNetwork->nl_iGameVersion = iOldVersion;
  EXPECT_NEAR(vPoint(1), 9.0f, 1e-5f);
  EXPECT_NEAR(vPoint(2), 1.0f, 1e-5f);
  EXPECT_NEAR(vPoint(3), -1.0f, 1e-5f);

  // a brush measures its absolute box, anything else is its position
  CEntity *penRoom = roomtest::NewEntity(m_wo, FLOAT3D(100, 0, 0));
  roomtest::AddBox(roomtest::AttachBrush(penRoom), FLOAT3D(0, 0, 0), FLOAT3D(10, 4, 2));
  penRoom->en_pbrBrush->CalculateBoundingBoxes();
  penRoom->GetEntityPointRatio(FLOAT3D(0.5f, 0, 1), vPoint);
  EXPECT_EQ(vPoint, FLOAT3D(105, 0, 2));
  CEntity *penVoid = Create(m_wo, "Machine");
  penVoid->SetPlacement(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)));
  penVoid->InitAsVoid();
  penVoid->GetEntityPointRatio(FLOAT3D(1, 1, 1), vPoint);
  EXPECT_EQ(vPoint, FLOAT3D(1, 2, 3));
}

TEST_F(EntityAppearance, LastPositionsRingTheNewestFirst)
{
  CEntity *pen = Create(m_wo, "Machine");
  pen->SetPlacement(CPlacement3D(FLOAT3D(1, 2, 3), ANGLE3D(0, 0, 0)));
  CLastPositions *plp = pen->GetLastPositions(8);
  ASSERT_EQ(plp->lp_ctPositions, 8);
  for (INDEX i = 0; i < 8; i++) {
    EXPECT_EQ(plp->GetPosition(i), FLOAT3D(1, 2, 3));
  }
  EXPECT_EQ(plp->lp_ctUsed, 0);
  plp->AddPosition(FLOAT3D(4, 0, 0));
  plp->AddPosition(FLOAT3D(5, 0, 0));
  EXPECT_EQ(plp->GetPosition(0), FLOAT3D(5, 0, 0));
  EXPECT_EQ(plp->GetPosition(1), FLOAT3D(4, 0, 0));
  EXPECT_EQ(plp->GetPosition(2), FLOAT3D(1, 2, 3));
  EXPECT_EQ(plp->lp_ctUsed, 2);

  // a later tick without a new position repeats the newest; the size stays
  _pTimer->SetCurrentTick(1.0f);
  EXPECT_EQ(pen->GetLastPositions(3), plp);
  _pTimer->SetCurrentTick(0.0f);
  EXPECT_EQ(plp->lp_ctPositions, 8);
  EXPECT_EQ(plp->GetPosition(0), FLOAT3D(5, 0, 0));
  EXPECT_EQ(plp->GetPosition(1), FLOAT3D(5, 0, 0));
  EXPECT_EQ(plp->lp_ctUsed, 3);

  // copies keep every position
  CLastPositions lpCopy(*plp);
  EXPECT_EQ(lpCopy.GetPosition(2), FLOAT3D(4, 0, 0));

  // a ring of no positions could not be indexed: it holds one
  CEntity *penOther = Create(m_wo, "Machine");
  CLastPositions *plpOne = penOther->GetLastPositions(0);
  EXPECT_EQ(plpOne->lp_ctPositions, 1);
  plpOne->AddPosition(FLOAT3D(7, 7, 7));
  EXPECT_EQ(plpOne->GetPosition(0), FLOAT3D(7, 7, 7));
  EXPECT_EQ(plpOne->GetPosition(3), FLOAT3D(7, 7, 7));

  // an ended entity keeps no ring: started again it makes a new one where it stands
  pen->End();
  EXPECT_EQ(pen->en_plpLastPositions, nullptr);
  EXPECT_EQ(pen->GetLastPositions(2)->GetPosition(1), FLOAT3D(1, 2, 3));
}

// An entity's memory takes in what it owns: its model object or instance, its shading, its
// collision spheres and its last positions.
TEST_F(EntityAppearance, UsedMemoryCountsWhatTheEntityOwns)
{
  // a live entity adds its health, a rational one its timer and its stack with every slot it holds
  CEntity *penLive = Create(m_wo, "Live");
  EXPECT_EQ(penLive->GetUsedMemory(), SLONG(sizeof(CEntity) + sizeof(FLOAT)));
  CRationalEntity *penMachine = (CRationalEntity *)Create(m_wo, "Machine");
  penMachine->Initialize(EVoid());
  const INDEX ctSlots = penMachine->en_stslStateStack.sa_ctElements;
  EXPECT_GT(ctSlots, 0);
  EXPECT_EQ(penMachine->GetUsedMemory(),
            SLONG(sizeof(CEntity) + sizeof(FLOAT) + sizeof(CListNode) + sizeof(FLOAT)
                  + sizeof(CStaticStackArray<SLONG>) + ctSlots * sizeof(SLONG)));
  const SLONG slBare = Create(m_wo, "Machine")->GetUsedMemory();
  CEntity *penModel = Model(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)), FLOAT3D(-1, 0, -1), FLOAT3D(1, 2, 1));
  penModel->en_ulCollisionFlags = 0x400;
  penModel->FindCollisionInfo();
  CEntity *penSka = Create(m_wo, "Machine");
  penSka->InitAsSkaModel();
  penSka->en_pmiModelInstance = CreateModelInstance("Test");
  penSka->en_ulCollisionFlags = 0x400;
  penSka->SetSkaColisionInfo();
  for (CEntity *pen : {penModel, penSka}) {
    pen->GetLastPositions(8);
    ASSERT_NE(pen->en_psiShadingInfo, nullptr);
    ASSERT_NE(pen->en_pciCollisionInfo, nullptr);
    const SLONG slModel = pen == penModel ? pen->en_pmoModelObject->GetUsedMemory()
                                          : SLONG(pen->en_pmiModelInstance->GetUsedMemory());
    EXPECT_GT(slModel, 0);
    EXPECT_EQ(pen->GetUsedMemory(),
              SLONG(slBare + pen->en_rdSectors.Count() * sizeof(CRelationLnk) + slModel + sizeof(CShadingInfo)
                    + sizeof(CCollisionInfo) + pen->en_pciCollisionInfo->ci_amsSpheres.Count() * sizeof(CMovingSphere)
                    + sizeof(CLastPositions) + 8 * sizeof(FLOAT3D)));
  }
}

TEST_F(EntityAppearance, PrecacheHoldersHoldOneUseOrNothing)
{
  restest::WriteInstallFile("Textures/Held.tex", restest::TextureBytes({}));
  CTextureData *ptd = NULL;
  {
    CAutoPrecacheTexture apt;
    apt.Precache(Fnm("Textures/Held.tex"));
    ptd = apt.ap_ptData;
    ASSERT_NE(ptd, nullptr);
    EXPECT_EQ(ptd->GetUsedCount(), 1);
    apt.Precache(Fnm(""));
    EXPECT_EQ(apt.ap_ptData, nullptr);
    EXPECT_EQ(ptd->GetUsedCount(), 0);
    // a missing file is printed, not thrown
    streamtest::CaptureConsole();
    apt.Precache(Fnm("Textures/Missing.tex"));
    EXPECT_EQ(apt.ap_ptData, nullptr);
    EXPECT_NE(std::string(con_strCapture).find("Textures/Missing.tex"), std::string::npos) << con_strCapture;
    apt.Precache(Fnm("Textures/Held.tex"));
    EXPECT_EQ(ptd->GetUsedCount(), 1);
  }
  EXPECT_EQ(ptd->GetUsedCount(), 0);
}

// Everything's components: model 1, texture 2, sound 3, class 4 of class 306.
TEST_F(EntityAppearance, ComponentsDressTheModelAndPlayTheSound)
{
  const SLONG idModel = (306 << 8) + 1, idTexture = (306 << 8) + 2, idSound = (306 << 8) + 3;
  InstallModel("Models/ZTest/Box.mdl");
  restest::WriteInstallFile("Models/ZTest/Box.tex", restest::TextureBytes({}));
  restest::WriteInstallFile("Sounds/ZTest/Hum.wav", wavetest::WaveBytes(wavetest::WaveShape()));
  CEntity *pen = Create(m_wo, "Everything");
  pen->InitAsModel();
  pen->SetModel(idModel);
  CModelData *pmd = pen->en_pmoModelObject->GetData();
  ASSERT_NE(pmd, nullptr);
  EXPECT_EQ(pmd, pen->GetModelDataForComponent(idModel));
  EXPECT_STREQ(pen->GetModel().str_String, "Models/ZTest/Box.mdl");
  EXPECT_EQ(pen->GetModelDataForComponent(idTexture), nullptr);
  EXPECT_STREQ(pen->FileNameForComponent(ECT_SOUND, idSound).str_String, "Sounds/ZTest/Hum.wav");

  pen->SetModelMainTexture(idTexture);
  pen->SetModelReflectionTexture(idTexture);
  EXPECT_STREQ(pen->GetModelMainTexture().str_String, "Models/ZTest/Box.tex");
  EXPECT_EQ(pen->en_pmoModelObject->mo_toReflection.GetData(), pen->GetTextureDataForComponent(idTexture));

  // a model without attachment positions takes no attachment, by either form
  pen->AddAttachment(1, idModel, idTexture);
  pen->AddAttachment(0, Fnm("Models/ZTest/Box.mdl"), Fnm("Models/ZTest/Box.tex"));
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentsCount(), 0);
  // attachments sit at the model's positions
  pmd->md_aampAttachedPosition.New(2);
  pen->AddAttachment(1, idModel, idTexture);
  CAttachmentModelObject *pamo = pen->en_pmoModelObject->GetAttachmentModel(1);
  ASSERT_NE(pamo, nullptr);
  EXPECT_EQ(pamo->amo_moModelObject.GetData(), pmd);
  pen->AddAttachment(0, Fnm("Models/Missing.mdl"), Fnm("Models/ZTest/Box.tex"));
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentModel(0), nullptr);
  pen->RemoveAttachment(1);
  EXPECT_EQ(pen->en_pmoModelObject->GetAttachmentsCount(), 0);

  CSoundObject so;
  pen->PlaySound(so, idSound, SPF_LOOP);
  EXPECT_STREQ(so.so_psdData->GetName().str_String, "Sounds/ZTest/Hum.wav");
  // the default shape: 16 frames at 11025 Hz
  EXPECT_FLOAT_EQ(pen->GetSoundLength(idSound), 16.0f / 11025.0f);
}

TEST_F(EntityAppearance, SkeletalModelsFallBackToTheDefaultBox)
{
  CEntity *pen = Create(m_wo, "Machine");
  pen->InitAsSkaModel();
  // without the default model
  restest::RemoveInstallFile("Models/Editor/Ska/Axis.smc");
  EXPECT_EXIT(pen->SetSkaModel("Models/Any.smc"), ::testing::ExitedWithCode(1),
              "Cannot load default model 'Models.Editor.Ska.Axis.smc'");

  pen->en_pmiModelInstance = CreateModelInstance("Test");
  pen->en_ulCollisionFlags = 0x400;
  pen->SetSkaColisionInfo();
  ASSERT_EQ(pen->en_pmiModelInstance->mi_aColisionBoxes.Count(), 1);
  EXPECT_STREQ(pen->en_pmiModelInstance->mi_aColisionBoxes[0].cb_strName.str_String, "Default");
  ASSERT_NE(pen->en_pciCollisionInfo, nullptr);
  EXPECT_EQ(pen->en_pciCollisionInfo->ci_amsSpheres.Count(), 3);
  FLOAT3D vStart, vEnd;
  EXPECT_FALSE(pen->GetBoneAbsPosition(1, vStart, vEnd));
  // its point ratio is taken in the instance's box, unstretched in old games
  pen->en_pmiModelInstance->mi_vStretch = FLOAT3D(2, 2, 2);
  FLOAT3D vPoint;
  pen->GetEntityPointRatio(FLOAT3D(1, 1, 1), vPoint);
  EXPECT_EQ(vPoint, FLOAT3D(1, 4, 1));
  const INDEX iOldVersion = _pNetwork->nl_iGameVersion;
  _pNetwork->nl_iGameVersion = 2;
  pen->GetEntityPointRatio(FLOAT3D(1, 1, 1), vPoint);
  _pNetwork->nl_iGameVersion = iOldVersion;
  EXPECT_EQ(vPoint, FLOAT3D(0.5f, 2, 0.5f));

  // ending a skeletal model that never got its instance is harmless
  CEntity *penBare = Create(m_wo, "Machine");
  penBare->InitAsSkaModel();
  // until then it measures as a point at its position
  FLOATaabbox3D boxBare;
  penBare->GetSize(boxBare);
  EXPECT_EQ(boxBare, FLOATaabbox3D(FLOAT3D(0, 0, 0)));
  penBare->GetEntityPointRatio(FLOAT3D(1, 1, 1), vPoint);
  EXPECT_EQ(vPoint, penBare->en_plPlacement.pl_vPosition);
  penBare->End();
  EXPECT_EQ(penBare->en_RenderType, CEntity::RT_NONE);
  EXPECT_EQ(penBare->en_psiShadingInfo, nullptr);
}

TEST_F(EntityAppearance, SkeletalBonesAndVerticesFollowThePlacementAndTheEntitysOwnAdjustment)
{
  // one bone, the identity, 2 long
  CSkeleton skl;
  skl.skl_aSkeletonLODs.New(1);
  skl.skl_aSkeletonLODs[0].slod_fMaxDistance = 100.0f;
  skl.skl_aSkeletonLODs[0].slod_aBones.New(1);
  SkeletonBone &sb = skl.skl_aSkeletonLODs[0].slod_aBones[0];
  sb.sb_iID = skatest::ID("Pole");
  sb.sb_fBoneLength = 2.0f;
  skl.Save_t(CTString("Models/Ska/Pole.bs"));
  CEntity *pen = Create(m_wo, "Machine");
  pen->InitAsSkaModel();
  pen->en_pmiModelInstance = CreateModelInstance("Pole");
  pen->en_pmiModelInstance->AddSkeleton_t(CTString("Models/Ska/Pole.bs"));
  pen->en_plPlacement = CPlacement3D(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 0));
  typedef void SetBoneLift(FLOAT fLift);
  SetBoneLift *pSetBoneLift = (SetBoneLift *)pen->en_pecClass->ecl_pdlLibrary->FindSymbol("ZTest_SetBoneLift");
  ASSERT_NE(pSetBoneLift, nullptr);

  struct Row {
    FLOAT fLift;
    BOOL bAbsolute;
    FLOAT3D vStart, vEnd;
  };
  const Row arow[] = {
    {0.0f, TRUE, FLOAT3D(10, 0, 0), FLOAT3D(10, 0, 2)},
    {0.0f, FALSE, FLOAT3D(0, 0, 0), FLOAT3D(0, 0, 2)},
    {3.0f, TRUE, FLOAT3D(10, 3, 0), FLOAT3D(10, 3, 2)},
    {3.0f, FALSE, FLOAT3D(0, 3, 0), FLOAT3D(0, 3, 2)},
  };
  for (const Row &row : arow) {
    pSetBoneLift(row.fLift);
    FLOAT3D vStart, vEnd;
    const BOOL bFound = row.bAbsolute ? pen->GetBoneAbsPosition(skatest::ID("Pole"), vStart, vEnd)
                                      : pen->GetBoneRelPosition(skatest::ID("Pole"), vStart, vEnd);
    EXPECT_TRUE(bFound);
    EXPECT_EQ(vStart, row.vStart) << row.fLift << " " << row.bAbsolute;
    EXPECT_EQ(vEnd, row.vEnd) << row.fLift << " " << row.bAbsolute;
  }
  pSetBoneLift(0.0f);

  // a box 2 wide without weight maps stands where the entity stands
  CMesh msh;
  MeshLOD mlod;
  std::vector<std::vector<MeshTriangle>> aatri;
  skatest::BuildLod(mlod, skatest::BoxVertices(aatri, false), aatri, {}, NULL);
  mlod.mlod_fMaxDistance = 100.0f;
  msh.AddMeshLod(mlod);
  restest::WriteInstallFile("Models/Ska/Box.bm", skatest::MeshBytes(msh));
  pen->en_pmiModelInstance->AddMesh_t(CTString("Models/Ska/Box.bm"));
  CStaticStackArray<FLOAT3D> av;
  pen->GetModelVerticesAbsolute(av, 0.0f, 0.0f);
  ASSERT_EQ(av.Count(), 24);
  FLOATaabbox3D box;
  for (INDEX i = 0; i < av.Count(); i++) {
    box |= FLOATaabbox3D(av[i]);
  }
  EXPECT_EQ(box, FLOATaabbox3D(FLOAT3D(9, -1, -1), FLOAT3D(11, 1, 1)));
}

TEST_F(EntityAppearance, SkeletalModelsComeFromScripts)
{
  skatest::SaveScriptAssets_t("ModelsSKA/");
  restest::WriteInstallFile("ModelsSKA/Gun.smc", "PARENTBONE \"ArmR\"; NAME \"Gun\"; { }\n");
  restest::WriteInstallFile("ModelsSKA/Grunt.smc", "NAME \"Grunt\";\n{\n"
                            "  SKELETON TFNM \"ModelsSKA\\Body.bs\"; ANIMSET TFNM \"ModelsSKA\\Moves.ba\";\n"
                            "  ANIMATION \"Walk\";\n"
                            "  COLISION { \"Stand\" { -1, 0, -1, 1, 3, 1; } \"Duck\" { -1, 0, -1, 1, 1, 1; } }\n"
                            "  #INCLUDE \"ModelsSKA\\Gun.smc\"\n}\n");
  CEntity *pen = Create(m_wo, "Machine");
  pen->InitAsSkaModel();
  pen->SetSkaModel_t(CTString("ModelsSKA\\Grunt.smc"));
  CModelInstance *pmi = pen->en_pmiModelInstance;
  ASSERT_NE(pmi, nullptr);
  EXPECT_STREQ(pmi->GetName().str_String, "Grunt");
  EXPECT_NE(pmi->mi_pSkeleton, nullptr);
  ASSERT_EQ(pmi->mi_aChildren.Count(), 1);
  EXPECT_EQ(pmi->mi_aChildren[0].mi_iParentBoneID, skatest::ID("ArmR"));
  ASSERT_EQ(pmi->mi_aAnimQueue.Count(), 1);
  EXPECT_EQ(pmi->mi_aAnimQueue[0].al_aAnims[0].ae_iAnimID, skatest::ID("Walk"));
  EXPECT_EQ(pmi->mi_aAnimQueue[0].al_aAnims[0].ae_ulFlags, AE_LOOP);
  // the script's boxes are the entity's: the first one is its size
  ASSERT_EQ(pmi->mi_aColisionBoxes.Count(), 2);
  FLOATaabbox3D box;
  pen->GetSize(box);
  EXPECT_EQ(box, FLOATaabbox3D(FLOAT3D(-1, 0, -1), FLOAT3D(1, 3, 1)));

  // a script that fails leaves the entity's instance as it was
  EXPECT_THROW(pen->SetSkaModel_t(CTString("ModelsSKA/Missing.smc")), char *);
  EXPECT_EQ(pen->en_pmiModelInstance, pmi);
  // the lenient form falls back to the editor's axis model
  restest::WriteInstallFile("Models/Editor/Ska/Axis.smc", "NAME \"Axis\"; { }");
  const INDEX bOldNoWarnings = con_bNoWarnings;
  con_bNoWarnings = 1;
  EXPECT_FALSE(pen->SetSkaModel(CTString("ModelsSKA/Missing.smc")));
  con_bNoWarnings = bOldNoWarnings;
  EXPECT_STREQ(pen->en_pmiModelInstance->GetName().str_String, "Axis");
  // with the default box the entity's collision needs
  EXPECT_EQ(pen->en_pmiModelInstance->mi_aColisionBoxes.Count(), 1);
}

}  // namespace
