# Reads the table of primitives (primitives.h) as text for what CMake makes of it: the export
# lists the linker enforces, and the Haxe list the Neko tests load. Included once by the top
# CMakeLists.txt; a change of the table configures again.
set(vantorel_table ${CMAKE_CURRENT_LIST_DIR}/primitives.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${vantorel_table})

# VANTOREL_PRIMITIVE_ROWS: "name;arity;lock;region;thread_line;result" for each P row, with ";" as
# "|".
# VANTOREL_ARGUMENT_ROWS: "primitive|position|name|kind|line" for each A row, and
# "primitive|position|name|filters|count_line|descriptions_line|extensions_line" for each F row.
file(READ ${vantorel_table} vantorel_table_text)
string(REPLACE "\\" "" vantorel_table_text "${vantorel_table_text}") # the macros' line ends
string(REGEX MATCHALL " P\\([a-z_]+, [0-9][^)]*\\)" vantorel_p_lines "${vantorel_table_text}")
string(REGEX MATCHALL " [AF]\\([a-z_]+, [0-9][^)]*\\)" vantorel_a_lines "${vantorel_table_text}")
set(VANTOREL_PRIMITIVE_ROWS)
foreach(row ${vantorel_p_lines})
  if(NOT row MATCHES "^ P\\(([a-z_]+), ([0-9]+), ([a-z_]+), ([a-z_]+), ([0-9]+), ([a-z]+)\\)")
    message(FATAL_ERROR "primitives.h: a row not of the table's form: ${row}")
  endif()
  list(APPEND VANTOREL_PRIMITIVE_ROWS
    "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}|${CMAKE_MATCH_6}")
endforeach()
set(VANTOREL_ARGUMENT_ROWS)
foreach(row ${vantorel_a_lines})
  if(row MATCHES "^ A\\(([a-z_]+), ([0-9]+), ([a-z_]+), ([a-z_]+), ([0-9]+)\\)")
    list(APPEND VANTOREL_ARGUMENT_ROWS
      "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}")
  elseif(row MATCHES
         "^ F\\(([a-z_]+), ([0-9]+), ([a-z_]+), ([0-9]+), ([0-9]+), ([0-9]+)\\)")
    list(APPEND VANTOREL_ARGUMENT_ROWS
      "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}|${CMAKE_MATCH_3}|filters|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}|${CMAKE_MATCH_6}")
  else()
    message(FATAL_ERROR "primitives.h: a row not of the table's form: ${row}")
  endif()
endforeach()

# The exported names: the host's entry point, the Neko set-up primitive (cffi/) and each getter.
set(VANTOREL_EXPORTS __neko_entry_point neko_init__5)
foreach(row ${VANTOREL_PRIMITIVE_ROWS})
  string(REPLACE "|" ";" fields "${row}")
  list(GET fields 0 name)
  list(GET fields 1 arity)
  list(APPEND VANTOREL_EXPORTS ${name}__${arity})
endforeach()

# Writes path with text, touching it only when the text changed, so nothing relinks for nothing.
function(vantorel_write path text)
  file(WRITE ${path}.new "${text}")
  configure_file(${path}.new ${path} COPYONLY)
  file(REMOVE ${path}.new)
endfunction()

# The three export lists, in ${CMAKE_BINARY_DIR}/exports/: a GNU version script (exports.map), a
# Windows module-definition file (exports.def) and the Mac linker's list (exports.mac, where
# every name takes the leading underscore of Mach-O symbols).
set(VANTOREL_EXPORTS_DIR ${CMAKE_BINARY_DIR}/exports)
set(map "# Made from src/primitives.h.\n{\n  global:\n")
set(def "; Made from src/primitives.h.\nEXPORTS\n")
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

# vantorel_haxe_table(<path>): the table as a Haxe class, Primitives, for the Neko tests:
#   Primitives.all        [{name, arity, dialog}] in the table's order
#   Primitives.arguments  [{prim, pos, name, kind, line}], a filter object's three fields as
#                         three rows of kind "count", "descriptions" or "extensions"
function(vantorel_haxe_table path)
  set(hx "// Made from src/primitives.h by src/primitives.cmake.\nclass Primitives {\n")
  string(APPEND hx "\tpublic static var all:Array<{name:String, arity:Int, dialog:Bool}> = [\n")
  foreach(row ${VANTOREL_PRIMITIVE_ROWS})
    string(REPLACE "|" ";" f "${row}")
    list(GET f 0 name)
    list(GET f 1 arity)
    list(GET f 2 lock)
    set(dialog false)
    if(lock STREQUAL "main_thread")
      set(dialog true)
    endif()
    string(APPEND hx "\t\t{name: \"${name}\", arity: ${arity}, dialog: ${dialog}},\n")
  endforeach()
  string(APPEND hx "\t];\n\n")
  string(APPEND hx "\tpublic static var arguments:Array<{prim:String, pos:Int, name:String, kind:String, line:Int}> = [\n")
  foreach(row ${VANTOREL_ARGUMENT_ROWS})
    string(REPLACE "|" ";" f "${row}")
    list(GET f 0 prim)
    list(GET f 1 pos)
    list(GET f 2 name)
    list(GET f 3 kind)
    if(kind STREQUAL "filters")
      list(GET f 4 count)
      list(GET f 5 descriptions)
      list(GET f 6 extensions)
      foreach(field count descriptions extensions)
        string(APPEND hx
          "\t\t{prim: \"${prim}\", pos: ${pos}, name: \"${name}\", kind: \"${field}\", line: ${${field}}},\n")
      endforeach()
    else()
      list(GET f 4 line)
      string(APPEND hx
        "\t\t{prim: \"${prim}\", pos: ${pos}, name: \"${name}\", kind: \"${kind}\", line: ${line}},\n")
    endif()
  endforeach()
  string(APPEND hx "\t];\n}\n")
  vantorel_write(${path} "${hx}")
endfunction()
