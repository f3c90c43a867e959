#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus into corpus/: readable cases encoded in the byte layout that
primitives_fuzzer.cpp decodes. Run it again after changing that layout."""
import os
import re
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

# The primitives in the table's order, which is the fuzzer's: the table's rows are CMake calls,
# one a line (src/primitives.cmake).
with open(os.path.join(HERE, "..", "..", "src", "primitives.cmake")) as table:
    PRIMITIVES = re.findall(r"^vantorel_primitive\(([a-z_]+) ", table.read(), re.MULTILINE)


def word(i):
    return struct.pack(">i", i)


# Host values (decode_value).
def null():
    return b"\x00"


def boolean(b):
    return bytes([1, int(b)])


def integer(i):
    return b"\x02" + word(i)


def floating(pick):  # 0: 3.0 (an int in hxcpp), 1: 0.5, 3: 255.0, 4: 256.0, 6: 1e300
    return bytes([4, pick])


def string(b):
    assert len(b) < 40
    return bytes([5, len(b)]) + b


def long_string(chunk, log2_repeats):  # the text repeated 2**log2_repeats times, up to 70000 bytes
    return bytes([6, len(chunk) - 1]) + chunk + bytes([log2_repeats])


def array(*elements):
    return bytes([7, len(elements)]) + b"".join(elements)


FIELD_PICKS = {"count": 0, "descriptions": 1, "extensions": 2, "w": 3, "__s": 4, "": 5}


def objectlike(kind, fields):
    out = bytes([kind, len(fields)])
    for name, v in fields:
        out += bytes([FIELD_PICKS[name]]) + v
    return out


def obj(*fields):
    return objectlike(8, fields)


def instance(*fields):
    return objectlike(9, fields)


def function():
    return b"\x0b"


# Filter arguments (decode_filters).
def any_filters(v):
    return b"\x03" + v


def count(n):
    return bytes([4, n])


def count_value(v):
    return b"\x07" + v


def strings(*items):
    return bytes([0, len(items)]) + b"".join(bytes([0, len(s)]) + s for s in items)


def mixed(*elements):  # each a bytes string (a text) or ("value", encoded value)
    out = bytes([0, len(elements)])
    for e in elements:
        out += b"\x07" + e[1] if isinstance(e, tuple) else bytes([0, len(e)]) + e
    return out


def long_strings(text, log2_n):  # 2**log2_n elements, all the same text
    return bytes([6, len(text)]) + text + bytes([log2_n])


def filters(cnt=None, descriptions=None, extensions=None, label=None, second_count=None, kind=0):
    mask = (kind << 5) | (cnt is not None) | (descriptions is not None) << 1
    mask |= (extensions is not None) << 2 | (label is not None) << 3 | (second_count is not None) << 4
    out = bytes([0, mask])
    for part in (label, cnt, descriptions, extensions, second_count):
        if part is not None:
            out += part
    return out


# Scripted answers (decode_answers).
def answers(texts=None, ints=None, screen=None, paths=None, stored=None):
    mask = (texts is not None) | (ints is not None) << 1 | (screen is not None) << 2
    mask |= (paths is not None) << 3 | (stored is not None) << 4
    out = bytes([mask])
    if texts is not None:  # five of: None (no line), "null", b"..." (a text)
        for t in texts:
            out += b"\x00" if t is None else b"\x01" if t == "null" else bytes([3, len(t)]) + t
    if ints is not None:  # four ints or None
        for i in ints:
            out += b"\x00" if i is None else b"\x02" + word(i)
    if screen is not None:
        out += word(screen[0]) + word(screen[1])
    if paths is not None:
        if paths == "generated":
            out += b"\xff"
        else:
            out += bytes([len(paths)])
            for p in paths:
                out += b"\x00" if p is None else bytes([1, len(p)]) + p
    if stored is not None:  # registry_set_value's answer
        out += bytes([stored]) if stored in (0, 1) else b"\x02" + word(stored)
    return out


def call(name, *args):
    return bytes([PRIMITIVES.index(name)]) + b"".join(args)


def call_on_worker(name, *args):  # the call made on a thread of its own
    return bytes([PRIMITIVES.index(name) | 0x70]) + b"".join(args)


T = string(b"title")
M = string(b"message")
ALL_ANSWERS = answers(texts=[b"/saved", b"/folder", b"text", b"/var/tmp/", b"stored"],
                      ints=[1, 7, 2, 1], screen=(1280, 1024), paths=[b"/a", None, b"/c"])

SEEDS = {
    "every_primitive": b"\x00" + b"".join([
        call("vantorel_init"),
        call("dialogs_message_box", T, M, boolean(1)),
        call("dialogs_dialog_box", T, M, boolean(0)),
        call("dialogs_save_file", T, M, string(b"/tmp"), any_filters(null())),
        call("dialogs_open_file", T, M, any_filters(null())),
        call("dialogs_folder", T, M),
        call("clipboard_set_text", string(b"hello")),
        call("clipboard_get_text"),
        call("clipboard_clear"),
        call("misc_get_key_state", integer(65)),
        call("browser_launch", string(b"http://localhost/")),
        call("fileutils_get_temp_folder"),
        call("display_get_screen_size"),
        call("registry_set_value", integer(0), string(b"Software\\x"), string(b"n"), string(b"v")),
        call("registry_get_value", integer(0), string(b"Software\\x"), string(b"n")),
        call("registry_delete_key", integer(0), string(b"Software\\x")),
    ]),
    "every_answer": ALL_ANSWERS + b"".join(call(p) if i in (0, 7, 8, 11, 12) else b""
                                           for i, p in enumerate(PRIMITIVES)) +
    call("dialogs_save_file", T, M, string(b"/"), any_filters(integer(3))) +
    call("dialogs_open_file", T, M, any_filters(string(b"x"))) +
    call("dialogs_folder", T, M) + call("dialogs_dialog_box", T, M, boolean(1)) +
    call("clipboard_set_text", string(b"")) + call("misc_get_key_state", integer(-1)) +
    call("browser_launch", string(b"")) +
    call("registry_get_value", integer(1), string(b""), string(b"")),
    "answers_null_and_empty": answers(texts=["null", b"", "null", b"", "null"], ints=[0, 0, 0, 0],
                                      screen=(0, 0), paths=[None]) +
    call("clipboard_get_text") + call("fileutils_get_temp_folder") +
    call("dialogs_open_file", T, M, any_filters(null())),
    "generated_paths": answers(paths="generated") + call("dialogs_open_file", T, M,
                                                        any_filters(null())),
    "filters_two_of_three": b"\x00" + call(
        "dialogs_save_file", T, M, string(b"/"),
        filters(count(2), strings(b"Text", b"Images", b"All"), strings(b"*.txt", b"*.png", b"*"))) +
    call("dialogs_open_file", T, M,
         filters(count(2), strings(b"Text", b"Images", b"All"), strings(b"*.txt", b"*.png", b"*"))),
    "filters_count_zero": b"\x00" + call("dialogs_open_file", T, M,
                                         filters(count(0), strings(), strings())) +
    call("dialogs_open_file", T, M, filters(count(0), extensions=strings())),
    "filters_count_extremes": b"\x00" + b"".join(
        call("dialogs_open_file", T, M, filters(c, strings(b"a", b"b"), strings(b"x", b"y", b"z")))
        for c in (b"\x01\x00", b"\x02", b"\x03", b"\x05" + word(-7), b"\x06", count(9))),
    "filters_missing_fields": b"\x00" + call("dialogs_save_file", T, M, string(b"/"),
                                             filters(None, strings(), strings())) +
    call("dialogs_open_file", T, M, filters(count(1), None, strings(b"x"))) +
    call("dialogs_open_file", T, M, filters(count(1), strings(b"d"), None)) +
    call("dialogs_save_file", T, M, string(b"/"), filters(count_value(floating(1)),
                                                         strings(), strings())),
    "filters_mixed_elements": b"\x00" + call(
        "dialogs_open_file", T, M,
        filters(count(3), mixed(b"a", ("v", integer(1)), b"c"), strings(b"x", b"y", b"z"))) +
    call("dialogs_save_file", T, M, string(b"/"),
         filters(count(2), strings(b"a", b"b"), mixed(("v", null()), b"y"))),
    "filters_long_arrays": b"\x00" + call(
        "dialogs_open_file", T, M,
        filters(b"\x05" + word(1000), long_strings(b"d", 10), long_strings(b"*.e", 9))),
    "filters_objectlike": b"\x00" + call(
        "dialogs_open_file", T, M, filters(count(1), strings(b"d"), strings(b"e"), kind=2)) +
    call("dialogs_open_file", T, M, filters(count(1), strings(b"d"), strings(b"e"), kind=3)) +
    call("dialogs_open_file", T, M, filters(count(1), strings(b"d"), strings(b"e"),
                                           label=string(b"l"), second_count=count(5))) +
    call("dialogs_open_file", T, M, any_filters(array(string(b"d"), string(b"e")))) +
    call("dialogs_open_file", T, M, any_filters(instance(("count", integer(1))))),
    "odd_texts": b"\x00" + call("clipboard_set_text", string(b"a\x00b")) +
    call("clipboard_set_text", string(b"\xff\xfe\xc3\x28\xe2\x82")) +
    call("browser_launch", long_string(b"abc\\\"", 16)) +
    call("dialogs_message_box", string(b""), long_string(b"\xe2\x82\xac", 12), boolean(1)) +
    call("registry_set_value", integer(-2147483648), string(b"\x01\x1f"), string(b"\x7f"),
         string(b"\"q\"")),
    "texts_per_argument": b"\x00" + b"".join([
        call("dialogs_message_box", string(b"colour\x00-backup"), string(b"caf\xe9"), boolean(1)),
        call("dialogs_save_file", string(b"\xed\xa0\x80"), M, string(b"/tmp\x00/x"),
             filters(count(3), strings(b"A\xff", b"B", b"C"), strings(b"*.a", b"*.b\x00", b"\xff"))),
        call("dialogs_save_file", T, M, string(b"\xc0\x80"),
             filters(count(1), strings(b"A"), strings(b"\xe2\x82"))),
        call("dialogs_open_file", T, string(b"\x00"),
             filters(count(2), strings(b"\xc3\xa9", b"\xf0\x9f\x98\x80"), strings(b"*.\xc3\xa9", b"*"))),
        call("clipboard_set_text", string(b"abc\x00def")),
        call("clipboard_set_text", string(b"a\x00\xff")),
        call("browser_launch", string(b"mailto:a@b\x00\xff")),
        call("registry_set_value", integer(0), string(b""), string(b"colour\x00-backup"), string(b"red")),
        call("registry_set_value", integer(0), string(b"\xf4\x90\x80\x80"), string(b"n"), string(b"d")),
        call("registry_get_value", integer(0), string(b""), string(b"colour\x00")),
        call("registry_delete_key", integer(0), string(b"\xff")),
    ]),
    "threads_and_stores": answers(ints=[1, 0, 3, 1], stored=0) + b"".join([
        call_on_worker("dialogs_message_box", T, M, boolean(1)),
        call_on_worker("dialogs_dialog_box", integer(1), M, boolean(1)),
        call_on_worker("dialogs_save_file", T, M, string(b"/"), filters(count(1), strings(b"d"), strings(b"e"))),
        call_on_worker("dialogs_open_file", T, M, filters(count(1), strings(b"d"), None)),
        call_on_worker("dialogs_folder", T, M),
        call_on_worker("clipboard_set_text", string(b"worker")),
        call_on_worker("display_get_screen_size"),
        call_on_worker("registry_set_value", integer(0), string(b"s"), string(b"n"), string(b"v")),
        call("registry_set_value", integer(0), string(b"s"), string(b"n"), string(b"v")),
        call("dialogs_folder", T, M),
    ]),
    "wrong_types": b"\x00" + b"".join([
        call("dialogs_message_box", null(), M, boolean(1)),
        call("dialogs_message_box", T, M, string(b"true")),
        call("dialogs_dialog_box", T, integer(1), boolean(1)),
        call("dialogs_save_file", T, M, null(), filters(None)),
        call("dialogs_folder", T, null()),
        call("clipboard_set_text", integer(5)),
        call("misc_get_key_state", floating(1)),
        call("misc_get_key_state", floating(0)),
        call("browser_launch", array()),
        call("registry_set_value", string(b"0"), string(b"s"), string(b"n"), integer(1)),
        call("registry_get_value", integer(0), obj(), string(b"n")),
        call("registry_delete_key", boolean(1), function()),
    ]),
}

if __name__ == "__main__":
    folder = os.path.join(HERE, "corpus")
    os.makedirs(folder, exist_ok=True)
    for name, data in SEEDS.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    print(f"{len(SEEDS)} seeds in {folder}")
