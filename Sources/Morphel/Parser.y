%{
// The entity source grammar. The translator keeps no syntax tree: every output line is written
// by a rule action at the moment the rule is reduced, so the order of reductions is the order
// of the generated text. Values are texts that the rules join into pieces of C++.

#include "Actions.h"

#include <new>
#include <string>

// Deep nesting stops at this depth with "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 1000
%}

%code requires {
#include "Translator.h"
}
%define api.value.type {SType}
%define parse.error custom
// Shift/reduce conflicts resolve as shifts (that is how "(1+2)" joins as "(1 + 2)"); the one
// reduce/reduce conflict is the class declaration's empty alternative, which always loses to
// the empty optional class before it. Bison accepts no expected count of reduce/reduce
// conflicts for this kind of parser, so the build silences both counts and Morphel's tests pin
// them (86 and 1) from the build's report.

%token END 0 "$end"
%token c_char c_int c_float c_bool c_string identifier cppblock
%token k_while k_for k_if k_else k_enum k_switch k_case k_class k_do k_void k_const k_inline
%token k_static k_virtual k_return k_autowait k_autocall k_waitevent k_event k_name k_thumbnail
%token k_features k_uses k_export k_texture k_sound k_model k_properties k_components
%token k_functions k_procedures k_wait k_on k_otherwise k_call k_jump k_stop k_resume k_pass
%token k_CTString k_CTStringTrans k_CTFileName k_CTFileNameNoDep k_BOOL k_COLOR k_FLOAT k_INDEX
%token k_RANGE k_CEntityPointer k_CModelObject k_CModelInstance k_CAnimObject k_CSoundObject
%token k_CPlacement3D k_FLOATaabbox3D k_FLOATmatrix3D k_FLOATquat3D k_ANGLE k_FLOAT3D k_ANGLE3D
%token k_FLOATplane3D k_ANIMATION k_ILLUMINATIONTYPE k_FLAGS

%start program

%%

/*----------------------------------------------------------------- file structure */

program
  : %empty
  | c_int { OnClassID($1); }
    opt_global_cppblock { OnGlobalCppBlock($3); }
    uses_list { OnAfterUses(); }
    enum_and_event_declarations_list { }
    opt_global_cppblock { OnGlobalCppBlock($9); }
    opt_class_declaration { OnEndOfFile(); }
  ;

opt_global_cppblock
  : %empty { $$ = SType(""); }
  | cppblock
  ;

uses_list
  : %empty
  | uses_list uses_statement
  ;

uses_statement
  : k_uses c_string ';' { OnUses($2); }
  ;

enum_and_event_declarations_list
  : %empty
  | enum_and_event_declarations_list enum_declaration
  | enum_and_event_declarations_list event_declaration
  ;

enum_declaration
  : k_enum identifier { OnEnumBegin($2); } '{' enum_values_list opt_comma '}' ';' { OnEnumEnd(); }
  ;

opt_comma
  : %empty
  | ','
  ;

enum_values_list
  : enum_value
  | enum_values_list ',' enum_value
  ;

enum_value
  : c_int identifier c_string { OnEnumValue($1, $2, $3); }
  ;

event_declaration
  : k_event identifier { OnEventBegin($2); } '{' event_members_list opt_comma '}' ';' { OnEventEnd(); }
  ;

event_members_list
  : %empty
  | non_empty_event_members_list
  ;

non_empty_event_members_list
  : event_member
  | event_members_list ',' event_member
  ;

event_member
  : any_type identifier { OnEventMember($1, $2); }
  ;

opt_class_declaration
  : %empty
  | class_declaration
  ;

class_declaration
  : %empty
  | class_optexport identifier ':' identifier '{'
    k_name c_string ';'
    k_thumbnail c_string ';' { OnClassHeader($1, $2, $4, $7, $10); }
    opt_features { OnPropertiesBegin(); }
    k_properties ':' property_declaration_list { OnPropertiesEnd(); }
    opt_internal_properties { OnComponentsBegin(); }
    k_components ':' component_declaration_list { OnFunctionsBegin(); }
    k_functions ':' function_list { OnProceduresBegin(); }
    k_procedures ':' procedure_list { }
    '}' ';' { OnClassEnd(); }
  ;

class_optexport
  : k_class { $$ = $1; _bClassIsExported = FALSE; }
  | k_class k_export { $$ = $1 + SType(" DECL_DLL "); _bClassIsExported = TRUE; }
  ;

opt_features
  : %empty
  | k_features { OnFeaturesBegin(); } features_list ';'
  ;

features_list
  : feature
  | features_list ',' feature
  ;

feature
  : c_string { OnFeature($1); }
  ;

opt_internal_properties
  : %empty
  | '{' internal_property_list '}'
  ;

internal_property_list
  : %empty
  | internal_property_list internal_property
  ;

internal_property
  : any_type identifier ';' { OnInternalProperty($1, $2); }
  ;

/*----------------------------------------------------------------- properties */

property_declaration_list
  : empty_property_declaration_list { OnPropertyListEnd(FALSE); }
  | nonempty_property_declaration_list opt_comma { OnPropertyListEnd(TRUE); }
  ;

nonempty_property_declaration_list
  : property_declaration
  | nonempty_property_declaration_list ',' property_declaration
  ;

empty_property_declaration_list
  : %empty
  ;

property_declaration
  : property_id property_type property_identifier property_wed_name_opt property_default_opt
    property_flags_opt { OnProperty(); }
  ;

property_id
  : c_int { _strCurrentPropertyID = $1.strString; }
  ;

property_identifier
  : identifier { _strCurrentPropertyIdentifier = $1.strString; }
  ;

property_type
  : k_enum identifier        { SetPropertyType("EPT_ENUM", $2.strString, "enum %s"); }
  | k_FLAGS identifier       { SetPropertyType("EPT_FLAGS", $2.strString, "ULONG"); }
  | k_CTString               { SetPropertyType("EPT_STRING", NULL, "CTString"); }
  | k_CTStringTrans          { SetPropertyType("EPT_STRINGTRANS", NULL, "CTStringTrans"); }
  | k_CTFileName             { SetPropertyType("EPT_FILENAME", NULL, "CTFileName"); }
  | k_CTFileNameNoDep        { SetPropertyType("EPT_FILENAMENODEP", NULL, "CTFileNameNoDep"); }
  | k_BOOL                   { SetPropertyType("EPT_BOOL", NULL, "BOOL"); }
  | k_COLOR                  { SetPropertyType("EPT_COLOR", NULL, "COLOR"); }
  | k_FLOAT                  { SetPropertyType("EPT_FLOAT", NULL, "FLOAT"); }
  | k_INDEX                  { SetPropertyType("EPT_INDEX", NULL, "INDEX"); }
  | k_RANGE                  { SetPropertyType("EPT_RANGE", NULL, "RANGE"); }
  | k_CEntityPointer         { SetPropertyType("EPT_ENTITYPTR", NULL, "CEntityPointer"); }
  | k_CModelObject           { SetPropertyType("EPT_MODELOBJECT", NULL, "CModelObject"); }
  | k_CModelInstance         { SetPropertyType("EPT_MODELINSTANCE", NULL, "CModelInstance"); }
  | k_CAnimObject            { SetPropertyType("EPT_ANIMOBJECT", NULL, "CAnimObject"); }
  | k_CSoundObject           { SetPropertyType("EPT_SOUNDOBJECT", NULL, "CSoundObject"); }
  | k_CPlacement3D           { SetPropertyType("EPT_PLACEMENT3D", NULL, "CPlacement3D"); }
  | k_FLOATaabbox3D          { SetPropertyType("EPT_FLOATAABBOX3D", NULL, "FLOATaabbox3D"); }
  | k_FLOATmatrix3D          { SetPropertyType("EPT_FLOATMATRIX3D", NULL, "FLOATmatrix3D"); }
  | k_FLOATquat3D            { SetPropertyType("EPT_FLOATQUAT3D", NULL, "FLOATquat3D"); }
  | k_ANGLE                  { SetPropertyType("EPT_ANGLE", NULL, "ANGLE"); }
  | k_ANGLE3D                { SetPropertyType("EPT_ANGLE3D", NULL, "ANGLE3D"); }
  | k_FLOAT3D                { SetPropertyType("EPT_FLOAT3D", NULL, "FLOAT3D"); }
  | k_FLOATplane3D           { SetPropertyType("EPT_FLOATplane3D", NULL, "FLOATplane3D"); }
  | k_ILLUMINATIONTYPE       { SetPropertyType("EPT_ILLUMINATIONTYPE", NULL, "ILLUMINATIONTYPE"); }
  | k_ANIMATION              { SetPropertyType("EPT_ANIMATION", NULL, "ANIMATION"); }
  ;

property_wed_name_opt
  : %empty { SetPropertyDisplay(NULL, NULL, NULL); }
  | c_string property_shortcut_opt property_color_opt
      { SetPropertyDisplay($1.strString, $2.strString, $3.strString); }
  ;

property_shortcut_opt
  : %empty { $$ = SType("0"); }
  | c_char
  ;

property_color_opt
  : %empty { $$ = SType("0x7F0000FFUL"); }
  | k_COLOR '(' expression ')' { $$ = $3; }
  ;

property_flags_opt
  : %empty { _strCurrentPropertyFlags = "0"; }
  | k_features '(' expression ')' { _strCurrentPropertyFlags = $3.strString; }
  ;

property_default_opt
  : %empty { SetPropertyDefault(NULL); }
  | '=' property_default_expression { SetPropertyDefault($2.strString); }
  ;

property_default_expression
  : c_int
  | c_float
  | c_bool
  | c_char
  | c_string
  | identifier { $$ = $1 + SType(" "); }
  | identifier '(' expression ')' { $$ = $1 + $2 + $3 + $4; }
  | type_keyword '(' expression ')' { $$ = $1 + $2 + $3 + $4; }
  | '-' property_default_expression { $$ = $1 + $2; }
  | '(' expression ')' { $$ = $1 + $2 + $3; }
  ;

/*----------------------------------------------------------------- components */

component_declaration_list
  : empty_component_declaration_list { OnComponentListEnd(FALSE); }
  | nonempty_component_declaration_list opt_comma { OnComponentListEnd(TRUE); }
  ;

nonempty_component_declaration_list
  : component_declaration
  | nonempty_component_declaration_list ',' component_declaration
  ;

empty_component_declaration_list
  : %empty
  ;

component_declaration
  : component_id component_type component_identifier component_filename { OnComponent(); }
  ;

component_id
  : c_int { _strCurrentComponentID = $1.strString; }
  ;

component_identifier
  : identifier { _strCurrentComponentIdentifier = $1.strString; }
  ;

component_filename
  : c_string { _strCurrentComponentFileName = $1.strString; }
  ;

component_type
  : k_model   { _strCurrentComponentType = "ECT_MODEL"; }
  | k_texture { _strCurrentComponentType = "ECT_TEXTURE"; }
  | k_sound   { _strCurrentComponentType = "ECT_SOUND"; }
  | k_class   { _strCurrentComponentType = "ECT_CLASS"; }
  ;

/*----------------------------------------------------------------- functions */

function_list
  : %empty
  | function_list function_implementation
  ;

function_implementation
  : opt_export opt_virtual return_type opt_tilde identifier '(' parameters_list ')' opt_const
    '{' statements '}' opt_semicolon
      { OnFunction($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12); }
  ;

opt_tilde
  : %empty { $$ = SType(""); }
  | '~' { $$ = SType(" ~ "); }
  ;

opt_export
  : %empty { $$ = SType(""); }
  | k_export { $$ = SType(_bClassIsExported ? "" : " DECL_DLL "); }
  ;

opt_const
  : %empty { $$ = SType(""); }
  | k_const
  ;

opt_virtual
  : %empty { $$ = SType(""); }
  | k_virtual
  ;

opt_semicolon
  : %empty
  | ';'
  ;

parameters_list
  : %empty { $$ = SType(""); }
  | k_void
  | non_void_parameters_list
  ;

non_void_parameters_list
  : parameter_declaration
  | non_void_parameters_list ',' parameter_declaration { $$ = $1 + $2 + $3; }
  ;

parameter_declaration
  : any_type identifier { $$ = $1 + SType(" ") + $2; }
  ;

return_type
  : any_type
  | k_void
  ;

any_type
  : type_keyword
  | identifier
  | k_enum identifier { $$ = $1 + SType(" ") + $2; }
  | any_type '*' { $$ = $1 + SType(" ") + $2; }
  | any_type '&' { $$ = $1 + SType(" ") + $2; }
  | k_void '*' { $$ = $1 + SType(" ") + $2; }
  | k_const any_type { $$ = $1 + SType(" ") + $2; }
  | k_inline any_type { $$ = $1 + SType(" ") + $2; }
  | k_static any_type { $$ = $1 + SType(" ") + $2; }
  | k_class any_type { $$ = $1 + SType(" ") + $2; }
  | identifier '<' any_type '>'
      { $$ = $1 + SType(" ") + $2 + SType(" ") + $3 + SType(" ") + $4; }
  ;

/*----------------------------------------------------------------- procedures */

procedure_list
  : %empty
  | procedure_list procedure_implementation
  ;

opt_override
  : %empty { $$ = SType("-1"); }
  | ':' identifier ':' ':' identifier
      { $$ = SType(NewFormat("STATE_%s_%s", RemoveLineDirective($2.strString),
                             RemoveLineDirective($5.strString))); }
  ;

procedure_implementation
  : identifier '(' event_specification ')' opt_override { OnProcedureBegin($1, $3, $5); }
    '{' statements '}' opt_semicolon { OnProcedureEnd($8); }
  ;

event_specification
  : %empty { $$ = SType("EVoid e"); }
  | identifier { $$ = $1 + SType(" e"); }
  | identifier identifier { $$ = $1 + SType(" ") + $2; }
  ;

/*----------------------------------------------------------------- expressions */

expression
  : c_int
  | c_float
  | c_bool
  | c_char
  | c_string
  | identifier { $$ = $1 + SType(" "); }
  | type_keyword
  | '=' | '+' | '-' | '<' | '>' | '!' | '|' | '&' | '*' | '/' | '%' | '^' | '[' | ']' | ':'
  | ',' | '.' | '?' | '~'
  | '(' ')' { $$ = $1 + $2; }
  | '+' '+' { $$ = $1 + $2; }
  | '-' '-' { $$ = $1 + $2; }
  | '-' '>' { $$ = $1 + $2; }
  | ':' ':' { $$ = $1 + $2; }
  | '&' '&' { $$ = $1 + $2; }
  | '|' '|' { $$ = $1 + $2; }
  | '^' '^' { $$ = $1 + $2; }
  | '>' '>' { $$ = $1 + $2; }
  | '<' '<' { $$ = $1 + $2; }
  | '=' '=' { $$ = $1 + $2; }
  | '!' '=' { $$ = $1 + $2; }
  | '>' '=' { $$ = $1 + $2; }
  | '<' '=' { $$ = $1 + $2; }
  | '&' '=' { $$ = $1 + $2; }
  | '|' '=' { $$ = $1 + $2; }
  | '^' '=' { $$ = $1 + $2; }
  | '+' '=' { $$ = $1 + $2; }
  | '-' '=' { $$ = $1 + $2; }
  | '/' '=' { $$ = $1 + $2; }
  | '%' '=' { $$ = $1 + $2; }
  | '*' '=' { $$ = $1 + $2; }
  | '>' '>' '=' { $$ = $1 + $2 + $3; }
  | '<' '<' '=' { $$ = $1 + $2 + $3; }
  | '(' expression ')' { $$ = $1 + $2 + $3; }
  | expression expression { $$ = $1 + SType(" ") + $2; }
  ;

type_keyword
  : k_CTString | k_CTStringTrans | k_CTFileName | k_CTFileNameNoDep | k_BOOL | k_COLOR
  | k_FLOAT | k_INDEX | k_RANGE | k_CEntityPointer | k_CModelObject | k_CModelInstance
  | k_CAnimObject | k_CSoundObject | k_CPlacement3D | k_FLOATaabbox3D | k_FLOATmatrix3D
  | k_FLOATquat3D | k_ANGLE | k_ANIMATION | k_ILLUMINATIONTYPE | k_ANGLE3D | k_FLOAT3D
  | k_FLOATplane3D | k_const | k_static
  ;

/*----------------------------------------------------------------- statements */

case_constant_expression
  : c_int
  | c_float
  | c_bool
  | c_char
  | c_string
  | identifier { $$ = $1 + SType(" "); }
  ;

statements
  : %empty { $$ = SType(""); }
  | statements statement { $$ = $1 + StatementInList($2); }
  ;

statement
  : expression ';' { $$ = $1 + $2; }
  | k_switch '(' expression ')' '{' statements '}' { $$ = StatementSwitch($1, $2, $3, $4, $5, $6, $7); }
  | k_case case_constant_expression ':' { $$ = $1 + SType(" ") + $2 + $3 + SType(" "); }
  | '{' statements '}' { $$ = StatementBlock($1, $2, $3); }
  | expression '{' statements '}' { $$ = StatementExpressionBlock($1, $2, $3, $4); }
  | statement_while
  | statement_dowhile
  | statement_for
  | statement_if
  | statement_if_else
  | statement_wait
  | statement_autowait
  | statement_waitevent
  | statement_call
  | statement_autocall
  | statement_stop
  | statement_resume
  | statement_pass
  | statement_return
  | statement_jump
  | ';'
  ;

statement_if
  : k_if '(' expression ')' '{' statements '}' { $$ = StatementIf($1, $2, $3, $4, $5, $6, $7); }
  ;

statement_if_else
  : k_if '(' expression ')' '{' statements '}' k_else statement
      { $$ = StatementIfElse($1, $2, $3, $4, $5, $6, $7, $8, $9); }
  ;

statement_while
  : k_while '(' expression ')' { } '{' statements '}'
      { $$ = StatementWhile($1, $2, $3, $4, $6, $7, $8); }
  ;

statement_dowhile
  : k_do '{' statements '}' { } k_while '(' expression ')' ';'
      { $$ = StatementDoWhile($1, $2, $3, $4, $6, $7, $8, $9, $10); }
  ;

statement_for
  : k_for '(' expression ';' expression ';' expression ')' { } '{' statements '}'
      { $$ = StatementFor($1, $2, $3, $4, $5, $6, $7, $8, $10, $11, $12); }
  ;

statement_wait
  : k_wait wait_expression { OnWaitHandlersBegin(); } '{' handlers_list '}'
      { $$ = StatementWait($1, $2, $4, $5, $6); }
  ;

statement_autowait
  : k_autowait wait_expression ';' { $$ = StatementAutowait($1, $2, $3); }
  ;

statement_waitevent
  : k_waitevent wait_expression identifier opt_eventvar ';'
      { $$ = StatementWaitevent($1, $2, $3, $4, $5); }
  ;

opt_eventvar
  : %empty { $$ = SType(""); }
  | identifier
  ;

statement_autocall
  : k_autocall jumptarget '(' event_expression ')' identifier opt_eventvar ';'
      { $$ = StatementAutocall($1, $2, $3, $4, $5, $6, $7, $8); }
  ;

wait_expression
  : '(' ')' { $$ = SType("SetTimerAt(THINKTIME_NEVER)"); }
  | '(' expression ')' { $$ = SType("SetTimerAfter") + $1 + $2 + $3; }
  ;

statement_jump
  : k_jump jumptarget '(' event_expression ')' ';' { $$ = StatementJump($1, $2, $3, $4, $5); }
  ;

statement_call
  : k_call jumptarget '(' event_expression ')' ';' { $$ = StatementCall($1, $2, $3, $4, $5); }
  ;

event_expression
  : expression
  | %empty { $$ = SType("EVoid()"); }
  ;

jumptarget
  : identifier { $$ = JumpTarget(NULL, $1); }
  | identifier ':' ':' identifier { $$ = JumpTarget(&$1, $4); }
  ;

statement_stop
  : k_stop ';' { $$ = StatementStop($1, $2); }
  ;

statement_resume
  : k_resume ';' { $$ = GetLineDirective($1) + SType("return TRUE") + $2; }
  ;

statement_pass
  : k_pass ';' { $$ = GetLineDirective($1) + SType("return FALSE") + $2; }
  ;

statement_return
  : k_return opt_expression ';' { $$ = StatementReturn($1, $2, $3); }
  ;

opt_expression
  : %empty { $$ = SType(""); }
  | expression
  ;

handler
  : k_on '(' event_specification ')' ':' '{' statements '}' opt_semicolon
      { $$ = HandlerOn($2, $3, $4, $5, $6, $7, $8); }
  | k_otherwise '(' event_specification ')' ':' '{' statements '}' opt_semicolon
      { $$ = HandlerOtherwise($5, $6, $7, $8); }
  ;

handlers_list
  : %empty { $$ = SType(""); }
  | handlers_list handler { $$ = $1 + $2; }
  ;

%%

// Syntax errors are reported with the symbol names of the entity source language.
static const char *SymbolName(yysymbol_kind_t sym)
{
  if (sym == YYSYMBOL_YYUNDEF) {
    return "$undefined";
  }
  const char *str = yysymbol_name(sym);
  return str[0] == '"' ? Unquote(str) : str;
}

// A message that cannot be built is reported short, and the parse ends as out of memory (2).
static int yyreport_syntax_error(const yypcontext_t *ctx)
{
  yysymbol_kind_t aExpected[4];
  int ctExpected = yypcontext_expected_tokens(ctx, aExpected, 4);
  std::string strMessage;
  try {
    strMessage = std::string("syntax error, unexpected ") + SymbolName(yypcontext_token(ctx));
    for (int i = 0; i < ctExpected; i++) {
      strMessage += (i == 0) ? ", expecting " : " or ";
      strMessage += SymbolName(aExpected[i]);
    }
  } catch (const std::bad_alloc &) {
    yyerror("syntax error");
    return 2;
  }
  yyerror(strMessage.c_str());
  return 0;
}
