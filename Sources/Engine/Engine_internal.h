#pragma once
// Steps of the engine's start-up that tests drive on their own.

#include <Engine/Base/Types.h>

// The processor report of the start-up log from a vendor text, the identification signature
// and the standard feature flags; sets the processor constants of the shell.
ENGINE_API void ZE_ReportCPU(const char *strVendor, ULONG ulSignature, ULONG ulFeatures);
ENGINE_API void ZE_GetCPUID(char *strVendor, ULONG &ulSignature, ULONG &ulFeatures); // 13 chars of vendor
