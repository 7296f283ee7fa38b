# The Windows door, cross-built with mingw-w64 (cmake/toolchains): its runtime
# in src/host/windows and its main. Included from the top CMakeLists.txt.

# Test binaries run under wine with a prefix of their own under the build tree,
# made on first use (tools/wine-run).
set(GAG_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/tools/wine-run ${GAG_WINE_PREFIX})
