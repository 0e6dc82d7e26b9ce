#pragma once

#include <cstddef>

/** Counts heap allocations made on the calling thread while it exists.

    The test binary replaces the global operator new and delete (AllocationCounter.cpp);
    they count only on a thread that holds an armed counter, so other threads and the
    rest of the test run are unaffected. Counters nest: an inner one counts into its own
    total and the outer one resumes when it ends.

        ScopedAllocationCounter counter;
        voice.reset();
        EXPECT_EQ (counter.getAllocationCount(), 0u);
*/
class ScopedAllocationCounter
{
public:
    ScopedAllocationCounter() noexcept;
    ~ScopedAllocationCounter() noexcept;

    /** Allocations on this thread since this counter was created. */
    std::size_t getAllocationCount() const noexcept;

    ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
    ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;

private:
    bool wasArmed;
    std::size_t previousCount;
};
