/*
 * Keeps one precision value per thread, which scopes save, change and put back through the same
 * setter as direct callers.
 */
#include <Engine/Math/FPUPrecision.h>

// The precision-control field of the control word as it would read at thread start.
static thread_local FPUPrecisionType _fptCurrent = FPT_64;

FPUPrecisionType GetFPUPrecision(void)
{
  return _fptCurrent;
}

void SetFPUPrecision(FPUPrecisionType fpt)
{
  _fptCurrent = (fpt == FPT_53 || fpt == FPT_64) ? fpt : FPT_24;
}

void AssureFPT_53(void)
{
  if (GetFPUPrecision() != FPT_53) {
    SetFPUPrecision(FPT_53);
  }
}

CSetFPUPrecision::CSetFPUPrecision(FPUPrecisionType fpt)
  : sfp_fptOldPrecision(GetFPUPrecision()), sfp_fptNewPrecision(fpt)
{
  if (sfp_fptOldPrecision != sfp_fptNewPrecision) {
    SetFPUPrecision(fpt);
  }
}

CSetFPUPrecision::~CSetFPUPrecision(void)
{
  // Tests the two remembered values, not the current one: a scope for FPT_24 opened at FPT_24
  // leaves a later AssureFPT_53 in force.
  if (sfp_fptOldPrecision != sfp_fptNewPrecision) {
    SetFPUPrecision(sfp_fptOldPrecision);
  }
}
