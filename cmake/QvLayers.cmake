# The layer table of the whole tree. Each row is one library (or a few that sit side by side): its
# folders, and the rows directly below it. A file may include headers of its own row and of every
# row it reaches downward; the layer check (QvLayerCheck.cmake) fails the build on any other include
# of the tree, and each library's link check (qv_add_link_check) fails it on a call upward.
#
# A file belongs to the row of the longest folder that holds it, so a row may name a sub-folder of
# another's folder (ui/docevents/minigdi under ui/docevents). A row marked FOR_TESTS is a test and
# build-tool library: only files in a tests, bench or fuzz folder may include it (besides its own
# rows above), and no library the plug-ins ship links it.
#
# To add a row: qv_layer(<name> FOLDERS <folders, from the top of the tree> BELOW <rows under it>).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/QvFrameworkLayers.cmake)

function(qv_layer name)
  cmake_parse_arguments(ARG "FOR_TESTS" "" "FOLDERS;BELOW" ${ARGN})
  get_property(rows GLOBAL PROPERTY QV_LAYER_ROWS)
  if(name IN_LIST rows)
    message(FATAL_ERROR "qv_layer: row ${name} is named twice")
  endif()
  foreach(below IN LISTS ARG_BELOW)
    if(NOT below IN_LIST rows)
      message(FATAL_ERROR "qv_layer: row ${name} lies on ${below}, which no row above it defines")
    endif()
  endforeach()
  set_property(GLOBAL APPEND PROPERTY QV_LAYER_ROWS ${name})
  set_property(GLOBAL PROPERTY QV_LAYER_${name}_FOLDERS ${ARG_FOLDERS})
  set_property(GLOBAL PROPERTY QV_LAYER_${name}_FOR_TESTS ${ARG_FOR_TESTS})
  # Rows are defined bottom up, so the rows reachable downward are known already.
  set(reach ${name})
  foreach(below IN LISTS ARG_BELOW)
    get_property(under GLOBAL PROPERTY QV_LAYER_${below}_REACH)
    list(APPEND reach ${under})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY QV_LAYER_${name}_REACH ${reach})
endfunction()

# The Windows stand-in and the sample printer's resource ids.
qv_layer(platform FOLDERS platform samples)

# The framework (subsystems 1 to 4), folders in cmake/QvFrameworkLayers.cmake.
list(TRANSFORM QV_FRAMEWORK_BASE_DIRS PREPEND framework/ OUTPUT_VARIABLE folders)
qv_layer(framework_base FOLDERS ${folders} BELOW platform)
list(TRANSFORM QV_FRAMEWORK_MODEL_DIRS PREPEND framework/ OUTPUT_VARIABLE folders)
qv_layer(framework_model FOLDERS ${folders} BELOW framework_base)
list(TRANSFORM QV_FRAMEWORK_JOBHEADER_DIRS PREPEND framework/ OUTPUT_VARIABLE folders)
qv_layer(framework_jobheader FOLDERS ${folders} BELOW framework_model)

# The named exceptions: small libraries of the settings plug-in's subsystems that the rendering
# plug-in links too. They stay in their subsystem's folder and lie just above the framework.
#   subsystem 11: the job-data pieces (job-info file name, security-marking enable check)
qv_layer(ui_docevents_jobdata FOLDERS ui/docevents/jobdata BELOW framework_jobheader)
#   subsystem 10: the special-pages summary reader
qv_layer(ui_specialpages_summary FOLDERS ui/specialpages/summary BELOW platform)
#   subsystem 10: the length type, which the dialogs' spin boxes use too
qv_layer(ui_specialpages_units FOLDERS ui/specialpages/units BELOW platform)
#   subsystem 8: the outside libraries' proxies that need only the model (job owner, fax send info)
qv_layer(ui_controls_outside FOLDERS ui/controls/outside BELOW framework_jobheader)
#   subsystem 8: the colour adjustment matrix of the settings preview and the job's colours
qv_layer(ui_controls_coloradjust FOLDERS ui/controls/coloradjust BELOW platform)

# The settings plug-in (qvui). Its core is four libraries (ui/core/CMakeLists.txt): the data part at
# the bottom, the DeviceCapabilities answers beside it, the control base on the data part, the pages
# on top; ui/core itself holds only their tests.
qv_layer(ui_core_data FOLDERS ui/core/data BELOW framework_jobheader)
qv_layer(ui_core_devcaps FOLDERS ui/core/devcaps BELOW framework_jobheader)
qv_layer(ui_core_ctrlbase FOLDERS ui/core/ctrlbase BELOW ui_core_data ui_docevents_jobdata)
qv_layer(ui_core_pages FOLDERS ui/core/pages BELOW ui_core_ctrlbase ui_core_devcaps ui_docevents_jobdata)
qv_layer(ui_core FOLDERS ui/core BELOW ui_core_pages ui_specialpages_summary)
#   subsystem 11's drawing libraries that the controls and dialogs draw through
qv_layer(ui_docevents_minigdi FOLDERS ui/docevents/minigdi BELOW framework_jobheader)
qv_layer(ui_docevents_watermarks FOLDERS ui/docevents/watermarks BELOW ui_core ui_docevents_minigdi)
#   the special-pages list and its elements, which the summary list and its buttons only read
qv_layer(ui_specialpages FOLDERS ui/specialpages BELOW ui_core ui_specialpages_units)
qv_layer(ui_controls FOLDERS ui/controls
  BELOW ui_core ui_specialpages ui_docevents_minigdi ui_docevents_watermarks ui_controls_outside ui_controls_coloradjust)
qv_layer(ui_dialogs FOLDERS ui/dialogs BELOW ui_controls ui_specialpages_units)
#   the special pages' dialogs and the controls they are made of
qv_layer(ui_specialpages_dialogs FOLDERS ui/specialpages/dialogs BELOW ui_dialogs ui_specialpages)
qv_layer(ui_docevents FOLDERS ui/docevents BELOW ui_dialogs)
qv_layer(ui_entry FOLDERS ui/core/entry BELOW ui_docevents ui_specialpages_dialogs)

# The rendering plug-in (qvrender).
qv_layer(render_plugin_support FOLDERS render/plugin/support BELOW framework_jobheader ui_specialpages_summary)
qv_layer(render_plugin_devicedata FOLDERS render/plugin/devicedata BELOW render_plugin_support)
#   the render engine grows by concept, one library per sub-folder, each on those below it; the
#   engine's own folder keeps the device record's life cycle and the entries the plug-in calls
qv_layer(render_engine_record FOLDERS render/engine/record BELOW render_plugin_devicedata)
qv_layer(render_engine_sink FOLDERS render/engine/sink BELOW render_engine_record)
qv_layer(render_engine_encoder FOLDERS render/engine/encoder BELOW render_engine_record)
#   the job's QNT writer: the graphics-state cache over the encoder
qv_layer(render_engine_writer FOLDERS render/engine/writer BELOW render_engine_encoder)
qv_layer(render_engine_compression FOLDERS render/engine/compression BELOW render_engine_record)
qv_layer(render_engine_colour FOLDERS render/engine/colour BELOW render_engine_record ui_controls_coloradjust)
qv_layer(render_engine_imposition FOLDERS render/engine/imposition BELOW render_engine_record)
qv_layer(render_engine_images FOLDERS render/engine/images
  BELOW render_engine_writer render_engine_compression render_engine_colour)
qv_layer(render_engine_drawing FOLDERS render/engine/drawing BELOW render_engine_images render_engine_imposition)
qv_layer(render_engine_fonts FOLDERS render/engine/fonts BELOW render_engine_drawing)
qv_layer(render_engine_pipeline FOLDERS render/engine/pipeline BELOW render_engine_fonts render_engine_sink)
qv_layer(render_engine_job FOLDERS render/engine/job BELOW render_engine_pipeline)
qv_layer(render_engine_escapes FOLDERS render/engine/escapes BELOW render_engine_job)
qv_layer(render_engine_ddi FOLDERS render/engine/ddi BELOW render_engine_escapes)
qv_layer(render_engine FOLDERS render/engine BELOW render_engine_ddi ui_docevents_jobdata)
qv_layer(render_entry FOLDERS render/plugin/entry BELOW render_engine ui_docevents_jobdata)
#   the device-data pair writer of the tests and the build-time packer
qv_layer(render_ddd_writer FOR_TESTS FOLDERS render/plugin/ddd_writer BELOW render_plugin_devicedata)

# qvhost, which drives both plug-ins.
qv_layer(host FOLDERS host BELOW ui_entry render_entry)

# qv_add_link_check(LIBRARY) - a shared library made from every object of the static LIBRARY,
# linked with --no-undefined against only what LIBRARY links. A static library alone resolves
# nothing, and a test links only the objects it calls, so without this an object that calls upward
# would pass unnoticed; here it fails the build. The sanitizer runtimes come in as the build links
# them; clang puts them in a shared library only with -shared-libsan.
function(qv_add_link_check library)
  set(source ${CMAKE_BINARY_DIR}/qv_link_check.cpp)
  if(NOT EXISTS ${source})
    file(CONFIGURE OUTPUT ${source}
         CONTENT "// Every object comes from the library archive that the link check links whole.\n")
  endif()
  add_library(${library}_link_check SHARED ${source})
  target_link_libraries(${library}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${library}>")
  target_link_options(${library}_link_check PRIVATE -Wl,--no-undefined)
  if((QV_SANITIZE OR QV_FUZZ) AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_link_options(${library}_link_check PRIVATE -shared-libsan)
  endif()
endfunction()

# qv_add_layer_check() - the layer check of the whole tree, run on every build, with its test and
# the tests of the check itself: it must catch every fault of its fixture tree (cmake/
# layer_check_fixture), each test expecting the one line of its fault. A test that also names a
# line the check must not print fails when the check prints it.
function(qv_add_layer_check)
  set(check ${CMAKE_COMMAND} -DQV_ROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/QvLayerCheck.cmake)
  add_custom_target(qv_layer_check ALL COMMAND ${check}
    COMMENT "Checking that every file includes only its own layer and the ones below" VERBATIM)
  add_test(NAME qv_layers COMMAND ${check})
  set(faults
    "an_upward_include|framework/description/support/upward.h includes framework/description/model/above.h"
    "a_relative_upward_include|framework/description/support/relative.h includes ../model/above.h \\(framework/description/model/above.h\\)"
    "an_angle_bracket_upward_include|framework/description/support/angle.h includes framework/description/model/above.h"
    "a_platform_include_of_the_framework|platform/base/below.h includes framework/description/support/upward.h"
    "a_ui_core_include_of_the_controls|ui/core/upward.h includes ui/controls/above.h"
    "a_render_engine_include_of_the_entry|render/engine/upward.h includes render/plugin/entry/above.h"
    "a_settings_plugin_include_of_the_renderer|ui/core/sideways.h includes render/engine/upward.h"
    "a_shipped_include_of_a_test_library|render/engine/packs.h includes render/plugin/ddd_writer/writer.h"
    "a_file_outside_the_table|ui/unplaced/loose.h lies in no folder of the layer table")
  # The link check of a library whose object calls upward fails to link; built only by its test.
  add_library(qv_link_check_fixture STATIC EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/cmake/link_check_fixture/below.cpp)
  qv_add_link_check(qv_link_check_fixture)
  set_target_properties(qv_link_check_fixture_link_check PROPERTIES EXCLUDE_FROM_ALL TRUE)
  add_test(NAME qv_link_check_catches_an_upward_call
           COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target qv_link_check_fixture_link_check)
  set_tests_properties(qv_link_check_catches_an_upward_call PROPERTIES
    PASS_REGULAR_EXPRESSION "undefined (reference to `|symbol: )AboveCall")
  # Test code may use a test library; code that ships may not.
  set(quiet_a_shipped_include_of_a_test_library "render/engine/tests/packs_test.cpp")
  foreach(fault IN LISTS faults)
    string(FIND "${fault}" "|" bar)
    string(SUBSTRING "${fault}" 0 ${bar} name)
    math(EXPR bar "${bar} + 1")
    string(SUBSTRING "${fault}" ${bar} -1 expected)
    add_test(NAME qv_layers_catches_${name}
      COMMAND ${CMAKE_COMMAND} -DQV_ROOT=${CMAKE_SOURCE_DIR}/cmake/layer_check_fixture
              -P ${CMAKE_SOURCE_DIR}/cmake/QvLayerCheck.cmake)
    set_tests_properties(qv_layers_catches_${name} PROPERTIES PASS_REGULAR_EXPRESSION "${expected}")
    if(quiet_${name})
      set_tests_properties(qv_layers_catches_${name} PROPERTIES FAIL_REGULAR_EXPRESSION "${quiet_${name}}")
    endif()
  endforeach()
endfunction()

# qv_add_include_cycle_check() - the tests of scripts/include-cycles: the tree holds no include
# cycle between concepts that its allow-list does not name, and on its fixture tree the script
# reports a new cycle (and fails) and a known one that is gone (and passes).
function(qv_add_include_cycle_check)
  set(script ${CMAKE_SOURCE_DIR}/scripts/include-cycles)
  set(fixture ${CMAKE_SOURCE_DIR}/scripts/include_cycles_fixture)
  add_test(NAME qv_include_cycles COMMAND ${script})
  add_test(NAME qv_include_cycles_catches_a_new_cycle
           COMMAND ${script} --root ${fixture} --allow ${fixture}/none.allow)
  set_tests_properties(qv_include_cycles_catches_a_new_cycle PROPERTIES WILL_FAIL TRUE)
  add_test(NAME qv_include_cycles_names_the_new_cycle
           COMMAND ${script} --root ${fixture} --allow ${fixture}/none.allow)
  set_tests_properties(qv_include_cycles_names_the_new_cycle PROPERTIES PASS_REGULAR_EXPRESSION
    "render_entry: include cycle of 2 concepts: render/plugin/entry/attributes render/plugin/entry/keywords")
  add_test(NAME qv_include_cycles_passes_a_known_cycle_and_names_a_gone_one
           COMMAND ${script} --root ${fixture} --allow ${fixture}/known.allow)
  set_tests_properties(qv_include_cycles_passes_a_known_cycle_and_names_a_gone_one PROPERTIES
    PASS_REGULAR_EXPRESSION "gone; remove it: platform/gdi/device_context platform/gdi/font_enum"
    FAIL_REGULAR_EXPRESSION "include cycle of")
endfunction()
