# A plain configure builds the programs where the test and benchmark libraries are missing.
add_test(NAME plain_configure COMMAND sh ${PROJECT_SOURCE_DIR}/tests/e2e/plain_configure.sh ${PROJECT_SOURCE_DIR})
# The Debian packages the build needs are listed once; debian/control and the README agree.
add_test(NAME debian_packages COMMAND sh ${PROJECT_SOURCE_DIR}/tests/e2e/packages.sh ${PROJECT_SOURCE_DIR})
