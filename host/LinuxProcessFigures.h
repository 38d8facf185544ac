#pragma once
// What Linux tells of this process: resident memory and open file descriptors (from /proc) and
// the bytes in use on the heap (glibc's mallinfo2), for the soak run's figures.

namespace host {

double ResidentBytes();
int OpenDescriptors();
double HeapBytesInUse();

}  // namespace host
