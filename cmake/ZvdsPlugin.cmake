# zvds_add_plugin(<target> SHORT <name> FAMILY <text> [OWNS_NO_SUCH_CHANNEL_MESSAGE]
#                 [FULL_SCALE <code>] [IDENTITY_QUERY <command>]
#                 [DESCRIPTION <text>] [TEST_ONLY]
#                 SOURCES <files>... [LIBRARIES <libs>...]
#                 [SCALE_SOURCES <files>...])
# One deliverable: the family's own sources, the shared exports and the core.
# This is the one place that names a family: its short name (dso_<SHORT>, the
# tool's short name), the family key it registers under the host's Scopes key,
# whether it owns message 1304 (its Windows string table holds it; on Linux the
# driver's ownsNoSuchChannelMessage says so), the highest sample it delivers (plots are
# drawn to that scale), and the query by which it identifies an instrument
# (the tool asks it itself to show what an instrument says it is, when the
# plug-in does not take it, and for the model column of a scan; a test keeps
# it among the commands the plug-in's identification sends). The driver takes
# the family key and whether it owns that message from ZVDS_PLUGIN_FAMILY and
# ZVDS_PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE.
# SCALE_SOURCES: how the family tells its volts and time scale (a
# zvds::ScaleDialogue defined under its short name, plugins/ScaleDialogue.h),
# compiled into the tool, its tests and fuzz targets, never into the plug-in.
# DESCRIPTION: what the Windows file's properties call it.
# TEST_ONLY: a plug-in of the tests, left out of the family list.
# Everything that works over all families reads the list that
# zvds_write_family_list() makes of these declarations (ZvdsFamilies.cmake).

function(zvds_add_plugin target)
  cmake_parse_arguments(PLUGIN "OWNS_NO_SUCH_CHANNEL_MESSAGE;TEST_ONLY" "SHORT;FAMILY;FULL_SCALE;IDENTITY_QUERY;DESCRIPTION"
    "SOURCES;LIBRARIES;SCALE_SOURCES" ${ARGN})
  if(NOT PLUGIN_FAMILY)
    message(FATAL_ERROR "zvds_add_plugin(${target}): FAMILY is required")
  endif()
  if(NOT PLUGIN_TEST_ONLY AND NOT PLUGIN_SHORT)
    message(FATAL_ERROR "zvds_add_plugin(${target}): SHORT is required")
  endif()
  if(NOT PLUGIN_TEST_ONLY AND NOT PLUGIN_IDENTITY_QUERY)
    message(FATAL_ERROR "zvds_add_plugin(${target}): IDENTITY_QUERY is required")
  endif()
  if(NOT PLUGIN_FULL_SCALE)
    set(PLUGIN_FULL_SCALE 65535)
  endif()
  if(NOT PLUGIN_DESCRIPTION)
    set(PLUGIN_DESCRIPTION "Waveform-source plug-in ${target}")
  endif()
  add_library(${target} SHARED ${PLUGIN_SOURCES} $<TARGET_OBJECTS:zvds_exports>)
  target_link_libraries(${target} PRIVATE ${PLUGIN_LIBRARIES} zvds_core)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/core)
  if(PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE)
    set(ownsMessage true)
  else()
    set(ownsMessage false)
  endif()
  zvds_c_string(family_literal "${PLUGIN_FAMILY}")
  target_compile_definitions(${target} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:ZVDS_PLUGIN_FAMILY=${family_literal}>"
    "$<$<COMPILE_LANGUAGE:CXX>:ZVDS_PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE=${ownsMessage}>")
  if(WIN32)
    # dso_<family>.dll, with its exports from a module-definition file, its
    # message table as a STRINGTABLE resource and its version resource.
    set_target_properties(${target} PROPERTIES PREFIX "")
    set(ZVDS_DEF_TARGET ${target})
    configure_file(${PROJECT_SOURCE_DIR}/cmake/plugin-exports.def.in
      ${CMAKE_CURRENT_BINARY_DIR}/${target}.def @ONLY)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${target}.def)
    zvds_add_version_resource(${target} DESCRIPTION "${PLUGIN_DESCRIPTION}"
      INCLUDE ${PROJECT_SOURCE_DIR}/core/win32/Messages.rc)
    if(PLUGIN_OWNS_NO_SUCH_CHANNEL_MESSAGE)
      target_compile_definitions(${target} PRIVATE $<$<COMPILE_LANGUAGE:RC>:ZVDS_OWNS_NO_SUCH_CHANNEL_MESSAGE>)
    endif()
    # The .def names the undecorated names; they resolve to the __stdcall
    # symbols (ZVDS_Open@8 and so on) without a warning.
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
      target_link_options(${target} PRIVATE -Wl,--enable-stdcall-fixup)
    endif()
  else()
    # A module the host loads by path: no soname.
    set_target_properties(${target} PROPERTIES NO_SONAME ON)
    # Resolve everything now, and keep the core's and runtime's symbols private
    # (header templates of the runtime would otherwise slip out as weak symbols).
    target_link_options(${target} PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map)
  endif()
  set_property(GLOBAL APPEND PROPERTY ZVDS_ALL_PLUGINS ${target})
  if(NOT PLUGIN_TEST_ONLY)
    set_property(GLOBAL APPEND PROPERTY ZVDS_PLUGINS ${target})
    set_property(GLOBAL APPEND PROPERTY ZVDS_FAMILIES ${PLUGIN_SHORT})
    set_property(GLOBAL PROPERTY ZVDS_FAMILY_${PLUGIN_SHORT}_TARGET ${target})
    set_property(GLOBAL PROPERTY ZVDS_FAMILY_${PLUGIN_SHORT}_NAME "${PLUGIN_FAMILY}")
    set_property(GLOBAL PROPERTY ZVDS_FAMILY_${PLUGIN_SHORT}_OWNS_NO_SUCH_CHANNEL_MESSAGE ${ownsMessage})
    set_property(GLOBAL PROPERTY ZVDS_FAMILY_${PLUGIN_SHORT}_SCALE ${PLUGIN_FULL_SCALE})
    set_property(GLOBAL PROPERTY ZVDS_FAMILY_${PLUGIN_SHORT}_IDENTITY_QUERY "${PLUGIN_IDENTITY_QUERY}")
    set_property(GLOBAL PROPERTY ZVDS_FAMILY_${PLUGIN_SHORT}_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(scale_sources "")
    foreach(file ${PLUGIN_SCALE_SOURCES})
      get_filename_component(file ${file} ABSOLUTE)
      list(APPEND scale_sources ${file})
    endforeach()
    set_property(GLOBAL PROPERTY ZVDS_FAMILY_${PLUGIN_SHORT}_SCALE_SOURCES "${scale_sources}")
  endif()
endfunction()

# A C string literal of `text` (quotes and backslashes escaped).
function(zvds_c_string out text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  set(${out} "\"${text}\"" PARENT_SCOPE)
endfunction()
