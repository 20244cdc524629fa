%{
// The shell's grammar. There is no syntax tree: each action runs as soon as its rule is
// complete, so statements take effect while the text is read and the scanner learns from
// the if-actions whether the block after them is to be skipped.

#include <Engine/Base/Shell_internal.h>
#include <Engine/Base/ShellCode.h>
#include "ShellParser.h"

int zeshelllex(ZESHELLSTYPE *plvalResult);
static void zeshellerror(const char *strMessage) { yyerror_engine_base_parser(strMessage); }

// Syntax errors name the characters that no rule accepts "$undefined", as users of the
// language have always seen them; other names lose their double quotes.
#include <cstddef>
#include <cstring>
static ptrdiff_t ShellTokenName(char *strResult, const char *strName)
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
#define yytnamerr ShellTokenName
%}

%define api.prefix {zeshell}
%define api.value.type {ShellSemanticValue}
%define api.pure full
%define parse.error verbose
/* 'help x' followed by '(' reads as the help form with parentheses, not as a cast or call. */
%expect 1

%token YYEOF 0 "$end"
/* Declared in this order, the tokens list in syntax errors as the language's users know them. */
%token c_float c_int c_string c_char identifier
%token k_INDEX k_FLOAT k_CTString k_void
%token k_const k_user k_persistent k_extern
%token k_pre k_post k_help
%token k_if k_else k_else_if
%token SHL SHR EQ NEQ GEQ LEQ LOGAND LOGOR
%token block_beg block_end
%token '=' '&' '^' '|' '<' '>' '-' '+' '*' '/' '%' '!' ':' ',' ';' '(' ')' '[' ']'

%left LOGAND LOGOR
%left '&' '^' '|'
%left '<' '>' EQ NEQ GEQ LEQ
%left SHL
%left SHR
%left '+' '-'
%left '*' '/' '%'
%precedence TYPECAST
%precedence SIGN

%start program

%%

program
  : declaration
  | statements
  ;

statements
  : %empty
  | statement statements
  ;

block
  : block_beg statements block_end
  ;

statement
  : ';'
  | block
  | expression ';'                    { ShellPrintValue($1.val); ShellEndStatement($1.val); }
  | lvalue '=' expression ';'         { ShellAssign($1.lvLValue, $3.val); ShellEndStatement($3.val); }
  | declaration_qualifiers type_specifier identifier '=' expression ';' {
      ShellDeclareWithInitializer($1.ulFlags, $2.istType, *$3.pssSymbol, $5.val);
      ShellEndStatement($5.val);
    }
  | k_help identifier                 { PrintShellSymbolHelp($2.pssSymbol->ss_strName); }
  | k_help identifier '(' ')'         { PrintShellSymbolHelp($2.pssSymbol->ss_strName); }
  | k_help identifier '[' ']'         { PrintShellSymbolHelp($2.pssSymbol->ss_strName); }
  | k_if '(' expression ')'           { $$.bChosen = ShellBeginIf($3.val); }
    block                             { ShellEndBranch($5.bChosen); }
    opt_else
  ;

opt_else
  : %empty
  | k_else_if '(' expression ')'      { $$.bChosen = ShellBeginElseIf($3.val); }
    block                             { ShellEndBranch($5.bChosen); }
    opt_else
  | k_else                            { ShellBeginElse(); }
    block                             { ShellEndElse(); }
  ;

declaration
  : declaration_qualifiers type_specifier identifier pre_func_opt post_func_opt opt_string ';' {
      ShellDeclareVariable($1.ulFlags, $2.istType, *$3.pssSymbol,
                           (ShellPreFunction)$4.pvFunction, (ShellPostFunction)$5.pvFunction);
    }
  | declaration_qualifiers type_specifier identifier '(' parameter_list_opt ')' opt_string ';' {
      ShellDeclareFunction($1.ulFlags, $2.istType, *$3.pssSymbol, $5.istType);
    }
  | declaration_qualifiers type_specifier identifier '[' expression ']' pre_func_opt post_func_opt opt_string ';' {
      ShellDeclareArray($1.ulFlags, $2.istType, *$3.pssSymbol, $5.val);
    }
  ;

declaration_qualifiers
  : %empty                                { $$.ulFlags = 0; }
  | declaration_qualifiers k_const        { $$.ulFlags = $1.ulFlags | SSF_CONSTANT; }
  | declaration_qualifiers k_user         { $$.ulFlags = $1.ulFlags | SSF_USER; }
  | declaration_qualifiers k_persistent   { $$.ulFlags = $1.ulFlags | SSF_PERSISTENT; }
  | declaration_qualifiers k_extern       { $$.ulFlags = $1.ulFlags | SSF_EXTERN; }
  ;

type_specifier
  : k_FLOAT       { $$.istType = ShellTypeNewFloat(); }
  | k_INDEX       { $$.istType = ShellTypeNewIndex(); }
  | k_CTString    { $$.istType = ShellTypeNewString(); }
  | k_void        { $$.istType = ShellTypeNewVoid(); }
  ;

pre_func_opt
  : %empty                  { $$.pvFunction = NULL; }
  | k_pre ':' identifier    { $$.pvFunction = ShellHookFunction(*$3.pssSymbol, STT_INDEX); }
  ;

post_func_opt
  : %empty                  { $$.pvFunction = NULL; }
  | k_post ':' identifier   { $$.pvFunction = ShellHookFunction(*$3.pssSymbol, STT_VOID); }
  ;

opt_string
  : %empty
  | c_string
  ;

parameter_list_opt
  : %empty                  { $$.istType = ShellTypeNewFunction(-1);
                              ShellTypeAddFunctionArgument($$.istType, ShellTypeNewVoid()); }
  | parameter_list
  ;

parameter_list
  : type_specifier          { $$.istType = ShellTypeNewFunction(-1);
                              ShellTypeAddFunctionArgument($$.istType, $1.istType); }
  | parameter_list ',' type_specifier {
                              $$.istType = $1.istType;
                              ShellTypeAddFunctionArgument($$.istType, $3.istType); }
  ;

lvalue
  : identifier                        { $$.lvLValue = ShellLValue(*$1.pssSymbol); }
  | identifier '[' expression ']'     { $$.lvLValue = ShellLValueElement(*$1.pssSymbol, $3.val); }
  ;

expression
  : c_float                           { $$.val.sttType = STT_FLOAT; $$.val.fFloat = $1.val.fFloat; }
  | c_int                             { $$.val.sttType = STT_INDEX; $$.val.iIndex = $1.val.iIndex; }
  | c_string                          { $$.val.sttType = STT_STRING; $$.val.strString = $1.val.strString; }
  | lvalue                            { $$.val = ShellReadLValue($1.lvLValue); }
  | expression SHL expression         { $$.val = ShellBinary(SHL, $1.val, $3.val); }
  | expression SHR expression         { $$.val = ShellBinary(SHR, $1.val, $3.val); }
  | expression '&' expression         { $$.val = ShellBinary('&', $1.val, $3.val); }
  | expression '|' expression         { $$.val = ShellBinary('|', $1.val, $3.val); }
  | expression '^' expression         { $$.val = ShellBinary('^', $1.val, $3.val); }
  | expression LOGAND expression      { $$.val = ShellBinary(LOGAND, $1.val, $3.val); }
  | expression LOGOR expression       { $$.val = ShellBinary(LOGOR, $1.val, $3.val); }
  | expression '+' expression         { $$.val = ShellBinary('+', $1.val, $3.val); }
  | expression '-' expression         { $$.val = ShellBinary('-', $1.val, $3.val); }
  | expression '*' expression         { $$.val = ShellBinary('*', $1.val, $3.val); }
  | expression '/' expression         { $$.val = ShellBinary('/', $1.val, $3.val); }
  | expression '%' expression         { $$.val = ShellBinary('%', $1.val, $3.val); }
  | expression '<' expression         { DoComparison($$.val, $1.val, $3.val, '<'); }
  | expression '>' expression         { DoComparison($$.val, $1.val, $3.val, '>'); }
  | expression EQ expression          { DoComparison($$.val, $1.val, $3.val, '='); }
  | expression NEQ expression         { DoComparison($$.val, $1.val, $3.val, '!'); }
  | expression GEQ expression         { DoComparison($$.val, $1.val, $3.val, '}'); }
  | expression LEQ expression         { DoComparison($$.val, $1.val, $3.val, '{'); }
  | '-' expression %prec SIGN         { $$.val = ShellNegate($2.val); }
  | '+' expression %prec SIGN         { $$.val = ShellUnaryPlus($2.val); }
  | '!' expression %prec SIGN         { $$.val = ShellNot($2.val); }
  | '(' k_FLOAT ')' expression %prec TYPECAST    { $$.val = ShellCastToFloat($4.val); }
  | '(' k_INDEX ')' expression %prec TYPECAST    { $$.val = ShellCastToIndex($4.val); }
  | '(' k_CTString ')' expression %prec TYPECAST { $$.val = ShellCastToString($4.val); }
  | identifier '(' argument_expression_list_opt ')' {
                                        $$.val = ShellCall(*$1.pssSymbol, $3.arg); }
  | '(' expression ')'                { $$.val = $2.val; }
  ;

argument_expression_list_opt
  : %empty                            { $$.arg = ShellArgumentsEmpty(); }
  | argument_expression_list
  ;

argument_expression_list
  : expression                        { $$.arg = ShellArgumentsFirst($1.val); }
  | argument_expression_list ',' expression { $$.arg = ShellArgumentsNext($1.arg, $3.val); }
  ;

%%

int yyparse_engine_base_parser(void)
{
  return zeshellparse();
}

void yyerror_engine_base_parser(const char *strMessage)
{
  _pShell->ErrorF("%s", strMessage);
}
