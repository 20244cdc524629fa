// Prediction of the local players ahead of the server, and the interpolation of rendering
// between ticks. Until prediction runs, nothing is predicted and rendering shows the ticks.

#include <Engine/Network/SessionState.h>

void CSessionState::ProcessPrediction(void)
{
}

void CSessionState::FlushProcessedPredictions(void)
{
}

void CSessionState::SetLerpFactor(CTimerValue tvNow)
{
  (void)tvNow;
}
