# How the door's own program is laid out and loaded, for ELF systems with a GNU-compatible
# linker (not Windows, not the sanitized builds). Each part saves resident pages or work at every
# start; the door starts hundreds of times a day, on as many nodes at once.
#
# - Every function and object in a section of its own, and the linker drops those nothing uses.
# - The functions the common runs call (cmake/hot-functions.txt, written by tools/hot-functions)
#   in one block before the rest of the code: the kernel maps code 64 KiB around each page a run
#   touches, so start-up code spread over the program would make all of it resident.
# - Relative relocations packed (DT_RELR) where the linker and C library can: a few hundred bytes
#   for the loader to read instead of 24 bytes a pointer.
include(CheckLinkerFlag)
option(GAG_HOT_LAYOUT "Lay the common runs' functions first (tools/hot-functions)" ON)

set(GAG_LAYOUT_ELF OFF)
if(NOT WIN32 AND NOT APPLE AND NOT GAG_SANITIZE AND NOT GAG_FUZZ)
  set(GAG_LAYOUT_ELF ON)
  add_compile_options(-ffunction-sections -fdata-sections)
  check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" GAG_LINKER_PACKS_RELOCS)
endif()

# gag_lay_out_program(TARGET): the layout above for one executable.
function(gag_lay_out_program target)
  if(NOT GAG_LAYOUT_ELF)
    return()
  endif()
  set(list ${CMAKE_SOURCE_DIR}/cmake/hot-functions.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
  file(STRINGS ${list} names REGEX "^[A-Za-z0-9_.$]+$")
  # A complete-object constructor or destructor (C1, D1) shares its section with the base-object
  # one (C2, D2) that the compiler emits as its body.
  # Start-up code runs in every run: the static constructors and main, and from libgcc the
  # bit count, which is not split into a section per function.
  # The C run-time's own entry and start-up code (_start, frame_dummy) would otherwise open a
  # 64 KiB window of their own at the head of .text, and _fini (run at every exit) one at its
  # tail: .fini goes before the block, beside .init and the PLT that every run touches.
  set(sections "    *crt1.o(.text .text.*)\n    *crtbegin*.o(.text .text.*)\n")
  string(APPEND sections "    *(.text.startup .text.startup.*)\n")
  foreach(member _popcountdi2.o _popcountsi2.o)
    string(APPEND sections "    *libgcc.a:${member}(.text .text.*)\n")
  endforeach()
  foreach(name IN LISTS names)
    string(APPEND sections "    *(.text.${name})\n")
    foreach(pair "C1E;C2E" "D1E;D2E")
      list(GET pair 0 from)
      list(GET pair 1 to)
      string(FIND "${name}" "${from}" at)
      if(at GREATER_EQUAL 0)
        string(REPLACE "${from}" "${to}" body "${name}")
        string(APPEND sections "    *(.text.${body})\n")
      endif()
    endforeach()
  endforeach()
  set(script ${CMAKE_BINARY_DIR}/${target}-layout.ld)
  # The tables every run reads go first in the read-only data: plain text's character
  # properties, the code pages (a run reads its own page's 2 KiB), then the properties of every
  # other code point, which any text beyond ASCII looks up. The decompositions and fallbacks
  # that only some scripts need stay with the rest.
  set(data "")
  foreach(name _ZN3gag7unicode11kAsciiPropsE _ZN3gag14kCodePageNamesE _ZN3gag15kCodePageTablesE
               _ZN3gag7unicode11kCharRangesE _ZN3gag7unicode15kCharRangeCountE
               _ZN3gag12_GLOBAL__N_1L12kStopSignalsE)
    string(APPEND data "    *(.rodata.${name})\n")
  endforeach()
  file(WRITE ${script}.tmp
       "/* Written by cmake/hot-functions.cmake from cmake/hot-functions.txt. */\n"
       "SECTIONS\n{\n  .fini : { KEEP (*(SORT_NONE(.fini))) }\n"
       "  .text.often :\n  {\n${sections}  }\n}\nINSERT BEFORE .text;\n"
       "SECTIONS\n{\n  . = ALIGN(CONSTANT(MAXPAGESIZE));\n  .rodata.often :\n  {\n${data}  }\n}\n"
       "INSERT BEFORE .rodata;\n")
  file(COPY_FILE ${script}.tmp ${script} ONLY_IF_DIFFERENT)
  file(REMOVE ${script}.tmp)
  target_link_options(${target} PRIVATE -Wl,--gc-sections)
  if(GAG_HOT_LAYOUT)
    target_link_options(${target} PRIVATE -Wl,-T,${script})
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${script})
  endif()
  if(GAG_LINKER_PACKS_RELOCS)
    target_link_options(${target} PRIVATE -Wl,-z,pack-relative-relocs)
  endif()
endfunction()
