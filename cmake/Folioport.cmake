# Shared build settings and helpers of the Folioport tree.

add_compile_options(-Wall -Wextra -Wno-unused-parameter)

if(FOLIOPORT_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(FOLIOPORT_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
if(FOLIOPORT_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "FOLIOPORT_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Tests keep what they cache (the office engine's profiles among it) in the build folder, not
# in the user's own cache.
set(FOLIOPORT_TEST_ENV "QT_QPA_PLATFORM=offscreen" "XDG_CACHE_HOME=${CMAKE_BINARY_DIR}/test-cache")

# folioport_test(NAME SOURCES src... [LIBS lib...] [DEFINES def...] [DEPENDS target...]
#                [ENV var=value...])
# One GoogleTest program; every test case becomes a CTest test. DEPENDS names what the tests
# load at run time (modules, tools), built before the program.
function(folioport_test name)
  if(NOT FOLIOPORT_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEFINES;DEPENDS;ENV" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(T_DEFINES)
    target_compile_definitions(${name} PRIVATE ${T_DEFINES})
  endif()
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  # The environment goes through a launcher: a list-valued ENVIRONMENT property does not
  # survive test discovery intact.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "${CMAKE_COMMAND};-E;env;${FOLIOPORT_TEST_ENV};${T_ENV}")
  gtest_discover_tests(${name}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    DISCOVERY_TIMEOUT 60)
endfunction()

# folioport_fuzz(NAME SOURCES src... [LIBS lib...] [DEFINES def...] [DEPENDS target...])
# A libFuzzer target, built only with FOLIOPORT_FUZZ; the binaries land in <build>/fuzz/.
# A seed corpus, when there is one, lives in <folder>/tests/corpus/NAME/.
function(folioport_fuzz name)
  if(NOT FOLIOPORT_FUZZ)
    return()
  endif()
  cmake_parse_arguments(F "" "" "SOURCES;LIBS;DEFINES;DEPENDS" ${ARGN})
  add_executable(${name} ${F_SOURCES})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(F_DEFINES)
    target_compile_definitions(${name} PRIVATE ${F_DEFINES})
  endif()
  if(F_DEPENDS)
    add_dependencies(${name} ${F_DEPENDS})
  endif()
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/tests/corpus/${name})
    file(WRITE ${CMAKE_BINARY_DIR}/fuzz/${name}.corpus "${CMAKE_CURRENT_SOURCE_DIR}/tests/corpus/${name}\n")
  endif()
endfunction()

# folioport_bench(NAME SOURCES src... [LIBS lib...] [DEFINES def...] [DEPENDS target...])
function(folioport_bench name)
  if(NOT FOLIOPORT_BENCH)
    return()
  endif()
  find_package(benchmark REQUIRED)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS;DEFINES;DEPENDS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  if(B_DEFINES)
    target_compile_definitions(${name} PRIVATE ${B_DEFINES})
  endif()
  if(B_DEPENDS)
    add_dependencies(${name} ${B_DEPENDS})
  endif()
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# folioport_module(NAME SOURCES src... [LIBS lib...])
# An in-process COM server: a shared module without the "lib" prefix (NAME.so) that
# exports only the four server entry points.
function(folioport_module name)
  cmake_parse_arguments(M "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} MODULE ${M_SOURCES})
  target_link_libraries(${name} PRIVATE ${M_LIBS})
  set_target_properties(${name} PROPERTIES PREFIX "" CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/modules)
endfunction()

# Resource embedding (folioport_embed_resources), kept in its own file.
include(${CMAKE_CURRENT_LIST_DIR}/Resources.cmake)
# Version records (folioport_version_info), read back by GetVersionInfo.
include(${CMAKE_CURRENT_LIST_DIR}/VersionInfo.cmake)
