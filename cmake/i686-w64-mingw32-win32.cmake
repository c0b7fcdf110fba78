# Cross toolchain of the shipped DLL: the same compiler with the win32 thread model, whose
# runtime imports nothing that Windows XP lacks.
include(${CMAKE_CURRENT_LIST_DIR}/i686-w64-mingw32.cmake)
set(CMAKE_C_COMPILER   ${triple}-gcc-win32)
set(CMAKE_CXX_COMPILER ${triple}-g++-win32)
