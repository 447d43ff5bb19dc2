#include "core/text_cleanup.h"

#include "core/tokenizer.h"

#include <vector>

namespace zelvo {
namespace {

constexpr char16_t SOFT_HYPHEN = 0x00AD;

struct Piece
{
    QString token;
    QString space_after;
    qsizetype start = 0; ///< where the token begins in the text before cleaning
};

/// The text cut into its tokens, each with the white space that follows it; white space before
/// the first token is given back in leading.
std::vector<Piece> pieces_of(QStringView text, QString &leading)
{
    std::vector<Piece> pieces;
    pieces.reserve(std::size_t(text.size() / 6)); // about a word's length with its space
    qsizetype i = 0;
    while (i < text.size() && is_token_space(text[i].unicode()))
        ++i;
    leading = text.first(i).toString();
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && !is_token_space(text[i].unicode()))
            ++i;
        const qsizetype space = i;
        while (i < text.size() && is_token_space(text[i].unicode()))
            ++i;
        pieces.push_back({text.sliced(start, space - start).toString(),
                          text.sliced(space, i - space).toString(), start});
    }
    return pieces;
}

bool breaks_line(const QString &space)
{
    return space.contains(u'\n') || space.contains(QChar(0x2028)) || space.contains(QChar(0x2029));
}

bool is_hyphen(QChar c)
{
    return c == u'-' || c == QChar(0x2010);
}

/// The letters at the end of token before its last character.
QString letters_before_last(const QString &token)
{
    qsizetype start = token.size() - 1;
    while (start > 0 && token[start - 1].isLetter())
        --start;
    return token.sliced(start, token.size() - 1 - start);
}

QString leading_letters(const QString &token)
{
    qsizetype end = 0;
    while (end < token.size() && token[end].isLetter())
        ++end;
    return token.first(end);
}

/// Whether a broken word loses its hyphen when joined.
bool drops_hyphen(const QString &left, const QString &right, const WordCheck &is_word)
{
    if (!is_word)
        return right.front().isLower();
    if (right.front().isUpper())
        return false; // "Anglo-" "Saxon"
    if (is_word(left + right))
        return true;
    return !(is_word(left) && is_word(right));
}

/// Joins the tokens that a line break cut in two, in place.
void join_broken_words(std::vector<Piece> &pieces, const WordCheck &is_word)
{
    std::vector<Piece> out;
    out.reserve(pieces.size());
    for (Piece &piece : pieces) {
        if (!out.empty()) {
            Piece &last = out.back();
            const QString &token = last.token;
            const bool broken = token.size() >= 2 && breaks_line(last.space_after) &&
                                token[token.size() - 2].isLetter() && !piece.token.isEmpty() &&
                                piece.token.front().isLetter();
            if (broken && token.back() == QChar(SOFT_HYPHEN)) {
                last.token.chop(1);
                last.token += piece.token;
                last.space_after = piece.space_after;
                continue;
            }
            if (broken && is_hyphen(token.back())) {
                const QString left = letters_before_last(token);
                const QString right = leading_letters(piece.token);
                if (drops_hyphen(left, right, is_word))
                    last.token.chop(1);
                last.token += piece.token;
                last.space_after = piece.space_after;
                continue;
            }
        }
        out.push_back(std::move(piece));
    }
    pieces = std::move(out);
}

bool is_opening(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote ||
           c == QChar(0x00BF) || c == QChar(0x00A1) || // ¿ ¡
           c == QChar(0x2022) || c == QChar(0x00B7);   // bullets lead their item
}

/// Marks that stand between words and mean something there: dashes ("Files - Docs"), "&",
/// "/", "*" and the like stay tokens of their own.
bool stands_alone(QChar c)
{
    return c.category() == QChar::Punctuation_Dash || c == u'&' || c == u'/' || c == u'\\' ||
           c == u'@' || c == u'*' || c == QChar(0x2020) || c == QChar(0x2021);
}

} // namespace

bool is_joining_punctuation(QStringView token)
{
    if (token.isEmpty())
        return false;
    for (const QChar c : token)
        if (!c.isPunct() || stands_alone(c))
            return false;
    return true;
}

namespace {

bool is_opening_only(QStringView token)
{
    for (const QChar c : token)
        if (!is_opening(c))
            return false;
    return true;
}

/// Joins the tokens of punctuation only to their words, in place.
void join_lone_punctuation(std::vector<Piece> &pieces)
{
    std::vector<Piece> out;
    out.reserve(pieces.size());
    QString opening; // held for the next word, with nothing before it to join
    QString opening_space;
    qsizetype opening_start = 0;
    for (Piece &piece : pieces) {
        if (is_joining_punctuation(piece.token)) {
            if (is_opening_only(piece.token) || out.empty()) {
                if (opening.isEmpty())
                    opening_start = piece.start;
                opening += piece.token;
                opening_space = piece.space_after;
                continue;
            }
            if (opening.isEmpty()) {
                out.back().token += piece.token;
                out.back().space_after = piece.space_after;
                continue;
            }
        }
        if (!opening.isEmpty()) {
            piece.token.prepend(opening);
            piece.start = opening_start;
            opening.clear();
        }
        out.push_back(std::move(piece));
    }
    // Opening marks at the very end have no word after them.
    if (!opening.isEmpty()) {
        if (out.empty()) {
            out.push_back({opening, opening_space, opening_start});
        } else {
            out.back().token += opening;
            out.back().space_after = opening_space;
        }
    }
    pieces = std::move(out);
}

} // namespace

QString clean_up_words(QStringView text, const WordCheck &is_word, std::vector<qsizetype> *places)
{
    QString leading;
    std::vector<Piece> pieces = pieces_of(text, leading);
    join_broken_words(pieces, is_word);
    for (Piece &piece : pieces)
        piece.token.remove(QChar(SOFT_HYPHEN));
    std::erase_if(pieces, [](const Piece &piece) { return piece.token.isEmpty(); });
    join_lone_punctuation(pieces);

    QString out = leading;
    out.reserve(text.size());
    std::size_t place = 0;
    for (const Piece &piece : pieces) {
        for (; places && place < places->size() && (*places)[place] <= piece.start; ++place)
            (*places)[place] = out.size();
        out += piece.token;
        out += piece.space_after;
    }
    for (; places && place < places->size(); ++place)
        (*places)[place] = out.size();
    return out;
}

} // namespace zelvo
