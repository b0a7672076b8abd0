/*
 * Backs a test drive's root with a bind mount held in Impl, to which every member call forwards,
 * so unmounting works for real.
 */
#include "tests/support/DriveRoot.h"
#include "tests/support/TempFs.h"

namespace testsupport {

class DriveRoot::Impl {
public:
    BindMount mount;
};

std::string DriveRoot::unavailableHere()
{
    // One probe per process: later calls return the first answer.
    static const std::string why = [] {
        const BindMount probe;
        return probe.error();
    }();
    return why;
}

DriveRoot::DriveRoot() : impl_(std::make_unique<Impl>()) {}
DriveRoot::~DriveRoot() = default;

bool DriveRoot::ok() const noexcept
{
    return impl_->mount.ok();
}

const std::filesystem::path& DriveRoot::path() const noexcept
{
    return impl_->mount.path();
}

void DriveRoot::unmount()
{
    impl_->mount.unmount();
}

} // namespace testsupport
