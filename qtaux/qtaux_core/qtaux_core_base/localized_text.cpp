/*
 * Looks a text up by language number, first for the current language and then for English.
 */
#include "localized_text.h"

namespace {

// Static, so that select can return a reference that outlives the call.
const QString &emptyText()
{
    static const QString text;
    return text;
}

// The pointer leads into the caller's map and is valid only while that entry stays unchanged.
const QString *nonEmptyText(const QMap<int, QString> &texts, int language)
{
    const auto it = texts.constFind(language);
    if (it == texts.constEnd() || it->isEmpty()) {
        return nullptr;
    }
    return &*it;
}

} // namespace

int LocalizedText::currentLanguage()
{
    return English;
}

const QString &LocalizedText::select(const QMap<int, QString> &texts)
{
    if (const QString *text = nonEmptyText(texts, currentLanguage())) {
        return *text;
    }
    if (const QString *text = nonEmptyText(texts, English)) {
        return *text;
    }
    return emptyText();
}
