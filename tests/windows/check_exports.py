#!/usr/bin/env python3
"""The Windows DLL exports, by their plain names, exactly what the Linux
library exports.

    check_exports.py OBJDUMP DLL LINUX_LIBRARY

OBJDUMP is the cross toolchain's objdump; the DLL's names come from its
export table (objdump -p), the Linux library's from its dynamic symbol table
(nm -D --defined-only). Prints the differences and fails on any."""
import subprocess
import sys


def dll_exports(objdump, dll):
    text = subprocess.run([objdump, "-p", dll], check=True, capture_output=True, text=True).stdout
    names, in_table = [], False
    for line in text.splitlines():
        if line.startswith("[Ordinal/Name Pointer] Table"):
            in_table = True
            continue
        if in_table:
            line = line.strip()
            if not line:
                break
            # "[   0] SPULoad"
            names.append(line.split("]", 1)[1].strip())
    return names


def linux_exports(library):
    text = subprocess.run(["nm", "-D", "--defined-only", "--format=posix", library],
                          check=True, capture_output=True, text=True).stdout
    names = []
    for line in text.splitlines():
        fields = line.split()
        if len(fields) >= 2 and fields[1] != "A":  # version nodes carry no code
            names.append(fields[0].split("@", 1)[0])
    return names


def main():
    objdump, dll, library = sys.argv[1:4]
    windows = dll_exports(objdump, dll)
    linux = set(linux_exports(library))
    ok = True
    decorated = [n for n in windows if "@" in n or n.startswith("_")]
    if decorated:
        print("decorated DLL exports:", " ".join(sorted(decorated)))
        ok = False
    if len(windows) != len(set(windows)):
        print("DLL exports a name twice")
        ok = False
    for label, names in (("only in the DLL:", set(windows) - linux), ("only in the Linux library:", linux - set(windows))):
        if names:
            print(label, " ".join(sorted(names)))
            ok = False
    if not linux:
        print("the Linux library exports nothing")
        ok = False
    print("exports: %d in the DLL, %d in the Linux library, %s" % (len(windows), len(linux), "equal" if ok else "DIFFERENT"))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
