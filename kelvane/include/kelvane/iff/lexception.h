// The engine's one exception family. Thrown by value, caught by reference as lException; the
// loading entry points catch it and print its text.
#pragma once

namespace Kelvane_lib {

class lException {
public:
    virtual ~lException();
    virtual const char* GetText() const = 0;
};

} // namespace Kelvane_lib
