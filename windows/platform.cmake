# The Windows backend: the windows/ sources on Win32, COM and the shell, one per group.
# Sets VANTOREL_PLATFORM_SOURCES and VANTOREL_PLATFORM_LIBRARIES, the libraries that whatever
# links these sources needs (the library and the test programs of tests/windows alike).
set(VANTOREL_PLATFORM_SOURCES)
foreach(group browser clipboard dialogs display fileutils misc registry)
  list(APPEND VANTOREL_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/${group}.c)
endforeach()
# ole32: COM; shell32: the shell's items and ShellExecuteW; uuid: the class and interface ids;
# gdi32: measuring a message box's text.
set(VANTOREL_PLATFORM_LIBRARIES ole32 shell32 uuid user32 gdi32 advapi32)
