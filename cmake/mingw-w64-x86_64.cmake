# Windows x86-64 with Debian's mingw-w64 (the posix threads flavour, whose
# libstdc++ has std::thread and std::mutex), run under wine:
#   cmake -S . -B build/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# ./dev test builds the core and its tests so (build/windows).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BOOTPANE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BOOTPANE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BOOTPANE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${BOOTPANE_MINGW_TRIPLET}-windres)

# Libraries, headers and packages from the target's tree alone, never the
# build machine's (its GoogleTest is for Linux); programs from the build
# machine's.
set(CMAKE_FIND_ROOT_PATH /usr/${BOOTPANE_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc, libstdc++ and winpthread linked in, so that an .exe runs with no
# DLL beside it, on Windows as under wine.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# ctest runs the test programs under wine.
if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(BOOTPANE_WINE NAMES wine wine64)
  if(BOOTPANE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${BOOTPANE_WINE})
  endif()
endif()
