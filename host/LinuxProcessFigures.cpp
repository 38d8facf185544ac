/*
 * Reads figures of this process from Linux: resident bytes as the second field of /proc/self/statm
 * times the page size, open descriptors by listing /proc/self/fd, heap bytes in use from
 * mallinfo2, and malloc_trim to return freed heap.
 */
#include "LinuxProcessFigures.h"

#include <malloc.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace host {

double ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    double pages = 0.0, resident = 0.0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE));
}

int OpenDescriptors()
{
    std::error_code error;
    int count = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/fd", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count - 1;  // the listing's own
}

double HeapBytesInUse()
{
    return static_cast<double>(mallinfo2().uordblks);
}

void ReturnFreeHeapMemory()
{
    malloc_trim(0);
}

}  // namespace host
