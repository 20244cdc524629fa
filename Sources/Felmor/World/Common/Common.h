#pragma once
// The game's common helpers, which every game class may use; each concern in a file of its own:
//   Flags.h        the physics and collision flag words the game's classes set
//   Properties.h   another entity's property by its id, with a neutral value for none

#include <Felmor/World/Common/Flags.h>
#include <Felmor/World/Common/Properties.h>

/*------------------------------------------------------------- ModelSetup, PlayerAppearance */
// ModelSetup.cpp        a model object dressed from the components of an entity's class (ids
//                       ULONG), or from files by name
// PlayerAppearance.cpp  a player's look read from an appearance file (".amc"): a name line and
//                       one block of statements, with includes, preview-only blocks and nested
//                       attachments; an error is reported with the file and line it was found at

#include <Engine/Base/FileName.h>
#include <Engine/Base/Stream.h>
#include <Engine/Entities/Entity.h>
#include <Engine/Entities/PlayerCharacter.h>
#include <Engine/Models/ModelObject.h>

// The model and main texture from their components, and each of the reflection, specular and bump
// textures from its own, unbound where its id is 0.
DECL_DLL void SetComponents(CEntity *pen, CModelObject &mo, ULONG ulIDModel, ULONG ulIDTexture,
                            ULONG ulIDReflectionTexture, ULONG ulIDSpecularTexture, ULONG ulIDBumpTexture);
// A new attachment at that position, dressed as SetComponents does; none on a model without positions.
DECL_DLL void AddAttachmentToModel(CEntity *pen, CModelObject &mo, INDEX iAttachment, ULONG ulIDModel,
                                   ULONG ulIDTexture, ULONG ulIDReflectionTexture, ULONG ulIDSpecularTexture,
                                   ULONG ulIDBumpTexture);
DECL_DLL void RemoveAttachmentFromModel(CModelObject &mo, INDEX iAttachment);           // the first at the position
// By file name; each throws the loader's error when a file cannot be loaded.
DECL_DLL void SetModelData_t(CModelObject *pmo, const CTFileName &fnmModel);             // the model, attachments gone
DECL_DLL void SetTextureData_t(CModelObject *pmo, const CTFileName &fnmTexture);         // the main texture
DECL_DLL void SetModel_t(CModelObject *pmo, const CTFileName &fnmModel, const CTFileName &fnmTexture);
DECL_DLL void ModelAddAttachment_t(CModelObject *pmo, INDEX iAttachment, const CTFileName &fnmModel,
                                   const CTFileName &fnmTexture);                        // nothing for NULL or ""

// The file being read (an included file while it is read) and the lines read from it so far, for
// the report of an error.
DECL_DLL extern CTString _strFile;
DECL_DLL extern INDEX _ctLines;

DECL_DLL CTString GetNonEmptyLine_t(CTStream &strm);    // trimmed, comments and empty lines skipped
DECL_DLL void FixupFileName_t(CTString &strFnm);        // leading blanks and the file-name marker removed
DECL_DLL void SkipBlock_t(CTStream &strm);              // one block and the blocks inside it, unapplied
DECL_DLL void ParseAMC_t(CModelObject *pmo, CTStream &strm, BOOL bPreview); // one block applied to the model
// A whole appearance file into the model (what it applied before an error stays) and its display
// name; FALSE, with the report on the console, on any error.
DECL_DLL BOOL SetPlayerAppearance_internal(CModelObject *pmo, const CTFileName &fnmAMC, CTString &strName,
                                           BOOL bPreview);
// The model cleared, then the character's chosen appearance, or the default one in its place; TRUE
// when a file was applied. Without a character the default is read, FALSE is returned, and a
// broken default ends the program.
DECL_DLL BOOL SetPlayerAppearance(CModelObject *pmo, CPlayerCharacter *ppc, CTString &strName, BOOL bPreview);
