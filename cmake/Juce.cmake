# With JUCE_DIR (a JUCE 9.0.4 checkout, as for the Windows build with MSVC) JUCE builds itself from that
# checkout. Otherwise the JUCE modules unpacked by tools/setup-debian.sh are loaded; the packaged juceaide
# needs a newer C library than Debian 12 has, so it is declared but never run.
set(JUCE_DIR "" CACHE PATH "A JUCE 9.0.4 checkout to build against instead of the unpacked Debian packages")
if(JUCE_DIR)
  if(NOT EXISTS "${JUCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "JUCE_DIR=${JUCE_DIR} holds no JUCE checkout (no CMakeLists.txt)")
  endif()
  add_subdirectory("${JUCE_DIR}" "${CMAKE_BINARY_DIR}/JUCE")
else()
  set(VORLAN_JUCE_ROOT "${CMAKE_SOURCE_DIR}/.deps/juce-9.0.4" CACHE PATH "Unpacked JUCE 9.0.4 packages")
  set(_juce_cmake_dir "${VORLAN_JUCE_ROOT}/usr/lib/x86_64-linux-gnu/cmake/JUCE-9.0.4")
  if(NOT EXISTS "${_juce_cmake_dir}/JUCEUtils.cmake")
    message(FATAL_ERROR "JUCE 9.0.4 not found in ${VORLAN_JUCE_ROOT}; run tools/setup-debian.sh first")
  endif()

  # No LV2 build: the helper is declared so that JUCE's scripts find the target, never run.
  if(NOT TARGET juce::juce_lv2_helper)
    add_executable(juce::juce_lv2_helper IMPORTED)
    set_target_properties(juce::juce_lv2_helper PROPERTIES IMPORTED_LOCATION "${VORLAN_JUCE_ROOT}/usr/lib/x86_64-linux-gnu/juce/juce_lv2_helper")
  endif()
  if(NOT TARGET juce::juceaide)
    add_executable(juce::juceaide IMPORTED)
    set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "${VORLAN_JUCE_ROOT}/usr/lib/x86_64-linux-gnu/juce/juceaide")
  endif()
  set(JUCE_MODULES_DIR "${VORLAN_JUCE_ROOT}/usr/share/juce/modules" CACHE INTERNAL "The path to JUCE modules")
  include("${_juce_cmake_dir}/JUCEModuleSupport.cmake")
  include("${_juce_cmake_dir}/JUCEUtils.cmake")

  foreach(_module IN ITEMS
      juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats
      juce_audio_processors_headless juce_audio_processors juce_audio_devices juce_audio_utils
      juce_graphics juce_gui_basics juce_gui_extra juce_audio_plugin_client)
    juce_add_module("${JUCE_MODULES_DIR}/${_module}" ALIAS_NAMESPACE juce)
  endforeach()
endif()

# juce_core and juce_audio_basics are compiled once, into vorlan_juce_base (source/CMakeLists.txt): the DSP
# library needs no other JUCE module, and the plug-in's shared code links that library instead of compiling its
# own copy, so no executable can hold two. A target that builds JUCE with settings of its own (our VST3 host)
# adds these sources back itself. The DSP library's include check (tests/boundary/) allows these modules alone.
set(VORLAN_JUCE_BASE_MODULES juce_core juce_audio_basics)
set(VORLAN_JUCE_BASE_SOURCES)
foreach(_module IN LISTS VORLAN_JUCE_BASE_MODULES)
  get_target_property(_sources ${_module} INTERFACE_SOURCES)
  if(_sources)
    list(APPEND VORLAN_JUCE_BASE_SOURCES ${_sources})
  endif()
  set_property(TARGET ${_module} PROPERTY INTERFACE_SOURCES "")
endforeach()

# The VST3 wrapper compiles a patched copy of its one source file (cmake/JuceWrapperPatch.cmake).
include("${CMAKE_CURRENT_LIST_DIR}/JuceWrapperPatch.cmake")
