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
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Threads::Threads ZLIB::ZLIB)
    # The engine's folders call each other both ways (its sequencer starts
    # every system), and so do the game's: the linker goes round those
    # groups several times.
    set_property(TARGET ${name} PROPERTY LINK_INTERFACE_MULTIPLICITY 6)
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

# One GoogleTest executable per source folder that has tests (tests/<folder>).
function(dosk_add_test_folders)
  foreach(folder ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
    if(NOT srcs)
      continue()
    endif()
    dosk_target_name(${folder} name)
    set(exe test_${name})
    file(GLOB support CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
    add_executable(${exe} ${srcs} ${support})
    target_link_libraries(${exe} PRIVATE dosk_libs GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${exe} PRIVATE ${CMAKE_SOURCE_DIR})
    target_compile_definitions(${exe} PRIVATE DOSK_BINARY_DIR="${CMAKE_BINARY_DIR}")
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    # Each test runs in its own process: the engine keeps its state in statics.
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT 120)
  endforeach()
endfunction()
