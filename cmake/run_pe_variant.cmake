# Runs the PE host on a copy of the shipping DLL with one defect (made by dll_variant) and
# checks how the host took it. Called by CTest:
#   cmake -DVARIANT_TOOL=... -DVARIANT=... -DHOST=... -DLIBRARY=... -DSCENARIO=... -DWORKDIR=...
#         -DEMULATOR=... -DMODE=refused -DMESSAGE=REGEX -P run_pe_variant.cmake
#   ... -DMODE=fails -DEXPECTED=FILE -DMESSAGE=REGEX
# refused: exit status 1 and exactly one line on standard error, matching MESSAGE.
# fails: the scenario's output differs from EXPECTED and says MESSAGE (a negative control:
#        the host runs the bytes it was given).
if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "no ${LIBRARY}: build the windows-x86 preset first, or name the shipping "
    "DLL in the cache variable VELMORANT_SHIPPING_DLL")
endif()
file(REMOVE_RECURSE "${WORKDIR}")
file(MAKE_DIRECTORY "${WORKDIR}")
file(COPY "${SCENARIO}" DESTINATION "${WORKDIR}")
get_filename_component(library_name "${LIBRARY}" NAME)
get_filename_component(scenario_name "${SCENARIO}" NAME)

execute_process(
  COMMAND ${EMULATOR} "${VARIANT_TOOL}" "${VARIANT}" "${LIBRARY}" "${WORKDIR}/${library_name}"
  RESULT_VARIABLE made
  ERROR_VARIABLE made_errors)
if(NOT made EQUAL 0)
  message(FATAL_ERROR "dll_variant ${VARIANT} failed: ${made_errors}")
endif()

execute_process(
  COMMAND ${EMULATOR} "${HOST}" "./${library_name}" "${scenario_name}"
  WORKING_DIRECTORY "${WORKDIR}"
  OUTPUT_VARIABLE printed
  ERROR_VARIABLE errors
  RESULT_VARIABLE result)

if(MODE STREQUAL "refused")
  string(REGEX MATCHALL "\n" newlines "${errors}")
  list(LENGTH newlines lines)
  if(NOT result EQUAL 1 OR NOT lines EQUAL 1 OR NOT errors MATCHES "${MESSAGE}")
    message(FATAL_ERROR "expected exit status 1 and one line matching '${MESSAGE}'; got "
      "exit status ${result} and on standard error:\n${errors}")
  endif()
elseif(MODE STREQUAL "fails")
  file(READ "${EXPECTED}" expected)
  if(printed STREQUAL expected OR NOT printed MATCHES "${MESSAGE}")
    message(FATAL_ERROR "the altered DLL ran the scenario as the shipping one does, or without "
      "'${MESSAGE}'; exit status ${result}, printed:\n${printed}\n${errors}")
  endif()
else()
  message(FATAL_ERROR "MODE is refused or fails")
endif()
