# One interface target carries the warning and sanitizer flags to every target of the project.
add_library(drillpad_warnings INTERFACE)
target_compile_options(drillpad_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
  -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
if(DRILLPAD_WERROR)
  target_compile_options(drillpad_warnings INTERFACE -Werror)
endif()
if(DRILLPAD_SANITIZE)
  target_compile_options(drillpad_warnings INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(drillpad_warnings INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
