# The command line as a user meets it: --help names the channels, an error
# says what was wrong and points to --help in one line, --chart labels its
# record axis as the window does and takes channels by name, and nothing
# but the program's own messages reaches stderr (no XDG_RUNTIME_DIR set, as
# in a plain ssh session).
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(quiet ${CMAKE_COMMAND} -E env --unset=XDG_RUNTIME_DIR QT_QPA_PLATFORM=offscreen)

execute_process(COMMAND ${PROGRAM} --help RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "  31  IMU Temp \\(C\\)" OR NOT out MATCHES "   8  Raw Batt Voltage \\(V\\)")
  message(FATAL_ERROR "--help: exit status ${status}: ${out}${err}")
endif()

execute_process(COMMAND ${PROGRAM} --bogus x.kss RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT out STREQUAL ""
   OR NOT err STREQUAL "tirvane-decoder: unknown option --bogus\nTry 'tirvane-decoder --help' for more.\n")
  message(FATAL_ERROR "a wrong option: exit status ${status}: [${out}] [${err}]")
endif()

execute_process(COMMAND ${PROGRAM} --snapshot ${WORK}/window.jpg ${SAMPLE}
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "must end in .png" OR EXISTS ${WORK}/window.jpg)
  message(FATAL_ERROR "--snapshot of a JPEG name: exit status ${status}: ${err}")
endif()

# The record axis carries a label for each minute of the sample's two
# passes, also for a range of it; channels go by name too.
function(check_chart name)
  execute_process(COMMAND ${quiet} ${PROGRAM} --chart ${WORK}/${name}.svg
                          --channels "IMU Temp, Raw Batt Voltage" ${ARGN} ${SAMPLE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "--chart ${name}: exit status ${status}: ${out}[${err}]")
  endif()
  file(READ ${WORK}/${name}.svg svg)
  string(REGEX MATCHALL ">1[02]:[0-9][0-9]<" labels "${svg}")
  list(REMOVE_DUPLICATES labels)
  list(LENGTH labels count)
  if(count LESS 10)
    message(FATAL_ERROR "--chart ${name}: ${count} labels on the record axis: ${labels}")
  endif()
  string(FIND "${svg}" "IMU Temp, Raw Batt Voltage" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "--chart ${name}: the title lacks the channels")
  endif()
endfunction()
check_chart(all)
check_chart(range --range "2014-11-17 10:25:00,2014-11-17 12:02:00")

execute_process(COMMAND ${quiet} ${PROGRAM} --snapshot ${WORK}/window.png ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "--snapshot: exit status ${status}: ${out}[${err}]")
endif()
