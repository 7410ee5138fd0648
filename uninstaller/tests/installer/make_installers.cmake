# Makes the three installers of install_window.nsi for TARGET with the plugin in PLUGIN_DIR:
# install.exe, reinstall.exe and uninstall.exe in OUT_DIR.
file(MAKE_DIRECTORY "${OUT_DIR}")
foreach(variant install reinstall uninstall)
  set(defines "")
  if(variant STREQUAL "reinstall")
    set(defines -DREINSTALL)
  elseif(variant STREQUAL "uninstall")
    set(defines -DUNINSTALL_WIZARD)
  endif()
  execute_process(
    COMMAND ${MAKENSIS} -V2 -WX -DTARGET=${TARGET} -DPLUGIN_DIR=${PLUGIN_DIR}
            -DOUT_FILE=${OUT_DIR}/${variant}.exe ${defines} ${SCRIPT}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "makensis (${variant}, ${TARGET}) failed:\n${out}")
  endif()
endforeach()
message(STATUS "installers for ${TARGET} in ${OUT_DIR}")
