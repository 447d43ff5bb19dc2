// UTF-8 coding and white-space trimming shared by the loaders and the preferences rules.
#include "core/text_space.h"
#include "core/tokenizer.h"
#include "core/utf8.h"

#include <gtest/gtest.h>

#include <QString>

#include <string>

namespace zelvo {
namespace {

TEST(Utf8, EveryScalarValueSurvivesWritingAndReading)
{
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        std::string bytes;
        append_utf8(bytes, c);
        ASSERT_EQ(QString::fromUtf8(bytes.data(), qsizetype(bytes.size())),
                  QString::fromUcs4(&c, 1))
            << std::hex << unsigned(c);
        const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
        const Utf8Step step = read_utf8(p, p + bytes.size());
        ASSERT_TRUE(step.valid && step.code_point == c && step.length == int(bytes.size()))
            << std::hex << unsigned(c);
    }
}

TEST(Utf8, IllFormedSequencesAreMaximalSubparts)
{
    const struct
    {
        std::string bytes;
        int length;
    } cases[] = {
        {"\x80", 1},             // a lone continuation byte
        {"\xC0\xAF", 1},         // an overlong lead
        {"\xE0\x80\x80", 1},     // overlong three-byte form
        {"\xED\xA0\x80", 1},     // a surrogate
        {"\xF4\x90\x80\x80", 1}, // beyond U+10FFFF
        {"\xE2\x80", 2},         // cut short
        {"\xF0\x9F\x98", 3},     // cut short
        {"\xE2\x80x", 2},        // broken by an ASCII byte
    };
    for (const auto &c : cases) {
        const auto *p = reinterpret_cast<const unsigned char *>(c.bytes.data());
        const Utf8Step step = read_utf8(p, p + c.bytes.size());
        EXPECT_FALSE(step.valid) << c.bytes;
        EXPECT_EQ(step.length, c.length) << c.bytes;
        EXPECT_FALSE(
            is_well_formed_utf8(QByteArrayView(c.bytes.data(), qsizetype(c.bytes.size()))));
    }
}

TEST(TrimTokenSpace, BothFormsCutTheSameSeparators)
{
    const struct
    {
        const char *text;
        const char *trimmed;
    } cases[] = {
        {"", ""},
        {" \t\n\r\v\f", ""},
        {"  word  ", "word"},
        {"\u00A0\u3000two words\u2028\u205F", "two words"},
        {"\u200Bword\u200B", "\u200Bword\u200B"}, // a zero-width space separates nothing
        {"\x1C\x1Dx\x1E\x1F", "x"},
        {"\u2000\U0001F600\u200A", "\U0001F600"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(trim_token_space(std::string_view(c.text)), c.trimmed) << c.text;
        const QString wide = QString::fromUtf8(c.text);
        EXPECT_EQ(trim_token_space(QStringView(wide)).toString(), QString::fromUtf8(c.trimmed))
            << c.text;
    }
}

TEST(TrimTokenSpace, BytesThatFormNoCharacterAreKept)
{
    const struct
    {
        std::string text;
        std::string trimmed;
    } cases[] = {
        {" \x80 ", "\x80"},
        {"\xE2\x80 ", "\xE2\x80"},                  // a space's first two bytes, cut short
        {" \x80\x80", "\x80\x80"},                  // continuation bytes of nothing
        {"x\xE2\x80\x80\x80", "x\xE2\x80\x80\x80"}, // U+2000 and one byte too many
        {"\xF0\xE2\x80\x80x", "\xF0\xE2\x80\x80x"}, // a space after a broken lead stays inside
        {"\xF0 \xE2\x80\x80", "\xF0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(trim_token_space(std::string_view(c.text)), c.trimmed);
}

} // namespace
} // namespace zelvo
