#include "core/OnFailure.h"

#include <gtest/gtest.h>

#include <stdexcept>

using Nimbrel::OnFailure;

namespace on_failure_test {

// A scope that ends normally, though it runs while another exception unwinds the stack.
struct FinishesDuringUnwinding {
    int* undone;
    ~FinishesDuringUnwinding()
    {
        OnFailure undo([this] { ++*undone; });
    }
};

TEST(OnFailure, UndoesOnlyWhenItsOwnScopeIsLeftByAnException)
{
    int undone = 0;
    {
        OnFailure undo([&] { ++undone; });
    }
    EXPECT_EQ(undone, 0);

    EXPECT_THROW(
        {
            OnFailure undo([&] { ++undone; });
            throw std::runtime_error("step failed");
        },
        std::runtime_error);
    EXPECT_EQ(undone, 1);

    int undoneDuringUnwinding = 0;
    EXPECT_THROW(
        {
            FinishesDuringUnwinding inner{&undoneDuringUnwinding};
            throw std::runtime_error("outer failure");
        },
        std::runtime_error);
    EXPECT_EQ(undoneDuringUnwinding, 0);

    // Inside a handler, a scope that ends normally undoes nothing either.
    try {
        throw std::runtime_error("handled");
    } catch (const std::runtime_error&) {
        OnFailure undo([&] { ++undone; });
    }
    EXPECT_EQ(undone, 1);
}

}  // namespace on_failure_test
