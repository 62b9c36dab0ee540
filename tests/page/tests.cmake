# The page's tests: node:test for the pure modules, and Playwright with Debian's chromium for the
# page in a browser (with a scripted bridge, and on the real native side through the driver).
set(QN_PAGE_TESTS ${CMAKE_CURRENT_LIST_DIR})
set(QN_PAGE_ENV
  "QN_APP_JS=${PROJECT_BINARY_DIR}/web/app.js"
  "QN_ARTIFACTS=${PROJECT_BINARY_DIR}/test-artifacts/page")
if(TARGET quarnell-driver)
  list(APPEND QN_PAGE_ENV "QN_DRIVER=$<TARGET_FILE:quarnell-driver>")
endif()

add_test(NAME page.unit
  COMMAND ${NODE_EXECUTABLE} --test ${QN_PAGE_TESTS}/unit/
  WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(page.unit PROPERTIES LABELS page TIMEOUT 120)

file(GLOB page_e2e CONFIGURE_DEPENDS ${QN_PAGE_TESTS}/e2e/*.test.mjs)
foreach(file ${page_e2e})
  get_filename_component(name ${file} NAME_WE)
  add_test(NAME page.e2e.${name}
    COMMAND ${NODE_EXECUTABLE} --test ${file}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(page.e2e.${name} PROPERTIES LABELS page TIMEOUT 300 ENVIRONMENT "${QN_PAGE_ENV}")
endforeach()
# A hundred rounds of every kind of dialog.
set_tests_properties(page.e2e.dialogs PROPERTIES TIMEOUT 900)
# Long roads through two drivers set their own budget of seven minutes; ctest leaves them room.
set_tests_properties(page.e2e.road page.e2e.support-driver page.e2e.community-report PROPERTIES TIMEOUT 480)

# The calendar rules again under a zone with clock changes and under half-hour offsets.
foreach(zone Europe/Berlin Asia/Kolkata Australia/Adelaide)
  string(REPLACE "/" "." tag ${zone})
  add_test(NAME page.unit.journal.${tag}
    COMMAND ${NODE_EXECUTABLE} --test ${QN_PAGE_TESTS}/unit/journal.test.mjs
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
  set_tests_properties(page.unit.journal.${tag} PROPERTIES LABELS page TIMEOUT 120 ENVIRONMENT "TZ=${zone}")
endforeach()
