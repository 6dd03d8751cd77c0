#pragma once
// The prompt dialogs: a line of text, a file name, a yes/no/all question and the caret
// sizes. The host (qt_host) runs them for the engine; tests drive them directly.

#include <QDialog>
#include <string>
#include <vector>

#include "frontend/qt/caret.hpp"

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ko::frontend {

// Answer codes of the question dialog.
inline constexpr int kAskYes = 89;
inline constexpr int kAskNo = 78;
inline constexpr int kAskEscape = 27;
inline constexpr int kAskAll = 3; // the dialog's own code; the host turns it into yes + all

class AskStringDialog : public QDialog {
    Q_OBJECT
  public:
    AskStringDialog(const QString& prompt, const QString& text, int max_length, QWidget* parent);
    QString text() const;
    QLineEdit* edit() const { return m_edit; }
    QLabel* label() const { return m_label; } // the prompt, above the field
  signals:
    void help_requested();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
};

class AskFileDialog : public QDialog {
    Q_OBJECT
  public:
    enum Kind { Open = 1, Save = 2 };
    AskFileDialog(const QString& prompt, const QString& text, int kind,
                  const std::vector<std::string>& recent, QWidget* parent);
    // The answer as a full path (valid after accept).
    std::string answer() const { return m_answer; }
    QComboBox* combo() const { return m_combo; }
    QLineEdit* edit() const;
    // Opens the file browser; a chosen name replaces the field's text.
    void browse();
    void accept() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QString m_prompt;
    int m_kind = Open;
    QComboBox* m_combo = nullptr;
    std::string m_answer;
};

// "~/" at the start of a name stands for the home directory.
QString expand_home(const QString& name);
// The name as a full path: relative names are taken from the working directory and "." and
// ".." steps are removed; wildcards are kept as typed.
QString full_path_of(const QString& name);

// The question dialog: Yes, No, Cancel and All; answers also come from the keys Y, N, A and
// Esc. finished() carries kAskYes, kAskNo, kAskEscape or kAskAll.
class AskDialog : public QDialog {
    Q_OBJECT
  public:
    // `offer_all`: the question has an "All" answer (a run over several items); a question
    // about one thing offers Yes, No and Cancel only.
    AskDialog(const QString& question, bool offer_all, QWidget* parent);
    QLabel* label() const { return m_label; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    QLabel* m_label = nullptr;
    bool m_offer_all = false;
};

// "Cursor size": the caret sizes in percent for insert and replace typing.
class CursorDialog : public QDialog {
    Q_OBJECT
  public:
    CursorDialog(const CaretSizes& sizes, QWidget* parent);
    CaretSizes sizes() const;
    QSpinBox* field(int index) const { return m_fields[index]; } // 0 IW, 1 IH, 2 RW, 3 RH

  private:
    QSpinBox* m_fields[4] = {};
};

} // namespace ko::frontend
