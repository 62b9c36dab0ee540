# The real window under a private X server.
foreach(name window window_controls window_bridge voice_window couch_window window_search)
  add_test(NAME smoke.${name}
    COMMAND ${NODE_EXECUTABLE} --experimental-websocket --no-warnings --test ${CMAKE_CURRENT_LIST_DIR}/${name}.test.mjs)
  set_tests_properties(smoke.${name} PROPERTIES LABELS smoke TIMEOUT 300
    ENVIRONMENT "QN_PROGRAM=$<TARGET_FILE:quarnell>;QN_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/smoke")
endforeach()
include(${CMAKE_CURRENT_LIST_DIR}/store_panel.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/install.cmake)
# The page in the real window against the test store: its layout at the smallest size and the
# clicks behind closed dialogs.
add_test(NAME smoke.page_window
  COMMAND ${NODE_EXECUTABLE} --experimental-websocket --no-warnings --test ${CMAKE_CURRENT_LIST_DIR}/page_window.test.mjs)
set_tests_properties(smoke.page_window PROPERTIES LABELS smoke TIMEOUT 300
  ENVIRONMENT "QN_INSTALL_PROBE=$<TARGET_FILE:install_probe>;QN_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/smoke")
include(${CMAKE_CURRENT_LIST_DIR}/save.cmake)
