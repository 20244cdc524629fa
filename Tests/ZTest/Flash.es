341
%{
#include <Engine/Base/Anim.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Entities/Entity.h>

// The flash the class plays, bound when the class loads.
static CAnimObject _aoFlash;

void CZFlash_OnInitClass(void)
{
  try {
    _aoFlash.SetData_t(CTString(CTFileName::convertFromWin32("Animations\\ZTest\\Flash.ani")));
  } catch (char *strError) {
    FatalError("Cannot load the flash: %s", strError);
  }
}

void CZFlash_OnEndClass(void)
{
  _aoFlash.SetData(NULL);
}
%}

// A class whose class hook loads a file it cannot do without, as the game's world base loads
// its lightning: without the file the program ends.
class CZFlash : CRationalEntity {
name "ZFlash";
thumbnail "";
features "ImplementsOnInitClass", "ImplementsOnEndClass";

properties:

components:

functions:

procedures:
  Main() {
    wait() {
      on (EBegin) : { resume; }
    }
  }
};
