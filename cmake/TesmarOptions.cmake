# Compiler options shared by every target of the project.

if(NOT CMAKE_CXX_COMPILER_LAUNCHER)
  find_program(CCACHE_PROGRAM ccache)
  if(CCACHE_PROGRAM)
    set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  endif()
endif()

# mold links the large test and benchmark programs several times faster than the default linker.
find_program(TESMAR_MOLD mold)
if(TESMAR_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# Function names and source lines reach the log in release builds too.
add_compile_definitions(QT_MESSAGELOGCONTEXT)

if(TESMAR_SANITIZE AND TESMAR_TSAN)
  message(FATAL_ERROR "TESMAR_SANITIZE and TESMAR_TSAN cannot be combined")
endif()

# Sanitizer builds keep line tables only (-g1): enough for the sanitizers' stack traces and the crash reports'
# function names, at a fraction of the object and link size of full debug information.
if(TESMAR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g1)
  # The enumerations of the domain take numbers from outside and say "Unexpected value" for one out of range; clang's
  # check of loads outside an enumeration's range would stop those on purpose (gcc has no such check).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    add_compile_options(-fno-sanitize=enum)
  endif()
  add_link_options(-fsanitize=address,undefined)
endif()

if(TESMAR_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
  add_link_options(-fsanitize=thread)
endif()

# The fuzz targets live in the sanitizer build: every library there carries libFuzzer's coverage instrumentation,
# which the test programs ignore (the sanitizer runtime has quiet defaults for its hooks) and the fuzz targets use.
if(TESMAR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TESMAR_FUZZ needs clang (-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)")
  endif()
  if(NOT TESMAR_SANITIZE)
    message(FATAL_ERROR "TESMAR_FUZZ is built inside the sanitizer build: add -DTESMAR_SANITIZE=ON")
  endif()
endif()

# tesmar_coverage_options(<target>): the fuzzers' coverage instrumentation, for the libraries and the fuzz targets
# only. The tests and benchmarks have nothing a fuzzer could reach, and it adds about a tenth to their compile time.
function(tesmar_coverage_options target)
  if(TESMAR_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

function(tesmar_target_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TESMAR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
