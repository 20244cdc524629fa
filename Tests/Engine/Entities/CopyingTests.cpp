// Copying entities within and between worlds, mirrored and stretched, and as predictors; and
// the prediction marks, predictors and queries built on it.

#include "../Physics/MoverTestSupport.h"

#include <Engine/Entities/EntityClass.h>

#include <cmath>

namespace {

using enttest::Create;
using enttest::Property;
using movertest::MoverTest;

class Copying : public MoverTest {
protected:
  CWorld m_woOther;
  void SetUp() override
  {
    MoverTest::SetUp();
    m_woOther.Clear();
  }
  void TearDown() override
  {
    m_wo.DeletePredictors();
    m_wo.UnmarkForPrediction();
    m_woOther.Clear();
    for (INDEX i = 0; i < CEntity::GetMaxPlayers(); i++) {
      CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[i];
      pt.pt_bActive = FALSE;
      pt.pt_penPlayerEntity = NULL;
    }
    _pNetwork->nl_aplsLocal[0].ps_iPlayer = -2;
    _pNetwork->nl_psesState->sst_tmLastProcessedTick = 0.0f;
    cli_bPredictLocalPlayers = 1;
    cli_bPredictRemotePlayers = 0;
    cli_fPredictEntitiesRange = 20.0f;
    MoverTest::TearDown();
  }
  // A started holder at a point, targeting another.
  CEntity *Holder(const FLOAT3D &vPosition, CEntity *penTarget = NULL, const ANGLE3D &a = ANGLE3D(0, 0, 0))
  {
    CEntity *pen = Create(m_wo, "Holder");
    pen->SetPlacement(CPlacement3D(vPosition, a));
    Property<CEntityPointer>(pen, "Target") = penTarget;
    pen->Initialize(EVoid());
    return pen;
  }
  CEntity *Target(CEntity *pen) { return Property<CEntityPointer>(pen, "Target").ep_pen; }
  // The only live entity of another world standing at a point.
  CEntity *At(CWorld &wo, const FLOAT3D &v)
  {
    CEntity *penFound = NULL;
    for (INDEX i = 0; i < wo.wo_cenEntities.Count(); i++) {
      if ((wo.wo_cenEntities[i].en_plPlacement.pl_vPosition - v).Length() < 1e-4f) {
        EXPECT_EQ(penFound, nullptr);
        penFound = wo.wo_cenEntities.Pointer(i);
      }
    }
    return penFound;
  }
};

TEST_F(Copying, ReferencesFollowTheCopiedSet)
{
  CEntity *penA = Holder(FLOAT3D(1, 0, 0));
  CEntity *penB = Holder(FLOAT3D(2, 0, 0), penA);
  Property<CEntityPointer>(penA, "Target") = penB;
  CDynamicContainer<CEntity> cen;
  cen.Add(penA);
  cen.Add(penB);
  CSelection<CEntity, ENF_SELECTED> senCopied;
  const CPlacement3D plSystem(FLOAT3D(10, 0, 0), ANGLE3D(0, 0, 0));
  m_woOther.CopyEntities(m_wo, cen, senCopied, plSystem);
  ASSERT_EQ(senCopied.Count(), 2);
  CEntity *penA2 = At(m_woOther, FLOAT3D(11, 0, 0)), *penB2 = At(m_woOther, FLOAT3D(12, 0, 0));
  ASSERT_NE(penA2, nullptr);
  ASSERT_NE(penB2, nullptr);
  EXPECT_EQ(Target(penA2), penB2);
  EXPECT_EQ(Target(penB2), penA2);
  EXPECT_TRUE(senCopied.IsSelected(*penA2));
  EXPECT_EQ(Property<INDEX>(penA2, "Starts"), 2);   // the source's one, and its own
  senCopied.Clear();

  // alone, the reference has nothing to go to
  CEntity *penAlone = m_woOther.CopyOneEntity(*penA, plSystem);
  EXPECT_EQ(Target(penAlone), nullptr);
  EXPECT_FALSE(penAlone->en_ulFlags & ENF_SELECTED);

  // within the world references keep their targets, and children come along as they stand
  CEntity *penChild = Holder(FLOAT3D(1, 0, 5), penB, ANGLE3D(90, 0, 0));
  penChild->SetParent(penA);
  CEntity *penCopy = m_wo.CopyEntityInWorld(*penA, CPlacement3D(FLOAT3D(1, 0, 20), ANGLE3D(90, 0, 0)), TRUE);
  EXPECT_EQ(Target(penCopy), penB);
  ASSERT_FALSE(penCopy->en_lhChildren.IsEmpty());
  CEntity &enChildCopy = *LISTITER(CEntity, en_lnInParent)(penCopy->en_lhChildren);
  EXPECT_EQ(Target(&enChildCopy), penB);
  EXPECT_EQ(enChildCopy.en_penParent, penCopy);
  EXPECT_NEAR((enChildCopy.en_plPlacement.pl_vPosition - FLOAT3D(6, 0, 20)).Length(), 0.0f, 1e-4f);
  EXPECT_NEAR(std::fabs(enChildCopy.en_plPlacement.pl_aOrientation(1)), 180.0f, 1e-3f);
}

TEST_F(Copying, MirroredAndStretchedWorlds)
{
  Holder(FLOAT3D(1, 2, 3), NULL, ANGLE3D(30, 20, 10));
  const struct {
    FLOAT fStretch;
    WorldMirrorType wmt;
    FLOAT3D vPosition;
  } aCases[] = {
    {1.0f, WMT_X, FLOAT3D(-1, 2, 3)},
    {1.0f, WMT_Y, FLOAT3D(1, -2, 3)},
    {2.0f, WMT_NONE, FLOAT3D(2, 4, 6)},
  };
  for (const auto &c : aCases) {
    m_woOther.MirrorAndStretch(m_wo, c.fStretch, c.wmt);
    CEntity *pen = At(m_woOther, c.vPosition);
    ASSERT_NE(pen, nullptr) << c.wmt;
    FLOATmatrix3D m;
    MakeRotationMatrix(m, pen->en_plPlacement.pl_aOrientation);
    const FLOAT fDet = m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
                       m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
    EXPECT_NEAR(fDet, 1.0f, 1e-4f);
    if (c.wmt == WMT_NONE) {
      EXPECT_TRUE(pen->en_plPlacement.pl_aOrientation == ANGLE3D(30, 20, 10));
    } else {
      EXPECT_FALSE(pen->en_plPlacement.pl_aOrientation == ANGLE3D(30, 20, 10));
    }
    EXPECT_FALSE(pen->en_ulFlags & ENF_SELECTED);
  }
}

TEST_F(Copying, ModelsSoundsAndPredictors)
{
  // a copy to be started has no model until it starts
  CEntity *penModel = Create(m_wo, "Predictable");
  penModel->Initialize(EVoid());
  ASSERT_NE(penModel->en_pmoModelObject, nullptr);
  penModel->en_pmoModelObject->mo_Stretch = FLOAT3D(2, 2, 2);
  for (ULONG ulFlags : {COPY_REINIT, 0UL}) {
    CEntity *pen = m_wo.CreateEntity(CPlacement3D(), penModel->en_pecClass);
    pen->Copy(*penModel, ulFlags);
    if (ulFlags & COPY_REINIT) {
      EXPECT_EQ(pen->en_pmoModelObject, nullptr);
      pen->Initialize(EVoid());
      EXPECT_NE(pen->en_pmoModelObject, nullptr);
    } else {
      ASSERT_NE(pen->en_pmoModelObject, nullptr);
      EXPECT_NE(pen->en_pmoModelObject, penModel->en_pmoModelObject);
      EXPECT_TRUE(pen->en_pmoModelObject->mo_Stretch == FLOAT3D(2, 2, 2));
      EXPECT_NE(pen->en_psiShadingInfo, nullptr);
    }
  }

  // sound objects go with a copy, not with a predictor
  CEntity *penSounding = Create(m_wo, "Everything");
  penSounding->Initialize(EVoid());
  Property<CSoundObject>(penSounding, "Sound").so_fHotSpot = 7.0f;
  CEntity *penCopy = m_wo.CopyEntityInWorld(*penSounding, CPlacement3D(), FALSE);
  EXPECT_EQ(Property<CSoundObject>(penCopy, "Sound").so_fHotSpot, 7.0f);
  EXPECT_EQ(Property<CSoundObject>(penCopy, "Sound").so_penEntity, penCopy);

  // a predictor points at the predictors of what is predicted, and at the real rest
  CEntity *penReal = Holder(FLOAT3D(5, 0, 0));
  CEntity *penX = Create(m_wo, "Predictable");
  Property<CEntityPointer>(penX, "Target") = penReal;
  penX->Initialize(EVoid());
  const INDEX ctBefore = _ctPredictorEntities;
  CDynamicContainer<CEntity> cen;
  cen.Add(penX);
  cen.Add(penSounding);
  m_wo.CopyEntitiesToPredictors(cen);
  EXPECT_EQ(_ctPredictorEntities, ctBefore + 2);
  CEntity *penPredictor = penX->GetPredictor();
  ASSERT_NE(penPredictor, penX);
  EXPECT_EQ(penPredictor->GetPredicted(), penX);
  EXPECT_EQ(penPredictor->GetPredictionTail(), penX);
  EXPECT_EQ(Target(penPredictor), penReal);
  EXPECT_EQ(penX->en_ulFlags & (ENF_PREDICTED | ENF_PREDICTOR), ENF_PREDICTED);
  EXPECT_TRUE(penPredictor->IsPredictor());
  EXPECT_TRUE(m_wo.wo_cenPredictor.IsMember(penPredictor));
  EXPECT_TRUE(m_wo.wo_cenPredicted.IsMember(penX));
  CEntity *penSoundPredictor = m_wo.wo_cenPredictor.Pointer(1);
  EXPECT_EQ(Property<CSoundObject>(penSoundPredictor, "Sound").so_fHotSpot, CSoundObject().so_fHotSpot);
  m_wo.DeletePredictors();
  EXPECT_EQ(_ctPredictorEntities, ctBefore);
  EXPECT_FALSE(penX->en_ulFlags & ENF_PREDICTED);
  EXPECT_EQ(penX->GetPredictionPair(), nullptr);
}

TEST_F(Copying, AClassThatCannotLoadIsFatal)
{
  CEntity *pen = Holder(FLOAT3D(0, 0, 0));
  EXPECT_EXIT(
    {
      pen->en_pecClass->ser_FileName = CTString("Classes\\ZTest\\Missing.ecl");
      m_wo.CopyEntityInWorld(*pen, CPlacement3D(), FALSE);
    },
    ::testing::ExitedWithCode(1), "Cannot CopyEntity\\(\\):\n");
}

// A copy within the world that fails its start, or one of its descendants' copies does, throws
// the error on and leaves nothing of itself: no copy, no copied descendant, the source's family
// as it was.
TEST_F(Copying, ACopyThatFailsItsStartLeavesNothing)
{
  for (INDEX iFailing : {0, 2}) {
    CEntity *penSource = Holder(FLOAT3D(1, 0, 0));
    CEntity *penChild1 = Holder(FLOAT3D(1, 0, 2));
    CEntity *penChild2 = Holder(FLOAT3D(1, 0, 4));
    penChild1->SetParent(penSource);
    penChild2->SetParent(penSource);
    Property<CEntityPointer>(penChild1, "Target") = penSource;
    // the first child's copy gets a child of its own in the copy, before the second fails
    CEntity *penGrandchild = Holder(FLOAT3D(1, 0, 3));
    penGrandchild->SetParent(penChild1);
    CEntity *apen[] = {penSource, penChild1, penChild2};
    Property<BOOL>(apen[iFailing], "Fail start") = TRUE;
    const INDEX ctBefore = m_wo.wo_cenEntities.Count();
    const std::string strError =
      streamtest::Thrown([&] { m_wo.CopyEntityInWorld(*penSource, CPlacement3D(FLOAT3D(0, 0, 20), ANGLE3D(0, 0, 0)), TRUE); });
    EXPECT_EQ(strError, "Holder cannot start") << iFailing;
    EXPECT_EQ(m_wo.wo_cenEntities.Count(), ctBefore) << iFailing;
    EXPECT_EQ(penChild2->en_penParent, penSource) << iFailing;
    EXPECT_EQ(penGrandchild->en_penParent, penChild1) << iFailing;
    for (CEntity *pen : {penSource, penChild1, penChild2, penGrandchild}) {
      EXPECT_EQ(Property<INDEX>(pen, "Starts"), 1) << iFailing;
      EXPECT_FALSE(pen->en_ulFlags & ENF_DELETED) << iFailing;
    }
  }
}

/*----------------------------------------------------------------- prediction */

class Prediction : public Copying {
protected:
  // the session remembers the events predicted ticks caused: none from an earlier test
  void SetUp() override
  {
    Copying::SetUp();
    _pNetwork->nl_psesState->sst_apeEvents.PopAll();
  }
  CEntity *Predictable(const FLOAT3D &vPosition, FLOAT fTime, FLOAT fRange)
  {
    CEntity *pen = Create(m_wo, "Predictable");
    pen->SetPlacement(CPlacement3D(vPosition, ANGLE3D(0, 0, 0)));
    Property<FLOAT>(pen, "Prediction time") = fTime;
    Property<FLOAT>(pen, "Prediction range") = fRange;
    pen->Initialize(EVoid());
    pen->SetPredictable(TRUE);
    return pen;
  }
  // A local player in slot 0 at the origin, its predictor remembered far away. The player
  // itself is not predictable, so only the player rules mark it.
  CEntity *LocalPlayer(void)
  {
    CEntity *pen = Create(m_wo, "Player");
    pen->SetPlacement(CPlacement3D(FLOAT3D(0, 0, 0), ANGLE3D(0, 0, 0)));
    pen->Initialize(EVoid());
    CPlayerTarget &pt = _pNetwork->nl_psesState->sst_aptTargets[0];
    pt.pt_bActive = TRUE;
    pt.pt_penPlayerEntity = static_cast<CPlayerEntity *>(pen);
    pt.pt_vPredictorPosition = FLOAT3D(1000, 0, 0);
    _pNetwork->nl_aplsLocal[0].ps_iPlayer = 0;  // this machine's first player source has slot 0
    return pen;
  }
  BOOL Marked(CEntity *pen) { return (pen->en_ulFlags & ENF_MARKEDFORPREDICTION) != 0; }
};

// A predictor that only another predictor still holds goes when that one is destroyed; the pass
// that destroys them all must not come back to it.
TEST_F(Copying, APredictorHeldOnlyByAnotherGoesWithIt)
{
  CEntity *penA = Create(m_wo, "Predictable");
  CEntity *penB = Create(m_wo, "Predictable");
  Property<CEntityPointer>(penA, "Target") = penB;
  penA->Initialize(EVoid());
  penB->Initialize(EVoid());
  CDynamicContainer<CEntity> cen;
  cen.Add(penA);
  cen.Add(penB);
  m_wo.CopyEntitiesToPredictors(cen);
  CEntity *penPredictorB = penB->GetPredictor();
  ASSERT_EQ(Target(penA->GetPredictor()), penPredictorB);
  penPredictorB->Destroy();
  const INDEX ctEntities = _ctEntities;
  m_wo.DeletePredictors();
  EXPECT_EQ(_ctEntities, ctEntities - 2);
  EXPECT_EQ(m_wo.wo_cenPredictor.Count(), 0);
}

TEST_F(Prediction, MarkingByPlayersTimeAndRange)
{
  _pNetwork->nl_psesState->sst_tmLastProcessedTick = -2.0f;  // before the first tick
  CEntity *penPlayer = LocalPlayer();
  CEntity *penByTime = Predictable(FLOAT3D(500, 0, 0), 0.0f, 0.0f);
  CEntity *penAtRange = Predictable(FLOAT3D(5, 0, 0), -3.0f, 5.0f);
  CEntity *penInRange = Predictable(FLOAT3D(0, 4.99f, 0), -3.0f, 5.0f);
  CEntity *penNearPredictor = Predictable(FLOAT3D(1000, 0, 3), -3.0f, 5.0f);
  const struct {
    INDEX bLocal, bRemote;
    BOOL bPlayerLocal;
    BOOL bPlayerMarked;
  } aCases[] = {{0, 0, TRUE, FALSE}, {1, 0, TRUE, TRUE}, {1, 0, FALSE, FALSE}, {0, 1, FALSE, TRUE}};
  for (const auto &c : aCases) {
    cli_bPredictLocalPlayers = c.bLocal;
    cli_bPredictRemotePlayers = c.bRemote;
    _pNetwork->nl_aplsLocal[0].ps_iPlayer = c.bPlayerLocal ? 0 : -2;
    m_wo.MarkForPrediction();
    EXPECT_EQ(Marked(penPlayer), c.bPlayerMarked);
    EXPECT_TRUE(Marked(penByTime));
    EXPECT_FALSE(Marked(penAtRange));
    EXPECT_EQ(Marked(penInRange), c.bPlayerLocal);
    EXPECT_EQ(Marked(penNearPredictor), c.bPlayerLocal);
    m_wo.UnmarkForPrediction();
    EXPECT_EQ(m_wo.wo_cenWillBePredicted.Count(), 0);
    EXPECT_FALSE(Marked(penByTime));
  }
}

TEST_F(Prediction, PredictorsComeAndGo)
{
  CEntity *penDependent = Predictable(FLOAT3D(0, 0, 0), -1.0f, 0.0f);
  CEntity *pen = Predictable(FLOAT3D(1, 0, 0), -1.0f, 0.0f);
  Property<CEntityPointer>(pen, "Dependent") = penDependent;
  CEntityPointer penDoomed = Predictable(FLOAT3D(2, 0, 0), -1.0f, 0.0f);
  pen->AddToPrediction();
  pen->AddToPrediction();
  EXPECT_EQ(Property<INDEX>(pen, "Dependents asked"), 1);
  penDoomed->AddToPrediction();
  penDoomed->Destroy();
  const INDEX ctBefore = _ctPredictorEntities;
  m_wo.CreatePredictors();
  EXPECT_EQ(_ctPredictorEntities, ctBefore + 2);
  EXPECT_FALSE(penDoomed->en_ulFlags & (ENF_PREDICTED | ENF_MARKEDFORPREDICTION));
  EXPECT_TRUE(penDependent->en_ulFlags & ENF_PREDICTED);

  // a predictor stays out of the predictable ones, and heads its chain once a tick
  CEntity *penPredictor = pen->GetPredictor();
  penPredictor->SetPredictable(TRUE);
  EXPECT_FALSE(penPredictor->en_ulFlags & ENF_PREDICTABLE);
  EXPECT_FALSE(m_wo.wo_cenPredictable.IsMember(penPredictor));
  EXPECT_FALSE(pen->IsPredictionHead());
  _pTimer->SetCurrentTick(10.0f);
  _pNetwork->nl_psesState->sst_tmLastProcessedTick = 9.95f;
  EXPECT_TRUE(penPredictor->IsPredictionHead());
  _pNetwork->nl_psesState->sst_tmLastProcessedTick = 10.0f;
  EXPECT_FALSE(penPredictor->IsPredictionHead());

  // an event of the chain happens once a tick, and is forgotten after five seconds
  EXPECT_FALSE(penPredictor->CheckEventPrediction(1, 2));
  EXPECT_TRUE(pen->CheckEventPrediction(1, 2));
  EXPECT_FALSE(pen->CheckEventPrediction(1, 3));
  _pTimer->SetCurrentTick(16.0f);
  EXPECT_FALSE(pen->CheckEventPrediction(1, 2));
  _pTimer->SetCurrentTick(10.0f);
  EXPECT_FALSE(pen->CheckEventPrediction(1, 3));
  EXPECT_FALSE(penDoomed->CheckEventPrediction(1, 2));

  m_wo.DeletePredictors();
  EXPECT_EQ(_ctPredictorEntities, ctBefore);
  for (INDEX i = 0; i < m_wo.wo_cenAllEntities.Count(); i++) {
    EXPECT_FALSE(m_wo.wo_cenAllEntities[i].en_ulFlags & (ENF_PREDICTED | ENF_PREDICTOR));
  }
  pen->SetPredictable(FALSE);
  EXPECT_FALSE(m_wo.wo_cenPredictable.IsMember(pen));
}

}  // namespace
