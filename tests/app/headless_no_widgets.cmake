# The live recorder and the SiDS receiver run from their module, with the
# toolkit's core, network and HTTP server but no widget library: what the
# dynamic loader opens says so.
set(ENV{LD_DEBUG} files)

# run(WHAT LIBRARY ARGUMENTS...): the command exits 1 (nothing to reach),
# having loaded the headless module and LIBRARY and nothing of the window.
function(run what library)
  execute_process(COMMAND ${PROGRAM} ${ARGN} RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE loaded)
  if(NOT loaded MATCHES "tirvane-decoder-headless\\.so" OR NOT loaded MATCHES "${library}")
    message(FATAL_ERROR "the ${what} did not run from its module:\n${loaded}")
  endif()
  if(loaded MATCHES "libQt6Widgets|libQt6Gui|tirvane-decoder-window")
    message(FATAL_ERROR "the ${what} loaded the window's libraries:\n${loaded}")
  endif()
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "the ${what} had nothing to reach, yet exit status ${status}")
  endif()
endfunction()

# No server on port 1.
run(recorder libQt6Core --live 127.0.0.1:1 --once)
# No archive to keep in.
run(receiver libQt6HttpServer --serve-sids 192.0.2.1:8080 --norad 99002 --archive /proc/none/a.sqlite)
