301
%{
#include <Engine/Entities/Entity.h>
#include <Engine/Ska/RenderModel.h>
#include <Engine/Ska/RenderModel_internal.h>
#include <Engine/World/World.h>
%}

// What a test asks the machine to do, and a label the machine writes down.
event EZNote {
  INDEX iAction,
  INDEX iLabel,
  INDEX iOther,
};
event EZBack {};

%{
// Actions of a note.
#define ZA_NONE        0   // only written down
#define ZA_SENDSELF    1   // sends itself a note labelled one more
#define ZA_DESTROY     2   // destroys itself
#define ZA_CHECKOTHER  3   // writes down what became of the entity with ID iOther
#define ZA_TIMERNOW    4   // sets its timer to this tick
#define ZA_CALL        5   // calls Sub
#define ZA_CALLAGAIN   6   // in Sub: calls Sub2
#define ZA_RETURN      7   // in Sub: returns EZBack to its caller
#define ZA_JUMP        8   // in Main: jumps to Idle
#define ZA_PASSON      9   // sends the entity with ID iOther a note like this one labelled one more, whose
                           // iOther is this machine: two machines answer each other, one itself
#define ZA_DOUBLE     10   // sends itself two notes like this one labelled one more

// Tests make their notes here: they do not link this library, they find it through a class.
extern "C" DECL_DLL CEntityEvent *ZTest_NewNote(INDEX iAction, INDEX iLabel, INDEX iOther)
{
  EZNote *pen = new EZNote;
  pen->iAction = iAction;
  pen->iLabel = iLabel;
  pen->iOther = iOther;
  return pen;
}

// How far a machine lifts the first bone of its skeletal model (along y) while the renderer
// poses it; tests set it to see the renderer call back.
static FLOAT _fBoneLift = 0.0f;
extern "C" DECL_DLL void ZTest_SetBoneLift(FLOAT fLift)
{
  _fBoneLift = fLift;
}
%}

// A state machine that writes down every event it gets ("n<label>" for notes, else the code; notes
// of negative labels are only counted).
class CZMachine : CRationalEntity {
name "ZMachine";
thumbnail "";

properties:
  1 CTString m_strLog "Log" = "",
  2 BOOL m_bDestroyAtStart "Destroy at start" = FALSE,
  3 INDEX m_ctNotes "Notes" = 0,

components:

functions:
  BOOL HandleEvent(const CEntityEvent &ee) {
    if (ee.ee_slEvent == EVENTCODE_EZNote) {
      m_ctNotes++;
      if (((const EZNote &)ee).iLabel >= 0) {
        Note(CTString(0, "n%d", ((const EZNote &)ee).iLabel));
      }
    } else if (ee.ee_slEvent != EVENTCODE_EInternal && ee.ee_slEvent != EVENTCODE_EBegin) {
      Note(CTString(0, "%X", ee.ee_slEvent));
    }
    return CRationalEntity::HandleEvent(ee);
  }
  void Note(const CTString &str) {
    m_strLog += str + " ";
  }
  void AdjustBones(void) {
    INDEX ctBones = 0;
    RenBone *arb = RM_GetRenBoneArray(ctBones);
    if (ctBones > 1) {
      arb[1].rbn_apPosition.ap_vPos(2) += _fBoneLift;
    }
  }
  void Act(const EZNote &en) {
    if (en.iAction == ZA_SENDSELF) {
      EZNote enNext;
      enNext.iLabel = en.iLabel + 1;
      SendEvent(enNext);
    } else if (en.iAction == ZA_DESTROY) {
      Destroy();
    } else if (en.iAction == ZA_CHECKOTHER) {
      CEntity *pen = en_pwoWorld->EntityFromID(en.iOther);
      Note(pen == NULL ? "gone" : (pen->en_ulFlags & ENF_DELETED) ? "deleted" : "alive");
    } else if (en.iAction == ZA_TIMERNOW) {
      SetTimerAfter(0.0f);
    } else if (en.iAction == ZA_PASSON) {
      CEntity *pen = en_pwoWorld->EntityFromID(en.iOther);
      EZNote enNext = en;
      enNext.iLabel = en.iLabel + 1;
      enNext.iOther = en_ulID;
      if (pen != NULL) {
        pen->SendEvent(enNext);
      }
    } else if (en.iAction == ZA_DOUBLE) {
      EZNote enNext = en;
      enNext.iLabel = en.iLabel + 1;
      SendEvent(enNext);
      SendEvent(enNext);
    }
  }

procedures:
  Main() {
    if (m_bDestroyAtStart) {
      Destroy();
      // still in memory: the start holds the entity until it returns
      Note("destroyed");
    }
    wait() {
      on (EBegin) : { resume; }
      on (EZNote en) : {
        if (en.iAction == ZA_CALL) {
          call Sub();
        }
        if (en.iAction == ZA_JUMP) {
          jump Idle();
        }
        Act(en);
        resume;
      }
      on (EZBack) : { Note("back"); resume; }
      on (ETimer) : { Note("timer"); resume; }
    }
  }

  Sub() {
    wait() {
      on (EBegin) : { resume; }
      on (EZNote en) : {
        if (en.iAction == ZA_CALLAGAIN) {
          call Sub2();
        }
        if (en.iAction == ZA_RETURN) {
          return EZBack();
        }
        pass;
      }
    }
  }

  Sub2() {
    wait() {
      on (EBegin) : { resume; }
    }
  }

  Idle() {
    wait() {
      on (EBegin) : { Note("idle"); resume; }
      on (EZNote en) : { Act(en); resume; }
    }
  }

  // Writes down the label of the note it starts with (a test puts it on the stack).
  Noted(EZNote en) {
    Note(CTString(0, "noted%d", en.iLabel));
    return;
  }

  // Calls Sub and goes on when a note comes (a test puts the continuation on the stack).
  AwaitNote() {
    autocall Sub() EZNote;
    Note("after");
    return;
  }
};
