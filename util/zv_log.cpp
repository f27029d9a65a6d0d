// Logging channels, the log hook, the assertion warning and the environment.
#include "zv_util.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

// Formats log messages and sends them to an installed hook, to stderr or to both. The variadic
// entry points pass their arguments to one common routine, which reads the hook record shared by
// the whole process. An atomic flag in that record lets a message nobody wants be dropped before
// any formatting or locking, while the hook, its argument and the print choice are read and
// written under the lock.
struct LogHook {
    ZVmutex lock = ZV_MUTEX_INITIALIZER;
    std::atomic<bool> installed{false};
    ZVLogHook hook = nullptr;
    void *arg = nullptr;
    bool alsoPrint = true;
};

LogHook &logHook()
{
    static LogHook instance;
    return instance;
}

bool debugToStderr()
{
    // The variable is read once, at the first debug message, and later changes have no effect. Any
    // non-empty value enables the output, even "0".
    static const bool enabled = [] {
        const char *value = std::getenv("ZV_DEBUG_LOG");
        return value && *value;
    }();
    return enabled;
}

// Indexed by the log level, so the order must match the level values.
const char *const kPrefix[] = {"ZV Warning: ", "ZV Debug: ", "ZV Error: "};

std::string formatMessage(const char *fmt, va_list args)
{
    char small[512];
    va_list copy;
    // Formatting consumes an argument list, so the first attempt uses a copy and leaves args for
    // the second pass when the text needs 512 bytes or more with its terminator.
    va_copy(copy, args);
    int length = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (length < 0)
        return std::string();
    if (size_t(length) < sizeof small)
        return std::string(small, size_t(length));
    std::string text(size_t(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(size_t(length));
    return text;
}

void emit(ZVLogLevel level, bool toStderr, const char *fmt, va_list args)
{
    LogHook &state = logHook();
    bool hooked = state.installed.load(std::memory_order_acquire);
    if (!hooked && !toStderr)
        return;
    std::string message = formatMessage(fmt, args);
    if (hooked) {
        std::lock_guard<ZVmutex> guard(state.lock);
        // The hook may have been removed between the flag test and the lock. It is called with the
        // lock held, so another thread replacing it waits until the call returns.
        if (state.hook) {
            state.hook(level, message.c_str(), state.arg);
            // The print choice can only silence stderr: a debug message not enabled for stderr
            // stays off it.
            toStderr = toStderr && state.alsoPrint;
        }
    }
    if (!toStderr)
        return;
    // One line per message, whatever newlines the text ends with.
    size_t end = message.find_last_not_of('\n');
    message.resize(end == std::string::npos ? 0 : end + 1);
    std::string line = kPrefix[level] + message + '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void zvWarning(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    emit(ZV_LOG_WARNING, true, format, args);
    va_end(args);
}

void zvDebug(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    emit(ZV_LOG_DEBUG, debugToStderr(), format, args);
    va_end(args);
}

void zvError(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    emit(ZV_LOG_ERROR, true, format, args);
    va_end(args);
}

void zvSetLogHook(ZVLogHook hook, void *arg, bool alsoPrint)
{
    LogHook &state = logHook();
    std::lock_guard<ZVmutex> guard(state.lock);
    state.hook = hook;
    state.arg = arg;
    state.alsoPrint = alsoPrint;
    // Set last, once the record is complete; a null hook turns the flag off.
    state.installed.store(hook != nullptr, std::memory_order_release);
}

void zvGetLogHook(ZVLogHook *hook, void **arg, bool *alsoPrint)
{
    LogHook &state = logHook();
    std::lock_guard<ZVmutex> guard(state.lock);
    *hook = state.hook;
    *arg = state.arg;
    *alsoPrint = state.alsoPrint;
}

void zvAssertWarn(const char *text, const char *file, int line)
{
    zvWarning("Assertion failed: %s, file %s, line %d", text, file, line);
}

const char *zvGetenv(const char *name)
{
    return name ? std::getenv(name) : nullptr;
}
