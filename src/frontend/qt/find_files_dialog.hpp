#pragma once
// The find-in-files dialog: the file types, the directories (with file-name completion and a
// folder browser) and the subdirectory switch. OK with an empty field says so and stays.

#include <QDialog>

#include "engine/search/find_dialog.hpp"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace ko::frontend {

class FindFilesDialog : public QDialog {
    Q_OBJECT
  public:
    FindFilesDialog(const engine::FindDialogFields& fields, QWidget* parent);

    // The fields with the three values as the user left them.
    engine::FindDialogFields fields() const;
    // Appends a chosen folder to the directories, behind a "," unless the text already ends
    // with "," or ";" (what "..." does with the folder browser's answer).
    void add_directory(const QString& folder);

    QLineEdit* types_field() const { return m_types; }
    QLineEdit* directories_field() const { return m_directories; }
    QCheckBox* subdirectories_box() const { return m_subdirectories; }

  public slots:
    void accept() override;

  protected:
    // F1 over one of the two fields shows its tip.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    engine::FindDialogFields m_fields;
    QLineEdit* m_types = nullptr;
    QLineEdit* m_directories = nullptr;
    QCheckBox* m_subdirectories = nullptr;
    QPushButton* m_browse = nullptr;
};

} // namespace ko::frontend
