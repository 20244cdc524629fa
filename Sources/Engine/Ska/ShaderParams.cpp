#include <Engine/Ska/ShaderParams.h>

ShaderParams::ShaderParams(void) : sp_ulFlags(0)
{
}

ShaderParams::~ShaderParams(void)
{
  sp_aiTextureIDs.Clear();
  sp_aiTexCoordsIndex.Clear();
  sp_acolColors.Clear();
  sp_afFloats.Clear();
}

ShaderParams &ShaderParams::operator=(const ShaderParams &spOther)
{
  // each copy empties the target first; an empty source leaves an empty target
  sp_aiTextureIDs = spOther.sp_aiTextureIDs;
  sp_aiTexCoordsIndex = spOther.sp_aiTexCoordsIndex;
  sp_acolColors = spOther.sp_acolColors;
  sp_afFloats = spOther.sp_afFloats;
  sp_ulFlags = spOther.sp_ulFlags;
  return *this;
}
