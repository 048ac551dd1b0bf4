# The web build's dependencies, under the names the desktop build finds them by, so the engine
# links the same targets on both. Configure with emscripten's toolchain (emcmake) and
# -DSPELLRUN_WEB_SOURCES=<dir> holding Debian's Bullet and Dear ImGui sources (scripts/web
# unpacks them there with apt-get source); no emscripten port is used.

set(SPELLRUN_WEB_SOURCES "" CACHE PATH "Debian's bullet-* and imgui-* source trees")
file(GLOB SPELLRUN_BULLET_DIR LIST_DIRECTORIES true "${SPELLRUN_WEB_SOURCES}/bullet-*/src")
file(GLOB SPELLRUN_IMGUI_DIR LIST_DIRECTORIES true "${SPELLRUN_WEB_SOURCES}/imgui-*")
if(NOT SPELLRUN_BULLET_DIR OR NOT SPELLRUN_IMGUI_DIR)
  message(FATAL_ERROR "SPELLRUN_WEB_SOURCES (${SPELLRUN_WEB_SOURCES}) must hold bullet-*/src "
                      "and imgui-* (run scripts/web-sources DIR)")
endif()

# Header-only libraries come from the machine's /usr/include, one folder each, so that none of
# the host's C library headers can shadow emscripten's.
set(SPELLRUN_WEB_INCLUDE "${CMAKE_BINARY_DIR}/host-include")
file(MAKE_DIRECTORY "${SPELLRUN_WEB_INCLUDE}")
foreach(folder nlohmann glm tweeny stb tiny_gltf.h)
  if(NOT EXISTS "${SPELLRUN_WEB_INCLUDE}/${folder}")
    file(CREATE_LINK "/usr/include/${folder}" "${SPELLRUN_WEB_INCLUDE}/${folder}" SYMBOLIC)
  endif()
endforeach()
add_library(spellrun_web_headers INTERFACE)
target_include_directories(spellrun_web_headers SYSTEM INTERFACE "${SPELLRUN_WEB_INCLUDE}")
add_library(nlohmann_json::nlohmann_json ALIAS spellrun_web_headers)
add_library(glm::glm ALIAS spellrun_web_headers)
set(TWEENY_INCLUDE_DIR "${SPELLRUN_WEB_INCLUDE}")

# stb's implementations: the desktop links them from Debian's libstb.so.
file(WRITE "${CMAKE_BINARY_DIR}/stb_implementation.cpp"
     "#define STB_IMAGE_IMPLEMENTATION\n#include <stb/stb_image.h>\n"
     "#define STB_IMAGE_WRITE_IMPLEMENTATION\n#include <stb/stb_image_write.h>\n"
     "#define STB_TRUETYPE_IMPLEMENTATION\n#include <stb/stb_truetype.h>\n")
add_library(spellrun_web_stb STATIC "${CMAKE_BINARY_DIR}/stb_implementation.cpp")
target_link_libraries(spellrun_web_stb PUBLIC spellrun_web_headers)
target_compile_options(spellrun_web_stb PRIVATE -w)
add_library(PkgConfig::STB ALIAS spellrun_web_stb)

# Bullet, single precision like Debian's desktop build; third-party code keeps its warnings.
file(GLOB_RECURSE SPELLRUN_BULLET_SOURCES "${SPELLRUN_BULLET_DIR}/BulletCollision/*.cpp"
     "${SPELLRUN_BULLET_DIR}/BulletDynamics/*.cpp" "${SPELLRUN_BULLET_DIR}/LinearMath/*.cpp")
add_library(spellrun_web_bullet STATIC ${SPELLRUN_BULLET_SOURCES})
target_include_directories(spellrun_web_bullet SYSTEM PUBLIC "${SPELLRUN_BULLET_DIR}")
target_compile_options(spellrun_web_bullet PRIVATE -w)
add_library(PkgConfig::BULLET ALIAS spellrun_web_bullet)

# WebGL2 stands where the desktop's GL loader does.
add_library(spellrun_web_gl INTERFACE)
target_link_options(spellrun_web_gl INTERFACE -sUSE_WEBGL2=1 -sFULL_ES3=1)
add_library(PkgConfig::EPOXY ALIAS spellrun_web_gl)

add_library(spellrun_web_openal INTERFACE)
target_link_libraries(spellrun_web_openal INTERFACE openal)
add_library(OpenAL::OpenAL ALIAS spellrun_web_openal)

# Dear ImGui's core and its OpenGL 3 backend, which speaks WebGL2 under emscripten.
add_library(spellrun_imgui_backends STATIC
            "${SPELLRUN_IMGUI_DIR}/imgui.cpp" "${SPELLRUN_IMGUI_DIR}/imgui_draw.cpp"
            "${SPELLRUN_IMGUI_DIR}/imgui_tables.cpp" "${SPELLRUN_IMGUI_DIR}/imgui_widgets.cpp"
            "${SPELLRUN_IMGUI_DIR}/backends/imgui_impl_opengl3.cpp")
target_include_directories(spellrun_imgui_backends SYSTEM PUBLIC "${SPELLRUN_IMGUI_DIR}"
                           "${SPELLRUN_IMGUI_DIR}/backends")
target_compile_options(spellrun_imgui_backends PRIVATE -w)
target_link_libraries(spellrun_imgui_backends PUBLIC spellrun_web_gl)

# The engine's coroutines use <experimental/coroutine>, which this libc++ marks deprecated;
# EM_ASM's JavaScript names its arguments $0, $1, ...
add_compile_options(-Wno-deprecated-experimental-coroutine -Wno-dollar-in-identifier-extension
                    -fwasm-exceptions)
add_link_options(-fwasm-exceptions)
