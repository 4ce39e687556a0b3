# 32-bit x86 Linux with the host's multilib g++. The architecture flag lives here, not in
# CMAKE_CXX_FLAGS, so flags given on the command line cannot drop it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Some x86_64 kernels refuse to execute 32-bit programs; user-mode emulation runs them anyway.
find_program(VELMORANT_QEMU_I386 qemu-i386)
if(VELMORANT_QEMU_I386)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${VELMORANT_QEMU_I386})
endif()
