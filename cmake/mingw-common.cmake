# Shared part of the mingw-w64 toolchain files; ZELLOID_MINGW_TRIPLE names
# the target.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${ZELLOID_MINGW_TRIPLE})
# The posix thread model gives std::thread and std::mutex.
set(CMAKE_C_COMPILER ${ZELLOID_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELLOID_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELLOID_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${ZELLOID_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Every program and library carries its own copy of the compiler's runtime
# (libgcc, libstdc++, winpthread), so nothing but system DLLs is needed next
# to them; the C runtime (msvcrt) stays shared, so hosts and the engine share
# FILE streams and the heap.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
