# vok_add_plugin(NAME SOURCES... [PIXELS])
# Builds one plug-in library named after its deliverable (NAME.dll / NAME.so)
# from its own sources plus the frame (and the pixel layer with PIXELS), so no
# library depends on another. Only REALPluginMain is exported.
function(vok_add_plugin name)
  cmake_parse_arguments(ARG "PIXELS" "" "SOURCES" ${ARGN})
  add_library(${name} MODULE ${ARG_SOURCES} $<TARGET_OBJECTS:vok_frame>)
  if(ARG_PIXELS)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:vok_pixels>)
    target_link_libraries(${name} PRIVATE vok_pixels_headers)
  endif()
  target_link_libraries(${name} PRIVATE vok_frame_headers vok_options)
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${VOK_PLUGIN_OUTPUT_DIR}
    RUNTIME_OUTPUT_DIRECTORY ${VOK_PLUGIN_OUTPUT_DIR}
    C_VISIBILITY_PRESET hidden CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    target_link_options(${name} PRIVATE -static -static-libgcc -static-libstdc++)
  else()
    target_link_libraries(${name} PRIVATE vokplatform)
    set_target_properties(${name} PROPERTIES BUILD_RPATH "$ORIGIN" INSTALL_RPATH "$ORIGIN")
    target_link_options(${name} PRIVATE
      -Wl,--version-script=${PROJECT_SOURCE_DIR}/cmake/plugin-exports.map
      -Wl,--no-undefined)
    if(NOT VOK_SANITIZE)
      target_link_options(${name} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
  set_property(GLOBAL APPEND PROPERTY VOK_PLUGINS ${name})
endfunction()
