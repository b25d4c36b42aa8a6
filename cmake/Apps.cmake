# The two deliverables: JUCE's plug-in client wrapper on top of the ui layer of each build. Tests
# and benchmarks link the same libraries through zabo_app_standalone and zabo_app_plugin.

foreach(build IN ITEMS standalone plugin)
    add_library(zabo_app_${build} INTERFACE)
    target_link_libraries(zabo_app_${build} INTERFACE zabo_ui_${build})
endforeach()

set(ZABO_CLIENT_DIR "${ZABO_JUCE_MODULES_DIR}/juce_audio_plugin_client")

# ZABO: the standalone program on JUCE's standalone wrapper, with an application class of its own
# (ui/ZaboStandaloneApp.cpp: the same window and settings file, and what happens before them).
set(ZABO_STANDALONE_CLIENT_SOURCES
    "${ZABO_CLIENT_DIR}/juce_audio_plugin_client_Standalone.cpp"
    "${ZABO_CLIENT_DIR}/juce_audio_plugin_client_utils.cpp")
add_executable(ZABO ${ZABO_STANDALONE_CLIENT_SOURCES} "${CMAKE_SOURCE_DIR}/ui/ZaboStandaloneApp.cpp")
target_link_libraries(ZABO PRIVATE zabo_app_standalone zabo_juce)
target_compile_definitions(ZABO PRIVATE JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1
    JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
target_compile_options(ZABO PRIVATE -Wall -Wextra)
set_source_files_properties(${ZABO_STANDALONE_CLIENT_SOURCES} PROPERTIES COMPILE_OPTIONS -w)
set_target_properties(ZABO PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/ZABO")

# ZABO FX: the VST3 bundle, laid out as Linux hosts expect:
#   ZABO FX.vst3/Contents/x86_64-linux/ZABO FX.so
set(ZABO_VST3_BUNDLE "${CMAKE_BINARY_DIR}/VST3/ZABO FX.vst3")
add_library(ZABO_FX MODULE
    "${ZABO_CLIENT_DIR}/juce_audio_plugin_client_VST3.cpp"
    "${ZABO_CLIENT_DIR}/juce_audio_plugin_client_utils.cpp")
target_link_libraries(ZABO_FX PRIVATE zabo_app_plugin zabo_juce)
target_include_directories(ZABO_FX PRIVATE "${ZABO_JUCE_MODULES_DIR}/juce_audio_processors/format_types/VST3_SDK")
target_compile_definitions(ZABO_FX PRIVATE JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1 JUCE_SHARED_CODE=0)
target_compile_options(ZABO_FX PRIVATE -w)
# Hidden visibility keeps our code and JUCE's inside; the version script also keeps in the weak
# template instances of the standard library, which it marks visible whatever the preset.
target_link_options(ZABO_FX PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL
    "-Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/Vst3Exports.map")
set_property(TARGET ZABO_FX APPEND PROPERTY LINK_DEPENDS "${CMAKE_SOURCE_DIR}/cmake/Vst3Exports.map")
set_target_properties(ZABO_FX PROPERTIES
    PREFIX ""
    OUTPUT_NAME "ZABO FX"
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY "${ZABO_VST3_BUNDLE}/Contents/x86_64-linux")
