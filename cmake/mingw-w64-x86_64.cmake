# Cross-builds the Windows programs (64-bit) with Debian's mingw-w64 compilers,
# the posix-threads flavour. Everything is linked statically, so each program
# is one .exe that needs no DLL beside it. The test programs run under Wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_prefix x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_prefix}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_prefix}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_prefix}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${mingw_prefix})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -s")

# CTest starts the Windows test programs through Wine.
find_program(MEALWRIGHT_WINE NAMES wine64 wine PATHS /usr/lib/wine /usr/lib64/wine)
if(MEALWRIGHT_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MEALWRIGHT_WINE})
endif()
