# Native suites: tests/native/<subsystem>/*.cc become one GoogleTest binary per folder, linked with
# the shared test support (temporary folders, the test store launcher).
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB support_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/native/support/*.cc)
add_library(qn_test_support STATIC ${support_sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cc)
target_include_directories(qn_test_support PUBLIC ${PROJECT_SOURCE_DIR}/tests/native ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(qn_test_support PUBLIC qn_app GTest::gtest GTest::gmock)
target_compile_definitions(qn_test_support PUBLIC
  QN_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QN_BINARY_DIR="${PROJECT_BINARY_DIR}")

file(GLOB suite_dirs LIST_DIRECTORIES true ${PROJECT_SOURCE_DIR}/tests/native/*)
foreach(dir ${suite_dirs})
  get_filename_component(suite ${dir} NAME)
  if(NOT IS_DIRECTORY ${dir} OR suite STREQUAL "support")
    continue()
  endif()
  file(GLOB suite_sources CONFIGURE_DEPENDS ${dir}/*.cc)
  if(NOT suite_sources)
    continue()
  endif()
  add_executable(test_${suite} ${suite_sources})
  target_compile_options(test_${suite} PRIVATE ${QN_WARNINGS} -Wno-sign-conversion -Wno-conversion)
  target_link_libraries(test_${suite} PRIVATE qn_test_support GTest::gtest_main)
  if(suite STREQUAL "shell")
    target_link_libraries(test_${suite} PRIVATE qn_context qn_compositing)
  endif()
  if(suite STREQUAL "driver")
    add_dependencies(test_${suite} quarnell-driver)
  endif()
  gtest_discover_tests(test_${suite} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS native TIMEOUT 300)
endforeach()

# The test store's own tests, page, smoke and fuzz-replay suites add themselves where their folders exist.
foreach(extra fakestore page smoke fuzz setup demo)
  if(EXISTS ${PROJECT_SOURCE_DIR}/tests/${extra}/tests.cmake)
    include(${PROJECT_SOURCE_DIR}/tests/${extra}/tests.cmake)
  endif()
endforeach()

# Lint and format: the page's eslint and prettier, the native side's pinned clang-format.
add_test(NAME lint.page COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint page WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
add_test(NAME lint.native COMMAND ${PROJECT_SOURCE_DIR}/scripts/lint native WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
set_tests_properties(lint.page lint.native PROPERTIES LABELS lint TIMEOUT 300)
