#include "sources/dictionary.h"
#include "sources/loaders.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.hxx>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace zelvo {
namespace {

struct Dictionary
{
    std::unique_ptr<Hunspell> hunspell;
    QStringEncoder encode;

    bool has(const QString &word)
    {
        const QByteArray bytes = encode(word);
        return hunspell->spell(std::string(bytes.constData(), std::size_t(bytes.size())));
    }
};

/// The .dic file for a language tag, trying the full tag, then its language alone, then any
/// regional dictionary of that language.
QString find_dictionary(const QString &language)
{
    QString tag = language;
    tag.replace(u'-', u'_');
    const QString base = tag.section(u'_', 0, 0).toLower();
    if (base.isEmpty())
        return {};
    const QString region = tag.section(u'_', 1, 1).toUpper();
    QStringList names;
    if (!region.isEmpty())
        names << base + u'_' + region;
    names << base;
    for (const QString &folder : dictionary_folders()) {
        for (const QString &name : names) {
            QString dic = QDir(folder).filePath(name + QStringLiteral(".dic"));
            if (QFileInfo::exists(dic) &&
                QFileInfo::exists(QDir(folder).filePath(name + QStringLiteral(".aff"))))
                return dic;
        }
        const QStringList any =
            QDir(folder).entryList({base + QStringLiteral("_*.dic")}, QDir::Files, QDir::Name);
        for (const QString &dic : any) {
            QString path = QDir(folder).filePath(dic);
            if (QFileInfo::exists(path.chopped(4) + QStringLiteral(".aff")))
                return path;
        }
    }
    return {};
}

std::shared_ptr<Dictionary> load_dictionary(const QString &dic)
{
    const QByteArray aff = QFile::encodeName(dic.chopped(4) + QStringLiteral(".aff"));
    auto dictionary = std::make_shared<Dictionary>();
    dictionary->hunspell =
        std::make_unique<Hunspell>(aff.constData(), QFile::encodeName(dic).constData());
    const std::string encoding = dictionary->hunspell->get_dict_encoding();
    auto encoder = QStringEncoder(encoding.c_str());
    dictionary->encode =
        encoder.isValid() ? std::move(encoder) : QStringEncoder(QStringEncoder::Utf8);
    return dictionary;
}

std::shared_ptr<Dictionary> dictionary_for(const QString &language)
{
    static std::mutex lock;
    static std::map<QString, std::shared_ptr<Dictionary>> loaded;
    const std::lock_guard guard(lock);
    QString dic = find_dictionary(language);
    if (dic.isEmpty())
        dic = find_dictionary(QStringLiteral("en_US"));
    if (dic.isEmpty())
        return nullptr;
    auto &slot = loaded[dic];
    if (!slot)
        slot = load_dictionary(dic);
    return slot;
}

} // namespace

QStringList dictionary_folders()
{
    QStringList folders;
    for (const QString &folder : qEnvironmentVariable("DICPATH").split(u':', Qt::SkipEmptyParts))
        folders << folder;
    folders << QStringLiteral("/usr/share/hunspell") << QStringLiteral("/usr/share/myspell")
            << QStringLiteral("/usr/share/myspell/dicts")
            << QStringLiteral("/opt/homebrew/share/hunspell")
            << QStringLiteral("/usr/local/share/hunspell")
            << QDir::home().filePath(QStringLiteral("Library/Spelling"));
    return folders;
}

WordCheck word_check_for(const QString &language)
{
    std::shared_ptr<Dictionary> dictionary = dictionary_for(language);
    if (!dictionary)
        return {};
    return [dictionary](const QString &word) { return dictionary->has(word); };
}

QString clean_up_text(QStringView text, const QString &language, std::vector<qsizetype> *places)
{
    return clean_up_words(text, word_check_for(language), places);
}

QString clean_up_blocks(QStringView text, std::vector<qsizetype> &ends, const QString &language)
{
    const WordCheck is_word = word_check_for(language);
    QString cleaned;
    cleaned.reserve(text.size());
    qsizetype from = 0;
    for (qsizetype &end : ends) {
        const qsizetype at = std::clamp(end, from, text.size());
        cleaned += clean_up_words(text.sliced(from, at - from), is_word);
        end = cleaned.size();
        from = at;
    }
    cleaned += clean_up_words(text.sliced(from), is_word);
    return cleaned;
}

} // namespace zelvo
