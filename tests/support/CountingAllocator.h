#pragma once

namespace irvo::test {

// Allocations through the global allocator so far, in a test binary that links
// irvo_counting_allocator; any other binary does not have it.
long allocationCount();
// The bytes those allocations asked for, in all.
long allocatedBytes();

} // namespace irvo::test
