# The page: app.js bundled from web/src by esbuild, then every page file packed into the program
# by assetgen (brotli streams) together with the hash of the bridge script the shell injects.
# Minified, since every start parses the whole script before the first frame; names are kept so
# that a page error's stack still reads.
set(QN_WEB ${PROJECT_SOURCE_DIR}/web)
set(QN_ESBUILD ${PROJECT_SOURCE_DIR}/node_modules/esbuild/bin/esbuild)
find_program(NODE_EXECUTABLE node REQUIRED)

string(REGEX REPLACE "^https://([^/:]+).*$" "\\1" QN_STORE_HOST "${QUARNELL_STORE_BASE_URL}")
file(GLOB_RECURSE web_sources CONFIGURE_DEPENDS ${QN_WEB}/src/*.js)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/web/app.js
  COMMAND ${QN_ESBUILD} ${QN_WEB}/src/main.js --bundle --format=iife --target=chrome102
          "--define:QN_STORE_HOST=\"${QN_STORE_HOST}\"" "--define:QN_VERSION=\"${PROJECT_VERSION}\"" --minify --keep-names --log-level=warning --outfile=${PROJECT_BINARY_DIR}/web/app.js
  DEPENDS ${web_sources}
  COMMENT "Bundling the page script"
  VERBATIM)

add_executable(assetgen ${PROJECT_SOURCE_DIR}/src/shell/assetgen/assetgen.cc)
target_link_libraries(assetgen PRIVATE PkgConfig::BROTLI OpenSSL::Crypto)
target_include_directories(assetgen PRIVATE ${PROJECT_SOURCE_DIR}/src)
target_compile_options(assetgen PRIVATE ${QN_WARNINGS})

set(QN_BRIDGE_JS ${PROJECT_SOURCE_DIR}/src/shell/bridge.js)
set(asset_args "/index.html=text:${QN_WEB}/index.html" "/app.js=text:${PROJECT_BINARY_DIR}/web/app.js"
               "/style.css=text:${QN_WEB}/style.css")
set(asset_files ${QN_WEB}/index.html ${PROJECT_BINARY_DIR}/web/app.js ${QN_WEB}/style.css)
file(GLOB scene_pictures CONFIGURE_DEPENDS ${QN_WEB}/scenes/*.png)
foreach(picture ${scene_pictures})
  get_filename_component(name ${picture} NAME)
  list(APPEND asset_args "/${name}=image:${picture}")
  list(APPEND asset_files ${picture})
endforeach()

add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/generated/assets_data.cc
  COMMAND assetgen ${PROJECT_BINARY_DIR}/generated/assets_data.cc ${QN_BRIDGE_JS} ${asset_args}
  DEPENDS assetgen ${asset_files} ${QN_BRIDGE_JS}
  COMMENT "Packing the page"
  VERBATIM)

add_library(qn_assets STATIC ${PROJECT_SOURCE_DIR}/src/shell/assets.cc ${PROJECT_BINARY_DIR}/generated/assets_data.cc)
target_include_directories(qn_assets PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
target_link_libraries(qn_assets PUBLIC PkgConfig::BROTLI)
