# Precompiled headers for the desktop trees. Parsing the standard library and glm is most of the
# time a typical file takes to compile; each target parses them once instead. The browser build
# compiles without them, so a file that leans on a header it never includes still fails there
# (and libc++ pulls in less than libstdc++ does, which catches more of them).
#
#   spellrun_precompile(target [extra headers...])        the target's own precompiled header
#   spellrun_precompile_like(target from)                 reuses `from`'s; the two must compile
#                                                         with the same flags and definitions
option(SPELLRUN_PRECOMPILE "Precompile the headers nearly every file includes" ON)
if(EMSCRIPTEN)
  set(SPELLRUN_PRECOMPILE OFF)
endif()

set(SPELLRUN_PRECOMPILED_HEADERS
    <algorithm> <array> <chrono> <cmath> <cstddef> <cstdint> <filesystem> <functional> <map>
    <memory> <optional> <string> <string_view> <unordered_map> <utility> <vector>
    <glm/glm.hpp> <glm/gtc/quaternion.hpp>)

function(spellrun_precompile target)
  if(SPELLRUN_PRECOMPILE)
    target_precompile_headers(${target} PRIVATE ${SPELLRUN_PRECOMPILED_HEADERS} ${ARGN})
  endif()
endfunction()

function(spellrun_precompile_like target from)
  if(SPELLRUN_PRECOMPILE)
    target_precompile_headers(${target} REUSE_FROM ${from})
  endif()
endfunction()
