# The archive from the command line: a folder of logs imported (each log
# once, whatever its name), what the archive holds, a query to a file and
# to standard output, and a file that is no archive refused untouched.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/logs/sub)
file(COPY ${SAMPLE} DESTINATION ${WORK}/logs)
file(COPY_FILE ${SAMPLE} ${WORK}/logs/sub/again.KSS)
set(archive ${WORK}/archive.sqlite)

execute_process(COMMAND ${PROGRAM} --import --station DK0ABC --archive ${archive} ${WORK}/logs
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# Not on a terminal: nothing but what each log gave.
if(NOT status EQUAL 0
   OR NOT out MATCHES "sample-pass.kss: 120 telemetry records new, 0 already kept, 65 other frames, 185 receptions"
   OR NOT out MATCHES "again.KSS: already in the archive from DK0ABC" OR NOT err STREQUAL "")
  message(FATAL_ERROR "--import: exit status ${status}: ${out}${err}")
endif()
execute_process(COMMAND ${PROGRAM} --import --station OE1XYZ --archive ${archive} ${SAMPLE} ${WORK}/missing.kss
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out MATCHES "0 telemetry records new, 120 already kept"
   OR NOT err MATCHES "missing.kss: No such file or directory")
  message(FATAL_ERROR "--import of a missing log: exit status ${status}: ${out}${err}")
endif()

# What is no log: a folder without one, an element set; each said, and
# nothing of it kept.
file(MAKE_DIRECTORY ${WORK}/empty)
execute_process(COMMAND ${PROGRAM} --import --station DK0ABC --archive ${archive} ${WORK}/empty ${ELEMENTS}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "tirvane-decoder: no .kss log under [^\n]*/empty\n"
   OR NOT err MATCHES "tirvane-2.tle: not a KISS log \\(no frame in its 150 bytes\\); nothing of it was kept"
   OR NOT out STREQUAL "")
  message(FATAL_ERROR "--import of no log: exit status ${status}: ${out}${err}")
endif()
# On a terminal (script(1) gives one), how far the log is, on a line that
# goes again before what it gave.
find_program(SCRIPT script)
if(SCRIPT)
  execute_process(COMMAND ${SCRIPT} -qec "'${PROGRAM}' --import --station PTY --archive '${WORK}/pty.sqlite' '${SAMPLE}'" /dev/null
                  RESULT_VARIABLE status OUTPUT_VARIABLE out)
  string(ASCII 13 cr)
  string(ASCII 27 esc)
  if(NOT status EQUAL 0 OR NOT out MATCHES "${cr}${esc}\\[K[^${cr}]*sample-pass.kss: [0-9]+ of [0-9]+ kB, 120 records, [0-9.]+ MB/s${cr}${esc}\\[K[^${cr}]*sample-pass.kss: 120 telemetry records new")
    message(FATAL_ERROR "--import on a terminal: exit status ${status}: ${out}")
  endif()
endif()

execute_process(COMMAND ${PROGRAM} --archive-info --archive ${archive}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(expected "archive: ${archive}\ntelemetry records: 120\ntelemetry receptions: 240\nframes: 185\nstations: DK0ABC, OE1XYZ\nfirst: 2014-11-17 10:23:45.263 UTC\nlast: 2014-11-17 12:04:21.735 UTC\nsize: ")
string(FIND "${out}" "${expected}" at)
if(NOT status EQUAL 0 OR NOT at EQUAL 0)
  message(FATAL_ERROR "--archive-info: exit status ${status}: ${out}${err}")
endif()

execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C ${PROGRAM} --query "IMU Temp, 9" --archive ${archive}
                        --range "2014-11-17 10:23:00,2014-11-17 10:23:50"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# (execute_process gives CR LF as LF; the file below keeps its CR LF.)
set(expected "time;stations;IMU Temp;Nice Batt Voltage;\n2014-11-17 10:23:45.263 UTC;DK0ABC,OE1XYZ;20.52;8.16;\n2014-11-17 10:23:49.074 UTC;DK0ABC,OE1XYZ;19.68;8.14;\n")
if(NOT status EQUAL 0 OR NOT out STREQUAL expected)
  message(FATAL_ERROR "--query: exit status ${status}: [${out}] ${err}")
endif()
execute_process(COMMAND ${PROGRAM} --query 31 --station DK0ABC --archive ${archive} --out ${WORK}/imu.csv
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(STRINGS ${WORK}/imu.csv rows)
list(LENGTH rows count)
file(READ ${WORK}/imu.csv header LIMIT 25 HEX)
if(NOT status EQUAL 0 OR NOT out MATCHES "imu.csv has been written" OR NOT count EQUAL 121
   OR NOT header STREQUAL "74696d653b73746174696f6e733b494d552054656d703b0d0a")
  message(FATAL_ERROR "--query --out: exit status ${status}, ${count} lines: ${out}${err}")
endif()
# A station the archive does not hold is said, with those it does.
execute_process(COMMAND ${PROGRAM} --query 31 --station DK0ABD --archive ${archive}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out STREQUAL ""
   OR NOT err STREQUAL "tirvane-decoder: no station \"DK0ABD\" in ${archive}; it holds DK0ABC, OE1XYZ\n")
  message(FATAL_ERROR "--query of no such station: exit status ${status}: ${out}${err}")
endif()
# Never over the archive itself.
file(SHA256 ${archive} before)
execute_process(COMMAND ${PROGRAM} --query 31 --archive ${archive} --out ${archive}
                RESULT_VARIABLE status ERROR_VARIABLE err)
file(SHA256 ${archive} after)
if(NOT status EQUAL 1 OR NOT before STREQUAL after)
  message(FATAL_ERROR "--query --out over the archive: exit status ${status}: ${err}")
endif()

# A file that is no archive is refused and left as it was.
file(WRITE ${WORK}/notes.txt "my notes, not an archive\n")
file(SHA256 ${WORK}/notes.txt before)
execute_process(COMMAND ${PROGRAM} --import --archive ${WORK}/notes.txt ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(SHA256 ${WORK}/notes.txt after)
if(NOT status EQUAL 1 OR NOT err MATCHES "notes.txt: is not a tirvane-decoder archive" OR NOT before STREQUAL after)
  message(FATAL_ERROR "--import into a text file: exit status ${status}: ${out}${err}")
endif()

# The station conf.ini names, when --station does not.
file(WRITE ${WORK}/config/tirvane-decoder/conf.ini "# the club station\nSTATION = DL0XYZ\n")
execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_CONFIG_HOME=${WORK}/config
                        ${PROGRAM} --import --archive ${archive} ${SAMPLE}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${PROGRAM} --query 31 --station DL0XYZ --archive ${archive}
                RESULT_VARIABLE query_status OUTPUT_VARIABLE rows)
string(REGEX MATCHALL "DK0ABC,DL0XYZ,OE1XYZ" heard "${rows}")
list(LENGTH heard count)
if(NOT status EQUAL 0 OR NOT out MATCHES "0 telemetry records new, 120 already kept" OR NOT count EQUAL 120)
  message(FATAL_ERROR "--import with conf.ini's station: exit status ${status}, ${count} rows: ${out}${err}")
endif()

# The archive charted over the mission, without a log.
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/mission.png --archive ${archive} --channels "IMU Temp,9"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${WORK}/mission.png magic LIMIT 8 HEX)
if(NOT status EQUAL 0 OR NOT out MATCHES "mission.png has been written" OR NOT magic STREQUAL "89504e470d0a1a0a")
  message(FATAL_ERROR "--chart of the archive: exit status ${status}: ${out}${err}")
endif()
# The picture holds the records: drawn as they come from the archive's
# reading thread, not saved before (one channel, no legend: its colour is
# the records' line).
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/mission.svg --archive ${archive} --channels "IMU Temp"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${WORK}/mission.svg svg)
if(NOT status EQUAL 0 OR NOT svg MATCHES "stroke=\"#285aaa\"")
  message(FATAL_ERROR "--chart of the archive drew no records: exit status ${status}: ${out}${err}")
endif()
# Reading never makes an archive: a mistyped name is said, and nothing is
# made there.
foreach(command "--archive-info" "--query;9" "--chart;${WORK}/none.png")
  execute_process(COMMAND ${PROGRAM} ${command} --archive ${WORK}/typo/archvie.sqlite
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 1 OR EXISTS ${WORK}/typo OR EXISTS ${WORK}/none.png
     OR NOT err STREQUAL "tirvane-decoder: no archive at ${WORK}/typo/archvie.sqlite\n")
    message(FATAL_ERROR "${command} of a mistyped archive: exit status ${status}: ${out}${err}")
  endif()
endforeach()
# An archive that holds nothing yet: made by an import of an empty file,
# which like any file without a frame is not a KISS log and keeps nothing.
file(WRITE ${WORK}/nothing.kss "")
execute_process(COMMAND ${PROGRAM} --import --archive ${WORK}/empty.sqlite ${WORK}/nothing.kss
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT EXISTS ${WORK}/empty.sqlite
   OR NOT err MATCHES "nothing.kss: not a KISS log \\(no frame in its 0 bytes\\); nothing of it was kept\n")
  message(FATAL_ERROR "--import of an empty log: exit status ${status}: ${out}${err}")
endif()
execute_process(COMMAND ${PROGRAM} --chart ${WORK}/none.png --archive ${WORK}/empty.sqlite
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR EXISTS ${WORK}/none.png
   OR NOT err MATCHES "The archive holds no telemetry records with a time yet: .*empty.sqlite\ntirvane-decoder: nothing was written")
  message(FATAL_ERROR "--chart of an empty archive: exit status ${status}: ${out}${err}")
endif()
