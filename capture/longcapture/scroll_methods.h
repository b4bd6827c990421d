#pragma once

#include <QString>

#include <array>

// How a long capture scrolls the window under its region, what one scroll step
// answered, and the list of methods in the order they are tried.
namespace qx::capture::scroll {

enum Method { PostWheel = 0, SendWheel = 1, UiAutomation = 2, Manual = 3 };

enum Status {
    Ok = 0,
    AccessDenied = 1,
    NoWindow = 2,
    MouseOutside = 3,
    KeysHeld = 4,
    NoScrollPattern = 5,
    Failed = 6,
    AtEnd = 7
};

struct StepResult {
    int method = Manual;
    int status = Ok;
    int error = 0; // the system error of a failure, else 0
};

QString methodName(Method method);
// "code %1" for a value outside Status.
QString statusName(int status);

inline bool isWheelMethod(int method)
{
    return method == PostWheel || method == SendWheel;
}

// The scroll methods in try order. Methods that never move the page are
// dropped; when every remaining one stops moving it after it had moved, the
// list is exhausted (the end of the page).
class MethodList {
public:
    enum State { Normal = 0, MouseOutsideOnly = 1, ManualOnly = 2, NothingWorks = 3 };

    struct Entry {
        Method kind = Manual;
        bool enabled = true;
        bool worked = false; // moved the page at least once
        int failures = 0; // steps in a row without movement
        double unitPixels = 0; // running mean of pixels per unit of amount
    };

    void init(bool manualOnly, bool sendFirst);
    // The method in use; Manual when it is disabled or the list is exhausted.
    Method current() const;
    bool anyWorked() const;
    void record(int moved, double amount);
    void react(int status);
    void advance();
    void updateExhausted();

    const std::array<Entry, 3>& entries() const { return entries_; }
    int currentIndex() const { return current_; }
    bool exhausted() const { return exhausted_; }
    bool sendSuspended() const { return sendSuspended_; }
    int state() const { return state_; }

private:
    std::array<Entry, 3> entries_{};
    int current_ = 0;
    bool exhausted_ = false;
    bool sendSuspended_ = false; // send wheel left out: the mouse left the region
    int state_ = Normal;
};

} // namespace qx::capture::scroll
