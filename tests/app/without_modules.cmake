# The program alone, without its modules beside it (a broken installation):
# an export in the C locale still works; one whose regional settings need
# the locale module writes nothing and exits with 1, naming the module; the
# window names its module too.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY ${PROGRAM} DESTINATION ${WORK})
get_filename_component(name ${PROGRAM} NAME)
file(COPY ${SAMPLE} DESTINATION ${WORK})
get_filename_component(log ${SAMPLE} NAME)
get_filename_component(stem ${SAMPLE} NAME_WE)

set(ENV{LC_ALL} C)
execute_process(COMMAND ${WORK}/${name} --export csv ${WORK}/${log} RESULT_VARIABLE status
                OUTPUT_QUIET ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/${stem}.csv)
  message(FATAL_ERROR "C locale export without modules: status ${status}")
endif()
file(REMOVE ${WORK}/${stem}.csv)

set(ENV{LC_ALL} de_DE.UTF-8)
execute_process(COMMAND ${WORK}/${name} --export csv ${WORK}/${log} RESULT_VARIABLE status
                ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 1 OR EXISTS ${WORK}/${stem}.csv
   OR NOT err MATCHES "tirvane-decoder-locale.so was not found"
   OR NOT err MATCHES "nothing was written")
  message(FATAL_ERROR "export without the locale module: status ${status}, stderr:\n${err}")
endif()

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${WORK}/${name} --snapshot ${WORK}/w.png ${WORK}/${log}
                RESULT_VARIABLE status ERROR_VARIABLE err OUTPUT_QUIET)
if(NOT status EQUAL 1 OR EXISTS ${WORK}/w.png
   OR NOT err MATCHES "the window cannot be started: tirvane-decoder-window.so was not found")
  message(FATAL_ERROR "snapshot without the window module: status ${status}, stderr:\n${err}")
endif()
