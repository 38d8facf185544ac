#pragma once
// What Linux tells of this process: resident memory and open file descriptors (from /proc) and
// the bytes in use on the heap (glibc's mallinfo2), for the soak run's figures; and the heap's
// free memory given back to the system after a reload.

namespace host {

double ResidentBytes();
int OpenDescriptors();
double HeapBytesInUse();
// A reload frees what it replaced, but glibc keeps the freed pages in the process: a session of
// hours of reloads would hold the most it ever needed. glibc's malloc_trim hands them back.
void ReturnFreeHeapMemory();

}  // namespace host
