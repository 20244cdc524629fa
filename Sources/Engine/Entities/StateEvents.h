#pragma once
// States that take one event. Two kinds of generated handler read their input as one event type
// without testing its code: a procedure's first handler (its declared event) and the continuation
// of an awaiting statement (autocall, waitevent: the awaited event). Each is entered with that event
// by a jump, but a saved game may leave one at rest on a state stack, where it is offered every
// event that comes; the lookup of a state's handler then gives none for any other event, which
// goes on to the states below.
//
// The build makes a table of these states for each library of translated classes, from what the
// translator wrote (Scripts/make-state-events.py); the library registers it while it is loaded.
// States are told apart by class record and state id: classes may share a class id, and so their
// state ids.

#include <Engine/Base/Lists.h>
#include <Engine/Base/Types.h>
#include <Engine/Templates/StaticArray.h>

class CDLLEntityClass;

// One state and the event it takes.
struct CStateEvent {
  const CDLLEntityClass *se_pdecClass;         // the class whose handler table holds the state
  SLONG se_slState;                            // the state id
  SLONG se_slEvent;                            // the event code it takes
};

// A library's table, registered for the library's lifetime.
class ENGINE_API CStateEvents {
public:
  CListNode ses_lnInTables;                    // in the list of registered tables
  CStaticArray<CStateEvent> ses_ase;           // the rows, sorted by class record and state

  CStateEvents(const CStateEvent *ase, INDEX ct); // registers a copy of the table
  ~CStateEvents(void);                         // withdraws it
};

// The event that a class's state takes, or -1 when it takes any.
ENGINE_API SLONG EventTakenByState(const CDLLEntityClass *pdecClass, SLONG slState);
