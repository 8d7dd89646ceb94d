/*
 * Reads what a drawn table's rows and connector ends mean beyond their names.
 * settleDrawioColumnType cuts a row's type text at its first constraint word and turns the
 * key-naming constraints into flags. addDrawioConstraintKeys reuses it on texts made only of
 * constraint words. addDrawioNameEmphasis adds flags from the name cell's font style, and
 * applyDrawioBoldKeys must run after every row's emphasis is in, since it looks at all bold flags
 * together. drawioMultiplicity and isDrawioHeadingRow classify single texts; throughout, key flags
 * are only ORed in.
 */
#include "interchange/drawiocolumns.h"

#include "model/diagramjson.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace {

// Upper-cased, without a size or arguments: "IDENTITY(1,1)" is IDENTITY.
QString constraintWord(const QString& token)
{
    // A "(" at position 0 is not cut, so a token such as "(id)" stays whole; "VARCHAR(20)" gives
    // "VARCHAR".
    QString word = token.toUpper();
    const qsizetype paren = word.indexOf(QLatin1Char('('));
    if (paren > 0)
        word.truncate(paren);
    return word;
}

// The words that begin a constraint; NOT and PRIMARY only with the word
// that makes them one.
bool startsConstraint(const QStringList& tokens, qsizetype at)
{
    static const QStringList words = {QStringLiteral("NULL"),          QStringLiteral("UNIQUE"),
                                      QStringLiteral("AUTO_INCREMENT"), QStringLiteral("AUTOINCREMENT"),
                                      QStringLiteral("IDENTITY"),      QStringLiteral("DEFAULT"),
                                      QStringLiteral("REFERENCES"),    QStringLiteral("CHECK"),
                                      QStringLiteral("COLLATE"),       QStringLiteral("GENERATED"),
                                      QStringLiteral("CONSTRAINT")};
    // A lone trailing "NOT" or "PRIMARY" has an empty next word, so it does not begin a constraint
    // and stays in the type.
    const QString word = constraintWord(tokens.at(at));
    const QString next = at + 1 < tokens.size() ? constraintWord(tokens.at(at + 1)) : QString();
    if (word == QLatin1String("NOT"))
        return next == QLatin1String("NULL");
    if (word == QLatin1String("PRIMARY") || word == QLatin1String("FOREIGN"))
        return next == QLatin1String("KEY");
    return words.contains(word);
}

} // namespace

void settleDrawioColumnType(DrawioAttribute& attribute)
{
    // Whitespace is collapsed here, so the split on single spaces below yields no empty tokens.
    QString type = attribute.type.simplified();
    // "id: int, PK" leaves a comma behind its type.
    while (type.endsWith(QLatin1Char(',')) || type.endsWith(QLatin1Char(';')))
        type.chop(1);
    // "id (int)", "id (int, PK)": a type in parentheses, the key marker
    // taken out with the closing one.
    const bool closed = type.endsWith(QLatin1Char(')'));
    // Stripped only when the one "(" is the first character and the text either ends with ")" or
    // has none: "(int)" and "(int" give "int", while "(decimal(10,2))" has two and is kept as
    // written.
    if (type.startsWith(QLatin1Char('(')) && type.count(QLatin1Char('(')) == 1
        && (closed || !type.contains(QLatin1Char(')'))))
        type = type.mid(1, type.size() - (closed ? 2 : 1)).trimmed();
    attribute.type = type;
    if (type.isEmpty())
        return;
    // With name "row" and type "1", the name becomes "row 1" and the type is left empty.
    if (type.at(0).isDigit()) {
        attribute.name += QLatin1Char(' ') + type;
        attribute.type.clear();
        return;
    }
    const QStringList tokens = type.split(QLatin1Char(' '));
    // The loop stops at the first constraint found at depth 0. In "ENUM( a, NULL )" the NULL token
    // sits at depth 1, so the whole text stays the type.
    qsizetype depth = 0; // inside a size's parentheses nothing is a constraint
    qsizetype cut = tokens.size();
    for (qsizetype t = 0; t < tokens.size() && cut == tokens.size(); ++t) {
        if (depth == 0 && startsConstraint(tokens, t))
            cut = t;
        depth += tokens.at(t).count(QLatin1Char('(')) - tokens.at(t).count(QLatin1Char(')'));
    }
    // Flags come only from the words from the cut onwards: "int PRIMARY KEY REFERENCES t(id)"
    // keeps type "int" and sets both primaryKey and foreignKey.
    for (qsizetype t = cut; t < tokens.size(); ++t) {
        const QString word = constraintWord(tokens.at(t));
        const QString next = t + 1 < tokens.size() ? constraintWord(tokens.at(t + 1)) : QString();
        attribute.unique |= word == QLatin1String("UNIQUE");
        attribute.primaryKey |= word == QLatin1String("PRIMARY") && next == QLatin1String("KEY");
        attribute.foreignKey |= word == QLatin1String("REFERENCES")
                                || (word == QLatin1String("FOREIGN") && next == QLatin1String("KEY"));
    }
    // "int, NOT NULL" cuts at token 1, leaving "int," whose comma is chopped to "int".
    type = tokens.mid(0, cut).join(QLatin1Char(' '));
    while (type.endsWith(QLatin1Char(',')))
        type.chop(1);
    attribute.type = type;
}

void addDrawioNameEmphasis(DrawioAttribute& attribute, const DrawioCell& nameCell)
{
    if (attribute.name.isEmpty())
        return;
    bool ok = false;
    // A missing or non-numeric fontStyle counts as 0; bit 4 is read as underline, 2 as italic, 1
    // as bold.
    int emphasis = drawioStyleValue(nameCell.style, QStringLiteral("fontStyle")).toInt(&ok);
    if (!ok)
        emphasis = 0;
    // The label's own emphasis of the name adds to the style's bits. For example, fontStyle 5 sets
    // primaryKey and bold.
    emphasis |= drawioWordEmphasis(nameCell.value, attribute.name);
    attribute.primaryKey |= (emphasis & 4) != 0;
    attribute.foreignKey |= (emphasis & 2) != 0;
    attribute.bold |= (emphasis & 1) != 0;
}

void applyDrawioBoldKeys(QList<DrawioAttribute>& attributes)
{
    const auto primary = [](const DrawioAttribute& a) { return a.primaryKey; };
    const auto bold = [](const DrawioAttribute& a) { return a.bold; };
    const qsizetype bolds = std::count_if(attributes.cbegin(), attributes.cend(), bold);
    // Applies only when some row is bold, at most half are, and none is already a primary key.
    // With 2 bold rows of 6 those two become keys, and 3 of 6 also pass (6 > 6 is false). With 4
    // of 6, or an empty list, nothing changes.
    if (bolds == 0 || bolds * 2 > attributes.size() || std::any_of(attributes.cbegin(), attributes.cend(), primary))
        return;
    for (DrawioAttribute& attribute : attributes)
        attribute.primaryKey = attribute.bold;
}

int drawioMultiplicity(const QString& text)
{
    // Case and every space are dropped, so "0 .. *" reads as "0..*".
    QString form = text.simplified().toLower();
    form.remove(QLatin1Char(' '));
    const auto many = [](const QString& bound) {
        return bound == QLatin1String("*") || bound == QLatin1String("n") || bound == QLatin1String("m")
               || bound == QLatin1String("many");
    };
    QString low = form;
    QString high = form;
    // Without "..", low and high are the same text, except that a lone many word sets low to "0":
    // "*" and "n" give ZeroOrMany, "1" gives One. "1..n" gives Many, and "2" or "1..5" give -1.
    const qsizetype dots = form.indexOf(QLatin1String(".."));
    if (dots >= 0) {
        low = form.left(dots);
        high = form.mid(dots + 2);
    } else if (many(form)) {
        low = QStringLiteral("0");
    }
    const bool oneHigh = high == QLatin1String("1");
    if (low == QLatin1String("0") && oneHigh)
        return CardinalityZeroOrOne;
    if (low == QLatin1String("1") && oneHigh)
        return CardinalityOne;
    if (low == QLatin1String("0") && many(high))
        return CardinalityZeroOrMany;
    if (low == QLatin1String("1") && many(high))
        return CardinalityMany;
    return -1;
}

bool isDrawioHeadingRow(const QStringList& texts)
{
    static const QSet<QString> names = {
        QStringLiteral("key"),         QStringLiteral("keys"),      QStringLiteral("name"),
        QStringLiteral("column"),      QStringLiteral("columns"),   QStringLiteral("column name"),
        QStringLiteral("field"),       QStringLiteral("fields"),    QStringLiteral("field name"),
        QStringLiteral("attribute"),   QStringLiteral("attributes"), QStringLiteral("pk/fk"),
        QStringLiteral("index"),       QStringLiteral("icon"),
    };
    static const QSet<QString> contents = {
        QStringLiteral("type"),        QStringLiteral("data type"), QStringLiteral("datatype"),
        QStringLiteral("description"), QStringLiteral("comment"),   QStringLiteral("comments"),
        QStringLiteral("notes"),       QStringLiteral("constraints"), QStringLiteral("constraint"),
        QStringLiteral("null"),        QStringLiteral("nullable"),  QStringLiteral("default"),
        QStringLiteral("size"),        QStringLiteral("length"),
    };
    // Blank texts are dropped, so empty cells of the row neither count nor fail the test.
    QStringList headings;
    for (const QString& text : texts) {
        const QString simple = text.simplified();
        if (!simple.isEmpty())
            headings.append(simple);
    }
    // One text holding them all: "Name | Type", "Column: Type", "Name Type".
    if (headings.size() == 1) {
        QString joined = headings.first();
        for (const QChar separator : {QLatin1Char('|'), QLatin1Char(':'), QLatin1Char('/')})
            joined.replace(separator, QLatin1Char(' '));
        headings = joined.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    // A single word, such as "Name", is never a heading row.
    if (headings.size() < 2)
        return false;
    // Every heading must be in one of the two sets, and at least one in contents. "Name | Key"
    // fails for want of a content word, and "Name Type" passes. Trailing ':' and '?' are ignored,
    // so "Nullable?" matches.
    bool content = false;
    for (const QString& heading : std::as_const(headings)) {
        QString word = heading.toLower();
        while (word.endsWith(QLatin1Char(':')) || word.endsWith(QLatin1Char('?')))
            word.chop(1);
        content |= contents.contains(word);
        if (!names.contains(word) && !contents.contains(word))
            return false;
    }
    return content;
}

void addDrawioConstraintKeys(DrawioAttribute& attribute, const QString& text)
{
    static const QSet<QString> words = {
        QStringLiteral("NOT"),           QStringLiteral("NULL"),     QStringLiteral("UNIQUE"),
        QStringLiteral("PRIMARY"),       QStringLiteral("FOREIGN"),  QStringLiteral("KEY"),
        QStringLiteral("AUTO_INCREMENT"), QStringLiteral("AUTOINCREMENT"), QStringLiteral("IDENTITY"),
        QStringLiteral("NN"),            QStringLiteral("AI"),
    };
    // A scratch attribute collects the flags, so the caller's type is never touched and nothing is
    // set until every token has passed.
    DrawioAttribute keys;
    QStringList tokens = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString& token : tokens) {
        while (token.endsWith(QLatin1Char(',')))
            token.chop(1);
        // The chopped token is written back through the reference, so the join below has no
        // commas. One unknown word, as in "Unique code of the row", returns before any flag is
        // copied.
        if (!token.isEmpty() && !words.contains(token.toUpper()) && !takeDrawioKeyMarkers(token, keys))
            return;
    }
    // Running the joined words through settleDrawioColumnType pairs PRIMARY/FOREIGN with KEY: "NOT
    // NULL UNIQUE" cuts at token 0 and sets unique. Flags already set by takeDrawioKeyMarkers are
    // kept, as settleDrawioColumnType only ORs.
    keys.type = tokens.join(QLatin1Char(' '));
    settleDrawioColumnType(keys); // UNIQUE, PRIMARY KEY
    attribute.primaryKey |= keys.primaryKey;
    attribute.foreignKey |= keys.foreignKey;
    attribute.unique |= keys.unique;
}
