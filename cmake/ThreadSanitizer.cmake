# The processor stress tests under ThreadSanitizer (scripts/tsan.sh runs them). Built again with
# the sanitiser is only what the stress tests' threads run through: the generator, the processor
# with its engine in each build (the preview or the live MIDI output), and the JUCE modules that
# carry the threads' synchronisation (juce_core with juce_audio_basics, and juce_events), so that
# the sanitiser sees every hand-over between the threads. The other JUCE modules and the resources
# come as they are from this build folder; the editor is not linked at all (the processor does not
# know it). The targets are left out of "all": scripts/tsan.sh builds them on request.
#
# The instrumented libraries come first on each link line, so the linker takes their objects and
# only fills what they lack (the GUI modules) from the plain libraries after them.

# Line tables are enough for the reports' stacks, and far cheaper to build than full debug info.
set(ZABO_TSAN_COMPILE_OPTIONS -fsanitize=thread -g1 -O1)
set(ZABO_TSAN_LINK_OPTIONS -fsanitize=thread)

zabo_add_juce_library(zabo_juce_base_tsan
    MODULE_SOURCES
        juce_core/juce_core.cpp
        juce_audio_basics/juce_audio_basics.cpp
    LINK Threads::Threads ${CMAKE_DL_LIBS} rt PkgConfig::ZABO_SYSLIBS)

zabo_add_juce_library(zabo_juce_events_tsan
    MODULE_SOURCES juce_events/juce_events.cpp
    DEFINITIONS JUCE_MODAL_LOOPS_PERMITTED=1
    LINK zabo_juce_base_tsan)

zabo_add_generator_library(zabo_generator_tsan zabo_juce_base_tsan)

foreach(build IN ITEMS standalone plugin)
    zabo_add_layer(zabo_processor_${build}_tsan BUILD ${build}
        SOURCES ${ZABO_PROCESSOR_SOURCES}
        LINK zabo_generator_tsan zabo_resources zabo_juce_gui)
endforeach()
zabo_add_layer(zabo_preview_tsan BUILD standalone
    SOURCES ${ZABO_PREVIEW_SOURCES}
    LINK zabo_processor_standalone_tsan
    PCH_FROM zabo_processor_standalone_tsan)
zabo_add_layer(zabo_livemidi_tsan BUILD plugin
    SOURCES ${ZABO_LIVEMIDI_SOURCES}
    LINK zabo_processor_plugin_tsan
    PCH_FROM zabo_processor_plugin_tsan)
set(ZABO_ENGINE_standalone_TSAN zabo_preview_tsan)
set(ZABO_ENGINE_plugin_TSAN zabo_livemidi_tsan)

foreach(target zabo_juce_base_tsan zabo_juce_events_tsan zabo_generator_tsan
               zabo_processor_standalone_tsan zabo_processor_plugin_tsan zabo_preview_tsan zabo_livemidi_tsan)
    target_compile_options(${target} PRIVATE ${ZABO_TSAN_COMPILE_OPTIONS})
    set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
endforeach()

foreach(build IN ITEMS standalone plugin)
    set(target processor_stress_tests_${build}_tsan)
    add_executable(${target} EXCLUDE_FROM_ALL
        "${PROJECT_SOURCE_DIR}/tests/processor/TemporaryHome.cpp"
        "${PROJECT_SOURCE_DIR}/tests/processor/ProcessorStressTests.cpp"
        "${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp")
    zabo_test_settings(${target} GUI
        LIBS ${ZABO_ENGINE_${build}_TSAN} zabo_processor_${build}_tsan zabo_generator_tsan
             zabo_juce_events_tsan zabo_juce_base_tsan)
    target_compile_options(${target} PRIVATE ${ZABO_TSAN_COMPILE_OPTIONS})
    target_link_options(${target} PRIVATE ${ZABO_TSAN_LINK_OPTIONS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tsan")
endforeach()
