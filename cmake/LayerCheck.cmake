# Each layer's library, linked whole into a shared object that may leave nothing undefined, with
# only the libraries it declares: code that reaches a layer above it (a processor that calls into
# its engine or its editor, an engine that calls into the editor) fails this link. Built with
# "all", so such a change does not build. (juce_events is the one library a final program picks
# itself, between the plain and the modal-loop build; the checks take the plain one, after the GUI modules that need it.)

add_custom_target(zabo_layer_checks ALL)

foreach(layer zabo_generator zabo_processor_standalone zabo_processor_plugin zabo_preview zabo_livemidi
              zabo_ui_standalone zabo_ui_plugin)
    set(check ${layer}_links_alone)
    add_library(${check} SHARED "${PROJECT_SOURCE_DIR}/cmake/LayerCheck.cpp")
    target_link_libraries(${check} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${layer}>" zabo_juce)
    target_link_options(${check} PRIVATE -Wl,--no-undefined)
    set_target_properties(${check} PROPERTIES
        EXCLUDE_FROM_ALL ON
        LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/layer-checks")
    add_dependencies(zabo_layer_checks ${check})
endforeach()
