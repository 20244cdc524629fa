#!/usr/bin/env python3
"""Writes the table of states that take one event for a library of translated entity classes.

  make-state-events.py <output.cpp> <library> --classes <base>... --events <header>...

Each <base> names the three files the translator wrote for one entity source (<base>.cpp, <base>.h,
<base>_tables.h); the headers after --events are those of the libraries whose events the classes
use, the library's own last (an event declared again there is the library's). Two kinds of handler
read their input as one event type without testing its code: a procedure's first handler, which
opens with its assertion of the declared event, and the continuation of an autocall or waitevent,
which opens by naming the awaited event. The table lists each with its class and the event's
code, by class record (classes may share a class id), and registers it with the engine
(Engine/Entities/StateEvents.h).
"""

import re
import sys

CLASS_RE = re.compile(r'ENTITY_CLASSDEFINITION\((\w+), \w+, "(?:[^"\\]|\\.)*", "(?:[^"\\]|\\.)*", (0x[0-9a-fA-F]+)\);')
STATE_NAME_RE = re.compile(r'^#define  (STATE_\w+) (\S+)$', re.M)
EVENT_CODE_RE = re.compile(r'^#define EVENTCODE_(\w+) (0x[0-9a-fA-F]+)$', re.M)
PROCEDURE_RE = re.compile(r'#define STATE_CURRENT (STATE_\w+)\n  ASSERTMSG\(__eeInput\.ee_slEvent==EVENTCODE_(\w+),')
CONTINUATION_RE = re.compile(r'#define STATE_CURRENT (0x[0-9a-fA-F]+)\nconst (\w+)&\w+= \(\2&\)__eeInput;')


def fail(message):
    sys.exit('make-state-events: ' + message)


def read(path):
    try:
        with open(path, encoding='latin-1') as f:
            return f.read()
    except OSError as e:
        fail('cannot read %s: %s' % (path, e.strerror))


def event_codes(headers):
    codes = {}
    for header in headers:
        for name, code in EVENT_CODE_RE.findall(read(header)):
            codes[name] = int(code, 16)
    return codes


def states_of(base, codes):
    source = read(base + '.cpp')
    procedures = PROCEDURE_RE.findall(source)
    continuations = CONTINUATION_RE.findall(source)
    if not procedures and not continuations:
        return []
    match = CLASS_RE.search(read(base + '_tables.h'))
    if match is None:
        fail('%s_tables.h: no class definition' % base)
    class_name = match.group(1)
    state_ids = {name: int(value, 0) for name, value in STATE_NAME_RE.findall(read(base + '.h'))}

    def code(event):
        if event not in codes:
            fail('%s.cpp: no code for the event %s' % (base, event))
        return codes[event]

    rows = []
    for state, event in procedures:
        if state not in state_ids:
            fail('%s.h: no id for %s' % (base, state))
        rows.append((class_name, state_ids[state], code(event)))
    for state, event in continuations:
        rows.append((class_name, int(state, 16), code(event)))
    return rows


def main(argv):
    if len(argv) < 4 or argv[3] != '--classes' or '--events' not in argv:
        fail('usage: make-state-events.py <output.cpp> <library> --classes <base>... --events <header>...')
    output, library = argv[1], argv[2]
    split = argv.index('--events')
    bases, headers = argv[4:split], argv[split + 1:]
    codes = event_codes(headers)
    rows = sorted(set(row for base in bases for row in states_of(base, codes)))
    for a, b in zip(rows, rows[1:]):
        if a[:2] == b[:2]:
            fail('state 0x%08x of %s takes two events' % (a[1], a[0]))

    lines = ['// Made by the build from the classes of %s as the translator wrote them: the states that' % library,
             '// take one event (Engine/Entities/StateEvents.h). Class, state, event.',
             '#include <Engine/Entities/EntityClassRecord.h>',
             '#include <Engine/Entities/StateEvents.h>',
             '']
    lines += ['extern "C" CDLLEntityClass %s_DLLClass;' % name for name in sorted(set(row[0] for row in rows))]
    if rows:
        lines.append('')
        lines.append('static const CStateEvent _aseTaken[] = {')
        lines += ['  {&%s_DLLClass, 0x%08x, 0x%08x},' % row for row in rows]
        lines.append('};')
        lines.append('static CStateEvents _sesTaken(_aseTaken, ARRAYCOUNT(_aseTaken));')
    else:
        lines.append('static CStateEvents _sesTaken(NULL, 0);')
    with open(output, 'w', encoding='latin-1') as f:
        f.write('\n'.join(lines) + '\n')


if __name__ == '__main__':
    main(sys.argv)
