#include "frontend/qt/prompt_dialogs.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <climits>

namespace ko::frontend {

// ---- a default answer ------------------------------------------------------------------------

namespace {

// Keeps a field's default answer selected until the user decides: the first typed character
// replaces the whole default, while a cursor key, Home, End or Backspace starts editing it
// from its end (Backspace then takes its last character).
class DefaultAnswer : public QObject {
  public:
    explicit DefaultAnswer(QLineEdit* edit) : QObject(edit), m_edit(edit) {
        edit->selectAll();
        edit->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_edit || !m_pending) return false;
        if (event->type() == QEvent::MouseButtonPress) {
            m_pending = false;
            return false;
        }
        if (event->type() != QEvent::KeyPress) return false;
        // Before the first key the field may have lost its selection (a focus change), or
        // the user may have changed it with the mouse: then the keys act as they are.
        if (m_edit->selectedText() != m_edit->text()) {
            m_pending = false;
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Backspace:
            m_pending = false;
            m_edit->deselect();
            m_edit->end(false);
            return false;
        default:
            // A typed character replaces the selected default; other keys leave it pending.
            if (!key->text().isEmpty() && key->text().at(0).isPrint()) m_pending = false;
            return false;
        }
    }

  private:
    QLineEdit* m_edit;
    bool m_pending = true;
};

} // namespace

// ---- text ----------------------------------------------------------------------------------

AskStringDialog::AskStringDialog(const QString& prompt, const QString& text, int max_length,
                                 QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_ASKSTR"));
    setWindowTitle(prompt);
    auto* layout = new QVBoxLayout(this);
    // The question stands above the field too: a window manager may show no title, or cut it.
    m_label = new QLabel(prompt, this);
    m_label->setObjectName(QStringLiteral("prompt_label"));
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label);
    m_edit = new QLineEdit(this);
    m_label->setBuddy(m_edit);
    if (max_length > 0) m_edit->setMaxLength(max_length);
    m_edit->setText(text);
    new DefaultAnswer(m_edit);
    m_edit->setMinimumWidth(360);
    layout->addWidget(m_edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void AskStringDialog::keyPressEvent(QKeyEvent* event) {
    // F1 over the field opens the help at the prompt's topic.
    if (event->key() == Qt::Key_F1) {
        emit help_requested();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

QString AskStringDialog::text() const {
    return m_edit->text();
}

// ---- file ----------------------------------------------------------------------------------

QString expand_home(const QString& name) {
    if (name == QStringLiteral("~") || name.startsWith(QStringLiteral("~/"))) {
        return QDir::homePath() + name.mid(1);
    }
    return name;
}

QString full_path_of(const QString& name) {
    if (name.isEmpty()) return name;
    const QString expanded = expand_home(name);
    return QDir::cleanPath(QDir::current().absoluteFilePath(expanded));
}

namespace {

bool has_wildcards(const QString& name) {
    return name.contains(QLatin1Char('*')) || name.contains(QLatin1Char('?'));
}

} // namespace

AskFileDialog::AskFileDialog(const QString& prompt, const QString& text, int kind,
                             const std::vector<std::string>& recent, QWidget* parent)
    : QDialog(parent), m_prompt(prompt), m_kind(kind) {
    setObjectName(QStringLiteral("IDD_ASKFILE"));
    setWindowTitle(prompt);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    m_combo->setInsertPolicy(QComboBox::NoInsert);
    m_combo->setMinimumWidth(420);
    for (const auto& name : recent)
        m_combo->addItem(QString::fromLocal8Bit(name.c_str()));
    // No entry is chosen yet: Down in the field brings the first, the next file named.
    m_combo->setCurrentIndex(-1);
    m_combo->setEditText(text);
    auto* model = new QFileSystemModel(this);
    model->setRootPath(QDir::rootPath());
    auto* completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseSensitive);
    // On the field itself: the combo box would take a chosen completion for one of its own
    // items and put that (or nothing) in the field instead.
    edit()->setCompleter(completer);
    // Enter while the completion list is open only closes the list and hands the key to the
    // field, never to the dialog: the dialog answers all the same, once the list is gone.
    // Without the list the dialog has already answered when the call comes.
    connect(edit(), &QLineEdit::returnPressed, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (isVisible() && QApplication::activeModalWidget() == this) accept();
            },
            Qt::QueuedConnection);
    });
    edit()->setAcceptDrops(true);
    edit()->installEventFilter(this);
    row->addWidget(m_combo, 1);
    auto* browse_button = new QPushButton(QStringLiteral("..."), this);
    browse_button->setAutoDefault(false);
    connect(browse_button, &QPushButton::clicked, this, &AskFileDialog::browse);
    row->addWidget(browse_button);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &AskFileDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    new DefaultAnswer(edit());
}

QLineEdit* AskFileDialog::edit() const {
    return m_combo->lineEdit();
}

bool AskFileDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit()) {
        if (event->type() == QEvent::DragEnter) {
            auto* e = static_cast<QDragEnterEvent*>(event);
            if (e->mimeData()->hasUrls()) {
                e->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* e = static_cast<QDropEvent*>(event);
            // Only the first of several dropped files is taken.
            for (const QUrl& url : e->mimeData()->urls()) {
                if (url.isLocalFile()) {
                    m_combo->setEditText(url.toLocalFile());
                    break;
                }
            }
            e->acceptProposedAction();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void AskFileDialog::browse() {
    QFileDialog dialog(this, m_prompt);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setNameFilter(QStringLiteral("All Files (*)"));
    dialog.setAcceptMode(m_kind == Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A name that is not there yet is taken for opening too: the text starts new and saving
    // creates the file.
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString field = expand_home(m_combo->currentText());
    const QFileInfo info(field);
    if (!field.isEmpty() && !has_wildcards(field) && info.isDir()) {
        dialog.setDirectory(info.absoluteFilePath());
    } else if (!field.isEmpty()) {
        dialog.setDirectory(info.absolutePath());
        if (!has_wildcards(field)) dialog.selectFile(info.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    m_combo->setEditText(dialog.selectedFiles().constFirst());
}

void AskFileDialog::accept() {
    const QString typed = m_combo->currentText();
    const QString expanded = expand_home(typed);
    // A name the system cannot take is refused, never cut to another file's name.
    if (expanded.toLocal8Bit().size() >= PATH_MAX) {
        QMessageBox::warning(this, QStringLiteral("ko"), QStringLiteral("File name too long"));
        return;
    }
    if (!expanded.isEmpty() && !has_wildcards(expanded) && QFileInfo(expanded).isDir()) {
        browse(); // a directory: pick a file inside it
        return;
    }
    m_answer = full_path_of(typed).toLocal8Bit().toStdString();
    QDialog::accept();
}

// ---- question ------------------------------------------------------------------------------

AskDialog::AskDialog(const QString& question, bool offer_all, QWidget* parent)
    : QDialog(parent), m_offer_all(offer_all) {
    setObjectName(QStringLiteral("IDD_ASK"));
    setWindowTitle(QStringLiteral("ko"));
    setSizeGripEnabled(true);
    auto* grid = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    grid->addWidget(icon, 0, 0, Qt::AlignTop);
    m_label = new QLabel(question, this);
    m_label->setWordWrap(true);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    grid->addWidget(m_label, 0, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    struct Button {
        const char* label;
        int code;
    };
    for (const Button b : {Button{"&Yes", kAskYes}, Button{"&No", kAskNo},
                           Button{"&Cancel", kAskEscape}, Button{"&All", kAskAll}}) {
        if (b.code == kAskAll && !offer_all) continue;
        auto* button = new QPushButton(QString::fromLatin1(b.label), this);
        const int code = b.code;
        connect(button, &QPushButton::clicked, this, [this, code] { done(code); });
        buttons->addWidget(button);
        if (code == kAskYes) button->setDefault(true);
    }
    grid->addLayout(buttons, 1, 0, 1, 2);
    grid->setRowStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

void AskDialog::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Y:
        done(kAskYes);
        return;
    case Qt::Key_N:
        done(kAskNo);
        return;
    case Qt::Key_A:
        if (m_offer_all) done(kAskAll);
        return;
    case Qt::Key_Escape:
        done(kAskEscape);
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void AskDialog::closeEvent(QCloseEvent* event) {
    event->accept();
    if (isVisible()) done(kAskEscape);
}

// ---- caret sizes ---------------------------------------------------------------------------

CursorDialog::CursorDialog(const CaretSizes& sizes, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("IDD_CURSOR"));
    setWindowTitle(QStringLiteral("Cursor size"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Horizontal"), this), 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Vertical"), this), 0, 3, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Insert mode:"), this), 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("Replace mode:"), this), 2, 0);
    const int values[4] = {sizes.insert_width, sizes.insert_height, sizes.replace_width,
                           sizes.replace_height};
    for (int i = 0; i < 4; ++i) {
        auto* spin = new QSpinBox(this);
        spin->setRange(0, 99);
        spin->setValue(values[i]);
        m_fields[i] = spin;
        const int row = 1 + i / 2;
        const int column = 1 + (i % 2) * 2;
        grid->addWidget(spin, row, column);
        grid->addWidget(new QLabel(QStringLiteral("%"), this), row, column + 1);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

CaretSizes CursorDialog::sizes() const {
    return CaretSizes{m_fields[0]->value(), m_fields[1]->value(), m_fields[2]->value(),
                      m_fields[3]->value()};
}

} // namespace ko::frontend
