#include "recognition/ambiguousletters.h"

namespace {

// A stem whose height told nothing, inside a word that has small letters,
// is a capital I where a small l begins no word and stands in almost none:
// starting a word before m, n or t ("Image", "Int", "Item"),
// before an n ("isInternal"), and after a consonant before a d that ends
// the word or before "tem" ("tagId", "orderId", "TagItem"). Otherwise it
// stays as read.
bool stemIsCapitalByContext(const QString& text, int k, int wordStart, int wordEnd)
{
    if (k + 1 >= wordEnd)
        return false;
    const QChar next = text.at(k + 1);
    if (k == wordStart)
        return QStringLiteral("mnt").contains(next);
    const QChar previous = text.at(k - 1);
    if (!previous.isLower())
        return false;
    if (next == QLatin1Char('n'))
        return true;
    const bool afterConsonant = !QStringLiteral("aeioul").contains(previous);
    return afterConsonant
        && ((next == QLatin1Char('d') && k + 2 == wordEnd) || text.mid(k + 1, 3) == QLatin1String("tem"));
}

} // namespace

bool isAmbiguousStem(QChar c)
{
    return c == QLatin1Char('I') || c == QLatin1Char('l');
}

// I and l look alike in most sans faces: inside a word of capitals it is
// an I, inside a word of small letters an l, unless its height or its
// place in the word tells otherwise.
QString settleAmbiguousLetters(QString text)
{
    // 0 and 6 look like o in many faces: between small letters they are.
    for (int i = 1; i + 1 < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('0') && text.at(i) != QLatin1Char('6'))
            continue;
        int end = i;
        while (end < text.size() && (text.at(end) == QLatin1Char('0') || text.at(end) == QLatin1Char('6')))
            ++end;
        if (end < text.size() && text.at(i - 1).isLower() && text.at(end).isLower()) {
            for (int k = i; k < end; ++k)
                text[k] = QLatin1Char('o');
        }
        i = end;
    }
    int wordStart = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && (text.at(i).isLetter() || text.at(i) == QChar(StemToldI) || text.at(i) == QChar(StemToldL)))
            continue;
        int upper = 0, lower = 0;
        for (int k = wordStart; k < i; ++k) {
            const QChar c = text.at(k);
            if (isAmbiguousStem(c))
                continue;
            upper += c.isUpper() || c == QChar(StemToldI);
            lower += c.isLower() || c == QChar(StemToldL);
        }
        for (int k = wordStart; k < i; ++k) {
            if (!isAmbiguousStem(text.at(k)))
                continue;
            // After a small letter, but for the places above, a stem is an
            // l in camelCase words too (isInternal).
            const bool afterSmall = k > wordStart && (text.at(k - 1).isLower() || text.at(k - 1) == QChar(StemToldL));
            if (upper > 0 && lower == 0)
                text[k] = QLatin1Char('I');
            else if (lower > 0 && stemIsCapitalByContext(text, k, wordStart, i))
                text[k] = QLatin1Char('I');
            else if (lower > 0 && (upper == 0 || afterSmall))
                text[k] = QLatin1Char('l');
        }
        wordStart = i + 1;
    }
    text.replace(QChar(StemToldI), QLatin1Char('I'));
    text.replace(QChar(StemToldL), QLatin1Char('l'));
    return text;
}
