# The browser build (emscripten): `bash scripts/web --build` configures it with
# -DHOIST_WEB_DEPS="prefix;prefix;..." (scripts/web-deps: SQLite, pugixml, Bullet, SDL2, zlib,
# libpng, FreeType, SDL2_ttf and SDL2_mixer, each built from Debian's source) and builds only the
# game: out/web/hoist.js, hoist.wasm and hoist.data. The page around it is web/.

if(NOT HOIST_WEB_DEPS)
  message(FATAL_ERROR "the browser build takes -DHOIST_WEB_DEPS (bash scripts/web --build sets it)")
endif()
set(HOIST_TESTS OFF CACHE BOOL "" FORCE)
set(HOIST_BENCH OFF CACHE BOOL "" FORCE)
set(HOIST_PCH OFF CACHE BOOL "" FORCE)

# Finds `file` (a header or a library) in one of the prefixes.
function(hoist_web_find var file)
  foreach(prefix ${HOIST_WEB_DEPS})
    foreach(sub include include/bullet include/SDL2 lib)
      if(EXISTS ${prefix}/${sub}/${file})
        set(${var} ${prefix}/${sub}/${file} PARENT_SCOPE)
        return()
      endif()
    endforeach()
  endforeach()
  message(FATAL_ERROR "the browser build's libraries lack ${file} (HOIST_WEB_DEPS: ${HOIST_WEB_DEPS})")
endfunction()

function(hoist_web_library target header)
  hoist_web_find(found ${header})
  get_filename_component(include_dir ${found} DIRECTORY)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(libraries "")
  foreach(lib ${ARGN})
    hoist_web_find(path ${lib})
    list(APPEND libraries ${path})
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${include_dir}"
    INTERFACE_LINK_LIBRARIES "${libraries}")
endfunction()

hoist_web_library(SQLite::SQLite3 sqlite3.h libsqlite3.a)
hoist_web_library(pugixml::pugixml pugixml.hpp libpugixml.a)
hoist_web_library(PkgConfig::BULLET btBulletDynamicsCommon.h libbullet.a)
# SDL2's headers are included as <SDL2/SDL.h>: the include folder above SDL2/.
hoist_web_library(hoist_web_media SDL.h libSDL2_ttf.a libSDL2_mixer.a libfreetype.a libpng16.a libz.a libSDL2.a)
# <SDL2/SDL.h>, <SDL2/SDL_ttf.h>, <SDL2/SDL_mixer.h>, <png.h>: each prefix's include folder.
foreach(prefix ${HOIST_WEB_DEPS})
  if(EXISTS ${prefix}/include/SDL2 OR EXISTS ${prefix}/include/png.h)
    set_property(TARGET hoist_web_media APPEND PROPERTY INTERFACE_INCLUDE_DIRECTORIES ${prefix}/include)
  endif()
endforeach()

# nlohmann-json is headers only: Debian's own (nlohmann-json3-dev), copied beside the build so
# that no other header of the machine's is seen.
file(COPY /usr/include/nlohmann DESTINATION ${CMAKE_BINARY_DIR}/web-include)
# The GL declarations the renderer's function table is typed with (Khronos' header, libgl-dev).
file(COPY /usr/include/GL/glcorearb.h DESTINATION ${CMAKE_BINARY_DIR}/web-include/GL)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${CMAKE_BINARY_DIR}/web-include)
add_library(Threads::Threads INTERFACE IMPORTED GLOBAL)

# Compiling: C++20 on this compiler's library (cmake/web-compat), coroutines through wasm tail
# calls (a coroutine resuming another is a tail call), and no sibling-call optimisation, which
# this compiler gets wrong in the physics raycast (its ray's origin arrived as its direction).
# Exceptions (the content readers catch them) are WebAssembly's own: emscripten's other kind
# sends every call that may throw through JavaScript, which made the module a tenth larger and
# its frames slower. No SIMD128 (-msimd128): with it every replay left the desktop's state, from
# frame 123 on (Scene_1's winning replay at 230), with the whole module built with it and the
# rope solver's SIMD128 lanes turned off, and with only the solver built with it, lanes on; the
# frames are within twice the desktop's without.
set(HOIST_WEB_COMPILE_OPTIONS -mtail-call -fno-optimize-sibling-calls -fwasm-exceptions
  -Wno-deprecated-experimental-coroutine)
add_compile_options(${HOIST_WEB_COMPILE_OPTIONS})
# -O2: its frames are as fast as -O3's (scripts/web-bench) and the module is 60 KB smaller to
# download. (-Os made every frame seven times slower.)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG")
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG")
include_directories(BEFORE ${CMAKE_SOURCE_DIR}/cmake/web-compat)

# The game's module: hoist.js (the runtime, and the command line under Node) and hoist.wasm.
# The page's data (the assets and the font subset) is a package of its own, hoist.data with its
# loader hoist-data.js, so that a changed sprite repackages the data without linking the game.
set(HOIST_WEB_FONT "" CACHE FILEPATH "the font subset the page ships (scripts/web makes it)")
function(hoist_web_executable target)
  file(WRITE ${CMAKE_BINARY_DIR}/web-runtime-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
  set(exports _main _hoist_web_back _hoist_web_flush _hoist_web_hold _hoist_web_step _hoist_web_state
    _hoist_web_centre)
  list(JOIN exports "," exports)
  target_link_options(${target} PRIVATE ${HOIST_WEB_COMPILE_OPTIONS}
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=67108864
    -sFORCE_FILESYSTEM=1 -lidbfs.js -lnodefs.js
    # SDL2's audio resumes the sound on the first touch through these runtime functions (named
    # in a file: their names start with a dollar sign, which no shell line keeps).
    -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/web-runtime-functions.json
    -sEXPORTED_FUNCTIONS=${exports} -sEXPORTED_RUNTIME_METHODS=FS,ccall,UTF8ToString,ENV,addRunDependency,removeRunDependency
    --pre-js ${CMAKE_SOURCE_DIR}/web/pre.js)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/pre.js)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")

  file(GLOB_RECURSE assets CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/*)
  set(font_args "")
  if(HOIST_WEB_FONT)
    # Where the desktop finds the font, so the renderer opens it the same way.
    set(font_args --preload ${HOIST_WEB_FONT}@/usr/share/fonts/truetype/wqy/wqy-microhei.ttc)
  endif()
  # Left out: the designers' notes (*.md) and the sprites' drawings (*.svg), from which
  # scripts/make-sprites makes the PNG files the game loads.
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/hoist.data ${CMAKE_BINARY_DIR}/hoist-data.js
    COMMAND python3 ${EMSCRIPTEN_ROOT_PATH}/tools/file_packager.py hoist.data
      --preload ${CMAKE_SOURCE_DIR}/assets@/assets ${font_args} --exclude "*.md" "*.svg"
      --js-output=hoist-data.js --no-node
    DEPENDS ${assets} ${HOIST_WEB_FONT}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Packing the assets and the font")
  add_custom_target(hoist_web_data ALL DEPENDS ${CMAKE_BINARY_DIR}/hoist.data)
endfunction()
