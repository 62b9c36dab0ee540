# Fuzz targets for every reader of outside bytes. Their seed corpus replays in the normal test
# run with whatever compiler builds the project; the libFuzzer builds (ASan + UBSan) exist only
# with -DQUARNELL_FUZZ=ON and clang (see tests/fuzz/README.md).
set(QN_FUZZ_TARGETS json store snapshot update_manifest installed shortcuts epic)
set(QN_FUZZ_DIR ${PROJECT_SOURCE_DIR}/tests/fuzz)

add_library(qn_fuzz_replay_main STATIC ${QN_FUZZ_DIR}/replay_main.cc)
foreach(target ${QN_FUZZ_TARGETS})
  add_executable(fuzz_replay_${target} ${QN_FUZZ_DIR}/${target}_fuzz.cc)
  target_compile_options(fuzz_replay_${target} PRIVATE ${QN_WARNINGS})
  target_link_libraries(fuzz_replay_${target} PRIVATE qn_fuzz_replay_main qn_records)
  add_test(NAME fuzz_replay.${target} COMMAND fuzz_replay_${target} ${QN_FUZZ_DIR}/corpus/${target})
  set_tests_properties(fuzz_replay.${target} PROPERTIES LABELS fuzz TIMEOUT 300)
endforeach()

if(QUARNELL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUARNELL_FUZZ needs clang (configure with -DCMAKE_CXX_COMPILER=clang++-16)")
  endif()
  # Clang 16 has the conditionally trivial special members that libstdc++'s <expected> needs but
  # does not yet announce them through __cpp_concepts.
  set(QN_FUZZ_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer
      -Wno-macro-redefined -D__cpp_concepts=202002L)
  file(GLOB qn_fuzz_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/records/*.cc)
  add_library(qn_fuzz_records STATIC ${qn_fuzz_sources} ${PROJECT_SOURCE_DIR}/src/platform/result.h)
  target_include_directories(qn_fuzz_records PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(qn_fuzz_records PUBLIC ${QN_FUZZ_FLAGS} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(qn_fuzz_records PUBLIC -fsanitize=address,undefined)
  target_link_libraries(qn_fuzz_records PUBLIC nlohmann_json::nlohmann_json OpenSSL::Crypto)
  foreach(target ${QN_FUZZ_TARGETS})
    add_executable(fuzz_${target} ${QN_FUZZ_DIR}/${target}_fuzz.cc)
    target_compile_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(fuzz_${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(fuzz_${target} PRIVATE qn_fuzz_records)
  endforeach()
endif()

# Local games (tests/fuzz/local/).
include(${QN_FUZZ_DIR}/local/fuzz.cmake)
