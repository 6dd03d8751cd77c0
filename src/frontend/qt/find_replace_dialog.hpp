#pragma once
// The find/replace dialog: the search text and the replacement with their shared history,
// the options, and next to each field a button whose menu inserts pattern pieces at the
// field's selection. Controls carry the identifiers of the dialog's resource as object names.

#include <QDialog>
#include <QString>
#include <functional>

#include "engine/search/find_dialog.hpp"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QMenu;
class QRadioButton;
class QToolButton;

namespace ko::frontend {

class FindFilesDialog;

class FindReplaceDialog : public QDialog {
    Q_OBJECT
  public:
    FindReplaceDialog(const engine::FindDialogFields& fields, QWidget* parent);

    // The fields as the user left them (the texts, options, scope and replace options).
    engine::FindDialogFields fields() const;

    QComboBox* text_field(bool replacement) const { return replacement ? m_replace : m_search; }
    QToolButton* pieces_button(bool replacement) const {
        return replacement ? m_replace_pieces : m_search_pieces;
    }
    // The menu of pattern pieces for a field as the options stand now; each action carries
    // its identifier as data.
    QMenu* make_pieces_menu(bool replacement, QWidget* parent) const;
    // Puts the piece of menu identifier `id` into a field at its last known selection.
    void insert_piece(bool replacement, int id);

    // Called with the find-in-files dialog before it runs (tests answer it from here).
    std::function<void(FindFilesDialog&)> open_find_files;

  public slots:
    void accept() override;

  signals:
    // F1 over a text field or a pattern button: "regExp.htm" or "searchstring.htm".
    void help_requested(const QString& topic);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Selection {
        int start = 0;
        int end = 0;
    };
    void track_selection(bool replacement);
    void open_pieces_menu(bool replacement);

    engine::FindDialogFields m_fields;
    QComboBox* m_search = nullptr;
    QComboBox* m_replace = nullptr;
    QToolButton* m_search_pieces = nullptr;
    QToolButton* m_replace_pieces = nullptr;
    QRadioButton* m_up = nullptr;
    QRadioButton* m_down = nullptr;
    QCheckBox* m_word = nullptr;
    QCheckBox* m_case = nullptr;
    QCheckBox* m_regex = nullptr;
    QRadioButton* m_scope[3] = {};
    QRadioButton* m_replace_all = nullptr;
    QRadioButton* m_ask_all = nullptr;
    QRadioButton* m_replace_one = nullptr;
    QCheckBox* m_block = nullptr;
    Selection m_selection[2]; // search field, replacement field
};

} // namespace ko::frontend
