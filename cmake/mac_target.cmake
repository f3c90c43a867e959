# The Mac library of each architecture, built on a Mac or cross-built here (cmake/macos-*.cmake),
# each in the folder hxcpp looks in:
#   i386    ndll/Mac/       the default; macOS 10.6 and later (the first with activation
#                           policies); built by Xcode 9.4.1 and its macOS 10.13 SDK, the last
#                           that build 32-bit x86
#   x86_64  ndll/Mac64/     macOS 10.13 and later; Xcode 14 or later
#   arm64   ndll/MacArm64/  macOS 11.0 and later (the first on Apple silicon); Xcode 14 or later
#
# vantorel_mac_target(<architecture> <bin> <architectures> <deployment target>) sets the three
# variables named after the architecture to the folder under ndll/, the value for
# CMAKE_OSX_ARCHITECTURES and the one for CMAKE_OSX_DEPLOYMENT_TARGET; an architecture not in
# the list ends the configure with an error, on every platform.
function(vantorel_mac_target architecture bin architectures deployment_target)
  if(architecture STREQUAL "i386")
    set(folder Mac)
    set(target 10.6)
  elseif(architecture STREQUAL "x86_64")
    set(folder Mac64)
    set(target 10.13)
  elseif(architecture STREQUAL "arm64")
    set(folder MacArm64)
    set(target 11.0)
  else()
    message(FATAL_ERROR
      "VANTOREL_MAC_ARCH must be i386 (ndll/Mac), x86_64 (ndll/Mac64) or arm64 "
      "(ndll/MacArm64), not '${architecture}'")
  endif()
  set(${bin} ${folder} PARENT_SCOPE)
  set(${architectures} ${architecture} PARENT_SCOPE)
  set(${deployment_target} ${target} PARENT_SCOPE)
endfunction()
