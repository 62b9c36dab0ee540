# The sessions export saved from the real window under a private X server.
add_executable(save_probe ${CMAKE_CURRENT_LIST_DIR}/save_probe.cc)
target_link_libraries(save_probe PRIVATE qn_shell)
add_test(NAME smoke.save
  COMMAND ${NODE_EXECUTABLE} --experimental-websocket --no-warnings --test ${CMAKE_CURRENT_LIST_DIR}/save.test.mjs)
set_tests_properties(smoke.save PROPERTIES LABELS smoke TIMEOUT 300
  ENVIRONMENT "QN_SAVE_PROBE=$<TARGET_FILE:save_probe>")
