/*
 * Builds the find or replace dialog from the engine's find fields and turns the user's choices
 * back into them. The constructor fills two editable combo boxes from the shared history, sets the
 * options from the fields, and either hides the replacement controls or hides the scope, depending
 * on fields.replace. It also hooks each line edit so that its selection is kept in m_selection. A
 * pieces button opens a menu built from the current regex state, and the chosen piece goes in at
 * the kept selection. accept may first run the find-in-files dialog and copy its three values into
 * m_fields; fields() then reads every control back over that copy.
 */
#include "frontend/qt/find_replace_dialog.hpp"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "engine/search/search_text_form.hpp"
#include "frontend/qt/find_files_dialog.hpp"
#include "frontend/qt/immediate_mnemonics.hpp"
#include "frontend/qt/win1252.hpp"
#include "search/pattern_pieces.hpp"

namespace ko::frontend {

namespace {

// A search text or an entry of the history: UTF-8, or the bytes of an 8-bit text
// (Windows-1252) when it is not valid UTF-8, as the engine reads it.
QString local(const std::string& text) {
    return message_line_text(text);
}

// What the field holds, as the engine takes an answer: UTF-8, cut between characters.
std::string local_bytes(const QString& text) {
    // The cut uses kFindTextLength, the same constant that bounds the line edit and the piece
    // insertion.
    return engine::cut_at_character(text.toUtf8().toStdString(), engine::kFindTextLength);
}

QComboBox* make_text_field(const char* id, const std::vector<std::string>& history,
                           const std::string& text, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(id));
    combo->setEditable(true);
    // NoInsert keeps Enter from adding the typed text to the list, so the list shows only the
    // history the engine passed.
    combo->setInsertPolicy(QComboBox::NoInsert);
    // What is typed stays as typed: completion from the history, and the entry Enter picks,
    // must match letter case too ("foo" is not "Foo").
    if (QCompleter* completer = combo->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
    combo->setMinimumWidth(280);
    for (const std::string& entry : history)
        combo->addItem(local(entry));
    combo->lineEdit()->setMaxLength(static_cast<int>(engine::kFindTextLength));
    // Adding items to an editable combo box puts the first one into the edit, so the current text
    // is set afterwards; it shows even when it is not in the history.
    combo->setEditText(local(text));
    return combo;
}

QToolButton* make_pieces_button(const char* id, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(id));
    button->setIcon(parent->style()->standardIcon(QStyle::SP_ArrowRight));
    button->setToolTip(QObject::tr("Insert a pattern piece"));
    // With no focus policy, clicking the button leaves focus in its field.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

template <typename Widget> Widget* named(Widget* widget, const char* id) {
    widget->setObjectName(QString::fromLatin1(id));
    return widget;
}

} // namespace

FindReplaceDialog::FindReplaceDialog(const engine::FindDialogFields& fields, QWidget* parent)
    : QDialog(parent), m_fields(fields) {
    setObjectName(QStringLiteral("IDD_FINDREPLACE"));
    const QString title = fields.replace ? tr("Replace") : tr("Find");
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);

    auto* texts = new QGridLayout;
    texts->addWidget(new QLabel(tr("&Find what:"), this), 0, 0);
    m_search = make_text_field("1004", fields.history, fields.search_text, this);
    // The label was just added at (0, 0), so it is fetched back from the grid to get its buddy;
    // the cast relies on that cell holding the label.
    static_cast<QLabel*>(texts->itemAtPosition(0, 0)->widget())->setBuddy(m_search);
    texts->addWidget(m_search, 0, 1);
    m_search_pieces = make_pieces_button("1027", this);
    texts->addWidget(m_search_pieces, 0, 2);
    auto* replace_label = named(new QLabel(tr("&Replace by:"), this), "1013");
    m_replace = make_text_field("1005", fields.history, fields.replacement_text, this);
    replace_label->setBuddy(m_replace);
    m_replace_pieces = make_pieces_button("1026", this);
    texts->addWidget(replace_label, 1, 0);
    texts->addWidget(m_replace, 1, 1);
    texts->addWidget(m_replace_pieces, 1, 2);
    layout->addLayout(texts);

    auto* options = new QHBoxLayout;
    auto* direction = new QGroupBox(tr("Direction"), this);
    auto* direction_layout = new QVBoxLayout(direction);
    m_up = named(new QRadioButton(tr("&Up"), direction), "1009");
    m_down = named(new QRadioButton(tr("&Down"), direction), "1010");
    direction_layout->addWidget(m_up);
    direction_layout->addWidget(m_down);
    (fields.direction < 0 ? m_up : m_down)->setChecked(true);
    options->addWidget(direction);

    auto* find = new QGroupBox(tr("Find"), this);
    auto* find_layout = new QVBoxLayout(find);
    m_word = named(new QCheckBox(tr("Match &Word"), find), "1006");
    m_case = named(new QCheckBox(tr("Match &Case"), find), "1007");
    m_regex = named(new QCheckBox(tr("Regular &Expression"), find), "1008");
    m_word->setChecked(fields.find_word);
    m_case->setChecked(!fields.ignore_case);
    m_regex->setChecked(fields.regex);
    find_layout->addWidget(m_word);
    find_layout->addWidget(m_case);
    find_layout->addWidget(m_regex);
    options->addWidget(find);

    auto* scope = named(new QGroupBox(tr("Scope"), this), "1035");
    auto* scope_layout = new QVBoxLayout(scope);
    m_scope[0] = named(new QRadioButton(tr("C&urrent file"), scope), "1020");
    m_scope[1] = named(new QRadioButton(tr("&List all in current file"), scope), "1023");
    m_scope[2] = named(new QRadioButton(tr("Find in f&iles"), scope), "1019");
    for (QRadioButton* button : m_scope)
        scope_layout->addWidget(button);
    // Without an open window only Find in files can run, so the other two scopes are disabled and
    // m_fields is switched to scope 2, which fields() later returns.
    if (!fields.window_open) {
        m_scope[0]->setEnabled(false);
        m_scope[1]->setEnabled(false);
        m_fields.scope = 2;
    }
    // The clamp keeps an out-of-range scope from indexing past the array: 5 checks Find in files,
    // and -1 checks Current file.
    m_scope[std::clamp(m_fields.scope, 0, 2)]->setChecked(true);
    options->addWidget(scope);

    auto* replace_options = named(new QGroupBox(tr("Replace options"), this), "1018");
    auto* replace_layout = new QVBoxLayout(replace_options);
    m_replace_all = named(new QRadioButton(tr("Replace &All"), replace_options), "1014");
    m_ask_all = named(new QRadioButton(tr("Ask a&ll"), replace_options), "1015");
    m_replace_one = named(new QRadioButton(tr("Replace &One"), replace_options), "1016");
    m_block = named(new QCheckBox(tr("Replace &Block"), replace_options), "1017");
    for (QWidget* w : {static_cast<QWidget*>(m_replace_all), static_cast<QWidget*>(m_ask_all),
                       static_cast<QWidget*>(m_replace_one), static_cast<QWidget*>(m_block)})
        replace_layout->addWidget(w);
    const std::string& o = fields.replace_options;
    // Replace One is the default, and '*' wins over '?' when both appear. Example: "?B" with a
    // marked block checks Ask all and Replace Block.
    m_replace_one->setChecked(true);
    if (o.find('*') != std::string::npos)
        m_replace_all->setChecked(true);
    else if (o.find('?') != std::string::npos)
        m_ask_all->setChecked(true);
    // Without a marked block, Replace Block is disabled and unchecked, whatever 'B' or 'b' the
    // options hold.
    m_block->setEnabled(fields.block_marked);
    m_block->setChecked(fields.block_marked &&
                        (o.find('B') != std::string::npos || o.find('b') != std::string::npos));
    options->addWidget(replace_options);
    layout->addLayout(options);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(title, QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("1011"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("2"));
    connect(buttons, &QDialogButtonBox::accepted, this, &FindReplaceDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Finding shows no replacement; replacing has no scope.
    replace_label->setVisible(fields.replace);
    m_replace->setVisible(fields.replace);
    m_replace_pieces->setVisible(fields.replace);
    replace_options->setVisible(fields.replace);
    scope->setVisible(!fields.replace);

    // For both fields, each change of text, caret or selection refreshes m_selection, and the
    // first call fills it before any signal. The filter on the edit and the button catches F1 and
    // focus loss.
    for (bool replacement : {false, true}) {
        QLineEdit* edit = text_field(replacement)->lineEdit();
        const auto track = [this, replacement] { track_selection(replacement); };
        connect(edit, &QLineEdit::selectionChanged, this, track);
        connect(edit, &QLineEdit::cursorPositionChanged, this, track);
        connect(edit, &QLineEdit::textChanged, this, track);
        track_selection(replacement);
        edit->installEventFilter(this);
        pieces_button(replacement)->installEventFilter(this);
        connect(pieces_button(replacement), &QToolButton::clicked, this,
                [this, replacement] { open_pieces_menu(replacement); });
    }
    take_mnemonics_at_once(this);
    // With the whole search text selected, typing replaces it, and the selectionChanged signal
    // records that selection.
    m_search->lineEdit()->selectAll();
    m_search->setFocus();
}

void FindReplaceDialog::track_selection(bool replacement) {
    const QLineEdit* edit = text_field(replacement)->lineEdit();
    Selection& s = m_selection[replacement ? 1 : 0];
    if (edit->hasSelectedText()) {
        s.start = edit->selectionStart();
        // selectionStart is the lower end, so a selection dragged backwards still gives start ≤
        // end.
        s.end = s.start + edit->selectedText().size();
    } else {
        // Without a selection both ends sit at the caret, so a piece is inserted there and nothing
        // is replaced.
        s.start = s.end = edit->cursorPosition();
    }
}

QMenu* FindReplaceDialog::make_pieces_menu(bool replacement, QWidget* parent) const {
    auto* menu = new QMenu(parent);
    // The pieces depend on the field and on the Regular Expression box at the moment the menu is
    // built, so toggling the box changes what the next menu offers.
    const search::PieceMenu kind = search::menu_for_field(replacement, m_regex->isChecked());
    for (const search::PatternPiece& piece : search::pattern_pieces(kind)) {
        QAction* action = menu->addAction(QString::fromLatin1(piece.label));
        // The id goes into the action's data, which open_pieces_menu reads back, and into its
        // object name, so the action can be found by name.
        action->setData(piece.id);
        action->setObjectName(QString::number(piece.id));
    }
    return menu;
}

void FindReplaceDialog::open_pieces_menu(bool replacement) {
    QToolButton* button = pieces_button(replacement);
    QMenu* menu = make_pieces_menu(replacement, this);
    const QAction* chosen = menu->exec(button->mapToGlobal(button->rect().bottomLeft()));
    // exec blocks until the menu closes and returns null when it is dismissed; id 0 then stands
    // for "nothing chosen" and nothing is inserted.
    const int id = chosen ? chosen->data().toInt() : 0;
    // Each opening builds a new menu, and this one is freed on a later pass of the event loop.
    menu->deleteLater();
    text_field(replacement)->setFocus();
    // insert_piece works from m_selection, so it replaces the selection recorded before the menu
    // opened.
    if (id != 0) insert_piece(replacement, id);
}

void FindReplaceDialog::insert_piece(bool replacement, int id) {
    const search::PatternPiece* piece = search::find_piece(id);
    if (!piece) return;
    QLineEdit* edit = text_field(replacement)->lineEdit();
    const Selection s = m_selection[replacement ? 1 : 0];
    const std::string text = local_bytes(edit->text());
    // Negative stored positions are raised to 0 before the conversion to size_t.
    const search::FieldEdit result = search::insert_piece(
        text, static_cast<std::size_t>(std::max(s.start, 0)),
        static_cast<std::size_t>(std::max(s.end, 0)), *piece, engine::kFindTextLength);
    // The result shows with the caret where insert_piece put it and no selection. m_selection is
    // refreshed to that caret, so a second piece goes right after the first.
    edit->setText(local(result.text));
    edit->setCursorPosition(static_cast<int>(result.caret));
    edit->deselect();
    track_selection(replacement);
}

bool FindReplaceDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // F1 from either edit or either pieces button asks for the help topic on regular
        // expressions or plain search strings, following the regex box, and is swallowed.
        emit help_requested(m_regex->isChecked() ? QStringLiteral("regExp.htm")
                                                 : QStringLiteral("searchstring.htm"));
        return true;
    }
    // Leaving a field keeps its selection for the pattern menu.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_search->lineEdit()) track_selection(false);
        if (watched == m_replace->lineEdit()) track_selection(true);
    }
    return QDialog::eventFilter(watched, event);
}

void FindReplaceDialog::accept() {
    // Finding in files asks where first; cancelling that keeps this dialog open.
    if (!m_fields.replace && m_scope[2]->isChecked()) {
        // The sub-dialog starts from m_fields, so it shows the last file types, directories and
        // subdirectory switch.
        FindFilesDialog files(m_fields, this);
        if (open_find_files) open_find_files(files);
        // Cancelling returns before QDialog::accept, so this dialog stays open and m_fields is
        // unchanged.
        if (files.exec() != QDialog::Accepted) return;
        const engine::FindDialogFields chosen = files.fields();
        // Only these three values are taken over; the rest of m_fields stays as this dialog holds
        // it.
        m_fields.file_types = chosen.file_types;
        m_fields.directories = chosen.directories;
        m_fields.subdirectories = chosen.subdirectories;
    }
    QDialog::accept();
}

engine::FindDialogFields FindReplaceDialog::fields() const {
    engine::FindDialogFields f = m_fields;
    f.search_text = local_bytes(m_search->currentText());
    // When finding, the incoming replacement text is passed back untouched.
    if (f.replace) f.replacement_text = local_bytes(m_replace->currentText());
    f.find_word = m_word->isChecked();
    f.ignore_case = !m_case->isChecked();
    f.regex = m_regex->isChecked();
    f.direction = m_up->isChecked() ? -1 : 1;
    // The radio buttons in the scope box are mutually exclusive and the constructor checks one, so
    // the loop finds exactly one; a disabled button cannot become checked by the user.
    for (int i = 0; i < 3; ++i) {
        if (m_scope[i]->isChecked()) f.scope = i;
    }
    if (f.replace) {
        // The options string is rebuilt from scratch, so any other letters that came in are
        // dropped and Replace One adds nothing. Example: Ask all with Replace Block gives "?B". A
        // Replace Block box that is disabled adds no 'B'.
        f.replace_options.clear();
        if (m_replace_all->isChecked()) f.replace_options += '*';
        if (m_ask_all->isChecked()) f.replace_options += '?';
        if (m_block->isChecked() && m_block->isEnabled()) f.replace_options += 'B';
    }
    return f;
}

} // namespace ko::frontend
