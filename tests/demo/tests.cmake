# The demo: the real window against the seeded test store (`make demo`), and a check that the
# seeded store answers what the demo promises.
add_executable(demo_window ${CMAKE_CURRENT_LIST_DIR}/demo_window.cc)
target_link_libraries(demo_window PRIVATE qn_shell)
add_test(NAME demo.seed COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_LIST_DIR}/seed.test.mjs)
set_tests_properties(demo.seed PROPERTIES LABELS demo TIMEOUT 300
  ENVIRONMENT "QN_DRIVER=$<TARGET_FILE:quarnell-driver>")
add_test(NAME demo.window
  COMMAND ${NODE_EXECUTABLE} --experimental-websocket --no-warnings --test ${CMAKE_CURRENT_LIST_DIR}/window.test.mjs)
set_tests_properties(demo.window PROPERTIES LABELS smoke TIMEOUT 300
  ENVIRONMENT "QN_DEMO_WINDOW=$<TARGET_FILE:demo_window>;QN_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/demo")
