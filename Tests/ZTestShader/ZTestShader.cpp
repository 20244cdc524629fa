// Shaders for the engine's tests: a lit, textured surface with fog and haze, described with
// one texture, UV map and colour, and the same drawing described with more parameters of
// every kind, for surfaces whose counts must match their shader's.

#include <Engine/Graphics/Shader.h>
#include <Engine/Graphics/ShaderInterface.h>

#include <initializer_list>

namespace {

void Names(CStaticArray<CTString> &astr, std::initializer_list<const char *> lstrNames)
{
  astr.Clear();
  if (lstrNames.size() == 0) {
    return;
  }
  astr.New((INDEX)lstrNames.size());
  INDEX i = 0;
  for (const char *strName : lstrNames) {
    astr[i++] = CTString(strName);
  }
}

// Texture 0 over UV map 0, in colour 0, lit; opaque with depth; then fog and haze.
void DrawLit(void)
{
  shaSetTexture(0);
  shaSetUVMap(0);
  shaSetColor(0);
  shaCalculateLight();
  shaDisableBlend();
  shaEnableDepthTest();
  shaEnableDepthWrite();
  shaRender();
  shaDoFogPass();
}

} // namespace

extern "C" {

void ZTS_Lit(void)
{
  DrawLit();
}

void ZTS_LitDesc(ShaderDesc &shDesc)
{
  Names(shDesc.sd_astrTextureNames, {"Diffuse"});
  Names(shDesc.sd_astrTexCoordNames, {"UV"});
  Names(shDesc.sd_astrColorNames, {"Color"});
  Names(shDesc.sd_astrFloatNames, {});
  Names(shDesc.sd_astrFlagNames, {});
  shDesc.sd_strShaderInfo = CTString("Lit diffuse texture with fog and haze");
}

void ZTS_Many(void)
{
  DrawLit();
}

void ZTS_ManyDesc(ShaderDesc &shDesc)
{
  Names(shDesc.sd_astrTextureNames, {"Diffuse", "Detail", "Reflection"});
  Names(shDesc.sd_astrTexCoordNames, {"UV", "Detail UV"});
  Names(shDesc.sd_astrColorNames, {"Color", "Reflection color"});
  Names(shDesc.sd_astrFloatNames, {"Detail scale", "Reflection", "Specular", "Bump", "Fade"});
  Names(shDesc.sd_astrFlagNames, {});
  shDesc.sd_strShaderInfo = CTString("Lit diffuse texture, described with parameters of every kind");
}

} // extern "C"
