# The rooms and the walls between them: the list in docs/ARCHITECTURE.md
# ("Rooms and the edges between them") held by the build, in four ways.
# - Each room is a static library (or two: a part another program links
#   alone) with an include target of its own (<target>_headers): an include
#   root in the build tree holding one link, to the room's folder under the
#   folder's own path ("Features/Browser", "Library"), and the packages the
#   room's headers need. A room links the rooms it may use PRIVATE, so it
#   sees their headers and no further: an include of another room's file
#   compiles only in a room that links that room.
# - Before anything compiles, every include of the tree, read as the
#   preprocessor reads it, and every room's links are held to the list
#   (tests/structure/room_edges.py, target vellquin_walls).
# - Each time a room's library is made, what its compiles read (the
#   compiler's own record, Ninja's deps log) is held to the list
#   (compiled_walls.py), and so is what its code calls: every symbol it uses
#   and does not define is a library's or a room's on its line
#   (linked_walls.py), so a function of another room declared by hand fails
#   the build too. Both run again over every room just before `vellquin`,
#   which holds them all, links.
# The kit's rooms are its folders; seen from outside the kit, the kit is one
# room ("kit"), which vellquin_kit stands for.

# The compiled and the linked checks read Ninja's deps log and ask Ninja
# what it makes before a room: with another generator they could not run,
# and a build that skipped them would hold no walls.
if(NOT CMAKE_GENERATOR STREQUAL "Ninja")
  message(FATAL_ERROR "The rooms' walls are checked with Ninja's records: configure with -G Ninja, "
                      "not \"${CMAKE_GENERATOR}\".")
endif()

find_package(Python3 REQUIRED COMPONENTS Interpreter)
# The checks run a few times a room each build, so they start the system's
# own interpreter where there is one: a version manager's shim in front of
# it cost more than a second of CPU a start. They need its standard library
# only.
find_program(VELLQUIN_CHECK_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT VELLQUIN_CHECK_PYTHON)
  set(VELLQUIN_CHECK_PYTHON ${Python3_EXECUTABLE})
endif()
get_filename_component(VELLQUIN_STRUCTURE_DIR ${CMAKE_CURRENT_LIST_DIR}/../tests/structure ABSOLUTE)
set(VELLQUIN_ROOM_ROOTS ${PROJECT_BINARY_DIR}/rooms)
# One line a room target: "<target> TAB <room> TAB <archive> TAB <objects;...>".
set(VELLQUIN_ROOM_TARGETS_FILE ${PROJECT_BINARY_DIR}/room-targets.txt)
# The rooms each room links, "<Room>: <rooms>", for the text check.
set(VELLQUIN_ROOM_LINKS ${VELLQUIN_ROOM_ROOTS}/links.txt)
# The compiled and the linked checks, as the build runs them.
set(VELLQUIN_ROOM_CHECK ${CMAKE_COMMAND} -E env VELLQUIN_NINJA=${CMAKE_MAKE_PROGRAM}
    ${VELLQUIN_CHECK_PYTHON} ${VELLQUIN_STRUCTURE_DIR}/room_checks.py ${PROJECT_SOURCE_DIR}
    ${PROJECT_BINARY_DIR} ${VELLQUIN_ROOM_TARGETS_FILE})

# vellquin_room(<target> <folder> [ROOM <name>] [GLOB | GLOB_RECURSE] [EXCLUDE <sources>...]
#               [SOURCES <sources>...] [LINKS <rooms and packages>...] [HEADERS_OF <rooms>...])
# A room's library: the sources of <folder> (GLOB: its own .cpp files,
# GLOB_RECURSE: its subfolders' too, less EXCLUDE and any module entry point
# <Name>PortEntry.cpp) and SOURCES. ROOM names its room in the list (by
# default the folder's last part). LINKS are rooms (targets made here) and
# packages; HEADERS_OF rooms whose headers it reads but whose code it does
# not link (a part that another program links without them).
function(vellquin_room target folder)
  cmake_parse_arguments(PARSE_ARGV 2 room "GLOB;GLOB_RECURSE" "ROOM" "SOURCES;EXCLUDE;LINKS;HEADERS_OF")
  set(root ${VELLQUIN_ROOM_ROOTS}/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  set(sources)
  if(room_GLOB)
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  elseif(room_GLOB_RECURSE)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  endif()
  list(FILTER sources EXCLUDE REGEX "PortEntry\\.cpp$")
  foreach(excluded IN LISTS room_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/${excluded})
  endforeach()
  list(TRANSFORM room_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/ REGEX "^[^/$]")
  vellquin_compile_xlib_apart(${sources})
  list(APPEND sources ${room_SOURCES})
  set(rooms)
  set(packages)
  foreach(link IN LISTS room_LINKS)
    set(linked_room)
    if(TARGET ${link})
      get_target_property(linked_room ${link} VELLQUIN_ROOM)
    endif()
    if(linked_room)
      list(APPEND rooms ${link})
      get_target_property(more ${link} VELLQUIN_ROOM_PACKAGES)
      list(APPEND packages ${more})
    else()
      list(APPEND packages ${link})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES packages)
  add_library(${target}_headers INTERFACE)
  target_include_directories(${target}_headers INTERFACE ${root})
  # Their include roots alone: nothing of what they link.
  foreach(headers IN LISTS room_HEADERS_OF)
    target_include_directories(${target}_headers INTERFACE
                               $<TARGET_PROPERTY:${headers}_headers,INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  target_link_libraries(${target}_headers INTERFACE ${packages})
  add_library(${target} STATIC ${sources})
  target_link_libraries(${target} PUBLIC ${target}_headers PRIVATE ${rooms})
  set(name ${room_ROOM})
  if(NOT name)
    get_filename_component(name ${folder} NAME)
  endif()
  set_target_properties(${target} PROPERTIES VELLQUIN_ROOM ${name} VELLQUIN_ROOM_PACKAGES "${packages}")
  set_property(GLOBAL APPEND PROPERTY VELLQUIN_ROOM_TARGETS ${target})
  vellquin_check_room(${target})
endfunction()

# A static library made otherwise that is a room's (the server's, whose
# sources name each other's headers bare): held by the same checks.
function(vellquin_room_library target room)
  set_target_properties(${target} PROPERTIES VELLQUIN_ROOM ${room})
  set_property(GLOBAL APPEND PROPERTY VELLQUIN_ROOM_TARGETS ${target})
  vellquin_check_room(${target})
endfunction()

# The compiled and the linked checks of one room's library, each time it is
# made: a changed source of the room alone is checked again, whatever is
# built. It reads only the libraries Ninja makes before this one (--after):
# another room's may be half written beside it.
function(vellquin_check_room target)
  add_custom_command(TARGET ${target} POST_BUILD
                     COMMAND ${VELLQUIN_ROOM_CHECK} --target ${target} --after $<TARGET_FILE:${target}>
                     VERBATIM)
endfunction()

# A program's own sources, of `room`, checked just before it links; with
# EVERY_ROOM (a program that holds every room, so each is made by then),
# every room's again: a use of a room made after the one that uses it is
# known as that room's only once both are made.
function(vellquin_check_program target room)
  cmake_parse_arguments(PARSE_ARGV 2 program "EVERY_ROOM" "" "")
  vellquin_room_objects(${target} ${room})
  set(which --target ${target} --after $<TARGET_FILE:${target}>)
  if(program_EVERY_ROOM)
    set(which)
  endif()
  add_custom_command(TARGET ${target} PRE_LINK
                     COMMAND ${VELLQUIN_ROOM_CHECK} ${which}
                     COMMENT "Checking what the rooms read and call against docs/ARCHITECTURE.md"
                     VERBATIM)
endfunction()

# A target whose objects belong to a room without being its library (a
# program's own sources, a module's entry point): held by the checks that
# run before a program links and, with CHECKED_BY, by the target that links
# them, each time it links, so they are checked again however little is
# built.
function(vellquin_room_objects target room)
  cmake_parse_arguments(PARSE_ARGV 2 objects "" "CHECKED_BY" "")
  set_target_properties(${target} PROPERTIES VELLQUIN_ROOM_OBJECTS_OF ${room})
  set_property(GLOBAL APPEND PROPERTY VELLQUIN_ROOM_OBJECT_TARGETS ${target})
  if(objects_CHECKED_BY)
    add_custom_command(TARGET ${objects_CHECKED_BY} PRE_LINK
                       COMMAND ${VELLQUIN_ROOM_CHECK} --target ${target} --after $<TARGET_FILE:${objects_CHECKED_BY}>
                       VERBATIM)
  endif()
endfunction()

# Written once every room is made: the rooms' targets and links, and the
# text check every compiled target waits for.
function(vellquin_rooms_finish)
  get_property(room_targets GLOBAL PROPERTY VELLQUIN_ROOM_TARGETS)
  get_property(object_targets GLOBAL PROPERTY VELLQUIN_ROOM_OBJECT_TARGETS)
  set(target_lines "")
  foreach(target IN LISTS room_targets)
    get_target_property(room ${target} VELLQUIN_ROOM)
    string(APPEND target_lines "${target}\t${room}\t$<TARGET_FILE:${target}>\t$<TARGET_OBJECTS:${target}>\n")
  endforeach()
  foreach(target IN LISTS object_targets)
    get_target_property(room ${target} VELLQUIN_ROOM_OBJECTS_OF)
    string(APPEND target_lines "${target}\t${room}\t\t$<TARGET_OBJECTS:${target}>\n")
  endforeach()
  file(GENERATE OUTPUT ${VELLQUIN_ROOM_TARGETS_FILE} CONTENT "${target_lines}")

  # The rooms each room links, by name; the kit, for a room outside it, as
  # "kit", a room's port as "<Room>:port".
  set(link_lines "")
  foreach(target IN LISTS room_targets)
    get_target_property(room ${target} VELLQUIN_ROOM)
    get_target_property(links ${target} LINK_LIBRARIES)
    get_target_property(packages ${target} VELLQUIN_ROOM_PACKAGES)
    set(linked)
    if("vellquin_kit" IN_LIST packages)
      list(APPEND linked kit)
    endif()
    foreach(link IN LISTS links)
      if(TARGET ${link})
        get_target_property(linked_room ${link} VELLQUIN_ROOM)
        if(linked_room AND NOT linked_room STREQUAL room)
          list(APPEND linked ${linked_room})
        endif()
      endif()
    endforeach()
    list(JOIN linked " " linked)
    string(APPEND link_lines "${room}: ${linked}\n")
  endforeach()
  # Written only when it changes, so a new configure does not run the check.
  file(CONFIGURE OUTPUT ${VELLQUIN_ROOM_LINKS} CONTENT "${link_lines}" @ONLY)

  # The walls: every include of the app, the kit and the server, in either
  # form, and every room's links, against the list. Every compiled target
  # waits for it, so an include across a wall fails the build in seconds,
  # before any object compiles; it runs again when a source or the list
  # changes. Files of any name: an ".inl" includes as a header does.
  file(GLOB_RECURSE wall_sources CONFIGURE_DEPENDS
       ${PROJECT_SOURCE_DIR}/app/* ${PROJECT_SOURCE_DIR}/kit/* ${PROJECT_SOURCE_DIR}/server/*)
  set(walls_script ${VELLQUIN_STRUCTURE_DIR}/room_edges.py)
  set(walls_stamp ${PROJECT_BINARY_DIR}/walls.stamp)
  add_custom_command(
    OUTPUT ${walls_stamp}
    COMMAND ${VELLQUIN_CHECK_PYTHON} ${walls_script} ${PROJECT_SOURCE_DIR} ${VELLQUIN_ROOM_LINKS}
    COMMAND ${CMAKE_COMMAND} -E touch ${walls_stamp}
    DEPENDS ${walls_script} ${PROJECT_SOURCE_DIR}/docs/ARCHITECTURE.md ${VELLQUIN_ROOM_LINKS} ${wall_sources}
    COMMENT "Checking the includes between rooms against docs/ARCHITECTURE.md"
    VERBATIM)
  add_custom_target(vellquin_walls ALL DEPENDS ${walls_stamp})
  vellquin_wait_for_walls(${PROJECT_SOURCE_DIR})
endfunction()

function(vellquin_wait_for_walls folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
      add_dependencies(${target} vellquin_walls)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(inner IN LISTS folders)
    vellquin_wait_for_walls(${inner})
  endforeach()
endfunction()

# Xlib's headers define macros (Status, None, Bool) that break whatever
# follows them in a unity batch, so a source that includes them is compiled
# on its own.
function(vellquin_compile_xlib_apart)
  foreach(source IN LISTS ARGN)
    file(STRINGS ${source} xlib REGEX "^#include <X11/" LIMIT_COUNT 1)
    if(xlib)
      set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()
