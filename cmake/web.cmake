# SPDX-License-Identifier: GPL-3.0-or-later
# The programs built for WebAssembly by scripts/web (through emcmake), which
# compiles everything, Bullet too, for one thread: a page served as plain
# files cannot have the headers a browser asks before it lets threads
# share memory.
#
# The simulator runs under node with the machine's files as its own
# (NODERAWFS). The .wasm beside the .js is read at once rather than
# fetched, which node's fetch refuses for a local path.
target_link_options(brasshold-sim PRIVATE
  -sEXIT_RUNTIME -sNODERAWFS -sWASM_ASYNC_COMPILATION=0 -sALLOW_MEMORY_GROWTH)

# The game in a page: the web backend (platform/web/) and the window's
# OpenGL renderer compiled for WebGL 2, images and text through Debian's
# stb sources (libstb-dev), seen through a folder of their own so that no
# other header of the build machine's comes in.
file(GLOB WEB_SOURCES CONFIGURE_DEPENDS platform/web/*.cpp)
set(RENDERER_SOURCES renderer shaders draw_list still_picture text_cache text_image)
list(TRANSFORM RENDERER_SOURCES PREPEND ${CMAKE_SOURCE_DIR}/platform/window/)
list(TRANSFORM RENDERER_SOURCES APPEND .cpp)
add_library(brasshold_web STATIC ${WEB_SOURCES} ${RENDERER_SOURCES})
set(STB_FOLDER ${CMAKE_BINARY_DIR}/stb-include)
file(MAKE_DIRECTORY ${STB_FOLDER})
file(CREATE_LINK /usr/include/stb ${STB_FOLDER}/stb SYMBOLIC)
target_include_directories(brasshold_web SYSTEM PRIVATE ${STB_FOLDER})
target_link_libraries(brasshold_web PUBLIC brasshold_game)

# A page is its program, brasshold.js and .wasm, its files (brasshold.data,
# mounted at /game) and the page itself, in a folder of the build's own:
# page/, the player's, which scripts/web serves, and test-page/, which the
# tests and the benchmarks open. The test page is the same objects linked
# again with the call the benchmarks make (app/web_bench.cpp), which a
# player's page must not carry.
add_library(brasshold_web_main OBJECT app/web_main.cpp)
target_link_libraries(brasshold_web_main PUBLIC brasshold_web)
set(PRELOADED)
foreach(folder model sound font image)
  list(APPEND PRELOADED "SHELL:--preload-file ${GAME_DIR}/${folder}@/game/${folder}")
endforeach()
# Copied whenever they change, even when the program has not.
set(PAGE_FILES index.html brasshold-page.js brasshold-saves.js)

# add_web_page(TARGET FOLDER SOURCES...)
function(add_web_page target folder)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE brasshold_web_main)
  set_target_properties(${target} PROPERTIES OUTPUT_NAME brasshold RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${folder})
  add_dependencies(${target} stage_assets)
  target_link_options(${target} PRIVATE
    -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -sALLOW_MEMORY_GROWTH -sENVIRONMENT=web
    -sEXPORTED_FUNCTIONS=_main,_brasshold_status,_brasshold_toggle_mute,_brasshold_save_now,_brasshold_leave,_brasshold_replay_file,_brasshold_save_kept,_brasshold_save_not_kept
    -sEXPORTED_RUNTIME_METHODS=cwrap,FS
    ${PRELOADED})
  set(copies)
  foreach(file ${PAGE_FILES})
    add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${folder}/${file}
      COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/${file} ${CMAKE_BINARY_DIR}/${folder}/${file}
      DEPENDS ${CMAKE_SOURCE_DIR}/web/${file})
    list(APPEND copies ${CMAKE_BINARY_DIR}/${folder}/${file})
  endforeach()
  add_custom_target(${target}-files DEPENDS ${copies})
  add_dependencies(${target} ${target}-files)
endfunction()

add_web_page(brasshold-web page)
add_web_page(brasshold-web-test test-page app/web_bench.cpp)
