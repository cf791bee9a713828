# Cross-builds Tessel for 32-bit Windows with Debian's mingw-w64 (the posix-thread
# compilers, for std::thread). The runtime is linked in statically, so the .exe runs alone.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TESSEL_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
