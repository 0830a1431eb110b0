# SPDX-License-Identifier: GPL-3.0-or-later
# How the libraries see each other's headers.
#
# Every include is written from the top of the tree ("base/task.h",
# "app/services/crypto/session_cipher.h"), but a library is not given the
# whole tree: its include root is a folder of links to exactly the source
# folders it is made of (build/include/<target>/). A library sees its own
# folders and, through its public link dependencies, those of the libraries
# it depends on, so an include that goes against the layering does not
# compile. Tests, benchmarks, fuzz targets and tools sit below everything and
# see the whole tree. tests/unit/layering reads every include against the
# table in docs/architecture.md.

# Gives `target` (with `scope`: PUBLIC, PRIVATE or INTERFACE) an include root
# with links to the given folders, relative to the top of the tree.
function(vx_include_root target scope)
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  foreach(dir ${ARGN})
    set(link ${root}/${dir})
    get_filename_component(parent ${link} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    if(IS_SYMLINK ${link})
      file(REMOVE ${link})
    endif()
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${dir} ${link} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
endfunction()

# A static library of the sources under the given folders (recursively, so a
# new file joins without editing CMake), seeing those folders and its DEPS.
function(vx_layer name)
  cmake_parse_arguments(L "" "" "DIRS;DEPS" ${ARGN})
  set(sources)
  foreach(dir ${L_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${dir}/*.cc ${PROJECT_SOURCE_DIR}/${dir}/*.c)
    list(APPEND sources ${found})
  endforeach()
  add_library(${name} STATIC ${sources})
  vx_include_root(${name} PUBLIC ${L_DIRS})
  target_link_libraries(${name} PUBLIC ${L_DEPS})
endfunction()
