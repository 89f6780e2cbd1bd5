# Compile options shared by every target: warnings high, floating point pinned.
add_library(vok_options INTERFACE)
target_compile_options(vok_options INTERFACE
  -Wall -Wextra
  # Never contract a*b+c into a fused multiply-add: results must be bit-exact.
  -ffp-contract=off)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "i[3-6]86" OR CMAKE_C_COMPILER MATCHES "i686")
  # SSE2 doubles on 32-bit x86, so double arithmetic is not done in x87 registers.
  target_compile_options(vok_options INTERFACE -msse2 -mfpmath=sse)
endif()
if(VOK_SANITIZE)
  target_compile_options(vok_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined)
  target_link_options(vok_options INTERFACE -fsanitize=address,undefined)
endif()
if(WIN32)
  # Executables carry their runtimes, so wine needs nothing else installed.
  target_link_options(vok_options INTERFACE -static -static-libgcc -static-libstdc++)
endif()
