#include "imagecore/XmlHeader.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/base/CLocale.h"
#include "platform/base/Log.h"

// The walk works on views of the one input string: taking an element only moves the
// front of the view, so a level costs its own length and the listing stays linear in
// the input times the (bounded) depth.

bool XmlFlattenElement(std::string_view& rest, std::string* out, int depth, std::string_view* inner) {
    const size_t lt = rest.find('<');
    if (lt == std::string_view::npos) {
        *inner = rest;
        rest = {};
        return false;
    }
    const size_t gt = rest.find('>', lt);
    if (gt == std::string_view::npos) {
        *inner = "bad xml tag (missing >)";
        rest = {};
        return false;
    }
    if (rest[gt - 1] == '/') { // an empty element lists nothing
        *inner = {};
        rest.remove_prefix(gt + 1);
        return true;
    }
    out->append("\r\n");
    out->append(size_t(depth) * 2, ' ');
    const std::string_view tag = rest.substr(lt + 1, gt - lt - 1);
    std::string_view name = tag;
    const size_t space = tag.find(' ');
    if (space == std::string_view::npos) {
        out->append(tag);
        out->push_back('=');
    } else {
        out->append(tag);
        name = tag.substr(0, space);
    }
    std::string endTag;
    endTag.reserve(name.size() + 3);
    endTag.append("</").append(name).append(">");
    const size_t end = rest.find(endTag, gt);
    if (end == std::string_view::npos) {
        *inner = "missing end tag";
        rest = {};
        return false;
    }
    *inner = rest.substr(gt + 1, end - gt - 1);
    rest.remove_prefix(end + endTag.size());
    return true;
}

void XmlFlattenText(std::string_view text, std::string* out, int depth) {
    while (!text.empty()) {
        std::string_view inner;
        if (!XmlFlattenElement(text, out, depth, &inner)) {
            out->append(inner);
        } else if (!inner.empty()) {
            // Hostile input must not run the stack out; real headers nest a few levels.
            if (depth + 1 > kXmlMaxDepth) {
                LogPrintf("xml header nested deeper than %i levels\n", kXmlMaxDepth);
                out->append("bad xml (nested too deep)");
            } else {
                XmlFlattenText(inner, out, depth + 1);
            }
        }
    }
}

bool XmlFlatten(const std::string& xml, std::string* out) {
    if (out == nullptr) return false;
    const size_t decl = xml.find("?>");
    if (decl == std::string::npos) return false;
    XmlFlattenText(std::string_view(xml).substr(decl + 2), out, 0);
    out->append("\r\n");
    return true;
}

namespace {

bool isNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':';
}

// Where the value of key begins: one character past the key on the first line whose
// tag is key. A key found inside a longer tag ("IMAGE_WIDTH" for "WIDTH") or in a
// value does not count. npos when there is none.
size_t findValue(const std::string& flat, const std::string& key) {
    if (key.empty()) return std::string::npos;
    size_t line = 0;
    while (line < flat.size()) {
        size_t at = flat.find_first_not_of(' ', line);
        if (at == std::string::npos) break;
        if (flat.compare(at, key.size(), key) == 0) {
            const size_t after = at + key.size();
            if (after >= flat.size()) return flat.size();
            if (!isNameChar(flat[after])) return after + 1;
        }
        const size_t nl = flat.find('\n', at);
        if (nl == std::string::npos) break;
        line = nl + 1;
    }
    return std::string::npos;
}

} // namespace

bool XmlGetInt(const std::string& flat, const std::string& key, int* value) {
    const size_t at = findValue(flat, key);
    if (at == std::string::npos) return false;
    // strtol rather than atoi: a number beyond int is held at its limits, not undefined.
    const char* text = flat.c_str() + at;
    errno = 0;
    const long v = std::strtol(text, nullptr, 10);
    if (value != nullptr) *value = v > INT_MAX ? INT_MAX : v < INT_MIN ? INT_MIN : int(v);
    return true;
}

bool XmlGetDouble(const std::string& flat, const std::string& key, double* value) {
    const size_t at = findValue(flat, key);
    if (at == std::string::npos) return false;
    const char* text = flat.c_str() + at;
    // Header files write numbers with a point whatever the user's locale.
    const locale_t loc = cLocale();
    const double v = loc ? ::strtod_l(text, nullptr, loc) : std::strtod(text, nullptr);
    if (value != nullptr) *value = v;
    return true;
}
