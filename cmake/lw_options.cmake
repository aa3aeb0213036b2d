# Both compilers link with LLVM's linker where it is installed: a build
# links some forty programs against large static libraries (instrumented
# ones in the sanitizer build), which the system linker takes several times
# longer over.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang|GNU")
  find_program(LW_LLD NAMES ld.lld)
  if(LW_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# Compiler settings shared by every target of the project.
function(lw_apply_options target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wno-unused-parameter -ffp-contract=off)
  if(LW_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(LW_SANITIZE)
    target_compile_options(${target} PRIVATE
      -fsanitize=address,undefined -fno-sanitize-recover=undefined
      -fno-omit-frame-pointer)
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      # GCC's null checks imply -fno-delete-null-pointer-checks, under which
      # comparing a function's address with null is no constant expression,
      # so the routine tables built at compile time (constinit) would not
      # compile.  AddressSanitizer still reports a null dereference, and the
      # Clang sanitizer build keeps these checks.
      target_compile_options(${target} PRIVATE
        -fno-sanitize=null,nonnull-attribute,returns-nonnull-attribute)
    endif()
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(LW_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()

# The test programs: the cases' own code is a small part of what they run,
# so it is compiled for a short build; the library they test keeps its own
# settings.  Optimised builds compile the cases at LW_TEST_OPTIMIZE (-O1 by
# default, half the compile time of -O2; CI, which builds each case once and
# runs it once, takes -O0), and sanitizer builds check their memory use but
# not undefined behaviour, which is looked for in the library's own code.
set(LW_TEST_OPTIMIZE -O1 CACHE STRING
  "Optimisation of the test cases' own code in optimised builds")
function(lw_apply_test_options target)
  lw_apply_options(${target})
  target_compile_options(${target} PRIVATE
    $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${LW_TEST_OPTIMIZE}>)
  if(LW_SANITIZE)
    target_compile_options(${target} PRIVATE -fno-sanitize=undefined)
  endif()
endfunction()
