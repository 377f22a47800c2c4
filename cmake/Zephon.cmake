# Project-wide build options and the helpers every module's CMakeLists.txt uses.

option(ZEPHON_WERROR "Treat warnings as errors" OFF)
option(ZEPHON_SANITIZE "Build with AddressSanitizer and UBSan" OFF)
option(ZEPHON_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM)
  set(CMAKE_C_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CCACHE_PROGRAM})
endif()

add_compile_options(-Wall -Wextra)
if(ZEPHON_WERROR)
  add_compile_options(-Werror)
endif()
if(ZEPHON_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZEPHON_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
  add_custom_target(fuzz_all)  # the fuzz build compiles only what the fuzz targets need
endif()

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest)
find_package(benchmark QUIET)

# zephon_library(<name> SOURCES ... [DEPS ...] [PKG ...])
#   A static library; headers are included as "<layer>/<module>.h" from src/.
function(zephon_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PKG" ${ARGN})
  # A layer without sources yet still carries its include path and dependencies.
  set(scope PUBLIC)
  if(ARG_SOURCES)
    add_library(${name} STATIC ${ARG_SOURCES})
  else()
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} ${scope} ${ARG_DEPS})
  foreach(pkg ${ARG_PKG})
    string(MAKE_C_IDENTIFIER ${pkg} pkg_id)
    pkg_check_modules(${pkg_id} REQUIRED IMPORTED_TARGET ${pkg})
    target_link_libraries(${name} ${scope} PkgConfig::${pkg_id})
  endforeach()
endfunction()

# zephon_program(<name> SOURCES ... [DEPS ...])
function(zephon_program name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
endfunction()

# zephon_unit_test(<name> SOURCES ... [DEPS ...] [LABELS ...])
#   A GoogleTest program run by ctest with the label "unit" (the sanitizer build runs these).
function(zephon_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;LABELS" ${ARGN})
  if(NOT ARG_SOURCES)
    return()
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name})
  set_property(GLOBAL APPEND PROPERTY ZEPHON_UNIT_TESTS ${name})
  set_tests_properties(${name} PROPERTIES LABELS "unit;${ARG_LABELS}"
                       ENVIRONMENT "ZEPHON_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
endfunction()

# zephon_benchmark(<name> SOURCES ... [DEPS ...])
#   A Google Benchmark program; `make bench` runs every one of them. Never part of the tests.
function(zephon_benchmark name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  set_property(GLOBAL APPEND PROPERTY ZEPHON_BENCHMARKS ${name})
endfunction()

# zephon_fuzz_target(<name> SOURCES ... [DEPS ...] [CORPUS dir])
#   A libFuzzer program, built only with ZEPHON_FUZZ; the fuzz run of `make test` runs each briefly.
function(zephon_fuzz_target name)
  if(NOT ZEPHON_FUZZ)
    return()
  endif()
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_all ${name})
  # New inputs go to a corpus in the build tree; the committed seeds are only read.
  set(work_corpus ${CMAKE_CURRENT_BINARY_DIR}/${name}_corpus)
  file(MAKE_DIRECTORY ${work_corpus})
  add_test(NAME ${name} COMMAND ${name} -max_total_time=4 -rss_limit_mb=2048 ${work_corpus} ${ARG_CORPUS})
  set_tests_properties(${name} PROPERTIES LABELS "fuzz"
                       ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/fuzz/lsan.supp")
endfunction()

# zephon_example_application(<target> TASK <text> [MENU <text> <NAME.MNU>] [ENVIRONMENT <text>]
#                            [COPY files...] [DEPENDS targets...])
#   An example application in this build directory, as a user's lies beside its files: the task
#   assembled from its text (the .TSK named after the text, upper case), a menu file from its text,
#   the environment file ZEPENV.DAT from its text, quorell.cfg and any other files copied. DEPENDS
#   names programs the example runs with (rzephon always).
function(zephon_example_application target)
  cmake_parse_arguments(ARG "" "TASK;ENVIRONMENT" "MENU;COPY;DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_BINARY_DIR})
  file(RELATIVE_PATH where ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_filename_component(stem ${ARG_TASK} NAME_WE)
  string(TOUPPER ${stem} stem)
  add_custom_command(OUTPUT ${dir}/${stem}.TSK
                     COMMAND zephon asm ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TASK} -o ${dir}/${stem}.TSK
                     DEPENDS zephon ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_TASK}
                     COMMENT "Assembling ${where}/${stem}.TSK")
  set(outputs ${dir}/${stem}.TSK)
  if(NOT ARG_ENVIRONMENT)
    set(ARG_ENVIRONMENT env.txt)
  endif()
  add_custom_command(OUTPUT ${dir}/ZEPENV.DAT
                     COMMAND zephon env asm ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_ENVIRONMENT} -o ${dir}/ZEPENV.DAT
                     DEPENDS zephon ${CMAKE_CURRENT_SOURCE_DIR}/${ARG_ENVIRONMENT}
                     COMMENT "Assembling ${where}/ZEPENV.DAT")
  list(APPEND outputs ${dir}/ZEPENV.DAT)
  if(ARG_MENU)
    list(GET ARG_MENU 0 menu_text)
    list(GET ARG_MENU 1 menu_file)
    add_custom_command(OUTPUT ${dir}/${menu_file}
                       COMMAND zephon menu asm ${CMAKE_CURRENT_SOURCE_DIR}/${menu_text} -o ${dir}/${menu_file}
                       DEPENDS zephon ${CMAKE_CURRENT_SOURCE_DIR}/${menu_text}
                       COMMENT "Assembling ${where}/${menu_file}")
    list(APPEND outputs ${dir}/${menu_file})
  endif()
  foreach(file quorell.cfg ${ARG_COPY})
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/${file} ${dir}/${file} COPYONLY)
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs} rzephon ${ARG_DEPENDS})
endfunction()

# zephon_e2e_test(<name> SOURCES ... [DEPS ...] [PROGRAMS target...] [DEFINITIONS NAME="value" ...])
#   A GoogleTest program that runs the built programs as a user does, labelled e2e: rzephon,
#   zephon and the PROGRAMS given are built first and named by <TARGET>_PROGRAM (upper case).
function(zephon_e2e_test name)
  if(NOT GTest_FOUND)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROGRAMS;DEFINITIONS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE zephon_test_process_runner ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  set(programs rzephon zephon ${ARG_PROGRAMS})
  foreach(program ${programs})
    string(TOUPPER ${program} upper)
    target_compile_definitions(${name} PRIVATE ${upper}_PROGRAM="$<TARGET_FILE:${program}>")
  endforeach()
  if(ARG_DEFINITIONS)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
  endif()
  add_dependencies(${name} ${programs})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS "e2e" TIMEOUT 120)
endfunction()
