#pragma once
// What web/PageEntry.cpp takes from emscripten's header, declared for building
// it with the host's compiler (scripts/lint, the fuzz target FuzzPage): the
// real header needs emscripten's own system headers and generated files.
#define EMSCRIPTEN_KEEPALIVE __attribute__((used))
extern "C" double emscripten_get_now(void);
extern "C" void emscripten_sleep(unsigned int milliseconds);
// A function written in JavaScript: declared here, its body dropped.
#define EM_JS(ret, name, params, ...) extern "C" ret name params
