# Runs the game on one screen's script in a fresh data folder, then checks the dumped layout.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME SDL_VIDEODRIVER=offscreen
                        ${GAME} --headless --quiet --ads demo --data-dir ${OUT}/data --script ${SCRIPT}
                        --dump-state ${OUT}/state.json ${ARGS}
                RESULT_VARIABLE rc TIMEOUT 120)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the game exited with ${rc} on ${SCRIPT}")
endif()
execute_process(COMMAND ${CHECK} ${OUT}/state.json RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "layout faults (above)")
endif()
