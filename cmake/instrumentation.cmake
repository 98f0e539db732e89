# Builds of the native code that check it while it runs; neither is the default.
#
# VARAZA_SANITIZE: AddressSanitizer and UndefinedBehaviorSanitizer, every finding fatal.
# Tests that cap the process's address space carry the CTest label address_cap and are left
# out of such a run (ctest -LE address_cap): the sanitizer's shadow memory does not fit a cap.
#
# VARAZA_FUZZ: the fuzz targets of fuzz/ on libFuzzer (Clang only), with the whole tree
# instrumented for coverage and checked by both sanitizers.
option(VARAZA_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(VARAZA_FUZZ "Build the fuzz targets of fuzz/ on libFuzzer (needs Clang)" OFF)

set(varaza_sanitizers -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
if(VARAZA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VARAZA_FUZZ needs Clang's libFuzzer, but the compilers are "
                        "${CMAKE_C_COMPILER_ID} and ${CMAKE_CXX_COMPILER_ID}. Configure a new "
                        "build folder with CC=clang CXX=clang++.")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link ${varaza_sanitizers})
  add_link_options(${varaza_sanitizers})
elseif(VARAZA_SANITIZE)
  add_compile_options(${varaza_sanitizers})
  add_link_options(${varaza_sanitizers})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # With the sanitizers' checks in its flow analysis, GCC takes libstdc++'s own
    # std::function and std::variant members for unset; the plain build keeps the warning.
    add_compile_options(-Wno-maybe-uninitialized)
  endif()
endif()
