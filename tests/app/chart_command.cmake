# --chart writes the chart of a log as SVG, PDF or PNG without a display:
# the SVG holds its title and the channels' names, the PDF is a PDF, the PNG
# has twice the chart's 1200 x 600 pixels; a log that cannot be read writes
# nothing and exits with 1.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

# A PNG's width and height in pixels, from its header.
function(png_size file width_var height_var)
  file(READ ${file} header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 32 8 width)
  string(SUBSTRING "${header}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  set(${width_var} ${width} PARENT_SCOPE)
  set(${height_var} ${height} PARENT_SCOPE)
endfunction()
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
png_size(${WORK}/trend.png width height)
if(NOT width EQUAL 2400 OR NOT height EQUAL 1200)
  message(FATAL_ERROR "not 2400 x 1200: ${width} x ${height}")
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

# --layout draws a layout's plots stacked, the same bytes each time; a
# layout that is no layout is named with its line and writes nothing.
file(WRITE ${WORK}/team.layout "[chart]\nstyle = line\naxis = time\n\n[plot]\nsize = 2\nchannel = Nice Batt Voltage\n"
     "channel = Battery Current\n\n[plot]\nchannel = Magnetometer X\nchannel = Magnetometer Y\n\n[plot]\nchannel = 31\n")
foreach(format png svg)
  foreach(run 1 2)
    execute_process(COMMAND ${PROGRAM} --chart ${WORK}/plots${run}.${format} --layout ${WORK}/team.layout ${SAMPLE}
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT status EQUAL 0 OR NOT out MATCHES "plots${run}.${format} has been written")
      message(FATAL_ERROR "--layout ${format}: exit status ${status}: ${out} ${err}")
    endif()
  endforeach()
  file(SHA256 ${WORK}/plots1.${format} first)
  file(SHA256 ${WORK}/plots2.${format} second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "--layout ${format}: two runs made different bytes")
  endif()
endforeach()
file(READ ${WORK}/plots1.svg svg)
foreach(text "Nice Batt Voltage, Battery Current, Magnetometer X, Magnetometer Y, IMU Temp" "Magnetometer Y (nT)"
             "IMU Temp (C)" "Battery Current (mA)")
  string(FIND "${svg}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the plots' SVG lacks \"${text}\"")
  endif()
endforeach()
# Three plots of 280 pixels each, twice over, and the title's line.
png_size(${WORK}/plots1.png width height)
if(NOT width EQUAL 2400 OR height LESS 1680 OR height GREATER 1800)
  message(FATAL_ERROR "not 2400 wide and about 1700 high: ${width} ${height}")
endif()
file(WRITE ${WORK}/bad.layout "[plot]\nchannel = IMU Temp\nchannel = Batt Voltage\n")
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/bad.png --layout ${WORK}/bad.layout ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
string(FIND "${err}" "bad.layout: line 3: no channel \"Batt Voltage\"" at)
if(NOT status EQUAL 1 OR at EQUAL -1 OR NOT err MATCHES "nothing was written" OR EXISTS ${WORK}/bad.png)
  message(FATAL_ERROR "bad layout: exit status ${status}: ${err}")
endif()
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/both.png --layout ${WORK}/team.layout --channels 9 ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "--layout names the channels: --channels goes without it")
  message(FATAL_ERROR "--layout with --channels: exit status ${status}: ${err}")
endif()

# --xy: one channel against another, the title saying which and how many.
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/xy.svg --xy "Magnetometer X, 26" ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "xy.svg has been written")
  message(FATAL_ERROR "--xy: exit status ${status}: ${out} ${err}")
endif()
file(READ ${WORK}/xy.svg svg)
foreach(text "Magnetometer Y against Magnetometer X" "120 records in view, 1 to 120" "Magnetometer X (nT)")
  string(FIND "${svg}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the XY SVG lacks \"${text}\"")
  endif()
endforeach()
foreach(wrong "--xy;25" "--xy;25,26;--channels;9" "--xy;25,26;--layout;${WORK}/team.layout")
  execute_process(COMMAND ${PROGRAM} --chart ${WORK}/wrong.png ${wrong} ${SAMPLE}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 2 OR EXISTS ${WORK}/wrong.png OR NOT err MATCHES "--xy")
    message(FATAL_ERROR "${wrong}: exit status ${status}: ${err}")
  endif()
endforeach()

# Plots side by side without a window: two rows, the first of two plots.
file(WRITE ${WORK}/rows.layout "[plot]\nchannel = Magnetometer X\n[plot]\nbeside = on\nchannel = Magnetometer Y\n"
     "[plot]\nchannel = IMU Temp\n")
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/rows.png --layout ${WORK}/rows.layout ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "rows: exit status ${status}: ${out} ${err}")
endif()
png_size(${WORK}/rows.png width height)
if(NOT width EQUAL 2400 OR height LESS 1200 OR height GREATER 1300)
  message(FATAL_ERROR "two rows: not 2400 wide and about 1250 high: ${width} ${height}")
endif()

# --sky: the records on the sky, the track computed from the elements seen
# from the station; a place that is none writes nothing.
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/sky.svg --sky --tle ${ELEMENTS} --location 52.52,13.40,34 ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out MATCHES "sky.svg has been written")
  message(FATAL_ERROR "--sky: exit status ${status}: ${out} ${err}")
endif()
file(READ ${WORK}/sky.svg svg)
foreach(text "On the sky" "sample-pass.kss" "seen" "52.52,13.40,34")
  string(FIND "${svg}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the sky's SVG lacks \"${text}\"")
  endif()
endforeach()
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/nosky.png --sky --tle ${ELEMENTS} --location 95,0 ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR EXISTS ${WORK}/nosky.png OR NOT err MATCHES "nothing was written")
  message(FATAL_ERROR "--sky without a place: exit status ${status}: ${err}")
endif()
# Elements four months older than a log without the antenna's pointing:
# nothing to place, said as such, with the option that loads others.
file(STRINGS ${ELEMENTS} sets)
list(GET sets 2 second)
file(WRITE ${WORK}/old.tle "TIRVANE-2\n1 99002U 14063A   14201.00000000  .00000500  00000-0  12000-3 0  9993\n${second}\n")
execute_process(COMMAND ${MAKE_LOG} --telemetry 20 --binary-times ${WORK}/unpointed.kss OUTPUT_QUIET)
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/nosky.png --sky --tle ${WORK}/old.tle --location 52.52,13.40,34
                        ${WORK}/unpointed.kss
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR EXISTS ${WORK}/nosky.png
   OR NOT err MATCHES "No record in view can be placed on the sky: none has the antenna's pointing logged, and none could be computed.\nNothing computed where: The element set of 2014-07-20 is 120.4 days old: too far to compute from \\(14 days at most\\). --tle FILE takes sets of the time.\ntirvane-decoder: nothing was written")
  message(FATAL_ERROR "--sky with elements too old: exit status ${status}: ${err}")
endif()
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/nosky.png --sky --channels 9 ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 2 OR NOT err MATCHES "--sky draws no channels")
  message(FATAL_ERROR "--sky with --channels: exit status ${status}: ${err}")
endif()
