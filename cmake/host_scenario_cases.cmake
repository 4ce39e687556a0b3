# Included by CTest when it reads the tests: one test per host that host_scenario_tests names
# (PROGRAM --list-cases, under EMULATOR if set), host_scenario.NAME, which runs the program in
# that host. The list is kept in CASES and asked for again only when the program is newer.
if(NOT EXISTS "${CASES}" OR "${PROGRAM}" IS_NEWER_THAN "${CASES}")
  execute_process(COMMAND ${EMULATOR} "${PROGRAM}" --list-cases
    OUTPUT_VARIABLE listed RESULT_VARIABLE result)
  file(REMOVE "${CASES}")
  if(result EQUAL 0)
    # A Windows program's lines end in CR LF.
    string(REPLACE "\r" "" listed "${listed}")
    file(WRITE "${CASES}" "${listed}")
  endif()
endif()
if(NOT EXISTS "${CASES}")
  # The program could not name its hosts (not built?): a test that fails, saying why.
  add_test(host_scenario.list_cases ${EMULATOR} "${PROGRAM}" --list-cases)
  return()
endif()
file(STRINGS "${CASES}" hosts)
foreach(host IN LISTS hosts)
  separate_arguments(host)
  list(POP_FRONT host name)
  add_test(host_scenario.${name} ${EMULATOR} "${PROGRAM}" ${host}
    --gtest_output=xml:gtest-results/host_scenario.${name}.xml)
endforeach()
