# The browser build: the same engine and game, compiled by emscripten against the libraries that
# scripts/web-deps.sh builds into PLIMZO_WEB_PREFIX, linked by path.
set(PLIMZO_WEB_PREFIX "${CMAKE_SOURCE_DIR}/build-web/deps/prefix" CACHE PATH "Where the web libraries are installed")
# Sounds and the font, made by the desktop build's tools and staged by scripts/web.sh.
set(PLIMZO_WEB_GENERATED "${CMAKE_SOURCE_DIR}/build-web/generated" CACHE PATH "The generated assets the page packs")
if(NOT EXISTS "${PLIMZO_WEB_PREFIX}/lib/libSDL2.a")
  message(FATAL_ERROR "web libraries missing in ${PLIMZO_WEB_PREFIX}: run scripts/web-deps.sh")
endif()

set(web_flags -fexceptions -Wno-deprecated-experimental-coroutine)
set(web_include ${CMAKE_SOURCE_DIR}/web/include ${PLIMZO_WEB_PREFIX}/include ${PLIMZO_WEB_PREFIX}/include/SDL2)
set(web_libs
  ${PLIMZO_WEB_PREFIX}/lib/libSDL2_ttf.a ${PLIMZO_WEB_PREFIX}/lib/libfreetype.a
  ${PLIMZO_WEB_PREFIX}/lib/libSDL2_mixer.a ${PLIMZO_WEB_PREFIX}/lib/libSDL2_image.a
  ${PLIMZO_WEB_PREFIX}/lib/libSDL2.a ${PLIMZO_WEB_PREFIX}/lib/libbox2d.a)

file(GLOB_RECURSE ENGINE_SOURCES CONFIGURE_DEPENDS engine/*.cpp)
file(GLOB_RECURSE GAME_SOURCES CONFIGURE_DEPENDS game/*.cpp)
add_executable(plimzo app/main.cpp ${ENGINE_SOURCES} ${GAME_SOURCES})
target_include_directories(plimzo PRIVATE ${CMAKE_SOURCE_DIR} ${web_include})
target_compile_options(plimzo PRIVATE ${web_flags})
target_compile_definitions(plimzo PRIVATE PLIMZO_VERSION="${PROJECT_VERSION}")
target_precompile_headers(plimzo PRIVATE <nlohmann/json.hpp> <functional> <memory> <string> <vector>)
set_target_properties(plimzo PROPERTIES SUFFIX ".html")
target_link_libraries(plimzo PRIVATE ${web_libs})
target_link_options(plimzo PRIVATE -fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
  -sFORCE_FILESYSTEM=1 -lidbfs.js -sMINIFY_HTML=0
  # The JS helpers SDL2 calls; emscripten includes them only for its own SDL2 port.
  "-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json" -sMIN_WEBGL_VERSION=1 -sMAX_WEBGL_VERSION=2
  "-sEXPORTED_FUNCTIONS=_main,_plimzo_where"
  "-sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,addRunDependency,removeRunDependency"
  "SHELL:--shell-file ${CMAKE_SOURCE_DIR}/web/shell.html"
  "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/assets@/assets"
  "SHELL:--preload-file ${PLIMZO_WEB_GENERATED}@/generated")
set_property(TARGET plimzo APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/web/shell.html)
