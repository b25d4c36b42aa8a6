#!/usr/bin/env bash
# The VST3 module exports its entry points and nothing else: a host finds GetPluginFactory,
# ModuleEntry and ModuleExit, and no symbol of ours, of JUCE or of the standard library can be
# bound by another module loaded into the same host.
set -euo pipefail
module="$1"
exported="$(nm -D --defined-only "$module" | awk '{ print $3 }' | sort | tr '\n' ' ')"
expected="GetPluginFactory ModuleEntry ModuleExit "

if [ "$exported" != "$expected" ]; then
    echo "exported: $exported"
    echo "expected: $expected"
    exit 1
fi
echo "exports: $exported"
