# 32-bit x86 Linux on a 64-bit Debian host: gcc -m32 (g++-multilib) with the
# i386 packages of EGL, GL, Mesa and libpng.
#   cmake -S . -B build-m32 -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/m32.cmake
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
# pkg-config answers for the i386 libraries (the headers are shared).
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig)
# The system's GoogleTest is a 64-bit build: build Debian's sources here.
set(ZV_GTEST_SOURCE /usr/src/googletest/googletest CACHE PATH "GoogleTest sources to build in the tree")
