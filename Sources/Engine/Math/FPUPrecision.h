#pragma once
// Floating-point precision control.
//
// World geometry runs at 53 bits and entity logic at 24; each establishes its precision with
// a CSetFPUPrecision scope. This engine does its float math in SSE registers, where every
// operation already rounds to its own type, so the setting is bookkeeping only: a value per
// thread, starting at FPT_64, that the functions and scopes read and restore exactly as
// callers expect.

#include <Engine/Base/Types.h>

enum FPUPrecisionType : INDEX {
  FPT_24 = 0,                                            // 24-bit mantissa
  FPT_53 = 1,                                            // 53-bit mantissa
  FPT_64 = 2,                                            // 64-bit mantissa
};

ENGINE_API FPUPrecisionType GetFPUPrecision(void);       // the current precision
ENGINE_API void SetFPUPrecision(FPUPrecisionType fpt);   // sets it; unknown values give FPT_24
// World editing and brush geometry switch to 53 bits this way and leave it so for the
// operations that follow, where a scope would switch back and forth for each of them.
ENGINE_API void AssureFPT_53(void);                      // 53 bits from now on, nothing restored

// Switches the precision for the lifetime of a block and restores it when the block ends,
// also when an exception leaves it. A scope that finds the precision already set touches
// nothing, so nested scopes restore in reverse order.
class ENGINE_API CSetFPUPrecision {
public:
  FPUPrecisionType sfp_fptOldPrecision;                  // found at construction
  FPUPrecisionType sfp_fptNewPrecision;                  // requested

  CSetFPUPrecision(FPUPrecisionType fpt);                // remembers, then switches if different
  ~CSetFPUPrecision(void);                               // switches back if it switched
  CSetFPUPrecision(const CSetFPUPrecision &) = delete;
  CSetFPUPrecision &operator=(const CSetFPUPrecision &) = delete;
};
