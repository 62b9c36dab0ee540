# The real window under a private X server.
add_test(NAME smoke.window
  COMMAND ${NODE_EXECUTABLE} --test --test-reporter=spec ${CMAKE_CURRENT_LIST_DIR}/window.test.mjs)
set_tests_properties(smoke.window PROPERTIES LABELS smoke TIMEOUT 300
  ENVIRONMENT "QN_PROGRAM=$<TARGET_FILE:quarnell>;QN_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/smoke")
