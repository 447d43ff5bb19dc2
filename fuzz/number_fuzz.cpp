// The number reader against a second, independent reading: the same pattern run by PCRE2
// (QRegularExpression with Unicode properties), the digits mapped by their decimal values and
// the text read by strtod. The two must agree on every token.
#include "core/pacing.h"
#include "core/tokenizer.h"
#include "fuzz_input.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace zelvo;

namespace {

std::optional<double> reference_number(const QString &token)
{
    // \s spelled out as the separators: PCRE2 also counts U+180E as a space, which a
    // token may hold.
    static const QRegularExpression number(
        QStringLiteral(
            "^[\\$\u20AC\u00A3\u00A5]?"
            "[\\t-\\r\\x1c-\\x20\\x85\\xa0\\x{1680}\\x{2000}-\\x{200a}\\x{2028}"
            "\\x{2029}\\x{202f}\\x{205f}\\x{3000}]*"
            "([+-]?(?:(?:\\d{1,3}(?:,\\d{3})+)|\\d+)(?:\\.\\d+)?(?:[eE][+-]?\\d+)?)(.*)$"),
        QRegularExpression::UseUnicodePropertiesOption);
    static const QRegularExpression tail(QStringLiteral("^[.,;:!?%)\\\"'\\]]+$"));

    const QRegularExpressionMatch m = number.match(token);
    if (!m.hasMatch())
        return std::nullopt;
    const QString rest = m.captured(2);
    if (!rest.isEmpty() && !tail.match(rest).hasMatch())
        return std::nullopt;
    std::string ascii;
    const QString digits = m.captured(1).remove(u',');
    for (const char32_t c : digits.toUcs4()) {
        const int value = QChar::digitValue(c);
        ascii.push_back(value >= 0 ? char('0' + value) : char(c)); // sign, '.', 'e'
    }
    return std::strtod(ascii.c_str(), nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A token holds no separator, and the matcher reads whole code points: keep to those.
    QString token;
    const QString raw = fuzz::utf16_from_bytes(data, size);
    for (const char32_t c : raw.toUcs4()) {
        if (is_token_space(c) || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        token.append(QString::fromUcs4(&c, 1));
    }

    const std::optional<double> ours = parse_token_as_number(token);
    const std::optional<double> reference = reference_number(token);
    if (ours.has_value() != reference.has_value() ||
        (ours && !(*ours == *reference || (std::isnan(*ours) && std::isnan(*reference))))) {
        std::fprintf(stderr, "disagree on \"%s\": %s vs %s\n", token.toUtf8().constData(),
                     ours ? std::to_string(*ours).c_str() : "none",
                     reference ? std::to_string(*reference).c_str() : "none");
        std::abort();
    }
    return 0;
}
