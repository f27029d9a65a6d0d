// The per-context GL error latch and the optional text of recorded errors.
#include "zv_state.h"

#include <cstdarg>
#include <cstdio>

#define ZV_SOURCE_FILE "state_tracker/state_error"

namespace {

struct ErrorName {
    GLenum code;
    const char *name;
};

constexpr ErrorName kErrorNames[] = {
    {GL_NO_ERROR, "GL_NO_ERROR"},
    {GL_INVALID_ENUM, "GL_INVALID_ENUM"},
    {GL_INVALID_VALUE, "GL_INVALID_VALUE"},
    {GL_INVALID_OPERATION, "GL_INVALID_OPERATION"},
    {GL_STACK_OVERFLOW, "GL_STACK_OVERFLOW"},
    {GL_STACK_UNDERFLOW, "GL_STACK_UNDERFLOW"},
    {GL_OUT_OF_MEMORY, "GL_OUT_OF_MEMORY"},
    {GL_TABLE_TOO_LARGE, "GL_TABLE_TOO_LARGE"},
};

const char *errorName(GLenum code)
{
    for (const ErrorName &e : kErrorNames)
        if (e.code == code)
            return e.name;
    return "unknown";
}

// Size of the formatted message text, terminator included.
constexpr size_t kMessageSize = 8096;

}  // namespace

void zvStateError(int line, const char *file, GLenum error, const char *format, ...)
{
    // A thread without a current context has no latch to record into.
    ZV_GET_CURRENT_OR_RETURN(g);

    // The check names the caller's location, where the bad code came from.
    if (error == GL_NO_ERROR)
        zvAssertWarn("error != GL_NO_ERROR", file, line);
    if (g->error == GL_NO_ERROR)
        g->error = error;

    if (!zvGetenv("ZV_DEBUG"))
        return;

    char message[kMessageSize];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);  // cuts an overlong text
    va_end(args);
    zvWarning("OpenGL error in %s, line %d: %s: %s\n", file, line, errorName(error), message);
}

GLenum ZVAPIENTRY zvStateGetError(void)
{
    ZV_GET_CURRENT_OR_RETURN(g, GL_NO_ERROR);
    GLenum error = g->error;
    if (g->current.insideBeginEnd) {
        ZV_STATE_ERROR(GL_INVALID_OPERATION, "glStateGetError() called between glBegin/glEnd");
        return 0;
    }
    g->error = GL_NO_ERROR;
    return error;
}
