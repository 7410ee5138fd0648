# windowkit_add_skin_resource(<target> SKIN_DIR <folder> ID <resource id>)
# Packs every file of the skin folder into a zip archive at build time and links it into the
# target as resource <id> of type "ZIPRES", the form in which the toolkit loads skins.
function(windowkit_add_skin_resource target)
  cmake_parse_arguments(S "" "SKIN_DIR;ID" "" ${ARGN})
  if(NOT S_SKIN_DIR OR NOT S_ID)
    message(FATAL_ERROR "windowkit_add_skin_resource: SKIN_DIR and ID are required")
  endif()
  get_filename_component(dir "${S_SKIN_DIR}" ABSOLUTE)
  file(GLOB_RECURSE files RELATIVE "${dir}" CONFIGURE_DEPENDS "${dir}/*")
  list(SORT files)
  if(NOT files)
    message(FATAL_ERROR "windowkit_add_skin_resource: ${dir} holds no files")
  endif()
  set(inputs "")
  foreach(f IN LISTS files)
    list(APPEND inputs "${dir}/${f}")
  endforeach()
  set(stem "${CMAKE_CURRENT_BINARY_DIR}/${target}_skin_${S_ID}")
  add_custom_command(
    OUTPUT "${stem}.zip"
    COMMAND ${CMAKE_COMMAND} -E rm -f "${stem}.zip"
    COMMAND ${CMAKE_COMMAND} -E chdir "${dir}" ${CMAKE_COMMAND} -E tar cf "${stem}.zip" --format=zip -- ${files}
    DEPENDS ${inputs}
    COMMENT "Packing skin ${dir} into resource ${S_ID}"
    VERBATIM)
  file(WRITE "${stem}.rc" "${S_ID} ZIPRES \"${stem}.zip\"\n")
  target_sources(${target} PRIVATE "${stem}.rc")
  set_source_files_properties("${stem}.rc" PROPERTIES OBJECT_DEPENDS "${stem}.zip")
endfunction()
