# Test programs are Windows programs too: CTest runs them under Wine (the wine session of
# tools/wine-session.sh provides the prefix, the display and a persistent wineserver).
# Both run through the session's wine commands, which start 32-bit programs natively or emulated,
# as this machine can. Only the x86 tests may report skipped (exit 77), and only where
# TOLK_NO_I386=1 switched 32-bit programs off. Test names end in the architecture they run.
enable_testing()
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tools/wine-x64.sh")
  set(TOLK_ARCH_SUFFIX x64)
  set(TOLK_SKIP_RETURN_CODE "")
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_SOURCE_DIR}/tools/wine-i686.sh")
  set(TOLK_ARCH_SUFFIX x86)
  set(TOLK_SKIP_RETURN_CODE 77)
endif()

# tolk_test_may_skip(<test>...): the x86 tests report skipped where 32-bit programs are switched
# off; an x64 test never skips.
function(tolk_test_may_skip)
  if(TOLK_SKIP_RETURN_CODE)
    set_tests_properties(${ARGN} PROPERTIES SKIP_RETURN_CODE ${TOLK_SKIP_RETURN_CODE})
  endif()
endfunction()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

# Screenshots that window tests save, for people to look at.
# One folder per architecture, so neither build's pictures overwrite the other's.
get_filename_component(TOLK_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/../screenshots/${TOLK_ARCH_SUFFIX}" ABSOLUTE)

# tolk_wine_path(<out> <unix path>): the same file as Wine's Z: drive names it.
function(tolk_wine_path out path)
  get_filename_component(abs "${path}" ABSOLUTE)
  string(REPLACE "/" "\\" win "${abs}")
  set(${out} "Z:${win}" PARENT_SCOPE)
endfunction()

# tolk_add_gtest(<name> SOURCES ... [LIBS ...] [GBK] [NO_MAIN] [ENVIRONMENT VAR=VALUE ...])
# Builds a GoogleTest program and registers it with CTest as <name>_x64 or <name>_x86. GBK runs it
# with the ANSI code page 936 (zh_CN.GBK); otherwise it runs under C.UTF-8 (code page 1252 in Wine).
function(tolk_add_gtest name)
  cmake_parse_arguments(T "GBK;NO_MAIN" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  set(test ${name}_${TOLK_ARCH_SUFFIX})
  add_test(NAME ${test} COMMAND ${name})
  tolk_wine_path(shots "${TOLK_SCREENSHOT_DIR}")
  if(T_GBK)
    set(locale "LANG=zh_CN.GBK" "LC_ALL=zh_CN.GBK")
  else()
    set(locale "LANG=C.UTF-8" "LC_ALL=C.UTF-8")
  endif()
  set_tests_properties(${test} PROPERTIES
    ENVIRONMENT "${locale};TOLK_SCREENSHOT_DIR=${shots};${T_ENVIRONMENT}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  tolk_test_may_skip(${test})
endfunction()
