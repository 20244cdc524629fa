#pragma once
// Texture files in memory for the texture tests: a texture written to bytes, and bytes read
// into a texture that keeps its frames as a static one does.

#include "../Base/ResourceTestSupport.h"

#include <Engine/Graphics/Texture.h>

#include <string>

namespace texturetest {

inline std::string Written(CTextureData &td)
{
  CTMemoryStream strm;
  td.Write_t(&strm);
  return streamtest::MemoryStreamData(strm);
}

// The message it throws, "" when it reads.
inline std::string ReadFrom(CTextureData &td, const std::string &strData)
{
  CTMemoryStream strm((void *)strData.data(), (SLONG)strData.size(), CTStream::OPENMODE_READ);
  td.td_ulFlags |= TEX_STATIC;
  return streamtest::Thrown([&] { td.Read_t(&strm); });
}

}  // namespace texturetest
