# GoogleTest for the Windows tests, built with mingw from Debian's own sources
# (package googletest), and the test helpers that need no POSIX.
set(GAG_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest is not held to this project's warnings.
get_directory_property(gag_compile_options COMPILE_OPTIONS)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "")
add_subdirectory(${GAG_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
set_directory_properties(PROPERTIES COMPILE_OPTIONS "${gag_compile_options}")

add_library(gag_test_support STATIC tests/support/recording_host.cc tests/support/temp_dir.cc
  tests/support/text_checks.cc)
target_include_directories(gag_test_support PUBLIC tests/support)
target_link_libraries(gag_test_support PUBLIC gag_door gag_wire GTest::gtest)
target_compile_definitions(gag_test_support PUBLIC GAG_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# One static test binary: wine finds no mingw runtime DLLs to load.
target_link_options(gag_test_support INTERFACE -static)
