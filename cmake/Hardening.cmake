# The hardened build flavour: the same sources as the shipped libraries, compiled again with
# libstdc++'s checks, GCC's undefined-behaviour checks in trap mode (no run-time library: a failed
# check executes a trapping instruction) and the stack protector. The shipped programs keep their
# own flags; only programs that link the copies (the fuzz programs) get these.
include(CheckCXXSourceCompiles)
include(CheckCXXCompilerFlag)

# GCC 12 knows trap mode only by its older name.
check_cxx_compiler_flag("-fsanitize=undefined -fsanitize-trap=undefined" TOLK_HAVE_SANITIZE_TRAP)
if(TOLK_HAVE_SANITIZE_TRAP)
  set(tolk_trap -fsanitize-trap=undefined)
else()
  set(tolk_trap -fsanitize-undefined-trap-on-error)
endif()
set(TOLK_HARDENING_COMPILE_OPTIONS
  -D_GLIBCXX_ASSERTIONS
  -fsanitize=undefined
  ${tolk_trap}
  -fstack-protector-strong)
set(TOLK_HARDENING_LINK_OPTIONS -fstack-protector-strong)

# _FORTIFY_SOURCE needs C library headers that honour it: MinGW-w64's do (they define
# __MINGW_FORTIFY_LEVEL and call the checking functions of libssp); GCC's own fortified headers
# serve C alone. Where the headers don't, the definition would change nothing, so it is left out
# rather than implied.
set(CMAKE_REQUIRED_DEFINITIONS -D_FORTIFY_SOURCE=2)
set(CMAKE_REQUIRED_FLAGS -O2)
check_cxx_source_compiles("
#include <cstring>
#if !defined(__MINGW_FORTIFY_LEVEL) || __MINGW_FORTIFY_LEVEL == 0
#error the C library headers do not fortify
#endif
int main() { return 0; }" TOLK_HAVE_FORTIFY_SOURCE)
unset(CMAKE_REQUIRED_DEFINITIONS)
unset(CMAKE_REQUIRED_FLAGS)
if(TOLK_HAVE_FORTIFY_SOURCE)
  list(APPEND TOLK_HARDENING_COMPILE_OPTIONS -D_FORTIFY_SOURCE=2)
  list(APPEND TOLK_HARDENING_LINK_OPTIONS -lssp)
endif()

# tolk_hardened_copy(<new target> <existing library> [REPLACE <old> <new> ...]):
# a static library built from <existing library>'s sources with its include folders, definitions,
# options and links, plus the hardening flags. Links to libraries that have a hardened copy made
# before go to that copy instead (make the copies of the libraries others build on first), as do
# links named after REPLACE.
function(tolk_hardened_copy name original)
  cmake_parse_arguments(H "" "" "REPLACE" ${ARGN})
  get_property(made GLOBAL PROPERTY TOLK_HARDENED_COPIES)
  list(APPEND H_REPLACE ${made})
  set_property(GLOBAL APPEND PROPERTY TOLK_HARDENED_COPIES ${original} ${name})
  get_target_property(sources ${original} SOURCES)
  get_target_property(dir ${original} SOURCE_DIR)
  set(absolute)
  foreach(source IN LISTS sources)
    if(IS_ABSOLUTE "${source}")
      list(APPEND absolute "${source}")
    else()
      list(APPEND absolute "${dir}/${source}")
    endif()
  endforeach()
  add_library(${name} STATIC ${absolute})
  foreach(property INCLUDE_DIRECTORIES COMPILE_DEFINITIONS COMPILE_OPTIONS COMPILE_FEATURES
                   LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_COMPILE_DEFINITIONS
                   INTERFACE_COMPILE_OPTIONS INTERFACE_LINK_LIBRARIES)
    get_target_property(value ${original} ${property})
    if(NOT value)
      continue()
    endif()
    if(property MATCHES "LINK_LIBRARIES")
      set(mapped)
      foreach(library IN LISTS value)
        set(pairs ${H_REPLACE})
        while(pairs)
          list(POP_FRONT pairs old new)
          if(library STREQUAL old)
            set(library ${new})
          elseif(library STREQUAL "$<LINK_ONLY:${old}>")
            set(library "$<LINK_ONLY:${new}>")
          endif()
        endwhile()
        list(APPEND mapped ${library})
      endforeach()
      set(value ${mapped})
    endif()
    set_property(TARGET ${name} PROPERTY ${property} "${value}")
  endforeach()
  target_compile_options(${name} PRIVATE ${TOLK_HARDENING_COMPILE_OPTIONS})
  target_link_options(${name} INTERFACE ${TOLK_HARDENING_LINK_OPTIONS})
endfunction()

# tolk_check_hardened(<program>): stops the configure step when <program> links a library of ours
# (a target made from this source tree) that was built without the hardening flags: a reader's
# code that runs unhardened in a fuzz program goes unchecked without a word.
function(tolk_check_hardened program)
  set(pending ${program})
  set(seen)
  while(pending)
    list(POP_FRONT pending target)
    # A static library's private links reach its users as $<LINK_ONLY:...>.
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.+)>$" "\\1" target "${target}")
    if(NOT TARGET ${target} OR target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(imported ${target} IMPORTED)
    if(imported)
      continue()
    endif()
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    string(FIND "${dir}/" "${CMAKE_SOURCE_DIR}/" inside)
    if(type MATCHES "STATIC_LIBRARY|OBJECT_LIBRARY" AND inside EQUAL 0)
      get_target_property(options ${target} COMPILE_OPTIONS)
      if(NOT "-fstack-protector-strong" IN_LIST options)
        message(FATAL_ERROR "${program} links ${target}, which is built without the hardening flags: "
                            "make a hardened copy with tolk_hardened_copy before the libraries that link it")
      endif()
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${target} ${property})
      if(links)
        list(APPEND pending ${links})
      endif()
    endforeach()
  endwhile()
endfunction()
