# The primitives, each written once: its row, then a row for each of its arguments. Everything
# that lists them is made from this table by src/table.cmake, which runs it: the generated
# header primitives.h (the getters and HashLink natives of api.cpp, the names, arities and
# failure lines the tests and the fuzzer expect), the export lists and the Haxe list the Neko
# tests load. Adding a primitive is a row here, its arguments' rows, and its code in api.cpp.
#
# vantorel_primitive(<name> <arity> <lock> <region> <thread line> <result>)
#   name         what a host loads (the getter is name__arity)
#   arity        its number of arguments
#   lock         what it runs under: dialog (the dialog lock: one dialog up at a time, the others
#                waiting their turn; on the main thread only where the backend says so,
#                include/seam.h), or the lock of its service group (clipboard, registry,
#                browser), or none
#   region       blocking: its platform call may wait (a person, another process, the disk), so
#                it runs in the host's blocking region; at_once: it returns at once, unless the
#                backend names it in VANTOREL_PLATFORM_WAITS (include/seam.h)
#   thread line  a dialog's line for "dialogs run on the main thread" (raised off the main thread
#                where the backend keeps dialogs to it); 0 for the others
#   result       what it answers when its checks pass: none (host null), bool, int, string (a
#                string or host null) or value (an object, an array or host null); HashLink's
#                typed natives hand the first three back unboxed
#
# vantorel_argument(<primitive> <position> <name> <kind> <line>): one argument, named as in
#   api.cpp, in argument order. kind: shown (a string shown to the user, cut at a NUL and
#   repaired), folder (a string that must be exact, else no folder), exact (a string that must
#   be exact, else refused), int or bool; line: where "type not <host type>" is reported.
# vantorel_filters(<primitive> <position> <name> <count line> <descriptions line>
#   <extensions line>): a filter object, and the lines of its three fields' tests: "type not
#   int" for the count and "type not array" (or "type not string" for an element in use) for the
#   arrays.
#
# vantorel_failure(<name> <message> <line>): a failure any primitive may raise. not_loaded's
#   message begins a text the backend gives, which names the file it could not load and where
#   (vantorel_misc_install_fault, include/misc.h).
#
# Hosts show the source "./src/api" and these lines to the user, and tools match on them: they
# stay the same however api.cpp is laid out.

vantorel_primitive(vantorel_init 0 none at_once 0 none)

vantorel_primitive(dialogs_message_box 3 dialog blocking 56 none)
vantorel_argument(dialogs_message_box 0 title shown 57)
vantorel_argument(dialogs_message_box 1 message shown 58)
vantorel_argument(dialogs_message_box 2 flag bool 59)

vantorel_primitive(dialogs_dialog_box 3 dialog blocking 67 bool)
vantorel_argument(dialogs_dialog_box 0 title shown 68)
vantorel_argument(dialogs_dialog_box 1 message shown 69)
vantorel_argument(dialogs_dialog_box 2 flag bool 70)

vantorel_primitive(dialogs_save_file 4 dialog blocking 80 string)
vantorel_argument(dialogs_save_file 0 title shown 81)
vantorel_argument(dialogs_save_file 1 message shown 82)
vantorel_argument(dialogs_save_file 2 initial_folder folder 83)
vantorel_filters(dialogs_save_file 3 filters 90 91 92)

vantorel_primitive(dialogs_open_file 3 dialog blocking 129 value)
vantorel_argument(dialogs_open_file 0 title shown 130)
vantorel_argument(dialogs_open_file 1 message shown 131)
vantorel_filters(dialogs_open_file 2 filters 138 139 140)

vantorel_primitive(dialogs_folder 2 dialog blocking 178 string)
vantorel_argument(dialogs_folder 0 title shown 179)
vantorel_argument(dialogs_folder 1 message shown 180)

vantorel_primitive(clipboard_set_text 1 clipboard blocking 0 int)
vantorel_argument(clipboard_set_text 0 text exact 197)

vantorel_primitive(clipboard_get_text 0 clipboard blocking 0 string)

vantorel_primitive(clipboard_clear 0 clipboard blocking 0 none)

vantorel_primitive(misc_get_key_state 1 none at_once 0 int)
vantorel_argument(misc_get_key_state 0 key_code int 227)

vantorel_primitive(browser_launch 1 browser blocking 0 bool)
vantorel_argument(browser_launch 0 url exact 238)

vantorel_primitive(fileutils_get_temp_folder 0 none at_once 0 string)

vantorel_primitive(display_get_screen_size 0 none at_once 0 value)

vantorel_primitive(registry_set_value 4 registry blocking 0 none)
vantorel_argument(registry_set_value 0 root_key int 289)
vantorel_argument(registry_set_value 1 sub_key exact 290)
vantorel_argument(registry_set_value 2 value_name exact 291)
vantorel_argument(registry_set_value 3 data exact 292)

vantorel_primitive(registry_get_value 3 registry blocking 0 string)
vantorel_argument(registry_get_value 0 root_key int 301)
vantorel_argument(registry_get_value 1 sub_key exact 302)
vantorel_argument(registry_get_value 2 value_name exact 303)

vantorel_primitive(registry_delete_key 2 registry blocking 0 none)
vantorel_argument(registry_delete_key 0 root_key int 315)
vantorel_argument(registry_delete_key 1 sub_key exact 316)

vantorel_failure(not_stored "setting not stored" 293)
vantorel_failure(not_deleted "setting not stored" 317)
vantorel_failure(out_of_memory "out of memory" 330)
vantorel_failure(not_loaded "module not loaded" 340)
