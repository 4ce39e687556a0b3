# Runs the substitute host on one scenario in a fresh folder and compares what it printed with
# the expected output. Called by CTest:
#   cmake -DHOST=... -DLIBRARY=... -DSCENARIO=... -DEXPECTED=... -DWORKDIR=... [-DEMULATOR=...]
#         [-DHOST_OPTIONS=...] -P run_scenario.cmake
# For output that holds measured times, -DMATCH=REGEX takes the place of -DEXPECTED: the whole
# output must hold a match for it, and the exit status (every host check held) must be 0.
# With -DFAILS=REGEX the run must fail instead: exit status 1 and printed output that holds a
# match for REGEX (a negative control: the host catches a fault planted on purpose).
# The library and the scenario are copied into the folder and named relative to it, which
# every loader (and Wine) resolves alike. HOST_OPTIONS go before them on the host's command
# line, separated by spaces. With -DGAME_PROGRAM=NAME the host runs from a copy of it in the
# folder named NAME, so that its program lies in the game's folder as a game's does.
if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "no ${LIBRARY}: build it first (the shipping DLL: the windows-x86 preset, "
    "or the file the cache variable VELMORANT_SHIPPING_DLL names)")
endif()
separate_arguments(host_options UNIX_COMMAND "${HOST_OPTIONS}")
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
file(COPY "${LIBRARY}" "${SCENARIO}" DESTINATION "${WORKDIR}")
get_filename_component(library_name "${LIBRARY}" NAME)
get_filename_component(scenario_name "${SCENARIO}" NAME)
if(DEFINED GAME_PROGRAM)
  file(COPY_FILE "${HOST}" "${WORKDIR}/${GAME_PROGRAM}")
  set(HOST "./${GAME_PROGRAM}")
endif()

# glibc's per-thread cache holds freed blocks that its statistics count as in use; without it
# the host's heap measure (scenario "soak") counts live allocations exactly.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env GLIBC_TUNABLES=glibc.malloc.tcache_count=0
          ${EMULATOR} "${HOST}" ${host_options} "./${library_name}" "${scenario_name}"
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE printed
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)
string(REPLACE "\r" "" printed "${printed}")
file(WRITE "${WORKDIR}/printed.txt" "${printed}")
if(DEFINED FAILS)
  if(NOT result EQUAL 1 OR NOT printed MATCHES "${FAILS}")
    message(FATAL_ERROR "expected exit status 1 and output matching '${FAILS}'; got exit status "
      "${result}; ${errors}\nprinted (${WORKDIR}/printed.txt):\n${printed}")
  endif()
  return()
endif()
if(DEFINED MATCH)
  set(expected "${MATCH}")
  string(REGEX MATCH "${MATCH}" matched "${printed}")
  string(COMPARE NOTEQUAL "${matched}" "" same)
else()
  file(READ "${EXPECTED}" expected)
  string(COMPARE EQUAL "${printed}" "${expected}" same)
endif()

if(NOT result EQUAL 0 OR NOT same)
  message(FATAL_ERROR "substitute host exited with ${result}; ${errors}\n"
    "printed (${WORKDIR}/printed.txt):\n${printed}\nexpected (${EXPECTED}${MATCH}):\n${expected}")
endif()
