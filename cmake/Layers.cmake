# The app code's libraries, one per folder, each linking only what it builds on:
#   generator  <-  processor  <-  preview (standalone build) / livemidi (plug-in build)  <-  ui
# The processor knows its engine only through processor/PlaybackEngine.h; ui assembles the
# processor with this build's engine and the editor. The processor, the engines and the editor are
# compiled once per build, because the standalone (preview engine, fifteen parameters) and the
# plug-in (live MIDI output, eleven parameters) differ at compile time (ZABO_STANDALONE_BUILD).
# A layer that reaches up to a layer above it no longer links: cmake/LayerCheck.cmake links each
# library whole with nothing but what it declares.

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

# The JUCE headers the app code includes, precompiled once per build for the app libraries (and
# once per build for the test programs, cmake/Tests.cmake): nearly all of each file's compile
# time is spent in them.
set(ZABO_JUCE_PCH_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>)

# zabo_add_layer(<target> BUILD <standalone|plugin> SOURCES ... LINK ... [PCH_FROM <target>])
# One folder's library in one build. The lowest layer of a build (the processor) carries the
# build's definitions, and the libraries above it inherit them, so they can share its
# precompiled header.
function(zabo_add_layer target)
    cmake_parse_arguments(ARG "" "BUILD;PCH_FROM" "SOURCES;LINK" ${ARGN})
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_LINK})
    target_compile_options(${target} PRIVATE -Wall -Wextra)
    if(ARG_PCH_FROM)
        target_precompile_headers(${target} REUSE_FROM ${ARG_PCH_FROM})
    else()
        target_precompile_headers(${target} PRIVATE ${ZABO_JUCE_PCH_HEADERS})
        if(ARG_BUILD STREQUAL "standalone")
            zabo_plugin_definitions(${target} "ZABO" 1)
        else()
            zabo_plugin_definitions(${target} "ZABO FX" 0)
        endif()
    endif()
endfunction()
