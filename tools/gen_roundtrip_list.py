#!/usr/bin/env python3
"""Writes the preload's round-trip call list (a header of X-macro entries)
from tools/preload/roundtrip-calls.txt and include/zv_dispatch_list.h.

    gen_roundtrip_list.py CALLS DISPATCH_LIST OUT

Each entry: X(glName, Name, ret, (params), (args), tracker, trip, leave, why), where
tracker is the state tracker's function the call also goes to ("zvState"
and the slot's name unless the list gives it as Slot=TrackerName), or a
null pointer, trip says whether a round trip comes before it, and leave
whether the call takes its context out of the mode (state the tracker does
not hold), for the reason why (a "leave Name: reason" line). The calls of
the "current:" line (patterns ending in *, matched against the attribute
calls of the dispatch list) also get an entry of PRELOAD_CURRENT_ENTRIES:
Y(glName, slot of the current-pointer table, component type, components,
takes a texture unit first, takes a vector). The calls of the "readback:"
line (group names, call names and patterns, "-Name" taking one out again)
get an entry of PRELOAD_READBACK_ENTRIES: Z(glName), the calls whose state
the tracker's hardware query reads back after a display list that holds
them has run; those of the "atonce:" line (named the same ways) an entry of
PRELOAD_ATONCE_ENTRIES: A(glName), the calls GL runs at once while a list is
being compiled. PRELOAD_GROUP_NAMES(N) names the groups, N("name"), and
PRELOAD_SLOT_GROUPS(G) gives G(Slot, group index) for each slot a round trip
may send: the group of the list it belongs to, "enables" for Enable and
Disable, "client" for the client-state calls, "other" for the rest. A slot of
an ARB or EXT function also gets an entry under GL's core name when GL
declares one.
"""
import re
import sys

calls_path, list_path, out_path = sys.argv[1:4]

slots = {}
for line in open(list_path):
    m = re.match(r"\s*X\((.*), (\w+), \((.*)\)\) /\* \d+ \*/", line)
    if m:
        slots[m.group(2)] = (m.group(1), m.group(3))

tracked, trips, leaves, order, currents = {}, set(), {}, [], []
members, readback, atonce = {}, set(), set()

# The attribute calls and where the per-vertex stage's table of
# current-attribute pointers keeps their data (zv_current_pointers.h): the
# slot of each call's format.
CTYPES = {"b": "GLbyte", "ub": "GLubyte", "s": "GLshort", "us": "GLushort", "i": "GLint",
          "ui": "GLuint", "f": "GLfloat", "d": "GLdouble"}


def current_slot(name):
    m = re.match(r"(Color|SecondaryColor|Normal|TexCoord|MultiTexCoord|FogCoord|EdgeFlag|Index)"
                 r"([1-4]?)(b|ub|s|us|i|ui|f|d)?(v?)(ARB|EXT)?$", name)
    if not m:
        return None
    family, n, t, vec = m.group(1), int(m.group(2) or 1), m.group(3), m.group(4) == "v"
    colour_order = ["b", "ub", "s", "us", "i", "ui", "f", "d"]
    if family == "Color" and n in (3, 4):
        slot = 930 + 2 * colour_order.index(t) + (n == 4)
    elif family == "SecondaryColor" and n == 3:
        slot = 947 + colour_order.index(t)
    elif family == "Normal" and n == 3 and t in "b s i f d".split():
        slot = 924 + ["b", "s", "i", "f", "d"].index(t)
    elif family in ("TexCoord", "MultiTexCoord") and t in ("s", "i", "f", "d"):
        slot = 963 + 8 * (["s", "i", "f", "d"].index(t) * 4 + n - 1)
    elif family == "FogCoord" and t in ("f", "d"):
        slot = 919 + (t == "d")
    elif family == "EdgeFlag" and t is None:
        return (922, "GLboolean", 1, False, vec)
    elif family == "Index" and t in ("ub", "s", "i", "f", "d"):
        slot = 1 + ["ub", "s", "i", "f", "d"].index(t)
    else:
        return None
    return (slot, CTYPES[t], n, family == "MultiTexCoord", vec)


current_call = {}
for slot_name in slots:
    if current_slot(slot_name):
        current_call[slot_name] = current_slot(slot_name)
declared = set()
for header in ("/usr/include/GL/gl.h", "/usr/include/GL/glext.h"):
    for line in open(header, errors="replace"):
        m = re.match(r"GLAPI .*?APIENTRY (gl\w+) \(", line)
        if m:
            declared.add(m.group(1))
for raw in open(calls_path):
    line = raw.split("#", 1)[0]
    if not line.strip():
        continue
    if line[0].isspace():
        names = line  # an indented line goes on with the group above
    else:
        group, _, names = line.strip().partition(":")
    if group.startswith("leave "):
        # leave Name: why the tracker cannot hold the state the call sets
        name = group.split()[1]
        if name not in slots:
            sys.exit(f"{calls_path}: {name} is no dispatch slot")
        if name not in order:
            order.append(name)
        leaves[name] = names.strip().replace('"', "'")
        continue
    entries = names.split()
    if group.strip() in ("readback", "atonce"):
        chosen_set = readback if group.strip() == "readback" else atonce
        for token in entries:
            drop = token.startswith("-")
            token = token.lstrip("-")
            if token in members:
                chosen = members[token]
            else:
                chosen = [n for n in order
                          if (n.startswith(token[:-1]) if token.endswith("*") else n == token)]
                if not chosen:
                    sys.exit(f"{calls_path}: {token} names no call of the list")
            for n in chosen:
                if drop:
                    chosen_set.discard(n)
                else:
                    chosen_set.add(n)
        continue
    if group.strip() == "current":
        entries = [n for pattern in entries for n in slots
                   if (n.startswith(pattern[:-1]) if pattern.endswith("*") else n == pattern) and n in current_call]
    for entry in entries:
        name, _, tracker_name = entry.partition("=")
        members.setdefault(group.strip(), []).append(name)
        if name not in slots:
            sys.exit(f"{calls_path}: {name} is no dispatch slot")
        if name not in order:
            order.append(name)
        kind = group.strip()
        if kind == "trip":
            trips.add(name)
        elif kind == "current":
            currents.append(name)
        elif kind != "watch":
            tracked[name] = "zvState" + (tracker_name or name)


def args_of(params):
    if params.strip() in ("", "void"):
        return ""
    names = []
    for p in params.split(","):
        m = re.search(r"(\w+)\s*(\[\d*\])?\s*$", p.strip())
        names.append(m.group(1))
    return ", ".join(names)


lines = [
    "// Generated by tools/gen_roundtrip_list.py from tools/preload/roundtrip-calls.txt.",
    "#pragma once",
    "",
    "#define PRELOAD_ROUNDTRIP_ENTRIES(X) \\",
]
def gl_names_of(name):
    """The slot's own name, and the core name of an ARB or EXT function where
    GL declares one (glActiveTexture for ActiveTextureARB)."""
    gl_names = ["gl" + name]
    for suffix in ("ARB", "EXT"):
        if name.endswith(suffix) and "gl" + name[: -len(suffix)] in declared and name[: -len(suffix)] not in slots:
            gl_names.append("gl" + name[: -len(suffix)])
    return gl_names


for name in order:
    ret, params = slots[name]
    for gl_name in gl_names_of(name):
        lines.append(
            f"    X({gl_name}, {name}, {ret}, ({params}), ({args_of(params)}), "
            f"{chr(34) + tracked[name] + chr(34) if name in tracked else 'static_cast<const char *>(nullptr)'}, "
            f"{'true' if name in trips else 'false'}, {'true' if name in leaves else 'false'}, "
            f"{chr(34) + leaves[name] + chr(34) if name in leaves else 'static_cast<const char *>(nullptr)'}) \\"
        )
lines.append("")
lines.append("#define PRELOAD_CURRENT_ENTRIES(Y) \\")
for name in currents:
    slot, ctype, n, multi, vec = current_call[name]
    for gl_name in gl_names_of(name):
        lines.append(f"    Y({gl_name}, {slot}, {ctype}, {n}, {'true' if multi else 'false'}, "
                     f"{'true' if vec else 'false'}) \\")
lines.append("")
group_names = [g for g in members if g not in ("trip", "watch", "readback", "atonce", "current", "begin")]
group_names += ["current", "enables", "client", "other"]
slot_group = {}
for g in members:
    if g in group_names:
        for n in members[g]:
            slot_group.setdefault(n, group_names.index(g))
for n in slots:
    if n in slot_group:
        continue
    if re.match(r"(Enable|Disable)$", n):
        slot_group[n] = group_names.index("enables")
    elif re.search(r"(Pointer(ARB|EXT|NV)?|ClientState|ClientActiveTextureARB|VertexAttribArrayARB|BindBufferARB|"
                   r"PixelStore[fi])$", n):
        slot_group[n] = group_names.index("client")
    elif current_slot(n) or n.startswith("VertexAttrib") or n.startswith("WindowPos"):
        slot_group[n] = group_names.index("current")
    else:
        slot_group[n] = group_names.index("other")
lines.append("#define PRELOAD_GROUP_NAMES(N) \\")
for g in group_names:
    lines.append(f'    N("{g}") \\')
lines.append("")
lines.append("#define PRELOAD_SLOT_GROUPS(G) \\")
for n in slots:
    lines.append(f"    G({n}, {slot_group[n]}) \\")
lines.append("")
for macro, chosen in (("PRELOAD_READBACK_ENTRIES(Z)", readback), ("PRELOAD_ATONCE_ENTRIES(A)", atonce)):
    lines.append(f"#define {macro} \\")
    for name in order:
        if name in chosen:
            for gl_name in gl_names_of(name):
                lines.append(f"    {macro[-2]}({gl_name}) \\")
    lines.append("")
open(out_path, "w").write("\n".join(lines) + "\n")
