#include "sources/file_bytes.h"
#include "sources/loaders.h"

#include "core/utf8.h"

#include <new>
#include <system_error>

namespace zelvo {
namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

} // namespace

QString system_failure(const QString &path, int error_number)
{
    return QStringLiteral("%1: %2").arg(
        path, QString::fromStdString(std::generic_category().message(error_number)));
}

void decode_text_piece(QByteArrayView bytes, bool at_start, QString &out)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    if (at_start && end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;

    // Every input byte gives at most one UTF-16 unit (four bytes give a surrogate pair).
    const qsizetype before = out.size();
    out.resize(before + (end - p));
    auto *out_begin = reinterpret_cast<char16_t *>(out.data()) + before;
    auto *o = out_begin;
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            if (lead == '\r') {
                *o++ = u'\n';
                if (p < end && *p == '\n')
                    ++p;
            } else {
                *o++ = lead;
            }
            continue;
        }
        const Utf8Step step = read_utf8(p, end);
        p += step.length;
        if (!step.valid) {
            *o++ = REPLACEMENT;
        } else if (step.code_point >= 0x10000) {
            *o++ = char16_t(0xD800 + ((step.code_point - 0x10000) >> 10));
            *o++ = char16_t(0xDC00 + ((step.code_point - 0x10000) & 0x3FF));
        } else {
            *o++ = char16_t(step.code_point);
        }
    }
    out.truncate(before + (o - out_begin));
}

QString decode_text_file(QByteArrayView bytes)
{
    QString text;
    decode_text_piece(bytes, true, text);
    return text;
}

} // namespace zelvo
