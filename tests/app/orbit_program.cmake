# Where the satellite is, from the command line: the passes of a day and a
# position as users ask for them, with the place and the satellite from
# conf.ini or the command line, and each bad input named with an honest exit
# status and nothing on standard output.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/config/tirvane-decoder)
set(tle ${ELEMENTS})
# A set with a wrong checksum, a name without its set, and two satellites.
file(READ ${tle} text)
string(REPLACE "9996\n" "9997\n" wrong "${text}")
file(WRITE ${WORK}/wrong.tle "${wrong}")
string(REPLACE "99002" "99003" other "${text}")
string(REPLACE "9996\n" "9997\n" other "${other}")
string(REPLACE "12340\n" "12341\n" other "${other}")
file(WRITE ${WORK}/two.tle "${text}ANOTHER SAT\n")
file(WRITE ${WORK}/both.tle "${text}${other}")

include(${CMAKE_CURRENT_LIST_DIR}/program_run.cmake)

# The passes of the sample log's day over Berlin, above 10 degrees.
run(0 env LC_ALL=C ${PROGRAM} --passes --from "2014-11-17 00:00:00" --days 1 --min-elevation 10
      --tle ${tle} --location 52.52,13.41,34)
# (The same five as python3-skyfield's find_events finds, to the second.)
set(expected "2014-11-17 01:02:30 UTC;2014-11-17 01:07:16 UTC;2014-11-17 01:04:53 UTC;14.77;338.29;270.26
2014-11-17 08:49:56 UTC;2014-11-17 08:56:14 UTC;2014-11-17 08:53:05 UTC;20.33;107.18;12.26
2014-11-17 10:24:32 UTC;2014-11-17 10:33:00 UTC;2014-11-17 10:28:45 UTC;60.00;178.20;339.84
2014-11-17 22:05:41 UTC;2014-11-17 22:11:21 UTC;2014-11-17 22:08:31 UTC;17.09;47.10;130.51
2014-11-17 23:40:45 UTC;2014-11-17 23:49:14 UTC;2014-11-17 23:45:00 UTC;65.35;9.00;206.68
")
if(NOT out STREQUAL expected OR NOT err STREQUAL "")
  message(FATAL_ERROR "--passes:\n${out}${err}")
endif()

# A position with the decimal comma of a German locale, the place as a
# Maidenhead locator and the satellite picked by its number in conf.ini.
file(WRITE ${WORK}/config/tirvane-decoder/conf.ini "LOCATION = JO62qm\nNORAD = 99002\n")
run(0 env LC_ALL=de_DE.UTF-8 ${PROGRAM} --position "2014-11-17 10:28:45" --tle ${tle})
if(NOT out STREQUAL "2014-11-17 10:28:45.000 UTC;258,64;60,19;700,2;1\n" OR NOT err STREQUAL "")
  message(FATAL_ERROR "--position: ${out}${err}")
endif()
# Two satellites, one picked by its number.
run(0 env LC_ALL=C ${PROGRAM} --position "2014-11-17 10:28:45" --tle ${WORK}/both.tle)
if(NOT out MATCHES "^2014-11-17 10:28:45.000 UTC;258.64;60.19;700.2;1")
  message(FATAL_ERROR "--position of one of two: ${out}${err}")
endif()
# A month after the epoch: told, with a warning on stderr.
run(0 env LC_ALL=C ${PROGRAM} --position "2014-12-17 10:28:45" --tle ${tle})
if(NOT out MATCHES "^2014-12-17 10:28:45.000 UTC;[0-9.]+;-?[0-9.]+;[0-9.]+;[01]\n$"
   OR NOT err MATCHES "warning: the element set of 2014-11-17 00:00:00 UTC is 30.4 days old there; past 14 days")
  message(FATAL_ERROR "--position a month on: ${out}${err}")
endif()

# Bad input: named, exit 1 (2 for the command line's syntax), nothing written.
file(REMOVE ${WORK}/config/tirvane-decoder/conf.ini)
set(where "--position;2014-11-17 10:28:45")
foreach(case
    "1|checksum is 6, the line's last digit says 7|--tle;${WORK}/wrong.tle;--location;52.5,13.4"
    "1|satellite 12345 is not in|--tle;${tle};--norad;12345;--location;52.5,13.4"
    "1|the latitude 95 is outside -90 to 90|--tle;${tle};--location;95,13.4"
    "1|no such element file|--tle;${WORK}/missing.tle;--location;52.5,13.4"
    "1|two.tle: line 4: the set \"ANOTHER SAT\" has no lines after its name|--tle;${WORK}/two.tle;--location;52.5,13.4"
    "1|both.tle holds 2 satellites (99002, 99003), 2 named like TIRVANE: pick one with --norad N|--tle;${WORK}/both.tle;--location;52.5,13.4"
    "2|--location: \"JZ62\" is no location|--tle;${tle};--location;JZ62"
    "2|--norad needs a catalog number|--tle;${tle};--norad;TIRVANE"
    "2|--position needs a time as YYYY-MM-DD HH:MM:SS|--position;2014-11-17T10:28:45;--tle;${tle}")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 status)
  list(GET parts 1 message)
  list(SUBLIST parts 2 -1 arguments)
  if(NOT arguments MATCHES "^--position")
    list(PREPEND arguments ${where})
  endif()
  run(${status} ${PROGRAM} ${arguments})
  string(FIND "${err}" "${message}" at)
  if(at EQUAL -1 OR NOT out STREQUAL "")
    message(FATAL_ERROR "${arguments}: [${out}] ${err}")
  endif()
endforeach()

# No place anywhere: told where to give one.
run(1 ${PROGRAM} --passes --tle ${tle})
if(NOT err MATCHES "where is the station\\? Give --location")
  message(FATAL_ERROR "--passes without a place: ${err}")
endif()
# The place the window keeps (File > Station Location..., as Qt writes
# it) serves where neither --location nor conf.ini gives one; a bad one is
# named as the window's.
file(WRITE ${WORK}/config/tirvane-decoder/tirvane-decoder.conf
     "[General]\nlocation=elsewhere\n\n[orbit]\nlocation=\"52.52,13.41,34\"\n")
run(0 ${PROGRAM} --position "2014-11-17 10:30:00" --tle ${tle})
set(from_window "${out}")
run(0 ${PROGRAM} --position "2014-11-17 10:30:00" --tle ${tle} --location 52.52,13.41,34)
if(NOT from_window STREQUAL out)
  message(FATAL_ERROR "--position from the window's place: [${from_window}] [${out}]")
endif()
file(WRITE ${WORK}/config/tirvane-decoder/tirvane-decoder.conf "[orbit]\nlocation=nowhere\n")
run(1 ${PROGRAM} --position "2014-11-17 10:30:00" --tle ${tle})
if(NOT err MATCHES "the window's Station Location \\([^)]*tirvane-decoder.conf\\): ")
  message(FATAL_ERROR "--position from a bad window place: ${err}")
endif()
# The recorder's SiDS reports take their place by the same rule.
run(1 ${PROGRAM} --live 127.0.0.1:9 --once --sids http://127.0.0.1:9/ --norad 99002)
if(NOT err MATCHES "the window's Station Location \\([^)]*tirvane-decoder.conf\\): ")
  message(FATAL_ERROR "--live --sids from a bad window place: ${err}")
endif()
file(REMOVE ${WORK}/config/tirvane-decoder/tirvane-decoder.conf)
# No elements anywhere: the archive is not made for asking.
run(1 ${PROGRAM} --passes --location 52.5,13.4)
if(NOT err MATCHES "no element sets: give --tle FILE" OR EXISTS ${WORK}/data/tirvane-decoder/archive.sqlite)
  message(FATAL_ERROR "--passes without elements: ${err}")
endif()

# Exports carry computed values only where the log has none, and only when
# asked: a log of binary times gets them, the sample log's own stay.
execute_process(COMMAND ${MAKE_LOG} --binary-times ${WORK}/binary.kss RESULT_VARIABLE status)
file(COPY ${SAMPLE} DESTINATION ${WORK})
run(0 env LC_ALL=C ${PROGRAM} --export csv ${WORK}/binary.kss)
file(STRINGS ${WORK}/binary.csv plain)
run(0 env LC_ALL=C ${PROGRAM} --export csv --computed-position --tle ${tle} --location 52.52,13.41,34
      ${WORK}/binary.kss ${WORK}/sample-pass.kss)
# (Both logs in one run, as the window would open them.)
file(STRINGS ${WORK}/sample-pass.csv rows)
list(GET rows 1 first)
list(GET rows 121 second)
list(GET plain 1 plainFirst)
if(NOT err MATCHES "computed azimuth, elevation and illumination for 120 records"
   OR NOT first MATCHES ";176\\.45;5\\.93;100\\.00;$" OR NOT plainFirst MATCHES ";0\\.00;0\\.00;0\\.00;$"
   OR NOT second MATCHES ";177\\.20;5\\.70;100\\.00;$")
  message(FATAL_ERROR "--computed-position: ${err}\n${first}\n${second}\n${plainFirst}")
endif()
# Without a place: nothing is written.
file(REMOVE ${WORK}/binary.csv)
run(1 ${PROGRAM} --export csv --computed-position --tle ${tle} ${WORK}/binary.kss)
if(EXISTS ${WORK}/binary.csv OR NOT err MATCHES "where is the station")
  message(FATAL_ERROR "--computed-position without a place: ${err}")
endif()
