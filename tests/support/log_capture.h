// Captures the library's log messages while in scope, per level, so that a
// test can expect a warning or error text. The previous hook comes back on
// destruction. Messages are recorded as formatted, without the line prefix.
#pragma once

#include "zv_util.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class ZVLogCapture {
public:
    explicit ZVLogCapture(bool alsoPrint = false)
    {
        zvGetLogHook(&prevHook_, &prevArg_, &prevAlsoPrint_);
        zvSetLogHook(&ZVLogCapture::record, this, alsoPrint);
    }
    ~ZVLogCapture() { zvSetLogHook(prevHook_, prevArg_, prevAlsoPrint_); }
    ZVLogCapture(const ZVLogCapture &) = delete;
    ZVLogCapture &operator=(const ZVLogCapture &) = delete;

    std::vector<std::string> lines(int level) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_[level];
    }
    std::vector<std::string> warnings() const { return lines(ZV_LOG_WARNING); }
    std::vector<std::string> errors() const { return lines(ZV_LOG_ERROR); }
    std::vector<std::string> debugs() const { return lines(ZV_LOG_DEBUG); }

    // Number of messages of the level that contain text.
    size_t count(int level, std::string_view text) const
    {
        std::lock_guard<std::mutex> guard(lock_);
        size_t n = 0;
        for (const std::string &line : lines_[level])
            n += line.find(text) != std::string::npos;
        return n;
    }
    bool contains(int level, std::string_view text) const { return count(level, text) > 0; }
    bool warned(std::string_view text) const { return contains(ZV_LOG_WARNING, text); }
    bool errored(std::string_view text) const { return contains(ZV_LOG_ERROR, text); }

    // Messages of any level so far.
    size_t total() const
    {
        std::lock_guard<std::mutex> guard(lock_);
        return lines_[0].size() + lines_[1].size() + lines_[2].size();
    }
    void clear()
    {
        std::lock_guard<std::mutex> guard(lock_);
        for (auto &list : lines_)
            list.clear();
    }

private:
    static void record(int level, const char *message, void *arg)
    {
        auto *self = static_cast<ZVLogCapture *>(arg);
        if (level < ZV_LOG_WARNING || level > ZV_LOG_ERROR)
            return;
        std::lock_guard<std::mutex> guard(self->lock_);
        self->lines_[level].emplace_back(message);
    }

    mutable std::mutex lock_;
    std::vector<std::string> lines_[3];
    ZVLogHook prevHook_ = nullptr;
    void *prevArg_ = nullptr;
    bool prevAlsoPrint_ = true;
};
