# The static program against musl (Debian's musl-tools): the host's objects
# compiled once more with musl's headers in place of glibc's, and linked with
# musl's start files and libc.a, as musl-gcc does for C. The C++ code takes
# from g++ only its header-only headers (<cstdint>, <type_traits>, ...) and
# needs nothing of libstdc++ at run time, so g++'s own C++ headers serve.
#
# Sets TEMPORAX_MUSL (ON where musl-gcc and its specs were found),
# TEMPORAX_MUSL_COMPILE (the compile options), TEMPORAX_MUSL_LINK (the link
# options) and TEMPORAX_MUSL_MEMORY (the program's own memchr and memmove,
# which take the place of musl's simple ones on the hot path: a file for the
# target's processor where there is one, as musl keeps its own).
set(TEMPORAX_MUSL OFF)
set(TEMPORAX_MUSL_LINK_DEPENDS "")
find_program(MUSL_GCC musl-gcc)
if(MUSL_GCC AND EXISTS "${MUSL_GCC}" AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # musl-gcc is a one-line script that hands gcc its specs file; the specs
  # name musl's header folder.
  file(READ ${MUSL_GCC} musl_gcc_script)
  if(musl_gcc_script MATCHES "-specs \"?([^\" \n]+)")
    set(MUSL_SPECS ${CMAKE_MATCH_1})
  endif()
  if(MUSL_SPECS AND EXISTS ${MUSL_SPECS})
    file(READ ${MUSL_SPECS} musl_specs)
    if(musl_specs MATCHES "-isystem ([^ \n]+)")
      set(MUSL_INCLUDE ${CMAKE_MATCH_1})
    endif()
  endif()
endif()
if(MUSL_INCLUDE AND EXISTS ${MUSL_INCLUDE}/stdio.h)
  set(TEMPORAX_MUSL ON)
  # The C++ headers first, then musl's C headers, then gcc's own (stdarg.h
  # and the like), as musl-gcc orders the last two; none of glibc's.
  # (Each -isystem is one word: CMake would merge repeated words.)
  set(musl_cxx_dirs "")
  foreach(dir ${CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES})
    if(dir MATCHES "/c\\+\\+/")
      list(APPEND musl_cxx_dirs -isystem${dir})
    endif()
  endforeach()
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include OUTPUT_VARIABLE gcc_include
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  # libstdc++'s headers were configured for glibc: os_defines.h asks
  # __GLIBC_PREREQ(major, minor) which glibc versions it may rely on. musl
  # defines no such macro, since it claims to be no version of glibc, and an
  # undefined macro called in #if does not parse; so it answers what is
  # true, no glibc version at all.
  set(TEMPORAX_MUSL_COMPILE -nostdinc ${musl_cxx_dirs} -isystem${MUSL_INCLUDE} -isystem${gcc_include}
      "-D__GLIBC_PREREQ(major,minor)=0")
  # The specs give musl's start files, libc.a and no dynamic loader; g++ adds
  # libstdc++.a after them, from which nothing is taken (no_cxx_runtime).
  set(TEMPORAX_MUSL_LINK -static -specs=${MUSL_SPECS})
  # A run of the static program costs little more than its page faults, so
  # its pages are packed: each function and variable in a section of its
  # own, the unused ones dropped, and the data sorted by alignment, which
  # puts the page-aligned buffers (bytes.h) first and gathers the small
  # variables of every object, musl's too, on a few pages after them.
  list(APPEND TEMPORAX_MUSL_COMPILE -ffunction-sections -fdata-sections)
  list(APPEND TEMPORAX_MUSL_LINK -Wl,--gc-sections -Wl,--sort-section=alignment)
  # On x86-64 the buffers over 4000 bytes go to the large-data section,
  # which the linker puts after the rest, so that the small variables stay
  # on the page of the initialised data; and the code is not position-
  # independent (the static program is never moved), so that the tables of
  # pointers are constants among the code, not data to relocate: the data
  # that every run writes then lies on one page.
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
    list(APPEND TEMPORAX_MUSL_COMPILE -fno-pie -mcmodel=medium -mlarge-data-threshold=4000)
    list(APPEND TEMPORAX_MUSL_LINK -no-pie)
    # The code of the main job's runs first, with the constants, inside the
    # first 64 KiB of code that the kernel maps around a run's first touch
    # (scripts/hot_text.py writes the list and says why).
    list(APPEND TEMPORAX_MUSL_LINK -Wl,-T,${CMAKE_CURRENT_LIST_DIR}/hot_text.ld)
    set(TEMPORAX_MUSL_LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/hot_text.ld)
  endif()
  # And the headers, code and constants in one read-only mapping, as linkers
  # made them before 2018, in place of three: the first touch of it maps the
  # pages around, where three mappings cost a fault each.
  list(APPEND TEMPORAX_MUSL_LINK -Wl,-z,noseparate-code)
  # No read-only-after-start part of the data: in a static program musl's
  # start-up never makes it read-only (only its dynamic loader does), and
  # the linker's page boundary for it spread the few hundred bytes of data
  # over two pages.
  list(APPEND TEMPORAX_MUSL_LINK -Wl,-z,norelro)
endif()

if(TEMPORAX_MUSL)
  set(musl_posix ${CMAKE_SOURCE_DIR}/src/platform/posix)
  set(TEMPORAX_MUSL_MEMORY ${musl_posix}/musl_memmove.cpp)
  if(EXISTS ${musl_posix}/musl_memchr_${CMAKE_SYSTEM_PROCESSOR}.cpp)
    list(APPEND TEMPORAX_MUSL_MEMORY ${musl_posix}/musl_memchr_${CMAKE_SYSTEM_PROCESSOR}.cpp)
  else()
    list(APPEND TEMPORAX_MUSL_MEMORY ${musl_posix}/musl_memchr.cpp)
  endif()
  # A copy loop must not become a call of the memmove it is.
  set_source_files_properties(${TEMPORAX_MUSL_MEMORY} PROPERTIES COMPILE_OPTIONS -fno-tree-loop-distribute-patterns)
endif()
