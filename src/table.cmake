# Makes everything that lists the primitives from their table (primitives.cmake), in one pass a
# reader follows from here to the end: it runs the table, whose rows are calls of the functions
# below, checks it, gives each primitive the region it has on this backend, and writes
#   ${VANTOREL_TABLE_DIR}/primitives.h      the table as C macros, for api.cpp and the tests
#   ${VANTOREL_TABLE_DIR}/Primitives.hx     the table as a Haxe class, for the Neko tests
#   ${VANTOREL_EXPORTS_DIR}/exports.map     the names the library exports: a GNU version script,
#   ${VANTOREL_EXPORTS_DIR}/exports.def     a Windows module-definition file
#   ${VANTOREL_EXPORTS_DIR}/exports.mac     and the Mac linker's list
# Included once by the top CMakeLists.txt, after the backend's platform.cmake, whose
# VANTOREL_PLATFORM_WAITS and VANTOREL_PLATFORM_MAIN_THREAD_DIALOGS it reads (empty and off where
# they are not set). A change of the table configures again.
set(vantorel_table ${CMAKE_CURRENT_LIST_DIR}/primitives.cmake)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${vantorel_table}
  ${CMAKE_CURRENT_LIST_FILE})
if(NOT VANTOREL_TABLE_DIR)
  set(VANTOREL_TABLE_DIR ${CMAKE_BINARY_DIR}/table)
endif()
set(VANTOREL_EXPORTS_DIR ${CMAKE_BINARY_DIR}/exports)

# --- The rows. Each call checks its row and keeps it: VANTOREL_PRIMITIVE_NAMES and
# VANTOREL_FAILURE_NAMES in the table's order, and for each primitive p the variables
# vantorel_<p>_{arity,lock,region,thread_line,result} and vantorel_<p>_arguments, its arguments'
# names in argument order, each with vantorel_<p>_<argument>_{kind,line}, or for a filter
# object the kind "filters" and vantorel_<p>_<argument>_{count,descriptions,extensions}, the
# lines of its fields' tests.
set(VANTOREL_PRIMITIVE_NAMES)
set(VANTOREL_FAILURE_NAMES)

function(vantorel_table_error text)
  message(FATAL_ERROR "src/primitives.cmake: ${text}")
endfunction()

function(vantorel_check_word what value)
  if(NOT value MATCHES "^[a-z][a-z_]*$")
    vantorel_table_error("${what} '${value}' is not a name of lower-case letters and '_'")
  endif()
endfunction()

function(vantorel_check_number what value)
  if(NOT value MATCHES "^[0-9]+$")
    vantorel_table_error("${what} '${value}' is not a number")
  endif()
endfunction()

function(vantorel_check_one_of what value)
  if(NOT value IN_LIST ARGN)
    string(REPLACE ";" ", " allowed "${ARGN}")
    vantorel_table_error("${what} '${value}' is none of ${allowed}")
  endif()
endfunction()

function(vantorel_primitive name arity lock region thread_line result)
  if(NOT ARGC EQUAL 6)
    vantorel_table_error("vantorel_primitive(${ARGV}) does not have the row's six columns")
  endif()
  vantorel_check_word("primitive" ${name})
  if(name IN_LIST VANTOREL_PRIMITIVE_NAMES)
    vantorel_table_error("the primitive ${name} has two rows")
  endif()
  vantorel_check_number("the arity of ${name}" ${arity})
  if(arity GREATER 4)
    vantorel_table_error("${name} takes ${arity} arguments: HashLink's typed natives take 4 at most")
  endif()
  vantorel_check_one_of("the lock of ${name}" ${lock} dialog none clipboard registry browser)
  vantorel_check_one_of("the region of ${name}" ${region} blocking at_once)
  vantorel_check_number("the thread line of ${name}" ${thread_line})
  if(lock STREQUAL "dialog" AND thread_line EQUAL 0)
    vantorel_table_error("the dialog ${name} has no line for its thread test")
  elseif(NOT lock STREQUAL "dialog" AND NOT thread_line EQUAL 0)
    vantorel_table_error("${name} is no dialog, yet has a line for a thread test")
  endif()
  vantorel_check_one_of("the result of ${name}" ${result} none bool int string value)
  set(VANTOREL_PRIMITIVE_NAMES ${VANTOREL_PRIMITIVE_NAMES} ${name} PARENT_SCOPE)
  foreach(column arity lock region thread_line result)
    set(vantorel_${name}_${column} ${${column}} PARENT_SCOPE)
  endforeach()
  set(vantorel_${name}_arguments "" PARENT_SCOPE)
endfunction()

# Checks that argument is the next one of primitive, and appends it to its arguments.
function(vantorel_next_argument primitive position argument)
  if(NOT primitive IN_LIST VANTOREL_PRIMITIVE_NAMES)
    vantorel_table_error("an argument of ${primitive}, which has no row above it")
  endif()
  vantorel_check_number("the position of ${primitive}'s ${argument}" ${position})
  vantorel_check_word("an argument of ${primitive}" ${argument})
  list(LENGTH vantorel_${primitive}_arguments next)
  if(NOT position EQUAL next)
    vantorel_table_error("${primitive}'s ${argument} is at ${position}, not at ${next}, the next position")
  endif()
  if(NOT position LESS vantorel_${primitive}_arity)
    vantorel_table_error("${primitive} takes ${vantorel_${primitive}_arity} arguments, not ${argument} too")
  endif()
  set(vantorel_${primitive}_arguments ${vantorel_${primitive}_arguments} ${argument} PARENT_SCOPE)
endfunction()

function(vantorel_argument primitive position argument kind line)
  vantorel_check_one_of("the kind of ${primitive}'s ${argument}" ${kind} shown folder exact int bool)
  vantorel_check_number("the line of ${primitive}'s ${argument}" ${line})
  vantorel_next_argument(${primitive} ${position} ${argument})
  set(vantorel_${primitive}_arguments ${vantorel_${primitive}_arguments} PARENT_SCOPE)
  set(vantorel_${primitive}_${argument}_kind ${kind} PARENT_SCOPE)
  set(vantorel_${primitive}_${argument}_line ${line} PARENT_SCOPE)
endfunction()

function(vantorel_filters primitive position argument count descriptions extensions)
  foreach(field count descriptions extensions)
    vantorel_check_number("the ${field} line of ${primitive}'s ${argument}" ${${field}})
    set(vantorel_${primitive}_${argument}_${field} ${${field}} PARENT_SCOPE)
  endforeach()
  vantorel_next_argument(${primitive} ${position} ${argument})
  set(vantorel_${primitive}_arguments ${vantorel_${primitive}_arguments} PARENT_SCOPE)
  set(vantorel_${primitive}_${argument}_kind filters PARENT_SCOPE)
endfunction()

function(vantorel_failure name message line)
  vantorel_check_word("failure" ${name})
  if(name IN_LIST VANTOREL_FAILURE_NAMES)
    vantorel_table_error("the failure ${name} has two rows")
  endif()
  if(message MATCHES "[\"\\\\]" OR message STREQUAL "")
    vantorel_table_error("the failure ${name}: its message is empty or holds a quote or backslash")
  endif()
  vantorel_check_number("the line of the failure ${name}" ${line})
  set(VANTOREL_FAILURE_NAMES ${VANTOREL_FAILURE_NAMES} ${name} PARENT_SCOPE)
  set(vantorel_failure_${name}_message ${message} PARENT_SCOPE)
  set(vantorel_failure_${name}_line ${line} PARENT_SCOPE)
endfunction()

# --- The table, run.
include(${vantorel_table})

foreach(name ${VANTOREL_PRIMITIVE_NAMES})
  list(LENGTH vantorel_${name}_arguments count)
  if(NOT count EQUAL vantorel_${name}_arity)
    vantorel_table_error("${name} takes ${vantorel_${name}_arity} arguments; ${count} have rows")
  endif()
endforeach()

# --- The backend's waits: each name is a primitive the table says returns at once, whose
# platform call may wait on this backend; it runs in the blocking region there.
set(vantorel_waits_list "VANTOREL_PLATFORM_WAITS")
if(VANTOREL_PLATFORM)
  set(vantorel_waits_list "VANTOREL_PLATFORM_WAITS of ${VANTOREL_PLATFORM}/platform.cmake")
endif()
foreach(name ${VANTOREL_PLATFORM_WAITS})
  if(NOT name IN_LIST VANTOREL_PRIMITIVE_NAMES)
    message(FATAL_ERROR "${vantorel_waits_list} names ${name}, which is no primitive of "
      "src/primitives.cmake")
  endif()
  if(NOT vantorel_${name}_region STREQUAL "at_once")
    message(FATAL_ERROR "${vantorel_waits_list} names ${name}, which the table already runs in "
      "the blocking region on every backend")
  endif()
  set(vantorel_${name}_region blocking)
endforeach()

# Writes path with text, touching it only when the text changed, so nothing rebuilds for nothing.
function(vantorel_write path text)
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# --- primitives.h. What HashLink makes of each kind of argument and each result: the letters of
# its type in a signature, the C type a typed native takes or gives, and how a typed native hands
# the argument to the primitive (a String or a Dynamic as it is, an Int or a Bool boxed in the
# frame's room for it).
set(vantorel_host_type_shown string)
set(vantorel_host_type_folder string)
set(vantorel_host_type_exact string)
set(vantorel_host_type_int int)
set(vantorel_host_type_bool bool)
set(vantorel_host_type_filters filters)

set(vantorel_hl_letters_string "OBi_")
set(vantorel_hl_letters_int "i")
set(vantorel_hl_letters_bool "b")
set(vantorel_hl_letters_filters "D")
set(vantorel_hl_type_string "hashlink::String *")
set(vantorel_hl_type_int "int ")
set(vantorel_hl_type_bool "bool ")
set(vantorel_hl_type_filters "hashlink::Dynamic *")
set(vantorel_hl_pass_string "hashlink::pass(@argument@)")
set(vantorel_hl_pass_int "hashlink::box_int(rooms[@position@], @argument@)")
set(vantorel_hl_pass_bool "hashlink::box_bool(rooms[@position@], @argument@)")
set(vantorel_hl_pass_filters "hashlink::pass(@argument@)")

set(vantorel_hl_result_letters_none "v")
set(vantorel_hl_result_letters_bool "b")
set(vantorel_hl_result_letters_int "i")
set(vantorel_hl_result_letters_string "OBi_")
set(vantorel_hl_result_letters_value "D")
set(vantorel_hl_result_type_none "void")
set(vantorel_hl_result_type_bool "bool")
set(vantorel_hl_result_type_int "int")
set(vantorel_hl_result_type_string "hashlink::String *")
set(vantorel_hl_result_type_value "hashlink::Dynamic *")

if(VANTOREL_PLATFORM_WAITS)
  string(JOIN ", " vantorel_waits ${VANTOREL_PLATFORM_WAITS})
else()
  set(vantorel_waits "none")
endif()
# Whether this backend keeps the dialogs to the process's main thread (include/seam.h).
if(VANTOREL_PLATFORM_MAIN_THREAD_DIALOGS)
  set(vantorel_main_thread_dialogs 1)
  set(vantorel_main_thread_dialogs_hx true)
else()
  set(vantorel_main_thread_dialogs 0)
  set(vantorel_main_thread_dialogs_hx false)
endif()

set(h "/* Made from src/primitives.cmake by src/table.cmake, which says what each column means.
   The regions are this build's backend's: the table's, and blocking for what the backend names
   in VANTOREL_PLATFORM_WAITS (${vantorel_waits}).

   VANTOREL_MAIN_THREAD_DIALOGS: 1 when this build's backend keeps the dialogs to the process's
     main thread (VANTOREL_PLATFORM_MAIN_THREAD_DIALOGS), where a dialog called on any other
     thread raises \"dialogs run on the main thread\"; 0 when a dialog runs on any thread

   VANTOREL_PRIMITIVES(P): P(name, arity, lock, region, thread_line, result)
   VANTOREL_ARGUMENTS(A, F): A(primitive, position, name, kind, line) for an argument and
     F(primitive, position, name, count_line, descriptions_line, extensions_line) for a filter
     object, in argument order
   VANTOREL_FAILURES(X): X(name, message, line)
   VANTOREL_HOST_TYPE_<kind>: the host type an argument of that kind must have
   VANTOREL_HASHLINK_NATIVES(N): N(name, signature, typed_signature, type, result, parameters,
     arguments), the two natives through which HashLink finds each primitive: hlp_<name>, of
     Dynamic arguments and answer, and hlp_<name>_typed, whose Int and Bool arguments and
     answer come unboxed. Their signatures as hl spells them, and the typed one's C answer type,
     its parameters and the primitive's arguments made of them. */
#ifndef VANTOREL_PRIMITIVES_H
#define VANTOREL_PRIMITIVES_H

#define VANTOREL_MAIN_THREAD_DIALOGS ${vantorel_main_thread_dialogs}
")

set(rows)
foreach(name ${VANTOREL_PRIMITIVE_NAMES})
  list(APPEND rows "P(${name}, ${vantorel_${name}_arity}, ${vantorel_${name}_lock}, \
${vantorel_${name}_region}, ${vantorel_${name}_thread_line}, ${vantorel_${name}_result})")
endforeach()
string(JOIN " \\\n    " rows ${rows})
string(APPEND h "\n#define VANTOREL_PRIMITIVES(P) \\\n    ${rows}\n")

set(rows)
foreach(name ${VANTOREL_PRIMITIVE_NAMES})
  set(position 0)
  foreach(argument ${vantorel_${name}_arguments})
    set(p ${name}_${argument})
    if(vantorel_${p}_kind STREQUAL "filters")
      list(APPEND rows "F(${name}, ${position}, ${argument}, ${vantorel_${p}_count}, \
${vantorel_${p}_descriptions}, ${vantorel_${p}_extensions})")
    else()
      list(APPEND rows
        "A(${name}, ${position}, ${argument}, ${vantorel_${p}_kind}, ${vantorel_${p}_line})")
    endif()
    math(EXPR position "${position} + 1")
  endforeach()
endforeach()
string(JOIN " \\\n    " rows ${rows})
string(APPEND h "\n#define VANTOREL_ARGUMENTS(A, F) \\\n    ${rows}\n")

set(rows)
foreach(name ${VANTOREL_FAILURE_NAMES})
  list(APPEND rows
    "X(${name}, \"${vantorel_failure_${name}_message}\", ${vantorel_failure_${name}_line})")
endforeach()
string(JOIN " \\\n    " rows ${rows})
string(APPEND h "\n#define VANTOREL_FAILURES(X) \\\n    ${rows}\n\n")

foreach(kind shown folder exact int bool)
  string(APPEND h "#define VANTOREL_HOST_TYPE_${kind} ${vantorel_host_type_${kind}}\n")
endforeach()

set(rows)
foreach(name ${VANTOREL_PRIMITIVE_NAMES})
  set(dynamic "P")
  set(typed "P")
  set(parameters)
  set(arguments)
  set(position 0)
  foreach(argument ${vantorel_${name}_arguments})
    set(type ${vantorel_host_type_${vantorel_${name}_${argument}_kind}})
    string(APPEND dynamic "D")
    string(APPEND typed "${vantorel_hl_letters_${type}}")
    list(APPEND parameters "${vantorel_hl_type_${type}}${argument}")
    string(CONFIGURE "${vantorel_hl_pass_${type}}" pass @ONLY)
    list(APPEND arguments "${pass}")
    math(EXPR position "${position} + 1")
  endforeach()
  set(result ${vantorel_${name}_result})
  string(APPEND dynamic "_D")
  string(APPEND typed "_${vantorel_hl_result_letters_${result}}")
  string(JOIN ", " parameters ${parameters})
  string(JOIN ", " arguments ${arguments})
  list(APPEND rows "N(${name}, \"${dynamic}\", \"${typed}\", ${vantorel_hl_result_type_${result}}, \
${result}, (${parameters}), (${arguments}))")
endforeach()
string(JOIN " \\\n    " rows ${rows})
string(APPEND h "\n#define VANTOREL_HASHLINK_NATIVES(N) \\\n    ${rows}\n\n#endif\n")
vantorel_write(${VANTOREL_TABLE_DIR}/primitives.h "${h}")

# --- Primitives.hx, the table as the Haxe class Primitives, for the Neko tests:
#   Primitives.all        [{name, arity, dialog}] in the table's order
#   Primitives.mainThreadDialogs  whether this backend keeps the dialogs to the main thread
#   Primitives.arguments  [{prim, pos, name, kind, line}], a filter object's three fields as
#                         three rows of kind "count", "descriptions" or "extensions"
set(hx "// Made from src/primitives.cmake by src/table.cmake.\nclass Primitives {\n")
string(APPEND hx "\tpublic static var mainThreadDialogs:Bool = ${vantorel_main_thread_dialogs_hx};\n\n")
string(APPEND hx "\tpublic static var all:Array<{name:String, arity:Int, dialog:Bool}> = [\n")
foreach(name ${VANTOREL_PRIMITIVE_NAMES})
  set(dialog false)
  if(vantorel_${name}_lock STREQUAL "dialog")
    set(dialog true)
  endif()
  string(APPEND hx
    "\t\t{name: \"${name}\", arity: ${vantorel_${name}_arity}, dialog: ${dialog}},\n")
endforeach()
string(APPEND hx "\t];\n\n")
string(APPEND hx "\tpublic static var arguments:Array<{prim:String, pos:Int, name:String, kind:String, line:Int}> = [\n")
foreach(name ${VANTOREL_PRIMITIVE_NAMES})
  set(position 0)
  foreach(argument ${vantorel_${name}_arguments})
    set(p ${name}_${argument})
    set(row "\t\t{prim: \"${name}\", pos: ${position}, name: \"${argument}\"")
    if(vantorel_${p}_kind STREQUAL "filters")
      foreach(field count descriptions extensions)
        string(APPEND hx "${row}, kind: \"${field}\", line: ${vantorel_${p}_${field}}},\n")
      endforeach()
    else()
      string(APPEND hx "${row}, kind: \"${vantorel_${p}_kind}\", line: ${vantorel_${p}_line}},\n")
    endif()
    math(EXPR position "${position} + 1")
  endforeach()
endforeach()
string(APPEND hx "\t];\n}\n")
vantorel_write(${VANTOREL_TABLE_DIR}/Primitives.hx "${hx}")

# --- The export lists: the host's entry point, the Neko set-up primitive (cffi/) and each
# primitive's getter, name__arity; on the Mac every name takes the leading underscore of Mach-O
# symbols.
set(VANTOREL_EXPORTS __neko_entry_point neko_init__5)
foreach(name ${VANTOREL_PRIMITIVE_NAMES})
  list(APPEND VANTOREL_EXPORTS ${name}__${vantorel_${name}_arity})
endforeach()
set(map "# Made from src/primitives.cmake.\n{\n  global:\n")
set(def "; Made from src/primitives.cmake.\nEXPORTS\n")
set(mac "")
foreach(name ${VANTOREL_EXPORTS})
  string(APPEND map "    ${name};\n")
  string(APPEND def "    ${name}\n")
  string(APPEND mac "_${name}\n")
endforeach()
string(APPEND map "  local:\n    *;\n};\n")
vantorel_write(${VANTOREL_EXPORTS_DIR}/exports.map "${map}")
vantorel_write(${VANTOREL_EXPORTS_DIR}/exports.def "${def}")
vantorel_write(${VANTOREL_EXPORTS_DIR}/exports.mac "${mac}")
