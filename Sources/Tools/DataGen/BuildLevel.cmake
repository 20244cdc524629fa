# Builds one of the game's levels with the installation's host and keeps its report; a level
# that does not build fails the build with the host's message, which names the line and what
# it lacks.
#
#   cmake -DHOST=<Game/Bin/ZelkorVrem> -DLEVEL=Levels/X.zlv -DWORLD=Levels/X.wld -DREPORT=<X.txt> -P BuildLevel.cmake

execute_process(COMMAND ${CMAKE_COMMAND} -E env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
                        ${HOST} --dedicated --game-id ZelkorEditor --portable --mkworld ${LEVEL} ${WORLD}
                OUTPUT_VARIABLE report ERROR_VARIABLE report RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  file(REMOVE ${REPORT} ${WORLD})
  message(FATAL_ERROR "The level ${LEVEL} does not build:\n${report}")
endif()
file(WRITE ${REPORT} "${report}")
