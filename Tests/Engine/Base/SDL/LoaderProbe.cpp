// A small library that the loader and force-feedback tests open at run time. As a loader
// probe it only has to exist with a known symbol; as a stand-in for the force-feedback wrapper
// it exports the wrapper's functions and records how they were called.

#include <cstring>

extern "C" {

int LoaderProbe_iAnswer = 42;

// Stands in for an entity class record: the record's eighteen fields, with empty tables, the
// name "Player", no entity and class hooks that do nothing (as every generated record has them),
// so that loading the class finds nothing to obtain and calls nothing that acts.
static void ProbeClassHook(void) {}
static void ProbePrecacheHook(void *, int) {}
struct ProbeClassRecord {
  void *pvProperties; int ctProperties;
  void *pvHandlers; int ctHandlers;
  void *pvComponents; int ctComponents;
  const char *strName; const char *strThumbnail; int iID;
  void *pvBase;
  void *pvNew; void (*pInitClass)(void); void (*pEndClass)(void); void (*pPrecache)(void *, int);
  void *apvWorldHooks[4];
};
ProbeClassRecord CPlayer_DLLClass = {NULL, 0, NULL, 0, NULL, 0, "Player", "", 0, NULL,
                                     NULL, &ProbeClassHook, &ProbeClassHook, &ProbePrecacheHook, {NULL}};

// What the wrapper functions saw, for the tests to read back through dlsym.
int Probe_iCreateResult = 1;   // what Imm_CreateDevice answers
int Probe_ctCreate = 0;
int Probe_ctDelete = 0;
int Probe_ctPlay = 0;
int Probe_ctStop = 0;
int Probe_ctGain = 0;
float Probe_fLastGain = 0.0f;
char Probe_strLastEffect[256] = "";
char Probe_strLoadedFile[1024] = "";

int Imm_CreateDevice(void *&pvInstance, void *&pvWindow)
{
  (void)pvInstance;
  (void)pvWindow;
  Probe_ctCreate++;
  return Probe_iCreateResult;
}

void Imm_DeleteDevice(void)
{
  Probe_ctDelete++;
}

int Imm_GetProductName(char *strName, int ctSize)
{
  strncpy(strName, "Probe Mouse", ctSize - 1);
  strName[ctSize - 1] = 0;
  return 1;
}

int Imm_LoadFile(const char *strFile)
{
  strncpy(Probe_strLoadedFile, strFile, sizeof(Probe_strLoadedFile) - 1);
  return 1;
}

void immUnloadFile(void)
{
  Probe_strLoadedFile[0] = 0;
}

void Imm_PlayEffect(const char *strEffect)
{
  Probe_ctPlay++;
  strncpy(Probe_strLastEffect, strEffect != NULL ? strEffect : "<all>", sizeof(Probe_strLastEffect) - 1);
}

void Imm_StopEffect(const char *strEffect)
{
  Probe_ctStop++;
  strncpy(Probe_strLastEffect, strEffect != NULL ? strEffect : "<all>", sizeof(Probe_strLastEffect) - 1);
}

void Imm_ChangeGain(float fGain)
{
  Probe_ctGain++;
  Probe_fLastGain = fGain;
}

}  // extern "C"
