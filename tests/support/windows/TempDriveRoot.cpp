/*
 * Backs a test drive's root with an ordinary temporary folder held in Impl, so there is nothing to
 * probe for or unmount.
 */
#include "tests/support/DriveRoot.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

namespace testsupport {

class DriveRoot::Impl {
public:
    TempDir folder;
};

std::string DriveRoot::unavailableHere()
{
    return {};
}

DriveRoot::DriveRoot() : impl_(std::make_unique<Impl>()) {}
DriveRoot::~DriveRoot() = default;

bool DriveRoot::ok() const noexcept
{
    return !impl_->folder.path().empty();
}

const std::filesystem::path& DriveRoot::path() const noexcept
{
    return impl_->folder.path();
}

void DriveRoot::unmount()
{
    // Marks the calling test failed without stopping it.
    ADD_FAILURE() << "a test drive's root cannot be unmounted on Windows";
}

} // namespace testsupport
