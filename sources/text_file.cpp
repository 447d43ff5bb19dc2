#include "sources/file_bytes.h"
#include "sources/loaders.h"
#include "sources/utf8.h"

#include <new>

namespace zelvo {
namespace {

constexpr char16_t REPLACEMENT = 0xFFFD;

} // namespace

QString decode_text_file(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    if (end - p >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        p += 3;

    // Every input byte gives at most one UTF-16 unit (four bytes give a surrogate pair).
    QString text(end - p, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    auto *const out_begin = out;
    while (p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            if (lead == '\r') {
                *out++ = u'\n';
                if (p < end && *p == '\n')
                    ++p;
            } else {
                *out++ = lead;
            }
            continue;
        }
        const Utf8Step step = read_utf8(p, end);
        p += step.length;
        if (!step.valid) {
            *out++ = REPLACEMENT;
        } else if (step.code_point >= 0x10000) {
            *out++ = char16_t(0xD800 + ((step.code_point - 0x10000) >> 10));
            *out++ = char16_t(0xDC00 + ((step.code_point - 0x10000) & 0x3FF));
        } else {
            *out++ = char16_t(step.code_point);
        }
    }
    text.truncate(out - out_begin);
    return text;
}

LoadResult read_text_file(const QString &path)
{
    try {
        QString error;
        const std::optional<QByteArray> bytes = read_file_bytes(path, error);
        if (!bytes)
            return LoadResult::failure(error);
        return LoadResult::success(decode_text_file(*bytes));
    } catch (const std::bad_alloc &) {
        return LoadResult::failure(QString::fromLatin1(TEXT_OUT_OF_MEMORY_MESSAGE));
    }
}

} // namespace zelvo
