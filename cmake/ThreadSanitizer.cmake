# The processor stress tests under ThreadSanitizer (scripts/tsan.sh runs them). Built again with
# the sanitiser is only what the stress tests' threads run through: the generator, the two builds
# of the app code (processor, preview or live MIDI output, editor), and the JUCE modules that
# carry the threads' synchronisation (juce_core with juce_audio_basics, and juce_events), so that
# the sanitiser sees every hand-over between the threads. The other JUCE modules and the resources
# of this build folder are linked as they are. The targets are left out of "all": scripts/tsan.sh
# builds them on request.
#
# The instrumented juce_core and juce_events come first on each link line, so the linker takes
# them, never the plain copies that the shared GUI library brings along.

set(ZABO_TSAN_COMPILE_OPTIONS -fsanitize=thread -g -O1)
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

zabo_add_app_library(zabo_app_standalone_tsan "ZABO" 1 zabo_generator_tsan ${ZABO_STANDALONE_APP_SOURCES})
zabo_add_app_library(zabo_app_plugin_tsan "ZABO FX" 0 zabo_generator_tsan ${ZABO_PLUGIN_APP_SOURCES})

foreach(target zabo_juce_base_tsan zabo_juce_events_tsan zabo_generator_tsan
               zabo_app_standalone_tsan zabo_app_plugin_tsan)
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
        LIBS zabo_app_${build}_tsan zabo_generator_tsan zabo_juce_events_tsan zabo_juce_base_tsan)
    target_compile_options(${target} PRIVATE ${ZABO_TSAN_COMPILE_OPTIONS})
    target_link_options(${target} PRIVATE ${ZABO_TSAN_LINK_OPTIONS})
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/tsan")
endforeach()
