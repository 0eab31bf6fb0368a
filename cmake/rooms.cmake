# SPDX-License-Identifier: GPL-3.0-or-later
# Every folder of the program is a room: a static library whose sources may
# include the headers of their own room and of the rooms it uses, and no
# others. A room has two include roots. The one that comes with it to the
# rooms that use it shows its folder without its private/ folder (it holds
# a link to each of the folder's other entries); the room's own sources
# alone also get the whole folder. So a header of a room not used, or of
# another room's private/ folder, is not found, and a wrong include fails to
# build. A room may lie in another room's folder (platform/sdl): its library
# is named after the folder's last part, and it is declared after the room
# around it, whose root then leaves it out.
#
#   vortalis_room(ROOM SOURCES file... USES room... LINKS target...)
#
# makes the library vortalis_NAME from the sources, NAME being the last part
# of the folder ROOM, using the rooms named (and through them the rooms they
# use) and linking the other targets.
function(vortalis_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES;LINKS")
  get_filename_component(name ${room} NAME)
  set(target vortalis_${name})
  add_library(${target} STATIC ${arg_SOURCES})
  set(folder ${PROJECT_SOURCE_DIR}/${room})
  set(roots ${CMAKE_BINARY_DIR}/rooms)

  get_filename_component(parent ${room} DIRECTORY)
  file(MAKE_DIRECTORY ${roots}/${name}/own/${parent})
  file(CREATE_LINK ${folder} ${roots}/${name}/own/${room} SYMBOLIC)
  target_include_directories(${target} PRIVATE ${roots}/${name}/own)

  set(shown ${roots}/${name}/public)
  file(REMOVE_RECURSE ${shown})
  file(MAKE_DIRECTORY ${shown}/${room})
  file(GLOB entries LIST_DIRECTORIES true RELATIVE ${folder} CONFIGURE_DEPENDS ${folder}/*)
  list(REMOVE_ITEM entries private)
  foreach(entry ${entries})
    file(CREATE_LINK ${folder}/${entry} ${shown}/${room}/${entry} SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC ${shown})
  if(parent)
    get_filename_component(around ${parent} NAME)
    file(REMOVE ${roots}/${around}/public/${room})
  endif()

  vortalis_use_rooms(${target} PUBLIC ${arg_USES})
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
endfunction()

#   vortalis_use_rooms(TARGET PUBLIC|PRIVATE room...)
#
# links TARGET with the libraries of the rooms named by their folders, as
# USES names them, and so gives it the include roots that they show.
function(vortalis_use_rooms target scope)
  foreach(room ${ARGN})
    get_filename_component(name ${room} NAME)
    target_link_libraries(${target} ${scope} vortalis_${name})
  endforeach()
endfunction()
