// The interface every label implements: its text, as UTF-8.
#pragma once

namespace engine {

class CCLabelProtocol {
public:
    virtual void setString(const char* label) = 0;
    virtual const char* getString() = 0;

protected:
    // Labels are destroyed through their node type, never through this interface.
    ~CCLabelProtocol() = default;
};

}  // namespace engine
