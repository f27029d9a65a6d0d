// String helpers. A null argument reads as the empty string; results are
// heap strings freed with zvFree.
#include "zv_util.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// Provides null-tolerant string searches, copies, joins, splits and number parsing. Internally the
// text is handled as views into the caller's strings, so nothing is copied until newString makes
// the final heap block. Functions that return new strings yield null when that allocation fails,
// and zvStrSplit returns a null-terminated array of such strings that zvFreeStrings releases as a
// whole.
std::string_view view(const char *str)
{
    return str ? std::string_view(str) : std::string_view();
}

// Copies by length, so the view needs no terminator of its own. An empty view may carry a null
// data pointer, which zvMemcpy accepts at length zero.
char *newString(std::string_view text)
{
    char *copy = static_cast<char *>(zvAlloc(text.size() + 1));
    if (!copy)
        return nullptr;
    zvMemcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return copy;
}

// Calls visit(word) for each run of non-space characters.
template <class Visit>
void forEachWord(std::string_view text, Visit visit)
{
    // Only the space character separates words; tabs and newlines belong to them. Runs of spaces
    // yield no empty words.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t start = text.find_first_not_of(' ', pos);
        if (start == std::string_view::npos)
            return;
        size_t end = text.find(' ', start);
        if (end == std::string_view::npos)
            end = text.size();
        visit(text.substr(start, end - start));
        pos = end;
    }
}

} // namespace

size_t zvStrlen(const char *str)
{
    return view(str).size();
}

int zvStrcmp(const char *a, const char *b)
{
    return std::strcmp(a ? a : "", b ? b : "");
}

int zvStrncmp(const char *a, const char *b, size_t n)
{
    return std::strncmp(a ? a : "", b ? b : "", n);
}

char *zvStrchr(const char *str, int c)
{
    // The terminator counts as part of the string, so searching for 0 returns a pointer to the
    // end.
    return str ? const_cast<char *>(std::strchr(str, c)) : nullptr;
}

char *zvStrstr(const char *str, const char *pat)
{
    // A null or empty pattern matches at the start and returns str itself.
    return str ? const_cast<char *>(std::strstr(str, pat ? pat : "")) : nullptr;
}

// Null gives null here, not an empty copy as in zvStrjoin.
char *zvStrdup(const char *str)
{
    return str ? newString(str) : nullptr;
}

char *zvStrndup(const char *str, size_t n)
{
    // The source need not be terminated within n characters.
    return str ? newString(std::string_view(str, strnlen(str, n))) : nullptr;
}

char *zvStrjoin(const char *a, const char *b)
{
    std::string joined(view(a));
    joined += view(b);
    return newString(joined);
}

char *zvStrIntersect(const char *a, const char *b)
{
    std::unordered_set<std::string_view> inB;
    forEachWord(view(b), [&](std::string_view word) { inB.insert(word); });
    std::unordered_set<std::string_view> taken;
    std::string result;
    forEachWord(view(a), [&](std::string_view word) {
        // A word is kept on its first appearance in a, provided b has it too, so the result
        // follows a's order without repeats: "x y x z" with "z x" gives "x z".
        if (inB.count(word) && taken.insert(word).second) {
            if (!result.empty())
                result += ' ';
            result += word;
        }
    });
    return newString(result);
}

char **zvStrSplit(const char *str, const char *sep)
{
    std::vector<std::string_view> pieces;
    std::string_view text = view(str), separator = view(sep);
    if (str) {
        // An empty separator would match at every position without advancing start, so the whole
        // text becomes one piece.
        if (separator.empty()) {
            pieces.push_back(text);
        } else {
            size_t start = 0;
            for (;;) {
                size_t hit = text.find(separator, start);
                if (hit == std::string_view::npos) {
                    pieces.push_back(text.substr(start));
                    break;
                }
                // Adjacent separators keep their empty piece: "a,,b" split at "," gives "a", ""
                // and "b". An empty string gives one empty piece, while a null one gives none.
                pieces.push_back(text.substr(start, hit - start));
                start = hit + separator.size();
            }
        }
    }
    // The extra zeroed slot terminates the array. Zero filling also lets zvFreeStrings stop at the
    // first unfilled slot if a copy fails partway.
    char **strings = static_cast<char **>(zvCalloc((pieces.size() + 1) * sizeof(char *)));
    if (!strings)
        return nullptr;
    for (size_t i = 0; i < pieces.size(); ++i) {
        strings[i] = newString(pieces[i]);
        if (!strings[i]) {
            zvFreeStrings(strings);
            return nullptr;
        }
    }
    return strings;
}

void zvFreeStrings(char **strings)
{
    if (!strings)
        return;
    for (char **s = strings; *s; ++s)
        zvFree(*s);
    zvFree(strings);
}

float zvStrToFloat(const char *str)
{
    std::string_view text = view(str);
    size_t start = text.find_first_not_of(" \t\n\v\f\r");
    if (start == std::string_view::npos)
        return 0.0f;
    text.remove_prefix(start);
    // from_chars rejects a leading plus, so one is dropped here. It is kept in "+-5", which
    // therefore fails to parse and gives 0.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-')
        text.remove_prefix(1);
    const char *first = text.data(), *last = text.data() + text.size();
    float value = 0.0f;
    std::errc err = std::from_chars(first, last, value).ec;
    if (err != std::errc::result_out_of_range)
        return err == std::errc() ? value : 0.0f;
    // Beyond float's range: overflow gives an infinity, underflow a zero,
    // both with the text's sign.
    double wide = 0.0;
    // from_chars leaves its output untouched when out of range, so the text is parsed again as a
    // double to tell the cases apart: 1e50 is huge, 1e-50 is not. When double overflows as well, a
    // negative exponent decides, as in 1e999 against 1e-999.
    bool huge = std::from_chars(first, last, wide).ec == std::errc()
                    ? wide > 1.0 || wide < -1.0
                    : text.find("e-") == std::string_view::npos &&
                          text.find("E-") == std::string_view::npos;
    float magnitude = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    return text[0] == '-' ? -magnitude : magnitude;
}
