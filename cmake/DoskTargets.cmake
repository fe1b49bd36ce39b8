# Folder libraries, their dependencies, test executables and the dosk_libs
# interface target.
#
# Layers, lowest first: console, engine, ai, game, then tools and program.
# A folder may include and link only folders of its own layer or below; the
# configure step refuses a source that includes from a higher layer, and a
# dependency declared on one.

set(DOSK_LIBRARY_TARGETS "")

function(dosk_target_name folder out)
  string(REPLACE "/" "_" name ${folder})
  set(${out} ${name} PARENT_SCOPE)
endfunction()

# The layer of a path or folder ("engine/core/x.h" -> 1); -1 outside them.
function(dosk_layer path out)
  string(REGEX MATCH "^[a-z]+" top "${path}")
  set(layers console engine ai game tools program)
  list(FIND layers "${top}" index)
  set(${out} ${index} PARENT_SCOPE)
endfunction()

# Sources whose file-local names clash with a neighbour's in a unity unit
# compile alone.
include(${CMAKE_SOURCE_DIR}/cmake/UnityAlone.cmake)

function(dosk_add_folder_libraries)
  set(targets "")
  foreach(folder ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    if(NOT srcs)
      continue()
    endif()
    dosk_target_name(${folder} name)
    add_library(${name} STATIC ${srcs})
    foreach(src ${srcs})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
      if(rel IN_LIST DOSK_UNITY_ALONE)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Threads::Threads ZLIB::ZLIB)
    # The engine's folders call each other both ways (its sequencer starts
    # every system), and so do the game's: the linker goes round those
    # groups several times.
    set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
    # A folder's sources compile a few to a unit: most of a unit's time is
    # its headers. DOSK_UNITY=OFF compiles each alone.
    if(DOSK_UNITY AND folder MATCHES "^(engine|ai|game)/")
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8
        UNITY_BUILD_CODE_BEFORE_INCLUDE "#include \"${CMAKE_SOURCE_DIR}/cmake/UnityPrelude.h\"")
    endif()
    list(APPEND targets ${name})
  endforeach()
  add_library(dosk_libs INTERFACE)
  target_link_libraries(dosk_libs INTERFACE ${targets})
  target_include_directories(dosk_libs INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(dosk_libs INTERFACE Threads::Threads ZLIB::ZLIB)
  set(DOSK_LIBRARY_TARGETS ${targets} PARENT_SCOPE)
endfunction()

# dosk_folder_uses(FOLDER USED...): the folders whose code FOLDER calls.
# Folders without sources yet are skipped on either side.
function(dosk_folder_uses folder)
  dosk_target_name(${folder} name)
  dosk_layer(${folder} layer)
  foreach(used ${ARGN})
    dosk_layer(${used} used_layer)
    if(used_layer GREATER layer)
      message(FATAL_ERROR "${folder} may not use ${used}: it lies in a higher layer")
    endif()
    dosk_target_name(${used} used_name)
    if(TARGET ${name} AND TARGET ${used_name})
      target_link_libraries(${name} PUBLIC ${used_name})
    endif()
  endforeach()
endfunction()

# Refuses any source of the folders that includes from a higher layer.
function(dosk_check_layers)
  foreach(folder ${ARGN})
    dosk_layer(${folder} layer)
    file(GLOB files ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c
      ${CMAKE_SOURCE_DIR}/${folder}/*.h)
    foreach(file ${files})
      file(STRINGS ${file} includes REGEX "^[ \t]*#[ \t]*include[ \t]+\"[a-z]+/")
      foreach(line ${includes})
        string(REGEX REPLACE ".*#[ \t]*include[ \t]+\"([^\"]*)\".*" "\\1" included "${line}")
        dosk_layer(${included} included_layer)
        if(included_layer GREATER layer)
          file(RELATIVE_PATH where ${CMAKE_SOURCE_DIR} ${file})
          message(FATAL_ERROR "${where} includes ${included}, which lies in a higher layer")
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Test code is mostly calls and checks: optimising GoogleTest's macros costs
# more build time than it saves test time, so it builds unoptimised (still
# under the sanitizers).
function(dosk_test_compile_options target)
  target_compile_options(${target} PRIVATE -O0)
endfunction()

# tests/support, compiled once and linked into every test program.
function(dosk_add_test_support)
  file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
  # Objects, not an archive: some register themselves with GoogleTest.
  add_library(dosk_test_support OBJECT ${support})
  target_link_libraries(dosk_test_support PUBLIC dosk_libs GTest::gtest GTest::gmock)
  target_include_directories(dosk_test_support PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_definitions(dosk_test_support PUBLIC DOSK_BINARY_DIR="${CMAKE_BINARY_DIR}")
  dosk_test_compile_options(dosk_test_support)
endfunction()

# Registers a test program's tests with CTest. By default CTest sees the
# program as a few shards, each one process running its share of the cases
# (GoogleTest's sharding): the engine keeps its state in statics, and the
# whole-program pass shows that the cases pass together. With DOSK_TEST_CASES
# set in the environment (./build.sh test with arguments) CTest sees every
# case as a test of its own instead, run in a process of its own, for
# choosing cases by name (-R) and running them alone.
# CASES_PER_SHARD N (default 20) sizes the shards: long cases want fewer.
# CASE_TIMEOUT SECONDS (default 120) bounds each case when it runs alone;
# CASE_TIMEOUTS Suite.Case=SECONDS... gives a long case more than that.
function(dosk_add_tests exe)
  cmake_parse_arguments(arg "" "CASES_PER_SHARD;CASE_TIMEOUT" "CASE_TIMEOUTS" ${ARGN})
  if(NOT arg_CASES_PER_SHARD)
    set(arg_CASES_PER_SHARD 20)
  endif()
  if(NOT arg_CASE_TIMEOUT)
    set(arg_CASE_TIMEOUT 120)
  endif()
  # ThreadSanitizer's checks make a case several times slower.
  set(slowdown 1)
  if(DOSK_TSAN)
    set(slowdown 4)
  endif()
  math(EXPR arg_CASE_TIMEOUT "${arg_CASE_TIMEOUT} * ${slowdown}")
  get_target_property(srcs ${exe} SOURCES)
  set(cases 0)
  foreach(src ${srcs})
    if(src MATCHES "_test\\.cpp$")
      file(STRINGS ${src} lines REGEX "^TEST(_F|_P)?\\(")
      list(LENGTH lines n)
      math(EXPR cases "${cases} + ${n}")
    endif()
  endforeach()
  # Shards of a few cases keep a few cores busy to the end.
  math(EXPR shards "(${cases} + ${arg_CASES_PER_SHARD} - 1) / ${arg_CASES_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  elseif(shards GREATER 8)
    set(shards 8)
  endif()

  gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${arg_CASE_TIMEOUT})
  # Take back the include that gtest_discover_tests added: the script below
  # includes it in case mode only.
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  list(POP_BACK includes cases_include)
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES ${includes})

  set(script "if(DEFINED ENV{DOSK_TEST_CASES})\n  include(\"${cases_include}\")\n")
  foreach(pair ${arg_CASE_TIMEOUTS})
    string(REPLACE "=" ";" parts "${pair}")
    list(GET parts 0 case_name)
    list(GET parts 1 case_seconds)
    math(EXPR case_seconds "${case_seconds} * ${slowdown}")
    string(APPEND script "  set_tests_properties(\"${case_name}\" PROPERTIES TIMEOUT ${case_seconds})\n")
  endforeach()
  string(APPEND script "else()\n")
  # The cost orders a first run, before CTest has timed one: big shards first.
  math(EXPR cost "${cases} / ${shards}")
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    math(EXPR number "${i} + 1")
    set(name "${exe}[${number}/${shards}]")
    string(APPEND script
      "  add_test(\"${name}\" \"$<TARGET_FILE:${exe}>\")\n"
      "  set_tests_properties(\"${name}\" PROPERTIES TIMEOUT 900 COST ${cost} "
      "ENVIRONMENT \"GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}\")\n")
  endforeach()
  string(APPEND script "endif()\n")
  file(GENERATE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/${exe}_ctest.cmake CONTENT "${script}")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${CMAKE_CURRENT_BINARY_DIR}/${exe}_ctest.cmake)
endfunction()

# One GoogleTest program per folder of tests (tests/<folder>), named after
# the folder: test_engine_physics for tests/engine/physics. A folder without
# sources is skipped.
function(dosk_add_test_folders)
  foreach(folder ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT srcs)
      continue()
    endif()
    dosk_target_name(${folder} name)
    set(exe test_${name})
    add_executable(${exe} ${srcs})
    target_link_libraries(${exe} PRIVATE dosk_test_support dosk_libs GTest::gtest GTest::gmock GTest::gtest_main)
    dosk_test_compile_options(${exe})
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    dosk_add_tests(${exe})
  endforeach()
endfunction()
