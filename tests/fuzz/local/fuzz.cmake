# The PE icon reader of local games. Its seeds are real PE files made at test time (see
# README.md), so only the libFuzzer build exists here; the normal run covers damaged files in
# tests/native/local.
if(QUARNELL_FUZZ)
  set(qn_fuzz_local_dir ${PROJECT_SOURCE_DIR}/tests/fuzz/local)
  add_library(qn_fuzz_local STATIC ${PROJECT_SOURCE_DIR}/src/local/pe_icon.cc ${PROJECT_SOURCE_DIR}/src/local/png_codec.cc)
  target_include_directories(qn_fuzz_local PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(qn_fuzz_local PUBLIC ${QN_FUZZ_FLAGS} PRIVATE -fsanitize=fuzzer-no-link)
  target_link_options(qn_fuzz_local PUBLIC -fsanitize=address,undefined)
  target_link_libraries(qn_fuzz_local PUBLIC PNG::PNG)
  add_executable(fuzz_pe_icon ${qn_fuzz_local_dir}/pe_icon_fuzz.cc)
  target_compile_options(fuzz_pe_icon PRIVATE -fsanitize=fuzzer)
  target_link_options(fuzz_pe_icon PRIVATE -fsanitize=fuzzer)
  target_link_libraries(fuzz_pe_icon PRIVATE qn_fuzz_local)
endif()
