#include "core/text_cleanup.h"

#include "core/tokenizer.h"

#include <QHash>

#include <vector>

namespace zelvo {
namespace {

constexpr char16_t SOFT_HYPHEN = 0x00AD;

/// A token with the white space that follows it. Both stand in the text being cleaned until
/// the cleaning changes the token, which is then held on its own: most tokens never change, and
/// a book has hundreds of thousands of them.
struct Piece
{
    QStringView token;
    QStringView space_after;
    qsizetype start = 0; ///< where the token begins in the text before cleaning
    QString changed;
    bool is_changed = false;

    QStringView text() const { return is_changed ? QStringView(changed) : token; }
    void set(QString text)
    {
        changed = std::move(text);
        is_changed = true;
    }
};

/// The text cut into its tokens, each with the white space that follows it; white space before
/// the first token is left out, and its length given back in leading.
std::vector<Piece> pieces_of(QStringView text, qsizetype &leading)
{
    std::vector<Piece> pieces;
    pieces.reserve(std::size_t(text.size() / 4)); // more than the tokens, so never grown
    qsizetype i = 0;
    while (i < text.size() && is_token_space(text[i].unicode()))
        ++i;
    leading = i;
    while (i < text.size()) {
        const qsizetype start = i;
        while (i < text.size() && !is_token_space(text[i].unicode()))
            ++i;
        const qsizetype space = i;
        while (i < text.size() && is_token_space(text[i].unicode()))
            ++i;
        Piece piece;
        piece.token = text.sliced(start, space - start);
        piece.space_after = text.sliced(space, i - space);
        piece.start = start;
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

bool breaks_line(QStringView space)
{
    return space.contains(u'\n') || space.contains(QChar(0x2028)) || space.contains(QChar(0x2029));
}

bool is_hyphen(QChar c)
{
    return c == u'-' || c == QChar(0x2010);
}

/// The letters at the end of token before its last character.
QString letters_before_last(QStringView token)
{
    qsizetype start = token.size() - 1;
    while (start > 0 && token[start - 1].isLetter())
        --start;
    return token.sliced(start, token.size() - 1 - start).toString();
}

QString leading_letters(QStringView token)
{
    qsizetype end = 0;
    while (end < token.size() && token[end].isLetter())
        ++end;
    return token.first(end).toString();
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
    // A book breaks the same words again and again; the dictionary is asked once for each.
    QHash<QString, bool> known;
    const WordCheck check = is_word ? WordCheck([&known, &is_word](const QString &word) {
        const auto found = known.constFind(word);
        return found != known.cend() ? *found : *known.insert(word, is_word(word));
    })
                                    : WordCheck();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece &piece = pieces[i];
        if (kept > 0) {
            Piece &last = pieces[kept - 1];
            const QStringView token = last.text();
            const QStringView next = piece.text();
            const bool broken = token.size() >= 2 && token[token.size() - 2].isLetter() &&
                                (token.back() == QChar(SOFT_HYPHEN) || is_hyphen(token.back())) &&
                                !next.isEmpty() && next.front().isLetter() &&
                                breaks_line(last.space_after);
            if (broken) {
                QString joined = token.toString();
                if (token.back() == QChar(SOFT_HYPHEN) ||
                    drops_hyphen(letters_before_last(token), leading_letters(next), check))
                    joined.chop(1);
                joined += next;
                last.set(std::move(joined));
                last.space_after = piece.space_after;
                continue;
            }
        }
        if (kept != i)
            pieces[kept] = std::move(piece);
        ++kept;
    }
    pieces.resize(kept);
}

/// Takes the soft hyphens out of the tokens, and the tokens that were nothing else, in place.
void remove_soft_hyphens(std::vector<Piece> &pieces)
{
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece &piece = pieces[i];
        if (piece.text().contains(QChar(SOFT_HYPHEN))) {
            QString token = piece.text().toString();
            token.remove(QChar(SOFT_HYPHEN));
            if (token.isEmpty())
                continue;
            piece.set(std::move(token));
        }
        if (kept != i)
            pieces[kept] = std::move(piece);
        ++kept;
    }
    pieces.resize(kept);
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
    QString opening; // held for the next word, with nothing before it to join
    QStringView opening_space;
    qsizetype opening_start = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece &piece = pieces[i];
        const QStringView token = piece.text();
        if (is_joining_punctuation(token)) {
            if (is_opening_only(token) || kept == 0) {
                if (opening.isEmpty())
                    opening_start = piece.start;
                opening += token;
                opening_space = piece.space_after;
                continue;
            }
            if (opening.isEmpty()) {
                Piece &last = pieces[kept - 1];
                last.set(last.text().toString().append(token));
                last.space_after = piece.space_after;
                continue;
            }
        }
        if (!opening.isEmpty()) {
            piece.set(QString(opening).append(token));
            piece.start = opening_start;
            opening.clear();
        }
        if (kept != i)
            pieces[kept] = std::move(piece);
        ++kept;
    }
    pieces.resize(kept);
    // Opening marks at the very end have no word after them.
    if (!opening.isEmpty()) {
        if (pieces.empty()) {
            Piece piece;
            piece.set(opening);
            piece.space_after = opening_space;
            piece.start = opening_start;
            pieces.push_back(std::move(piece));
        } else {
            Piece &last = pieces.back();
            last.set(last.text().toString() + opening);
            last.space_after = opening_space;
        }
    }
}

} // namespace

QString clean_up_words(QStringView text, const WordCheck &is_word, std::vector<qsizetype> *places)
{
    qsizetype leading = 0;
    std::vector<Piece> pieces = pieces_of(text, leading);
    join_broken_words(pieces, is_word);
    remove_soft_hyphens(pieces);
    join_lone_punctuation(pieces);

    QString out;
    out.reserve(text.size());
    out += text.first(leading);
    std::size_t place = 0;
    for (const Piece &piece : pieces) {
        for (; places && place < places->size() && (*places)[place] <= piece.start; ++place)
            (*places)[place] = out.size();
        out += piece.text();
        out += piece.space_after;
    }
    for (; places && place < places->size(); ++place)
        (*places)[place] = out.size();
    return out;
}

} // namespace zelvo
