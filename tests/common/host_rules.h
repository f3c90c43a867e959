// What both stand-in hosts check of the library that runs in them, written once: the calls that
// broke a rule of the host, which platform calls may wait (the table's region column), where each
// platform call came, and which values a primitive made before a point where the host may collect
// them; and a platform call a test holds inside the platform. Header only: each stand-in host
// holds one Rules and one Hold of its own.
#ifndef VANTOREL_TEST_HOST_RULES_H
#define VANTOREL_TEST_HOST_RULES_H

#include "primitives.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace host_rules {

// The platform function a primitive of the table calls, as the scripted platform names it (the
// primitive's own name, but misc_initialize for vantorel_init).
inline std::string platform_function(const std::string &primitive) {
    return primitive == "vantorel_init" ? "misc_initialize" : primitive;
}

// Whether the table says the platform function may wait: such a call belongs in the host's
// blocking region; one that returns at once spares it. A function the table does not name may.
inline bool may_wait(const std::string &function) {
#define PRIMITIVE(name, arity, lock, region, thread_line, result)                                  \
    if (platform_function(#name) == function)                                                      \
        return std::string(#region) == "blocking";
    VANTOREL_PRIMITIVES(PRIMITIVE)
#undef PRIMITIVE
    return true;
}

// One primitive's call on the thread that runs it, opened by the host around the call, and the
// values the host made for it.
//
// A host may collect while a primitive is inside its blocking region: its collector, on another
// thread, sees the primitive's values only where it looks for them (hxcpp and hl scan the
// thread's stack above the point where the region began, and its registers as they were there),
// and frees a value it does not see, as one the primitive keeps in a register that a call below
// that point saved and then overwrote. So a value the primitive made before the region may be
// gone after it. Arguments are the caller's, held in its frame, and stay. Every platform call
// counts as such a point, whether or not this build runs it inside the region: the primitive
// layer is the same on every backend, and on some the call waits.
class Call {
  public:
    Call() : outer_(open()) {
        open() = this;
        open_count()++;
    }
    ~Call() {
        open_count()--;
        open() = outer_;
    }
    Call(const Call &) = delete;
    Call &operator=(const Call &) = delete;

    // The call open on this thread, or null outside any primitive.
    static Call *current() {
        if (open_count().load(std::memory_order_relaxed) == 0)
            return nullptr; // no thread has one: spares the thread's own lookup
        return open();
    }

    std::vector<const void *> made;

  private:
    static Call *&open() {
        thread_local Call *call = nullptr;
        return call;
    }
    static std::atomic<int> &open_count() {
        static std::atomic<int> count{0};
        return count;
    }

    Call *outer_;
};

// A value the host made: the primitive running on this thread, if any, made it.
inline void made(const void *v) {
    if (Call *call = Call::current())
        call->made.push_back(v);
}

// A host's record of the library's use of it. Safe to use from several threads at once.
class Rules {
  public:
    // region: what the host calls its blocking region, for the log.
    explicit Rules(const char *region) : region_(region) {}

    void misuse(const std::string &what) {
        std::lock_guard<std::mutex> lock(mutex_);
        misuses_++;
        log_ << what << "\n";
    }
    int misuse_count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return misuses_;
    }
    std::string misuse_log() {
        std::lock_guard<std::mutex> lock(mutex_);
        return log_.str();
    }

    // A point where the host may collect: every value the running primitive has made is gone.
    void collection_point() {
        Call *call = Call::current();
        if (!call)
            return;
        std::lock_guard<std::mutex> lock(mutex_);
        gone_.insert(call->made.begin(), call->made.end());
        any_gone_.store(!gone_.empty(), std::memory_order_release);
    }
    // Whether any value is gone. Most uses of values find none: the host's functions then cost
    // about what a real host's do (the benchmarks measure calls through them).
    bool any_gone() { return any_gone_.load(std::memory_order_acquire); }
    bool gone(const void *v) {
        if (!v || !any_gone())
            return false;
        std::lock_guard<std::mutex> lock(mutex_);
        return gone_.count(v) != 0;
    }
    // A use of v by the host's function: misuse when v is gone.
    void check_alive(const void *v, const char *function) {
        if (gone(v))
            used_gone(function);
    }
    // The values a primitive's result reaches: misuse when any is gone.
    void check_result(const std::set<const void *> &reached, const std::string &primitive) {
        for (const void *v : reached)
            if (gone(v)) {
                misuse(primitive + " returned a value made before a " + region_ +
                       " (the collector may have freed it)");
                return;
            }
    }

    // A call of the platform, which the scripted platform reports as it begins: one that may wait
    // made outside the region is misuse, and so is any problem the platform saw itself (two calls
    // at once that must not overlap, a dialog off the main thread).
    void platform_call(const char *function, const char *problem, bool in_region) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            last_in_region_[function] = in_region;
        }
        collection_point();
        if (!in_region && may_wait(function))
            misuse(std::string("platform call ") + function + " outside a " + region_);
        if (problem)
            misuse(std::string("platform call ") + function + ": " + problem);
    }
    // Whether the last call of a platform function came inside the region; false when it has not
    // been called since the last clear().
    bool last_call_in_region(const std::string &function) {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = last_in_region_.find(function);
        return found != last_in_region_.end() && found->second;
    }

    // Every value is freed: nothing is gone any more, and counts restart.
    void clear() {
        std::lock_guard<std::mutex> lock(mutex_);
        misuses_ = 0;
        log_.str("");
        gone_.clear();
        any_gone_.store(false, std::memory_order_release);
        last_in_region_.clear();
    }

  private:
    void used_gone(const char *function) {
        misuse(std::string(function) + " of a value made before a " + region_ +
               " (the collector may have freed it)");
    }

    const char *region_;
    std::mutex mutex_;
    int misuses_ = 0;
    std::ostringstream log_;
    std::set<const void *> gone_;
    std::atomic<bool> any_gone_{false};
    std::map<std::string, bool> last_in_region_;
};

// Holds the next call of a platform function inside the platform until release(), as a platform
// call that waits on another program, or a dialog on its user, does. wait_until_held() returns
// once a call is held, or false after the bound; a held call goes on by itself after the same
// bound, counted as misuse, so that a test that never releases it cannot hang.
class Hold {
  public:
    explicit Hold(Rules &rules) : rules_(rules) {}

    void hold(const std::string &function, int timeout_seconds) {
        std::lock_guard<std::mutex> lock(mutex_);
        function_ = function;
        seconds_ = timeout_seconds;
        held_ = released_ = false;
    }
    bool wait_until_held() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(seconds_), [this] { return held_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        function_.clear();
        changed_.notify_all();
    }
    // Called in each platform call: holds it when it is the one hold() named.
    void hold_if_named(const char *function) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (held_ || function_ != function)
            return;
        held_ = true;
        changed_.notify_all();
        if (!changed_.wait_for(lock, std::chrono::seconds(seconds_), [this] { return released_; }))
            rules_.misuse(std::string("platform call ") + function +
                          " held past its bound: never released");
        held_ = false;
    }

  private:
    Rules &rules_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string function_;
    int seconds_ = 0;
    bool held_ = false;
    bool released_ = false;
};

} // namespace host_rules

#endif
