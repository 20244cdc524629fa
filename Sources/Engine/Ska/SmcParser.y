%{
// The model script's grammar. Each action builds on the node the current block fills as soon
// as its rule is complete, so an error leaves the instance with what was read before it.

#include <Engine/Ska/SmcScript_internal.h>
#include <Engine/Base/CTString.h>
#include <Engine/Base/ErrorReporting.h>
#include <Engine/Base/FileName.h>
#include <Engine/Base/Shell.h>
#include <Engine/Ska/ModelInstance.h>
#include <Engine/Ska/StringTable.h>
#include "SmcParser.h"

#include <cstddef>
#include <cstring>

CModelInstance *_yy_mi = NULL;
BOOL bOffsetAllreadySet = FALSE;
static INDEX _iChildDepth = 0;   // levels of child blocks around the current block

int engine_ska_yylex(void);

void engine_ska_yyerror(const char *strMessage)
{
  _pShell->ErrorF("File '%s'\n %s (line %d)", SMCGetBufferName(), strMessage, SMCGetBufferLineNumber());
}

// Syntax errors name the characters that no rule accepts "$undefined", as script writers have
// always seen them; other names lose their double quotes.
static ptrdiff_t SmcTokenName(char *strResult, const char *strName)
{
  if (strcmp(strName, "\"invalid token\"") == 0) strName = "$undefined";
  size_t ctLength = strlen(strName);
  size_t iFirst = 0;
  if (ctLength >= 2 && strName[0] == '"' && strName[ctLength - 1] == '"') {
    iFirst = 1;
    ctLength -= 2;
  }
  if (strResult != NULL) {
    memcpy(strResult, strName + iFirst, ctLength);
    strResult[ctLength] = 0;
  }
  return (ptrdiff_t)ctLength;
}
#define yytnamerr SmcTokenName

// A file name as scripts write it, with backslashes.
static CTFileName ScriptFileName(const char *strName)
{
  return CTFileName(CTString(CTFileName::convertFromWin32(strName)));
}

// Each new node remembers the file that defined it while remembering is on.
static void RememberSource(CModelInstance &mi)
{
  if (bRememberSourceFN) {
    mi.mi_fnmSourceFile = ScriptFileName(SMCGetBufferName());
  }
}

// A tree deeper than the instance readers take would save and never load again.
static void RefuseDeeperChild_t(const char *strName)
{
  if (_iChildDepth >= MI_MAXCHILDDEPTH) {
    ThrowF_t("File '%s'\n Model instance '%s' has more than %d levels of children (line %d)", SMCGetBufferName(),
             RemoteText(strName).str_String, MI_MAXCHILDDEPTH, SMCGetBufferLineNumber());
  }
}

// Loading errors stop the parse; they are thrown on once the parser has given back its stack.
#define SMC_LOAD(loading)                                                                           \
  try {                                                                                             \
    loading;                                                                                        \
  } catch (char *strError) {                                                                        \
    SMCKeepError(strError);                                                                         \
    YYABORT;                                                                                        \
  }
%}

%code requires {
#include <Engine/Base/Types.h>
class CModelInstance;
}

%define api.prefix {engine_ska_yy}
%define parse.error verbose

%union {
  const char *str;
  INDEX i;
  FLOAT f;
  FLOAT f6[6];
  CModelInstance *pmi;
}

%token END 0 "$end"
/* Declared in this order, the tokens list in syntax errors as script writers know them. */
%token <f> c_float
%token <i> c_int
%token <str> c_string
%token <pmi> c_modelinstance
%token k_ZE_SMC k_ZE_END k_NAME k_TFNM k_MESH k_SKELETON k_ANIMSET K_ANIMATION k_TEXTURES
%token k_PARENTBONE k_OFFSET k_COLISION k_ALLFRAMESBBOX k_ANIMSPEED k_COLOR
%token ';' '{' '}' ','

%type <f> float_const
%type <f6> offset offset_opt

%start parent_model

%%

parent_model
  : offset_opt k_NAME c_string ';' {
      _yy_mi->SetName($3);
      _yy_mi->SetOffset($1);
      bOffsetAllreadySet = FALSE;
      _iChildDepth = 0;
      RememberSource(*_yy_mi);
    }
    '{' components '}'
  ;

components
  : %empty
  | component components
  ;

component
  : mesh
  | skeleton
  | animset_header
  | animation_opt
  | child_model
  | colision_header
  | all_frames_bbox_opt
  | mdl_color_opt
  ;

mdl_color_opt
  : mdl_color
  ;

mdl_color
  : k_COLOR c_int ';'   /* read and not used */
  ;

colision_header
  : k_COLISION '{' colision_opt '}'
  ;

colision_opt
  : %empty
  | colision_array
  ;

colision_array
  : colision
  | colision_array colision
  ;

colision
  : c_string '{' float_const ',' float_const ',' float_const ',' float_const ',' float_const ',' float_const ';' '}' {
      _yy_mi->AddColisionBox($1, FLOAT3D($3, $5, $7), FLOAT3D($9, $11, $13));
    }
  ;

all_frames_bbox_opt
  : all_frames_bbox
  ;

all_frames_bbox
  : k_ALLFRAMESBBOX float_const ',' float_const ',' float_const ',' float_const ',' float_const ',' float_const ';' {
      // the corners as written, not ordered
      _yy_mi->mi_boxAllFrames.minvect = FLOAT3D($2, $4, $6);
      _yy_mi->mi_boxAllFrames.maxvect = FLOAT3D($8, $10, $12);
    }
  ;

offset_opt
  : %empty {
      for (INDEX i = 0; i < 6; i++) $$[i] = 0.0f;
    }
  | offset offset_opt {
      // the first OFFSET line in front of a NAME is the outermost
      memcpy($$, $1, sizeof($$));
    }
  ;

offset
  : k_OFFSET float_const ',' float_const ',' float_const ',' float_const ',' float_const ',' float_const ';' {
      const FLOAT af[6] = {$2, $4, $6, $8, $10, $12};
      for (INDEX i = 0; i < 6; i++) $$[i] = bOffsetAllreadySet ? 0.0f : af[i];
      bOffsetAllreadySet = TRUE;
    }
  ;

child_model
  : k_PARENTBONE c_string ';' offset_opt k_NAME c_string ';' {
      SMC_LOAD(RefuseDeeperChild_t($6));
      _iChildDepth++;
      const INDEX iBoneID = ska_FindStringInTable($2);
      $<pmi>$ = _yy_mi;
      CModelInstance *pmiChild = CreateModelInstance($6);
      _yy_mi->AddChild(pmiChild, -1);
      pmiChild->SetOffset($4);
      pmiChild->SetParentBone(iBoneID == -1 ? 0 : iBoneID);
      bOffsetAllreadySet = FALSE;
      RememberSource(*pmiChild);
      _yy_mi = pmiChild;
    }
    '{' components '}' {
      _yy_mi = $<pmi>8;
      _iChildDepth--;
    }
  ;

mesh
  : k_MESH k_TFNM c_string ';' {
      SMC_LOAD(_yy_mi->AddMesh_t(ScriptFileName($3)));
    }
    opt_textures
  ;

opt_textures
  : %empty
  | opt_textures textures
  ;

textures
  : k_TEXTURES '{' textures_array '}'
  ;

textures_array
  : %empty
  | textures_array texture
  ;

texture
  : c_string k_TFNM c_string ';' {
      SMC_LOAD(_yy_mi->AddTexture_t(ScriptFileName($3), $1, NULL));
    }
  ;

skeleton
  : k_SKELETON k_TFNM c_string ';' {
      SMC_LOAD(_yy_mi->AddSkeleton_t(ScriptFileName($3)));
    }
  ;

animset_header
  : k_ANIMSET animset
  | k_ANIMSET '{' animset_array '}'
  ;

animset_array
  : animset
  | animset_array animset
  ;

animset
  : k_TFNM c_string ';' {
      SMC_LOAD(_yy_mi->AddAnimSet_t(ScriptFileName($2)));
    }
  ;

animation_opt
  : animation
  ;

animation
  : K_ANIMATION c_string ';' {
      // every starting animation begins a state of its own
      _yy_mi->NewClearState(1.0f);
      _yy_mi->AddAnimation(ska_GetIDFromStringTable($2), AE_LOOP, 1.0f, 0, 1.0f);
    }
  ;

float_const
  : c_float { $$ = $1; }
  | c_int   { $$ = (FLOAT)$1; }
  ;

%%
