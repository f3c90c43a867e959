# The Windows backend: the windows/ sources on Win32, COM and the shell, one per group.
# Sets VANTOREL_PLATFORM_SOURCES and VANTOREL_PLATFORM_LIBRARIES, the libraries that whatever
# links these sources needs (the library and the test programs of tests/windows alike).
set(VANTOREL_PLATFORM_SOURCES)
foreach(group browser clipboard dialogs display fileutils misc registry)
  list(APPEND VANTOREL_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${group}.c)
endforeach()
# vantorel_seam: what opening a file may run (program_files.h); ole32: COM; shell32: the shell's
# items and ShellExecuteW; shlwapi: a file: URL's path and its file's associations, as the shell
# sees them; uuid: the class and interface ids; gdi32: measuring a message box's text.
set(VANTOREL_PLATFORM_LIBRARIES vantorel_seam ole32 shell32 shlwapi uuid user32 gdi32 advapi32)
