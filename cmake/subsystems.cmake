# One static library per subsystem folder; a folder's sources are picked up by glob, so adding a
# file needs no edit here. Platform files for other systems (-win32.cc) are left out on Linux.
function(qn_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cc)
  list(FILTER sources EXCLUDE REGEX "-win32\\.cc$")
  add_library(qn_${name} STATIC ${sources} ${PROJECT_SOURCE_DIR}/cmake/empty.cc)
  target_include_directories(qn_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_compile_options(qn_${name} PRIVATE ${QN_WARNINGS})
  target_link_libraries(qn_${name} PUBLIC ${ARG_DEPS})
endfunction()

configure_file(${PROJECT_SOURCE_DIR}/cmake/build_config.h.in ${PROJECT_BINARY_DIR}/generated/build_config.h @ONLY)

qn_subsystem(platform DEPS Threads::Threads OpenSSL::Crypto)
qn_subsystem(records  DEPS qn_platform nlohmann_json::nlohmann_json OpenSSL::Crypto ICU::uc)
qn_subsystem(store    DEPS qn_records CURL::libcurl OpenSSL::SSL)
qn_subsystem(library  DEPS qn_store PkgConfig::ZIP ZLIB::ZLIB ICU::uc)
qn_subsystem(local    DEPS qn_library PNG::PNG)
qn_subsystem(backups  DEPS qn_records)
qn_subsystem(update   DEPS qn_store PkgConfig::ZIP)
qn_subsystem(app      DEPS qn_local qn_backups qn_update qn_library qn_store)

include(cmake/assets.cmake)
include(cmake/shell.cmake)

enable_testing()
include(cmake/tests.cmake)
