#include <Engine/Rendering/ScenePolygon.h>

CStaticStackArray<GFXVertex4> _avtxScene;
