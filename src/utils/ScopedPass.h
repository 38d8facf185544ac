#pragma once
// ScopedPass: a render pass as a scope. The constructor calls State::Begin and the destructor
// End, so a draw that throws between them still leaves the State outside a pass, and the next
// frame's Begin works. Effects use it with ScopedPush for what they push:
//
//     ScopedPush<Graphics::Program*> program(state.programs, ownProgram);
//     ScopedPass pass(state);
//     drawable.Draw();

#include "utils/State.h"

namespace Nimbrel::Utils {

class ScopedPass {
public:
    // Throws what Begin throws; no pass is open then.
    explicit ScopedPass(State& state) : state(state) { state.Begin(); }
    ~ScopedPass() { state.End(); }
    ScopedPass(const ScopedPass&) = delete;
    ScopedPass& operator=(const ScopedPass&) = delete;

private:
    State& state;
};

}  // namespace Nimbrel::Utils
