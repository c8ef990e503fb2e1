# Whether every part must be built and every test run: under CI (the
# environment variable CI set, as .ci/run is run) or with TEMPORAX_REQUIRE_ALL
# in the environment or the cache. Then a missing musl fails the configure
# step, and a test that finds its machine or tool missing fails
# (tests/machines.cmake).
option(TEMPORAX_REQUIRE_ALL "A test that cannot run here fails instead of skipping" OFF)
set(TEMPORAX_MUST_RUN ${TEMPORAX_REQUIRE_ALL})
if("$ENV{TEMPORAX_REQUIRE_ALL}" STREQUAL "1")
  set(TEMPORAX_MUST_RUN ON)
endif()
if(DEFINED ENV{CI} AND NOT "$ENV{CI}" MATCHES "^(|0|[Ff][Aa][Ll][Ss][Ee]|[Nn][Oo])$")
  set(TEMPORAX_MUST_RUN ON)
endif()

