# Runs the host's data check on the manifest and keeps its report; a check that fails fails the
# build with the report, which names each missing file and the class that names it.
#
#   cmake -DHOST=<Game/Bin/ZelkorVrem> -DMANIFEST=<manifest.tsv> -DREPORT=<DataCheck.txt> -P DataCheck.cmake

execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
                        ${HOST} --portable --checkdata ${MANIFEST}
                OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${REPORT})
  message(FATAL_ERROR "The game's data is incomplete:\n${report}")
endif()
file(WRITE ${REPORT} "${report}")
string(REGEX MATCH "[0-9]+ classes, [0-9]+ components, [0-9]+ missing" summary "${report}")
message(STATUS "The game's data: ${summary}")
