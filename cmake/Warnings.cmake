# Warnings are errors in our own code; JUCE's module sources keep their own settings.
add_library(vorlan_warnings INTERFACE)
if(MSVC)
  # No MSVC build runs in CI, so its warnings are shown but not made fatal.
  target_compile_options(vorlan_warnings INTERFACE /W4)
else()
  target_compile_options(vorlan_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Werror)
endif()
