313
%{
#include <Engine/Entities/Entity.h>
%}

// A model that can be predicted: it asks for prediction by time and range as its properties
// say, and brings its dependent along, counting how often it was asked to. Its sound is played
// once for it and its predictor.
class CZPredictable : CRationalEntity {
name "ZPredictable";
thumbnail "";
features "CanBePredictable";

properties:
  1 CEntityPointer m_penTarget "Target",
  2 FLOAT m_fPredictionTime "Prediction time" = -1.0f,
  3 FLOAT m_fPredictionRange "Prediction range" = 0.0f,
  4 CEntityPointer m_penDependent "Dependent",
  5 INDEX m_ctDependentsAsked "Dependents asked" = 0,
  6 CSoundObject m_soSound "Sound",

components:

functions:
  FLOAT GetPredictionTime(void) { return m_fPredictionTime; }
  FLOAT GetPredictionRange(void) { return m_fPredictionRange; }
  void AddDependentsToPrediction(void) {
    m_ctDependentsAsked++;
    if (m_penDependent != NULL) {
      m_penDependent->AddToPrediction();
    }
  }

procedures:
  Main() {
    InitAsModel();
    wait() {
      on (EBegin) : { resume; }
    }
  }
};
