# Cross build for Linux on arm64 (a Raspberry Pi 3, 4 or 5 with a 64-bit system): Debian's
# g++-aarch64-linux-gnu, the target's libraries from the multiarch packages (libpng-dev:arm64 and
# friends), the programs run under qemu-aarch64 with the cross C library as their root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)
# The cross C library is the root, and its own directory comes first on the library path: the
# loader and libc must be of one build, and the multiarch libc6:arm64 that the libraries of the
# target bring along may be a newer one (a mixed pair fails inside pthread_mutex_lock).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu -E
    LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
# Headers are shared by every architecture; libraries and pkg-config files are the target's.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
