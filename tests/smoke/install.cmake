# A game installed from the test store and started, in the real window under a private X server.
add_executable(install_probe ${CMAKE_CURRENT_LIST_DIR}/install_probe.cc)
target_link_libraries(install_probe PRIVATE qn_shell)
add_test(NAME smoke.install
  COMMAND ${NODE_EXECUTABLE} --experimental-websocket --no-warnings --test ${CMAKE_CURRENT_LIST_DIR}/install.test.mjs)
set_tests_properties(smoke.install PROPERTIES LABELS smoke TIMEOUT 300
  ENVIRONMENT "QN_INSTALL_PROBE=$<TARGET_FILE:install_probe>;QN_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/smoke")
