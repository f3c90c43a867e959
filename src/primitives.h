/* The primitives, each written once. Everything that lists them is made from these tables: the
   getters (api.cpp), the export lists (primitives.cmake, which reads the rows as text, so each
   row stays on one line), the names, arities and failure lines the tests and the fuzzer expect.
   Adding a primitive is a row here, its arguments' rows, and its code in api.cpp.

   VANTOREL_PRIMITIVES(P): P(name, arity, lock, region, thread_line, result)
     name         what a host loads (the getter is name__arity)
     arity        its number of arguments
     lock         what it runs under: main_thread (a dialog: the main thread only, no lock), or the
                  lock of its service group (clipboard, registry, browser), or none
     region       blocking: its platform call may wait (a person, another process, the disk), so it
                  runs in the host's blocking region; at_once: it returns at once on every backend
     thread_line  a dialog's line for "dialogs run on the main thread"; 0 for the others
     result       what it answers when its checks pass: none (host null), bool, int, string (a
                  string or host null) or value (an object, an array or host null); HashLink's
                  typed natives hand the first three back unboxed

   VANTOREL_ARGUMENTS(A, F): the argument tests, in argument order.
     A(primitive, position, name, kind, line)  one argument, named as in api.cpp. kind: shown (a
                  string shown to the user, cut at a NUL and repaired), folder (a string that must
                  be exact, else no folder), exact (a string that must be exact, else refused),
                  int or bool; line: where "type not <host type>" is reported
     F(primitive, position, name, count_line, descriptions_line, extensions_line)  a filter
                  object: the lines of its three fields' tests, "type not int" for the count and
                  "type not array" (or "type not string" for an element in use) for the arrays

   VANTOREL_FAILURES(X): X(name, message, line), the failures any primitive may raise.

   Hosts show the source "./src/api" and these lines to the user, and tools match on them: they
   stay the same however api.cpp is laid out. */
#ifndef VANTOREL_PRIMITIVES_H
#define VANTOREL_PRIMITIVES_H

// clang-format off
#define VANTOREL_PRIMITIVES(P) \
    P(vantorel_init, 0, none, at_once, 0, none) \
    P(dialogs_message_box, 3, main_thread, blocking, 56, none) \
    P(dialogs_dialog_box, 3, main_thread, blocking, 67, bool) \
    P(dialogs_save_file, 4, main_thread, blocking, 80, string) \
    P(dialogs_open_file, 3, main_thread, blocking, 129, value) \
    P(dialogs_folder, 2, main_thread, blocking, 178, string) \
    P(clipboard_set_text, 1, clipboard, blocking, 0, int) \
    P(clipboard_get_text, 0, clipboard, blocking, 0, string) \
    P(clipboard_clear, 0, clipboard, blocking, 0, none) \
    P(misc_get_key_state, 1, none, at_once, 0, int) \
    P(browser_launch, 1, browser, blocking, 0, bool) \
    P(fileutils_get_temp_folder, 0, none, at_once, 0, string) \
    P(display_get_screen_size, 0, none, at_once, 0, value) \
    P(registry_set_value, 4, registry, blocking, 0, none) \
    P(registry_get_value, 3, registry, blocking, 0, string) \
    P(registry_delete_key, 2, registry, blocking, 0, none)

#define VANTOREL_ARGUMENTS(A, F) \
    A(dialogs_message_box, 0, title, shown, 57) \
    A(dialogs_message_box, 1, message, shown, 58) \
    A(dialogs_message_box, 2, flag, bool, 59) \
    A(dialogs_dialog_box, 0, title, shown, 68) \
    A(dialogs_dialog_box, 1, message, shown, 69) \
    A(dialogs_dialog_box, 2, flag, bool, 70) \
    A(dialogs_save_file, 0, title, shown, 81) \
    A(dialogs_save_file, 1, message, shown, 82) \
    A(dialogs_save_file, 2, initial_folder, folder, 83) \
    F(dialogs_save_file, 3, filters, 90, 91, 92) \
    A(dialogs_open_file, 0, title, shown, 130) \
    A(dialogs_open_file, 1, message, shown, 131) \
    F(dialogs_open_file, 2, filters, 138, 139, 140) \
    A(dialogs_folder, 0, title, shown, 179) \
    A(dialogs_folder, 1, message, shown, 180) \
    A(clipboard_set_text, 0, text, exact, 197) \
    A(misc_get_key_state, 0, key_code, int, 227) \
    A(browser_launch, 0, url, exact, 238) \
    A(registry_set_value, 0, root_key, int, 289) \
    A(registry_set_value, 1, sub_key, exact, 290) \
    A(registry_set_value, 2, value_name, exact, 291) \
    A(registry_set_value, 3, data, exact, 292) \
    A(registry_get_value, 0, root_key, int, 301) \
    A(registry_get_value, 1, sub_key, exact, 302) \
    A(registry_get_value, 2, value_name, exact, 303) \
    A(registry_delete_key, 0, root_key, int, 315) \
    A(registry_delete_key, 1, sub_key, exact, 316)

#define VANTOREL_FAILURES(X) \
    X(not_stored, "setting not stored", 293) \
    X(not_deleted, "setting not stored", 317) \
    X(out_of_memory, "out of memory", 330)
// clang-format on

/* The host type each kind of argument must have, as its failure message names it. */
#define VANTOREL_HOST_TYPE_shown string
#define VANTOREL_HOST_TYPE_folder string
#define VANTOREL_HOST_TYPE_exact string
#define VANTOREL_HOST_TYPE_int int
#define VANTOREL_HOST_TYPE_bool bool

#endif
