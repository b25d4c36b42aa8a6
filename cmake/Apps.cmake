# The app code is compiled twice, once per build, because the standalone (preview engine,
# fifteen parameters) and the plug-in (live MIDI output, eleven parameters) differ at compile time:
#   zabo_app_standalone  processor + preview + ui   (ZABO_STANDALONE_BUILD=1)
#   zabo_app_plugin      processor + livemidi + ui  (ZABO_STANDALONE_BUILD=0)
# The deliverables add only JUCE's plug-in client wrapper on top; tests link the same libraries.

set(ZABO_MANUFACTURER_CODE_HEX 0x4b72766b)   # 'Krvk'
set(ZABO_PLUGIN_CODE_HEX       0x4b7a6266)   # 'Kzbf'
set(ZABO_VERSION_HEX           0x10300)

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
        JucePlugin_Version=1.3.0
        JucePlugin_VersionString="1.3.0"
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
        JucePlugin_VSTNumMidiOutputs=16
        ZABO_BUILD_DATE="${ZABO_BUILD_DATE}")
endfunction()

# The about text's build date reads like "Mar 21 2025"; a single-digit day is written without
# padding ("Mar 1 2025"), where %d would give "01".
string(TIMESTAMP ZABO_BUILD_DATE "%b %d %Y")
string(REGEX REPLACE " 0([1-9]) " " \\1 " ZABO_BUILD_DATE "${ZABO_BUILD_DATE}")

function(zabo_add_app_library target name standalone)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC zabo_generator zabo_resources zabo_juce_gui)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    zabo_plugin_definitions(${target} "${name}" ${standalone})
endfunction()

zabo_add_app_library(zabo_app_standalone "ZABO" 1
    ${ZABO_PROCESSOR_SOURCES} ${ZABO_PREVIEW_SOURCES} ${ZABO_UI_SOURCES})

zabo_add_app_library(zabo_app_plugin "ZABO FX" 0
    ${ZABO_PROCESSOR_SOURCES} ${ZABO_LIVEMIDI_SOURCES} ${ZABO_UI_SOURCES})

# The settings panel's three links (HELP section). No address is built in: a link stays greyed
# out while its setting is empty (a path of the build machine would open nothing anywhere else).
set(ZABO_WEBSITE_URL "" CACHE STRING "The maker's web site shown in Settings > HELP (empty: link greyed out)")
set(ZABO_SUPPORT_EMAIL "" CACHE STRING "Support mail address for Settings > HELP (empty: link greyed out)")
set(ZABO_MANUAL_URL "" CACHE STRING
    "Address of the user manual opened from Settings > HELP (empty: link greyed out)")
# Build folders configured before kept the old default, a file:// path into this source tree.
if(ZABO_MANUAL_URL STREQUAL "file://${PROJECT_SOURCE_DIR}/README.md")
    set_property(CACHE ZABO_MANUAL_URL PROPERTY VALUE "")
endif()

foreach(target zabo_app_standalone zabo_app_plugin)
    target_compile_definitions(${target} PUBLIC
        ZABO_WEBSITE_URL="${ZABO_WEBSITE_URL}"
        ZABO_SUPPORT_EMAIL="${ZABO_SUPPORT_EMAIL}"
        ZABO_MANUAL_URL="${ZABO_MANUAL_URL}")
endforeach()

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
