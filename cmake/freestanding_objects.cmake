# Objects of the project's own sources for a machine the host compiler does
# not build for (16-bit DOS, wasm32): each source compiled by `compiler` with
# `FLAGS`, the source tree and the folder's config/ on the include path,
# into the folder's obj/ as PART_NAME.o. The objects' paths go to `result`.
function(zudu_freestanding_objects result compiler machine)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "" "FLAGS;SOURCES")
  set(objects)
  set(object_dir ${CMAKE_CURRENT_BINARY_DIR}/obj)
  file(MAKE_DIRECTORY ${object_dir})
  foreach(source ${arg_SOURCES})
    get_filename_component(name ${source} NAME_WE)
    get_filename_component(part ${source} DIRECTORY)
    get_filename_component(part ${part} NAME)
    set(object ${object_dir}/${part}_${name}.o)
    add_custom_command(OUTPUT ${object}
      COMMAND ${compiler} ${arg_FLAGS}
              -I${PROJECT_SOURCE_DIR}/src -I${CMAKE_CURRENT_BINARY_DIR}/config
              -MD -MF ${object}.d -c ${source} -o ${object}
      DEPENDS ${source}
      DEPFILE ${object}.d
      COMMENT "Compiling ${part}/${name}.cpp for ${machine}"
      VERBATIM)
    list(APPEND objects ${object})
  endforeach()
  set(${result} ${objects} PARENT_SCOPE)
endfunction()
