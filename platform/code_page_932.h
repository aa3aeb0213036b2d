// Code page 932 text beside UTF-8.  The text engine keeps a text as code
// page 932 bytes, as its files store it, while the windows hand text over
// as UTF-8: these convert where a text passes between the two.
#pragma once

#include <cstdint>
#include <string>

// The code-page-932 code of a Unicode character: a single byte, or a lead
// byte times 256 plus a trail byte.  0 when the code page has no code for
// it (and for U+0000).  Where the code page gives a character two codes,
// the one its own conversions write.
uint32_t unicodeToCodePage932(uint32_t unicode);

// UTF-8 text as code page 932 bytes.  False when the text holds a
// character the code page cannot hold, or bytes that are not UTF-8: every
// such character becomes the substitute in *bytes (or is left out, for
// substitute 0), and *refused (when given) gets the first of them as it was
// written.
bool utf8ToCodePage932(const std::string &utf8, std::string *bytes, std::string *refused = nullptr,
                       char substitute = 0);

// Code page 932 bytes as UTF-8, read as the text engine reads them (a lead
// byte takes the byte after it); a code without a character becomes
// U+FFFD.
std::string codePage932ToUtf8(const std::string &bytes);
