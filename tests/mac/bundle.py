#!/usr/bin/env python3
"""Checks the Mac libraries cross-built here, which cannot run here, by reading them: their Mach-O
headers and load commands directly, their export tries and bind tables through LLVM's
llvm-objdump and llvm-nm.

  bundle.py check <file> --stubs <sdk> --arch <arch>=<minimum macOS>... [--exports <list> |
            --natives <HashLink.hx>]
      The file holds exactly the architectures named, each a Mach-O bundle of its processor
      whose export trie holds exactly the names of the list (the linker's list, exports.mac) or
      an hlp_ entry for each native the Haxe side declares, when one is given; that loads only Apple's system
      libraries, at the install paths of our stubs, and binds from each only symbols its stub
      names; that binds nothing of a C++ runtime, of GNUstep or of Linux; whose minimum macOS
      is the one given; and, on arm64, that carries a valid ad-hoc signature.
  bundle.py stubs-used --stubs <sdk> <file>...
      Every symbol our stubs name, for each architecture, is bound by one of the files: the
      stubs name nothing the library does not use. Each stub lies at its library's install path
      in the folder laid out as an SDK.
  bundle.py objects <dir>
      Every object under dir is a 32-bit x86 Mach-O object, and each compiled from Objective-C
      is built for the fragile runtime of 32-bit Macs.
"""
import argparse
import hashlib
import os
import re
import struct
import subprocess
import sys

import yaml

CPU_TYPES = {"x86_64": 0x01000007, "arm64": 0x0100000C, "i386": 7}
MH_OBJECT, MH_BUNDLE = 0x1, 0x8
LC_REQ_DYLD = 0x80000000
LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB = 0xC, 0x18 | LC_REQ_DYLD, 0x1F | LC_REQ_DYLD
LC_LAZY_LOAD_DYLIB, LC_LOAD_UPWARD_DYLIB = 0x20, 0x23 | LC_REQ_DYLD
LC_RPATH, LC_CODE_SIGNATURE = 0x1C | LC_REQ_DYLD, 0x1D
LC_VERSION_MIN_MACOSX, LC_BUILD_VERSION = 0x24, 0x32
PLATFORM_MACOS = 1
# Symbols that would mean a C++ runtime, GNU's Objective-C runtime or GNUstep, or Linux's C
# library had come in.
LEAKS = re.compile(
    r"^(__Z|___cxa_|___gxx_|___cxx|__Unwind_(?!Resume$)|_objc_msg_lookup|_objc_get_class|"
    r"___objc_exec_class|___gnu_objc|__objc_class_name_|_GS|_GNUstep|_NSConstantString|"
    r"___errno_location|___libc_|___tls_get_addr|___gmon_start__|_X[A-Z])|@GLIBC")

failures = []


def fail(message):
    failures.append(message)
    print("FAIL: " + message)


def expect(what, actual, expected):
    if actual != expected:
        fail(f"{what}: {actual!r}, expected {expected!r}")


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


class TapiLoader(yaml.SafeLoader):
    """A YAML loader that takes the text stubs' document tag for a plain mapping."""


TapiLoader.add_constructor("!tapi-tbd", TapiLoader.construct_mapping)


def short_name(install_name):
    """What LLVM's tools call a library in a bind table: AppKit, libobjc, libSystem."""
    leaf = os.path.basename(install_name)
    if leaf.endswith(".dylib"):
        leaf = re.sub(r"\.[A-Z]$", "", leaf[: -len(".dylib")])
    return leaf


def load_stubs(sdk):
    """The text stubs of the folder laid out as an SDK, each at its library's install path:
    {short name: (install name, {arch: set of symbols}, [re-exported install names])}"""
    stubs = {}
    paths = sorted(os.path.join(folder, name) for folder, _, names in os.walk(sdk)
                   for name in names if name.endswith(".tbd"))
    for path in paths:
        with open(path) as f:
            stub = yaml.load(f, Loader=TapiLoader)
        # A framework's stub is its install path's; a library's drops its version letter, as
        # an SDK names them (usr/lib/libobjc.tbd for /usr/lib/libobjc.A.dylib).
        where = "/" + os.path.relpath(path, sdk)
        install = re.sub(r"\.[A-Z]\.dylib$", ".tbd", stub["install-name"])
        if install == stub["install-name"]:
            install += ".tbd"
        if where != install:
            fail(f"{where}: the stub of {stub['install-name']}, not at its install path")
        symbols = {}
        for entry in stub.get("exports", []):
            names = list(entry.get("symbols", []))
            names += ["_OBJC_CLASS_$_" + c for c in entry.get("objc-classes", [])]
            for target in entry["targets"]:
                symbols.setdefault(target.split("-")[0], set()).update(names)
        reexports = [
            library for entry in stub.get("reexported-libraries", []) for library in entry["libraries"]
        ]
        stubs[short_name(stub["install-name"])] = (stub["install-name"], symbols, reexports)
    return stubs


def slices(data):
    """{arch: (offset, size)} of a universal file, or of the one Mach-O file it is."""
    magic = struct.unpack(">I", data[:4])[0]
    if magic == 0xCAFEBABE:
        count = struct.unpack(">I", data[4:8])[0]
        found = {}
        for i in range(count):
            cputype, _, offset, size, _ = struct.unpack(">iiIII", data[8 + 20 * i : 28 + 20 * i])
            arch = next((a for a, t in CPU_TYPES.items() if t == cputype), hex(cputype))
            found[arch] = (offset, size)
        return found
    cputype = struct.unpack("<i", data[4:8])[0]
    arch = next((a for a, t in CPU_TYPES.items() if t == cputype), hex(cputype))
    return {arch: (0, len(data))}


def load_commands(image):
    """The Mach-O header's file type and cpu type, and its load commands as (cmd, bytes)."""
    magic, cputype, _, filetype, ncmds, _ = struct.unpack("<IiiIII", image[:24])
    if magic not in (0xFEEDFACF, 0xFEEDFACE):
        return None, None, []
    offset = 32 if magic == 0xFEEDFACF else 28
    commands = []
    for _ in range(ncmds):
        cmd, size = struct.unpack("<II", image[offset : offset + 8])
        commands.append((cmd, image[offset : offset + size]))
        offset += size
    return filetype, cputype, commands


def dylib_name(command):
    name_offset = struct.unpack("<I", command[8:12])[0]
    return command[name_offset:].split(b"\0")[0].decode()


def version(packed):
    return f"{packed >> 16}.{(packed >> 8) & 0xFF}" + (f".{packed & 0xFF}" if packed & 0xFF else "")


def minimum_macos(commands):
    for cmd, body in commands:
        if cmd == LC_BUILD_VERSION:
            platform, minos = struct.unpack("<II", body[8:16])
            return version(minos) if platform == PLATFORM_MACOS else f"platform {platform}"
        if cmd == LC_VERSION_MIN_MACOSX:
            return version(struct.unpack("<I", body[8:12])[0])
    return None


def check_signature(arch, image, commands):
    """An ad-hoc signature whose code directory hashes every page before it, as the kernel
    checks them when it maps the pages of an arm64 bundle."""
    found = [body for cmd, body in commands if cmd == LC_CODE_SIGNATURE]
    if len(found) != 1:
        fail(f"{arch}: {len(found)} code signatures, expected one")
        return
    dataoff, datasize = struct.unpack("<II", found[0][8:16])
    blob = image[dataoff : dataoff + datasize]
    magic, length, count = struct.unpack(">III", blob[:12])
    expect(f"{arch}: signature's magic", hex(magic), hex(0xFADE0CC0))
    directories = []
    for i in range(count):
        slot, offset = struct.unpack(">II", blob[12 + 8 * i : 20 + 8 * i])
        if slot == 0:
            directories.append(blob[offset:])
    if len(directories) != 1:
        fail(f"{arch}: {len(directories)} code directories, expected one")
        return
    cd = directories[0]
    (cd_magic, _, cd_version, flags, hash_offset, ident_offset, special_slots, code_slots,
     code_limit, hash_size, hash_type, _, page_shift) = struct.unpack(">IIIIIIIIIBBBB", cd[:40])
    expect(f"{arch}: code directory's magic", hex(cd_magic), hex(0xFADE0C02))
    # Ad hoc (0x2), made by the linker (0x20000): no certificate, and nothing else asked of it.
    expect(f"{arch}: signature flags", hex(flags), hex(0x20002))
    expect(f"{arch}: hash", (hash_type, hash_size), (2, 32))  # SHA-256
    expect(f"{arch}: signed up to the signature", code_limit, dataoff)
    identifier = cd[ident_offset:].split(b"\0")[0]
    if not identifier:
        fail(f"{arch}: the signature names no identifier")
    page = 1 << page_shift
    expect(f"{arch}: pages hashed", code_slots, (code_limit + page - 1) // page)
    bad = [
        i for i in range(code_slots)
        if cd[hash_offset + 32 * i : hash_offset + 32 * (i + 1)]
        != hashlib.sha256(image[i * page : min(code_limit, (i + 1) * page)]).digest()
    ]
    if bad:
        fail(f"{arch}: {len(bad)} of {code_slots} page hashes wrong, the first at page {bad[0]}")
    print(f"{arch}: ad-hoc signature of {code_slots} pages of {page} bytes, version "
          f"{cd_version:#x}, {special_slots} special slots, '{identifier.decode()}'")


def exported(path, arch):
    out = run("llvm-objdump", "--macho", f"--arch={arch}", "--exports-trie", path)
    return sorted(line.split()[1] for line in out.splitlines() if line.startswith("0x"))


def bound(path, arch):
    """The (library, symbol) pairs of the bind and lazy-bind tables; weak binds name no library:
    (None, symbol)."""
    out = run("llvm-objdump", "--macho", f"--arch={arch}", "--bind", "--lazy-bind", "--weak-bind",
              path)
    pairs = set()
    table = None
    for line in out.splitlines():
        if line.endswith("table:"):
            table = line.split()[0]
            continue
        fields = line.split()
        if not fields or fields[0] == "segment" or not fields[0].startswith("__"):
            continue
        if table == "Weak":
            pairs.add((None, fields[-1]))
        else:
            pairs.add((fields[-2], fields[-1]))
    return pairs


def undefined(path, arch):
    out = run("llvm-nm", "-m", "--undefined-only", f"--arch={arch}", path)
    found = set()
    for line in out.splitlines():
        match = re.search(r"external (\S+) \(from (\S+)\)", line)
        if match:
            found.add((match.group(2), match.group(1)))
        elif line.strip():
            found.add((None, line.split()[-1]))
    return found


def expected_exports(args):
    if not args.exports and not args.natives:
        return None
    if args.exports:
        with open(args.exports) as f:
            return sorted(line.strip() for line in f if line.strip())
    with open(args.natives) as f:
        names = re.findall(r'@:hlNative\("vantorel", "([a-z_]+)"\)', f.read())
    return sorted("_hlp_" + name for name in names)


def check(args):
    stubs = load_stubs(args.stubs)
    install_names = {stub[0]: name for name, stub in stubs.items()}
    with open(args.file, "rb") as f:
        data = f.read()
    wanted = dict(item.split("=") for item in args.arch)
    found = slices(data)
    expect("architectures", sorted(found), sorted(wanted))
    exports = expected_exports(args)
    for arch, minimum in wanted.items():
        if arch not in found:
            continue
        offset, size = found[arch]
        image = data[offset : offset + size]
        filetype, cputype, commands = load_commands(image)
        expect(f"{arch}: file type", filetype, MH_BUNDLE)
        expect(f"{arch}: processor", cputype, CPU_TYPES[arch])
        if exports is not None:
            expect(f"{arch}: exports", exported(args.file, arch), exports)

        libraries = [dylib_name(body) for cmd, body in commands
                     if cmd in (LC_LOAD_DYLIB, LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB,
                                LC_LAZY_LOAD_DYLIB, LC_LOAD_UPWARD_DYLIB)]
        for library in libraries:
            if library not in install_names:
                fail(f"{arch}: loads {library}, which is none of our stubs' libraries")
            if not re.match(r"^(/System/Library/Frameworks/[A-Za-z]+\.framework/Versions/[A-Z]/"
                            r"[A-Za-z]+|/usr/lib/lib[A-Za-z]+\.[A-Z]\.dylib)$", library):
                fail(f"{arch}: loads {library}, not at a system library's install path")
        if any(cmd == LC_RPATH for cmd, _ in commands):
            fail(f"{arch}: has a run-path search path")
        kinds = {cmd for cmd, _ in commands} & {LC_LOAD_WEAK_DYLIB, LC_REEXPORT_DYLIB,
                                                 LC_LAZY_LOAD_DYLIB, LC_LOAD_UPWARD_DYLIB}
        if kinds:
            fail(f"{arch}: loads libraries otherwise than plainly: {sorted(kinds)}")

        binds = bound(args.file, arch)
        expect(f"{arch}: the symbol table's undefined symbols", sorted(undefined(args.file, arch),
               key=str), sorted(binds, key=str))
        for library, symbol in sorted(binds, key=str):
            if library is None:
                continue  # a weak definition of our own, coalesced with any other
            stub = stubs.get(library)
            if stub is None:
                fail(f"{arch}: binds {symbol} from {library}, which has no stub")
            elif symbol not in stub[1].get(arch, set()):
                fail(f"{arch}: binds {symbol} from {library}, whose stub has no such symbol")
        leaked = sorted(symbol for _, symbol in binds if LEAKS.search(symbol))
        leaked += [symbol for symbol in exported(args.file, arch) if LEAKS.search(symbol)]
        if leaked:
            fail(f"{arch}: symbols of a C++ runtime, GNUstep or Linux: {leaked}")

        expect(f"{arch}: minimum macOS", minimum_macos(commands), minimum)
        signed = any(cmd == LC_CODE_SIGNATURE for cmd, _ in commands)
        if arch == "arm64":
            check_signature(arch, image, commands)
        print(f"{arch}: {len(exported(args.file, arch))} exports; binds {len(binds)} symbols from "
              f"{', '.join(short_name(l) for l in libraries)}; macOS {minimum_macos(commands)}"
              f"{'; signed' if signed else ''}")


def stubs_used(args):
    stubs = load_stubs(args.stubs)
    binds = {}
    for path in args.files:
        with open(path, "rb") as f:
            found = slices(f.read())
        for arch in found:
            binds.setdefault(arch, set()).update(bound(path, arch))
    for name, (_, symbols, reexports) in stubs.items():
        for arch, names in symbols.items():
            unused = sorted(s for s in names if (name, s) not in binds.get(arch, set()))
            if unused:
                fail(f"{name} ({arch}): the stub names what no library binds: {unused}")
        for library in reexports:
            if short_name(library) not in stubs:
                fail(f"{name}: re-exports {library}, which has no stub")
    print(f"every stub symbol is bound, for {', '.join(sorted(binds))}")


def objects(args):
    count = 0
    for folder, _, names in os.walk(args.folder):
        for name in names:
            if not name.endswith(".o") or "CompilerId" in folder:
                continue
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                image = f.read()
            filetype, cputype, commands = load_commands(image)
            expect(f"{name}: file type", filetype, MH_OBJECT)
            expect(f"{name}: processor", cputype, CPU_TYPES["i386"])
            sections = run("llvm-objdump", "--macho", "--section-headers", path)
            if name.endswith(".m.o"):
                # The fragile runtime's module record, and none of the modern runtime's lists.
                if "__module_info" not in sections:
                    fail(f"{name}: no module record of the fragile Objective-C runtime")
                if "__objc_classlist" in sections or "__objc_classrefs" in sections:
                    fail(f"{name}: laid out for the modern Objective-C runtime")
            count += 1
    if count == 0:
        fail(f"no objects under {args.folder}")
    print(f"{count} objects for 32-bit x86")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    commands = parser.add_subparsers(dest="command", required=True)
    c = commands.add_parser("check")
    c.add_argument("file")
    c.add_argument("--stubs", required=True)
    c.add_argument("--arch", action="append", required=True)
    which = c.add_mutually_exclusive_group()
    which.add_argument("--exports")
    which.add_argument("--natives")
    u = commands.add_parser("stubs-used")
    u.add_argument("--stubs", required=True)
    u.add_argument("files", nargs="+")
    o = commands.add_parser("objects")
    o.add_argument("folder")
    args = parser.parse_args()
    {"check": check, "stubs-used": stubs_used, "objects": objects}[args.command](args)
    if failures:
        print(f"{len(failures)} failed checks")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
