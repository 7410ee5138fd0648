# Makes the installers of install_window.nsi for TARGET with the plugin in PLUGIN_DIR: install.exe,
# reinstall.exe, uninstall.exe, uninstall_game.exe and cleanup.exe in OUT_DIR.
file(MAKE_DIRECTORY "${OUT_DIR}")
foreach(variant install reinstall uninstall uninstall_game cleanup)
  set(defines "")
  if(variant STREQUAL "reinstall")
    set(defines -DREINSTALL)
  elseif(variant STREQUAL "uninstall")
    set(defines -DUNINSTALL_WIZARD)
  elseif(variant STREQUAL "uninstall_game")
    set(defines -DUNINSTALL_WIZARD -DGAME_INSTDIR)
  elseif(variant STREQUAL "cleanup")
    set(defines -DCLEANUP_THEN_INSTALL)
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
