# The layers of the tree. Every folder of code is one line of the layer table
# in CMakeLists.txt (libraries) or tests/CMakeLists.txt (test executables):
#
#   qm_folder_library(<name> <folder> [RECURSE] [ON <layers...>] [DEPS <targets...>])
#
# ON names the layers the folder's code stands on, each by its library name;
# DEPS names outside targets (Debian packages). A library's include folder
# holds its own folder only, and it links exactly what ON and DEPS name, so
# code compiles against nothing it has not declared (a layer's public headers
# reach its users, which is how headers of a lower layer show through; the
# layer check below holds each folder to what it declares itself).
#
# Include lines name a header by its path below the tree's root, or below
# Classes/ for the game's folders ("kit/Node.h", "foundation/QMUtils.h",
# "ZDGameCommon.h"). Each library's include folder is a folder of links in the
# build tree that shows only that path: build/<preset>/include/<name>/.
#
# A line whose folder does not exist yet makes no library, and the layers
# standing on it pass over it, so a folder can be declared before its code
# arrives.

set_property(GLOBAL PROPERTY QM_LAYER_TABLE "")
set_property(GLOBAL PROPERTY QM_ABSENT_LAYERS "")

# The path by which include lines reach a folder: "Classes/x" is "x", the
# folder Classes itself is "" (its headers are named bare).
function(_qm_include_prefix folder out)
  if(folder STREQUAL "Classes")
    set(${out} "" PARENT_SCOPE)
  elseif(folder MATCHES "^Classes/(.*)$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  else()
    set(${out} "${folder}" PARENT_SCOPE)
  endif()
endfunction()

function(_qm_link src dst)
  if(IS_SYMLINK "${dst}")
    file(READ_SYMLINK "${dst}" current)
    if(current STREQUAL src)
      return()
    endif()
    file(REMOVE "${dst}")
  endif()
  get_filename_component(parent "${dst}" DIRECTORY)
  file(MAKE_DIRECTORY "${parent}")
  file(CREATE_LINK "${src}" "${dst}" SYMBOLIC)
endfunction()

# Makes build/include/<name>/ show the folder under its include path and
# returns that folder.
function(_qm_stage_includes name folder out)
  set(root "${CMAKE_BINARY_DIR}/include/${name}")
  _qm_include_prefix("${folder}" prefix)
  if(prefix STREQUAL "")
    file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/${folder}/*.h")
    foreach(header IN LISTS headers)
      get_filename_component(file "${header}" NAME)
      _qm_link("${header}" "${root}/${file}")
    endforeach()
    file(MAKE_DIRECTORY "${root}")
  else()
    _qm_link("${CMAKE_SOURCE_DIR}/${folder}" "${root}/${prefix}")
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()

# Records a line of the layer table for the layer check; kind is "library"
# (it may include only what it names) or "program" (tests and benchmarks: they
# may include anything below what they name).
function(_qm_record_layer kind name folder recurse layers)
  string(REPLACE ";" "," layer_list "${layers}")
  set_property(GLOBAL APPEND PROPERTY QM_LAYER_TABLE "${kind}|${name}|${folder}|${recurse}|${layer_list}")
endfunction()

# The layers of ON that exist, with a check that each was declared above.
function(_qm_present_layers name layers out)
  get_property(absent GLOBAL PROPERTY QM_ABSENT_LAYERS)
  set(present "")
  foreach(layer IN LISTS layers)
    if(layer IN_LIST absent)
      continue()
    endif()
    if(NOT TARGET ${layer})
      message(FATAL_ERROR "${name} stands on ${layer}, which is not a layer declared above it")
    endif()
    list(APPEND present ${layer})
  endforeach()
  set(${out} "${present}" PARENT_SCOPE)
endfunction()

function(qm_folder_library name folder)
  cmake_parse_arguments(ARG "RECURSE" "" "ON;DEPS" ${ARGN})
  _qm_record_layer(library ${name} "${folder}" "${ARG_RECURSE}" "${ARG_ON}")
  if(NOT IS_DIRECTORY "${CMAKE_SOURCE_DIR}/${folder}")
    set_property(GLOBAL APPEND PROPERTY QM_ABSENT_LAYERS ${name})
    return()
  endif()
  _qm_present_layers(${name} "${ARG_ON}" layers)
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  _qm_stage_includes(${name} "${folder}" include_dir)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    set(scope PUBLIC)
  else()
    # Headers only so far: an interface library carrying the same links.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${include_dir})
  target_link_libraries(${name} ${scope} ${layers} ${ARG_DEPS})
endfunction()

# qm_test_executable(<name> <folder> [ON <layers...>] [DEPS <targets...>])
# One GoogleTest executable per folder of tests/, registered as one CTest test.
# Its sources may include anything of the layers it names and below them. The
# test runs without QM_SOURCE_DIR and QM_FIXTURES, as a test program run by
# hand does: the programs know the tree they were built from.
function(qm_test_executable name folder)
  cmake_parse_arguments(ARG "" "" "ON;DEPS" ${ARGN})
  _qm_record_layer(program ${name} "tests/${folder}" TRUE "${ARG_ON}")
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/${folder}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  _qm_present_layers(${name} "${ARG_ON}" layers)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${layers} ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# qm_program_layer(<name> <folder> ON <layers...>)
# Declares the layers a program folder other than a test folder (benchmarks,
# host programs) includes from, for the layer check.
function(qm_program_layer name folder)
  cmake_parse_arguments(ARG "" "" "ON" ${ARGN})
  _qm_record_layer(program ${name} "${folder}" TRUE "${ARG_ON}")
endfunction()

# Writes the layer table to the build tree and registers the layer check
# (cmake/CheckLayers.cmake) as a CTest test. Called once, after every line.
function(qm_layer_check)
  get_property(table GLOBAL PROPERTY QM_LAYER_TABLE)
  string(REPLACE ";" "\n" text "${table}")
  file(WRITE "${CMAKE_BINARY_DIR}/qm_layers.txt" "${text}\n")
  if(QM_BUILD_TESTS)
    add_test(NAME layer_check
             COMMAND ${CMAKE_COMMAND} -DQM_SOURCE_DIR=${CMAKE_SOURCE_DIR}
                     -DQM_LAYERS=${CMAKE_BINARY_DIR}/qm_layers.txt -P ${CMAKE_SOURCE_DIR}/cmake/CheckLayers.cmake)
    set_tests_properties(layer_check PROPERTIES TIMEOUT 120)
  endif()
endfunction()
