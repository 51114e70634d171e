// Dial-up networking. Linux has no Remote Access Service, so the one implementation reports
// "not installed": the program then switches UseDialupNetworking off for the run, never
// dials, and has nothing to hang up.
#pragma once

namespace quill::server {

class DialupLine {
public:
    virtual ~DialupLine() = default;
    virtual bool Installed() const = 0;
    // A connection is up (connected state).
    virtual bool Up() = 0;
    virtual void HangUp() = 0;
};

class NoDialup : public DialupLine {
public:
    bool Installed() const override { return false; }
    bool Up() override { return false; }
    void HangUp() override {}
};

}  // namespace quill::server
