// The failure that ends the run.
#pragma once

#include <stdexcept>

namespace relsql {

// A failure that ends the run with exit status 2; what() is the message for
// standard error.
struct fatal_error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace relsql
