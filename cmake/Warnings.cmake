# Warnings are errors in our own code; JUCE's module sources keep their own settings.
add_library(vorlan_warnings INTERFACE)
target_compile_options(vorlan_warnings INTERFACE -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Werror)
