# Runs a scenario in the substitute host as the demo does, with the player's sample settings,
# compares its table with the expected one, and renders its chart with rsvg-convert, which fails
# on a malformed SVG. Arguments: HOST, LIBRARY, SCENARIO, SETTINGS, EXPECTED, WORKDIR, RENDERER.
if(NOT RENDERER)
  message(FATAL_ERROR "rsvg-convert not found: install librsvg2-bin (./scripts/test does)")
endif()
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(COPY ${SETTINGS} DESTINATION ${WORKDIR})
execute_process(COMMAND ${HOST} --table --chart drive.svg ${LIBRARY} ${SCENARIO}
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status OUTPUT_VARIABLE table ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the demo's run of ${SCENARIO} failed (${status}):\n${table}${errors}")
endif()
file(READ ${EXPECTED} expected)
if(NOT table STREQUAL expected)
  file(WRITE ${WORKDIR}/table.actual "${table}")
  message(FATAL_ERROR "the demo's table differs from ${EXPECTED}; see ${WORKDIR}/table.actual")
endif()
execute_process(COMMAND ${RENDERER} --format png --output drive.png drive.svg
  WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORKDIR}/drive.png)
  message(FATAL_ERROR "rsvg-convert cannot render the demo's chart (${status}): ${errors}")
endif()
file(SIZE ${WORKDIR}/drive.png size)
if(size LESS 1000)
  message(FATAL_ERROR "the rendered chart is only ${size} bytes")
endif()
