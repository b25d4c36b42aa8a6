# Test programs: GoogleTest under CTest. Every test program links the same libraries the
# deliverables link, with juce_events built for modal loops so a test can pump the message loop.

find_package(GTest REQUIRED)
include(GoogleTest)

# The settings every test program and its precompiled header carrier share.
function(zabo_test_settings target)
    cmake_parse_arguments(ARG "GUI" "" "LIBS;DEFINITIONS" ${ARGN})
    target_include_directories(${target} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    target_compile_definitions(${target} PRIVATE JUCE_MODAL_LOOPS_PERMITTED=1
        ZABO_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
        ZABO_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ${ARG_DEFINITIONS})
    # The test code itself is compiled lightly: its cost is GoogleTest's macros, not speed. The
    # code under test comes optimised from the libraries the deliverables link.
    target_compile_options(${target} PRIVATE -Wall -Wextra -O1)
    # A test program's own definitions stay visible: a test may stand in for a C library function
    # for the shared libraries too (tests/processor/AutomationThreadTests.cpp counts every
    # pthread_mutex_lock). The libraries it links are compiled hidden, as the deliverables'.
    set_target_properties(${target} PROPERTIES C_VISIBILITY_PRESET default CXX_VISIBILITY_PRESET default
        VISIBILITY_INLINES_HIDDEN OFF)
    if(ARG_GUI)
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} zabo_juce_modal GTest::gtest zabo_test_support)
    else()
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main zabo_test_support)
    endif()
endfunction()

# The JUCE and GoogleTest headers, precompiled once for all the test programs of one build: a test
# program of the standalone or the plug-in build reuses its carrier's header (the flags match).
foreach(build IN ITEMS standalone plugin)
    add_library(zabo_test_pch_${build} OBJECT "${PROJECT_SOURCE_DIR}/tests/support/PchCarrier.cpp")
    zabo_test_settings(zabo_test_pch_${build} GUI LIBS zabo_app_${build})
    target_precompile_headers(zabo_test_pch_${build} PRIVATE ${ZABO_JUCE_PCH_HEADERS} <gtest/gtest.h>)
    # Compiled as the test programs' own files are, position independent for an executable.
    set_target_properties(zabo_test_pch_${build} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
    target_compile_options(zabo_test_pch_${build} PRIVATE -fPIE)
endforeach()

# zabo_add_test(NAME <target> SOURCES ... LIBS ... [GUI] [WINDOWS])
#   GUI:     the program starts JUCE's GUI subsystem (tests/support/GuiTestMain.cpp) instead of
#            plain GoogleTest main (the test command runs everything under Xvfb).
#   WINDOWS: its tests open windows and take the keyboard focus on the one display they share,
#            so they run one at a time under the resource lock "zabo_display".
function(zabo_add_test)
    cmake_parse_arguments(ARG "GUI;WINDOWS" "NAME" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    set(gui)
    if(ARG_GUI)
        set(gui GUI)
        target_sources(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp")
    endif()
    zabo_test_settings(${ARG_NAME} ${gui} LIBS ${ARG_LIBS} DEFINITIONS ${ARG_DEFINITIONS})

    # Extra definitions may change what the JUCE headers declare: such a program parses them itself.
    if(ARG_GUI AND NOT ARG_DEFINITIONS)
        foreach(build IN ITEMS standalone plugin)
            if(zabo_app_${build} IN_LIST ARG_LIBS)
                target_precompile_headers(${ARG_NAME} REUSE_FROM zabo_test_pch_${build})
            endif()
        endforeach()
    elseif(NOT ARG_GUI)
        target_precompile_headers(${ARG_NAME} PRIVATE <juce_core/juce_core.h> <gtest/gtest.h>)
    endif()

    set(properties TIMEOUT 600)
    if(ARG_WINDOWS)
        list(APPEND properties RESOURCE_LOCK zabo_display)
    endif()
    gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()
