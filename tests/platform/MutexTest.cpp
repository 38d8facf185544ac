// Mutexes: ownership within a time, nesting for the owner, refusal for everyone else.
#include "platform/Mutex.h"

#include "core/Managed.h"
#include "support/WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace mutex_test {

using Nimbrel::Managed;
using Nimbrel::Mutex;

bool LockFromAnotherThread(Mutex& mutex, int milliseconds)
{
    bool locked = false;
    std::thread other([&] {
        locked = mutex.Lock(milliseconds);
        if (locked)
            mutex.Unlock();
    });
    other.join();
    return locked;
}

TEST(MutexTest, OwnerNestsAndOthersWaitInVain)
{
    Managed<Mutex> mutex(Mutex::Create());
    EXPECT_TRUE(mutex->Lock(0));
    EXPECT_TRUE(mutex->Lock(-1));  // nested
    EXPECT_FALSE(LockFromAnotherThread(*mutex, 0));
    EXPECT_FALSE(LockFromAnotherThread(*mutex, 20));

    EXPECT_TRUE(mutex->Unlock());
    EXPECT_FALSE(LockFromAnotherThread(*mutex, 0));  // still held once
    EXPECT_TRUE(mutex->Unlock());
    EXPECT_TRUE(LockFromAnotherThread(*mutex, 0));
    EXPECT_FALSE(mutex->Unlock());  // not owned any more
}

TEST(MutexTest, UnlockByAnotherThreadIsRefused)
{
    Managed<Mutex> mutex(Mutex::Create());
    ASSERT_TRUE(mutex->Lock(-1));
    bool unlocked = true;
    std::thread other([&] { unlocked = mutex->Unlock(); });
    other.join();
    EXPECT_FALSE(unlocked);
    EXPECT_TRUE(mutex->Unlock());
}

TEST(MutexTest, WaiterIsHeldUntilTheOwnerReleases)
{
    Managed<Mutex> mutex(Mutex::Create());
    ASSERT_TRUE(mutex->Lock(-1));
    std::atomic<bool> waiting = false;
    std::atomic<bool> released = false;
    bool locked = false;
    bool releasedBeforeLocked = false;
    std::thread waiter([&] {
        waiting = true;
        locked = mutex->Lock(-1);
        releasedBeforeLocked = released;
        mutex->Unlock();
    });
    ASSERT_TRUE(Nimbrel::Testing::WaitFor([&] { return waiting.load(); }));
    // Time for the waiter to get into Lock: a lock that did not wait would return meanwhile.
    // The test passes however long the waiter takes to get there.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    released = true;
    mutex->Unlock();
    waiter.join();
    EXPECT_TRUE(locked);
    EXPECT_TRUE(releasedBeforeLocked) << "the waiter got the mutex while its owner held it";
}

}  // namespace mutex_test
