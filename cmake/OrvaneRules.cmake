# The pure rules of a widget folder (layout, geometry, hit tests, gestures, menus as data,
# number text) live in its rules/ subfolder and build into a library of their own that
# cannot include QtWidgets: it links Qt6::Core, Qt6::Gui and lower layers only, and the
# folder cmake/no-widgets goes first on its include path, where the header every
# QtWidgets header starts with stops the compiler. The widgets of the folder link it.

# orvane_rules_library(<target> LIBS <lower layers>...): called in a rules/ folder.
# Every header is compiled too (through a generated source), so a header-only rule is held
# to the same bound as one with a source file.
function(orvane_rules_library target)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(all_headers "// Generated: every rule header, compiled without QtWidgets.\n")
  foreach(header IN LISTS headers)
    string(APPEND all_headers "#include \"${header}\"\n")
  endforeach()
  set(all_headers_source ${CMAKE_CURRENT_BINARY_DIR}/${target}_headers.cpp)
  file(CONFIGURE OUTPUT ${all_headers_source} CONTENT "${all_headers}")
  add_library(${target} STATIC ${sources} ${headers} ${all_headers_source})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_include_directories(${target} BEFORE PRIVATE ${PROJECT_SOURCE_DIR}/cmake/no-widgets)
  target_link_libraries(${target} PUBLIC ${ARG_LIBS} Qt6::Core Qt6::Gui)
endfunction()

# orvane_rules_refuse_widgets(<rules target>): a test that a source compiled like the
# rules' own cannot include a widget header. It builds a probe (left out of the normal
# build) with the rules' include path and expects both spellings to be refused.
function(orvane_rules_refuse_widgets target)
  set(probe ${target}_widgets_probe)
  add_library(${probe} OBJECT EXCLUDE_FROM_ALL ${PROJECT_SOURCE_DIR}/cmake/no-widgets/Probe.cpp)
  target_include_directories(${probe} BEFORE PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
  target_link_libraries(${probe} PRIVATE ${target})
  add_test(NAME ${target}.RefusesWidgets
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target ${probe})
  # Both includes fail, each with its own message (GCC's or clang's wording for the
  # missing one); the builds of the build tree run one at a time.
  set_tests_properties(${target}.RefusesWidgets PROPERTIES
                       PASS_REGULAR_EXPRESSION "rules do not use QtWidgets.*QWidget.*(No such file|file not found)"
                       RESOURCE_LOCK orvane_build_tree TIMEOUT 300)
endfunction()
