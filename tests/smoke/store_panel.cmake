# The store-panel window under a private X server: refused redirect, download and new window.
add_executable(store_panel_probe ${CMAKE_CURRENT_LIST_DIR}/store_panel_probe.cc)
target_link_libraries(store_panel_probe PRIVATE qn_shell)
add_test(NAME smoke.store_panel
  COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_LIST_DIR}/store_panel.test.mjs)
set_tests_properties(smoke.store_panel PROPERTIES LABELS smoke TIMEOUT 300
  ENVIRONMENT "QN_PANEL_PROBE=$<TARGET_FILE:store_panel_probe>;QN_SOURCE_DIR=${PROJECT_SOURCE_DIR}")
