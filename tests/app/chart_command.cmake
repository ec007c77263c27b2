# --chart writes the chart of a log as SVG, PDF or PNG without a display:
# the SVG holds its title and the channels' names, the PDF is a PDF, the PNG
# has twice the chart's 1200 x 600 pixels; a log that cannot be read writes
# nothing and exits with 1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
foreach(format svg pdf png)
  execute_process(COMMAND ${PROGRAM} --chart ${WORK}/trend.${format} --channels 9,31 --time-axis ${SAMPLE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT out MATCHES "trend.${format} has been written")
    message(FATAL_ERROR "${format}: exit status ${status}: ${out} ${err}")
  endif()
endforeach()
file(READ ${WORK}/trend.svg svg)
foreach(text "Nice Batt Voltage, IMU Temp" "sample-pass.kss" "IMU Temp (C)" "Nice Batt Voltage (V)" "time (UTC)")
  string(FIND "${svg}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the SVG lacks \"${text}\"")
  endif()
endforeach()
file(READ ${WORK}/trend.pdf pdf LIMIT 8)
if(NOT pdf MATCHES "^%PDF-")
  message(FATAL_ERROR "not a PDF: ${pdf}")
endif()
file(READ ${WORK}/trend.png header LIMIT 24 HEX)
string(SUBSTRING "${header}" 32 16 size)
if(NOT size STREQUAL "00000960000004b0")
  message(FATAL_ERROR "not 2400 x 1200: ${size}")
endif()
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/none.svg ${WORK}/missing.kss
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR EXISTS ${WORK}/none.svg)
  message(FATAL_ERROR "missing log: exit status ${status}: ${err}")
endif()

# A range that holds no record writes nothing and says so; FROM equal to TO
# holds the records of that second only.
foreach(range "2030-01-01 00:00:00,2030-01-02 00:00:00" "1969-01-01 00:00:00,1969-12-31 23:59:59"
              "2014-11-17 04:10:01,2014-11-17 04:10:01")
  foreach(axis "" "--time-axis")
    execute_process(COMMAND ${PROGRAM} --chart ${WORK}/empty.png --range ${range} ${axis} ${SAMPLE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "," " and " between "${range}")
    string(FIND "${err}" "no records between ${between}" at)
    if(NOT status EQUAL 1 OR at EQUAL -1 OR EXISTS ${WORK}/empty.png)
      message(FATAL_ERROR "${range} ${axis}: exit status ${status}: ${err}")
    endif()
  endforeach()
endforeach()
