/*
 * Converts entry names between byte strings and wide strings with built-in rules and tables, so
 * the result doesn't depend on the system's locale. zipDecode picks one of the three decoders by
 * code page, and zipWideToUtf8 goes the other way, to UTF-8 only. Malformed input is replaced
 * rather than reported, so a caller that must know about damage has to look for U+FFFD itself. The
 * functions share only the constant tables and can be called in any order.
 */
#include "zip_code_pages.h"

namespace {

// Upper halves of the single-byte code pages; the lower halves are ASCII.
const char16_t cp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// 0x80 to 0x9F of CP1252; the unassigned bytes map to the C1 control of the same value, as Windows does.
const char16_t cp1252Specials[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

std::wstring zipUtf8ToWide(std::string_view bytes)
{
    std::wstring out;
    // One input byte yields at most one character, so this reservation is enough for the whole
    // loop.
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            out.push_back(static_cast<wchar_t>(lead));
            ++p;
            continue;
        }
        // The lead byte gives the number of continuation bytes, its own payload bits and the
        // smallest value that needs this length. For E2 82 AC, extra is 2 and cp goes from 0x2 to
        // 0x82 to 0x20AC, which is above the minimum of 0x800.
        int extra = 0;
        char32_t cp = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            // A stray continuation byte or a lead of 0xF8 and above costs one replacement
            // character, and decoding resumes at the next byte.
            out.push_back(L'\uFFFD');
            ++p;
            continue;
        }
        int taken = 0;
        // The bounds test comes before the byte is read, so a sequence cut off by the end of the
        // input stops here with taken below extra.
        while (taken < extra && p + 1 + taken < end && (p[1 + taken] & 0xC0) == 0x80) {
            cp = (cp << 6) | (p[1 + taken] & 0x3F);
            ++taken;
        }
        // Besides short sequences this rejects overlong forms, such as C0 80 for zero, values
        // above U+10FFFF and surrogates.
        if (taken < extra || cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(L'\uFFFD');
            // Only the lead and the continuation bytes that matched are skipped: E2 82 41 gives
            // U+FFFD and then the letter A.
            p += 1 + taken;
            continue;
        }
        out.push_back(static_cast<wchar_t>(cp));
        p += 1 + extra;
    }
    return out;
}

std::string zipWideToUtf8(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t wc : text) {
        // Each wchar_t is taken as a whole code point, so surrogate halves are not joined but each
        // become U+FFFD. A negative wchar_t turns into a huge unsigned value here and is caught by
        // the same test.
        auto cp = static_cast<char32_t>(wc);
        if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            cp = 0xFFFD;
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: 0x20AC becomes E2 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::wstring zipCp437ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        // Plain char may be signed; without this cast a byte from 0x80 up could give a negative
        // table index. Byte 0x81 reads cp437High[1], which is 0x00FC.
        const auto b = static_cast<unsigned char>(c);
        out.push_back(b < 0x80 ? static_cast<wchar_t>(b) : static_cast<wchar_t>(cp437High[b - 0x80]));
    }
    return out;
}

std::wstring zipCp1252ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // Only 0x80 to 0x9F need the table, since CP1252 agrees with Unicode elsewhere: 0x80 gives
        // 0x20AC, while 0xE9 stays 0x00E9.
        if (b >= 0x80 && b < 0xA0)
            out.push_back(static_cast<wchar_t>(cp1252Specials[b - 0x80]));
        else
            out.push_back(static_cast<wchar_t>(b));
    }
    return out;
}

std::wstring zipDecode(std::string_view bytes, ZipCodePage codePage)
{
    switch (codePage) {
    case ZipCodePage::Utf8: return zipUtf8ToWide(bytes);
    case ZipCodePage::Oem: return zipCp437ToWide(bytes);
    case ZipCodePage::Ansi: return zipCp1252ToWide(bytes);
    }
    // Reached only by a value outside the enumerators, which gives an empty name.
    return {};
}
