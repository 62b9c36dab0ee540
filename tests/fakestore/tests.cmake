# The test store's own tests (node:test), run from the source folder.
add_test(NAME fakestore.server COMMAND ${NODE_EXECUTABLE} --test ${CMAKE_CURRENT_LIST_DIR}/)
set_tests_properties(fakestore.server PROPERTIES LABELS fakestore TIMEOUT 300)
