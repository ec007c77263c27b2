# --check-limits as a cron job runs it: one line an alarm on standard
# output, a summary on stderr, and an exit status for each outcome, over
# logs and over the archive alike; a bad limits file named with its line.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config/tirvane-decoder)

# Numbers with a decimal point, whatever the machine's locale.
set(ENV{LC_ALL} C)
include(${CMAKE_CURRENT_LIST_DIR}/program_run.cmake)

# The sample's battery sinks to 7.82 V in the shade of the first pass.
file(WRITE ${WORK}/battery.ini "# the battery\n[Nice Batt Voltage]\nwarning_low = 7.95\ncritical_low = 7.85\nafter = 2\n")
file(WRITE ${WORK}/warm.ini "[IMU Temp]\nwarning_high = 20.1\nafter = 3\n")
file(WRITE ${WORK}/calm.ini "[IMU Temp]\nwarning_high = 60\ncritical_high = 80\n")
file(WRITE ${WORK}/bad.ini "[IMU Temp]\nwarning_high = 60\n\n[Nice Batt Voltage]\nwarning_low = 8\ncritical_low = 8.5\n")

# A critical alarm: status 5, its line whole.
run(5 ${PROGRAM} --check-limits --limits ${WORK}/battery.ini ${SAMPLE})
if(NOT out STREQUAL "2014-11-17 10:30:53.916 UTC;Nice Batt Voltage;7.82;critical;critical_low 7.85;\n"
   OR NOT err STREQUAL "tirvane-decoder: 1 alarm (1 critical, 0 warnings) in 120 records\n")
  message(FATAL_ERROR "critical:\n${out}${err}")
endif()
# Warnings alone: status 4; three warm records in a row are needed.
run(4 ${PROGRAM} --check-limits --limits ${WORK}/warm.ini ${SAMPLE})
if(NOT out STREQUAL "2014-11-17 10:25:13.851 UTC;IMU Temp;20.38;warning;warning_high 20.10;
2014-11-17 12:03:21.484 UTC;IMU Temp;20.24;warning;warning_high 20.10;\n" OR NOT err MATCHES "\\(0 critical, 2 warnings\\)")
  message(FATAL_ERROR "warnings:\n${out}${err}")
endif()
# None: status 0, nothing on standard output; LIMITS= in conf.ini names the file.
file(WRITE ${WORK}/config/tirvane-decoder/conf.ini "LIMITS = ${WORK}/calm.ini\n")
run(0 ${PROGRAM} --check-limits ${SAMPLE})
if(NOT out STREQUAL "" OR NOT err STREQUAL "tirvane-decoder: 0 alarms (0 critical, 0 warnings) in 120 records\n")
  message(FATAL_ERROR "none:\n${out}${err}")
endif()
# A fault in the file: named with its line, nothing judged.
run(1 ${PROGRAM} --check-limits --limits ${WORK}/bad.ini ${SAMPLE})
if(NOT out STREQUAL "" OR NOT err STREQUAL
   "tirvane-decoder: ${WORK}/bad.ini: line 4: [Nice Batt Voltage] has critical_low 8.5 above warning_low 8; no limit of it is used\n")
  message(FATAL_ERROR "bad file:\n${out}${err}")
endif()
# No limits anywhere; a log that cannot be read.
file(REMOVE ${WORK}/config/tirvane-decoder/conf.ini)
run(1 ${PROGRAM} --check-limits ${SAMPLE})
if(NOT err MATCHES "^tirvane-decoder: no limits: give --limits FILE, or LIMITS = FILE in conf.ini \\(")
  message(FATAL_ERROR "no limits:\n${err}")
endif()
run(1 ${PROGRAM} --check-limits --limits ${WORK}/calm.ini ${WORK}/missing.kss)
if(NOT err MATCHES "missing.kss could not be read: No such file or directory")
  message(FATAL_ERROR "missing log:\n${err}")
endif()
# Options of the archive with logs are a usage error.
run(2 ${PROGRAM} --check-limits --limits ${WORK}/calm.ini --station DK0ABC ${SAMPLE})

# The archive: the same alarm, with the stations that heard it; a range
# without it has none; an unknown station is said.
run(0 ${PROGRAM} --import --station DK0ABC --archive ${WORK}/archive.sqlite ${SAMPLE})
run(5 ${PROGRAM} --check-limits --limits ${WORK}/battery.ini --archive ${WORK}/archive.sqlite)
if(NOT out STREQUAL "2014-11-17 10:30:53.916 UTC;Nice Batt Voltage;7.82;critical;critical_low 7.85;DK0ABC\n")
  message(FATAL_ERROR "archive:\n${out}${err}")
endif()
run(0 ${PROGRAM} --check-limits --limits ${WORK}/battery.ini --archive ${WORK}/archive.sqlite
      --range "2014-11-17 12:00:00,2014-11-17 13:00:00")
run(1 ${PROGRAM} --check-limits --limits ${WORK}/battery.ini --archive ${WORK}/archive.sqlite --station NOBODY)
if(NOT err MATCHES "no station \"NOBODY\" in .*; it holds DK0ABC")
  message(FATAL_ERROR "unknown station:\n${err}")
endif()

# --query with --limits: each value's level in a column after it.
run(0 ${PROGRAM} --query "Nice Batt Voltage" --limits ${WORK}/battery.ini --archive ${WORK}/archive.sqlite
      --range "2014-11-17 10:30:49,2014-11-17 10:30:54")
if(NOT out MATCHES "^time;stations;Nice Batt Voltage;Nice Batt Voltage level;\r?\n"
   OR NOT out MATCHES "\n2014-11-17 10:30:53.916 UTC;DK0ABC;7.82;critical;\r?\n")
  message(FATAL_ERROR "--query with levels:\n${out}${err}")
endif()

# Without limits named, the versions the archive keeps (as the window keeps
# them, put in here by sqlite3): each record by the version loaded last
# before its time, none before the first.
find_program(SQLITE3 sqlite3 REQUIRED)
run(1 ${PROGRAM} --check-limits --archive ${WORK}/archive.sqlite)
if(NOT err MATCHES "no limits: give --limits FILE, or LIMITS = FILE in conf.ini .*, or load them in the window \\(File > Limits...\\) to keep them in ")
  message(FATAL_ERROR "no versions kept:\n${err}")
endif()
file(READ ${WORK}/battery.ini battery)
file(READ ${WORK}/calm.ini calm)
execute_process(COMMAND ${SQLITE3} ${WORK}/archive.sqlite
  "INSERT INTO limit_versions VALUES(1416182400000, '${battery}'), (1416220200000, '${calm}')" RESULT_VARIABLE status)
# The battery's limits in force until 10:30: the record of 10:30:53 is judged by the calm ones.
run(0 ${PROGRAM} --check-limits --archive ${WORK}/archive.sqlite)
execute_process(COMMAND ${SQLITE3} ${WORK}/archive.sqlite
  "UPDATE limit_versions SET loaded_ms = 1416220260000 WHERE loaded_ms = 1416220200000" RESULT_VARIABLE status)
# Until 10:31 now: the alarm.
run(5 ${PROGRAM} --check-limits --archive ${WORK}/archive.sqlite)
if(NOT out STREQUAL "2014-11-17 10:30:53.916 UTC;Nice Batt Voltage;7.82;critical;critical_low 7.85;DK0ABC\n")
  message(FATAL_ERROR "kept versions:\n${out}${err}")
endif()
# A version kept that cannot be read judges nothing and says so: exit 1,
# not "0 alarms".
execute_process(COMMAND ${SQLITE3} ${WORK}/archive.sqlite
  "UPDATE limit_versions SET text = '[No Such Channel]' || char(10) || 'warning_low = 1' || char(10)" RESULT_VARIABLE status)
run(1 ${PROGRAM} --check-limits --archive ${WORK}/archive.sqlite)
if(NOT err MATCHES "the limits kept in .*archive.sqlite as loaded at .*: line 1: no channel \"No Such Channel\".*; the records until the next version are not judged")
  message(FATAL_ERROR "an unreadable version:\n${err}")
endif()
# A critical alarm whose line cannot be written: said, and still 5.
execute_process(COMMAND ${SQLITE3} ${WORK}/archive.sqlite
  "UPDATE limit_versions SET text = '${battery}'" RESULT_VARIABLE status)
execute_process(COMMAND ${PROGRAM} --check-limits --archive ${WORK}/archive.sqlite
                OUTPUT_FILE /dev/full RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 5 OR NOT err MATCHES "tirvane-decoder: the alarms could not be written to standard output\n")
  message(FATAL_ERROR "alarms to a full output: ${status}\n${err}")
endif()
