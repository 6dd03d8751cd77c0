/*
 * Builds the find-in-files dialog from the engine's find fields and hands back the three values it
 * edits. The constructor copies the fields into m_fields, fills the two line edits and the check
 * box from them, connects the "..." button through the folder browser to add_directory, and
 * installs the dialog as event filter on both edits so that F1 shows a field's What's This text.
 * accept refuses to close while either edit is blank. fields() then returns the stored copy with
 * only the file types, directories and subdirectory switch replaced, and every other member as the
 * caller passed it.
 */
#include "frontend/qt/find_files_dialog.hpp"

#include <QCheckBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include "frontend/qt/immediate_mnemonics.hpp"
#include "frontend/qt/win1252.hpp"

namespace ko::frontend {

namespace {

// Converts with the system's local 8-bit encoding (QString::toLocal8Bit), not the UTF-8 that the
// find/replace dialog uses for its texts.
std::string local_bytes(const QString& text) {
    return text.toLocal8Bit().toStdString();
}

} // namespace

FindFilesDialog::FindFilesDialog(const engine::FindDialogFields& fields, QWidget* parent)
    : QDialog(parent), m_fields(fields) {
    setWindowTitle(QStringLiteral("Find in files"));
    setObjectName(QStringLiteral("IDD_FINDFILES"));
    auto* grid = new QGridLayout;
    auto* types_label = new QLabel(QStringLiteral(" In files/file &types:"), this);
    m_types = new QLineEdit(file_name_text(fields.file_types), this);
    m_types->setObjectName(QStringLiteral("types"));
    types_label->setBuddy(m_types);
    const QString types_tip =
        QStringLiteral("One or more files separated by a , or ;\nWildcards ? and * can be used.");
    m_types->setToolTip(types_tip);
    m_types->setWhatsThis(types_tip);
    auto* directories_label = new QLabel(QStringLiteral(" In &directories:"), this);
    m_directories = new QLineEdit(file_name_text(fields.directories), this);
    m_directories->setObjectName(QStringLiteral("directories"));
    directories_label->setBuddy(m_directories);
    const QString directories_tip = QStringLiteral(
        "One or more subdirectories separated by a , or ;\nNo wildcards are allowed.");
    m_directories->setToolTip(directories_tip);
    m_directories->setWhatsThis(directories_tip);
    // File-name completion of the directories.
    auto* model = new QFileSystemModel(this);
    // Only directories are listed, without the . and .. entries, so the completer never offers
    // files or those two names.
    model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    // An empty root path starts the model at the top of the file system, so typed paths from any
    // root can complete.
    model->setRootPath(QString());
    auto* completer = new QCompleter(model, this);
    m_directories->setCompleter(completer);
    m_browse = new QPushButton(QStringLiteral("..."), this);
    m_browse->setObjectName(QStringLiteral("browse"));
    connect(m_browse, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, QString());
        // An empty answer means the browser was cancelled, and the field keeps its text.
        if (!folder.isEmpty()) add_directory(folder);
    });
    m_subdirectories = new QCheckBox(QStringLiteral("Look in &subdirectories:"), this);
    m_subdirectories->setObjectName(QStringLiteral("subdirectories"));
    // Right-to-left puts the box after its label text, so the label with its trailing colon reads
    // in front of the box.
    m_subdirectories->setLayoutDirection(Qt::RightToLeft);
    m_subdirectories->setChecked(fields.subdirectories);
    grid->addWidget(types_label, 0, 0);
    grid->addWidget(m_types, 0, 1, 1, 2);
    grid->addWidget(directories_label, 1, 0);
    grid->addWidget(m_directories, 1, 1);
    grid->addWidget(m_browse, 1, 2);
    // Spans the label and field columns, aligned left, and leaves the browse button's column
    // empty.
    grid->addWidget(m_subdirectories, 2, 0, 1, 2, Qt::AlignLeft);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &FindFilesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
    m_types->setMinimumWidth(320);
    m_types->installEventFilter(this);
    m_directories->installEventFilter(this);
    take_mnemonics_at_once(this);
}

bool FindFilesDialog::eventFilter(QObject* watched, QEvent* event) {
    // qobject_cast gives null for anything but a line edit, so only the two watched fields react
    // to F1.
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (field && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        // The tip opens just below the field: the local point (0, height) is its bottom-left
        // corner, mapped to screen coordinates. Returning true swallows the key.
        QWhatsThis::showText(field->mapToGlobal(QPoint(0, field->height())), field->whatsThis(),
                             field);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

engine::FindDialogFields FindFilesDialog::fields() const {
    // Starting from the stored copy keeps every member this dialog does not show, such as the
    // search text, unchanged.
    engine::FindDialogFields f = m_fields;
    f.file_types = local_bytes(m_types->text());
    f.directories = local_bytes(m_directories->text());
    f.subdirectories = m_subdirectories->isChecked();
    return f;
}

void FindFilesDialog::add_directory(const QString& folder) {
    QString text = m_directories->text();
    // Example: "src" and "/data" give "src,/data"; "src;" gives "src;/data". A blank text gets no
    // separator, though any spaces in it stay in front of the folder.
    if (!text.trimmed().isEmpty() && !text.endsWith(QLatin1Char(',')) &&
        !text.endsWith(QLatin1Char(';')))
        text += QLatin1Char(',');
    m_directories->setText(text + folder);
}

void FindFilesDialog::accept() {
    // A field of only spaces counts as empty too. Returning without QDialog::accept keeps the
    // dialog open with the user's entries.
    if (m_types->text().trimmed().isEmpty() || m_directories->text().trimmed().isEmpty()) {
        QMessageBox::warning(this, QStringLiteral("ko"),
                             QString::fromLatin1(engine::kFindFilesFieldsMissing));
        return;
    }
    QDialog::accept();
}

} // namespace ko::frontend
