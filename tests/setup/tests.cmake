# scripts/setup against stand-ins for apt, sudo and npm.
add_test(NAME setup.no_apt COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_LIST_DIR}/setup.test.mjs)
set_tests_properties(setup.no_apt PROPERTIES LABELS setup TIMEOUT 120)
