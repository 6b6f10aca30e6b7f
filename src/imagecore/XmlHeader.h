#pragma once
// A small reader for the XML header files that come with raw movies recorded by other
// programs: the XML becomes an indented listing, one element a line ("tag=value"), and
// values are looked up in that listing by key. Not a general XML parser: it knows
// elements and start tags, nothing of entities, comments or CDATA.

#include <string>
#include <string_view>

// Appends the listing of the XML after its declaration ("?>") to out, ending with CR LF.
// False, out untouched, when there is no "?>". Damage is written into the listing as text
// ("bad xml tag (missing >)", "missing end tag") and the rest goes on.
bool XmlFlatten(const std::string& xml, std::string* out);

// The value of the first line of a listing whose tag is key (the whole tag, after the
// line's indentation): the character after the key ("=") is skipped and the leading
// number of the rest is read (0 when there is none). False, value untouched, when no
// line has the key.
bool XmlGetInt(const std::string& flat, const std::string& key, int* value);
bool XmlGetDouble(const std::string& flat, const std::string& key, double* value);

// The steps of XmlFlatten. Takes the first element off the front of rest: true with its
// inner text when it is one (its tag line written to out at depth); false with text to
// append as it stands when rest holds no element, or an error text.
bool XmlFlattenElement(std::string_view& rest, std::string* out, int depth, std::string_view* inner);
// Walks a text at depth: its elements are listed, text outside them appended unchanged.
void XmlFlattenText(std::string_view text, std::string* out, int depth);

// Deeper nesting is not listed; its place in the listing says "bad xml (nested too deep)".
constexpr int kXmlMaxDepth = 64;
