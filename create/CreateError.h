#pragma once

#include <stdexcept>

namespace create {

// A folder that could not be made; the text names it ("Impossible to create c:\SONG").
class CreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace create
