# Folder libraries, test executables and the dosk_libs interface target.

set(DOSK_LIBRARY_TARGETS "")

function(dosk_target_name folder out)
  string(REPLACE "/" "_" name ${folder})
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(dosk_add_folder_libraries)
  set(targets "")
  foreach(folder ${ARGN})
    file(GLOB srcs CONFIGURE_DEPENDS
      ${CMAKE_SOURCE_DIR}/${folder}/*.cpp ${CMAKE_SOURCE_DIR}/${folder}/*.c)
    list(FILTER srcs EXCLUDE REGEX "/engine/platform/main\\.cpp$")
    if(NOT srcs)
      continue()
    endif()
    dosk_target_name(${folder} name)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC Threads::Threads ZLIB::ZLIB)
    list(APPEND targets ${name})
  endforeach()
  # The layers call each other through hooks and stubs, so the archives are
  # linked as one group and searched until nothing more resolves.
  add_library(dosk_libs INTERFACE)
  if(targets)
    string(JOIN "," group ${targets})
    target_link_libraries(dosk_libs INTERFACE "$<LINK_GROUP:RESCAN,${group}>")
  endif()
  target_include_directories(dosk_libs INTERFACE ${CMAKE_SOURCE_DIR})
  target_link_libraries(dosk_libs INTERFACE Threads::Threads ZLIB::ZLIB)
  set(DOSK_LIBRARY_TARGETS ${targets} PARENT_SCOPE)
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
