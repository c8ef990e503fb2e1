# TEMPORAX.COM: the core (compiled by temporax_core_m16 with the DOS code
# generation flags) and platform/dos/, linked by the project's own linker
# script into a tiny-model .COM. Neither libgcc nor a C library is linked:
# the helpers the compiler emits are in platform/dos/compiler_support.cpp.

file(GLOB DOS_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/dos/*.cpp)
set(DOS_LINKER_SCRIPT ${CMAKE_SOURCE_DIR}/src/platform/dos/com.ld)

add_library(temporax_dos_platform OBJECT ${DOS_PLATFORM_SOURCES})
target_include_directories(temporax_dos_platform PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_include_directories(temporax_dos_platform SYSTEM PRIVATE ${DOS_STUBS_DIR})
target_compile_options(temporax_dos_platform PRIVATE ${DOS_CXX_FLAGS} ${TEMPORAX_WARNINGS})
# The memory helpers must stay loops, not calls to themselves; a call the
# compiler emits at link time must still find them, so they stay out of the
# link-time optimisation, as does the start, whose assembly calls DosStart.
set(DOS_NO_LTO "")
if(DOS_LTO)
  set(DOS_NO_LTO -fno-lto)
endif()
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/dos/compiler_support.cpp
  PROPERTIES COMPILE_OPTIONS "-fno-tree-loop-distribute-patterns;${DOS_NO_LTO}")
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/platform/dos/startup.cpp
  PROPERTIES COMPILE_OPTIONS "${DOS_NO_LTO}")

find_program(DOS_LD NAMES ld.bfd ld REQUIRED)
find_program(DOS_OBJCOPY NAMES objcopy REQUIRED)

# Links a .COM from object libraries: temporax_dos_com(<target> <file.COM>
# [DIR <folder>] <object libraries>...), in the folder given (by default the
# current binary folder). The ELF file and the link map are kept next to it.
function(temporax_dos_com target com_name)
  cmake_parse_arguments(PARSE_ARGV 2 com "" DIR "")
  if(NOT com_DIR)
    set(com_DIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(objects "")
  foreach(lib ${com_UNPARSED_ARGUMENTS})
    list(APPEND objects $<TARGET_OBJECTS:${lib}>)
  endforeach()
  set(elf ${com_DIR}/${target}.elf)
  set(com ${com_DIR}/${com_name})
  if(DOS_LTO)
    # The compiler driver links, so that the link-time optimisation runs, with
    # the same code generation flags; no start files and no libraries.
    set(link ${CMAKE_CXX_COMPILER} ${DOS_CXX_FLAGS} ${TEMPORAX_WARNINGS} -nostartfiles -static -no-pie
        -Wl,--gc-sections,--no-warn-rwx-segments,--build-id=none,-T,${DOS_LINKER_SCRIPT},-Map=${target}.map)
  else()
    set(link ${DOS_LD} -m elf_i386 -nostdlib --gc-sections --no-warn-rwx-segments -T ${DOS_LINKER_SCRIPT}
        -Map=${target}.map)
  endif()
  add_custom_command(
    OUTPUT ${com}
    COMMAND ${link} -o ${elf} ${objects}
    COMMAND ${DOS_OBJCOPY} -O binary ${elf} ${com}
    COMMAND ${CMAKE_COMMAND} -DCOM=${com} -P ${CMAKE_SOURCE_DIR}/cmake/dos_size.cmake
    DEPENDS ${com_UNPARSED_ARGUMENTS} ${objects} ${DOS_LINKER_SCRIPT}
    WORKING_DIRECTORY ${com_DIR}
    COMMAND_EXPAND_LISTS
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${com})
endfunction()

# TEMPORAX.COM stands at the top of the build folder, beside temporax.
temporax_dos_com(temporax_com TEMPORAX.COM DIR ${CMAKE_BINARY_DIR} temporax_core_m16 temporax_dos_platform)
set(TEMPORAX_COM ${CMAKE_BINARY_DIR}/TEMPORAX.COM)

if(TEMPORAX_TESTS)
  enable_testing()
  # TEMPORAX.COM is at most 24 KiB.
  add_test(NAME dos_size
           COMMAND ${CMAKE_COMMAND} -DCOM=${TEMPORAX_COM} -DLIMIT=24576 -P ${CMAKE_SOURCE_DIR}/cmake/dos_size.cmake)
  add_subdirectory(${CMAKE_SOURCE_DIR}/tests/dosbox ${CMAKE_BINARY_DIR}/dosbox)
endif()
