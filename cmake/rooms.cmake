# Every folder of the program is a room: a static library whose sources may
# include the headers of their own room and of the rooms it uses, and no
# others. A room's include root holds one link, to the room's own folder;
# the roots of the rooms it uses come with them, so a header of any other
# room is not found and a wrong include fails to build.
#
#   vortalis_room(ROOM SOURCES file... USES room... LINKS target...)
#
# makes the library vortalis_ROOM from the sources, using the rooms named
# (and through them the rooms they use) and linking the other targets.
function(vortalis_room room)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;USES;LINKS")
  set(target vortalis_${room})
  add_library(${target} STATIC ${arg_SOURCES})
  set(root ${CMAKE_BINARY_DIR}/rooms/${room})
  file(MAKE_DIRECTORY ${root})
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${room} ${root}/${room} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
  foreach(used ${arg_USES})
    target_link_libraries(${target} PUBLIC vortalis_${used})
  endforeach()
  target_link_libraries(${target} PUBLIC ${arg_LINKS})
endfunction()
