# Writes build_id.h: the commit the tree was built from, so that --version can name it. Run at
# every build (cmake -P) and rewritten only when the commit changes, so that nothing is rebuilt
# for nothing. A tree with changes not committed says so; one outside git says "unknown".
#   cmake -DSOURCE=dir -DOUT=file -P build_id.cmake
execute_process(COMMAND git -C ${SOURCE} rev-parse --short=12 HEAD
                OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed ERROR_QUIET)
if(failed OR commit STREQUAL "")
  set(commit unknown)
else()
  execute_process(COMMAND git -C ${SOURCE} status --porcelain --untracked-files=no
                  OUTPUT_VARIABLE changes ERROR_QUIET)
  if(NOT changes STREQUAL "")
    string(APPEND commit "+changes")
  endif()
endif()
set(text "// Made by cmake/build_id.cmake at build time.\n#define GAG_COMMIT \"${commit}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUT} "${text}")
endif()
