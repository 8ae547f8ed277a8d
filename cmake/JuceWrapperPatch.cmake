# JUCE's VST3 wrapper reads the trailer it appends to the plug-in's state before any code of ours sees the
# block, and as released it can read outside the block and recurse without bound there. The build compiles a
# patched copy of that one source file instead of JUCE's own: the copy is made in the build folder at configure
# time, with LF line endings, and cmake/patches/vst3-state-trailer.patch is applied to it. The JUCE modules (the
# Debian packages or the JUCE_DIR checkout) are never changed. A JUCE the patch does not apply to stops the
# configure run with a message. The copy includes JUCE's headers by module-qualified paths, which the wrapper's
# include folders resolve as they do for the original.
include("${CMAKE_CURRENT_LIST_DIR}/ApplyTextPatch.cmake")

set(VORLAN_JUCE_VST3_WRAPPER_PATCH "${CMAKE_CURRENT_LIST_DIR}/patches/vst3-state-trailer.patch")
get_target_property(_modules_dir juce_audio_plugin_client INTERFACE_JUCE_MODULE_PATH)
set(VORLAN_JUCE_VST3_WRAPPER_SOURCE "${_modules_dir}/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")
set(_wrapper_copy "${CMAKE_BINARY_DIR}/juce-patched/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp")

vorlan_apply_text_patch("${VORLAN_JUCE_VST3_WRAPPER_SOURCE}" "${VORLAN_JUCE_VST3_WRAPPER_PATCH}" "${_wrapper_copy}")
set_property(DIRECTORY "${CMAKE_SOURCE_DIR}" APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  "${VORLAN_JUCE_VST3_WRAPPER_SOURCE}" "${VORLAN_JUCE_VST3_WRAPPER_PATCH}")

get_target_property(_target_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND _target_sources "${VORLAN_JUCE_VST3_WRAPPER_SOURCE}" _wrapper_index)
if(_wrapper_index EQUAL -1)
  message(FATAL_ERROR "JUCE's VST3 wrapper target does not compile ${VORLAN_JUCE_VST3_WRAPPER_SOURCE}, so its "
                      "patched copy cannot take its place: this JUCE is not laid out as JUCE 9.0.4 is")
endif()
list(REMOVE_AT _target_sources ${_wrapper_index})
list(INSERT _target_sources ${_wrapper_index} "${_wrapper_copy}")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_target_sources}")
