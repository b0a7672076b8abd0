#pragma once

// Keeping a comparison's two sides on the same processor. On a virtual
// machine the processors' speeds differ, by a fifth and more at times: a side
// whose work runs on a thread or a process of its own, or a benchmark the
// system moved to the other processor, would otherwise land on either.

#include <sched.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace bench {

// The first processor the calling thread may run on, as a set of one.
inline cpu_set_t firstProcessor()
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        throw std::system_error(errno, std::generic_category(), "sched_getaffinity");
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return one;
        }
    }
    throw std::runtime_error("no processor to run on");
}

// Keeps the calling thread, and every thread it starts meanwhile, on the
// first processor until the end of its scope.
class OneProcessor {
public:
    OneProcessor()
    {
        if (::sched_getaffinity(0, sizeof before_, &before_) != 0)
            throw std::system_error(errno, std::generic_category(), "sched_getaffinity");
        const cpu_set_t one = firstProcessor();
        if (::sched_setaffinity(0, sizeof one, &one) != 0)
            throw std::system_error(errno, std::generic_category(), "sched_setaffinity");
    }
    ~OneProcessor() { ::sched_setaffinity(0, sizeof before_, &before_); }
    OneProcessor(const OneProcessor&) = delete;
    OneProcessor& operator=(const OneProcessor&) = delete;

private:
    cpu_set_t before_{};
};

} // namespace bench
