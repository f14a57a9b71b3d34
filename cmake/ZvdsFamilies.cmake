# The list of families, made from the plug-ins' declarations (zvds_add_plugin).
# Everything that works over all families reads it: CMake code through the
# variables below, programs through the generated header ZvdsFamilies.h
# (target zvds_family_list), scripts through families.tsv in the build folder.
#
# zvds_write_family_list() sets, in the caller's scope:
#   ZVDS_FAMILIES                   the short names, in declaration order
#   ZVDS_FAMILY_<short>_TARGET      the deliverable's target (dso_<short>)
#   ZVDS_FAMILY_<short>_NAME        the family key it registers
#   ZVDS_FAMILY_<short>_OWNS_NO_SUCH_CHANNEL_MESSAGE  true when it owns message 1304
#                                   ("Specified channel does not exist")
#   ZVDS_FAMILY_<short>_SCALE       the highest sample it delivers
#   ZVDS_FAMILY_<short>_IDENTITY_QUERY  the query it identifies an instrument by
#   ZVDS_FAMILY_<short>_SOURCE_DIR  its plug-in folder
#   ZVDS_FAMILY_<short>_SCALE_SOURCES  how it tells its scale (empty: it does not)
#
# The families that tell their scale are listed apart, in ZvdsScales.h, with
# their dialogues compiled into the static library zvds_family_scales (for
# the tool, its tests and fuzz targets; never a plug-in).

function(zvds_write_family_list)
  get_property(families GLOBAL PROPERTY ZVDS_FAMILIES)
  set(rows "")
  set(tsv "short\ttarget\tfile\tfull_scale\towns_no_such_channel_message\tfamily\tidentity_query\ttells_scale\n")
  set(scale_declarations "")
  set(scale_rows "")
  set(all_scale_sources "")
  foreach(short ${families})
    foreach(field TARGET NAME OWNS_NO_SUCH_CHANNEL_MESSAGE SCALE SOURCE_DIR IDENTITY_QUERY SCALE_SOURCES)
      get_property(value GLOBAL PROPERTY ZVDS_FAMILY_${short}_${field})
      set(${field} "${value}")
      set(ZVDS_FAMILY_${short}_${field} "${value}" PARENT_SCOPE)
    endforeach()
    zvds_c_string(name_literal "${NAME}")
    zvds_c_string(query_literal "${IDENTITY_QUERY}")
    string(APPEND rows "    {\"${short}\", \"${TARGET}\", \"$<TARGET_FILE_NAME:${TARGET}>\", "
      "${name_literal}, ${OWNS_NO_SUCH_CHANNEL_MESSAGE}, ${SCALE}, ${query_literal}},\n")
    if(SCALE_SOURCES)
      set(tells_scale true)
      string(APPEND scale_declarations "extern const zvds::ScaleDialogue ${short};\n")
      string(APPEND scale_rows "    {\"${short}\", &${short}},\n")
      list(APPEND all_scale_sources ${SCALE_SOURCES})
    else()
      set(tells_scale false)
    endif()
    string(APPEND tsv "${short}\t${TARGET}\t$<TARGET_FILE_NAME:${TARGET}>\t${SCALE}\t${OWNS_NO_SUCH_CHANNEL_MESSAGE}\t${NAME}\t${IDENTITY_QUERY}\t${tells_scale}\n")
  endforeach()
  set(ZVDS_FAMILIES "${families}" PARENT_SCOPE)

  set(dir ${PROJECT_BINARY_DIR}/generated)
  file(GENERATE OUTPUT ${dir}/ZvdsFamilies.h CONTENT
"// The plug-in families, generated from their declarations (zvds_add_plugin in
// each plug-in's CMakeLists.txt). Do not edit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zvds_families {

struct Family {
    const char* shortName;   // dso_<shortName>, the tool's short name
    const char* target;      // the deliverable
    const char* fileName;    // its file, as built and installed
    const char* familyName;  // the key it registers under the host's Scopes key
    bool ownsNoSuchChannelMessage;  // it owns message 1304: Specified channel does not exist
    uint32_t fullScale;      // the highest sample it delivers
    const char* identityQuery;  // what it asks an instrument to identify it
};

inline constexpr Family kFamilies[] = {
${rows}};

inline constexpr size_t kCount = sizeof(kFamilies) / sizeof(kFamilies[0]);

// The family of a short name; null when none is declared.
inline const Family* FindFamily(const char* shortName) {
    for (const Family& family : kFamilies) {
        const char* a = family.shortName;
        const char* b = shortName;
        while (*a != '\\0' && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) {
            return &family;
        }
    }
    return nullptr;
}

}  // namespace zvds_families
")
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/families.tsv CONTENT "${tsv}")
  add_library(zvds_family_list INTERFACE)
  target_include_directories(zvds_family_list INTERFACE ${dir})

  file(GENERATE OUTPUT ${dir}/ZvdsScales.h CONTENT
"// The families that tell their volts and time scale, generated from their
// declarations (SCALE_SOURCES of zvds_add_plugin). Do not edit.
#pragma once

#include <cstring>

#include \"ScaleDialogue.h\"

namespace zvds_scales {

${scale_declarations}
struct Entry {
    const char* shortName;
    const zvds::ScaleDialogue* dialogue;
};

// Ends with an empty entry.
inline const Entry kScales[] = {
${scale_rows}    {nullptr, nullptr},
};

// How the family of a short name tells its scale; null when it does not.
inline const zvds::ScaleDialogue* FindScale(const char* shortName) {
    for (const Entry* e = kScales; e->shortName != nullptr; ++e) {
        if (std::strcmp(e->shortName, shortName) == 0) {
            return e->dialogue;
        }
    }
    return nullptr;
}

}  // namespace zvds_scales
")
  set(ZVDS_SCALE_SOURCES "${all_scale_sources}" PARENT_SCOPE)
  if(all_scale_sources)
    add_library(zvds_family_scales STATIC ${all_scale_sources})
    target_include_directories(zvds_family_scales PUBLIC ${dir} ${PROJECT_SOURCE_DIR}/plugins)
  else()
    add_library(zvds_family_scales INTERFACE)
    target_include_directories(zvds_family_scales INTERFACE ${dir} ${PROJECT_SOURCE_DIR}/plugins)
  endif()

  # Every declared plug-in, for scripts that build them all.
  get_property(targets GLOBAL PROPERTY ZVDS_PLUGINS)
  add_custom_target(zvds_plugins DEPENDS ${targets})
endfunction()

# zvds_family_conversion_sources(<short> <out>)
# The family's deliverable C++ sources but its driver, as absolute paths: its
# conversion and what that needs, to be compiled into a program that calls
# it alone (benchmarks, conversion tests). The deliverable's resources (its
# version information on Windows) stay with it.
function(zvds_family_conversion_sources short out)
  set(dir ${ZVDS_FAMILY_${short}_SOURCE_DIR})
  get_target_property(sources ${ZVDS_FAMILY_${short}_TARGET} SOURCES)
  set(result "")
  foreach(s ${sources})
    if(s MATCHES "\\.cpp$" AND NOT s MATCHES "Driver\\.cpp$")
      if(NOT IS_ABSOLUTE ${s})
        set(s ${dir}/${s})
      endif()
      list(APPEND result ${s})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# zvds_family_conversion_case(<short> <out>)
# The family's conversion case: the file named *ConversionCase.cpp in a test
# folder that registers it with ZTEST_CONVERSION_CASE(<short>, ...)
# (tests/conversion/ConversionCases.h). Read by the conversion tests and the
# fuzz targets, which the tests' own CMake files do not reach in every
# configuration; a family without one stops the configuration.
function(zvds_family_conversion_case short out)
  file(GLOB candidates CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/*/*ConversionCase.cpp)
  set(found "")
  foreach(file ${candidates})
    file(READ ${file} text)
    if(text MATCHES "\nZTEST_CONVERSION_CASE\\([ \t\r\n]*${short}[ \t\r\n]*,")
      list(APPEND found ${file})
    endif()
  endforeach()
  list(LENGTH found count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "family ${short} needs exactly one conversion case "
      "(a *ConversionCase.cpp in its tests with ZTEST_CONVERSION_CASE(${short}, ...)); "
      "found ${count}: ${found}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()
