# The live recorder and the SiDS receiver run from their module, with the
# toolkit's core, network and HTTP server but no widget library: what the
# dynamic loader opens says so.
set(ENV{LD_DEBUG} files)
execute_process(COMMAND ${PROGRAM} --live 127.0.0.1:1 --once
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE loaded)
if(NOT loaded MATCHES "tirvane-decoder-headless\\.so" OR NOT loaded MATCHES "libQt6Core")
  message(FATAL_ERROR "the recorder did not run from its module:\n${loaded}")
endif()
if(loaded MATCHES "libQt6Widgets|libQt6Gui|tirvane-decoder-window")
  message(FATAL_ERROR "the recorder loaded the window's libraries:\n${loaded}")
endif()
if(NOT status EQUAL 1)
  message(FATAL_ERROR "no server on port 1, yet exit status ${status}")
endif()

# The SiDS receiver too: the same module, with the toolkit's HTTP server.
execute_process(COMMAND ${PROGRAM} --serve-sids 192.0.2.1:8080 --norad 99002 --archive /proc/none/a.sqlite
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE loaded)
if(NOT loaded MATCHES "tirvane-decoder-headless\\.so" OR NOT loaded MATCHES "libQt6HttpServer")
  message(FATAL_ERROR "the receiver did not run from its module:\n${loaded}")
endif()
if(loaded MATCHES "libQt6Widgets|libQt6Gui|tirvane-decoder-window")
  message(FATAL_ERROR "the receiver loaded the window's libraries:\n${loaded}")
endif()
if(NOT status EQUAL 1)
  message(FATAL_ERROR "no archive, yet exit status ${status}")
endif()
