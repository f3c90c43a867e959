#!/usr/bin/env python3
"""Makes the two tables of declarations_test from what clang parsed of mac/'s declarations of
Foundation and AppKit (mac/apple/include): its AST dump, read on standard input.

  clang -Xclang -ast-dump -fsyntax-only ... AppKit.h | declarations.py <ours.m> <gnustep.m>

<ours.m> is compiled against those declarations: every method they declare, with its class,
its kind and the encodings of its result and argument types as they declare them; and every
enumeration constant and size of a type they declare. <gnustep.m> is compiled against GNUstep's
own headers: the same constants and sizes, as GNUstep declares them.
"""
import re
import sys

DECLARATIONS = re.compile(r"mac/apple/include/(Foundation|AppKit)/\w+\.h$")
# A node of the dump: its depth (two characters a level), its kind and the rest of its line.
NODE = re.compile(r"^((?:[| ] )*)[|`]-(\w+) (.*)$")
FILE = re.compile(r"<([^<>:]+\.h):\d+")
QUOTED = re.compile(r"'([^']*)'")


def parse(lines):
    """The methods of each class (with its protocols'), and the constants and type names, that
    the declarations of Foundation and AppKit name."""
    current_file = None
    owner = None  # (kind, name) of the top-level declaration being read
    method = None
    methods = {}  # owner -> [(class method, selector, result, [argument types], line)]
    protocols = {}  # class -> [protocol]
    constants, types = [], []
    for line in lines:
        node = NODE.match(line.rstrip("\n"))
        if not node:
            continue
        depth, kind, rest = len(node.group(1)) // 2, node.group(2), node.group(3)
        where = FILE.search(rest)
        if where:
            current_file = where.group(1)
        ours = current_file is not None and DECLARATIONS.search(current_file)
        if depth == 0:
            owner, method = None, None
            name = rest.split()[-1]
            if not ours:
                continue
            if kind in ("ObjCInterfaceDecl", "ObjCProtocolDecl"):
                owner = (kind, name)
            elif kind == "ObjCCategoryDecl":
                owner = ("category", None)
            elif kind == "EnumDecl":
                owner = ("enum", None)
            elif kind == "TypedefDecl":
                types.append(QUOTED.split(rest)[0].split()[-1])
            continue
        if owner is None:
            continue
        if depth == 1 and kind == "ObjCInterface" and owner[0] == "category":
            owner = ("ObjCInterfaceDecl", QUOTED.search(rest).group(1))
        elif depth == 1 and kind == "ObjCProtocol" and owner[0] == "ObjCInterfaceDecl":
            protocols.setdefault(owner[1], []).append(QUOTED.search(rest).group(1))
        elif depth == 1 and kind == "ObjCMethodDecl":
            match = re.search(r" ([+-]) (\S+) '([^']*)'", rest)
            number = re.search(r"<line:(\d+)", rest)
            method = (match.group(1) == "+", match.group(2), match.group(3), [],
                      f"{current_file.rsplit('/', 1)[-1]}:{number.group(1) if number else '?'}")
            methods.setdefault(owner, []).append(method)
        elif depth == 2 and kind == "ParmVarDecl" and method is not None:
            method[3].append(QUOTED.search(rest).group(1))
        elif depth == 1 and kind == "EnumConstantDecl":
            constants.append(QUOTED.split(rest)[0].split()[-1])
    classes = []
    for (kind, name), declared in methods.items():
        if kind == "ObjCInterfaceDecl":
            classes += [(name, m) for m in declared]
    for name, names in protocols.items():
        for protocol in names:
            classes += [(name, m) for m in methods.get(("ObjCProtocolDecl", protocol), [])]
    return classes, constants, types


def encoded(type_name):
    # A method's own class, as the compiler takes instancetype.
    return "@encode(%s)" % ("id" if type_name == "instancetype" else type_name)


def values(constants, types):
    rows = [f'    {{"{name}", (long long){name}}},' for name in constants]
    rows += [f'    {{"sizeof({name})", (long long)sizeof({name})}},' for name in types]
    return "\n".join(rows)


def main():
    classes, constants, types = parse(sys.stdin)
    if not classes or not constants or not types:
        sys.exit("declarations.py: no methods, constants or types in the dump")
    made = "/* Made by tests/gnustep/declarations.py from mac/apple/include. */\n"
    methods = []
    for name, (class_method, selector, result, arguments, line) in classes:
        encodings = ", ".join([encoded(result)] + [encoded(a) for a in arguments] + ["NULL"])
        methods.append(f'    {{"{name}", "{selector}", {int(class_method)}, "{line}",\n'
                       f'     (const char *const[]){{{encodings}}}}},')
    with open(sys.argv[1], "w") as f:
        f.write(made + "#import <AppKit/AppKit.h>\n\n#include \"declarations.h\"\n\n"
                "const struct declared_method declared_methods[] = {\n" + "\n".join(methods) +
                "\n    {NULL, NULL, 0, NULL, NULL},\n};\n\n"
                "const struct declared_value declared_values_ours[] = {\n" +
                values(constants, types) + "\n    {NULL, 0},\n};\n")
    with open(sys.argv[2], "w") as f:
        f.write(made + "#import <AppKit/AppKit.h>\n\n#include \"declarations.h\"\n\n"
                "const struct declared_value declared_values_gnustep[] = {\n" +
                values(constants, types) + "\n    {NULL, 0},\n};\n")


if __name__ == "__main__":
    main()
