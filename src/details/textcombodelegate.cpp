#include "details/textcombodelegate.h"

#include <QComboBox>
#include <QLineEdit>

#include <utility>

TextComboDelegate::TextComboDelegate(QObject* parent, ItemProvider provider, bool editable)
    : QStyledItemDelegate(parent)
    , provider(std::move(provider))
    , editable(editable)
{
}

TextComboDelegate::~TextComboDelegate() = default;

QWidget* TextComboDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const
{
    Q_UNUSED(option)
    auto* combo = new QComboBox(parent);
    combo->setEditable(editable);
    QStringList items = provider ? provider(index) : QStringList();
    const QString current = index.data(Qt::DisplayRole).toString();
    if (!current.isEmpty() && !items.contains(current, Qt::CaseSensitive))
        items.prepend(current);
    combo->addItems(items);
    return combo;
}

void TextComboDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo)
        return;
    const QString text = index.data(Qt::DisplayRole).toString();
    const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (found >= 0)
        combo->setCurrentIndex(found);
    else if (combo->isEditable())
        combo->setCurrentText(text);
    // A text longer than the cell shows its start, not its end: the view
    // selects the whole text once the editor is made, which puts the cursor
    // at the end; the same selection is then made from the end back, so
    // typing still replaces it and the cursor stands at the start.
    if (QLineEdit* line = combo->lineEdit()) {
        line->setCursorPosition(0);
        QMetaObject::invokeMethod(
            line,
            [line] {
                const int length = int(line->text().size());
                if (line->selectedText().size() == length && length > 0)
                    line->setSelection(length, -length);
                else if (!line->hasSelectedText())
                    line->setCursorPosition(0);
            },
            Qt::QueuedConnection);
    }
}

void TextComboDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* combo = qobject_cast<QComboBox*>(editor);
    if (!combo || !model)
        return;
    const QString text = combo->currentText();
    if (text == index.data(Qt::DisplayRole).toString())
        return;
    model->setData(index, text, Qt::EditRole);
}
