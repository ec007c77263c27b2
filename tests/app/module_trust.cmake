# Modules are loaded only from the program's own folder (in a build tree or
# a copy of one), and never from a folder or file that others than its owner
# may write: a copy of the program in /tmp must not run what any local user
# can put beside it. Each case runs the recorder, whose module either loads
# (and finds no server on port 1) or is refused with a message naming why.
file(REMOVE_RECURSE ${WORK})
get_filename_component(name ${PROGRAM} NAME)
get_filename_component(module_name ${MODULE} NAME)

# case: folder mode | module mode | what stderr must say
foreach(case "0755|0755|cannot connect to 127.0.0.1:1"
             "0777|0755|the folder ${WORK}/bin may be written by others than its owner"
             "1777|0755|the folder ${WORK}/bin may be written by others than its owner"
             "0775|0755|the folder ${WORK}/bin may be written by others than its owner"
             "0755|0666|the module ${WORK}/bin/${module_name} may be written by others than its owner"
             "0755|0620|the module ${WORK}/bin/${module_name} may be written by others than its owner")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 folder_mode)
  list(GET parts 1 module_mode)
  list(GET parts 2 expected)
  file(REMOVE_RECURSE ${WORK}/bin)
  file(MAKE_DIRECTORY ${WORK}/bin)
  file(COPY ${PROGRAM} ${MODULE} DESTINATION ${WORK}/bin)
  execute_process(COMMAND chmod ${module_mode} ${WORK}/bin/${module_name})
  execute_process(COMMAND chmod ${folder_mode} ${WORK}/bin)
  execute_process(COMMAND ${WORK}/bin/${name} --live 127.0.0.1:1 --once
                  RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
  string(FIND "${err}" "${expected}" at)
  if(NOT status EQUAL 1 OR at EQUAL -1)
    message(FATAL_ERROR "folder ${folder_mode}, module ${module_mode}: status ${status}, "
                        "expected \"${expected}\", stderr:\n${err}")
  endif()
endforeach()

# A module planted where older versions also looked (../lib/tirvane-decoder
# beside the program's folder) is never looked at.
file(REMOVE_RECURSE ${WORK}/bin)
file(MAKE_DIRECTORY ${WORK}/bin ${WORK}/lib/tirvane-decoder)
file(COPY ${PROGRAM} DESTINATION ${WORK}/bin)
file(WRITE ${WORK}/lib/tirvane-decoder/${module_name} "planted")
execute_process(COMMAND ${WORK}/bin/${name} --live 127.0.0.1:1 --once
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "${module_name} was not found in ${WORK}/bin"
   OR err MATCHES "${WORK}/lib")
  message(FATAL_ERROR "planted module: status ${status}, stderr:\n${err}")
endif()
