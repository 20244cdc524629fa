/*
 * Turns the constructs of an entity source into three outputs, a declaration, an implementation
 * and a tables file, one action per construct. The declaration actions print as they are called
 * and keep names, ids and flags in shared globals, so that a later action can finish what an
 * earlier one opened. Their order therefore has to follow the source: class id, includes, class
 * header, features, properties, components, functions, class end and end of file. The globals have
 * to be reset before each new source, or the ids and features of the previous one would leak into
 * it.
 */
#pragma once
// What the grammar's rule actions call: declarations (class, enums, events, properties,
// components, functions) in Declarations.cpp, procedures and statements in Statements.cpp.

#include "Translator.h"

// Every piece of translation state back to what it is before a source's first line.
void ResetDeclarations(void);
void ResetStatements(void);

// Class context.
INDEX TakeNextFreeID(void);
// Upper half of the ids that TakeNextFreeID hands out. Shifted left by 8, it is also the base of
// the property and component ids.
extern INDEX _iCurrentClassID;
extern INDEX _iNextFreeID;
// The class strings are held by pointer, not copied, so the text has to stay valid until
// OnClassEnd has printed it.
extern const char *_strCurrentClass;
extern const char *_strCurrentBase;
extern const char *_strCurrentThumbnail;
// Decides whether SetDefaultProperties gets a DECL_DLL of its own, so it has to be settled before
// OnPropertiesBegin.
extern BOOL _bClassIsExported;
extern BOOL _bInProcedure;             // in the procedures section
extern BOOL _bInHandler;               // in the handlers of a 'wait'

// Parts of the property or component being declared.
extern const char *_strCurrentPropertyID;
extern const char *_strCurrentPropertyIdentifier;
extern const char *_strCurrentPropertyFlags;
extern const char *_strCurrentComponentID;
extern const char *_strCurrentComponentIdentifier;
// Has to be a quoted string literal, because OnComponent prints it right after another literal and
// relies on the C++ compiler to join the two.
extern const char *_strCurrentComponentFileName;
extern const char *_strCurrentComponentType;

// File structure and class declaration.
void OnClassID(const SType &id);
void OnGlobalCppBlock(const SType &block);
void OnUses(const SType &str);
void OnAfterUses(void);
void OnEnumBegin(const SType &name);
void OnEnumValue(const SType &num, const SType &name, const SType &str);
void OnEnumEnd(void);
void OnEventBegin(const SType &name);
void OnEventMember(const SType &type, const SType &name);
void OnEventEnd(void);
void OnClassHeader(const SType &keyword, const SType &name, const SType &base,
                   const SType &description, const SType &thumbnail);
void OnFeaturesBegin(void);
// Has to run before OnPropertyListEnd, which adds a property when the prediction feature is set.
void OnFeature(const SType &str);
void OnPropertiesBegin(void);
void OnPropertiesEnd(void);
void OnComponentsBegin(void);
void OnFunctionsBegin(void);
void OnProceduresBegin(void);
void OnClassEnd(void);
void OnEndOfFile(void);

// Properties, components and functions.
void SetPropertyType(const char *strTableType, const char *strEnum, const char *strDataFormat);
void SetPropertyDisplay(const char *strName, const char *strShortcut, const char *strColor);
// Reads the current identifier and data type, so both have to be set first. NULL means that the
// source gives no default.
void SetPropertyDefault(const char *strValue);
void OnProperty(void);
// Needed for an empty list too, since it closes the properties table. It has to precede
// OnPropertiesEnd, because it may still add an assignment to the open SetDefaultProperties body.
void OnPropertyListEnd(BOOL bNonEmpty);
void OnInternalProperty(const SType &type, const SType &name);
void OnComponent(void);
void OnComponentListEnd(BOOL bNonEmpty);
void OnFunction(const SType &exp, const SType &virt, const SType &ret, const SType &tilde,
                const SType &name, const SType &open, const SType &params, const SType &close,
                const SType &konst, const SType &bodyOpen, const SType &body,
                const SType &bodyClose);

// Procedures and statements.
void OnProcedureBegin(const SType &name, const SType &event, const SType &base);
void OnProcedureEnd(const SType &statements);
// Gives its result back as an SType, the type the body parameters below take, where the
// declaration actions return nothing and print directly.
SType StatementInList(const SType &statement);
SType JumpTarget(const SType *base, const SType &name);
SType StatementBlock(const SType &open, const SType &body, const SType &close);
SType StatementExpressionBlock(const SType &expr, const SType &open, const SType &body,
                               const SType &close);
SType StatementSwitch(const SType &kw, const SType &open, const SType &expr, const SType &close,
                      const SType &bodyOpen, const SType &body, const SType &bodyClose);
SType StatementIf(const SType &kw, const SType &open, const SType &cond, const SType &close,
                  const SType &bodyOpen, const SType &body, const SType &bodyClose);
SType StatementIfElse(const SType &kw, const SType &open, const SType &cond, const SType &close,
                      const SType &bodyOpen, const SType &body, const SType &bodyClose,
                      const SType &kwElse, const SType &stmElse);
SType StatementWhile(const SType &kw, const SType &open, const SType &cond, const SType &close,
                     const SType &bodyOpen, const SType &body, const SType &bodyClose);
SType StatementDoWhile(const SType &kw, const SType &bodyOpen, const SType &body,
                       const SType &bodyClose, const SType &kwWhile, const SType &open,
                       const SType &cond, const SType &close, const SType &semicolon);
SType StatementFor(const SType &kw, const SType &open, const SType &init, const SType &semi1,
                   const SType &cond, const SType &semi2, const SType &step, const SType &close,
                   const SType &bodyOpen, const SType &body, const SType &bodyClose);
void OnWaitHandlersBegin(void);
SType StatementWait(const SType &kw, const SType &timer, const SType &open,
                    const SType &handlers, const SType &close);
SType StatementAutowait(const SType &kw, const SType &timer, const SType &semicolon);
SType StatementWaitevent(const SType &kw, const SType &timer, const SType &event,
                         const SType &var, const SType &semicolon);
SType StatementAutocall(const SType &kw, const SType &target, const SType &open,
                        const SType &event, const SType &close, const SType &eventType,
                        const SType &var, const SType &semicolon);
SType StatementJump(const SType &kw, const SType &target, const SType &open, const SType &event,
                    const SType &close);
SType StatementCall(const SType &kw, const SType &target, const SType &open, const SType &event,
                    const SType &close);
SType StatementStop(const SType &kw, const SType &semicolon);
SType StatementReturn(const SType &kw, const SType &expr, const SType &semicolon);
SType HandlerOn(const SType &open, const SType &event, const SType &close, const SType &colon,
                const SType &bodyOpen, const SType &body, const SType &bodyClose);
SType HandlerOtherwise(const SType &colon, const SType &bodyOpen, const SType &body,
                       const SType &bodyClose);
