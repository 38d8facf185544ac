#pragma once
// OnFailure: undoes a step when the scope after it is left by an exception, and does nothing
// when the scope ends normally. It takes the place of a catch-all that undoes by hand and
// rethrows:
//
//     records[i].current = false;
//     OnFailure restore([&] { records[i].current = true; });
//     Load();   // throws: the record is current again, and the exception goes on
//
// The undo runs in a destructor, during the unwinding: it must not throw.

#include <exception>
#include <utility>

namespace Nimbrel {

template <class Undo>
class OnFailure {
public:
    explicit OnFailure(Undo undo) : undo(std::move(undo)), exceptions(std::uncaught_exceptions()) {}
    ~OnFailure()
    {
        if (std::uncaught_exceptions() > exceptions)
            undo();
    }
    OnFailure(const OnFailure&) = delete;
    OnFailure& operator=(const OnFailure&) = delete;

private:
    Undo undo;
    int exceptions;
};

}  // namespace Nimbrel
