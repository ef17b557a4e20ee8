/*
 * Rewrites a number from a spreadsheet cell in plain digits, working on the text throughout, so no
 * digit is lost to floating-point rounding. PlainNumber walks the cell once, over sign, digits and
 * exponent, and must reach its end; otherwise it returns the cell unchanged. ShiftPoint then works
 * a nonzero exponent into the digits.
 */
#include "SpreadsheetNumber.h"

#include <cstdlib>
#include <string>

namespace kesmaterial::exchange::detail {
namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// What a spreadsheet puts between groups of three digits: a blank, a no-break space, a
// narrow no-break space or a thin space.
bool IsGroupSeparator(char16_t c) { return c == u' ' || c == 0x00A0 || c == 0x202F || c == 0x2009; }

// "d.ddd" times ten to `exponent`, in plain digits; `digits` holds only digits and at most
// one point.
std::string ShiftPoint(const std::string& digits, long exponent) {
    // "7.85" with exponent 3 gives the digits 785 and the point at 1 + 3 = 4, so one zero is
    // appended: "7850". "1.2" with -3 puts the point at -2, so three zeros go in front: "00012",
    // cut after the first digit into "0.0012".
    const std::size_t point = digits.find('.');
    std::string whole = point == std::string::npos ? digits : digits.substr(0, point);
    std::string fraction = point == std::string::npos ? "" : digits.substr(point + 1);
    std::string all = whole + fraction;
    long pointAt = static_cast<long>(whole.size()) + exponent;
    if (pointAt <= 0) {
        all.insert(0, static_cast<std::size_t>(-pointAt) + 1, '0');
        pointAt = 1;
    } else if (pointAt > static_cast<long>(all.size())) {
        all.append(static_cast<std::size_t>(pointAt) - all.size(), '0');
    }
    std::string out = all.substr(0, static_cast<std::size_t>(pointAt));
    std::string rest = all.substr(static_cast<std::size_t>(pointAt));
    while (!rest.empty() && rest.back() == '0') rest.pop_back();
    while (out.size() > 1 && out.front() == '0') out.erase(0, 1);
    return rest.empty() ? out : out + "." + rest;
}

}  // namespace

CString PlainNumber(const CString& cell, bool bDecimalComma) {
    const int nLength = cell.GetLength();
    std::string sign;
    std::string digits;  // digits and at most one point
    int i = 0;
    if (i < nLength && (cell[i] == u'+' || cell[i] == u'-')) {
        if (cell[i] == u'-') sign = "-";
        ++i;
    }
    bool bPoint = false;
    for (; i < nLength; ++i) {
        const char16_t c = cell[i];
        // The bounds come first because CString throws std::out_of_range for a position outside
        // the text.
        const bool bBetweenDigits =
            i > 0 && i + 1 < nLength && IsDigit(cell[i - 1]) && IsDigit(cell[i + 1]);
        if (IsDigit(c)) {
            digits += static_cast<char>(c);
        } else if (IsGroupSeparator(c) && bBetweenDigits && !bPoint) {
            continue;
        } else if ((c == u'.' || (c == u',' && bDecimalComma && bBetweenDigits)) && !bPoint) {
            // Only one decimal sign is taken: in "1.234,5" the point is it, so the comma ends the
            // loop and the cell is returned as it was.
            digits += '.';
            bPoint = true;
        } else {
            break;
        }
    }
    if (digits.empty() || digits == ".") return cell;
    long exponent = 0;
    if (i < nLength && (cell[i] == u'e' || cell[i] == u'E')) {
        int k = i + 1;
        std::string power;
        if (k < nLength && (cell[k] == u'+' || cell[k] == u'-'))
            power += static_cast<char>(cell[k++]);
        const int nFirst = k;
        // Three digits at most keep the exponent within 999 either way, which bounds the zeros
        // ShiftPoint adds; a fourth digit fails the test below.
        for (; k < nLength && IsDigit(cell[k]) && k - nFirst < 3; ++k)
            power += static_cast<char>(cell[k]);
        if (k == nFirst || k != nLength) return cell;
        exponent = std::strtol(power.c_str(), nullptr, 10);
        i = k;
    }
    // Anything left over, as in "12 mm", means the cell is no plain number.
    if (i != nLength) return cell;
    const std::string plain = exponent != 0 ? ShiftPoint(digits, exponent) : digits;
    return CString::FromUtf8(sign + plain);
}

}  // namespace kesmaterial::exchange::detail
