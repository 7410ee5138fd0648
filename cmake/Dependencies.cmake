# Imported targets for the third-party libraries that the set-up cross-built into its cache
# (TOLK_DEPS_PREFIX, handed in by build.sh).
if(NOT TOLK_DEPS_PREFIX OR NOT EXISTS "${TOLK_DEPS_PREFIX}/.complete")
  message(FATAL_ERROR "TOLK_DEPS_PREFIX must name the built dependency cache; run ./build.sh")
endif()

function(_tolk_import name lib)
  add_library(deps::${name} STATIC IMPORTED GLOBAL)
  set_target_properties(deps::${name} PROPERTIES
    IMPORTED_LOCATION "${TOLK_DEPS_PREFIX}/lib/${lib}"
    INTERFACE_INCLUDE_DIRECTORIES "${TOLK_DEPS_PREFIX}/include")
endfunction()

_tolk_import(jsoncpp libjsoncpp.a)
_tolk_import(tinyxml libtinyxml.a)
set_property(TARGET deps::tinyxml APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS TIXML_USE_STL)
_tolk_import(iniparser libiniparser.a)
set_property(TARGET deps::iniparser APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES
  "${TOLK_DEPS_PREFIX}/include/iniparser")
_tolk_import(cjson libcjson.a)
set_property(TARGET deps::cjson APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CJSON_HIDE_SYMBOLS)
_tolk_import(curl libcurl.a)
set_property(TARGET deps::curl APPEND PROPERTY INTERFACE_COMPILE_DEFINITIONS CURL_STATICLIB)
set_property(TARGET deps::curl APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt
  secur32 advapi32 normaliz wldap32)

# zlib comes from Debian's MinGW package.
add_library(deps::zlib INTERFACE IMPORTED GLOBAL)
set_target_properties(deps::zlib PROPERTIES INTERFACE_LINK_LIBRARIES
  "/usr/${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32/lib/libz.a")
