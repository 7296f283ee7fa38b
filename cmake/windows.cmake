# The Windows door, cross-built with mingw-w64 (cmake/toolchains): its runtime
# in src/host/windows and its main. Included from the top CMakeLists.txt.

# Test binaries run under wine with a prefix of their own under the build tree,
# made on first use (tools/wine-run).
set(GAG_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run ${GAG_WINE_PREFIX})

# The Windows runtime: the console, its stop event, the board's socket, pipes.
add_library(gag_host_windows STATIC
  src/host/windows/board_connection.cc
  src/host/windows/caller_socket.cc
  src/host/windows/console_mode.cc
  src/host/windows/pipe_reader.cc
  src/host/windows/pipe_writer.cc
  src/host/windows/record_file.cc
  src/host/windows/seen_store.cc
  src/host/windows/surroundings.cc
  src/host/windows/sysop_log.cc
  src/host/windows/windows_host.cc
  src/host/windows/door_platform.cc)
target_include_directories(gag_host_windows PUBLIC src)
target_link_libraries(gag_host_windows PUBLIC gag_host ws2_32)
# Windows 8 and later: CancelSynchronousIo, GetTickCount64, the console's ANSI mode.
target_compile_definitions(gag_host_windows PUBLIC _WIN32_WINNT=0x0A00 WIN32_LEAN_AND_MEAN NOMINMAX)

add_executable(gagspinner src/main_windows.cc)
target_compile_definitions(gagspinner PRIVATE GAG_VERSION="${PROJECT_VERSION}"
                           GAG_PLATFORM="${gag_platform}")
target_include_directories(gagspinner PRIVATE ${CMAKE_BINARY_DIR}/generated)
add_dependencies(gagspinner gag_build_id)
# One file for the sysop to copy: no mingw runtime DLLs beside it.
target_link_options(gagspinner PRIVATE -static)
target_link_libraries(gagspinner PRIVATE gag_host_windows)
