find_package(Threads REQUIRED)
# The JUCE modules, compiled once into static libraries that the two deliverables and every test
# program link. Debian's JUCE ships without the bundled codec and image libraries, so the system's
# zlib, libpng, libjpeg, libFLAC, libvorbis and libogg are linked instead.
#
#   zabo_juce_options      INTERFACE: settings every target shares (module availability, features off)
#   zabo_juce_base         juce_core + juce_audio_basics (all the generator needs)
#   zabo_juce_events       juce_events as the deliverables use it
#   zabo_juce_events_modal juce_events with modal loops, so tests can pump the message loop
#   zabo_juce_gui          the remaining modules (graphics, GUI, devices, formats, processors, utils)
#                          with the audio devices of ALSA and JACK
#   zabo_juce / zabo_juce_modal   convenience bundles for deliverables / tests

set(ZABO_JUCE_MODULES_DIR "${JUCE_MODULES_DIR}")

pkg_check_modules(ZABO_SYSLIBS REQUIRED IMPORTED_TARGET
    zlib libpng libjpeg flac vorbis vorbisenc vorbisfile ogg freetype2 alsa)

# fontconfig: only the editor links it, to find an installed font for a letter the embedded fonts
# lack (JUCE itself does not use it).
pkg_check_modules(ZABO_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)

# JACK: only its headers. JUCE opens libjack.so.0 itself when it scans for devices, so the programs
# do not link it and still start (and play through ALSA) on a machine without JACK.
pkg_check_modules(ZABO_JACK REQUIRED jack)

set(ZABO_JUCE_MODULE_NAMES
    juce_core juce_audio_basics juce_events juce_data_structures juce_graphics juce_gui_basics
    juce_gui_extra juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils)

add_library(zabo_juce_options INTERFACE)
target_include_directories(zabo_juce_options SYSTEM INTERFACE "${ZABO_JUCE_MODULES_DIR}")
target_compile_definitions(zabo_juce_options INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_USE_DARK_SPLASH_SCREEN=1
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
    $<$<CONFIG:Debug>:DEBUG=1 _DEBUG=1>)
foreach(module IN LISTS ZABO_JUCE_MODULE_NAMES)
    target_compile_definitions(zabo_juce_options INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_compile_features(zabo_juce_options INTERFACE cxx_std_17)

function(zabo_add_juce_library name)
    cmake_parse_arguments(ARG "" "" "MODULE_SOURCES;DEFINITIONS;LINK" ${ARGN})
    set(sources)
    foreach(src IN LISTS ARG_MODULE_SOURCES)
        list(APPEND sources "${ZABO_JUCE_MODULES_DIR}/${src}")
    endforeach()
    add_library(${name} STATIC ${sources})
    target_link_libraries(${name} PUBLIC zabo_juce_options ${ARG_LINK})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINITIONS})
    # Third-party code: keep its warnings out of our build log.
    target_compile_options(${name} PRIVATE -w)
    set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

zabo_add_juce_library(zabo_juce_base
    MODULE_SOURCES
        juce_core/juce_core.cpp
        juce_audio_basics/juce_audio_basics.cpp
    LINK Threads::Threads ${CMAKE_DL_LIBS} rt PkgConfig::ZABO_SYSLIBS)

zabo_add_juce_library(zabo_juce_events
    MODULE_SOURCES juce_events/juce_events.cpp
    LINK zabo_juce_base)

zabo_add_juce_library(zabo_juce_events_modal
    MODULE_SOURCES juce_events/juce_events.cpp
    DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=1
    LINK zabo_juce_base)

# juce_events comes from one of the two libraries above, chosen by the final program.
zabo_add_juce_library(zabo_juce_gui
    MODULE_SOURCES
        juce_data_structures/juce_data_structures.cpp
        juce_graphics/juce_graphics.cpp
        juce_gui_basics/juce_gui_basics.cpp
        juce_gui_extra/juce_gui_extra.cpp
        juce_audio_devices/juce_audio_devices.cpp
        juce_audio_formats/juce_audio_formats.cpp
        juce_audio_processors/juce_audio_processors.cpp
        juce_audio_processors/juce_audio_processors_ara.cpp
        juce_audio_processors/juce_audio_processors_lv2_libs.cpp
        juce_audio_utils/juce_audio_utils.cpp
    # The standalone's audio settings list JACK beside ALSA; its client shows up in a JACK
    # patchbay as "ZABO" (JUCE would call it "JUCEJack").
    DEFINITIONS JUCE_JACK=1 JUCE_JACK_CLIENT_NAME="ZABO"
    LINK zabo_juce_base)
target_include_directories(zabo_juce_gui SYSTEM PRIVATE ${ZABO_JACK_INCLUDE_DIRS})

add_library(zabo_juce INTERFACE)
target_link_libraries(zabo_juce INTERFACE zabo_juce_gui zabo_juce_events zabo_juce_base)

add_library(zabo_juce_modal INTERFACE)
target_link_libraries(zabo_juce_modal INTERFACE zabo_juce_gui zabo_juce_events_modal zabo_juce_base)
target_compile_definitions(zabo_juce_modal INTERFACE JUCE_MODAL_LOOPS_PERMITTED=1)

# Flags for code whose output must be bit-for-bit reproducible.
add_library(zabo_deterministic INTERFACE)
target_compile_options(zabo_deterministic INTERFACE -ffp-contract=off -fno-fast-math)
