# Renders the icon at build time: the simulator runs the program on a copy of the issue, a
# picture of the title banner is taken, and the icon tool frames and resamples it.
# cmake -DSIM=... -DICON=... -DDATA=... -DWORK=... -DSIZES=48,64,... -DOUT=DIR -DNAME=ID -P render-icon.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
file(COPY_FILE ${DATA} ${WORK}/Pelvan37.Dat)
# 100 retraces in, the title's first letters ride the wave whole; the keys then end the run.
file(WRITE ${WORK}/script "frames 100\nsnap title\nkey Enter\nms 100\nkey Esc\nframes 10\nkey Enter\n")
execute_process(COMMAND ${SIM} --script script --snap-dir . --report report.json
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_QUIET TIMEOUT 120)
if(NOT status EQUAL 0 OR NOT EXISTS ${WORK}/title.png)
  message(FATAL_ERROR "the simulator did not picture the title (status ${status})")
endif()
string(REPLACE "," ";" SIZES "${SIZES}")
set(arguments)
foreach(size IN LISTS SIZES)
  file(MAKE_DIRECTORY ${OUT}/${size}x${size}/apps)
  list(APPEND arguments ${size} ${OUT}/${size}x${size}/apps/${NAME}.png)
endforeach()
execute_process(COMMAND ${ICON} ${WORK}/title.png ${arguments} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the icon tool failed (status ${status})")
endif()
file(REMOVE_RECURSE ${WORK})
