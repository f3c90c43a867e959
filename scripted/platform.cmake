# The scripted backend, the test double: answers what a test scripts and logs what reached it
# (docs/test-backend.md). It needs nothing of the system. Sets VANTOREL_PLATFORM_SOURCES and
# VANTOREL_PLATFORM_LIBRARIES.
set(VANTOREL_PLATFORM_SOURCES ${CMAKE_CURRENT_LIST_DIR}/scripted_platform.c)
set(VANTOREL_PLATFORM_LIBRARIES)
