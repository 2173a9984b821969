#!/usr/bin/env bash
# No game folder includes a folder that includes it.
exec "$(dirname "${BASH_SOURCE[0]}")/../../scripts/include_graph"
