# Test programs: GoogleTest under CTest. Every test program links the same libraries the
# deliverables link, with juce_events built for modal loops so a test can pump the message loop.

find_package(GTest REQUIRED)
include(GoogleTest)

# zabo_add_test(NAME <target> SOURCES ... LIBS ... [GUI] [WINDOWS])
#   GUI:     the program starts JUCE's GUI subsystem (tests/support/GuiTestMain.cpp) instead of
#            plain GoogleTest main (the test command runs everything under Xvfb).
#   WINDOWS: its tests open windows and take the keyboard focus on the one display they share,
#            so they run one at a time under the resource lock "zabo_display".
function(zabo_add_test)
    cmake_parse_arguments(ARG "GUI;WINDOWS" "NAME" "SOURCES;LIBS;DEFINITIONS" ${ARGN})
    add_executable(${ARG_NAME} ${ARG_SOURCES})
    target_include_directories(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    target_compile_definitions(${ARG_NAME} PRIVATE JUCE_MODAL_LOOPS_PERMITTED=1
        ZABO_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
        ZABO_BINARY_DIR="${CMAKE_BINARY_DIR}"
        ${ARG_DEFINITIONS})
    target_compile_options(${ARG_NAME} PRIVATE -Wall -Wextra)
    if(ARG_GUI)
        target_sources(${ARG_NAME} PRIVATE "${PROJECT_SOURCE_DIR}/tests/support/GuiTestMain.cpp")
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} zabo_juce_modal GTest::gtest)
    else()
        target_link_libraries(${ARG_NAME} PRIVATE ${ARG_LIBS} GTest::gtest_main)
    endif()
    set(properties TIMEOUT 600)
    if(ARG_WINDOWS)
        list(APPEND properties RESOURCE_LOCK zabo_display)
    endif()
    gtest_discover_tests(${ARG_NAME} DISCOVERY_TIMEOUT 120 PROPERTIES ${properties})
endfunction()
