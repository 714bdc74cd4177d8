# Renders the icon at build time from the block art of the issue's title page.
# cmake -DICON=... -DART=title-page.txt -DSIZES=48,64,... -DOUT=DIR -DNAME=ID -P render-icon.cmake
string(REPLACE "," ";" SIZES "${SIZES}")
set(arguments)
foreach(size IN LISTS SIZES)
  file(MAKE_DIRECTORY ${OUT}/${size}x${size}/apps)
  list(APPEND arguments ${size} ${OUT}/${size}x${size}/apps/${NAME}.png)
endforeach()
execute_process(COMMAND ${ICON} ${ART} ${arguments} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the icon tool failed (status ${status})")
endif()
