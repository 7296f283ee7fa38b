# The Windows build's part of the end-to-end tests: a one-node board that
# starts gagspinner.exe as Windows boards do. The caller's side is a Linux test
# (tests/wine/door_board_test.cc) in a native build given this build tree as
# GAG_WINDOWS_BUILD.
add_executable(board tests/wine/board.cc)
target_link_libraries(board PRIVATE ws2_32)
target_link_options(board PRIVATE -static)
add_dependencies(board gagspinner)

# The Windows runtime's own pieces, run under wine.
gag_test(windows_tests windows tests/host/windows/caller_socket_test.cc
  tests/host/windows/named_pipe_test.cc tests/host/windows/sysop_log_test.cc)
target_link_libraries(windows_tests PRIVATE gag_host_windows)
