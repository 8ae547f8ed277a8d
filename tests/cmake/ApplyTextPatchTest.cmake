# Checks cmake/ApplyTextPatch.cmake, which patches JUCE's VST3 wrapper for the build: run as
#   cmake -DAPPLIER=<ApplyTextPatch.cmake> -DWORK=<folder> -DWRAPPER=<JUCE's wrapper> -DWRAPPER_PATCH=<patch> -P <this>
# Each case runs the applier as its own process, as a configure run would meet it, and fails this script with
# FATAL_ERROR when the applier does not do what the case says.
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Runs the applier; `outcome` is the output text, or the error message (white space collapsed) when it fails.
function(apply_patch source_text patch_text succeeded outcome)
  file(WRITE "${WORK}/source.cpp" "${source_text}")
  file(WRITE "${WORK}/change.patch" "${patch_text}")
  file(REMOVE "${WORK}/output.cpp")
  execute_process(
    COMMAND "${CMAKE_COMMAND}" "-DSOURCE=${WORK}/source.cpp" "-DPATCH=${WORK}/change.patch"
            "-DOUTPUT=${WORK}/output.cpp" -P "${APPLIER}"
    RESULT_VARIABLE result ERROR_VARIABLE error OUTPUT_QUIET)
  if(result EQUAL 0)
    file(READ "${WORK}/output.cpp" text)
    set(${succeeded} TRUE PARENT_SCOPE)
    set(${outcome} "${text}" PARENT_SCOPE)
  else()
    string(REGEX REPLACE "[ \n]+" " " error "${error}")
    set(${succeeded} FALSE PARENT_SCOPE)
    set(${outcome} "${error}" PARENT_SCOPE)
  endif()
endfunction()

function(expect_output what source_text patch_text expected)
  apply_patch("${source_text}" "${patch_text}" succeeded outcome)
  if(NOT succeeded)
    message(FATAL_ERROR "${what}: the patch did not apply: ${outcome}")
  endif()
  if(NOT outcome STREQUAL expected)
    message(FATAL_ERROR "${what}: the output is\n${outcome}\ninstead of\n${expected}")
  endif()
endfunction()

function(expect_refusal what source_text patch_text message_pattern)
  apply_patch("${source_text}" "${patch_text}" succeeded outcome)
  if(succeeded)
    message(FATAL_ERROR "${what}: the patch applied, giving\n${outcome}")
  endif()
  if(NOT outcome MATCHES "does not apply to .*source.cpp: ${message_pattern}")
    message(FATAL_ERROR "${what}: the message does not say why: ${outcome}")
  endif()
endfunction()

set(two_hunks "A comment before the first hunk.
--- a/source.cpp
+++ b/source.cpp
@@ -1,3 +1,3 @@
 int a;
-int b;
+int b = 1;
 int c;
@@ -6,2 +6,4 @@
 int f;
+// added
+int g; // with a ; and [brackets]
 int h;
")
set(source "int a;\r\nint b;\r\nint c;\r\nint d;\r\nint e;\r\nint f;\r\nint h;\r\n")
set(patched "int a;\nint b = 1;\nint c;\nint d;\nint e;\nint f;\n// added\nint g; // with a ; and [brackets]\nint h;\n")

expect_output("two hunks on a file with CRLF endings" "${source}" "${two_hunks}" "${patched}")
string(REPLACE "\n" "\r\n" two_hunks_crlf "${two_hunks}")
expect_output("a patch with CRLF endings" "${source}" "${two_hunks_crlf}" "${patched}")
# A tool may drop the space of an empty context line.
expect_output("an empty context line without its space" "int a;\n\nint b;\n"
              "@@ -1,3 +1,3 @@\n int a;\n\n-int b;\n+int c;\n" "int a;\n\nint c;\n")

expect_refusal("context that is not there" "int a;\nint x;\nint c;\nint d;\nint e;\nint f;\nint h;\n"
               "${two_hunks}" "the lines of hunk '@@ -1,3 \\+1,3 @@' are not there")
expect_refusal("context found only inside a line" "xint a;\nint b;\nint c;\nint f;\nint h;\n"
               "${two_hunks}" "the lines of hunk '@@ -1,3 \\+1,3 @@' are not there")
expect_refusal("context there twice" "int f;\nint h;\nint a;\nint b;\nint c;\nint f;\nint h;\n"
               "@@ -1,2 +1,3 @@\n int f;\n+int g;\n int h;\n"
               "the lines of hunk '@@ -1,2 \\+1,3 @@' are there more than once")
expect_refusal("a hunk cut short" "${source}" "@@ -1,3 +1,3 @@\n int a;\n-int b;\n"
               "hunk '@@ -1,3 \\+1,3 @@' ends before its last line")
expect_refusal("a line no hunk can hold" "${source}" "@@ -1,2 +1,2 @@\n int a;\n*int b;\n+int c;\n"
               "hunk '@@ -1,2 \\+1,2 @@' has a line that is not part of a hunk")
expect_refusal("no hunk" "${source}" "--- a/source.cpp\n+++ b/source.cpp\n" "it holds no hunk")

# The wrapper the build compiles: the patch applies to JUCE's file (CRLF endings in Debian's copy), and once
# applied it no longer applies, as to a JUCE that already differs there.
file(READ "${WRAPPER}" wrapper)
file(READ "${WRAPPER_PATCH}" wrapper_patch)
apply_patch("${wrapper}" "${wrapper_patch}" succeeded patched_wrapper)
if(NOT succeeded)
  message(FATAL_ERROR "The wrapper patch does not apply to ${WRAPPER}: ${patched_wrapper}")
endif()
string(FIND "${patched_wrapper}" "\r" carriage_return)
string(FIND "${patched_wrapper}" "BypassTreeCheck::isShallow (buffer + size" check_call)
if(NOT carriage_return EQUAL -1 OR check_call EQUAL -1)
  message(FATAL_ERROR "The patched wrapper keeps CR bytes or lacks the bypass tree check")
endif()
expect_refusal("the wrapper patched already" "${patched_wrapper}" "${wrapper_patch}" "the lines of hunk .* are not there")
