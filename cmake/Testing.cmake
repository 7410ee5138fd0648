# Test programs are Windows programs too: CTest runs them under Wine (the wine session of
# tools/wine-session.sh provides the prefix, the display and a persistent wineserver).
enable_testing()
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)

# Screenshots that window tests save, for people to look at.
get_filename_component(TOLK_SCREENSHOT_DIR "${CMAKE_BINARY_DIR}/../screenshots" ABSOLUTE)

# tolk_wine_path(<out> <unix path>): the same file as Wine's Z: drive names it.
function(tolk_wine_path out path)
  get_filename_component(abs "${path}" ABSOLUTE)
  string(REPLACE "/" "\\" win "${abs}")
  set(${out} "Z:${win}" PARENT_SCOPE)
endfunction()

# tolk_add_gtest(<name> SOURCES ... [LIBS ...] [GBK] [NO_MAIN] [ENVIRONMENT VAR=VALUE ...])
# Builds a GoogleTest program and registers it with CTest. GBK runs it with the ANSI code page 936
# (zh_CN.GBK); otherwise it runs under C.UTF-8 (code page 1252 in Wine).
function(tolk_add_gtest name)
  cmake_parse_arguments(T "GBK;NO_MAIN" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  if(T_NO_MAIN)
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  tolk_wine_path(shots "${TOLK_SCREENSHOT_DIR}")
  if(T_GBK)
    set(locale "LANG=zh_CN.GBK" "LC_ALL=zh_CN.GBK")
  else()
    set(locale "LANG=C.UTF-8" "LC_ALL=C.UTF-8")
  endif()
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${locale};TOLK_SCREENSHOT_DIR=${shots};${T_ENVIRONMENT}"
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
endfunction()
