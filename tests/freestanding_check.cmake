# Compiles every file of src/shell/ and src/pc/, and the log's records, as the DOS image does: 16-bit code, no
# hosted library, no exceptions, no RTTI. Fails on the first file that needs
# more.
file(GLOB sources ${SOURCE_DIR}/src/shell/*.cpp ${SOURCE_DIR}/src/pc/*.cpp
  ${SOURCE_DIR}/src/program/log_record.cpp)
file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(source ${sources})
  get_filename_component(name ${source} NAME_WE)
  execute_process(
    COMMAND ${CLANGXX} -std=c++20 -m16 --target=i386-unknown-none -march=i386
            -ffreestanding -fno-exceptions -fno-rtti -nostdlib -nostdinc++
            -Wall -Wextra -Wpedantic -Werror -Oz
            -I${SOURCE_DIR}/src -c ${source} -o ${OUTPUT_DIR}/${name}.o
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${source} does not compile freestanding for -m16")
  endif()
endforeach()
message(STATUS "src/shell/, src/pc/ and the log's records compile freestanding for -m16")
