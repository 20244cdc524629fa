/*
 * Creates the shared preferences, which start each run from the constructor's defaults.
 */
#include <Engine/Models/ModelRenderPrefs.h>

CModelRenderPrefs _mrpModelRenderPrefs;
