# SPDX-License-Identifier: GPL-3.0-or-later
# The programs built for WebAssembly by scripts/web (through emcmake), which
# compiles everything, Bullet too, with threads: the autosave writes on a
# thread of its own.
#
# The simulator runs under node with the machine's files as its own
# (NODERAWFS). Its main() runs on a thread of its own (PROXY_TO_PTHREAD):
# node's own thread, which does every file call for the others, then never
# waits on the game, and a save is written while the game plays on. The
# .wasm beside the .js is read at once rather than fetched, which node's
# fetch refuses for a local path.
target_link_options(brasshold-sim PRIVATE
  -sPROXY_TO_PTHREAD -sEXIT_RUNTIME -sNODERAWFS -sWASM_ASYNC_COMPILATION=0
  -sALLOW_MEMORY_GROWTH -Wno-pthreads-mem-growth)
