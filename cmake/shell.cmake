# The program on Qt WebEngine, and the headless driver that runs the same start-up, dispatcher and
# command bodies without a window.
find_package(Qt6 REQUIRED COMPONENTS Core Gui Widgets Quick WebEngineCore WebEngineWidgets WebChannel)

add_library(qn_context STATIC ${PROJECT_SOURCE_DIR}/src/shell/context.cc)
target_link_libraries(qn_context PUBLIC qn_assets)
target_compile_options(qn_context PRIVATE ${QN_WARNINGS})

# The choice of compositing path, apart from Qt so that its rule is tested alone.
add_library(qn_compositing STATIC ${PROJECT_SOURCE_DIR}/src/shell/compositing.cc)
target_include_directories(qn_compositing PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_compile_options(qn_compositing PRIVATE ${QN_WARNINGS})
target_link_libraries(qn_compositing PUBLIC qn_records)

file(GLOB shell_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/*.cc ${PROJECT_SOURCE_DIR}/src/shell/*.h)
list(FILTER shell_sources EXCLUDE REGEX "/((driver|serve|assets|context|compositing)[^/]*|main)\\.(cc|h)$")
add_library(qn_shell STATIC ${shell_sources})
set_target_properties(qn_shell PROPERTIES AUTOMOC ON)
target_link_libraries(qn_shell PUBLIC qn_app qn_context qn_compositing
  Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Quick Qt6::WebEngineCore Qt6::WebEngineWidgets Qt6::WebChannel)
# Qt's own headers trip the conversion warnings; project code in this folder keeps the rest.
target_compile_options(qn_shell PRIVATE ${QN_WARNINGS} -Wno-old-style-cast -Wno-sign-conversion -Wno-conversion -Wno-null-dereference)

add_executable(quarnell ${PROJECT_SOURCE_DIR}/src/shell/main.cc)
target_link_libraries(quarnell PRIVATE qn_shell)

file(GLOB driver_sources CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/shell/driver*.cc ${PROJECT_SOURCE_DIR}/src/shell/serve*.cc)
add_executable(quarnell-driver ${driver_sources})
target_link_libraries(quarnell-driver PRIVATE qn_app qn_context)
target_compile_options(quarnell-driver PRIVATE ${QN_WARNINGS})
