# The app code is compiled twice, once per build, because the standalone (preview engine,
# fifteen parameters) and the plug-in (live MIDI output, eleven parameters) differ at compile time:
#   zabo_app_standalone  processor + preview + ui   (ZABO_STANDALONE_BUILD=1)
#   zabo_app_plugin      processor + livemidi + ui  (ZABO_STANDALONE_BUILD=0)
# The deliverables add only JUCE's plug-in client wrapper on top; tests link the same libraries.

set(ZABO_MANUFACTURER_CODE_HEX 0x4b72766b)   # 'Krvk'
set(ZABO_PLUGIN_CODE_HEX       0x4b7a6266)   # 'Kzbf'
# The version lives in project(VERSION) alone; the plug-in's version code is derived from it.
math(EXPR ZABO_VERSION_HEX
    "(${PROJECT_VERSION_MAJOR} << 16) | (${PROJECT_VERSION_MINOR} << 8) | ${PROJECT_VERSION_PATCH}"
    OUTPUT_FORMAT HEXADECIMAL)

function(zabo_plugin_definitions target name standalone)
    if(standalone)
        set(vst3 0)
        set(midiOut 0)
    else()
        set(vst3 1)
        set(midiOut 1)
    endif()
    target_compile_definitions(${target} PUBLIC
        ZABO_STANDALONE_BUILD=${standalone}
        JucePlugin_Build_VST=0
        JucePlugin_Build_VST3=${vst3}
        JucePlugin_Build_AU=0
        JucePlugin_Build_AUv3=0
        JucePlugin_Build_AAX=0
        JucePlugin_Build_Standalone=${standalone}
        JucePlugin_Build_Unity=0
        JucePlugin_Build_LV2=0
        JucePlugin_Enable_IAA=0
        JucePlugin_Enable_ARA=0
        JUCE_STANDALONE_APPLICATION=${standalone}
        JucePlugin_IsSynth=1
        JucePlugin_ManufacturerCode=${ZABO_MANUFACTURER_CODE_HEX}
        JucePlugin_Manufacturer="Korvane"
        JucePlugin_ManufacturerWebsite=""
        JucePlugin_ManufacturerEmail=""
        JucePlugin_PluginCode=${ZABO_PLUGIN_CODE_HEX}
        JucePlugin_ProducesMidiOutput=${midiOut}
        JucePlugin_IsMidiEffect=0
        JucePlugin_WantsMidiInput=1
        JucePlugin_EditorRequiresKeyboardFocus=1
        JucePlugin_Name="${name}"
        JucePlugin_Desc="Bassline MIDI generator"
        JucePlugin_Version=${PROJECT_VERSION}
        JucePlugin_VersionString="${PROJECT_VERSION}"
        JucePlugin_VersionCode=${ZABO_VERSION_HEX}
        JucePlugin_VSTUniqueID=JucePlugin_PluginCode
        JucePlugin_VSTCategory=kPlugCategSynth
        JucePlugin_Vst3Category="Instrument|Tools"
        JucePlugin_AUMainType=0
        JucePlugin_AUSubType=JucePlugin_PluginCode
        JucePlugin_AUExportPrefix=ZaboAU
        JucePlugin_AUExportPrefixQuoted="ZaboAU"
        JucePlugin_AUManufacturerCode=JucePlugin_ManufacturerCode
        JucePlugin_CFBundleIdentifier=com.korvane.zabo
        JucePlugin_AAXIdentifier=com.korvane.zabo
        JucePlugin_AAXManufacturerCode=JucePlugin_ManufacturerCode
        JucePlugin_AAXProductId=JucePlugin_PluginCode
        JucePlugin_AAXCategory=0
        JucePlugin_AAXDisableBypass=0
        JucePlugin_AAXDisableMultiMono=0
        JucePlugin_VSTNumMidiInputs=16
        JucePlugin_VSTNumMidiOutputs=16)
endfunction()

# The facts of this build (version, date, the settings panel's three links) go into one generated
# header that only ui/BuildInfo.cpp includes: a new day or a changed address recompiles that file
# alone. No address is built in: a link stays greyed out while its setting is empty (a path of the
# build machine would open nothing anywhere else).
set(ZABO_WEBSITE_URL "" CACHE STRING "The maker's web site shown in Settings > HELP (empty: link greyed out)")
set(ZABO_SUPPORT_EMAIL "" CACHE STRING "Support mail address for Settings > HELP (empty: link greyed out)")
set(ZABO_MANUAL_URL "" CACHE STRING
    "Address of the user manual opened from Settings > HELP (empty: link greyed out)")
# Build folders configured before kept the old default, a file:// path into this source tree.
if(ZABO_MANUAL_URL STREQUAL "file://${PROJECT_SOURCE_DIR}/README.md")
    set_property(CACHE ZABO_MANUAL_URL PROPERTY VALUE "")
endif()

# The about text's build date reads like "Mar 21 2025"; a single-digit day is written without
# padding ("Mar 1 2025"), where %d would give "01".
string(TIMESTAMP ZABO_BUILD_DATE "%b %d %Y")
string(REGEX REPLACE " 0([1-9]) " " \\1 " ZABO_BUILD_DATE "${ZABO_BUILD_DATE}")

# The addresses become C string literals.
foreach(fact ZABO_WEBSITE_URL ZABO_SUPPORT_EMAIL ZABO_MANUAL_URL)
    string(REPLACE "\\" "\\\\" ${fact}_LITERAL "${${fact}}")
    string(REPLACE "\"" "\\\"" ${fact}_LITERAL "${${fact}_LITERAL}")
endforeach()

set(ZABO_GENERATED_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file("${PROJECT_SOURCE_DIR}/cmake/BuildFacts.h.in" "${ZABO_GENERATED_DIR}/ZaboBuildFacts.h" @ONLY)

# The JUCE headers the app code includes, precompiled once per app library (and once per kind of
# test program, cmake/Tests.cmake): nearly all of each file's compile time is spent in them.
set(ZABO_JUCE_PCH_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_dsp/juce_dsp.h>)

set(ZABO_STANDALONE_APP_SOURCES ${ZABO_PROCESSOR_SOURCES} ${ZABO_PREVIEW_SOURCES} ${ZABO_UI_SOURCES})
set(ZABO_PLUGIN_APP_SOURCES ${ZABO_PROCESSOR_SOURCES} ${ZABO_LIVEMIDI_SOURCES} ${ZABO_UI_SOURCES})

# zabo_add_app_library(<target> <name> <standalone> <generator library> <sources>...)
function(zabo_add_app_library target name standalone generator)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}" PRIVATE "${ZABO_GENERATED_DIR}")
    target_link_libraries(${target} PUBLIC ${generator} zabo_resources zabo_juce_gui)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    target_precompile_headers(${target} PRIVATE ${ZABO_JUCE_PCH_HEADERS})
    zabo_plugin_definitions(${target} "${name}" ${standalone})
endfunction()

zabo_add_app_library(zabo_app_standalone "ZABO" 1 zabo_generator ${ZABO_STANDALONE_APP_SOURCES})
zabo_add_app_library(zabo_app_plugin "ZABO FX" 0 zabo_generator ${ZABO_PLUGIN_APP_SOURCES})

set(ZABO_CLIENT_DIR "${ZABO_JUCE_MODULES_DIR}/juce_audio_plugin_client")

# ZABO: the standalone program on JUCE's standalone wrapper.
add_executable(ZABO
    "${ZABO_CLIENT_DIR}/juce_audio_plugin_client_Standalone.cpp"
    "${ZABO_CLIENT_DIR}/juce_audio_plugin_client_utils.cpp")
target_link_libraries(ZABO PRIVATE zabo_app_standalone zabo_juce)
target_compile_definitions(ZABO PRIVATE JUCE_MODULE_AVAILABLE_juce_audio_plugin_client=1)
target_compile_options(ZABO PRIVATE -w)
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
target_link_options(ZABO_FX PRIVATE -Wl,--no-undefined -Wl,--exclude-libs,ALL)
set_target_properties(ZABO_FX PROPERTIES
    PREFIX ""
    OUTPUT_NAME "ZABO FX"
    SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${ZABO_VST3_BUNDLE}/Contents/x86_64-linux")
