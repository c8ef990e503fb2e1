# The machines the end-to-end table runs on (Linux, DOSBox, FreeDOS in QEMU,
# Wine) and the tools each needs, looked up once at configure time; and
# whether a test that cannot run here may skip.
#
# Under CI (the environment variable CI set, as .ci/run is run) or with
# TEMPORAX_REQUIRE_ALL=1 in the environment or the cache, no test may skip:
# a test that finds its machine or tool missing fails and says what is
# missing. Otherwise it reports itself skipped (exit code 77) with the reason,
# and scripts/test.sh lists it at its end.

# TEMPORAX_MUST_RUN is set by cmake/require_all.cmake, which the build reads
# first: a missing musl fails there too.

# The tests that report exit code 77 when their machine or tool is missing:
# a skip where that is allowed, otherwise a failure (the runners are also told
# through TEMPORAX_REQUIRE_ALL, so that they say why they fail).
function(temporax_may_skip)
  foreach(test ${ARGN})
    if(TEMPORAX_MUST_RUN)
      set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT TEMPORAX_REQUIRE_ALL=1)
    else()
      set_tests_properties(${test} PROPERTIES SKIP_RETURN_CODE 77)
    endif()
  endforeach()
endfunction()

# A test whose tool is missing at configure time is still a test: it reports
# the reason, as a skip or (under CI) a failure, rather than vanishing.
function(temporax_missing_test name reason)
  add_test(NAME ${name} COMMAND sh -c "echo \"cannot run here: $1\"; exit 77" sh "${reason}")
  temporax_may_skip(${name})
endfunction()

# The FreeDOS boot floppy, by default from the folder shared/freedos beside
# the project.
if(DEFINED ENV{TEMPORAX_FREEDOS_IMAGE})
  set(freedos_default "$ENV{TEMPORAX_FREEDOS_IMAGE}")
else()
  get_filename_component(freedos_default "${CMAKE_SOURCE_DIR}/../shared/freedos/freedos-boot-1440k.img" ABSOLUTE)
endif()
set(TEMPORAX_FREEDOS_IMAGE "${freedos_default}" CACHE FILEPATH "The FreeDOS boot floppy the freedos test boots")

find_program(DOSBOX dosbox)
find_program(QEMU_I386 qemu-system-i386)
find_program(MCOPY mcopy)
find_program(WINE64 NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
find_program(WINE64 wine64)
find_program(VALGRIND valgrind)
# What each machine lacks here, or nothing; printed by temporax_machines_summary().
# Linux needs nothing beyond the build: its fixed clock is TEMPORAX_NOW.
set(TEMPORAX_LACKS_LINUX "")
set(TEMPORAX_LACKS_DOSBOX "")
if(NOT DOSBOX)
  set(TEMPORAX_LACKS_DOSBOX "dosbox")
endif()
set(TEMPORAX_LACKS_FREEDOS "")
if(NOT QEMU_I386)
  list(APPEND TEMPORAX_LACKS_FREEDOS "qemu-system-i386 (Debian's qemu-system-x86)")
endif()
if(NOT MCOPY)
  list(APPEND TEMPORAX_LACKS_FREEDOS "mtools")
endif()
if(NOT EXISTS "${TEMPORAX_FREEDOS_IMAGE}")
  list(APPEND TEMPORAX_LACKS_FREEDOS "the boot floppy ${TEMPORAX_FREEDOS_IMAGE} (set TEMPORAX_FREEDOS_IMAGE)")
endif()

function(temporax_machines_summary)
  set(wine_lacks "")
  if(NOT WINE64)
    list(APPEND wine_lacks "wine64")
  endif()
  if(NOT MINGW_CXX)
    list(APPEND wine_lacks "x86_64-w64-mingw32-g++ (Debian's g++-mingw-w64-x86-64)")
  endif()
  if(TEMPORAX_MUST_RUN)
    set(missing_is "fails (CI or TEMPORAX_REQUIRE_ALL)")
  else()
    set(missing_is "skips")
  endif()
  set(run "")
  set(lacking "")
  foreach(machine Linux DOSBox FreeDOS Wine)
    string(TOUPPER ${machine} key)
    if(machine STREQUAL "Wine")
      set(lacks "${wine_lacks}")
    else()
      set(lacks "${TEMPORAX_LACKS_${key}}")
    endif()
    if(TEMPORAX_SANITIZE AND NOT machine STREQUAL "Linux")
      # Their programs are the same as in a plain build: not built with the sanitizers.
      list(APPEND lacking "${machine} (plain build only)")
    elseif(lacks)
      string(REPLACE ";" ", " lacks "${lacks}")
      list(APPEND lacking "${machine} (missing ${lacks}: its test ${missing_is})")
    else()
      list(APPEND run ${machine})
    endif()
  endforeach()
  string(REPLACE ";" ", " run "${run}")
  string(REPLACE ";" "; " lacking "${lacking}")
  message(STATUS "The end-to-end table runs on: ${run}")
  if(lacking)
    message(STATUS "It does not run on: ${lacking}")
  endif()
endfunction()
