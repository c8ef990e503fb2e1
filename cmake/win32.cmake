# temporax.exe: the core, the emulated DOS memory of platform/emulated/ and
# platform/win32/, compiled with mingw-w64 and linked
# statically, so that the one file runs on any 64-bit Windows. Built when the
# cross compiler is installed (Debian's g++-mingw-w64-x86-64), by custom
# commands, as TEMPORAX.COM is built with its own flags.

if(TEMPORAX_WINDOWS)
  find_program(MINGW_CXX NAMES x86_64-w64-mingw32-g++-win32 x86_64-w64-mingw32-g++)
endif()

# The Wine test is there either way: without the compiler it reports itself
# skipped.
macro(temporax_wine_test)
  if(TEMPORAX_TESTS)
    enable_testing()
    add_subdirectory(${CMAKE_SOURCE_DIR}/tests/wine ${CMAKE_BINARY_DIR}/wine)
  endif()
endmacro()
if(NOT TEMPORAX_WINDOWS OR NOT MINGW_CXX)
  if(NOT TEMPORAX_WINDOWS)
    message(STATUS "temporax.exe: off (TEMPORAX_WINDOWS=OFF)")
  else()
    message(STATUS "temporax.exe: off (x86_64-w64-mingw32-g++ not found; install g++-mingw-w64-x86-64)")
  endif()
  set(TEMPORAX_EXE "")
  temporax_wine_test()
  return()
endif()

get_filename_component(mingw_name ${MINGW_CXX} NAME)
message(STATUS "temporax.exe: on (${mingw_name} found)")

file(GLOB WIN32_PLATFORM_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/win32/*.cpp)
file(GLOB EMULATED_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/platform/emulated/*.cpp)
set(WIN32_SOURCES ${CORE_SOURCES} ${WIN32_PLATFORM_SOURCES} ${EMULATED_SOURCES})
# Windows 7 and later: GetTimeZoneInformationForYear, CancelSynchronousIo.
set(WIN32_CXX_FLAGS -std=c++20 -O2 -D_WIN32_WINNT=0x0601 -DWIN32_LEAN_AND_MEAN ${TEMPORAX_WARNINGS} ${TEMPORAX_HOSTED_FLAGS}
    -I${CMAKE_SOURCE_DIR}/src -I${CMAKE_BINARY_DIR}/generated)
set(WIN32_OBJ_DIR ${CMAKE_BINARY_DIR}/win32-obj)
file(MAKE_DIRECTORY ${WIN32_OBJ_DIR})

set(WIN32_OBJECTS "")
foreach(source ${WIN32_SOURCES})
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/src ${source})
  string(REPLACE "/" "_" stem ${rel})
  set(object ${WIN32_OBJ_DIR}/${stem}.obj)
  add_custom_command(
    OUTPUT ${object}
    COMMAND ${MINGW_CXX} ${WIN32_CXX_FLAGS} -MD -MF ${object}.d -c ${source} -o ${object}
    DEPENDS ${source}
    DEPFILE ${object}.d
    COMMENT "Building Windows object ${rel}"
    VERBATIM)
  list(APPEND WIN32_OBJECTS ${object})
endforeach()

# The version resource (version, product name, copyright) that Explorer's
# file properties show, from the project() line.
find_program(MINGW_WINDRES NAMES x86_64-w64-mingw32-windres)
if(MINGW_WINDRES)
  configure_file(${CMAKE_SOURCE_DIR}/src/platform/win32/temporax.rc.in ${WIN32_OBJ_DIR}/temporax.rc @ONLY)
  set(WIN32_RESOURCE ${WIN32_OBJ_DIR}/temporax_rc.obj)
  add_custom_command(
    OUTPUT ${WIN32_RESOURCE}
    COMMAND ${MINGW_WINDRES} --target=pe-x86-64 -i ${WIN32_OBJ_DIR}/temporax.rc -o ${WIN32_RESOURCE}
    DEPENDS ${WIN32_OBJ_DIR}/temporax.rc
    COMMENT "Building the version resource of temporax.exe"
    VERBATIM)
  list(APPEND WIN32_OBJECTS ${WIN32_RESOURCE})
else()
  message(STATUS "temporax.exe: no version resource (x86_64-w64-mingw32-windres not found)")
endif()

# In a folder of its own: CMake takes a dependency on "temporax.exe" beside
# the host's temporax for that target.
set(TEMPORAX_EXE ${CMAKE_BINARY_DIR}/win64/temporax.exe)
file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/win64)
add_custom_command(
  OUTPUT ${TEMPORAX_EXE}
  # No link time in the PE header: the same sources make the same file.
  COMMAND ${MINGW_CXX} -static -s -Wl,--no-insert-timestamp -Wl,-Map=${CMAKE_BINARY_DIR}/win64/temporax.map -o ${TEMPORAX_EXE} ${WIN32_OBJECTS}
  DEPENDS ${WIN32_OBJECTS}
  COMMENT "Linking temporax.exe"
  VERBATIM)
add_custom_target(temporax_exe ALL DEPENDS ${TEMPORAX_EXE})

# temporax-<version>-win64.zip, made by the default build with the program:
# TEMPORAX.EXE, the manual and the user's part of the README in UTF-8, and
# the licence, ready to unpack on Windows.
set(WIN64_ZIP ${CMAKE_BINARY_DIR}/temporax-${PROJECT_VERSION}-win64.zip)
add_custom_command(
  OUTPUT ${WIN64_ZIP}
  COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/scripts/win64_zip.py ${WIN64_ZIP} ${TEMPORAX_RELEASE_DATE}
          ${TEMPORAX_EXE}
          ${CMAKE_SOURCE_DIR}/TEMPORAX.TXT ${CMAKE_SOURCE_DIR}/README.md
          ${CMAKE_SOURCE_DIR}/cmake/package/LICENSE
  DEPENDS ${TEMPORAX_EXE} ${CMAKE_SOURCE_DIR}/scripts/win64_zip.py ${CMAKE_SOURCE_DIR}/cmake/package/pack_zip.py
          ${CMAKE_SOURCE_DIR}/TEMPORAX.TXT
          ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/cmake/package/LICENSE
  COMMENT "Packing temporax-${PROJECT_VERSION}-win64.zip"
  VERBATIM)
add_custom_target(win64_zip ALL DEPENDS ${WIN64_ZIP})
# The program is temporax_exe's to link: a second target that only depended
# on the file would run the link again beside it in a parallel build, and the
# two links of one file could clash.
add_dependencies(win64_zip temporax_exe)

temporax_wine_test()
