# The page in headless Chromium, opened from the disk and compared with the simulator's pictures:
# registered when Chromium, its driver and Selenium are installed; it opens the page `make web`
# builds (make test-fast builds it when Emscripten is installed) and is skipped without one.
find_program(PELVAN37_CHROMIUM NAMES chromium chromium-browser)
find_program(PELVAN37_CHROMEDRIVER chromedriver)
set(PELVAN37_WEB_PAGE ${PROJECT_SOURCE_DIR}/build-web/index.html CACHE FILEPATH "the page the browser test opens")
set(PELVAN37_SELENIUM_FOUND FALSE)
if(EXISTS /usr/bin/python3)
  execute_process(COMMAND /usr/bin/python3 -c "import selenium" RESULT_VARIABLE selenium_missing OUTPUT_QUIET ERROR_QUIET)
  if(selenium_missing EQUAL 0)
    set(PELVAN37_SELENIUM_FOUND TRUE)
  endif()
endif()
# The sanitizer build's simulator draws the same pictures: the page is tested once.
if(PELVAN37_CHROMIUM AND PELVAN37_CHROMEDRIVER AND PELVAN37_SELENIUM_FOUND AND NOT PELVAN37_SANITIZE)
  add_test(NAME web_e2e
    COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/web/page_test.py ${PELVAN37_WEB_PAGE}
            $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE})
  # The page tests are the longest of the suite: started first when it runs in parallel.
  set_tests_properties(web_e2e PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 COST 10)
  # The reading aids: touch at a phone's size, the text layer, copy and find; their scenarios
  # shared out between three tests that run side by side.
  foreach(share 1 2 3)
    add_test(NAME web_aids_e2e.${share}
      COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/web/aids_test.py ${PELVAN37_WEB_PAGE}
              $<TARGET_FILE:pelvan37-sim> ${PELVAN37_DATA_FILE} ${share}/3)
    set_tests_properties(web_aids_e2e.${share} PROPERTIES TIMEOUT 240 SKIP_RETURN_CODE 77 COST 10)
  endforeach()
endif()

# The page's weight, whenever a page has been built.
add_test(NAME web_page_size COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/e2e/web/page_size.sh ${PELVAN37_WEB_PAGE})
set_tests_properties(web_page_size PROPERTIES TIMEOUT 60 SKIP_RETURN_CODE 77)

# The web host's key presses, built natively from its one file free of Emscripten.
add_executable(web_keys_test ${CMAKE_CURRENT_SOURCE_DIR}/web_keys_test.cpp ${PROJECT_SOURCE_DIR}/hosts/web/web_keys.cpp)
target_link_libraries(web_keys_test PRIVATE platform GTest::gtest_main)
gtest_discover_tests(web_keys_test DISCOVERY_TIMEOUT 30 PROPERTIES TIMEOUT 60)

# The numbers the page's scripts and the module pass each other: written in the program's headers
# alone (page-protocol's table), never again in a page script.
add_test(NAME web_protocol COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/e2e/web/protocol_test.py ${PROJECT_SOURCE_DIR}
                                   $<TARGET_FILE:page-protocol>)
